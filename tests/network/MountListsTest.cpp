/*
 * Checks how the text of a mount table becomes entries, network lists, shares and sizes. Most
 * tests install a Fixture, which puts a table of invented text in place of the shared one and sets
 * the media roots, then undoes both at its end; two must not be alive at once. Its clock moves
 * only by hand, so the table keeps what it read until a test invalidates or refreshes it. GVfs
 * mounts are handed to the shared GvfsMounts object and merged in as rows. Sizes are compared with
 * statvfs and, on a real tmpfs, with findmnt.
 */
#include "model/MountSizes.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "network/ShareReconnect.h"
#include "model/locations/VolumeRoot.h"
#include "network/VolumesService.h"
#include "platform/FileSystemCalls.h"
#include "platform/GvfsMounts.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

#include <limits>

#include <sys/sysmacros.h>
#include <sys/statvfs.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

// One of each kind a desktop meets, with the options that decide the flags.
const char kKinds[] =
    "21 1 0:50 / /mnt/nas rw,relatime - cifs //nas/Media rw\n"
    "22 1 0:51 / /mnt/other rw - smb3 //nas/Other rw\n"
    "23 1 0:52 / /mnt/nfs rw - nfs4 server:/export rw\n"
    "24 1 0:53 / /mnt/dav rw - davfs https://dav.example/remote.php/webdav rw\n"
    "25 1 0:54 / /home/ann/remote rw - fuse.sshfs ann@host: rw\n"
    "26 1 0:55 / /run/user/1000/gvfs rw,nosuid - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "27 1 0:56 / /misc rw - autofs systemd-1 rw\n"
    "28 1 0:57 / /tmp rw - tmpfs tmpfs rw\n"
    "29 1 0:58 / /proc rw - proc proc rw\n"
    "30 1 8:17 / /media/ann/Backup rw - ext4 /dev/sdb1 rw\n"
    "31 1 8:33 / /run/media/ann/CARD rw - vfat /dev/sdc1 rw\n"
    "32 1 254:2 / /home rw - ext4 /dev/vda2 rw\n"
    "33 1 7:0 / /snap/core/1 ro,nodev - squashfs /dev/loop0 ro\n"
    "34 1 8:49 / /media/ann/Old ro,relatime - ext4 /dev/sdd1 rw\n"
    "35 1 8:65 / /media/ann/Locked rw - ext4 /dev/sde1 ro,errors=remount-ro\n"
    "36 1 8:81 / /media/ann/Fine rw - ext4 /dev/sdf1 rw,errors=remount-ro\n"
    "37 0 0:60 / / rw - nfs4 server:/root rw\n"
    "38 1 254:1 / /boot rw - ext4 /dev/vda1 rw\n"
    "39 1 254:2 /etc /srv/etc rw - ext4 /dev/vda2 rw\n"
    "40 1 0:63 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n";

// Local disks are browsable only below these folders: /media/ann/Backup is, /home is not. Network
// mounts do not depend on them.
const QStringList kMediaRoots = {QStringLiteral("/media/ann"), QStringLiteral("/run/media/ann"), QStringLiteral("/mnt")};

// The function returned by clock() points back to this object, so the object must stay where it is
// while a table uses it.
struct FakeClock {
    std::chrono::nanoseconds now = 1000s;
    MountTable::Clock clock() { return [this] { return now; }; }
};

// A table of a fixture text installed as the process's, with media roots of a user "ann".
struct Fixture {
    // The order matters: members are destroyed from the last to the first, so the table goes
    // before the clock it reads and the folder that holds its file.
    wf::test::TempTree tree;
    FakeClock clock;
    std::unique_ptr<MountTable> table;

