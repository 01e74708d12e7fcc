// Reading a whole file, over the per-system calls of os_file.h.

#include "platform/file_snapshot.h"

#include "platform/io_error.h"
#include "platform/os_file.h"

namespace platform {

namespace {

// Reads the open file to its end and closes it, also when the read fails or
// memory runs out.
std::string ReadAndClose(os::Handle file, const std::string& path, std::int64_t size)
{
    std::string bytes;
    try {
        if (size > 0)
            bytes.reserve(size_t(size));
        char buffer[65536];
        while (const size_t got = os::ReadSome(file, buffer, sizeof buffer, path))
            bytes.append(buffer, got);
    } catch (...) {
        try {
            os::CloseFile(file, path);
        } catch (const IoError&) {
        }
        throw;
    }
    os::CloseFile(file, path);
    return bytes;
}

} // namespace

std::string ReadFileBytes(std::string_view path)
{
    std::string resolved;
    os::FileFacts facts;
    const os::Handle file = os::OpenRegularFile(path, resolved, facts);
    return ReadAndClose(file, resolved, facts.size);
}

std::optional<std::string> ReadOrdinaryFile(std::string_view path, std::string_view within)
{
    std::string resolved;
    os::FileFacts facts;
    const os::Handle file = os::OpenOrdinaryFileWithin(path, within, resolved, facts);
    if (file == os::kNoHandle)
        return std::nullopt;
    return ReadAndClose(file, resolved, facts.size);
}

} // namespace platform
