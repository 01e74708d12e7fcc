// The plan of an append, over the per-system calls of os_file.h.

#include "platform/record_append.h"

#include "platform/file_lock.h"
#include "platform/lock_wait.h"
#include "platform/os_file.h"

#include <string>

namespace platform {

void AppendRecord(std::string_view path, std::string_view header, std::string_view record, std::string_view within)
{
    std::string resolved;
    const os::Handle file = os::OpenForAppend(path, within, resolved);
    try {
        if (!WaitForLock([&] { return os::TryLockForAppend(file, resolved); }))
            throw InUseError(resolved);
        const std::int64_t size = os::SizeOf(file, resolved);
        std::string bytes;
        if (size == 0)
            bytes = header;
        else if (os::ByteAt(file, size - 1, resolved) != '\n')
            bytes = "\r\n"; // a record cut short by a power loss ends here
        bytes += record;
        try {
            os::WriteAtEnd(file, size, bytes, resolved);
            os::FlushFile(file, resolved);
        } catch (...) {
            os::CutTo(file, size);
            throw;
        }
        if (size == 0)
            os::FlushFolderOf(resolved); // makes a new file's name durable
        os::UnlockForAppend(file);
    } catch (...) {
        os::Discard(file); // lets go of the lock too
        throw;
    }
    os::CloseFile(file, resolved);
}

} // namespace platform
