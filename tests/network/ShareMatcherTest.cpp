// Which mount serves a saved share, and where a share's URL leads inside it: pure rules over
// fixture entries, and the mount table of a fixture text.
#include "model/MountTable.h"
#include "model/locations/RemoteConnectionSidebar.h"
#include "network/InFlightMounts.h"
#include "platform/ShareMounter.h"
#include "sidebar/StartPageServers.h"

#include "support/SidebarRecords.h"
#include "support/TestSupport.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

using namespace wf;

namespace {

MountEntry smbRow(const QString &source, const QString &mountPoint = QStringLiteral("/run/user/1/gvfs/x"))
{
    MountEntry entry{.mountPoint = mountPoint, .fileSystemType = QStringLiteral("fuse.gvfsd-fuse"), .source = source};
    entry.isLocal = false;
    entry.shareKind = MountShareKind::smb;
    entry.gvfsType = QStringLiteral("smb-share");
    return entry;
}

MountEntry davRow(const QString &source)
{
    MountEntry entry{.mountPoint = QStringLiteral("/run/user/1/gvfs/dav"), .fileSystemType = QStringLiteral("fuse.gvfsd-fuse"), .source = source};
    entry.isLocal = false;
    entry.shareKind = MountShareKind::webdav;
    entry.gvfsType = QStringLiteral("dav");
    return entry;
}

RemoteConnection server(RemoteScheme scheme, const char *host, const char *path, std::optional<int> port = std::nullopt)
{
    RemoteConnection connection = test::remoteConnection(scheme, QString::fromUtf8(host), QString::fromUtf8(path));
    connection.port = port;
    return connection;
}

} // namespace

TEST(ShareMatcher, AMountMatchesOnKindWholeHostPortAndShare)
{
    const struct {
        const char *name;
        MountEntry mount;
        RemoteConnection server;
        bool owns;
    } cases[] = {
        {"host and share ignoring case", smbRow(QStringLiteral("//server/share")), server(RemoteScheme::smb, "Server", "/SHARE"), true},
        {"a folder inside the share", smbRow(QStringLiteral("//server/share")), server(RemoteScheme::smb, "server", "/share/Sub/Folder"), true},
        {"a longer host ending in it", smbRow(QStringLiteral("//fileserver/share")), server(RemoteScheme::smb, "server", "/share"), false},
        {"another host ending in it", smbRow(QStringLiteral("//evilserver/share")), server(RemoteScheme::smb, "server", "/share"), false},
        {"a host that begins with it", smbRow(QStringLiteral("//server.evil/share")), server(RemoteScheme::smb, "server", "/share"), false},
        {"mounted under another user", smbRow(QStringLiteral("//ann@server/share")), server(RemoteScheme::smb, "server", "/share"), true},
        {"its port", smbRow(QStringLiteral("//server:4450/share")), server(RemoteScheme::smb, "server", "/share", 4450), true},
        {"another port", smbRow(QStringLiteral("//server:4450/share")), server(RemoteScheme::smb, "server", "/share"), false},
        {"the default port written", smbRow(QStringLiteral("//server:445/share")), server(RemoteScheme::smb, "server", "/share"), true},
        {"another share", smbRow(QStringLiteral("//server/shared")), server(RemoteScheme::smb, "server", "/share"), false},
        {"a share named like a folder in it", smbRow(QStringLiteral("//server/Sub")), server(RemoteScheme::smb, "server", "/share/Sub"), false},
        {"an smb row for WebDAV", smbRow(QStringLiteral("//server/share")), server(RemoteScheme::webdav, "server", "/share"), false},
        {"a dav row below its path", davRow(QStringLiteral("https://h/remote.php/webdav")), server(RemoteScheme::davs, "h", "/remote.php/webdav/Docs"), true},
        {"a dav row at its path", davRow(QStringLiteral("https://h/remote.php/webdav/")), server(RemoteScheme::davs, "H", "/remote.php/webdav"), true},
        {"https for plain WebDAV", davRow(QStringLiteral("https://h/remote.php/webdav")), server(RemoteScheme::webdav, "h", "/remote.php/webdav/Docs"), false},
        {"a dav row deeper than the path", davRow(QStringLiteral("https://h/remote.php/webdav")), server(RemoteScheme::davs, "h", "/remote.php"), false},
        {"a dav row of a longer component", davRow(QStringLiteral("https://h/remote.php/web")), server(RemoteScheme::davs, "h", "/remote.php/webdav"), false},
        {"a dav row on another port", davRow(QStringLiteral("http://h:8080/dav")), server(RemoteScheme::webdav, "h", "/dav"), false},
        {"a dav row on its port", davRow(QStringLiteral("http://ann@h:8080/dav")), server(RemoteScheme::webdav, "h", "/dav", 8080), true},
        {"a dav row for smb", davRow(QStringLiteral("http://server/share")), server(RemoteScheme::smb, "server", "/share"), false},
        {"a kernel cifs mount", MountEntry{.mountPoint = QStringLiteral("/mnt/share"), .fileSystemType = QStringLiteral("cifs"),
                                        .source = QStringLiteral("//server/share"), .device = 0, .isLocal = false},
         server(RemoteScheme::smb, "server", "/share"), true},
        {"a local disk", MountEntry{.mountPoint = QStringLiteral("/media/share"), .fileSystemType = QStringLiteral("ext4"), .source = QStringLiteral("/dev/sdb1")},
         server(RemoteScheme::smb, "server", "/share"), false},
        {"an in-app server", smbRow(QStringLiteral("//server/share")), server(RemoteScheme::sftp, "server", "/share"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ownsMount(c.server, c.mount), c.owns);
    }
}

TEST(ShareMatcher, TheFirstMatchingMountInTableOrderIsTheShare)
{
    const std::vector<MountEntry> mounts{
        smbRow(QStringLiteral("//fileserver/share"), QStringLiteral("/gvfs/a")),
        smbRow(QStringLiteral("//server/share"), QStringLiteral("/gvfs/b")),
        smbRow(QStringLiteral("//ann@SERVER/Share"), QStringLiteral("/gvfs/c")),
    };
    const std::optional<MountEntry> found = shareMount(server(RemoteScheme::smb, "server", "/share"), mounts);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->mountPoint, QStringLiteral("/gvfs/b"));

    // existingMount() reads the process's table: two kernel mounts of one share, the first wins.
    test::TempTree tree;
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "21 1 0:50 / /mnt/first rw - cifs //nas/Media rw\n"
                               "22 1 0:51 / /mnt/second rw - cifs //NAS/media rw\n"
                               "23 1 0:52 / /mnt/other rw - cifs //nas2/Media rw\n"));
    MountTable::setShared(&table);
    const auto uninstall = qScopeGuard([] { MountTable::setShared(nullptr); });
    EXPECT_EQ(existingMount(server(RemoteScheme::smb, "Nas", "/Media/Films")), QStringLiteral("/mnt/first"));
    EXPECT_EQ(existingMount(server(RemoteScheme::smb, "nas", "/Photos")), std::nullopt);
}

