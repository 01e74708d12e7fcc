#pragma once

#include "platform/drives.h"

#include <string>
#include <string_view>
#include <vector>

// The drives on Linux: the mounted volumes read from the kernel's mount
// table. A volume's root is its mount point.
namespace platform {

// One line of a mount table as the kernel writes it, with its octal escapes
// (\040 for a space and so on) undone.
struct MountEntry {
    std::string device;
    std::string root;
    std::string type;
};

std::vector<MountEntry> ParseMountTable(std::string_view text);

// False for pseudo file systems (proc, sysfs, cgroup ...) and for what the
// system mounts under /proc, /sys, /dev and /run for itself; removable media
// that desktops mount under /run/media stay.
bool IsBrowsable(const MountEntry& entry);

// The kind of a volume, from its type, its device and where it is mounted;
// `removableDevice` is what the system says of the device backing it.
DriveKind KindOf(const MountEntry& entry, bool removableDevice);

// The browsable volumes of a mount table, ordered by root; a mount point
// mounted over more than once appears once, with its last mount. Mount
// points that exist but are not folders (single files bound into place)
// are left out; those that cannot be looked at stay, so that choosing them
// reports why.
std::vector<Drive> DrivesOf(std::string_view mountTable);

} // namespace platform
