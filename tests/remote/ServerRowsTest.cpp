// Whether a saved server is connected, and how its settings row and protocol badge show it:
// over a mount table read from a mountinfo file, sessions in the real registry, and the
// theme service on either side.
#include "remote/widgets/ServerRow.h"

#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerBadge.h"
#include "remote/ServerConnection.h"
#include "remote/ServerRowText.h"
#include "remote/widgets/ServerBadge.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/FakeRemoteSession.h"
#include "support/SidebarRecords.h"
#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::remoteConnection;

// Shortens the tables below: the port is left unset, and without a user argument the connection
// has no user.
RemoteConnection server(RemoteScheme scheme, const char *host, const char *path, std::optional<QString> user = std::nullopt)
{
    return remoteConnection(scheme, QString::fromUtf8(host), QString::fromUtf8(path), {}, user);
}

// Connection state is never set on a row or card here. Tests change its sources, which are the
// session registry, the mount table and the store's last-connected dates, and then ask again. All
// three are shared by the process, so they are reset around each test, inside the theme service's
// own set-up and tear-down.
class ServerRowsTest : public test::ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        ServerStore::shared().setLastConnected({});
    }
    // The shared mount table points to a member of this fixture, so it is cleared before that
    // member is destroyed. The base class goes last.
    void TearDown() override
    {
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setLastConnected({});
        MountTable::setShared(nullptr);
        ThemeServiceTest::TearDown();
    }
    /// Installs a mount table read from these mountinfo lines, after the root's.
    void mountTable(const QByteArray &lines)
    {
        table = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" + lines));
        MountTable::setShared(table.get());
    }
    /// Rewrites the fixture; the next question must see it at once, with no cache between.
    void rewriteMountTable(const QByteArray &lines)
    {
        // Writes to the same path and leaves the installed MountTable object alone, so a changed
        // answer can only come from reading the file again.
        tree.file(QStringLiteral("mountinfo"), "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" + lines);
    }

    test::TempTree tree;
    std::unique_ptr<MountTable> table;
};

