// The saved servers: their stored forms, what survives a value this version cannot read, the
// hidden servers of a workspace, and the sidebar's rebuilds, over a memory settings store, the
// memory keyring and real workspaces.
#include "model/locations/ServerStore.h"

#include "app/ServerStoreHooks.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "remote/ServerDefaults.h"
#include "remote/RemoteSessionRegistry.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "workspaces/WorkspacesService.h"

#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/SidebarRecords.h"
#include "support/TestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf {
namespace {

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

class ServerStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        WorkspacesService::shared().removeAllForTesting();
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        store().setHooks(serverStoreHooks());
        QObject::connect(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged, &receiver, [this] { ++rebuilds; });
        platform::NotificationCenter::shared().addObserver(QLatin1String(kSidebarLayoutDidChange), &receiver,
                                                           [this](const platform::Notification &) { ++posts; });
    }
    void TearDown() override
    {
        platform::NotificationCenter::shared().removeObservers(&receiver);
        ServerDefaults::shared().setStorePasswords(true);
        store().setHooks({});
        WorkspacesService::shared().removeAllForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    static ServerStore &store() { return ServerStore::shared(); }
    /// The shared store, as it is made over `stored` (installed as the process's settings).
    ServerStore &madeOver(platform::MemoryDefaultsStore &stored)
    {
        platform::DefaultsStore::setShared(&stored);
        rebuilds = 0;
        posts = 0;
        return store();
    }
    static void applyWorkspace(const std::optional<QString> &id, const QStringList &hidden = {})
    {
        store().setShownWorkspace({id, QSet<QString>(hidden.begin(), hidden.end())});
        store().refreshHiddenServers();
    }
    QByteArray storedList() const { return defaults.dataValue(QLatin1String(ServerStore::kDefaultsKey)).value_or(QByteArray()); }
    std::optional<QString> keyring(const RemoteConnection &server)
    {
        // The keyring answers in order: once a read made now is back, every earlier write is done.
        QFuture<std::optional<QString>> reading = ServerPasswordStore::shared().password(server.id());
        EXPECT_TRUE(waitUntil([&] { return reading.isFinished(); }));
        return secrets.serverPassword(server.id());
    }

    platform::MemoryDefaultsStore defaults;
    test::MemorySecrets secrets;
    QObject receiver;
    int rebuilds = 0;
    int posts = 0;
    const RemoteConnection nas = remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media"), QStringLiteral("NAS"));
    const RemoteConnection box = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), QStringLiteral("/srv"), {}, QStringLiteral("ann"));
    const RemoteConnection site = remoteConnection(RemoteScheme::ftp, QStringLiteral("ftp.example"), QStringLiteral("/"));
};

TEST_F(ServerStoreTest, SavedServersAreStoredInTheirOrderAndReadBack)
{
    store().save(nas, std::nullopt, std::nullopt);
    store().save(box, QStringLiteral("pw"), std::nullopt);
    store().save(site, std::nullopt, std::nullopt);
    EXPECT_TRUE(store().checkInvariants());
    EXPECT_EQ(store().connections(), (QList<RemoteConnection>{nas, box, site}));
    EXPECT_EQ(rebuilds, 3);
    EXPECT_EQ(posts, 3) << "one rebuild and one announcement a save";

    const QJsonDocument stored = QJsonDocument::fromJson(storedList());
    ASSERT_TRUE(stored.isArray());
    EXPECT_EQ(storedList(), QJsonDocument(stored.array()).toJson(QJsonDocument::Compact)) << "compact";
    EXPECT_EQ(stored.array().at(1).toObject(), box.toJson());
    EXPECT_FALSE(storedList().contains("pw")) << "no password in the list";
    EXPECT_EQ(keyring(box), QStringLiteral("pw"));

    store().noteConnected(box);
    const QVariantMap dates = defaults.dictionaryValue(QLatin1String(ServerStore::kLastConnectedKey)).value_or(QVariantMap());
    ASSERT_EQ(dates.keys(), QStringList{box.id()});
    EXPECT_EQ(dates.value(box.id()).typeId(), QMetaType::Double);
    EXPECT_NEAR(dates.value(box.id()).toDouble(), double(QDateTime::currentSecsSinceEpoch()), 60.0);

    // Read again, as at the next start.
    platform::MemoryDefaultsStore copy;
    for (const QString &key : defaults.keys())
        copy.set(key, defaults.value(key));
    ServerStore &again = madeOver(copy);
    EXPECT_EQ(again.connections(), (QList<RemoteConnection>{nas, box, site}));
    EXPECT_EQ(again.lastConnected().keys(), QList<QString>{box.id()});
    EXPECT_EQ(again.lastConnected().value(box.id()).toSecsSinceEpoch(), qint64(dates.value(box.id()).toDouble()));
    EXPECT_EQ(ServerStore::displayNames().value(nas.id()), QStringLiteral("NAS"));
    EXPECT_EQ(ServerStore::displayNames().value(box.id()), box.displayName());
    EXPECT_EQ(rebuilds, 0);
    platform::DefaultsStore::setShared(&defaults);
}

