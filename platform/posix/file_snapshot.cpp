#include "platform/file_snapshot.h"

#include "platform/posix/file_system.h"
#include "platform/io_error.h"
#include "platform/posix/stat_stamp.h"
#include "platform/posix/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileStamp StampOf(std::string_view path)
{
    CheckPathText(path);
    // A path found as written that is an ordinary file itself (no link)
    // needs no second look.
    struct stat st {};
    const std::string resolved = ResolvePath(path, &st);
    if (S_ISREG(st.st_mode))
        return posix::StampOfStat(st);
    FileStamp stamp;
    if (::stat(resolved.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return stamp;
        ThrowErrno(errno, resolved);
    }
    return posix::StampOfStat(st);
}

} // namespace platform
