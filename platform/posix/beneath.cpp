#include "platform/posix/beneath.h"

#include "platform/posix/file_system.h"
#include "platform/io_error.h"
#include "platform/posix/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::posix {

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

namespace {

// One walk of FindBeneath: the folders open so far, from the root down,
// and the parts still to go.
class Walk {
public:
    Walk(std::string root, std::string whole, std::string_view rest)
        : root_(std::move(root)), whole_(std::move(whole)), parts_(Split(rest))
    {
        folders_.push_back(OpenFolder(AT_FDCWD, root_, whole_));
    }

    Place Run(bool followLast)
    {
        while (i_ < parts_.size()) {
            std::string part = parts_[i_];
            const bool last = i_ + 1 == parts_.size();
            if (part == "..") {
                Up();
                continue;
            }
            struct stat st {};
            if (!Look(part, st)) {
                if (last)
                    return Finish(part); // not there: kept as written
                throw IoError(kInvalidFilename);
            }
            if (S_ISLNK(st.st_mode) && (!last || followLast)) {
                Follow(part, last);
                continue;
            }
            if (last)
                return Finish(part);
            if (!S_ISDIR(st.st_mode))
                throw IoError(kInvalidFilename);
            Down(part);
        }
        // The way ends at a folder.
        throw IoError(kAccessDenied);
    }

private:
    int At() const { return folders_.back().get(); }

    // The path to `part` of the folder reached, for error texts.
    std::string Shown(const std::string& part) const
    {
        std::string text = root_;
        for (const std::string& name : names_)
            text = JoinPath(text, name);
        return JoinPath(text, part);
    }

    void Up()
    {
        if (folders_.size() == 1)
            throw IoError(kAccessDenied);
        folders_.pop_back();
        names_.pop_back();
        ++i_;
    }

    void Down(const std::string& part)
    {
        folders_.push_back(OpenFolder(At(), part, Shown(part)));
        names_.push_back(part);
        ++i_;
    }

    // What lstat says of `part` as written or, where it does not exist so,
    // of the entry equal to it but for letter case (`part` is set to that
    // entry's name); false when there is neither.
    bool Look(std::string& part, struct stat& st) const
    {
        if (::fstatat(At(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        if (errno != ENOENT)
            ThrowErrno(errno, Shown(part));
        const std::string found = FindIgnoringCase(At(), part);
        if (found.empty() || ::fstatat(At(), found.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        part = found;
        return true;
    }

    // Goes on along the link `part`: its target's parts take its place.
    void Follow(const std::string& part, bool last)
    {
        if (++links_ > kMaxLinks)
            ThrowErrno(ELOOP, whole_);
        const std::string text = ReadLinkAt(At(), part, Shown(part));
        if (last && !floorSet_) {
            floor_ = names_;
            floorSet_ = true;
        }
        std::vector<std::string> target;
        if (!text.empty() && text[0] == '/') {
            target = WithinRoot(text);
            folders_.resize(1);
            names_.clear();
        } else {
            target = Split(text);
        }
        target.insert(target.end(), parts_.begin() + std::ptrdiff_t(i_) + 1, parts_.end());
        parts_ = std::move(target);
        i_ = 0;
    }

    // The parts below the root of a link by its full path: only a link to a
    // place in the folder is followed.
    std::vector<std::string> WithinRoot(std::string_view target)
    {
        if (realRoot_.empty()) {
            char* real = ::realpath(root_.c_str(), nullptr);
            realRoot_ = real ? real : "";
            std::free(real);
            if (realRoot_.empty())
                throw IoError(kAccessDenied);
        }
        const std::string prefix = realRoot_ == "/" ? realRoot_ : realRoot_ + "/";
        if (target != realRoot_ && target.compare(0, prefix.size(), prefix) != 0)
            throw IoError(kAccessDenied);
        return Split(target.size() > realRoot_.size() ? target.substr(realRoot_.size()) : std::string_view());
    }

    // The place of `part` in the folder reached; a link in the last part
    // may not have led out of the folder that holds it.
    Place Finish(const std::string& part)
    {
        if (floorSet_ && (names_.size() < floor_.size() || !std::equal(floor_.begin(), floor_.end(), names_.begin())))
            throw IoError(kAccessDenied);
        Place place;
        place.path = Shown(part);
        place.name = part;
        place.folder = std::move(folders_.back());
        return place;
    }

    const std::string root_;
    const std::string whole_;
    std::vector<std::string> parts_;
    size_t i_ = 0;
    std::vector<Descriptor> folders_;
    std::vector<std::string> names_; // of folders_[1...], below the root
    std::vector<std::string> floor_; // where a link in the last part must stay
    bool floorSet_ = false;
    std::string realRoot_;
    int links_ = 0;
};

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
    Walk walk(ResolvePath(within.empty() ? FolderOf(path) : within), std::string(path), rest);
    return walk.Run(followLast);
}

} // namespace platform::posix
