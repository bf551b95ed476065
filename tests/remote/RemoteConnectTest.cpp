// Connecting a server: which location a connect shows, what it registers, and the shares'
// mounts joined by their key; over fake sessions and a scripted mount.
#include "remote/RemoteSessionRegistry.h"

#include "model/MountTable.h"
#include "network/InFlightMounts.h"
#include "remote/RemoteFailure.h"

#include "support/FakeRemoteSession.h"
#include "support/QtPrinters.h"
#include "support/SidebarRecords.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QPromise>

#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::FakeServer;
using test::remoteConnection;
using test::waitUntil;
using Shown = RemoteSessionRegistry::ShownLocation;

QCoro::Task<> answerInto(QCoro::Task<RemoteSessionRegistry::ShownLocation> task, std::optional<RemoteSessionRegistry::ShownLocation> &answer)
{
    answer = co_await std::move(task);
}

class RemoteConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        RemoteSessionRegistry::shared().setOpenSessionForTesting(fake->factory());
    }
    void TearDown() override
    {
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        setMountNetworkShareScriptForTesting({});
        InFlightMounts::installShareConnect();
    }

    /// connect(), with every location it hands its pane recorded.
    Shown connect(const RemoteConnection &server, const QString &password = QStringLiteral("pw"))
    {
        return test::finish(RemoteSessionRegistry::shared().connect(server, password, [this](const QUrl &url) { shown.append(url); }));
    }
    static QUrl at(const RemoteConnection &server, const QString &path)
    {
        RemoteConnection moved = server;
        moved.path = path;
        return moved.url();
    }

    std::shared_ptr<FakeServer> fake = std::make_shared<FakeServer>();
    QList<QUrl> shown;
};

TEST_F(RemoteConnectTest, AServerWithoutAStartFolderOpensAtTheSessionsHome)
{
    fake->home = QStringLiteral("/home/ann");
    struct Case {
        const char *name;
        RemoteConnection server;
        QUrl expected;
        bool asksHome;
    };
    const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), QStringLiteral("/"), {}, QStringLiteral("ann"));
    const RemoteConnection sftpEmpty = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), QString(), {}, QStringLiteral("ann"));
    const RemoteConnection www = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), QStringLiteral("/srv/www"));
    const Case cases[] = {
        {"sftp at /", sftp, at(sftp, QStringLiteral("/home/ann")), true},
        {"sftp with no path", sftpEmpty, at(sftp, QStringLiteral("/home/ann")), true},
        {"sftp with a start folder", www, www.url(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        fake->calls.clear();
        const Shown answer = connect(c.server);
        ASSERT_TRUE(answer) << answer.error().description().toStdString();
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(shown, QList<QUrl>{c.expected});
        EXPECT_EQ(fake->calls.contains(QStringLiteral("homePath ")), c.asksHome) << fake->calls.join(u',').toStdString();
        EXPECT_EQ(RemoteSessionRegistry::shared().sessionForKey(c.server.sessionKey()), fake->latest) << "registered";
        EXPECT_EQ(fake->passwords.constLast(), QStringLiteral("pw"));
    }
    EXPECT_EQ(sftp.path, QStringLiteral("/")) << "the record itself stays";
}

TEST_F(RemoteConnectTest, AnFtpServerAtTheTopShowsTheTop)
{
    const RemoteConnection site = remoteConnection(RemoteScheme::ftp, QStringLiteral("ftp.example"), QStringLiteral("/"));
    const Shown answer = connect(site, QString());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->path(), QStringLiteral("/"));
    EXPECT_EQ(shown, QList<QUrl>{site.url()});
    EXPECT_EQ(fake->passwords, QStringList{QString()});
}

TEST_F(RemoteConnectTest, ARefusedSignInRegistersNothingAndShowsNothing)
{
    const RemoteConnection box = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), QStringLiteral("/srv"));
    RemoteSessionRegistry::shared().openSessionForTesting(box);
    const std::shared_ptr<RemoteSession> before = RemoteSessionRegistry::shared().sessionForKey(box.sessionKey());
    fake->refuseSignIn = RemoteError::authenticationRejected();
    const Shown answer = connect(box);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), RemoteError::authenticationRejected());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(RemoteSessionRegistry::shared().sessionForKey(box.sessionKey()), before) << "the registry is unchanged";
}

