// The folder window's volumes, read from mount tables.

#include "windows/folder/folder_drives.h"
#include "support/temp_folder.h"

#include <QTest>

using folder_drives::MountEntry;
using folder_drives::VolumeKind;

// Lets a VolumeKind be stored in a QVariant, which the `kind` column of the data table and its
// QFETCH need.
Q_DECLARE_METATYPE(VolumeKind)

class FolderDrivesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test. A slot ending in _data is not run as one but fills
    // the table for the slot named before the suffix.
    void parsesTheKernelsEscapes();
    void browsable_data();
    void browsable();
    void kinds_data();
    void kinds();
    void volumesOfATable();
    void volumeOfAFolder();
    void unreadableTableGivesNoVolumes();
};

void FolderDrivesTest::parsesTheKernelsEscapes()
{
    // An escape is a backslash and exactly three octal digits: \040 is 32, a space, so
    // "CONTEST\0402024" keeps its 2024. In the same way \134 is a backslash and \011 a tab. The
    // blank line and the line without fields give no entry, which leaves two.
    const auto entries = folder_drives::ParseMountTable(
        "/dev/sdb1 /media/q1aa/CONTEST\\0402024 vfat rw 0 0\n"
        "\n"
        "//server/logs\\134x /mnt/a\\011b cifs rw 0 0\n"
        "broken-line\n");
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].device, "/dev/sdb1");
    QCOMPARE(entries[0].root, "/media/q1aa/CONTEST 2024");
    QCOMPARE(entries[0].type, "vfat");
    QCOMPARE(entries[1].device, "//server/logs\\x");
    QCOMPARE(entries[1].root, "/mnt/a\tb");
}

void FolderDrivesTest::browsable_data()
{
    // The column names must match the variables that QFETCH reads in browsable().
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("browsable");
    QTest::newRow("root disk") << "ext4" << "/" << true;
    QTest::newRow("home") << "btrfs" << "/home" << true;
    // The type alone does not decide: tmpfs is browsable at /tmp but not at /dev/shm or /run.
    QTest::newRow("tmp in memory") << "tmpfs" << "/tmp" << true;
    QTest::newRow("proc") << "proc" << "/proc" << false;
    QTest::newRow("sysfs") << "sysfs" << "/sys" << false;
    QTest::newRow("cgroup") << "cgroup2" << "/sys/fs/cgroup" << false;
    QTest::newRow("devices") << "devtmpfs" << "/dev" << false;
    QTest::newRow("shared memory") << "tmpfs" << "/dev/shm" << false;
    QTest::newRow("run") << "tmpfs" << "/run" << false;
    QTest::newRow("run/user") << "tmpfs" << "/run/user/1000" << false;
    // The exception to the /run rule, as sticks are mounted below /run/media.
    QTest::newRow("run/media stick") << "vfat" << "/run/media/op/STICK" << true;
    QTest::newRow("snap image") << "squashfs" << "/snap/core/1" << false;
    QTest::newRow("automounter") << "autofs" << "/net" << false;
    // A system folder counts only as a whole path part, so /devel is not taken for something under
    // /dev.
    QTest::newRow("a system-like name") << "ext4" << "/devel" << true;
}

void FolderDrivesTest::browsable()
{
    QFETCH(QString, type);
    QFETCH(QString, root);
    QFETCH(bool, browsable);
    // MountEntry takes device, root, type, while the table gives the type first. All are strings,
    // so a swap would still compile.
    QCOMPARE(folder_drives::IsBrowsable(MountEntry{"dev", root.toStdString(), type.toStdString()}), browsable);
}

void FolderDrivesTest::kinds_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("root");
    // Passed in as a flag, so the expected kinds do not depend on the devices of the machine
    // running the test.
    QTest::addColumn<bool>("removableDevice");
    QTest::addColumn<VolumeKind>("kind");
    QTest::newRow("disk") << "/dev/nvme0n1p2" << "ext4" << "/" << false << VolumeKind::Disk;
    QTest::newRow("usb stick") << "/dev/sdb1" << "vfat" << "/mnt/x" << true << VolumeKind::Removable;
    QTest::newRow("under /media") << "/dev/sdc1" << "exfat" << "/media/op/LOGS" << false << VolumeKind::Removable;
    // Only a mount below /media counts as removable; a disk mounted on /media itself stays a disk.
    QTest::newRow("/media itself") << "/dev/sda3" << "ext4" << "/media" << false << VolumeKind::Disk;
    // The device name is enough here: neither the flag nor the root marks it as removable.
    QTest::newRow("sd card") << "/dev/mmcblk0p1" << "vfat" << "/mnt/sd" << false << VolumeKind::Removable;
    QTest::newRow("cd by type") << "/dev/loop3" << "iso9660" << "/mnt/iso" << false << VolumeKind::Optical;
    // Optical comes before removable, although both the flag and the root under /media would say
    // removable.
    QTest::newRow("dvd by device") << "/dev/sr0" << "udf" << "/media/op/DVD" << true << VolumeKind::Optical;
    QTest::newRow("nfs") << "server:/export" << "nfs4" << "/mnt/nfs" << false << VolumeKind::Network;
    QTest::newRow("windows share") << "//pc/logs" << "cifs" << "/mnt/pc" << false << VolumeKind::Network;
    QTest::newRow("sshfs") << "op@host:" << "fuse.sshfs" << "/mnt/host" << false << VolumeKind::Network;
}

