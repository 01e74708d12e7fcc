#include "platform/posix/file_system.h"

#include "platform/folders.h"
#include "platform/io_error.h"
#include "platform/posix/beneath.h"
#include "platform/posix/errors.h"
#include "platform/posix/file_system.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` equal to `name` but for letter case, first in byte
// order; empty when there is none.
std::string FindIgnoringCase(const std::string& folder, std::string_view name)
{
    const posix::Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.get() < 0 ? std::string() : posix::FindIgnoringCase(dir.get(), name);
}

// Of the names found in `folder` for one file (in the order they are taken),
// an ordinary file, or a link to one in the same folder or below, before any
// other entry that is not a folder.
// True when `path` is an ordinary file, or a link to one in its folder or
// below.
bool IsOrdinaryFileBeneath(const std::string& path)
{
    try {
        const posix::Place place = posix::FindBeneath({}, path, true);
        struct stat st {};
        return ::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(st.st_mode);
    } catch (const IoError&) {
        // A link out of the folder or one that cannot be followed.
        return false;
    }
}

std::optional<std::string> FirstFileOf(const std::string& folder, const std::vector<std::string>& names, bool joined)
{
    auto pathOf = [&](const std::string& entry) { return joined ? JoinPath(folder, entry) : entry; };
    for (const std::string& entry : names)
        if (IsOrdinaryFileBeneath(pathOf(entry)))
            return pathOf(entry);
    for (const std::string& entry : names) {
        struct stat st {};
        if (::stat(pathOf(entry).c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return pathOf(entry);
    }
    return std::nullopt;
}

} // namespace

bool FolderTellsCaseApart(std::string_view folder)
{
    const std::string path(folder.empty() ? std::string_view(".") : folder);
    if (path.find('\0') != std::string::npos)
        return true;
    const posix::Descriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return true;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(::dup(dir.get())), &::closedir);
    if (!listing)
        return true;
    // The first entry with a letter, looked up with every letter's case
    // turned: the same file under the turned name means the folder folds.
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string name = entry->d_name;
        std::string turned = name;
        for (char& c : turned)
            c = c >= 'a' && c <= 'z' ? UpperAscii(c) : LowerAscii(c);
        if (turned == name)
            continue;
        struct stat asListed {}, asTurned {};
        if (::fstatat(dir.get(), name.c_str(), &asListed, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (::fstatat(dir.get(), turned.c_str(), &asTurned, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        return !(asListed.st_dev == asTurned.st_dev && asListed.st_ino == asTurned.st_ino);
    }
    return true;
}

std::string ResolvePath(std::string_view path)
{
    return ResolvePath(path, nullptr);
}

std::string ResolvePath(std::string_view path, struct stat* asWritten)
{
    std::string whole(path);
    if (whole.find('\0') != std::string::npos)
        return whole;
    if (asWritten) {
        if (::lstat(whole.c_str(), asWritten) == 0)
            return whole;
        *asWritten = {};
    } else if (Exists(whole)) {
        return whole;
    }

    std::string resolved;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos)
            slash = path.size();
        std::string_view part = path.substr(pos, slash - pos);
        if (!part.empty() && part != "." && part != "..") {
            std::string candidate = resolved + std::string(part);
            if (!Exists(candidate)) {
                std::string found = FindIgnoringCase(resolved, part);
                if (found.empty()) {
                    // Not there in any case: keep the rest as written.
                    resolved.append(path.substr(pos));
                    return resolved;
                }
                candidate = resolved + found;
            }
            resolved = std::move(candidate);
        } else {
            resolved.append(part);
        }
        if (slash < path.size())
            resolved.push_back('/');
        pos = slash + 1;
    }
    return resolved;
}

std::optional<std::string> FindFile(std::string_view path)
{
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string resolved = ResolvePath(path);
    const std::string folder = FolderOf(resolved);
    const std::string_view name = NameOf(resolved);
    const bool joined = resolved.find('/') != std::string::npos;
    std::vector<std::string> names;
    if (Exists(resolved)) {
        // The name as written is taken first when it is an ordinary file:
        // the folder's other names need not be read then.
        const std::string asWritten = joined ? JoinPath(folder, name) : std::string(name);
        if (IsOrdinaryFileBeneath(asWritten))
            return asWritten;
        names.emplace_back(name);
    }
    {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        std::vector<std::string> others;
        while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr) {
            const std::string_view candidate(entry->d_name);
            if (candidate != name && EqualsIgnoringAsciiCase(candidate, name))
                others.emplace_back(candidate);
        }
        std::sort(others.begin(), others.end());
        names.insert(names.end(), others.begin(), others.end());
    }
    return FirstFileOf(folder, names, joined);
}