// Sftp and ftp servers count as connected by a session under their own key, smb and WebDAV servers
// by a mount whose type and source fit them. The mount point's name plays no part.
TEST_F(ServerRowsTest, ConnectedByItsSessionOrByAMountItsSourceNames)
{
    const auto fakeServer = std::make_shared<test::FakeServer>();
    const RemoteConnection box = server(RemoteScheme::sftp, "box", "/srv", QStringLiteral("ann"));
    const RemoteConnection otherUser = server(RemoteScheme::sftp, "box", "/srv", QStringLiteral("bob"));
    const RemoteConnection ftp = server(RemoteScheme::ftp, "box", "/");
    // This session stays open through the whole table, so the cases for bob and for ftp show that
    // sharing the host is not enough.
    RemoteSessionRegistry::shared().adopt(fakeServer->signIn(), box.sessionKey());

    const QByteArray cifsMedia = "2 1 0:50 / /media/ann/Media rw - cifs //nas/Media rw\n";
    // The folder is Media-1 and the host is in capitals, yet //NAS/Media still matches nas with
    // /Media: the source counts, and the host's case does not.
    const QByteArray cifsMediaElsewhere = "2 1 0:50 / /mnt/Media-1 rw - cifs //NAS/Media rw\n";
    // The folder has the share's name, but the type is ext4 and the source a local disk, so it is
    // no match.
    const QByteArray localMedia = "2 1 8:17 / /media/ann/Media rw - ext4 /dev/sdb1 rw\n";
    // A share that is named like its host. It answers for the server with path /, but not for the
    // one with path /Media.
    const QByteArray cifsHost = "2 1 0:52 / /mnt/nas rw - cifs //nas/nas rw\n";
    const QByteArray davfs = "2 1 0:53 / /media/ann/dav rw - davfs https://dav.example/remote.php/webdav rw\n";
    const RemoteConnection media = server(RemoteScheme::smb, "nas", "/Media");
    const RemoteConnection whole = server(RemoteScheme::smb, "nas", "/");
    const RemoteConnection dav = server(RemoteScheme::davs, "dav.example", "/remote.php/webdav");
    const RemoteConnection plainDav = server(RemoteScheme::webdav, "dav.example", "/remote.php/webdav");
    const struct {
        const char *name;
        QByteArray mounts;
        RemoteConnection server;
        bool connected;
    } cases[] = {
        {"sftp with a session for its key", {}, box, true},
        {"another user on the same host", {}, otherUser, false},
        {"ftp on the same host, no session of its own", {}, ftp, false},
        {"smb share mounted where the share's name is", cifsMedia, media, true},
        {"the same source mounted under another name", cifsMediaElsewhere, media, true},
        {"a local volume named like the share", localMedia, media, false},
        {"no mount at all", {}, media, false},
        {"a server whose path is / by its host", cifsHost, whole, true},
        {"the share is not the host's own", cifsHost, media, false},
        {"a davfs mount of the server's URL", davfs, dav, true},
        {"the same URL over https is not plain WebDAV", davfs, plainDav, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mountTable(c.mounts);
        EXPECT_EQ(isServerConnected(c.server), c.connected);
    }

    // A share unmounted a moment ago is gone on the next question: the table is read afresh.
    mountTable(cifsMedia);
    // Must hold first, or the check after the rewrite would prove nothing.
    ASSERT_TRUE(isServerConnected(media));
    rewriteMountTable({});
    EXPECT_FALSE(isServerConnected(media));
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    EXPECT_FALSE(isServerConnected(box));
}

// Sftp, ftp and ftps say Connected, while smb and both WebDAV kinds say Mounted; all six share one
// word for the other state. Only plain ftp and plain WebDAV count as sending the password in the
// clear.
TEST_F(ServerRowsTest, StatusWordsAndTheWarningForPasswordsInTheClear)
{
    const struct {
        RemoteScheme scheme;
        const char *live;
        const char *label;
        bool clear;
    } kinds[] = {
        {RemoteScheme::sftp, "Connected", "SFTP", false}, {RemoteScheme::ftp, "Connected", "FTP", true},
        {RemoteScheme::ftps, "Connected", "FTPS", false}, {RemoteScheme::smb, "Mounted", "SMB", false},
        {RemoteScheme::webdav, "Mounted", "DAV", true},   {RemoteScheme::davs, "Mounted", "DAVS", false},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.label);
        EXPECT_EQ(serverStatusText(kind.scheme, true), QLatin1String(kind.live));
        EXPECT_EQ(serverStatusText(kind.scheme, false), QStringLiteral("Disconnected"));
        EXPECT_EQ(ServerBadge::label(kind.scheme), QLatin1String(kind.label));
        EXPECT_EQ(sendsPasswordInClear(server(kind.scheme, "h", "/")), kind.clear);
    }
}

TEST_F(ServerRowsTest, BadgeColoursAreTheProtocols)
{
    const struct {
        RemoteScheme scheme;
        double r, g, b;
    } colours[] = {
        {RemoteScheme::smb, 0.36, 0.55, 0.92},  {RemoteScheme::webdav, 0.60, 0.46, 0.86}, {RemoteScheme::davs, 0.60, 0.46, 0.86},
        {RemoteScheme::sftp, 0.30, 0.72, 0.45}, {RemoteScheme::ftp, 0.92, 0.66, 0.24},    {RemoteScheme::ftps, 0.27, 0.70, 0.74},
    };
    for (const auto &c : colours) {
        SCOPED_TRACE(ServerBadge::label(c.scheme).toStdString());
        const QColor color = ProtocolBadge::color(c.scheme);
        // QColor keeps each channel as a 16-bit integer, so 0.36 comes back as about 0.360006. The
        // tolerance absorbs that, while full opacity is exact and compared directly.
        EXPECT_NEAR(color.redF(), c.r, 0.002);
        EXPECT_NEAR(color.greenF(), c.g, 0.002);
        EXPECT_NEAR(color.blueF(), c.b, 0.002);
        EXPECT_EQ(color.alphaF(), 1.0);
    }
}

