/*
 * Checks which mount holds a path, first against a written mountinfo table and then against the
 * live one. The written table brings together nested, stacked, escaped and malformed lines, and
 * each case names the mount point, type and device that must be found. The live test takes stat()
 * and findmnt as independent witnesses.
 */
#include "model/MountTable.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace wf;

TEST(MountTableHolding, LongestMountPointHoldsThePath)
{
    wf::test::TempTree tree;
    // The number of optional fields before the lone "-" varies from none to two, so the type has
    // to be found after the dash and not at a fixed column. The text \040 is mountinfo's octal
    // escape for a space.
    const QString table = tree.file(QStringLiteral("mountinfo"),
        "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
        "28 1 8:1 / /home rw shared:1 - btrfs /dev/sda1 rw\n"
        "40 28 0:40 / /home/me/My\\040Share rw,relatime shared:7 master:2 - cifs //nas/share rw\n"
        "41 40 8:17 / /home/me/My\\040Share/inner rw - vfat /dev/sdb1 rw\n"
        "50 1 0:50 / /mnt/usb rw - vfat /dev/sdc1 rw\n"
        "51 50 0:51 / /mnt/usb rw - exfat /dev/sdd1 rw\n" // stacked on the same point
        "52 1 bad / /mnt/odd rw - ext4 /dev/x rw\n"        // no device number: skipped
        "garbage\n");
    const MountTable mounts(table);
    struct Case {
        const char *name;
        QString path;
        QString point;
        QString type;
        quint64 device;
    };
    // The longest mount point that matches whole components wins: "/home/me/My Share/inner/x" is
    // inside four mounts and gets the innermost, while "/homework" falls back to "/". For two
    // mounts on one point the later line counts, so "/mnt/usb" is exfat with device 0:51.
    const Case cases[] = {
        {"the root", QStringLiteral("/etc/passwd"), QStringLiteral("/"), QStringLiteral("ext4"), makedev(254, 0)},
        {"a mount point itself", QStringLiteral("/home"), QStringLiteral("/home"), QStringLiteral("btrfs"), makedev(8, 1)},
        {"with a trailing slash", QStringLiteral("/home/"), QStringLiteral("/home"), QStringLiteral("btrfs"), makedev(8, 1)},
        {"a sibling sharing the prefix", QStringLiteral("/homework"), QStringLiteral("/"), QStringLiteral("ext4"), makedev(254, 0)},
        {"an escaped name", QStringLiteral("/home/me/My Share/doc"), QStringLiteral("/home/me/My Share"), QStringLiteral("cifs"), makedev(0, 40)},
        {"nested below a network mount", QStringLiteral("/home/me/My Share/inner/x"), QStringLiteral("/home/me/My Share/inner"), QStringLiteral("vfat"), makedev(8, 17)},
        {"the last of stacked mounts", QStringLiteral("/mnt/usb/DCIM"), QStringLiteral("/mnt/usb"), QStringLiteral("exfat"), makedev(0, 51)},
        {"a line without a device", QStringLiteral("/mnt/odd/x"), QStringLiteral("/"), QStringLiteral("ext4"), makedev(254, 0)},
    };
    for (const Case &c : cases) {
        const std::optional<MountedFileSystem> found = mounts.fileSystemHolding(c.path);
        // The next check dereferences the result, so an empty one has to stop the test here.
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_EQ(*found, (MountedFileSystem{c.point, c.type, c.device})) << c.name;
    }
    // A table that cannot be opened has no root entry to fall back on, so the answer is empty.
    EXPECT_FALSE(MountTable(QStringLiteral("/nonexistent/mountinfo")).fileSystemHolding(QStringLiteral("/x")).has_value());
}

// The device of the live table's entry is the st_dev of the files it holds.
TEST(MountTableHolding, LiveEntryCarriesTheDeviceOfItsFiles)
{
    wf::test::TempTree tree;
    const QString file = tree.file(QStringLiteral("probe"));
    struct stat st {};
    ASSERT_EQ(::stat(file.toUtf8().constData(), &st), 0);
    const std::optional<MountedFileSystem> found = MountTable().fileSystemHolding(file);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->device, quint64(st.st_dev)) << found->mountPoint.toStdString() << " " << found->fileSystemType.toStdString();
    // With -T, findmnt looks up the mount that holds the file. If the program is missing or fails,
    // the type goes unchecked and the device check above stands alone.
    const auto findmnt = wf::test::run(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("FSTYPE"), QStringLiteral("-T"), file});
    if (findmnt.exitCode == 0) {
        EXPECT_EQ(found->fileSystemType, QString::fromUtf8(findmnt.out.trimmed()));
    }
}
