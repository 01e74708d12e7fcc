#include "platform/safe_rewrite.h"

#include "platform/rewrite_writer.h"

#include "platform/posix/file_system.h"
#include "platform/io_error.h"
#include "platform/posix/beneath.h"
#include "platform/posix/stat_stamp.h"
#include "platform/text_file.h"
#include "platform/posix/errors.h"
#include "platform/posix/file_system.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

IoError SystemError(int error, std::string_view path)
{
    return ErrorForErrno(error, path);
}

namespace {

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::uint64_t WriteContent(int fd, const std::string& path, const ContentWriter& content)
{
    LineWriter writer(
        [fd, &path](const char* data, size_t size) {
            if (!posix::WriteAll(fd, data, size))
                ThrowErrno(errno, path);
            return size;
        },
        path);
    content(writer);
    writer.Flush();
    return writer.Hash();
}

void SyncFile(int fd, const std::string& path)
{
    const auto& f = fault::Current();
    if (f.step == fault::Step::Flush)
        throw SystemError(f.error, path);
    if (::fsync(fd) != 0)
        ThrowErrno(errno, path);
}

// The mark a temporary file gets as it is made: the sweep of leftovers
// erases no file without it, whatever its name.
constexpr const char* kMarkName = "user.quellnor";
constexpr std::string_view kMarkValue = "rewrite";

bool HasMark(int fd)
{
    char value[16];
    const ssize_t got = ::fgetxattr(fd, kMarkName, value, sizeof value);
    return got == ssize_t(kMarkValue.size()) && std::string_view(value, size_t(got)) == kMarkValue;
}

// Puts the mark on a new temporary file. Where the file system keeps no
// extended attributes the file goes unmarked, and no cleanup erases it.
void Mark(int fd)
{
    (void)::fsetxattr(fd, kMarkName, kMarkValue.data(), kMarkValue.size(), XATTR_CREATE);
}

// A new temporary file in the open folder, marked and locked before
// anything is put in it: the mark tells the cleanup of any instance that
// the program made it, the lock that its writer lives. Where the system
// can, the file is made without a name and named only once it carries both,
// so that a kill at any moment leaves no unmarked file behind. Otherwise it
// is named as it is made; the cleanup may then have found it between its
// making and the lock and erased it, and another name is taken.
posix::Descriptor MakeTemporary(int folder, std::string& name, const std::string& target)
{
    const auto refuse = [&](int err) {
        if (err == EACCES || err == EPERM)
            throw NoNewFileError(target);
        ThrowErrno(err, target);
    };
#ifdef O_TMPFILE
    posix::Descriptor nameless(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (nameless.get() < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC))
        refuse(errno);
    if (nameless.get() >= 0 && posix::TryLockWhole(nameless.get(), true)) {
        Mark(nameless.get());
        const std::string self = "/proc/self/fd/" + std::to_string(nameless.get());
        for (int tries = 0; tries < 100; ++tries) {
            name = NewTemporaryName();
            if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return nameless;
            if (errno != EEXIST)
                break; // no /proc, say: named as it is made
        }
    }
#endif
    for (int tries = 0; tries < 100; ++tries) {
        name = NewTemporaryName();
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            refuse(errno);
        }
        posix::Descriptor file(fd);
        Mark(fd);
        struct stat st {};
        if (posix::TryLockWhole(fd, true) && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return file;
    }
    ThrowErrno(EEXIST, target);
}

// Keeps the owner (where the system allows it: root) and the group (also
// for a member of that group) of the file replaced.
void KeepOwnerAndGroup(int fd, const struct stat& old)
{
    if (old.st_uid == ::geteuid() && old.st_gid == ::getegid())
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)!::fchown(fd, uid_t(-1), old.st_gid);
}

} // namespace

FileFingerprint RewriteFile(std::string_view path, std::string_view within, const ContentWriter& content)
{
    // Found from the folder's descriptor: no link leads out of it, and the
    // file is made and renamed in the very folder that was checked.
    posix::Place place = posix::FindBeneath(within, path, true);
    const int folder = place.folder.get();
    const std::string& target = place.path;
    const char* name = place.name.c_str();

    struct stat old {};
    const bool exists = ::fstatat(folder, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        // Only an ordinary file is replaced: never a folder, a FIFO, a device
        // node or a link put there since the look.
        if (!S_ISREG(old.st_mode) || IsReadOnly(old))
            throw IoError(kAccessDenied);
        if (IsHeldForReading(old.st_dev, old.st_ino))
            throw IoError(kSharingViolation);
        // The rename below needs only the folder's write right; the file's
        // own must be asked for, or a file this user may not write would be
        // replaced all the same.
        if (::faccessat(folder, name, W_OK, AT_EACCESS) != 0)
            ThrowErrno(errno, target);
    } else if (errno != ENOENT) {
        ThrowErrno(errno, target);
    }

    std::string temp;
    posix::Descriptor file = MakeTemporary(folder, temp, target);
    const int fd = file.get();
    FileFingerprint written;
    try {
        if (exists)
            KeepOwnerAndGroup(fd, old);
        written.hash = WriteContent(fd, target, content);
        // The mode comes last: a write (or a change of owner) by a process
        // without the privilege to keep them clears set-user-ID and
        // set-group-ID bits.
        const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
        if (::fchmod(fd, mode) != 0)
            ThrowErrno(errno, target);
        SyncFile(fd, target);
        struct stat now {};
        if (::fstat(fd, &now) != 0)
            ThrowErrno(errno, target);
        written.stamp = posix::StampOfStat(now);
    } catch (...) {
        ::unlinkat(folder, temp.c_str(), 0);
        throw;
    }

    const auto& f = fault::Current();
    const int renamed = f.step == fault::Step::Rename ? (errno = f.error, -1)
                                                      : ::renameat(folder, temp.c_str(), folder, name);
    if (renamed != 0) {
        const int err = errno;
        ::unlinkat(folder, temp.c_str(), 0);
        ThrowErrno(err, target);
    }
    ::fsync(folder); // makes the rename itself durable
    // The file is no temporary one any more. Should this fail, the name
    // alone keeps any cleanup away from it.
    (void)::fremovexattr(fd, kMarkName);
    return written; // the file is closed, and its lock let go, only now
}


void RemoveLeftoverTemporaryFiles(std::string_view folder)
{
    auto sweep = [](int dirFd) {
        const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listFd < 0)
            return;
        DIR* dir = ::fdopendir(listFd);
        if (!dir) {
            ::close(listFd);
            return;
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir))
            if (IsTemporaryName(entry->d_name))
                names.emplace_back(entry->d_name);
        ::closedir(dir);
        for (const std::string& name : names) {
            posix::Descriptor file(::openat(dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat held {}, there {};
            if (file.get() < 0 || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
                held.st_uid != ::geteuid() || !HasMark(file.get()))
                continue;
            // A lock that can be taken has no writer any more; the name must
            // still be that file when it goes.
            if (posix::TryLockWhole(file.get(), true) &&
                ::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == held.st_dev &&
                there.st_ino == held.st_ino)
                ::unlinkat(dirFd, name.c_str(), 0);
        }
    };
    try {
        CheckPathText(folder);
        posix::Descriptor root(::open(std::string(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (root.get() < 0)
            return;
        sweep(root.get());
        posix::Descriptor missed(::openat(root.get(), "missed", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (missed.get() >= 0)
            sweep(missed.get());
    } catch (const std::exception&) {
        // Tidying only: nothing to report.
    }
}

} // namespace platform