std::vector<std::string> ListFiles(std::string_view folder)
{
    CheckPathText(folder);
    const std::string resolved = ResolvePath(folder);
    std::vector<std::string> names;
    if (const int err = ReadFolder(resolved, EntryKind::File, names)) {
        // The folder listed is itself a folder on the path: when it is
        // missing, that is "Invalid filename", not "File not found".
        if (err == ENOENT)
            throw IoError(kInvalidFilename);
        ThrowErrno(err, resolved);
    }
    return names;
}

void EraseFile(std::string_view path, std::string_view within)
{
    const posix::Place place = posix::FindBeneath(within, path, false);
    const int folder = place.folder.get();
    struct stat st {};
    if (::fstatat(folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowErrno(errno, place.path);
    if (S_ISDIR(st.st_mode))
        throw IoError(kAccessDenied);
    if (!S_ISLNK(st.st_mode) && IsReadOnly(st))
        throw IoError(kAccessDenied);
    if (::unlinkat(folder, place.name.c_str(), 0) != 0)
        ThrowErrno(errno, place.path);
}

bool FolderNames::Candidates(std::string_view folder, std::string_view name, std::vector<std::string>& out)
{
    if (folder.empty() || name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos ||
        folder.find('\0') != std::string_view::npos)
        return false;
    const std::string where(folder);
    // The folder must be there as written: a folder found only by letter
    // case is resolved part by part by the plain lookup.
    struct stat st {};
    if (::lstat(where.c_str(), &st) != 0 || ::stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const Stamp now{static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
                    st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                    st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
    if (!listed_ || folder_ != where || !(stamp_ == now)) {
        timespec clock {};
        ::clock_gettime(CLOCK_REALTIME, &clock);
        const long long listedAt = clock.tv_sec * 1000000000LL + clock.tv_nsec;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(where.c_str()), ::closedir);
        if (!dir)
            return false;
        entries_.clear();
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string_view listed(entry->d_name);
            if (listed == "." || listed == "..")
                continue;
            std::string lower(listed);
            for (char& c : lower)
                c = LowerAscii(c);
            entries_.emplace_back(std::move(lower), std::string(listed));
        }
        std::sort(entries_.begin(), entries_.end());
        ++listings_;
        folder_ = where;
        stamp_ = now;
        // A stamp this recent may not show an entry added or removed in the
        // same tick of the file system's clock: such a listing answers this
        // lookup only.
        constexpr long long kSettled = 2000000000LL;
        listed_ = now.modifiedNs < listedAt - kSettled;
    }
    std::string lower(name);
    for (char& c : lower)
        c = LowerAscii(c);
    out.clear();
    auto it = std::lower_bound(entries_.begin(), entries_.end(), std::pair<std::string, std::string>(lower, std::string()));
    for (; it != entries_.end() && it->first == lower; ++it)
        out.push_back(it->second);
    return true;
}

std::optional<std::string> FolderNames::FindFile(std::string_view folder, std::string_view name)
{
    std::vector<std::string> candidates;
    if (!Candidates(folder, name, candidates))
        return platform::FindFile(JoinPath(folder, name));
    const std::string where(folder);
    // As the plain lookup: the name as written when it is there, else the
    // first equal to it but for case; then the others in byte order.
    const std::string asWritten(name);
    const std::string resolved =
        Exists(JoinPath(where, asWritten)) || candidates.empty() ? asWritten : candidates.front();
    std::vector<std::string> names;
    if (Exists(JoinPath(where, resolved)))
        names.push_back(resolved);
    for (const std::string& other : candidates)
        if (other != resolved)
            names.push_back(other);
    return FirstFileOf(where, names, true);
}

std::string FolderNames::ResolvePath(std::string_view folder, std::string_view name)
{
    const std::string path = JoinPath(folder, name);
    std::vector<std::string> candidates;
    if (!Candidates(folder, name, candidates))
        return platform::ResolvePath(path);
    if (Exists(path) || candidates.empty())
        return path;
    return JoinPath(folder, candidates.front());
}

bool FolderNames::Absent(std::string_view folder, std::string_view name)
{
    std::vector<std::string> candidates;
    if (!Candidates(folder, name, candidates) || !candidates.empty())
        return false;
    // Only a name the system could hold: too long a name is another error.
    struct stat st {};
    return ::lstat(JoinPath(folder, name).c_str(), &st) != 0 && errno == ENOENT;
}

void FolderNames::Forget()
{
    listed_ = false;
    entries_.clear();
    folder_.clear();
}

} // namespace platform
