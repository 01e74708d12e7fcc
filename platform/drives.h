#pragma once

#include <string>
#include <string_view>
#include <vector>

// The drives of the folder window: the volumes a user can browse. A drive's
// root is where its folders start, and entering a drive means going there.
namespace platform {

enum class DriveKind { Disk, Removable, Optical, Network };

struct Drive {
    std::string root;   // raw bytes, no trailing separator except for the system's root
                        // (on Windows a drive's root, such as "C:\\")
    std::string device; // what backs it (a device, a share, a name); may be empty
    std::string type;   // file-system type; may be empty
    DriveKind kind = DriveKind::Disk;
};

// Where the system lists its drives (on POSIX the kernel's mount table; on
// Windows the system's own list, GetLogicalDriveStringsW, and no file).
extern const char* const kSystemDriveList;

// The browsable drives listed at `source`, ordered by root. An empty list
// when the source cannot be read.
std::vector<Drive> ListDrives(const std::string& source = kSystemDriveList);

// Index of the drive holding `folder` (an absolute path): the one with the
// longest root on its way; -1 when none does.
int DriveIndexOf(const std::vector<Drive>& drives, std::string_view folder);

// True when `folder` is `root` or lies below it.
bool IsUnder(std::string_view folder, std::string_view root);

} // namespace platform
