// Editing and deleting a saved server: what follows its id, its session and its host, over a
// memory settings store, the memory keyring, real workspaces, fake sessions and the trust files
// in the sandbox.
#include "model/locations/ServerStore.h"

#include "app/ServerStoreHooks.h"
#include "platform/DefaultsStore.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerDefaults.h"
#include "remote/ServerPasswordStore.h"
#include "remote/ServerViewMemory.h"
#include "remote/TrustStore.h"
#include "workspaces/WorkspacesService.h"

#include "support/FakeRemoteSession.h"
#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/SidebarRecords.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::FakeServer;
using test::remoteConnection;
using test::waitUntil;
using Workspace = WorkspacesService::Workspace;

Workspace workspace(const QString &id, const QStringList &hidden = {})
{
    Workspace made;
    made.id = id;
    made.name = id;
    if (!hidden.isEmpty())
        made.hiddenServers = hidden;
    return made;
}

class ServerStoreEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        WorkspacesService::shared().removeAllForTesting();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        RemoteSessionRegistry::shared().clearDisconnectedKeysForTesting();
        store().setHooks(serverStoreHooks());
    }
    void TearDown() override
    {
        store().setHooks({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        WorkspacesService::shared().removeAllForTesting();
        QFile::remove(TrustStore::hostKeysPath());
        QFile::remove(TrustStore::certificatesPath());
        platform::DefaultsStore::setShared(nullptr);
    }

    static ServerStore &store() { return ServerStore::shared(); }
    std::optional<QString> keyring(const QString &id)
    {
        // The keyring answers in order: once a read made now is back, every earlier call is done.
        QFuture<std::optional<QString>> reading = ServerPasswordStore::shared().password(id);
        EXPECT_TRUE(waitUntil([&] { return reading.isFinished(); }));
        return secrets.serverPassword(id);
    }
    /// A signed-in session of `server`'s key, as a connect leaves it.
    std::shared_ptr<test::FakeRemoteSession> openSession(const RemoteConnection &server)
    {
        auto fake = std::make_shared<FakeServer>(rawValue(server.scheme), server.host);
        fakes.append(fake);
        std::shared_ptr<test::FakeRemoteSession> session = fake->signIn();
        RemoteSessionRegistry::shared().adopt(session, server.sessionKey(), RemoteSessionRegistry::Opened{server, std::nullopt});
        return session;
    }
    static void trust(const QString &host)
    {
        ASSERT_TRUE(TrustStore::trustHostKey(host, HostKey{QStringLiteral("ssh-ed25519"), QByteArray(32, 'k')}));
        ASSERT_TRUE(TrustStore::trustCertificate(host, QStringLiteral("AB:CD")));
    }

    platform::MemoryDefaultsStore defaults;
    test::MemorySecrets secrets;
    QList<std::shared_ptr<FakeServer>> fakes;
    const RemoteConnection box = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), QStringLiteral("/srv"), {}, QStringLiteral("ann"));
    const RemoteConnection nas = remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media"));
    const RemoteConnection site = remoteConnection(RemoteScheme::ftp, QStringLiteral("ftp.example"), QStringLiteral("/"));
};

