#include "network/MountWatcher.h"

#include "platform/NotificationCenter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

const QByteArray kSystem = "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                           "22 1 0:21 / /proc rw - proc proc rw\n"
                           "23 1 0:22 / /run rw - tmpfs tmpfs rw\n";

QByteArray line(const char *point, const char *type, const char *source)
{
    return QByteArray("60 1 0:60 / ") + point + " rw - " + type + " " + source + " rw\n";
}

struct Heard {
    QString name;
    QUrl url;
    friend bool operator==(const Heard &, const Heard &) = default;
};

} // namespace

TEST(MountWatcher, OnlyDisksAndNetworkSharesAreVolumes)
{
    struct Case {
        const char *name;
        MountEntry entry;
        bool volume;
    };
    const auto entry = [](const char *type, const char *source) {
        return MountEntry{QStringLiteral("/x"), QString::fromUtf8(type), QString::fromUtf8(source)};
    };
    const Case cases[] = {
        {"a USB disk", entry("vfat", "/dev/sdb1"), true},
        {"an ext4 partition", entry("ext4", "/dev/nvme0n1p3"), true},
        {"a snap image", entry("squashfs", "/dev/loop3"), false},
        {"tmpfs", entry("tmpfs", "tmpfs"), false},
        {"proc", entry("proc", "proc"), false},
        {"a bind of a system folder", entry("overlay", "overlay"), false},
        {"cifs", entry("cifs", "//nas/share"), true},
        {"smb3", entry("smb3", "//nas/share"), true},
        {"nfs", entry("nfs", "nas:/export"), true},
        {"nfs4", entry("nfs4", "nas:/export"), true},
        {"ceph", entry("ceph", "mon:/"), true},
        {"9p", entry("9p", "hostshare"), true},
        {"sshfs", entry("fuse.sshfs", "me@host:"), true},
        {"rclone", entry("fuse.rclone", "remote:"), true},
        {"davfs", entry("davfs", "https://dav.example/"), true},
        {"another fuse file system", entry("fuse.portal", "portal"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MountWatcher::isVolume(c.entry), c.volume) << c.name;
}

TEST(MountWatcher, AnnouncesVolumesThatCameAndWentAndRefreshesTheMountTable)
{
    wf::test::TempTree tree;
    const QString path = tree.file(QStringLiteral("mountinfo"), kSystem + line("/media/anna/Old", "ext4", "/dev/sdc1"));
    MountTable table(path);
    MountTable::setShared(&table);
    QObject context;
    QList<Heard> heard;
    auto &bus = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount}) {
        bus.addObserver(QLatin1String(name), &context, [&heard](const platform::Notification &n) {
            heard.append({n.name, n.object.toUrl()});
        });
    }

    MountWatcher watcher(path);
    EXPECT_EQ(watcher.volumeMountPoints(), (QSet<QString>{QStringLiteral("/"), QStringLiteral("/media/anna/Old")}));
    EXPECT_FALSE(table.mountEntry(QStringLiteral("/media/anna/New")).has_value()); // cached now

    tree.file(QStringLiteral("mountinfo"), kSystem + line("/media/anna/New", "exfat", "/dev/sdb1")
                                               + line("/mnt/nas", "cifs", "//nas/share")
                                               + line("/mnt/ram", "tmpfs", "tmpfs")
                                               + line("/snap/core/1", "squashfs", "/dev/loop0"));
    watcher.rescan();
    const QList<Heard> expected = {
        {QStringLiteral("Wrenfold.volumeDidUnmount"), QUrl::fromLocalFile(QStringLiteral("/media/anna/Old"))},
        {QStringLiteral("Wrenfold.volumeDidMount"), QUrl::fromLocalFile(QStringLiteral("/media/anna/New"))},
        {QStringLiteral("Wrenfold.volumeDidMount"), QUrl::fromLocalFile(QStringLiteral("/mnt/nas"))},
    };
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(table.mountEntry(QStringLiteral("/media/anna/New")).has_value()) << "the table's cache was dropped";

    heard.clear();
    tree.file(QStringLiteral("mountinfo"), kSystem + line("/media/anna/New", "exfat", "/dev/sdb1")
                                               + line("/mnt/nas", "cifs", "//nas/share"));
    watcher.rescan();
    EXPECT_TRUE(heard.isEmpty()) << "a tmpfs and an image going away are no volumes";

    MountTable::setShared(nullptr);
}

TEST(MountWatcher, WatchesTheProcessMountTable)
{
    // The kernel's own table opens and reads; what it lists depends on the machine.
    MountWatcher watcher;
    watcher.rescan();
    for (const QString &point : watcher.volumeMountPoints())
        EXPECT_TRUE(point.startsWith(QLatin1Char('/'))) << qPrintable(point);
}