    // The static lists of VolumesService take no table, so the fixture's table has to be installed
    // as the shared one for them to see it.
    explicit Fixture(const QByteArray &text)
    {
        table = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), text), clock.clock());
        MountTable::setShared(table.get());
        setMediaRoots(kMediaRoots);
    }
    // Runs before the members are destroyed, so the shared pointer is cleared while the table
    // still exists. The GVfs mounts are emptied because their object outlives the fixture and
    // would carry rows into the next test.
    ~Fixture()
    {
        MountTable::setShared(nullptr);
        setMediaRoots(std::nullopt);
        if (platform::GvfsMounts *gvfs = platform::GvfsMounts::shared())
            gvfs->setMountsForTesting({});
    }
    // Changes only the file. What the table has already read stays until it reads again.
    void rewrite(const QByteArray &text) { tree.file(QStringLiteral("mountinfo"), text); }
};

// The result points into `entries`, so the caller must keep the vector in a variable for as long
// as it uses the entry. Null when no entry has this mount point.
const MountEntry *at(const std::vector<MountEntry> &entries, const QString &point)
{
    for (const MountEntry &entry : entries) {
        if (entry.mountPoint == point)
            return &entry;
    }
    return nullptr;
}

QStringList pointsOf(const std::vector<MountEntry> &entries)
{
    QStringList points;
    for (const MountEntry &entry : entries)
        points.append(entry.mountPoint);
    return points;
}

// Builds a mount as GVfs would report it. The id is made from the last eight bytes of the folder
// in hex and is read before the folder is moved away. Values are byte arrays, so a case can hold a
// NUL.
platform::GvfsMounts::Mount gvfsMount(const char *type, QByteArray folder, std::initializer_list<std::pair<const char *, QByteArray>> spec)
{
    platform::GvfsMounts::Mount mount;
    mount.id = QStringLiteral(":1.5 /org/gtk/vfs/mount/") + QString::fromUtf8(folder.right(8).toHex());
    mount.displayName = QStringLiteral("shown");
    mount.type = QString::fromUtf8(type);
    mount.fuseFolder = std::move(folder);
    for (const auto &[key, value] : spec)
        mount.spec.insert(QString::fromUtf8(key), value);
    return mount;
}

// The same folder as the fuse.gvfsd-fuse line in the fixtures. A GVfs mount is accepted only
// directly below it.
const QString kRoot = QStringLiteral("/run/user/1000/gvfs");

} // namespace

TEST(MountLists, FlagsOfEachKindOfMount)
{
    Fixture fixture(kKinds);
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    struct Case {
        const char *point;
        bool isLocal;
        bool isBrowsable;
        bool isReadOnly;
        MountShareKind shareKind;
    };
    // "Old" is read-only by its mount options and "Locked" by those of its file system, after the
    // dash; either is enough. "Fine" has only errors=remount-ro, which contains "ro" but is a
    // different option. Network mounts are browsable anywhere, even in a home folder or as "/",
    // while the GVfs root is not local and still not browsable.
    const Case cases[] = {
        {"/mnt/nas", false, true, false, MountShareKind::smb},
        {"/mnt/other", false, true, false, MountShareKind::smb},
        {"/mnt/nfs", false, true, false, MountShareKind::none},
        {"/mnt/dav", false, true, false, MountShareKind::webdav},
        {"/home/ann/remote", false, true, false, MountShareKind::none},
        {"/run/user/1000/gvfs", false, false, false, MountShareKind::none},
        {"/misc", true, false, false, MountShareKind::none},
        {"/tmp", true, false, false, MountShareKind::none},
        {"/proc", true, false, false, MountShareKind::none},
        {"/media/ann/Backup", true, true, false, MountShareKind::none},
        {"/run/media/ann/CARD", true, true, false, MountShareKind::none},
        {"/home", true, false, false, MountShareKind::none},
        {"/snap/core/1", true, false, true, MountShareKind::none},
        {"/media/ann/Old", true, true, true, MountShareKind::none},
        {"/media/ann/Locked", true, true, true, MountShareKind::none},
        {"/media/ann/Fine", true, true, false, MountShareKind::none},
        {"/", false, true, false, MountShareKind::none},
        {"/boot", true, false, false, MountShareKind::none},
        {"/srv/etc", true, false, false, MountShareKind::none},
        {"/var/lib/docker/overlay2/x/merged", true, false, false, MountShareKind::none},
    };
    // With equal counts and each point looked up below, no line can be dropped or added unnoticed.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.point);
        const MountEntry *entry = at(entries, QString::fromUtf8(c.point));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->isLocal, c.isLocal);
        EXPECT_EQ(VolumesService::isBrowsable(*entry), c.isBrowsable);
        EXPECT_EQ(entry->isReadOnly, c.isReadOnly);
        EXPECT_EQ(entry->shareKind, c.shareKind);
        EXPECT_EQ(entry->fileSystemType.isEmpty(), false) << "mountinfo's spelling is kept";
    }
    EXPECT_EQ(at(entries, QStringLiteral("/mnt/dav"))->fileSystemType, QStringLiteral("davfs"));
    // The device number is put together from the "8:17" of the mountinfo line.
    EXPECT_EQ(at(entries, QStringLiteral("/media/ann/Backup"))->device, makedev(8, 17));
}

