// The drives read from mount tables, the subfolder listing and the current
// folder, on real files.

#include "platform/drives.h"
#include "platform/folders.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/posix/drives.h"
#include <unistd.h>
#endif

namespace {

using platform::DriveKind;
using testing_support::TempFolder;

#if !defined(_WIN32) // the mount table is Linux's
using platform::MountEntry;

// Feeds a made-up table to the parser, so the test needs no real mounts. Fields are separated by
// blanks, and a blank inside a name arrives as a backslash and three octal digits.
TEST(MountTable, ParsesTheKernelsEscapes)
{
    // The doubled backslashes put the escape itself into the text. It is exactly three digits
    // long, so "\0402024" is a space (octal 40 is 32) followed by "2024", not one longer number.
    const auto entries = platform::ParseMountTable(
        "/dev/sdb1 /media/q1aa/CONTEST\\0402024 vfat rw 0 0\n"
        "\n"
        "//server/logs\\134x /mnt/a\\011b cifs rw 0 0\n"
        "broken-line\n");
    // Of the four lines, the empty one and the one with a single field are dropped without an
    // error, and the lines around them still count.
    ASSERT_EQ(entries.size(), size_t(2));
    EXPECT_EQ(entries[0].device, "/dev/sdb1");
    EXPECT_EQ(entries[0].root, "/media/q1aa/CONTEST 2024");
    EXPECT_EQ(entries[0].type, "vfat");
    EXPECT_EQ(entries[1].device, "//server/logs\\x");
    // Octal 011 is 9, a tab. The root stays whole because escapes are decoded after the line is
    // cut into fields; decoded earlier, the tab or the space above would read as a separator.
    EXPECT_EQ(entries[1].root, "/mnt/a\tb");
}

// Neither the type nor the place decides alone: tmpfs is browsable at "/tmp" but not at "/run" or
// "/dev/shm", while a vfat stick below "/run/media" is browsable although "/run" is not. "/devel"
// shows that "/dev" must match as a whole folder name, not as a prefix of letters.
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
    // MountEntry takes device, root, type, while the rows list type before root. The device is the
    // same throughout, so the answer depends on the other two.
    for (const auto& row : table)
        EXPECT_EQ(platform::IsBrowsable(MountEntry{"dev", row.root, row.type}), row.browsable) << row.name;
}