TEST_F(ServerStoreTest, SavingAgainKeepsThePlaceAndTheWorkspaceEntry)
{
    store().save(nas, std::nullopt, QStringLiteral("studio"));
    store().save(box, std::nullopt, std::nullopt);
    RemoteConnection renamed = nas;
    renamed.name = QStringLiteral("Media shelf");
    store().save(renamed, std::nullopt, QStringLiteral("home"));
    EXPECT_TRUE(store().checkInvariants());
    EXPECT_EQ(store().connections(), (QList<RemoteConnection>{renamed, box}));
    EXPECT_EQ(store().onlyIn(), (QHash<QString, QString>{{nas.id(), QStringLiteral("studio")}}));
    store().save(box, std::nullopt, QStringLiteral("home"));
    EXPECT_FALSE(store().onlyIn().contains(box.id())) << "a server saved before keeps having no entry";
    EXPECT_EQ(defaults.dictionaryValue(QLatin1String(ServerStore::kOnlyInKey)),
              (QVariantMap{{nas.id(), QStringLiteral("studio")}}));
}

TEST_F(ServerStoreTest, MakingTheStoreHidesAServerOnlyInAnExistingWorkspaceAndRebuildsNothing)
{
    WorkspacesService::shared().setWorkspaces({workspace(QStringLiteral("studio"))});
    platform::MemoryDefaultsStore stored;
    stored.setData(QLatin1String(ServerStore::kDefaultsKey),
                   "[" + QJsonDocument(nas.toJson()).toJson(QJsonDocument::Compact) + ","
                       + QJsonDocument(box.toJson()).toJson(QJsonDocument::Compact) + "]");
    stored.set(QLatin1String(ServerStore::kOnlyInKey), QVariantMap{{nas.id(), QStringLiteral("studio")}});

    ServerStore &made = madeOver(stored);
    EXPECT_TRUE(made.checkInvariants());
    EXPECT_EQ(made.hiddenIDs(), QSet<QString>{nas.id()});
    EXPECT_EQ(rebuilds, 0);
    EXPECT_EQ(posts, 0);
    platform::DefaultsStore::setShared(&defaults);
}

