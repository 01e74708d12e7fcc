#include "platform/posix/beneath.h"

#include "platform/file_system.h"
#include "platform/io_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::posix {

void Descriptor::Reset()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

namespace {

constexpr int kMaxLinks = 40;

std::vector<std::string> Split(std::string_view text)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t slash = text.find('/', pos);
        if (slash == std::string_view::npos)
            slash = text.size();
        const std::string_view part = text.substr(pos, slash - pos);
        if (!part.empty() && part != ".")
            parts.emplace_back(part);
        pos = slash + 1;
    }
    return parts;
}

} // namespace

std::string FindIgnoringCase(int folder, std::string_view name)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return {};
    }
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (EqualsIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best))
            best.assign(candidate);
    }
    ::closedir(dir);
    return best;
}

namespace {

std::string ReadLinkAt(int folder, const std::string& name, const std::string& path)
{
    std::string text(256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(folder, name.c_str(), text.data(), text.size());
        if (got < 0) {
            if (errno == EINVAL || errno == ENOENT) // no link any more: swapped since the look
                throw IoError(kAccessDenied);
            ThrowErrno(errno, path);
        }
        if (size_t(got) < text.size()) {
            text.resize(size_t(got));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// A folder on the way: the root as named (`at` is AT_FDCWD), or one below
// an open folder, opened without following a link: one swapped in since the
// look at it is refused.
Descriptor OpenFolder(int at, const std::string& name, const std::string& path)
{
    const bool root = at == AT_FDCWD;
    const int flags = O_DIRECTORY | O_CLOEXEC | (root ? 0 : O_NOFOLLOW);
    int fd = ::openat(at, name.c_str(), O_RDONLY | flags);
#ifdef O_PATH
    if (fd < 0 && errno == EACCES) // searchable but not readable
        fd = ::openat(at, name.c_str(), O_PATH | flags);
#endif
    if (fd < 0) {
        const int err = errno;
        if (root && (err == ENOENT || err == ENOTDIR))
            throw IoError(kInvalidFilename);
        if (!root && (err == ELOOP || err == ENOTDIR))
            throw IoError(kAccessDenied);
        ThrowErrno(err, path);
    }
    return Descriptor(fd);
}

} // namespace

Place FindBeneath(std::string_view within, std::string_view path, bool followLast)
{
    CheckPathText(path);
    CheckPathText(within);
    std::string_view rest;
    if (within.empty()) {
        rest = NameOf(path);
    } else {
        std::string prefix(within);
        if (prefix.back() != '/')
            prefix.push_back('/');
        if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
            throw IoError(kAccessDenied);
        rest = path.substr(prefix.size());
    }
    // The folder itself is found as the user named it, in any letter case.
    const std::string root = ResolvePath(within.empty() ? FolderOf(path) : within);
    const std::string whole(path);

    std::vector<Descriptor> folders;
    folders.push_back(OpenFolder(AT_FDCWD, root, whole));
    std::vector<std::string> names; // of folders[1...], below the root
    std::vector<std::string> floor; // where a link in the last part must stay
    bool floorSet = false;
    std::string realRoot;
    int links = 0;

    auto shown = [&](const std::string& part) {
        std::string text = root;
        for (const std::string& name : names)
            text = JoinPath(text, name);
        return JoinPath(text, part);
    };
    auto finish = [&](const std::string& part) {
        if (floorSet && (names.size() < floor.size() || !std::equal(floor.begin(), floor.end(), names.begin())))
            throw IoError(kAccessDenied);
        Place place;
        place.path = shown(part);
        place.name = part;
        place.folder = std::move(folders.back());
        return place;
    };

    std::vector<std::string> parts = Split(rest);
    size_t i = 0;
    while (i < parts.size()) {
        std::string part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part == "..") {
            if (folders.size() == 1)
                throw IoError(kAccessDenied);
            folders.pop_back();
            names.pop_back();
            ++i;
            continue;
        }
        const int at = folders.back().get();
        struct stat st {};
        if (::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err != ENOENT)
                ThrowErrno(err, shown(part));
            const std::string found = FindIgnoringCase(at, part);
            if (found.empty() || ::fstatat(at, found.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (last)
                    return finish(part); // not there: kept as written
                throw IoError(kInvalidFilename);
            }
            part = found;
        }
        if (S_ISLNK(st.st_mode) && (!last || followLast)) {
            if (++links > kMaxLinks)
                ThrowErrno(ELOOP, whole);
            const std::string text = ReadLinkAt(at, part, shown(part));
            if (last && !floorSet) {
                floor = names;
                floorSet = true;
            }
            std::vector<std::string> target;
            if (!text.empty() && text[0] == '/') {
                // Only a link to a place in the folder, by its full path.
                if (realRoot.empty()) {
                    char* real = ::realpath(root.c_str(), nullptr);
                    realRoot = real ? real : "";
                    std::free(real);
                    if (realRoot.empty())
                        throw IoError(kAccessDenied);
                }
                const std::string_view t(text);
                const std::string prefix = realRoot == "/" ? realRoot : realRoot + "/";
                if (t != realRoot && t.compare(0, prefix.size(), prefix) != 0)
                    throw IoError(kAccessDenied);
                target = Split(t.size() > realRoot.size() ? t.substr(realRoot.size()) : std::string_view());
                folders.resize(1);
                names.clear();
            } else {
                target = Split(text);
            }
            target.insert(target.end(), parts.begin() + std::ptrdiff_t(i) + 1, parts.end());
            parts = std::move(target);
            i = 0;
            continue;
        }
        if (last)
            return finish(part);
        if (!S_ISDIR(st.st_mode))
            throw IoError(kInvalidFilename);
        folders.push_back(OpenFolder(at, part, shown(part)));
        names.push_back(part);
        ++i;
    }
    // The way ends at a folder.
    throw IoError(kAccessDenied);
}

bool TryLockWhole(int fd, bool write, bool wait)
{
    struct flock lock {};
    lock.l_type = short(write ? F_WRLCK : F_RDLCK);
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
#ifdef F_OFD_SETLK
    // Held by the open file, not the process: closing another descriptor
    // of the same file (a read on the way) does not let go of it.
    const int command = wait ? F_OFD_SETLKW : F_OFD_SETLK;
#else
    const int command = wait ? F_SETLKW : F_SETLK;
#endif
    for (;;) {
        if (::fcntl(fd, command, &lock) == 0)
            return true;
        if (errno == EINTR)
            continue;
        return false;
    }
}

} // namespace platform::posix