void FolderDrivesTest::kinds()
{
    QFETCH(QString, device);
    QFETCH(QString, type);
    QFETCH(QString, root);
    QFETCH(bool, removableDevice);
    QFETCH(VolumeKind, kind);
    const MountEntry entry{device.toStdString(), root.toStdString(), type.toStdString()};
    QCOMPARE(folder_drives::KindOf(entry, removableDevice), kind);
}

void FolderDrivesTest::volumesOfATable()
{
    testing_support::TempFolder temp;
    const std::string a = temp.MakeFolder("a"), b = temp.MakeFolder("b");
    // An ordinary file as a mount point, which VolumesOf must leave out because it is no folder to
    // open.
    temp.Write("hosts", "");
    const std::string table = "proc /proc proc rw 0 0\n"
                              "/dev/vda / ext4 rw 0 0\n"
                              "/dev/vdb " + b + "/ ext4 rw 0 0\n"
                              "/dev/vdc " + a + " ext4 rw 0 0\n"
                              "/dev/vdd " + a + " xfs rw 0 0\n"
                              "/dev/vda " + temp.path() + "/hosts ext4 rw 0 0\n"
                              "/dev/vde " + temp.path() + "/missing ext4 rw 0 0\n";
    const auto volumes = folder_drives::VolumesOf(table);
    // Of seven lines three drop out: proc, the ext4 mount hidden under xfs on the same folder, and
    // the mount on the file hosts.
    QCOMPARE(volumes.size(), size_t(4));
    // Ordered by root; the last mount over a folder wins; trailing "/" gone;
    // a mount point that cannot be looked at stays.
    QCOMPARE(volumes[0].root, "/");
    QCOMPARE(volumes[1].root, a);
    QCOMPARE(volumes[1].type, "xfs");
    QCOMPARE(volumes[2].root, b);
    QCOMPARE(volumes[3].root, temp.path() + "/missing");
}

void FolderDrivesTest::volumeOfAFolder()
{
    // Only the roots matter here, so the other fields stay empty.
    const std::vector<folder_drives::Volume> volumes = {{"/", {}, {}, {}}, {"/home", {}, {}, {}}, {"/home/op/usb", {}, {}, {}}};
    QCOMPARE(folder_drives::VolumeIndexOf(volumes, "/"), 0);
    QCOMPARE(folder_drives::VolumeIndexOf(volumes, "/homework"), 0);
    QCOMPARE(folder_drives::VolumeIndexOf(volumes, "/home"), 1);
    // The deepest root that is the folder itself or above it wins, compared by whole path parts.
    // /home/op/usb2 is not inside /home/op/usb and falls back to /home.
    QCOMPARE(folder_drives::VolumeIndexOf(volumes, "/home/op/usb2"), 1);
    QCOMPARE(folder_drives::VolumeIndexOf(volumes, "/home/op/usb/logs"), 2);
    // Without a "/" volume a folder can lie outside all roots, and the result is then -1, which
    // must not be used as an index.
    QCOMPARE(folder_drives::VolumeIndexOf({{"/home", {}, {}, {}}}, "/etc"), -1);
}

void FolderDrivesTest::unreadableTableGivesNoVolumes()
{
    QVERIFY(folder_drives::ReadVolumes("/nonexistent/mounts").empty());
    // The real table of this machine holds the system's root and no pseudo file systems.
    const auto volumes = folder_drives::ReadVolumes("/proc/self/mounts");
    // An empty result means that there is no table to check, as on a system without /proc, so the
    // test is skipped and not failed.
    if (volumes.empty())
        QSKIP("no mount table on this machine");
    for (const auto& volume : volumes)
        QVERIFY2(volume.type != "proc" && volume.type != "sysfs", volume.root.c_str());
}

// Runs the tests without a GUI application, so no display is needed. The .moc file after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(FolderDrivesTest)
#include "folder_drives_test.moc"