TEST(MountLists, ListsKeepTableOrderAndTheirOwnRules)
{
    Fixture fixture(kKinds);
    MountTable &table = MountTable::shared();

    const QStringList points = table.networkMountPoints(true);
    EXPECT_EQ(points, (QStringList{QStringLiteral("/mnt/nas"), QStringLiteral("/mnt/other"), QStringLiteral("/mnt/nfs"),
                                   QStringLiteral("/mnt/dav"), QStringLiteral("/home/ann/remote"), kRoot, QStringLiteral("/misc")}))
        << "autofs stops walks; a network \"/\" does not";

    // This list and the one above differ on purpose: the points include the GVfs root and autofs
    // but not "/", while the entries include "/" and neither of the other two.
    EXPECT_EQ(pointsOf(table.networkEntries()),
              (QStringList{QStringLiteral("/mnt/nas"), QStringLiteral("/mnt/other"), QStringLiteral("/mnt/nfs"), QStringLiteral("/mnt/dav"),
                           QStringLiteral("/home/ann/remote"), QStringLiteral("/")}))
        << "neither autofs nor GVfs's root; the network \"/\" is one";

    // Only SMB and WebDAV mounts become shares; NFS and sshfs are left out. The source is kept
    // exactly as mountinfo spells it.
    const std::vector<ShareReconnect::Share> shares = table.networkShares();
    const std::vector<ShareReconnect::Share> expected = {
        {QStringLiteral("/mnt/nas"), QStringLiteral("//nas/Media")},
        {QStringLiteral("/mnt/other"), QStringLiteral("//nas/Other")},
        {QStringLiteral("/mnt/dav"), QStringLiteral("https://dav.example/remote.php/webdav")},
    };
    EXPECT_EQ(shares, expected);

    const auto urls = [](std::initializer_list<const char *> paths) {
        QList<QUrl> list;
        for (const char *path : paths)
            list.append(QUrl::fromLocalFile(QString::fromUtf8(path)));
        return list;
    };
    // /mnt/nas lies below a media root too, but it is a network mount and so not a local volume.
    EXPECT_EQ(VolumesService::localVolumeURLs(),
              urls({"/media/ann/Backup", "/run/media/ann/CARD", "/media/ann/Old", "/media/ann/Locked", "/media/ann/Fine"}));
    // Network mounts and local volumes in one list, in the order of the table: "/" comes last
    // because its line follows the disks.
    EXPECT_EQ(VolumesService::browsableVolumeURLs(),
              urls({"/mnt/nas", "/mnt/other", "/mnt/nfs", "/mnt/dav", "/home/ann/remote", "/media/ann/Backup", "/run/media/ann/CARD",
                    "/media/ann/Old", "/media/ann/Locked", "/media/ann/Fine", "/"}));
}

