#include "platform/safe_rewrite.h"

#include "platform/rewrite_writer.h"

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/posix/beneath.h"
#include "platform/posix/stat_stamp.h"
#include "platform/text_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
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
            for (;;) {
                const ssize_t put = ::write(fd, data, size);
                if (put >= 0)
                    return size_t(put);
                if (errno != EINTR)
                    ThrowErrno(errno, path);
            }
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

constexpr size_t kTemporarySuffix = 6;
constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryPrefix.size() + kTemporarySuffix || name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
        return false;
    return name.substr(kTemporaryPrefix.size()).find_first_not_of(kSuffixLetters) == std::string_view::npos;
}

std::string NewTemporaryName()
{
    static std::mt19937_64 random(std::random_device{}() ^ (std::uint64_t(::getpid()) << 32));
    std::string name(kTemporaryPrefix);
    for (size_t i = 0; i < kTemporarySuffix; ++i)
        name.push_back(kSuffixLetters[random() % kSuffixLetters.size()]);
    return name;
}

// A new temporary file in the open folder, locked before anything is put in
// it: the lock tells the cleanup of any instance that its writer lives.
// That cleanup may have found the file between its making and the lock and
// erased it; then another name is taken.
posix::Descriptor MakeTemporary(int folder, std::string& name, const std::string& target)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = NewTemporaryName();
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int err = errno;
            if (err == EEXIST)
                continue;
            if (err == EACCES || err == EPERM)
                throw IoError::WithText(kAccessDenied, "cannot write " + std::string(NameOf(target)) +
                                                           ": no new file can be made in its folder");
            ThrowErrno(err, target);
        }
        posix::Descriptor file(fd);
        struct stat st {};
        if (posix::TryLockWhole(fd, true, false) && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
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
    return written;  // the file is closed, and its lock let go, only now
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
            if (file.get() < 0 || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode))
                continue;
            // A lock that can be taken has no writer any more; the name must
            // still be that file when it goes.
            if (posix::TryLockWhole(file.get(), true, false) &&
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