TEST_F(ServerStoreEditTest, AChangedIdTakesEverythingOfTheServerAlong)
{
    for (const std::optional<QString> &typed : {std::optional<QString>(), std::optional<QString>(QString()), std::optional(QStringLiteral("typed"))}) {
        SCOPED_TRACE(typed ? typed->toStdString() : "none");
        store().setConnections({});
        WorkspacesService::shared().setWorkspaces({workspace(QStringLiteral("studio")),
                                                   workspace(QStringLiteral("home"), {QStringLiteral("x"), box.id()}),
                                                   workspace(QStringLiteral("empty"))});
        store().save(nas, std::nullopt, std::nullopt);
        store().save(box, QStringLiteral("saved"), QStringLiteral("studio"));
        store().save(site, std::nullopt, std::nullopt);
        store().noteConnected(box);
        const QDateTime connected = store().lastConnected().value(box.id());
        store().setShownWorkspace({QStringLiteral("home"), {QStringLiteral("x"), box.id()}});
        ASSERT_EQ(keyring(box.id()), QStringLiteral("saved"));

        RemoteConnection moved = box;
        moved.path = QStringLiteral("/srv/www");
        test::finish(store().update(box, moved, typed));
        EXPECT_TRUE(store().checkInvariants());
        EXPECT_EQ(store().connections(), (QList<RemoteConnection>{nas, moved, site}));
        EXPECT_EQ(keyring(box.id()), std::nullopt);
        EXPECT_EQ(keyring(moved.id()), typed && !typed->isEmpty() ? *typed : QStringLiteral("saved"));
        EXPECT_EQ(store().lastConnected(), (QHash<QString, QDateTime>{{moved.id(), connected}}));
        EXPECT_EQ(defaults.dictionaryValue(QLatin1String(ServerStore::kLastConnectedKey)).value_or(QVariantMap()).keys(),
                  QStringList{moved.id()});
        EXPECT_EQ(store().onlyIn(), (QHash<QString, QString>{{moved.id(), QStringLiteral("studio")}}));
        EXPECT_EQ(defaults.dictionaryValue(QLatin1String(ServerStore::kOnlyInKey)),
                  (QVariantMap{{moved.id(), QStringLiteral("studio")}}));
        EXPECT_EQ(store().shownWorkspace().hiddenServers, (QSet<QString>{QStringLiteral("x"), moved.id()}));
        EXPECT_EQ(WorkspacesService::shared().workspace(QStringLiteral("home"))->hiddenServers,
                  (QStringList{QStringLiteral("x"), moved.id()}));
        EXPECT_EQ(store().hiddenIDs(), QSet<QString>{moved.id()});
        store().remove(moved);
        store().remove(nas);
        store().remove(site);
    }
}

TEST_F(ServerStoreEditTest, AnEditOntoAnotherServersIdLeavesOneRecordInTheEditedPlace)
{
    RemoteConnection other = box;
    other.path = QStringLiteral("/srv/www");
    other.name = QStringLiteral("Web");
    store().save(other, std::nullopt, std::nullopt);
    store().save(nas, std::nullopt, std::nullopt);
    store().save(box, std::nullopt, std::nullopt);
    RemoteConnection edited = box;
    edited.path = other.path;
    test::finish(store().update(box, edited, std::nullopt));
    EXPECT_TRUE(store().checkInvariants());
    EXPECT_EQ(store().connections(), (QList<RemoteConnection>{nas, edited}));
}

TEST_F(ServerStoreEditTest, EditingAServerThatIsNotSavedAppendsIt)
{
    store().save(nas, std::nullopt, std::nullopt);
    RemoteConnection edited = box;
    edited.name = QStringLiteral("Box");
    test::finish(store().update(box, edited, QStringLiteral("pw")));
    EXPECT_TRUE(store().checkInvariants());
    EXPECT_EQ(store().connections(), (QList<RemoteConnection>{nas, edited}));
    EXPECT_EQ(keyring(edited.id()), QStringLiteral("pw"));
}

