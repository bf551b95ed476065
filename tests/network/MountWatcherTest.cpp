#include "network/MountWatcher.h"

#include "platform/GvfsMounts.h"
#include "platform/NotificationCenter.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopeGuard>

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
        return MountEntry{.mountPoint = QStringLiteral("/x"), .fileSystemType = QString::fromUtf8(type), .source = QString::fromUtf8(source)};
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

// A real mount, made in a private mount namespace so that no other process sees it: the test
// runs itself again under unshare(1), and that run mounts and unmounts a tmpfs named like a
// disk while the watcher listens to the kernel.
TEST(MountWatcherLive, TheKernelsNoticeReachesTheWatcher)
{
    if (qEnvironmentVariableIsSet("WF_PRIVATE_MOUNT_NAMESPACE")) {
        wf::test::TempTree tree;
        const QString point = tree.dir(QStringLiteral("Disk"));
        QObject context;
        QList<Heard> heard;
        for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount}) {
            platform::NotificationCenter::shared().addObserver(QLatin1String(name), &context, [&heard](const platform::Notification &n) {
                heard.append({n.name, n.object.toUrl()});
            });
        }
        MountWatcher watcher;
        const wf::test::ProcessResult mounted = wf::test::run(
            QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("/dev/wf-disk"), point});
        ASSERT_EQ(mounted.exitCode, 0) << mounted.err.constData();
        const Heard mount{QStringLiteral("Wrenfold.volumeDidMount"), QUrl::fromLocalFile(point)};
        EXPECT_TRUE(wf::test::waitUntil([&] { return heard.contains(mount); })) << "no notice of the mount";
        const wf::test::ProcessResult unmounted = wf::test::run(QStringLiteral("umount"), {point});
        ASSERT_EQ(unmounted.exitCode, 0) << unmounted.err.constData();
        const Heard unmount{QStringLiteral("Wrenfold.volumeDidUnmount"), QUrl::fromLocalFile(point)};
        EXPECT_TRUE(wf::test::waitUntil([&] { return heard.contains(unmount); })) << "no notice of the unmount";
        return;
    }
    if (!wf::test::hasProgram(QStringLiteral("unshare"))
        || wf::test::run(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}).exitCode != 0)
        GTEST_SKIP() << "no private mount namespace here (needs root or CAP_SYS_ADMIN)";
    qputenv("WF_PRIVATE_MOUNT_NAMESPACE", "1");
    const wf::test::ProcessResult inner = wf::test::run(
        QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                    QCoreApplication::applicationFilePath(),
                                    QStringLiteral("--gtest_filter=MountWatcherLive.TheKernelsNoticeReachesTheWatcher")});
    qunsetenv("WF_PRIVATE_MOUNT_NAMESPACE");
    EXPECT_EQ(inner.exitCode, 0) << inner.out.constData() << inner.err.constData();
}

// GVfs shares change no mountinfo: the watcher hears of them from the GVfs list.
TEST(MountWatcher, AnnouncesGvfsSharesThatCameAndWent)
{
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    ASSERT_NE(gvfs, nullptr);
    const auto reset = qScopeGuard([gvfs] {
        gvfs->setMountsForTesting({});
        MountTable::setShared(nullptr);
    });
    wf::test::TempTree tree;
    const QString root = QStringLiteral("/run/user/1000/gvfs");
    const QString path = tree.file(QStringLiteral("mountinfo"), kSystem + line("/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"));
    MountTable table(path);
    MountTable::setShared(&table);
    QObject context;
    QList<Heard> heard;
    QList<QStringList> tableWhenHeard;
    auto &bus = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount}) {
        bus.addObserver(QLatin1String(name), &context, [&](const platform::Notification &n) {
            heard.append({n.name, n.object.toUrl()});
            tableWhenHeard.append(MountTable::shared().networkMountPoints());
        });
    }
    MountWatcher watcher(path, nullptr, gvfs);
    EXPECT_EQ(watcher.volumeMountPoints(), QSet<QString>{QStringLiteral("/")}) << "the FUSE root is no volume";

    const QString share = root + QStringLiteral("/smb-share:server=nas,share=public");
    platform::GvfsMounts::Mount mount;
    mount.id = QStringLiteral(":1.4 /org/gtk/vfs/mount/1");
    mount.type = QStringLiteral("smb-share");
    mount.fuseFolder = share.toUtf8();
    mount.spec = {{QStringLiteral("server"), "nas"}, {QStringLiteral("share"), "public"}};
    platform::GvfsMounts::Mount refused = mount;
    refused.id = QStringLiteral(":1.4 /org/gtk/vfs/mount/2");
    refused.fuseFolder = "/elsewhere/smb-share:server=nas,share=public";

    gvfs->setMountsForTesting({mount, refused});
    ASSERT_TRUE(wf::test::waitUntil([&] { return !heard.isEmpty(); }, 10000));
    EXPECT_EQ(heard, (QList<Heard>{{QLatin1String(MountWatcher::kDidMount), QUrl::fromLocalFile(share)}}));
    EXPECT_TRUE(tableWhenHeard.value(0).contains(share)) << "the table knows the share when it is announced";
    EXPECT_EQ(watcher.volumeMountPoints(), (QSet<QString>{QStringLiteral("/"), share}));

    heard.clear();
    gvfs->setMountsForTesting({refused});
    ASSERT_TRUE(wf::test::waitUntil([&] { return !heard.isEmpty(); }, 10000));
    EXPECT_EQ(heard, (QList<Heard>{{QLatin1String(MountWatcher::kDidUnmount), QUrl::fromLocalFile(share)}}));
}
