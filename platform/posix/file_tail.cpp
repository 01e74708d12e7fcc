#include "platform/file_tail.h"

#include "platform/posix/file_system.h"
#include "platform/io_error.h"
#include "platform/posix/errors.h"
#include "platform/os_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileTail ReadFileTail(std::string_view path, std::uint64_t offset)
{
    // The journal is read only as an ordinary file of its folder, reached
    // without following a link; a FIFO would block the read for good.
    std::string resolved;
    os::FileFacts facts;
    const os::Handle handle = os::OpenOrdinaryFileWithin(path, "", resolved, facts);
    if (handle == os::kNoHandle)
        throw IoError(kFileNotFound);
    const int fd = int(handle);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(kAccessDenied);
    }
    FileTail tail;
    tail.size = std::uint64_t(st.st_size);
    if (tail.size > offset)
        tail.bytes.reserve(size_t(tail.size - offset));
    std::uint64_t at = offset;
    char buffer[65536];
    // Up to the end as it is now: rows appended meanwhile count too.
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, off_t(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ThrowErrno(err, resolved);
        }
        if (got == 0)
            break;
        tail.bytes.append(buffer, size_t(got));
        at += std::uint64_t(got);
    }
    ::close(fd);
    if (!tail.bytes.empty())
        tail.size = std::max(tail.size, at);
    return tail;
}

std::string_view ReadWholeFile(std::string_view path, std::vector<char>& buffer)
{
    CheckPathText(path);
    std::string resolved(path);
    // The name as listed is tried first: looking for it in another letter
    // case costs a look at the folder, needed only when it is not there.
    int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        resolved = ResolvePath(path);
        fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0)
        ThrowErrno(errno, resolved);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(kAccessDenied);
    }
    // One byte more than the size: the read that finds the end needs room.
    const size_t wanted = size_t(st.st_size) + 1;
    if (buffer.size() < wanted)
        buffer.resize(std::max(wanted, buffer.size() * 2));
    size_t size = 0;
    for (;;) {
        if (size == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            ThrowErrno(err, resolved);
        }
        if (got == 0)
            break;
        size += size_t(got);
    }
    ::close(fd);
    return {buffer.data(), size};
}

} // namespace platform
