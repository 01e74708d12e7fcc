#include "platform/folders.h"

#include "platform/io_error.h"

namespace platform {

std::vector<std::string> ListSubfolders(const std::string& folder)
{
    std::vector<std::string> names;
    if (const int err = ReadFolder(folder, EntryKind::Folder, names))
        throw IoError::FromSystem(err); // a folder that cannot be entered
    return names;
}

} // namespace platform