TEST_F(ServerStoreTest, AServerOnlyInAWorkspaceShowsThereAndEverywhereOnceThatWorkspaceIsGone)
{
    WorkspacesService::shared().setWorkspaces({workspace(QStringLiteral("studio")), workspace(QStringLiteral("home"))});
    store().save(box, std::nullopt, std::nullopt);
    store().save(nas, std::nullopt, QStringLiteral("studio"));
    EXPECT_TRUE(store().checkInvariants());
    EXPECT_EQ(store().hiddenIDs(), QSet<QString>{nas.id()}) << "with no workspace applied";

    struct Step {
        const char *name;
        std::optional<QString> applied;
        QSet<QString> hidden;
    };
    const Step steps[] = {
        {"another workspace", QStringLiteral("home"), {nas.id()}},
        {"its workspace", QStringLiteral("studio"), {}},
        {"none again", std::nullopt, {nas.id()}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        rebuilds = 0;
        const bool changes = store().hiddenIDs() != step.hidden;
        applyWorkspace(step.applied);
        EXPECT_EQ(store().hiddenIDs(), step.hidden);
        EXPECT_EQ(rebuilds, changes ? 1 : 0) << "the sidebar follows a change only";
    }

    WorkspacesService::shared().remove(QStringLiteral("studio"));
    applyWorkspace(QStringLiteral("home"));
    EXPECT_TRUE(store().hiddenIDs().isEmpty()) << "its workspace was deleted";
    applyWorkspace(std::nullopt);
    EXPECT_TRUE(store().hiddenIDs().isEmpty());
}

TEST_F(ServerStoreTest, TheAppliedWorkspacesHiddenServersWinOverOnlyIn)
{
    WorkspacesService::shared().setWorkspaces({workspace(QStringLiteral("studio"), {nas.id()})});
    store().save(nas, std::nullopt, QStringLiteral("studio"));
    applyWorkspace(QStringLiteral("studio"), {nas.id()});
    EXPECT_EQ(store().hiddenIDs(), QSet<QString>{nas.id()});
}

TEST_F(ServerStoreTest, AnEmptyPasswordOrPasswordsNotKeptLeaveTheStoredOneAlone)
{
    secrets.setServerPassword(box.id(), QStringLiteral("old"));
    store().save(box, QString(), std::nullopt);
    store().save(box, std::nullopt, std::nullopt);
    EXPECT_EQ(keyring(box), QStringLiteral("old"));

    ServerDefaults::shared().setStorePasswords(false);
    store().save(box, QStringLiteral("new"), std::nullopt);
    store().save(site, QStringLiteral("other"), std::nullopt);
    EXPECT_EQ(keyring(box), QStringLiteral("old"));
    EXPECT_EQ(keyring(site), std::nullopt);
    EXPECT_TRUE(store().checkInvariants());
}

TEST_F(ServerStoreTest, NotingAServerThatIsNotSavedWritesNothing)
{
    store().save(nas, std::nullopt, std::nullopt);
    store().noteConnected(box);
    EXPECT_TRUE(store().lastConnected().isEmpty());
    EXPECT_FALSE(defaults.contains(QLatin1String(ServerStore::kLastConnectedKey)));
}

TEST_F(ServerStoreTest, AListHoldingOneServerTwiceLoadsIt)
{
    RemoteConnection again = box;
    again.name = QStringLiteral("second copy");
    platform::MemoryDefaultsStore stored;
    stored.setData(QLatin1String(ServerStore::kDefaultsKey),
                   QJsonDocument(QJsonArray{box.toJson(), nas.toJson(), again.toJson()}).toJson(QJsonDocument::Compact));
    ServerStore &made = madeOver(stored);
    EXPECT_TRUE(made.checkInvariants());
    EXPECT_EQ(made.connections(), (QList<RemoteConnection>{box, nas}));
    EXPECT_EQ(ServerStore::displayNames().value(box.id()), box.displayName()) << "the first names it";
    platform::DefaultsStore::setShared(&defaults);
}

// ---- What this version cannot read ------------------------------------------------------------

TEST_F(ServerStoreTest, ARecordOfAnUnknownKindIsKeptAtItsPlace)
{
    // As a newer version may write it: keys in its own order, a kind this one does not know.
    const QByteArray unknown = R"({"scheme":"nfs","host":"store","path":"/export","mountOnLaunch":false,"authMethod":"password","extra":[1,{"a":"]"}]})";
    const QByteArray stored = "[" + QJsonDocument(nas.toJson()).toJson(QJsonDocument::Compact) + ", " + unknown + " ,"
                              + QJsonDocument(box.toJson()).toJson(QJsonDocument::Compact) + "]";
    defaults.setData(QLatin1String(ServerStore::kDefaultsKey), stored);
    platform::MemoryDefaultsStore other;
    madeOver(other);
    madeOver(defaults);
    EXPECT_EQ(store().connections(), (QList<RemoteConnection>{nas, box}));

    store().save(site, std::nullopt, std::nullopt);
    store().remove(nas);
    const QByteArray written = storedList();
    const QJsonArray array = QJsonDocument::fromJson(written).array();
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array.at(0).toObject(), box.toJson());
    EXPECT_EQ(array.at(2).toObject(), site.toJson());
    EXPECT_EQ(written, "[" + QJsonDocument(box.toJson()).toJson(QJsonDocument::Compact) + "," + unknown + ","
                           + QJsonDocument(site.toJson()).toJson(QJsonDocument::Compact) + "]")
        << "second, where it was, byte for byte";
    EXPECT_TRUE(store().checkInvariants());
}