TEST_F(ServerRowsTest, LastConnectedOnlyWithADateInWholeWords)
{
    // A fixed clock keeps the wording stable: one day back is 11 March, hence "yesterday", and
    // 7200 seconds back is 13:00, hence "2 hours ago".
    const QDateTime now(QDate(2026, 3, 12), QTime(15, 0));
    EXPECT_FALSE(lastConnectedText(std::nullopt, now));
    EXPECT_EQ(lastConnectedText(now.addDays(-1), now), QStringLiteral("Last connected yesterday"));
    EXPECT_EQ(lastConnectedText(now.addSecs(-2 * 3600), now), QStringLiteral("Last connected 2 hours ago"));

    const RemoteConnection box = server(RemoteScheme::sftp, "box", "/srv", QStringLiteral("ann"));
    const RemoteConnection never = server(RemoteScheme::sftp, "other", "/srv");
    ServerStore::shared().setConnections({box, never});
    ServerRow row(box, {});
    row.setNowForTesting(now);
    EXPECT_TRUE(row.lastConnectedLine().isEmpty()) << "never connected: no third line";
    const int twoLines = row.sizeHint().height();
    // Set after the row was built and without telling it. The row must look the date up when
    // asked, and its size hint must grow by the new line.
    ServerStore::shared().setLastConnected({{box.id(), now.addSecs(-2 * 3600)}});
    EXPECT_EQ(row.lastConnectedLine(), QStringLiteral("Last connected 2 hours ago")) << "follows the store";
    EXPECT_GT(row.sizeHint().height(), twoLines);
    EXPECT_TRUE(row.accessibleDescription().endsWith(QStringLiteral("Last connected 2 hours ago")));
    ServerRow other(never, {});
    EXPECT_TRUE(other.lastConnectedLine().isEmpty()) << "another server's date is not this one's";
}

// The row gets no notice when a session opens or closes. The test grabs it to force a drawing and
// then expects the status word, the colours and the spoken description to agree with the registry.
TEST_F(ServerRowsTest, RowShowsTheStateItReadsAtEachDrawing)
{
    const RemoteConnection box = server(RemoteScheme::sftp, "box", "/srv", QStringLiteral("ann"));
    const RemoteConnection ftp = server(RemoteScheme::ftp, "files", "/");
    const RemoteConnection media = server(RemoteScheme::smb, "nas", "/Media");
    const RemoteConnection dav = server(RemoteScheme::webdav, "dav.example", "/dav");
    const RemoteConnection davs = server(RemoteScheme::davs, "dav.example", "/dav");
    mountTable({});
    int edits = 0;
    ServerRow row(box, [&] { ++edits; });
    row.resize(560, row.sizeHint().height());
    EXPECT_EQ(row.accessibleName(), QStringLiteral("ann@box"));
    EXPECT_EQ(row.statusText(), QStringLiteral("Disconnected"));
    EXPECT_EQ(row.dotColor(), ControlColors::withOpacity(ControlColors::secondary(), 0.5));
    EXPECT_EQ(row.statusColor(), ControlColors::secondary());
    // No port was given for box; the description fills in sftp's default, 22.
    EXPECT_EQ(row.accessibleDescription(), QStringLiteral("ann@box:22 · /srv, Disconnected"));

    RemoteSessionRegistry::shared().openSessionForTesting(box);
    (void)row.grab();
    EXPECT_EQ(row.statusText(), QStringLiteral("Connected"));
    EXPECT_EQ(row.dotColor(), ControlColors::systemGreen());
    EXPECT_EQ(row.statusColor(), ControlColors::primary());
    EXPECT_EQ(row.accessibleDescription(), QStringLiteral("ann@box:22 · /srv, Connected")) << "the state is read aloud";
    RemoteSessionRegistry::shared().closeSessionsForTesting();
    (void)row.grab();
    EXPECT_EQ(row.statusText(), QStringLiteral("Disconnected"));

    row.editButton()->click();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(row.editButton()->text(), QStringLiteral("Edit"));
    EXPECT_TRUE(row.editButton()->pillStyle().compact);

    // The mounted kinds say Mounted; the warning stands for plain FTP and WebDAV, live or not.
    mountTable("2 1 0:50 / /mnt/Media rw - cifs //nas/Media rw\n"
               "3 1 0:51 / /mnt/dav rw - davfs http://dav.example/dav rw\n");
    // The davfs source begins with http, so it connects the plain WebDAV server and leaves the
    // DAVS one with the same host and path disconnected. The ftp row shows the warning though it
    // has no session.
    const struct {
        RemoteConnection server;
        const char *status;
        bool warns;
    } cases[] = {
        {media, "Mounted", false}, {dav, "Mounted", true}, {davs, "Disconnected", false}, {ftp, "Disconnected", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server.id().toStdString());
        ServerRow shown(c.server, {});
        EXPECT_EQ(shown.statusText(), QLatin1String(c.status));
        EXPECT_EQ(shown.showsNotEncrypted(), c.warns);
        EXPECT_EQ(shown.accessibleDescription().contains(QStringLiteral("Not encrypted")), c.warns);
    }
}

