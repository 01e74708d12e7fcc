// The drives read from mount tables, the subfolder listing and the current
// folder, on real files.

#include "platform/drives.h"
#include "platform/folders.h"
#include "platform/io_error.h"
#include "platform/posix/mount_table.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::DriveKind;
using platform::MountEntry;
using testing_support::TempFolder;

TEST(MountTable, ParsesTheKernelsEscapes)
{
    const auto entries = platform::ParseMountTable(
        "/dev/sdb1 /media/q1aa/CONTEST\\0402024 vfat rw 0 0\n"
        "\n"
        "//server/logs\\134x /mnt/a\\011b cifs rw 0 0\n"
        "broken-line\n");
    ASSERT_EQ(entries.size(), size_t(2));
    EXPECT_EQ(entries[0].device, "/dev/sdb1");
    EXPECT_EQ(entries[0].root, "/media/q1aa/CONTEST 2024");
    EXPECT_EQ(entries[0].type, "vfat");
    EXPECT_EQ(entries[1].device, "//server/logs\\x");
    EXPECT_EQ(entries[1].root, "/mnt/a\tb");
}

TEST(MountTable, Browsable)
{
    const struct {
        const char* name;
        const char* type;
        const char* root;
        bool browsable;
    } table[] = {
        {"root disk", "ext4", "/", true},
        {"home", "btrfs", "/home", true},
        {"tmp in memory", "tmpfs", "/tmp", true},
        {"proc", "proc", "/proc", false},
        {"sysfs", "sysfs", "/sys", false},
        {"cgroup", "cgroup2", "/sys/fs/cgroup", false},
        {"devices", "devtmpfs", "/dev", false},
        {"shared memory", "tmpfs", "/dev/shm", false},
        {"run", "tmpfs", "/run", false},
        {"run/user", "tmpfs", "/run/user/1000", false},
        {"run/media stick", "vfat", "/run/media/op/STICK", true},
        {"snap image", "squashfs", "/snap/core/1", false},
        {"automounter", "autofs", "/net", false},
        {"a system-like name", "ext4", "/devel", true},
    };
    for (const auto& row : table)
        EXPECT_EQ(platform::IsBrowsable(MountEntry{"dev", row.root, row.type}), row.browsable) << row.name;
}

TEST(MountTable, Kinds)
{
    const struct {
        const char* name;
        const char* device;
        const char* type;
        const char* root;
        bool removableDevice;
        DriveKind kind;
    } table[] = {
        {"disk", "/dev/nvme0n1p2", "ext4", "/", false, DriveKind::Disk},
        {"usb stick", "/dev/sdb1", "vfat", "/mnt/x", true, DriveKind::Removable},
        {"under /media", "/dev/sdc1", "exfat", "/media/op/LOGS", false, DriveKind::Removable},
        {"/media itself", "/dev/sda3", "ext4", "/media", false, DriveKind::Disk},
        {"sd card", "/dev/mmcblk0p1", "vfat", "/mnt/sd", false, DriveKind::Removable},
        {"cd by type", "/dev/loop3", "iso9660", "/mnt/iso", false, DriveKind::Optical},
        {"dvd by device", "/dev/sr0", "udf", "/media/op/DVD", true, DriveKind::Optical},
        {"nfs", "server:/export", "nfs4", "/mnt/nfs", false, DriveKind::Network},
        {"windows share", "//pc/logs", "cifs", "/mnt/pc", false, DriveKind::Network},
        {"sshfs", "op@host:", "fuse.sshfs", "/mnt/host", false, DriveKind::Network},
    };
    for (const auto& row : table) {
        const MountEntry entry{row.device, row.root, row.type};
        EXPECT_EQ(platform::KindOf(entry, row.removableDevice), row.kind) << row.name;
    }
}

TEST(MountTable, DrivesOfATable)
{
    TempFolder temp;
    const std::string a = temp.MakeFolder("a"), b = temp.MakeFolder("b");
    temp.Write("hosts", "");
    const std::string table = "proc /proc proc rw 0 0\n"
                              "/dev/vda / ext4 rw 0 0\n"
                              "/dev/vdb " + b + "/ ext4 rw 0 0\n"
                              "/dev/vdc " + a + " ext4 rw 0 0\n"
                              "/dev/vdd " + a + " xfs rw 0 0\n"
                              "/dev/vda " + temp.path() + "/hosts ext4 rw 0 0\n"
                              "/dev/vde " + temp.path() + "/missing ext4 rw 0 0\n";
    const auto drives = platform::DrivesOf(table);
    ASSERT_EQ(drives.size(), size_t(4));
    // Ordered by root; the last mount over a folder wins; trailing "/" gone;
    // a mount point that cannot be looked at stays.
    EXPECT_EQ(drives[0].root, "/");
    EXPECT_EQ(drives[1].root, a);
    EXPECT_EQ(drives[1].type, "xfs");
    EXPECT_EQ(drives[2].root, b);
    EXPECT_EQ(drives[3].root, temp.path() + "/missing");
}

TEST(Drives, DriveOfAFolder)
{
    const std::vector<platform::Drive> drives = {{"/", {}, {}, {}}, {"/home", {}, {}, {}}, {"/home/op/usb", {}, {}, {}}};
    EXPECT_EQ(platform::DriveIndexOf(drives, "/"), 0);
    EXPECT_EQ(platform::DriveIndexOf(drives, "/homework"), 0);
    EXPECT_EQ(platform::DriveIndexOf(drives, "/home"), 1);
    EXPECT_EQ(platform::DriveIndexOf(drives, "/home/op/usb2"), 1);
    EXPECT_EQ(platform::DriveIndexOf(drives, "/home/op/usb/logs"), 2);
    EXPECT_EQ(platform::DriveIndexOf({{"/home", {}, {}, {}}}, "/etc"), -1);
}

TEST(Drives, UnreadableListGivesNoDrives)
{
    EXPECT_TRUE(platform::ListDrives("/nonexistent/mounts").empty());
    // The real list of this machine holds the system's root and no pseudo file systems.
    const auto drives = platform::ListDrives();
    if (drives.empty())
        GTEST_SKIP() << "no mount table on this machine";
    for (const auto& drive : drives)
        EXPECT_TRUE(drive.type != "proc" && drive.type != "sysfs") << drive.root;
}

// Folders and links to folders, no files, no hidden names, ordered ignoring
// letter case; a folder that cannot be read raises its error number.
TEST(Folders, SubfoldersOfAFolder)
{
    TempFolder temp;
    for (const char* name : {"beta", "Alpha", ".hidden", "gamma/inner"})
        temp.MakeFolder(name);
    temp.Write("file.log", "x");
    ASSERT_EQ(::symlink((temp / "beta").c_str(), (temp / "Linked").c_str()), 0);
    ASSERT_EQ(::symlink((temp / "file.log").c_str(), (temp / "to-file").c_str()), 0);
    EXPECT_EQ(platform::ListSubfolders(temp.path()), (std::vector<std::string>{"Alpha", "beta", "gamma", "Linked"}));

    try {
        platform::ListSubfolders(temp / "missing");
        FAIL() << "a missing folder was listed";
    } catch (const platform::IoError& e) {
        EXPECT_STREQ(e.what(), "I/O error 2");
    }
}

TEST(Folders, CurrentFolderIsTheProcesses)
{
    TempFolder temp;
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir(temp.path().c_str()), 0);
    const std::string current = platform::CurrentFolder();
    ASSERT_EQ(::chdir(before), 0);
    char real[4096];
    ASSERT_NE(::realpath(temp.path().c_str(), real), nullptr);
    EXPECT_EQ(current, real);
}

} // namespace