TEST_F(RemoteConnectTest, AServerThatCannotBeReachedIsNeitherShownNorRegistered)
{
    RemoteSessionRegistry::shared().setOpenSessionForTesting({});
    // A loopback port nobody listens on: the real clients try and are refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    for (const RemoteScheme scheme : {RemoteScheme::sftp, RemoteScheme::ftp}) {
        RemoteConnection connection = remoteConnection(scheme, QStringLiteral("127.0.0.1"), QStringLiteral("/"));
        connection.port = port;
        const Shown answer = connect(connection);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind(), RemoteError::Kind::network) << answer.error().description().toStdString();
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_FALSE(RemoteSessionRegistry::shared().hasSession(connection.url()));
    }
}

TEST_F(RemoteConnectTest, AShareThatMakesNoAddressFailsBeforeAnyMount)
{
    int mounts = 0;
    setMountNetworkShareScriptForTesting([&](const QUrl &, const std::optional<QString> &, const std::optional<QString> &) {
        ++mounts;
        return QtFuture::makeReadyFuture(InFlightMounts::Mounted(QUrl(QStringLiteral("file:///mnt/x"))));
    });
    const Shown answer = connect(remoteConnection(RemoteScheme::davs, QStringLiteral("exa mple"), QStringLiteral("/dav")));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().description(), QStringLiteral("That doesn't look like a valid server address."));
    EXPECT_EQ(mounts, 0);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(RemoteConnectTest, AnSmbServerWithoutAShareOpensTheNetworkPageAtThatComputer)
{
    int mounts = 0;
    setMountNetworkShareScriptForTesting([&](const QUrl &, const std::optional<QString> &, const std::optional<QString> &) {
        ++mounts;
        return QtFuture::makeReadyFuture(InFlightMounts::Mounted(QUrl(QStringLiteral("file:///mnt/x"))));
    });
    for (const char *path : {"", "/", "//"}) {
        SCOPED_TRACE(path);
        shown.clear();
        const Shown answer = connect(remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QString::fromUtf8(path)));
        ASSERT_TRUE(answer) << answer.error().debugDescription().toStdString();
        const QUrl computer = QUrl::fromLocalFile(networkPageURL().path() + QStringLiteral("/nas"));
        EXPECT_EQ(*answer, computer);
        EXPECT_EQ(shown, QList<QUrl>{computer});
        EXPECT_TRUE(isInsideNetworkPage(computer));
    }
    EXPECT_EQ(mounts, 0) << "nothing is mounted";
}

TEST_F(RemoteConnectTest, WithoutTheNetworkAreasMountsAShareFailsAndMountsNothing)
{
    int mounts = 0;
    setMountNetworkShareScriptForTesting([&](const QUrl &, const std::optional<QString> &, const std::optional<QString> &) {
        ++mounts;
        return QtFuture::makeReadyFuture(InFlightMounts::Mounted(QUrl(QStringLiteral("file:///mnt/x"))));
    });
    RemoteSessionRegistry::shared().setShareConnect({});
    for (const RemoteConnection &share : {remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media")),
                                          remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QString()),
                                          remoteConnection(RemoteScheme::davs, QStringLiteral("dav"), QStringLiteral("/Docs"))}) {
        SCOPED_TRACE(share.url().toString().toStdString());
        const Shown answer = connect(share);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), RemoteError::notImplementedYet(share.scheme));
    }
    EXPECT_EQ(mounts, 0);
    EXPECT_TRUE(shown.isEmpty());

    // Installed, the same share mounts and shows its folder.
    InFlightMounts::installShareConnect();
    const Shown answer = connect(remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media")));
    ASSERT_TRUE(answer) << answer.error().debugDescription().toStdString();
    EXPECT_EQ(*answer, QUrl(QStringLiteral("file:///mnt/x")));
    EXPECT_EQ(shown, QList<QUrl>{*answer});
    EXPECT_EQ(mounts, 1);
}