// Draws six rows, one for each protocol, in light and dark, and compares a pixel of the badge with
// the protocol's colour.
TEST_F(ServerRowsTest, RowsAndBadgesDrawOnBothSides)
{
    const RemoteConnection rows[] = {
        server(RemoteScheme::sftp, "box", "/srv", QStringLiteral("ann")), server(RemoteScheme::ftp, "files", "/"),
        server(RemoteScheme::ftps, "secure", "/"), server(RemoteScheme::smb, "nas", "/Media"),
        server(RemoteScheme::webdav, "dav.example", "/dav"), server(RemoteScheme::davs, "cloud.example", "/remote.php/webdav"),
    };
    mountTable("2 1 0:50 / /mnt/Media rw - cifs //nas/Media rw\n");
    // Row 0 is live through a session and the nas row through the mount above; the other four are
    // drawn disconnected.
    RemoteSessionRegistry::shared().openSessionForTesting(rows[0]);
    ServerStore::shared().setLastConnected({{rows[0].id(), QDateTime::currentDateTime().addDays(-1)}});
    const QString lookDir = qEnvironmentVariable("WF_LOOK_DIR");
    for (const ColorScheme side : {ColorScheme::light, ColorScheme::dark}) {
        use(std::nullopt, side);
        for (const RemoteConnection &connection : rows) {
            SCOPED_TRACE(connection.id().toStdString());
            ServerRow row(connection, {});
            row.resize(560, row.sizeHint().height());
            const QImage image = row.grab().toImage();
            ASSERT_FALSE(image.isNull());
            // The badge's middle row, left of its label, is the protocol's colour, a little
            // lighter or deeper by the gradient.
            const QColor badge = image.pixelColor(ServerRow::kPaddingX + 3, image.height() / 2);
            const QColor wanted = ProtocolBadge::color(connection.scheme);
            // Only the hue is compared, since the gradient changes how light the colour is. Hue
            // runs from 0 to 1, so 0.03 allows about 11 degrees of the colour circle.
            EXPECT_NEAR(badge.hueF(), wanted.hueF(), 0.03);
            // With WF_LOOK_DIR set, each drawing is also saved there as a PNG named by protocol
            // and side, for viewing by eye; the checks do not depend on it.
            if (!lookDir.isEmpty())
                image.save(QDir(lookDir).filePath(QStringLiteral("row-%1-%2.png")
                                                      .arg(rawValue(connection.scheme), side == ColorScheme::dark ? "dark" : "light")));
        }
    }
}

} // namespace
} // namespace wf