// Pins which sign wins when several apply. The DVD is flagged removable and lies below "/media",
// yet is Optical; the memory card and the mount below "/media" are Removable with the flag off;
// "/media" itself stays a Disk because only mounts below it count.
TEST(MountTable, Kinds)
{
    const struct {
        const char* name;
        const char* device;
        const char* type;
        const char* root;
        // Handed to KindOf as an argument, so each row can claim a removable device without one
        // being plugged in.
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

// Seven lines give four drives: proc is not browsable, the two mounts on folder a become one, and
// the mount on the plain file "hosts" is left out.
TEST(MountTable, DrivesOfATable)
{
    TempFolder temp;
    const std::string a = temp.MakeFolder("a"), b = temp.MakeFolder("b");
    // Must be a real file on the disk: DrivesOf tells a mount over a file from one over a folder
    // by looking at the path. "missing" is deliberately never made.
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
    // The type tells which of the two mounts on a was kept: xfs comes from the later line.
    EXPECT_EQ(drives[1].type, "xfs");
    EXPECT_EQ(drives[2].root, b);
    EXPECT_EQ(drives[3].root, temp.path() + "/missing");
}
#endif

// The drive is the one with the longest root that contains the folder, compared by whole folder
// names.
TEST(Drives, DriveOfAFolder)
{
    // Only the roots matter here; the other fields stay empty. The roots are nested, so a folder
    // can lie below several of them.
    const std::vector<platform::Drive> drives = {{"/", {}, {}, {}}, {"/home", {}, {}, {}}, {"/home/op/usb", {}, {}, {}}};
    EXPECT_EQ(platform::DriveIndexOf(drives, "/"), 0);
    // "/home" is a prefix of the letters but not a parent folder, so the answer falls back to "/".
    EXPECT_EQ(platform::DriveIndexOf(drives, "/homework"), 0);
    EXPECT_EQ(platform::DriveIndexOf(drives, "/home"), 1);
    // Not "/home/op/usb", whose last name differs, but the next root up.
    EXPECT_EQ(platform::DriveIndexOf(drives, "/home/op/usb2"), 1);
    EXPECT_EQ(platform::DriveIndexOf(drives, "/home/op/usb/logs"), 2);
    // Without a "/" entry there is nothing to fall back on, and -1 says that no drive holds the
    // folder.
    EXPECT_EQ(platform::DriveIndexOf({{"/home", {}, {}, {}}}, "/etc"), -1);
#if defined(_WIN32)
    // Drive letters, either separator, either case.
    const std::vector<platform::Drive> letters = {{"C:\\", {}, {}, {}}, {"D:\\", {}, {}, {}}};
    EXPECT_EQ(platform::DriveIndexOf(letters, "C:\\"), 0);
    EXPECT_EQ(platform::DriveIndexOf(letters, "c:\\logs\\contest"), 0);
    EXPECT_EQ(platform::DriveIndexOf(letters, "D:/logs"), 1);
    EXPECT_EQ(platform::DriveIndexOf(letters, "E:\\logs"), -1);
#endif
}

// The folder window's path rules: a root, the parts below it, and the
// folder built back from them, by each system's own separators and roots.
TEST(Drives, FolderPathsByTheSystemsRules)
{
    using Parts = std::vector<std::string>;
    struct Case {
        std::string root, folder; // the folder as given
        Parts parts;              // below the root
        std::string rebuilt;      // from the root, part by part
    };
#if defined(_WIN32)
    const std::vector<Case> cases = {
        {"C:\\", "C:\\", {}, "C:\\"},
        {"C:\\", "c:/logs\\contest", {"logs", "contest"}, "C:\\logs\\contest"},
        {"D:\\", "D:\\logs\\\\q2bb\\", {"logs", "q2bb"}, "D:\\logs\\q2bb"},
        {"\\\\srv\\share", "\\\\srv\\share\\logs", {"logs"}, "\\\\srv\\share\\logs"},
        {"D:\\", "C:\\logs", {}, "D:\\"}, // not below it
    };
    EXPECT_EQ(platform::RootOf("C:\\logs\\contest"), "C:\\");
    // The separator becomes a backslash, but the letter keeps the case it was given in.
    EXPECT_EQ(platform::RootOf("d:/logs"), "d:\\");
    // A share's root comes without a closing separator, unlike a drive's.
    EXPECT_EQ(platform::RootOf("\\\\srv\\share\\logs"), "\\\\srv\\share");
    // A relative path has no root, and the empty string says so.
    EXPECT_EQ(platform::RootOf("logs"), "");
    // This separator belongs to the root: "C:" alone means the current folder of that drive on
    // Windows.
    EXPECT_EQ(platform::WithoutTrailingSeparator("C:\\"), "C:\\");
    EXPECT_EQ(platform::WithoutTrailingSeparator("C:\\logs\\\\"), "C:\\logs");
    // Only the end is trimmed; the forward slashes inside are not rewritten.
    EXPECT_EQ(platform::WithoutTrailingSeparator("C:/logs/"), "C:/logs");
    EXPECT_EQ(platform::WithoutTrailingSeparator("\\\\srv\\share\\"), "\\\\srv\\share");
    EXPECT_EQ(platform::WithTrailingSeparator("C:\\"), "C:\\");
    EXPECT_EQ(platform::WithTrailingSeparator("\\\\srv\\share"), "\\\\srv\\share\\");
#else
    const std::vector<Case> cases = {
        {"/", "/", {}, "/"},
        {"/", "/home/op", {"home", "op"}, "/home/op"},
        {"/media/usb", "/media/usb/logs//q2bb/", {"logs", "q2bb"}, "/media/usb/logs/q2bb"},
        {"/media/usb", "/media/usb", {}, "/media/usb"},
        {"/media/usb", "/media/usb2/logs", {}, "/media/usb"}, // not below it
    };
    EXPECT_EQ(platform::RootOf("/home/op"), "/");
    EXPECT_EQ(platform::RootOf("logs"), "");
    EXPECT_EQ(platform::WithoutTrailingSeparator("/"), "/");
    // Trimming stops at the root, so a path made of separators does not become empty.
    EXPECT_EQ(platform::WithoutTrailingSeparator("//"), "/");
    EXPECT_EQ(platform::WithoutTrailingSeparator("/home/op//"), "/home/op");
    // A root that already ends in a separator gets no second one.
    EXPECT_EQ(platform::WithTrailingSeparator("/"), "/");
    EXPECT_EQ(platform::WithTrailingSeparator("/media/usb"), "/media/usb/");
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root + " " + c.folder);
        // A folder that is not below the root gives no parts, just as the root itself does, so the
        // caller cannot tell the two apart from this list.
        const Parts parts = platform::PartsBelow(c.root, c.folder);
        EXPECT_EQ(parts, c.parts);
        // Each step extends the previous result, which drops doubled and closing separators:
        // "/media/usb/logs//q2bb/" gives "logs" and "q2bb", rebuilt as "/media/usb/logs/q2bb".
        std::string rebuilt = c.root;
        for (const std::string& part : parts)
            rebuilt = platform::SubfolderOf(rebuilt, part);
        EXPECT_EQ(rebuilt, c.rebuilt);
    }
}

