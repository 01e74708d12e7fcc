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

// Folder paths as the folder window builds them, by the system's rules: on
// POSIX the one root "/" and "/" between parts; on Windows drive roots such
// as "C:\\" and shares such as "\\\\server\\share", with "\\" or "/" between
// parts and "\\" written.

// The root of the tree holding the absolute path `folder`: "/", or on
// Windows its drive's root ("C:\\") or its share ("\\\\server\\share"); empty
// for a path that names none.
std::string RootOf(std::string_view folder);

// The subfolder `name` of `parent`.
std::string SubfolderOf(std::string_view parent, std::string_view name);

// The parts of `folder` below `root`, in order, empty ones skipped; none
// when `folder` is `root` or does not lie below it.
std::vector<std::string> PartsBelow(std::string_view root, std::string_view folder);

// `folder` without the separators at its end, but for a root's own ("/",
// "C:\\").
std::string WithoutTrailingSeparator(std::string_view folder);

// `folder` with a separator at its end, as a drive's root is shown
// ("/media/usb/", "C:\\").
std::string WithTrailingSeparator(std::string_view folder);

} // namespace platform
