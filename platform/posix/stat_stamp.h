#pragma once

#include "platform/file_snapshot.h"

#include <sys/stat.h>

namespace platform::posix {

// A file's stamp from what stat says of it.
inline FileStamp StampOfStat(const struct stat& st)
{
    return {true, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace platform::posix
