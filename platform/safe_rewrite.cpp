/*
 * Rewrites a text file by filling a temporary file in the target's folder, flushing it and
 * renaming it over the target. Checks on the old file come first, so a refusal leaves nothing
 * behind. Up to the rename, a failure removes the temporary file and raises the error. When the
 * folder refuses a new file for lack of rights, the lines go straight into the target instead.
 * Both ways share WriteLines and SyncFile, which also raise the injected test faults.
 */
#include "safe_rewrite.h"

#include "file_system.h"
#include "io_error.h"
#include "text_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fault {
namespace {
// Holds for every rewrite until cleared; the default step is None, which fails nothing.
RewriteFault g_fault;
}
void InjectRewriteFault(const RewriteFault& fault) { g_fault = fault; }
void ClearRewriteFault() { g_fault = RewriteFault{}; }
const RewriteFault& Current() { return g_fault; }
} // namespace fault

namespace {

constexpr size_t kWriteChunk = 1024 * 1024;

mode_t CurrentUmask()
{
    // The mask can only be read by setting another one, so the old value is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// "a.txt" gives "." and "/a.txt" gives "/", so the result can be opened as a folder in either
// case.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The file a path finally names: symbolic links followed, as far as they lead.
std::string FollowLinks(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    // Given no buffer, realpath allocates the result, which is freed below. When it fails, the
    // path is used as it came.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string target(real);
    std::free(real);
    return target;
}

// Writes the lines to `fd`, buffered, failing as a test fault asks.
class LineWriter {
public:
    // The path is kept by reference, so the string must outlive the writer.
    LineWriter(int fd, const std::string& path) : fd_(fd), path_(path) { buffer_.reserve(kWriteChunk); }

    void Put(std::string_view line)
    {
        // The 2 is for CR LF: with 1048570 bytes waiting, a line of 5 makes 1048577, one over the
        // limit, and the buffer is sent first.
        if (buffer_.size() + line.size() + 2 > kWriteChunk)
            Flush();
        if (line.size() + 2 > kWriteChunk) {
            WriteAll(line.data(), line.size());
            buffer_.append("\r\n");
            return;
        }
        buffer_.append(line);
        buffer_.append("\r\n");
    }

    // No destructor does this, so lines still in the buffer are lost unless it is called at the
    // end.
    void Flush()
    {
        WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    // The system may take fewer bytes than offered or be interrupted by a signal, so the loop goes
    // on from what was really taken.
    void WriteAll(const char* data, size_t size)
    {
        const auto& f = fault::Current();
        while (size > 0) {
            size_t chunk = size;
            if (f.step == fault::Step::Write) {
                if (written_ >= f.afterBytes)
                    throw IoError(CodeForErrno(f.error, path_));
                chunk = std::min(chunk, f.afterBytes - written_);
            }
            const ssize_t put = ::write(fd_, data, chunk);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                ThrowErrno(errno, path_);
            }
            data += put;
            size -= size_t(put);
            written_ += size_t(put);
        }
    }

    int fd_;
    const std::string& path_;
    std::string buffer_;
    size_t written_ = 0;
};

void WriteLines(int fd, const std::string& path, size_t count, const LineAt& lineAt)
{
    LineWriter writer(fd, path);
    for (size_t i = 0; i < count; ++i)
        writer.Put(lineAt(i));
    writer.Flush();
}

void SyncFile(int fd, const std::string& path)
{
    const auto& f = fault::Current();
    if (f.step == fault::Step::Flush)
        throw IoError(CodeForErrno(f.error, path));
    if (::fsync(fd) != 0)
        ThrowErrno(errno, path);
}

// Writing in place, for a folder where no temporary file can be made.
void RewriteInPlace(const std::string& target, size_t count, const LineAt& lineAt)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowErrno(errno, target);
    try {
        WriteLines(fd, target, count, lineAt);
        SyncFile(fd, target);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        ThrowErrno(errno, target);
}

} // namespace

void RewriteTextFile(std::string_view path, size_t count, const LineAt& lineAt)
{
    CheckPathText(path);
    // A rename onto a link would replace the link itself, so the file behind it becomes the
    // target.
    const std::string target = FollowLinks(ResolvePath(path));

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode) || IsReadOnly(old))
            throw IoError(kAccessDenied);
        // Asked by device and inode number, not by path.
        if (IsHeldForReading(old.st_dev, old.st_ino))
            throw IoError(kSharingViolation);
    } else if (errno != ENOENT) {
        ThrowErrno(errno, target);
    }

    // A rename works only within one file system, hence the target's own folder.
    const std::string folder = FolderOf(target);
    std::string temp = folder + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // Only missing rights lead to writing in place; other errors, such as a full disk, are
        // raised.
        if (err == EACCES || err == EPERM)
            return RewriteInPlace(target, count, lineAt);
        ThrowErrno(err, target);
    }

    int openFd = fd;
    try {
        // mkostemp makes the file with mode 0600. A new target gets what a plain open would give,
        // 0644 under a mask of 022.
        const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
        if (::fchmod(fd, mode) != 0)
            ThrowErrno(errno, target);
        if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
            (void)!::fchown(fd, old.st_uid, old.st_gid); // keeps the owner where allowed
        WriteLines(fd, target, count, lineAt);
        // Flushed before the rename, or a power loss could leave the target's name on content that
        // never reached the disk.
        SyncFile(fd, target);
        // Cleared before the close, since a failed close may already have released the number and
        // the handler must not close it again.
        openFd = -1;
        if (::close(fd) != 0)
            ThrowErrno(errno, target);
    } catch (...) {
        if (openFd >= 0)
            ::close(openFd);
        ::unlink(temp.c_str());
        throw;
    }

    const auto& f = fault::Current();
    // An injected fault sets errno and gives -1, so it takes the same path as a real failure.
    const int renamed = f.step == fault::Step::Rename ? (errno = f.error, -1)
                                                      : ::rename(temp.c_str(), target.c_str());
    if (renamed != 0) {
        // Saved because the unlink may overwrite errno.
        const int err = errno;
        ::unlink(temp.c_str());
        ThrowErrno(err, target);
    }

    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a folder that cannot be opened is no error.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void RewriteTextFile(std::string_view path, const std::vector<std::string>& lines)
{
    // The views point into the caller's strings, which must stay unchanged until the call returns.
    RewriteTextFile(path, lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); });
}

} // namespace platform