// A URL of a server never reaches the table: the cache it would have filled is still empty.
TEST(MountLists, NonFileUrlReadsNothing)
{
    Fixture fixture("43 28 0:43 / /mnt/a rw - nfs s:/x rw\n");
    // Both paths lie in /mnt/a, which is a network mount, so only the scheme can be the reason for
    // the empty answer.
    EXPECT_EQ(fixture.table->networkMountPoint(QUrl(QStringLiteral("sftp://host/mnt/a")), true), std::nullopt);
    EXPECT_EQ(fixture.table->networkMountPoint(QUrl(QStringLiteral("smb://host/mnt/a/x")), true), std::nullopt);
    // The clock has not moved, so had one of the calls above read the table, /mnt/a would still be
    // the answer here.
    fixture.rewrite("43 28 0:43 / /mnt/b rw - nfs s:/x rw\n");
    EXPECT_EQ(fixture.table->networkMountPoints(), QStringList{QStringLiteral("/mnt/b")}) << "the first read is this one";
}

TEST(MountLists, EntriesFollowTheCacheOfTheTable)
{
    Fixture fixture("28 1 254:0 / / rw - ext4 /dev/vda rw\n");
    MountTable &table = *fixture.table;
    EXPECT_EQ(pointsOf(table.entries()), QStringList{QStringLiteral("/")});
    fixture.rewrite("28 1 254:0 / / rw - ext4 /dev/vda rw\n43 28 0:43 / /mnt/a rw - nfs s:/x rw\n");
    // One second is within the time the table keeps its contents, so the rewritten file is not
    // looked at yet.
    fixture.clock.now += 1s;
    EXPECT_EQ(pointsOf(table.entries()), QStringList{QStringLiteral("/")}) << "1 s later, unseen";
    // The list of points comes from the same cache as the entries, so it does not see the new
    // mount either.
    EXPECT_TRUE(table.networkMountPoints().isEmpty());
    table.invalidate();
    EXPECT_EQ(pointsOf(table.entries()), (QStringList{QStringLiteral("/"), QStringLiteral("/mnt/a")})) << "after invalidate()";

    fixture.rewrite("28 1 254:0 / / rw - ext4 /dev/vda rw\n");
    EXPECT_EQ(pointsOf(table.entries()).size(), 2) << "cached";
    EXPECT_EQ(pointsOf(table.entries(true)), QStringList{QStringLiteral("/")}) << "refresh reads at once";
    // The refresh made through entries() counts for this list too, without a call to invalidate().
    EXPECT_TRUE(table.networkMountPoints().isEmpty());
}

TEST(MountLists, StartupVolumeIsTheMountHoldingHome)
{
    const QString home = platform::homeFolderPath();
    // The folder above home, such as /home for /home/user. For a home directly below "/" it would
    // be empty, which the assertion rules out.
    const QString parent = home.left(home.lastIndexOf(QLatin1Char('/')));
    ASSERT_FALSE(parent.isEmpty());
    struct Case {
        const char *name;
        QByteArray text;
        QString expected;
    };
    // In the second case both "/" and the parent folder hold home, and the longer mount point
    // wins. In the first, /elsewhere does not hold it. An empty table still answers "/".
    const Case cases[] = {
        {"no separate home", "28 1 254:0 / / rw - ext4 /dev/vda rw\n32 1 254:2 / /elsewhere rw - ext4 /dev/vdb rw\n", QStringLiteral("/")},
        {"a separate home", "28 1 254:0 / / rw - ext4 /dev/vda rw\n32 1 254:2 / " + parent.toUtf8() + " rw - ext4 /dev/vdb rw\n", parent},
        {"no table at all", "", QStringLiteral("/")},
    };
    for (const Case &c : cases) {
        // Made anew for each case and gone at the end of the pass, so its cleanup comes before the
        // next one is installed.
        Fixture fixture(c.text);
        EXPECT_EQ(fixture.table->startupVolume(), c.expected) << c.name;
    }
}

