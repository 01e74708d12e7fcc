// The POSIX calls of platform/file_tail.cpp.

#include "platform/file_tail.h"

#include "platform/io_error.h"
#include "platform/os_file.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/errors.h"
#include "platform/posix/file_system.h"
#include "platform/posix/stat_stamp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

Handle OpenForTail(std::string_view path, std::string& resolved, std::uint64_t& size)
{
    // The journal is read only as an ordinary file of its folder, reached
    // without following a link; a FIFO would block the read for good.
    os::FileFacts facts;
    const os::Handle handle = os::OpenOrdinaryFileWithin(path, "", resolved, facts);
    if (handle == os::kNoHandle)
        throw IoError(kFileNotFound);
    posix::Descriptor fd{int(handle)};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw IoError(kAccessDenied);
    size = std::uint64_t(st.st_size);
    return fd.release();
}

Handle OpenForWholeRead(std::string_view path, std::string& resolved, std::int64_t& size, FileFacts* facts)
{
    CheckPathText(path);
    resolved = std::string(path);
    // The name as listed is tried first: looking for it in another letter
    // case costs a look at the folder, needed only when it is not there.
    posix::Descriptor fd(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 && errno == ENOENT) {
        resolved = ResolvePath(path);
        fd = posix::Descriptor(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    }
    if (fd.get() < 0)
        ThrowErrno(errno, resolved);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw IoError(kAccessDenied);
    size = std::int64_t(st.st_size);
    if (facts) {
        const FileStamp stamp = posix::StampOfStat(st);
        *facts = FileFacts{FileId{stamp.device, stamp.inode}, stamp.size, stamp.modified};
    }
    return fd.release();
}

std::size_t ReadSomeAt(Handle handle, char* data, std::size_t size, std::uint64_t offset, const std::string& path)
{
    const ssize_t got = posix::Retried([&] { return ::pread(int(handle), data, size, off_t(offset)); });
    if (got < 0)
        ThrowErrno(errno, path);
    return std::size_t(got);
}

} // namespace platform::os
