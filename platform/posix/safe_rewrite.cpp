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
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The file a path finally names: symbolic links followed, as far as they
// lead, also to a target that does not exist yet (which is then made there).
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string text(st.st_size > 0 ? size_t(st.st_size) + 1 : size_t(PATH_MAX), '\0');
        const ssize_t got = ::readlink(current.c_str(), text.data(), text.size());
        if (got <= 0)
            return current;
        text.resize(size_t(got));
        current = text[0] == '/' ? std::move(text) : FolderOf(current) + "/" + text;
    }
    return current; // a loop of links: opening it gives the system's error
}

// True when folder `inner` is folder `outer` or lies below it, both taken
// with every link resolved; false when either cannot be resolved.
bool LiesWithin(const std::string& inner, const std::string& outer)
{
    auto real = [](const std::string& folder) {
        char* resolved = ::realpath(folder.c_str(), nullptr);
        std::string text = resolved ? resolved : "";
        std::free(resolved);
        return text;
    };
    const std::string in = real(inner), out = real(outer);
    if (in.empty() || out.empty())
        return false;
    return in == out || (in.size() > out.size() && in.compare(0, out.size(), out) == 0 &&
                         (out.back() == '/' || in[out.size()] == '/'));
}

// Writes the lines to `fd`, buffered, failing as a test fault asks.
class LineWriter {
public:
    LineWriter(int fd, const std::string& path) : fd_(fd), path_(path) { buffer_.reserve(kWriteChunk); }

    void Put(std::string_view line)
    {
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

    // Bytes as they are, no line end added.
    void PutBytes(std::string_view bytes)
    {
        Flush();
        WriteAll(bytes.data(), bytes.size());
    }

    void Flush()
    {
        WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    void WriteAll(const char* data, size_t size)
    {
        const auto& f = fault::Current();
        while (size > 0) {
            size_t chunk = size;
            if (f.step == fault::Step::Write) {
                if (written_ >= f.afterBytes)
                    throw ErrorForErrno(f.error, path_);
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

// Puts the new content of a file.
using ContentWriter = std::function<void(LineWriter&)>;

void WriteContent(int fd, const std::string& path, const ContentWriter& content)
{
    LineWriter writer(fd, path);
    content(writer);
    writer.Flush();
}

void SyncFile(int fd, const std::string& path)
{
    const auto& f = fault::Current();
    if (f.step == fault::Step::Flush)
        throw ErrorForErrno(f.error, path);
    if (::fsync(fd) != 0)
        ThrowErrno(errno, path);
}

// Writing in place, for a folder where no temporary file can be made.
void RewriteInPlace(const std::string& target, const ContentWriter& content)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowErrno(errno, target);
    try {
        WriteContent(fd, target, content);
        SyncFile(fd, target);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        ThrowErrno(errno, target);
}

void RewriteFile(std::string_view path, const ContentWriter& content)
{
    CheckPathText(path);
    const std::string named = ResolvePath(path);
    const std::string target = FollowLinks(named);
    // A link may lead to a file in its own folder or below it, never out of
    // it: a folder filled by others must not make the program rewrite a
    // file elsewhere on the disk.
    if (target != named && !LiesWithin(FolderOf(target), FolderOf(named)))
        throw IoError(kAccessDenied);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // Only an ordinary file is replaced: never a folder, a FIFO or a
        // device node, which the rename would put a file in place of.
        if (!S_ISREG(old.st_mode) || IsReadOnly(old))
            throw IoError(kAccessDenied);
        if (IsHeldForReading(old.st_dev, old.st_ino))
            throw IoError(kSharingViolation);
        // The rename below needs only the folder's write right; the file's
        // own must be asked for, or a file this user may not write would be
        // replaced all the same.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            ThrowErrno(errno, target);
    } else if (errno != ENOENT) {
        ThrowErrno(errno, target);
    }

    const std::string folder = FolderOf(target);
    std::string temp = folder + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM)
            return RewriteInPlace(target, content);
        ThrowErrno(err, target);
    }

    int openFd = fd;
    try {
        if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
            (void)!::fchown(fd, old.st_uid, old.st_gid); // keeps the owner where allowed
        WriteContent(fd, target, content);
        // The mode comes last: a write (or a change of owner) by a process
        // without the privilege to keep them clears set-user-ID and
        // set-group-ID bits.
        const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
        if (::fchmod(fd, mode) != 0)
            ThrowErrno(errno, target);
        SyncFile(fd, target);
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
    const int renamed = f.step == fault::Step::Rename ? (errno = f.error, -1)
                                                      : ::rename(temp.c_str(), target.c_str());
    if (renamed != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        ThrowErrno(err, target);
    }

    // Make the rename itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace

void RewriteTextFile(std::string_view path, size_t count, const LineAt& lineAt)
{
    RewriteFile(path, [count, &lineAt](LineWriter& writer) {
        for (size_t i = 0; i < count; ++i)
            writer.Put(lineAt(i));
    });
}

void RewriteFileBytes(std::string_view path, std::string_view bytes)
{
    RewriteFile(path, [bytes](LineWriter& writer) { writer.PutBytes(bytes); });
}

void RewriteTextFile(std::string_view path, const std::vector<std::string>& lines)
{
    RewriteTextFile(path, lines.size(), [&lines](size_t i) { return std::string_view(lines[i]); });
}

} // namespace platform