TEST(MountLists, GvfsMountsAreCheckedBeforeTheyBecomeRows)
{
    using Fault = platform::GvfsMounts::Fault;
    // Several cases keep this folder while their spec names another server. The source is built
    // from the spec, not from the folder's name.
    const QByteArray folder = kRoot.toUtf8() + "/smb-share:server=nas,share=public";
    struct Case {
        const char *name;
        platform::GvfsMounts::Mount mount;
        std::optional<QString> source; // nothing: refused
        // Must be set in each case without a source, because the loop reads it when a mount is
        // refused.
        std::optional<Fault> fault = std::nullopt;
    };
    const Case cases[] = {
        {"a guest share", gvfsMount("smb-share", folder, {{"server", "nas"}, {"share", "public"}}), QStringLiteral("//nas/public")},
        {"a share with port and user",
         gvfsMount("smb-share", folder, {{"server", "127.0.0.1"}, {"share", "team"}, {"port", "4450"}, {"user", "ann"}}),
         QStringLiteral("//ann@127.0.0.1:4450/team")},
        {"a WebDAV folder over TLS",
         gvfsMount("dav", kRoot.toUtf8() + "/dav:host=dav.example,ssl=true",
                   {{"host", "dav.example"}, {"ssl", "true"}, {"port", "8443"}, {"user", "ann"}, {"prefix", "/remote.php/webdav"}}),
         QStringLiteral("https://ann@dav.example:8443/remote.php/webdav")},
        {"a WebDAV folder in the clear", gvfsMount("dav", kRoot.toUtf8() + "/dav:host=d", {{"host", "d"}, {"ssl", "false"}}),
         QStringLiteral("http://d")},
        {"an SFTP folder", gvfsMount("sftp", kRoot.toUtf8() + "/sftp:host=h", {{"host", "h"}}), QStringLiteral("sftp://h")},
        {"a share climbing out", gvfsMount("smb-share", folder, {{"server", "nas"}, {"share", "../x"}}), std::nullopt, Fault::unsafeValue},
        {"a server with a slash", gvfsMount("smb-share", folder, {{"server", "a/b"}, {"share", "s"}}), std::nullopt, Fault::unsafeValue},
        {"a slash percent-encoded", gvfsMount("smb-share", folder, {{"server", "nas"}, {"share", "a%2Fb"}}), std::nullopt, Fault::unsafeValue},
        {"a value holding NUL", gvfsMount("smb-share", folder, {{"server", "nas"}, {"share", QByteArray("a\0b", 3)}}), std::nullopt,
         Fault::unsafeValue},
        {"a control character", gvfsMount("smb-share", folder, {{"server", "nas\n"}, {"share", "s"}}), std::nullopt, Fault::unsafeValue},
        {"a port that is no number", gvfsMount("smb-share", folder, {{"server", "nas"}, {"share", "s"}, {"port", "44a"}}), std::nullopt,
         Fault::unsafeValue},
        {"a 1,000-byte share", gvfsMount("smb-share", folder, {{"server", "nas"}, {"share", QByteArray(1000, 'a')}}), std::nullopt,
         Fault::tooLong},
        {"no FUSE folder", gvfsMount("smb-share", "", {{"server", "nas"}, {"share", "s"}}), std::nullopt, Fault::noFolder},
        {"a relative FUSE folder", gvfsMount("smb-share", "gvfs/smb-share:x", {{"server", "nas"}, {"share", "s"}}), std::nullopt,
         Fault::noFolder},
        {"a FUSE folder outside the root", gvfsMount("smb-share", "/tmp/elsewhere/smb-share:x", {{"server", "nas"}, {"share", "s"}}),
         std::nullopt, Fault::outsideRoot},
        {"a FUSE folder two levels down", gvfsMount("smb-share", folder + "/deeper", {{"server", "nas"}, {"share", "s"}}), std::nullopt,
         Fault::outsideRoot},
        {"a last component \"..\"", gvfsMount("smb-share", kRoot.toUtf8() + "/..", {{"server", "nas"}, {"share", "s"}}), std::nullopt,
         Fault::unsafeName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = platform::GvfsMounts::check(c.mount, {kRoot});
        // An assertion rather than an expectation, since the lines below read the source or the
        // fault according to this result.
        ASSERT_EQ(row.has_value(), c.source.has_value());
        if (row) {
            EXPECT_EQ(row->source, *c.source);
            EXPECT_EQ(row->mountPoint, platform::pathFromNative(c.mount.fuseFolder));
            EXPECT_EQ(row->type, c.mount.type);
        } else {
            EXPECT_EQ(row.error(), *c.fault);
        }
        // accept() must reach the same verdict as check(), which in addition tells the reason.
        EXPECT_EQ(platform::GvfsMounts::accept(c.mount, {kRoot}).has_value(), c.source.has_value());
    }
}

TEST(MountLists, GvfsSharesStandBeforeTheirRoot)
{
    Fixture fixture("28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                    "43 28 0:43 / /mnt/nfs rw - nfs s:/x rw\n"
                    "46 28 0:46 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
                    "47 28 0:47 / /home rw - ext4 /dev/vdb rw\n");
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    ASSERT_NE(gvfs, nullptr);
    const QString publicFolder = kRoot + QStringLiteral("/smb-share:server=nas,share=public");
    const QString davFolder = kRoot + QStringLiteral("/dav:host=d,ssl=true");
    // The second mount has a valid spec but a folder outside the GVfs root, so it must not appear
    // among the entries.
    gvfs->setMountsForTesting({
        gvfsMount("smb-share", publicFolder.toUtf8(), {{"server", "nas"}, {"share", "public"}}),
        gvfsMount("smb-share", "/elsewhere/smb-share:server=x,share=y", {{"server", "x"}, {"share", "y"}}),
        gvfsMount("dav", davFolder.toUtf8(), {{"host", "d"}, {"ssl", "true"}}),
    });
    MountTable &table = MountTable::shared();
    const std::vector<MountEntry> entries = table.entries();
    // The accepted mounts stand just before the root's own line, in the order given. The remaining
    // rows keep the order of the text.
    EXPECT_EQ(pointsOf(entries), (QStringList{QStringLiteral("/"), QStringLiteral("/mnt/nfs"), publicFolder, davFolder, kRoot,
                                               QStringLiteral("/home")}))
        << "the refused mount is no row";
    const MountEntry *share = at(entries, publicFolder);
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->source, QStringLiteral("//nas/public"));
    // The share has no line in mountinfo. It shows the file system type of the root it lies in,
    // and its own kind is kept in gvfsType.
    EXPECT_EQ(share->fileSystemType, QStringLiteral("fuse.gvfsd-fuse"));
    EXPECT_EQ(share->gvfsType, QStringLiteral("smb-share"));
    EXPECT_EQ(share->shareKind, MountShareKind::smb);
    EXPECT_FALSE(share->isLocal);
    // Without a mountinfo line there is no device number, hence 0.
    EXPECT_EQ(share->device, 0u);
    EXPECT_TRUE(VolumesService::isBrowsable(*share));
    EXPECT_EQ(at(entries, davFolder)->shareKind, MountShareKind::webdav);

    // Both the root and the share's folder hold this file; the deeper mount point answers.
    EXPECT_EQ(table.networkMountPoint(QUrl::fromLocalFile(publicFolder + QStringLiteral("/docs/a.txt"))), publicFolder)
        << "the share's own folder answers for a file inside it";
    EXPECT_EQ(table.networkMountPoint(QUrl::fromLocalFile(kRoot + QStringLiteral("/other"))), kRoot) << "the root for the rest";
    const MountEntry *holding = MountTable::entryHolding(entries, publicFolder + QStringLiteral("/docs"));
    ASSERT_NE(holding, nullptr);
    EXPECT_EQ(holding->mountPoint, publicFolder);
    EXPECT_TRUE(VolumeTraits::mayBeRemote(holding->fileSystemType));

    EXPECT_EQ(pointsOf(table.networkEntries()), (QStringList{QStringLiteral("/mnt/nfs"), publicFolder, davFolder}));
    const std::vector<MountTable::Share> shares = {{publicFolder, QStringLiteral("//nas/public")}, {davFolder, QStringLiteral("https://d")}};
    EXPECT_EQ(table.networkShares(), shares);

    gvfs->setMountsForTesting({});
    // Six rows become four with no invalidate() and no step of the clock, so GVfs rows are not
    // held back by the table's cache.
    EXPECT_EQ(pointsOf(table.entries()).size(), 4) << "rows go with their mounts";
    EXPECT_EQ(table.networkMountPoint(QUrl::fromLocalFile(publicFolder + QStringLiteral("/docs/a.txt"))), kRoot);
}

