/*
 * Turns hand-made mount entries into the list of volumes a person sees, and checks which mounts
 * are kept, what they are called, how they are flagged and in what order they stand. Labels come
 * from a temporary by-label folder and device details from a fake sysfs tree, both passed in
 * through Sources, so the real disks are not consulted. Names for network mounts are also tested
 * directly through shareName. The media roots are process-wide and are reset after each test.
 */
#include "network/VolumesService.h"

#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"

#include "support/FakeSysfs.h"
#include "support/TestSupport.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

using namespace wf;

namespace {

// Despite the function's name, isLocal follows the file system type: a cifs entry built here
// counts as a network mount.
MountEntry local(const char *point, const char *type, const char *source, quint64 device, qint64 total, qint64 free)
{
    MountEntry entry;
    entry.mountPoint = QString::fromUtf8(point);
    entry.fileSystemType = QString::fromUtf8(type);
    entry.source = QString::fromUtf8(source);
    entry.device = device;
    entry.isLocal = !MountTable::isNetworkFileSystem(entry.fileSystemType);
    entry.totalBytes = total;
    entry.freeBytes = free;
    return entry;
}

// Puts a volume on one line as path, name, available/total and then the flags that are set, in a
// fixed order. A failed comparison thus shows every field at once.
QString describe(const VolumesCache::Volume &v)
{
    return QStringLiteral("%1 %2 %3/%4%5%6%7")
        .arg(v.url.toLocalFile(), v.name)
        .arg(v.availableBytes)
        .arg(v.totalBytes)
        .arg(v.isRoot ? QStringLiteral(" root") : QString(), v.isRemovable ? QStringLiteral(" removable") : QString(),
             v.isEjectable ? QStringLiteral(" ejectable") : QString());
}

struct VolumeList : ::testing::Test {
    void SetUp() override
    {
        // A local disk mounted outside these folders, such as /boot in the first test, does not
        // get a card, while network shares under /home do.
        setMediaRoots(QStringList{QStringLiteral("/media/tester"), QStringLiteral("/run/media/tester"), QStringLiteral("/mnt")});
        // A card reader on USB and a fixed SATA disk.
        sys.disk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"), "0\n",
                 QStringLiteral("8:17"), QStringLiteral("sdb1"));
        sys.disk(QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"), "0\n",
                 QStringLiteral("8:2"), QStringLiteral("sda2"));
        sources.labelFolder = labels.dir(QStringLiteral("by-label"));
        sources.sysRoot = sys.root;
    }
    void TearDown() override { setMediaRoots(std::nullopt); }
    /// A by-label link as udev writes it: unsafe bytes as "\xNN".
    void label(const char *linkName, const char *device) const
    {
        labels.symlink(QStringLiteral("by-label/") + QString::fromUtf8(linkName), QString::fromUtf8(device));
    }

    test::FakeSysfs sys;
    test::TempTree labels;
    VolumesCache::Sources sources;
};

} // namespace

