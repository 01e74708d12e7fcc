/*
 * Turns the system's mount table into a list of drives sorted by root. ListDrives reads the table
 * whole and hands the text to DrivesOf, which parses it into entries, drops those that IsBrowsable
 * refuses or that are mounted on something other than a folder, and gives each of the rest a kind.
 * The kind comes from the entry's own text together with the kernel's removable flag for its
 * device. Nothing is kept between calls, so each call shows the table as it is then.
 */
#include "platform/posix/drives.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace platform {

namespace {

// Undoes the kernel's escapes of space, tab, newline and backslash.
std::string Unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a
        // space. The first digit may be at most 3, which keeps the value within a byte; anything
        // else is copied as written.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(char((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// File systems that hold no user files.
constexpr std::string_view kPseudoTypes[] = {
    "proc",        "sysfs",       "devtmpfs", "devpts",     "cgroup",
    "cgroup2",     "securityfs",  "debugfs",  "tracefs",    "pstore",
    "bpf",         "configfs",    "fusectl",  "mqueue",     "hugetlbfs",
    "autofs",      "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",
    "selinuxfs",   "ramfs",       "squashfs", "nfsd",       "fuse.gvfsd-fuse",
    "fuse.portal",
};

// KindOf matches these names exactly, but also takes any other type that starts with "nfs".
constexpr std::string_view kNetworkTypes[] = {
    "nfs",       "nfs4",  "cifs", "smb3",       "smbfs",       "afs",   "ceph",
    "glusterfs", "davfs", "9p",   "fuse.sshfs", "fuse.rclone", "sshfs",
};

template <size_t N>
bool OneOf(std::string_view value, const std::string_view (&set)[N])
{
    return std::find(std::begin(set), std::end(set), value) != std::end(set);
}

// The system's word on whether the block device behind `device` is removable.
bool DeviceIsRemovable(const std::string& device)
{
    if (!StartsWith(device, "/dev/"))
        return false;
    char real[PATH_MAX];
    // Follows links to the kernel's own name for the device, since /sys/block knows only that; if
    // this fails, the name is used as written.
    std::string name = ::realpath(device.c_str(), real) ? std::string(real) : device;
    name = name.substr(name.find_last_of('/') + 1);
    // A partition's disk: sdb1 -> sdb, mmcblk0p1 -> mmcblk0, nvme0n1p2 -> nvme0n1.
    std::string disk = name;
    if (StartsWith(name, "sd") || StartsWith(name, "vd") || StartsWith(name, "hd")) {
        while (!disk.empty() && disk.back() >= '0' && disk.back() <= '9')
            disk.pop_back();
    } else {
        // Here a partition is "p" and a number after the disk's name, so "nvme0n1p2" is cut to
        // "nvme0n1", while "nvme0n1" has no "p" and stays whole.
        const auto p = name.rfind('p');
        if (p != std::string::npos && p + 1 < name.size() &&
            std::all_of(name.begin() + long(p) + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            disk = name.substr(0, p);
    }
    std::ifstream flag("/sys/block/" + disk + "/removable");
    // Without a readable flag the device counts as not removable.
    char c = '0';
    return flag.get(c) && c == '1';
}

} // namespace

std::vector<MountEntry> ParseMountTable(std::string_view text)
{
    std::vector<MountEntry> entries;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        // Only the device, the mount point and the type are needed; the rest of the line is left
        // unread.
        std::array<std::string_view, 3> fields;
        size_t count = 0, at = 0;
        while (count < fields.size() && at < line.size()) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            const size_t start = at;
            while (at < line.size() && line[at] != ' ' && line[at] != '\t')
                ++at;
            if (at > start)
                fields[count++] = line.substr(start, at - start);
        }
        // The count is tested first: with three fields found, the first is not empty and its first
        // character can be read.
        if (count < fields.size() || fields[0][0] == '#')
            continue;
        // Unescaped only after the split, so that a space inside a mount point does not break the
        // field in two.
        entries.push_back({Unescape(fields[0]), Unescape(fields[1]), Unescape(fields[2])});
    }
    return entries;
}

bool IsBrowsable(const MountEntry& entry)
{
    if (OneOf(entry.type, kPseudoTypes))
        return false;
    if (entry.root.empty() || entry.root[0] != '/')
        return false;
    // Everything under these folders is hidden except what is mounted below /run/media:
    // "/run/media/ann/USB" stays, "/run/lock" goes.
    for (std::string_view system : {"/proc", "/sys", "/dev", "/run"}) {
        if (IsUnder(entry.root, system))
            return IsUnder(entry.root, "/run/media") && entry.root != "/run/media";
    }
    return true;
}

DriveKind KindOf(const MountEntry& entry, bool removableDevice)
{
    if (OneOf(entry.type, kNetworkTypes) || StartsWith(entry.type, "nfs") || StartsWith(entry.device, "//"))
        return DriveKind::Network;
    // Tested before the removable kinds, because a disc is often mounted under /media too and must
    // still count as optical.
    if (entry.type == "iso9660" || entry.type == "udf" || StartsWith(entry.device, "/dev/sr") ||
        StartsWith(entry.device, "/dev/cdrom"))
        return DriveKind::Optical;
    // Desktops mount media they find under /media or /run/media.
    const bool mediaFolder =
        (IsUnder(entry.root, "/media") && entry.root != "/media") || IsUnder(entry.root, "/run/media");
    if (removableDevice || StartsWith(entry.device, "/dev/mmcblk") || mediaFolder)
        return DriveKind::Removable;
    return DriveKind::Disk;
}

std::vector<Drive> DrivesOf(std::string_view mountTable)
{
    std::vector<Drive> volumes;
    for (const MountEntry& entry : ParseMountTable(mountTable)) {
        if (!IsBrowsable(entry))
            continue;
        struct stat st {};
        // Drops a mount on a single file. An entry that stat cannot reach is kept, since nothing
        // shows that it is not a folder.
        if (::stat(entry.root.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            continue;
        std::string root = entry.root;
        // Stops at one character so that "/" stays as it is.
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        Drive volume{root, entry.device, entry.type, KindOf(entry, DeviceIsRemovable(entry.device))};
        // A later mount on the same root covers the earlier one, so the later line replaces it and
        // each root is listed once.
        auto same = std::find_if(volumes.begin(), volumes.end(), [&](const Drive& v) { return v.root == root; });
        if (same != volumes.end())
            *same = std::move(volume);
        else
            volumes.push_back(std::move(volume));
    }
    std::sort(volumes.begin(), volumes.end(), [](const Drive& a, const Drive& b) { return a.root < b.root; });
    return volumes;
}

// The mounts as this process sees them, in its own mount namespace.
const char* const kSystemDriveList = "/proc/self/mounts";

std::vector<Drive> ListDrives(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A table that cannot be opened gives an empty list, not an error.
    if (!in)
        return {};
    // Read up to its end, not by size: files in /proc report a size of 0.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DrivesOf(text);
}

} // namespace platform