// statvfs of a real folder, as df would read it.
TEST(MountLists, LocalSizesAreStatvfsOfTheMountPoint)
{
    wf::test::TempTree tree;
    const QString folder = tree.dir(QStringLiteral("here"));
    struct statvfs expected {};
    ASSERT_EQ(::statvfs(QFile::encodeName(folder).constData(), &expected), 0);
    const std::optional<MountSizes::Reading> reading = MountSizes::measure(folder);
    ASSERT_TRUE(reading.has_value());
    // Blocks are counted in units of f_frsize. Free space is taken from f_bavail, which leaves out
    // the blocks reserved for root, rather than from f_bfree.
    EXPECT_EQ(reading->totalBytes, qint64(expected.f_blocks * expected.f_frsize));
    EXPECT_NEAR(double(reading->freeBytes), double(expected.f_bavail * expected.f_frsize), 64.0 * 1024 * 1024)
        << "the disk may be written to between the readings";
    // A folder that cannot be read gives no reading at all, which differs from a reading of 0
    // bytes.
    EXPECT_FALSE(MountSizes::measure(tree(QStringLiteral("missing"))).has_value());
}

TEST(MountLists, SizeProductsAreClampedTo64Bits)
{
    struct statvfs status {};
    // With 64-bit block counts this is about 2^63 blocks of 2^20 bytes, far beyond what a qint64
    // holds. The free side, 3 blocks or 3145728 bytes, fits and must come out exact.
    status.f_blocks = std::numeric_limits<fsblkcnt_t>::max() / 2;
    status.f_bavail = 3;
    status.f_frsize = 1 << 20;
    const MountSizes::Reading reading = MountSizes::fromStatus(status);
    EXPECT_EQ(reading.totalBytes, std::numeric_limits<qint64>::max()) << "clamped, not wrapped";
    EXPECT_EQ(reading.freeBytes, 3 << 20);
}