TEST(ShareMatcher, AShareUrlLeadsToItsFolderInsideTheMount)
{
    const QString point = QStringLiteral("/run/user/1/gvfs/smb-share:server=nas,share=public");
    const struct {
        const char *url;
        QString folder;
    } cases[] = {
        {"smb://nas/public", point},
        {"smb://nas/public/", point},
        {"smb://nas/public/Sub%20Folder", point + QStringLiteral("/Sub Folder")},
        {"smb://nas:4450/public/a/b", point + QStringLiteral("/a/b")},
        {"smb://nas/public/../../etc", point},
        {"smb://nas/public/a/%2E%2E/b", point},
        {"https://h/remote.php/webdav/Docs", point},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(folderInMount(QUrl(QString::fromUtf8(c.url)), point), c.folder);
    }
}

TEST(ShareMatcher, GvfsIsAskedInItsOwnSpellingWithoutAUser)
{
    const struct {
        const char *url;
        const char *uri;
    } cases[] = {
        {"smb://nas/public", "smb://nas/public"},
        {"smb://ann:secret@nas:4450/Team%20Docs", "smb://nas:4450/Team%20Docs"},
        {"http://h:8080/dav", "dav://h:8080/dav"},
        {"https://ann@h/remote.php/webdav", "davs://h/remote.php/webdav"},
        {"sftp://h/x", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(gvfsMountUri(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.uri));
    }

    // A tracker mount is found again by the URI of its spec.
    platform::GvfsMounts::Mount smb;
    smb.type = QStringLiteral("smb-share");
    smb.spec = {{QStringLiteral("server"), "127.0.0.1"}, {QStringLiteral("share"), "team docs"}, {QStringLiteral("port"), "4450"}};
    EXPECT_EQ(platform::ShareMounter::uriOf(smb), QStringLiteral("smb://127.0.0.1:4450/team%20docs/"));
    smb.spec.insert(QStringLiteral("user"), "ann");
    EXPECT_EQ(platform::ShareMounter::uriOf(smb), QStringLiteral("smb://ann@127.0.0.1:4450/team%20docs/"));
    platform::GvfsMounts::Mount dav;
    dav.type = QStringLiteral("dav");
    dav.mountPrefix = "/remote.php/webdav";
    dav.spec = {{QStringLiteral("host"), "cloud"}, {QStringLiteral("ssl"), "true"}};
    EXPECT_EQ(platform::ShareMounter::uriOf(dav), QStringLiteral("davs://cloud/remote.php/webdav"));
    platform::GvfsMounts::Mount sftp;
    sftp.type = QStringLiteral("sftp");
    EXPECT_EQ(platform::ShareMounter::uriOf(sftp), QString());
}

TEST(ShareMatcher, GvfsFailuresReadAsTheSystemsErrorNumbers)
{
    // GIOErrorEnum values: 0 FAILED, 1 NOT_FOUND, 14 PERMISSION_DENIED, 15 NOT_SUPPORTED,
    // 17 ALREADY_MOUNTED, 24 TIMED_OUT, 30 FAILED_HANDLED, 39 CONNECTION_REFUSED.
    const struct {
        int code;
        const char *message;
        platform::MountFailure::Kind kind;
        int number;
    } cases[] = {
        {0, "Failed to mount Windows share: No such file or directory", platform::MountFailure::Kind::failed, 2},
        {0, "Failed to mount Windows share: Connection refused", platform::MountFailure::Kind::failed, 61},
        {0, "Failed to mount Windows share: Permission denied", platform::MountFailure::Kind::failed, 13},
        {0, "Failed to mount Windows share: Connection timed out", platform::MountFailure::Kind::failed, 60},
        {0, "Something else broke", platform::MountFailure::Kind::failed, 5},
        {1, "Not found", platform::MountFailure::Kind::failed, 2},
        {14, "Denied", platform::MountFailure::Kind::failed, 13},
        {15, "No backend", platform::MountFailure::Kind::backendsMissing, 0},
        {17, "Location is already mounted", platform::MountFailure::Kind::failed, 17},
        {24, "Timed out", platform::MountFailure::Kind::failed, 60},
        {30, "Password dialog cancelled", platform::MountFailure::Kind::failed, 80},
        {39, "Refused", platform::MountFailure::Kind::failed, 61},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const platform::MountFailure failure = platform::MountFailure::fromGio(c.code, QString::fromUtf8(c.message));
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.number, c.number);
    }
}
