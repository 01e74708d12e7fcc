#pragma once

#include "platform/posix/descriptor.h"

#include <string>
#include <string_view>

// Reaching a file from its folder's descriptor, part by part, so that no
// link (nor one swapped in while the program works) leads a write out of
// the folder it was meant for. Used by the rewrite, the erase and the locks.
namespace platform::posix {

// A place for a file: the folder that holds it, open, and its name there.
struct Place {
    Descriptor folder;
    std::string name;
    std::string path; // the way to it, for error texts
};

// Finds `path`, which must lie in folder `within` (empty: the folder the path
// names), from `within`'s descriptor: each part as ResolvePath finds it
// (letter case ignored where it does not exist as written), every link
// followed only while it stays in `within`, and a link in the last part
// (when `followLast`) only while it stays in the folder that holds it. A way
// that would leave gives "File access denied", a missing folder on the way
// "Invalid filename"; the last part need not exist.
Place FindBeneath(std::string_view within, std::string_view path, bool followLast);

} // namespace platform::posix

namespace platform::posix {

// The entry of the open folder equal to `name` but for letter case, first in
// byte order; empty when there is none (or the folder cannot be read).
std::string FindIgnoringCase(int folder, std::string_view name);

} // namespace platform::posix