TEST_F(ServerStoreEditTest, OnlyAChangedSessionKeyClosesTheOldSession)
{
    struct Case {
        const char *name;
        std::function<void(RemoteConnection &)> edit;
        bool closes;
    };
    const Case cases[] = {
        {"name", [](RemoteConnection &c) { c.name = QStringLiteral("Renamed"); }, false},
        {"path", [](RemoteConnection &c) { c.path = QStringLiteral("/home"); }, false},
        {"host case", [](RemoteConnection &c) { c.host = QStringLiteral("BOX"); }, false},
        {"user", [](RemoteConnection &c) { c.user = QStringLiteral("bob"); }, true},
        {"host", [](RemoteConnection &c) { c.host = QStringLiteral("box2"); }, true},
        {"port", [](RemoteConnection &c) { c.port = 2222; }, true},
        {"scheme", [](RemoteConnection &c) { c.scheme = RemoteScheme::ftp; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().setConnections({});
        store().save(box, std::nullopt, std::nullopt);
        std::shared_ptr<test::FakeRemoteSession> session = openSession(box);
        RemoteConnection edited = box;
        c.edit(edited);
        RemoteSessionRegistry::shared().clearDisconnectedKeysForTesting();
        test::finish(store().update(box, edited, std::nullopt));
        EXPECT_TRUE(store().checkInvariants());
        if (c.closes) {
            EXPECT_TRUE(waitUntil([&] { return session->isClosed(); }));
            EXPECT_EQ(RemoteSessionRegistry::shared().disconnectedKeysForTesting(), QStringList{box.sessionKey()});
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(session->isClosed());
            EXPECT_EQ(RemoteSessionRegistry::shared().sessionForKey(box.sessionKey()), session);
            EXPECT_TRUE(RemoteSessionRegistry::shared().disconnectedKeysForTesting().isEmpty());
        }
        store().remove(edited);
        RemoteSessionRegistry::shared().closeSessionsForTesting();
    }
}

TEST_F(ServerStoreEditTest, TrustGoesWithTheLastSavedServerOfItsHost)
{
    RemoteConnection sameHost = remoteConnection(RemoteScheme::ftps, box.host, QStringLiteral("/pub"));
    store().save(box, std::nullopt, std::nullopt);
    store().save(sameHost, std::nullopt, std::nullopt);
    trust(box.host);

    store().remove(box);
    EXPECT_TRUE(TrustStore::hasTrustedHostKey(box.host)) << "another saved server is on that host";
    EXPECT_TRUE(TrustStore::hasTrustedCertificate(box.host));
    store().remove(sameHost);
    EXPECT_FALSE(TrustStore::hasTrustedHostKey(box.host));
    EXPECT_FALSE(TrustStore::hasTrustedCertificate(box.host));

    // An edit that moves the last server of a host away forgets that host too.
    store().save(box, std::nullopt, std::nullopt);
    trust(box.host);
    RemoteConnection elsewhere = box;
    elsewhere.host = QStringLiteral("box2");
    test::finish(store().update(box, elsewhere, std::nullopt));
    EXPECT_FALSE(TrustStore::hasTrustedHostKey(box.host));
    EXPECT_FALSE(TrustStore::hasTrustedCertificate(box.host));
    EXPECT_TRUE(store().checkInvariants());
}

TEST_F(ServerStoreEditTest, DeletingOneOfTwoServersOfASessionKeyKeepsTheFoldersAndStillDisconnects)
{
    RemoteConnection web = box;
    web.path = QStringLiteral("/srv/www");
    ASSERT_EQ(web.sessionKey(), box.sessionKey());
    store().save(box, QStringLiteral("pw"), std::nullopt);
    store().save(web, std::nullopt, std::nullopt);
    store().noteConnected(box);
    ServerViewMemory::shared().remember(box.url(), platform::fileUrl(QDir::homePath()));
    std::shared_ptr<test::FakeRemoteSession> session = openSession(box);

    store().remove(box);
    EXPECT_TRUE(store().checkInvariants());
    EXPECT_EQ(store().connections(), QList<RemoteConnection>{web});
    EXPECT_TRUE(ServerViewMemory::shared().spot(box.url())) << "the other server of the key still uses them";
    EXPECT_TRUE(waitUntil([&] { return session->isClosed(); }));
    EXPECT_EQ(RemoteSessionRegistry::shared().disconnectedKeysForTesting(), QStringList{box.sessionKey()});
    EXPECT_EQ(keyring(box.id()), std::nullopt);
    EXPECT_TRUE(store().lastConnected().isEmpty());

    store().remove(web);
    EXPECT_FALSE(ServerViewMemory::shared().spot(box.url())) << "the last one of the key takes them along";
    EXPECT_TRUE(store().connections().isEmpty());
}

} // namespace
} // namespace wf