TEST_F(VolumeList, EveryKindOfMountNamedFlaggedAndSorted)
{
    label("Ubuntu", "/dev/sda1");
    label("CARD", "/dev/sdb1");
    // The link name holds a literal backslash. The escape takes exactly two hex digits, so \x20
    // becomes a space and the last 2 stays a digit: "Disk 2".
    label("Disk\\x202", "/dev/sdc1");
    label("Disk 10", "/dev/sdd1");
    const qint64 g = 1'000'000'000;
    MountEntry gvfs = local("/run/user/1000/gvfs/smb-share:server=nas,share=public", "fuse.gvfsd-fuse", "//nas/public", 0, 50 * g, 5 * g);
    gvfs.gvfsType = QStringLiteral("smb-share");
    // The folder that holds the gvfs shares is a mount as well, but has no gvfsType and no size.
    // It must not appear beside the share inside it.
    MountEntry gvfsRoot = local("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse", makedev(0, 40), 0, 0);
    // Of these fourteen entries eight remain. /proc, /boot, the share of size zero, the gvfs
    // folder and the tmpfs drop out, the last although it has a size and lies in a media root. The
    // two Aardvark mounts become one card with the later one's 300 GB.
    const std::vector<MountEntry> entries = {
        local("/", "ext4", "/dev/sda1", makedev(8, 1), 500 * g, 100 * g),
        local("/proc", "proc", "proc", makedev(0, 3), 0, 0),
        local("/boot", "ext4", "/dev/sda2", makedev(8, 2), g, g / 2),
        local("/run/media/tester/CARD", "vfat", "/dev/sdb1", makedev(8, 17), 64 * g, 60 * g),
        local("/media/tester/Aardvark", "ext4", "/dev/sda3", makedev(8, 3), 200 * g, 10 * g),
        local("/mnt/d10", "ext4", "/dev/sdd1", makedev(8, 49), 10 * g, g),
        local("/mnt/d2", "ext4", "/dev/sdc1", makedev(8, 33), 2 * g, g),
        local("/home/me/Media", "cifs", "//nas/Media/Films", makedev(0, 50), 4000 * g, 1000 * g),
        local("/home/me/Empty", "cifs", "//nas/Empty", makedev(0, 51), 0, 0),
        gvfs,
        gvfsRoot,
        local("/mnt/dav", "davfs", "https://h/remote.php/webdav", makedev(0, 52), 20 * g, 2 * g),
        local("/run/media/tester/ram", "tmpfs", "tmpfs", makedev(0, 53), g, g),
        // Mounted over: one card for the folder, the last mount's, where the first stood.
        local("/media/tester/Aardvark", "ext4", "/dev/sda4", makedev(8, 4), 300 * g, 30 * g),
    };
    QStringList got;
    for (const VolumesCache::Volume &volume : VolumesService::mountedVolumes(entries, sources))
        got << describe(volume);
    // Numbers inside names sort by value, so Disk 2 stands before Disk 10, although the entries
    // came the other way round. The cifs share is called Media after its share, not after the
    // Films folder below it, and the davfs mount after the last part of its address.
    const QStringList expected = {
        "/ Ubuntu 100000000000/500000000000 root",
        // The root comes first, whatever its name; then names in reading order.
        "/media/tester/Aardvark Aardvark 30000000000/300000000000 ejectable",
        "/run/media/tester/CARD CARD 60000000000/64000000000 removable ejectable",
        // An administrator's mount is not the person's to eject; the label's escapes decoded.
        "/mnt/d2 Disk 2 1000000000/2000000000",
        "/mnt/d10 Disk 10 1000000000/10000000000",
        "/home/me/Media Media 1000000000000/4000000000000 ejectable",
        "/run/user/1000/gvfs/smb-share:server=nas,share=public public 5000000000/50000000000 ejectable",
        "/mnt/dav webdav 2000000000/20000000000 ejectable",
    };
    EXPECT_EQ(got, expected);
}

TEST_F(VolumeList, RootWithoutLabelAndShareNames)
{
    // No label link is made in this test, and the label folder is new for each one, so the root
    // falls back to its general name.
    const std::vector<MountEntry> entries = {local("/", "btrfs", "/dev/sda1", makedev(8, 1), 10, 5)};
    const QList<VolumesCache::Volume> volumes = VolumesService::mountedVolumes(entries, sources);
    ASSERT_EQ(volumes.size(), 1);
    EXPECT_EQ(volumes.constFirst().name, QStringLiteral("File System"));
    EXPECT_TRUE(volumes.constFirst().isRoot);
    EXPECT_FALSE(volumes.constFirst().isEjectable);

    struct Case {
        const char *point;
        const char *type;
        const char *source;
        const char *name;
    };
    // For cifs the name is the first part after the host, so user, port and the "sub" folder fall
    // away; with no share given, the mount folder's name is used. For davfs it is the last part of
    // the path, percent-decoded and without the closing slash, or the host if the path is empty.
    // The nfs and sshfs cases take the mount folder's name, and a mount at "/", which has none,
    // stays "/".
    const Case cases[] = {
        {"/mnt/s", "cifs", "//user@nas:445/Share/sub", "Share"},
        {"/mnt/s", "cifs", "//nas", "s"},
        {"/mnt/w", "davfs", "https://dav.example/", "dav.example"},
        {"/mnt/w", "davfs", "https://dav.example/a%20b/", "a b"},
        {"/mnt/n", "nfs4", "server:/export/home", "n"},
        {"/home/me/remote", "fuse.sshfs", "me@host:/srv", "remote"},
        {"/", "nfs4", "server:/", "/"},
    };
    for (const Case &c : cases) {
        const MountEntry entry = local(c.point, c.type, c.source, 0, 1, 0);
        EXPECT_EQ(VolumesService::shareName(entry), QString::fromUtf8(c.name)) << c.source;
    }
}