#if defined(_WIN32)
TEST(Drives, DriveLettersOfThisMachine)
{
    // Windows' own list: every root a drive letter with its separator, and
    // the system's drive among them as a disk.
    const auto drives = platform::ListDrives();
    ASSERT_FALSE(drives.empty());
    bool system = false;
    for (const auto& drive : drives) {
        // Fatal on purpose: substr(1) below would throw on an empty root.
        ASSERT_EQ(drive.root.size(), 3u) << drive.root;
        EXPECT_EQ(drive.root.substr(1), ":\\") << drive.root;
        system = system || (drive.root == "C:\\" && drive.kind == platform::DriveKind::Disk);
    }
    EXPECT_TRUE(system);
}
#else
// A mount table that cannot be opened gives an empty list, not an exception, so callers must be
// ready for no drives at all.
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
#endif

// Folders and links to folders, no files, no hidden names, ordered ignoring
// letter case; a folder that cannot be read raises its error number.
TEST(Folders, SubfoldersOfAFolder)
{
    TempFolder temp;
    // "gamma/inner" makes both levels; the listing must show "gamma" and not what lies inside it.
    for (const char* name : {"beta", "Alpha", ".hidden", "gamma/inner"})
        temp.MakeFolder(name);
    temp.Write("file.log", "x");
#if defined(_WIN32)
    // Links need a privilege; the hidden attribute hides a folder too.
    temp.MakeFolder("attribute");
    ASSERT_TRUE(::SetFileAttributesW(testing_support::FsPath(temp / "attribute").c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(platform::ListSubfolders(temp.path()), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    const char* const missingError = "I/O error 3"; // the path is not found
#else
    ASSERT_EQ(::symlink((temp / "beta").c_str(), (temp / "Linked").c_str()), 0);
    // A link counts by what it points to, so this one must be missing from the list below.
    ASSERT_EQ(::symlink((temp / "file.log").c_str(), (temp / "to-file").c_str()), 0);
    EXPECT_EQ(platform::ListSubfolders(temp.path()), (std::vector<std::string>{"Alpha", "beta", "gamma", "Linked"}));
    // The plain number of ENOENT, not the "File not found" text that IoError gives to code 2 when
    // built from the code alone.
    const char* const missingError = "I/O error 2";
#endif

    try {
        platform::ListSubfolders(temp / "missing");
        // FAIL leaves the test by returning, not by throwing, so the handler below does not
        // swallow it.
        FAIL() << "a missing folder was listed";
    } catch (const platform::IoError& e) {
        EXPECT_STREQ(e.what(), missingError);
    }
}

TEST(Folders, CurrentFolderIsTheProcesses)
{
    TempFolder temp;
    namespace fs = std::filesystem;
    // The current folder belongs to the whole process. It is put back before the first check, so a
    // failing check cannot leave later tests in the wrong place.
    const fs::path before = fs::current_path();
    fs::current_path(testing_support::FsPath(temp.path()));
    const std::string current = platform::CurrentFolder();
    fs::current_path(before);
#if defined(_WIN32)
    EXPECT_TRUE(platform::EqualsIgnoringAsciiCase(current, temp.path())) << current;
#else
    char real[4096];
    // The system reports the current folder with links resolved, so the expected path has to be
    // resolved too. realpath needs a buffer of PATH_MAX bytes, 4096 on Linux.
    ASSERT_NE(::realpath(temp.path().c_str(), real), nullptr);
    EXPECT_EQ(current, real);
#endif
}

} // namespace
