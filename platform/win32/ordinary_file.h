#pragma once

#include "platform/os_file.h"

#include <string>
#include <string_view>

namespace platform::win32 {

// os::OpenOrdinaryFileWithin with the sharing the caller chooses (`share`:
// CreateFileW's FILE_SHARE_* flags): the entry `path` of folder `within`
// (empty: the path's own folder) opened for reading when it is an ordinary
// file on a disk reached without following a reparse point (a symbolic
// link, a junction) at its name, checked again on the open handle, so that
// one put in its place since the look is refused too; os::kNoHandle when
// there is no such entry. The caller closes it. Raises NotOrdinaryFile or
// IoError.
os::Handle OpenOrdinaryFileWithin(std::string_view path, std::string_view within, unsigned long share,
                                  std::string& resolved, os::FileFacts& facts);

} // namespace platform::win32