TEST_F(ServerStoreTest, AStoredValueThatIsNoListIsKeptBeforeTheFirstWrite)
{
    struct Case {
        const char *name;
        QVariant stored;
    };
    const Case cases[] = {
        {"not JSON", QByteArray("not json")},
        {"a JSON object", QByteArray(R"({"servers":[]})")},
        {"text instead of data", QStringLiteral("[]")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore stored;
        stored.set(QLatin1String(ServerStore::kDefaultsKey), c.stored);
        stored.set(QLatin1String(ServerStore::kLastConnectedKey), QVariantMap{{nas.id(), 1.7e9}});
        ServerStore &made = madeOver(stored);
        EXPECT_TRUE(made.connections().isEmpty());
        EXPECT_FALSE(stored.contains(QLatin1String(ServerStore::kUnreadableKey))) << "nothing written by reading";
        made.save(box, std::nullopt, std::nullopt);
        EXPECT_EQ(stored.value(QLatin1String(ServerStore::kUnreadableKey)), c.stored);
        EXPECT_EQ(QJsonDocument::fromJson(stored.dataValue(QLatin1String(ServerStore::kDefaultsKey)).value_or(QByteArray())).array(),
                  QJsonArray{box.toJson()});
        made.save(site, std::nullopt, std::nullopt);
        EXPECT_EQ(stored.value(QLatin1String(ServerStore::kUnreadableKey)), c.stored) << "kept once";
        EXPECT_FALSE(stored.contains(QLatin1String(ServerStore::kUnreadableKey) + QStringLiteral(".2")));
        made.noteConnected(box);
        EXPECT_EQ(stored.dictionaryValue(QLatin1String(ServerStore::kLastConnectedKey)).value_or(QVariantMap()).keys(),
                  (QStringList{box.id(), nas.id()}))
            << "the dates of the servers kept aside stay";
    }
    platform::DefaultsStore::setShared(&defaults);
}

TEST_F(ServerStoreTest, AnEntryOfTheWrongTypeDropsOnlyItself)
{
    WorkspacesService::shared().setWorkspaces({workspace(QStringLiteral("studio"))});
    platform::MemoryDefaultsStore stored;
    stored.setData(QLatin1String(ServerStore::kDefaultsKey),
                   QJsonDocument(QJsonArray{nas.toJson(), box.toJson(), site.toJson()}).toJson(QJsonDocument::Compact));
    stored.set(QLatin1String(ServerStore::kLastConnectedKey),
               QVariantMap{{nas.id(), 1.7e9}, {box.id(), QStringLiteral("yesterday")}, {site.id(), QVariant::fromValue<qlonglong>(1600000000)}});
    stored.set(QLatin1String(ServerStore::kOnlyInKey),
               QVariantMap{{nas.id(), QStringLiteral("studio")}, {box.id(), QVariant::fromValue<qlonglong>(4)}});
    ServerStore &made = madeOver(stored);
    EXPECT_EQ(made.lastConnected(), (QHash<QString, QDateTime>{{nas.id(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)},
                                                               {site.id(), QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC)}}));
    EXPECT_EQ(made.onlyIn(), (QHash<QString, QString>{{nas.id(), QStringLiteral("studio")}}));
    EXPECT_EQ(made.hiddenIDs(), QSet<QString>{nas.id()});
    platform::DefaultsStore::setShared(&defaults);
}

TEST_F(ServerStoreTest, EqualValuesSignalNothingButTheShownWorkspaceAlwaysSignals)
{
    QSignalSpy connections(&store(), &ServerStore::connectionsChanged);
    QSignalSpy hidden(&store(), &ServerStore::hiddenIDsChanged);
    QSignalSpy onlyIn(&store(), &ServerStore::onlyInChanged);
    QSignalSpy dates(&store(), &ServerStore::lastConnectedChanged);
    QSignalSpy shown(&store(), &ServerStore::shownWorkspaceChanged);
    store().setConnections(store().connections());
    store().setHiddenIDs(store().hiddenIDs());
    store().setOnlyIn(store().onlyIn());
    store().setLastConnected(store().lastConnected());
    store().setShownWorkspace(store().shownWorkspace());
    store().setShownWorkspace(store().shownWorkspace());
    EXPECT_EQ(connections.size() + hidden.size() + onlyIn.size() + dates.size(), 0);
    EXPECT_EQ(shown.size(), 2);
    store().setConnections({box});
    EXPECT_EQ(connections.size(), 1);
    EXPECT_FALSE(defaults.contains(QLatin1String(ServerStore::kDefaultsKey))) << "assigning writes nothing";
    store().setConnections({});
}

} // namespace
} // namespace wf
