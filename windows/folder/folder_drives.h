#pragma once

#include <string>
#include <string_view>
#include <vector>

// The drives of the folder window on Linux: the mounted volumes a user can
// browse, read from the kernel's mount table. A volume's root is its mount
// point, and entering a volume means going to that root.
namespace folder_drives {

enum class VolumeKind { Disk, Removable, Optical, Network };

struct Volume {
    std::string root;   // mount point, raw bytes, no trailing "/" except for "/"
    std::string device; // what was mounted: a device, a share, a name
    std::string type;   // file-system type
    VolumeKind kind = VolumeKind::Disk;
};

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
VolumeKind KindOf(const MountEntry& entry, bool removableDevice);

// The browsable volumes of a mount table, ordered by root; a mount point
// mounted over more than once appears once, with its last mount. Mount
// points that exist but are not folders (single files bound into place)
// are left out; those that cannot be looked at stay, so that choosing them
// reports why.
std::vector<Volume> VolumesOf(std::string_view mountTable);

// Reads the mount table at `path` (normally /proc/self/mounts). An empty
// list when it cannot be read.
std::vector<Volume> ReadVolumes(const std::string& path);

// Index of the volume holding `folder` (an absolute path): the one with
// the longest root on its way; -1 when none does.
int VolumeIndexOf(const std::vector<Volume>& volumes, std::string_view folder);

// True when `folder` is `root` or lies below it.
bool IsUnder(std::string_view folder, std::string_view root);

} // namespace folder_drives