// Local file systems are measured as they are asked for; an autofs point never is, since
// touching it may start the mount it stands for.
TEST(MountLists, LocalMountsAreMeasuredAtOnceAndAutofsNever)
{
    wf::test::TempTree tree;
    const QString disk = tree.dir(QStringLiteral("disk"));
    const QString automount = tree.dir(QStringLiteral("auto"));
    // The folders are real and only their types are invented, so the expected sizes are those of
    // the file system the test runs on.
    Fixture fixture("28 1 254:0 / " + disk.toUtf8() + " rw - ext4 /dev/vda rw\n"
                    "29 28 0:24 / " + automount.toUtf8() + " rw - autofs systemd-1 rw\n");
    struct statvfs expected {};
    ASSERT_EQ(::statvfs(QFile::encodeName(disk).constData(), &expected), 0);
    const std::vector<MountEntry> entries = fixture.table->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].totalBytes, qint64(expected.f_blocks * expected.f_frsize));
    EXPECT_GT(entries[0].freeBytes, 0);
    // This folder could be measured like the other, so a size of 0 means that it was left alone.
    // The last two checks rule out a job in progress and a stored reading as well.
    EXPECT_EQ(entries[1].totalBytes, 0);
    EXPECT_EQ(entries[1].freeBytes, 0);
    EXPECT_FALSE(fixture.table->sizes().isMeasuring(MountTable::normalizedPath(automount)));
    EXPECT_EQ(fixture.table->sizes().lastReading(MountTable::normalizedPath(automount)), std::nullopt);
}

