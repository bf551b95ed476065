/*
 * Describes disks in a fake sysfs tree and mounts in a written table, then checks which devices
 * count as removable and which traits a path gets. The second test joins the two: the path leads
 * to a mount, and the mount's device number leads to the disk.
 */
#include "model/VolumeTraits.h"

#include "model/MountTable.h"
#include "support/FakeSysfs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

using namespace wf;

using wf::test::FakeSysfs;

TEST(VolumeTraits, RemovableBlockDevices)
{
    FakeSysfs sys;
    sys.disk(QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"), "0\n", QStringLiteral("8:1"), QStringLiteral("sda1"));
    // The removable flag reads "0" here, as it does for the internal disk above; what differs is
    // the usb2 part of the device path, and that must be enough.
    sys.disk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"), "0\n", QStringLiteral("8:17"), QStringLiteral("sdb1"));
    sys.disk(QStringLiteral("pci0000:00/0000:00:1c.0/mmc_host/mmc0/mmc0:0001/block/mmcblk0"), "1\n", QStringLiteral("179:1"), QStringLiteral("mmcblk0p1"));
    // No partition is named: 254:0 is the disk itself, so the lookup has to work for a whole disk
    // too.
    sys.disk(QStringLiteral("pci0000:00/0000:00:02.0/virtio1/block/vda"), "0\n", QStringLiteral("254:0"), QString());
    struct Case {
        const char *name;
        quint64 device;
        bool removable;
    };
    const Case cases[] = {
        {"internal SATA partition", makedev(8, 1), false},
        {"USB disk that says it is fixed", makedev(8, 17), true},
        {"SD card", makedev(179, 1), true},
        {"whole virtio disk", makedev(254, 0), false},
        {"no block device (tmpfs)", makedev(0, 45), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VolumeTraits::isRemovableBlockDevice(c.device, sys.root), c.removable) << c.name;
}

TEST(VolumeTraits, ReadFromTheFileSystemHoldingTheResolvedPath)
{
    FakeSysfs sys;
    sys.disk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/block/sdb"), "0\n", QStringLiteral("8:17"), QStringLiteral("sdb1"));
    wf::test::TempTree tree;
    const QString usb = tree.dir(QStringLiteral("usb"));
    const QString fuse = tree.dir(QStringLiteral("fuse"));
    // By its own path the link lies on the root disk. It gives vfat only if it is resolved before
    // the table is searched.
    const QString link = tree.symlink(QStringLiteral("to-usb"), usb);
    const QString table = tree.file(QStringLiteral("mountinfo"),
        "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
        "40 1 8:17 / " + usb.toUtf8() + " rw - vfat /dev/sdb1 rw\n"
        "41 1 0:41 / " + fuse.toUtf8() + " rw - fuse.sshfs me@host: rw\n");
    MountTable mounts(table);
    // The shared slot points to a local table, so it is cleared at the end of the test.
    MountTable::setShared(&mounts);
    struct Case {
        const char *name;
        QString path;
        VolumeTraits expected;
    };
    // The DCIM folder is never created here, and its path still gets the traits of the mount above
    // it.
    const Case cases[] = {
        {"the root disk", tree(QStringLiteral("plain")), {true, true, QStringLiteral("ext4")}},
        {"a USB stick", usb + QStringLiteral("/DCIM"), {true, false, QStringLiteral("vfat")}},
        {"a USB stick through a link", link, {true, false, QStringLiteral("vfat")}},
        {"FUSE", fuse, {false, true, QStringLiteral("fuse.sshfs")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VolumeTraits::read(c.path, sys.root), c.expected) << c.name;
    MountTable::setShared(nullptr);
}
