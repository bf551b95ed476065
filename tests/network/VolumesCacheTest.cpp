#include "network/VolumesCache.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "network/VolumeRoot.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;

namespace {

QStringList paths(const VolumesCache &cache)
{
    QStringList out;
    for (const VolumesCache::Volume &volume : cache.volumes())
        out << volume.url.toLocalFile();
    return out;
}

} // namespace

TEST(VolumesCache, RootThenVolumesOnMediaRootsAndNetworkMountsKeptCurrent)
{
    wf::test::TempTree tree;
    setMediaRoots(QStringList{QStringLiteral("/media/tester"), QStringLiteral("/mnt")});
    // A network "/" is still only "/", system mounts and a tmpfs under a media root are no
    // volumes, and a volume mounted twice counts once.
    const QByteArray before = "1 0 0:1 / / rw - ext4 /dev/sda1 rw\n"
                              "2 1 8:2 / /boot rw - ext4 /dev/sda2 rw\n"
                              "3 1 0:3 / /proc rw - proc proc rw\n"
                              "4 1 8:17 / /media/tester/USB\\040Key rw - vfat /dev/sdb1 rw\n"
                              "5 1 0:50 / /home/me/Share rw - cifs //nas/share rw\n"
                              "6 1 0:51 / /mnt/ram rw - tmpfs tmpfs rw\n"
                              "7 1 8:17 / /media/tester/USB\\040Key rw - vfat /dev/sdb1 rw\n"
                              "8 1 7:0 / /media/tester/snap rw - squashfs /dev/loop0 ro\n";
    const QString mountInfo = tree.file(QStringLiteral("mountinfo"), before);
    MountTable table(mountInfo);
    VolumesCache cache(&table);
    EXPECT_EQ(paths(cache), (QStringList{"/", "/media/tester/USB Key", "/home/me/Share"}));

    // A mount notice reads the table again.
    QSignalSpy changed(&cache, &VolumesCache::volumesChanged);
    tree.file(QStringLiteral("mountinfo"), before + "9 1 8:33 / /mnt/backup rw - ext4 /dev/sdc1 rw\n");
    platform::NotificationCenter::shared().post(
        platform::Notification{QLatin1String(MountWatcher::kDidMount), platform::fileUrl(QStringLiteral("/mnt/backup")), {}});
    EXPECT_EQ(paths(cache), (QStringList{"/", "/media/tester/USB Key", "/home/me/Share", "/mnt/backup"}));
    EXPECT_EQ(changed.count(), 1);
    // Nothing changed: no signal.
    cache.refresh();
    EXPECT_EQ(changed.count(), 1);
    setMediaRoots(std::nullopt);
}