// A disk mounted inside a share is reached through the share's path: it waits for the share's
// server as the share does, so it is measured by a job too, never by the caller.
TEST(MountLists, ADiskInsideAShareIsMeasuredByAJob)
{
    wf::test::TempTree tree;
    const QString share = tree.dir(QStringLiteral("share"));
    const QString inner = tree.dir(QStringLiteral("share/inner"));
    const QString beside = tree.dir(QStringLiteral("beside"));
    // The inner disk is recognised by its path below the share, although its own type is a local
    // one. The third mount is the counterpart: the same type, but outside the share.
    Fixture fixture("40 1 0:40 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"
                    "41 40 8:1 / " + inner.toUtf8() + " rw - ext4 /dev/sdb1 rw\n"
                    "42 1 8:2 / " + beside.toUtf8() + " rw - ext4 /dev/sdc1 rw\n");
    // entries() does not wait for the job, so the inner disk is first listed with a size of 0.
    const std::vector<MountEntry> entries = fixture.table->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].totalBytes, 0) << "the first answer is the job's, which is not back yet";
    EXPECT_GT(entries[2].totalBytes, 0) << "a disk elsewhere is measured at once";
    // Until the job has stored a reading, value_or() supplies an empty one, so the wait goes on
    // instead of failing.
    EXPECT_TRUE(wf::test::waitUntil([&] {
        return fixture.table->sizes().lastReading(MountTable::normalizedPath(inner)).value_or(MountSizes::Reading{}).totalBytes > 0;
    }, 30000)) << "the job brings the disk's sizes";
}

// A real file system of a known size, in a mount namespace of the test's own.
TEST(MountLists, TmpfsSizesAgreeWithFindmnt)
{
    // Runs the child test below in a process of its own. The returned text is empty when it could
    // run, otherwise it gives the reason for the skip.
    const QString skipped = wf::test::runWithPrivateMounts(QStringLiteral("MountLists.DISABLED_TmpfsSizesAgreeWithFindmntChild"));
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.toStdString();
}

TEST(MountLists, DISABLED_TmpfsSizesAgreeWithFindmntChild)
{
    wf::test::TempTree tree;
    // mountinfo lists paths with symbolic links resolved. A temporary folder reached through a
    // link would otherwise match neither the media root nor the entry looked up below.
    const QString roots = platform::canonicalPath(tree.dir(QStringLiteral("media/ann")));
    const QString card = platform::canonicalPath(tree.dir(QStringLiteral("media/ann/Card")));
    setMediaRoots(QStringList{roots});
    const auto restore = qScopeGuard([] { setMediaRoots(std::nullopt); });
    ASSERT_TRUE(wf::test::mountTmpfs(card, QStringLiteral("size=64m")));
    // Guards run in reverse order and also when an assertion ends the test early. This one
    // unmounts before the temporary tree, declared first, is removed.
    const auto unmount = qScopeGuard([card] { wf::test::run(QStringLiteral("umount"), {card}); });
    ASSERT_TRUE(QFile(card + QStringLiteral("/a")).open(QIODevice::WriteOnly)) << "one file, so that free and total differ";
    QFile written(card + QStringLiteral("/b"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(QByteArray(1 << 20, 'x'));
    // Closing flushes the buffered megabyte, so findmnt and the table both see it as used.
    written.close();

    // Bytes and no heading line, so the output is just two numbers: size and available space.
    const auto findmnt = wf::test::run(QStringLiteral("findmnt"), {QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("-o"),
                                                                  QStringLiteral("SIZE,AVAIL"), card});
    ASSERT_EQ(findmnt.exitCode, 0) << findmnt.err.constData();
    const QList<QByteArray> fields = findmnt.out.simplified().split(' ');
    ASSERT_EQ(fields.size(), 2) << findmnt.out.constData();

    // No Fixture here, so this is the process's real table. It is read afresh, because an earlier
    // reading would lack the new mount.
    const std::vector<MountEntry> entries = MountTable::shared().entries(true);
    const MountEntry *entry = at(entries, card);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fileSystemType, QStringLiteral("tmpfs"));
    // 64 MiB, or 67108864 bytes, as asked for at the mount.
    EXPECT_EQ(entry->totalBytes, 64 << 20);
    EXPECT_EQ(entry->totalBytes, fields[0].toLongLong());
    // Compared exactly, without the 64 MiB tolerance used above, because nothing else writes to
    // this private file system.
    EXPECT_EQ(entry->freeBytes, fields[1].toLongLong());
    EXPECT_LT(entry->freeBytes, entry->totalBytes);
}