TEST_F(RemoteConnectTest, TwoConnectsOfOneShareMakeOneMount)
{
    struct Call {
        QUrl url;
        std::optional<QString> user;
        std::optional<QString> password;
    };
    QList<Call> calls;
    std::shared_ptr<QPromise<InFlightMounts::Mounted>> pending;
    setMountNetworkShareScriptForTesting([&](const QUrl &url, const std::optional<QString> &user, const std::optional<QString> &password) {
        calls.append({url, user, password});
        pending = std::make_shared<QPromise<InFlightMounts::Mounted>>();
        pending->start();
        return pending->future();
    });
    RemoteConnection media = remoteConnection(RemoteScheme::smb, QStringLiteral("NAS"), QStringLiteral("/Media"), {}, QStringLiteral("ann"));
    RemoteConnection inside = remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media/Films"), {}, QStringLiteral("ann"));
    ASSERT_EQ(media.mountTaskKey(), inside.mountTaskKey());
    const QUrl mountPoint(QStringLiteral("file:///run/user/1000/gvfs/smb-share:server=nas,share=media"));

    struct Case {
        const char *name;
        InFlightMounts::Mounted answer;
    };
    const Case cases[] = {
        {"mounted", mountPoint},
        {"refused", std::unexpected(RemoteError::mountFailed(13))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        shown.clear();
        std::optional<Shown> first;
        std::optional<Shown> second;
        const auto show = [this](const QUrl &url) { shown.append(url); };
        QCoro::Task<> one = answerInto(RemoteSessionRegistry::shared().connect(media, QStringLiteral("pw"), show), first);
        QCoro::Task<> two = answerInto(RemoteSessionRegistry::shared().connect(inside, QString(), show), second);
        ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
        EXPECT_EQ(calls[0].url, QUrl(*media.mountURLString()));
        EXPECT_EQ(calls[0].user, QStringLiteral("ann"));
        EXPECT_EQ(calls[0].password, QStringLiteral("pw"));
        pending->addResult(c.answer);
        pending->finish();
        ASSERT_TRUE(waitUntil([&] { return first && second; }));
        EXPECT_EQ(calls.size(), 1) << "one mount for both";
        // The one who joined opens its own folder inside the share.
        const QUrl films(mountPoint.toString() + QStringLiteral("/Films"));
        EXPECT_EQ(*first, c.answer);
        EXPECT_EQ(*second, c.answer ? Shown(films) : c.answer);
        EXPECT_EQ(shown, c.answer ? (QList<QUrl>{mountPoint, films}) : QList<QUrl>{});
        EXPECT_FALSE(InFlightMounts::shared().isMounting(media.mountTaskKey())) << "a later connect mounts again";
    }
}

TEST(RemoteConnection, AMountKeyNamesTheShare)
{
    const auto withPort = [](RemoteConnection connection, int port) {
        connection.port = port;
        return connection;
    };
    const struct {
        RemoteConnection server;
        QString share;
        QString key;
    } cases[] = {
        {remoteConnection(RemoteScheme::smb, QStringLiteral("Server"), QStringLiteral("/Projects")), QStringLiteral("Projects"), QStringLiteral("smb://server/projects")},
        {remoteConnection(RemoteScheme::smb, QStringLiteral("NAS.lan"), QStringLiteral("/Team Docs/2024")), QStringLiteral("Team Docs"), QStringLiteral("smb://nas.lan/team docs")},
        {remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("Team%20Docs/x")), QStringLiteral("Team Docs"), QStringLiteral("smb://nas/team docs")},
        {withPort(remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media")), 4450), QStringLiteral("Media"), QStringLiteral("smb://nas:4450/media")},
        {withPort(remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media")), 445), QStringLiteral("Media"), QStringLiteral("smb://nas/media")},
        {remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/")), QStringLiteral("nas"), QStringLiteral("smb://nas/nas")},
        {remoteConnection(RemoteScheme::webdav, QStringLiteral("dav"), QString()), QStringLiteral("dav"), QStringLiteral("webdav://dav/")},
        {remoteConnection(RemoteScheme::davs, QStringLiteral("dav"), QStringLiteral("//x/")), QStringLiteral("x"), QStringLiteral("davs://dav/x")},
        {remoteConnection(RemoteScheme::davs, QStringLiteral("Cloud"), QStringLiteral("/remote.php/WebDAV/Docs")), QStringLiteral("Docs"), QStringLiteral("davs://cloud/remote.php/webdav/docs")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(c.server.shareName(), c.share);
        EXPECT_EQ(c.server.mountTaskKey(), c.key);
    }
}

} // namespace
} // namespace wf
