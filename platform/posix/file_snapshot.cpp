#include "file_snapshot.h"

#include "file_system.h"
#include "io_error.h"
#include "posix/stat_stamp.h"
#include "posix/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileStamp StampOf(std::string_view path)
{
    CheckPathText(path);
    const std::string resolved = ResolvePath(path);
    struct stat st {};
    FileStamp stamp;
    if (::stat(resolved.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return stamp;
        ThrowErrno(errno, resolved);
    }
    return posix::StampOfStat(st);
}

} // namespace platform
