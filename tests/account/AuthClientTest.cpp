/*
 * Checks whether a sign-in session passes from one AuthClient to the next. A client holds its
 * session in memory, so a second client built in the same process acts as a relaunch: what it
 * finds came through the keyring. The fixture tests use a desktop keyring that secret-tool fills
 * and inspects on its own; the plain ones mostly swap in an in-memory or counting store, or a
 * message bus without a secret service. A new client reads as signed out until whenLoaded or save
 * has finished, so tests wait for one of these before judging the session.
 */
#include "account/AuthClient.h"

#include "platform/DefaultsStore.h"
#include "platform/SecretStore.h"

#include "account/CountingSecretStore.h"
#include "support/DesktopKeyring.h"
#include "support/LogCapture.h"
#include "support/TaskSupport.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace wf {
namespace {

const QString kService = QString::fromLatin1(AuthClient::kService);
const QString kAccount = QString::fromLatin1(AuthClient::kAccount);

// Depends on the tag alone, so a test can rebuild an equal session later: "a" gives
// access-a-7f3a91 and refresh-a-c2e804, and another tag gives other tokens.
AuthClient::Session session(const QString &tag)
{
    return {QStringLiteral("access-%1-7f3a91").arg(tag), QStringLiteral("refresh-%1-c2e804").arg(tag),
            {QStringLiteral("acct-%1").arg(tag), QStringLiteral("ann-%1@example.org").arg(tag), QStringLiteral("Ann Example")}};
}

// Compared byte for byte with what the in-memory store holds, so the client has to write compact
// JSON too. QJsonObject sorts its keys, which gives equal sessions equal text.
QByteArray storedJson(const AuthClient::Session &stored)
{
    return QJsonDocument(stored.toJson()).toJson(QJsonDocument::Compact);
}

// Whether `text` occurs in any file under the sandbox's home (the keyring's own files hold
// secrets encrypted, never as they are).
bool foundUnderHome(const QString &text)
{
    const auto found = test::run(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("-F"), QStringLiteral("--"), text,
                                                          QDir::homePath()});
    // grep exits with 0 on a match, 1 on none and 2 on an error. Without this check a failed
    // search would give the same answer as finding nothing.
    EXPECT_NE(found.exitCode, 2) << found.err.constData();
    return found.exitCode == 0;
}

// The process's secrets in memory while it lives.
struct MemoryKeyring {
    // The store is a member, so it is already built when this body runs and still alive when the
    // destructor uninstalls it. Declare this before a test's clients, so that they are destroyed
    // first.
    MemoryKeyring() { platform::SecretStore::setSharedForTesting(&store); }
    ~MemoryKeyring() { platform::SecretStore::setSharedForTesting(nullptr); }
    platform::MemorySecretStore store;
};

class AuthClientKeyring : public test::DesktopKeyring
{
protected:
    static int items(const QString &account = kAccount) { return itemCount(kService, account); }
    // The secret goes to the tool as input, not as an argument. Storing under attributes that
    // already exist overwrites that item, so planting twice for one account leaves one item with
    // the later secret.
    static test::ProcessResult plant(const QString &account, const QByteArray &secret)
    {
        return secretTool({QStringLiteral("store"), QStringLiteral("--label=Planted"), QStringLiteral("service"), kService,
                           QStringLiteral("account"), account},
                          secret);
    }
};

TEST_F(AuthClientKeyring, ASavedSessionComesBackAtTheNextLaunch)
{
    AuthClient first;
    // The spy has to exist before the load, or its signal would be missed: loading makes 1, saving
    // makes 2.
    QSignalSpy changed(&first, &AuthClient::sessionChanged);
    test::finish(first.whenLoaded());
    EXPECT_TRUE(first.isLoaded());
    EXPECT_FALSE(first.isSignedIn());
    EXPECT_EQ(changed.count(), 1) << "the loaded (empty) session arrived";

    const AuthClient::Session saved = session(QStringLiteral("a"));
    ASSERT_TRUE(test::finish(first.save(saved)).has_value());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(first.isSignedIn());
    EXPECT_TRUE(first.isPersisted());

    // Shares only the keyring with the first client, and starts without a session even though the
    // item is already stored.
    AuthClient launch;
    EXPECT_FALSE(launch.isLoaded());
    EXPECT_FALSE(launch.isSignedIn()) << "not loaded yet reads as signed out";
    test::finish(launch.whenLoaded());
    EXPECT_EQ(launch.currentSession(), std::optional(saved));

    const auto looked = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kService, QStringLiteral("account"), kAccount});
    EXPECT_EQ(QJsonDocument::fromJson(looked.out).object(), saved.toJson()) << looked.out.constData() << looked.err.constData();
    EXPECT_EQ(itemLabel(kService, kAccount), "Wrenfold account sign-in");
}

TEST_F(AuthClientKeyring, SavingAgainReplacesTheOneItem)
{
    AuthClient client;
    ASSERT_TRUE(test::finish(client.save(session(QStringLiteral("a")))).has_value());
    ASSERT_TRUE(test::finish(client.save(session(QStringLiteral("b")))).has_value());
    EXPECT_EQ(items(), 1);
    AuthClient launch;
    test::finish(launch.whenLoaded());
    EXPECT_EQ(launch.currentSession(), std::optional(session(QStringLiteral("b"))));
}

TEST_F(AuthClientKeyring, AnItemThatDoesNotDecodeIsRemovedAndReadsAsSignedOut)
{
    const QByteArray cases[] = {
        R"({"accessToken":"a","refreshToken":"r","user":{"id":"1","email":"e@example.org"}})", // no "name"
        R"({"accessToken":"a","refreshToken":7,"user":{"id":"1","email":"e","name":"n"}})",      // a number
        "not json",
    };
    for (const QByteArray &planted : cases) {
        SCOPED_TRACE(planted.constData());
        ASSERT_EQ(plant(kAccount, planted).exitCode, 0);
        AuthClient client;
        test::finish(client.whenLoaded());
        EXPECT_TRUE(client.isLoaded());
        EXPECT_FALSE(client.isSignedIn());
        // Finishing the load doesn't promise that the removal is through, so the count is polled.
        // It has to reach 0 before the next round plants under the same account, or a late removal
        // could take the new item.
        EXPECT_TRUE(test::waitUntil([] { return items() == 0; }, 30000)) << "the item goes";
    }
}

TEST_F(AuthClientKeyring, ClearRemovesEveryItemOfTheService)
{
    const QString accounts[] = {kAccount, QStringLiteral("accessToken"), QStringLiteral("refreshToken"), QStringLiteral("user")};
    for (const QString &account : accounts)
        ASSERT_EQ(plant(account, "old-" + account.toUtf8()).exitCode, 0);
    // Overwrites the "old-" text just planted for this account, because the client must load a
    // real session for clear to end.
    ASSERT_EQ(plant(kAccount, storedJson(session(QStringLiteral("a")))).exitCode, 0);

    AuthClient client;
    test::finish(client.whenLoaded());
    ASSERT_TRUE(client.isSignedIn());
    QSignalSpy changed(&client, &AuthClient::sessionChanged);
    test::finish(client.clear());
    EXPECT_FALSE(client.isSignedIn());
    EXPECT_EQ(changed.count(), 1);
    for (const QString &account : accounts)
        EXPECT_EQ(items(account), 0) << account.toStdString();

    test::finish(client.clear()); // nothing stored: completes all the same
    EXPECT_FALSE(client.isSignedIn());
    AuthClient launch;
    test::finish(launch.whenLoaded());
    EXPECT_FALSE(launch.isSignedIn());
}

TEST_F(AuthClientKeyring, RequestsCarryTheBearerTokenWhileSignedIn)
{
    AuthClient client;
    test::finish(client.whenLoaded());
    EXPECT_EQ(client.authorizationHeaders(), std::nullopt);
    AuthClient::Session signedIn = session(QStringLiteral("a"));
    signedIn.accessToken = QStringLiteral("T-91c7");
    ASSERT_TRUE(test::finish(client.save(signedIn)).has_value());
    const QHash<QString, QString> expected{{QStringLiteral("Authorization"), QStringLiteral("Bearer T-91c7")}};
    EXPECT_EQ(client.authorizationHeaders(), std::optional(expected));
    test::finish(client.clear());
    EXPECT_EQ(client.authorizationHeaders(), std::nullopt);
}

TEST_F(AuthClientKeyring, NoTokenReachesTheLog)
{
    // Every category, debug lines included.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    test::LogCapture logs;
    const AuthClient::Session saved = session(QStringLiteral("secret"));
    {
        AuthClient client;
        ASSERT_TRUE(test::finish(client.save(saved)).has_value());
    }
    AuthClient launch;
    test::finish(launch.whenLoaded());
    ASSERT_TRUE(launch.isSignedIn());
    test::finish(launch.clear());
    // The empty user object makes this item undecodable and sends the load down its failure path.
    // A message there could quote the raw item, so its token is searched for too.
    ASSERT_EQ(plant(kAccount, R"({"accessToken":"undecodable-4b1e","refreshToken":"r","user":{}})").exitCode, 0);
    AuthClient damaged;
    test::finish(damaged.whenLoaded());
    QLoggingCategory::setFilterRules(QString());
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains(saved.accessToken)) << line.toStdString();
        EXPECT_FALSE(line.contains(saved.refreshToken)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("undecodable-4b1e"))) << line.toStdString();
    }
}

TEST(AuthClientTest, ARefusedWriteKeepsTheEarlierSessionHeldAndStored)
{
    MemoryKeyring keyring;
    AuthClient client;
    const AuthClient::Session earlier = session(QStringLiteral("a"));
    ASSERT_TRUE(test::finish(client.save(earlier)).has_value());
    keyring.store.setRefusesWrites(true); // a dismissed unlock prompt
    QSignalSpy changed(&client, &AuthClient::sessionChanged);
    const std::expected<void, AuthError> refused = test::finish(client.save(session(QStringLiteral("b"))));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AuthError::keychainFailed());
    // A refusal has to leave memory and keyring agreeing on the earlier session. Had the client
    // adopted the new one first, it would show b until the next launch brought a back.
    EXPECT_EQ(client.currentSession(), std::optional(earlier));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(keyring.store.stored(kService, kAccount), std::optional(storedJson(earlier)));
}

// A failed read is not an undecodable item. Both finish the load signed out, but here the item
// must stay, since removing it would turn a keyring briefly out of reach into a lost sign-in.
TEST(AuthClientTest, AReadThatFailsSignsOutAndKeepsTheItemForALaterLaunch)
{
    MemoryKeyring keyring;
    const AuthClient::Session kept = session(QStringLiteral("a"));
    keyring.store.write(kService, kAccount, AuthClient::label(), storedJson(kept)).waitForFinished();
    keyring.store.setAvailable(false);
    AuthClient client;
    test::finish(client.whenLoaded());
    EXPECT_TRUE(client.isLoaded());
    EXPECT_FALSE(client.isSignedIn());
    EXPECT_EQ(keyring.store.stored(kService, kAccount), std::optional(storedJson(kept)));

    keyring.store.setAvailable(true);
    AuthClient later;
    test::finish(later.whenLoaded());
    EXPECT_EQ(later.currentSession(), std::optional(kept));
}

TEST(AuthClientTest, WithoutASecretServiceTheSessionLastsForThisRunOnly)
{
    test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no private message bus could be started";
    test::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());

    AuthClient loading;
    test::finish(loading.whenLoaded());
    EXPECT_TRUE(loading.isLoaded());
    EXPECT_FALSE(loading.isSignedIn());

    AuthClient client;
    int notices = 0;
    client.setMemoryOnlyNotice([&notices] { ++notices; });
    const AuthClient::Session first = session(QStringLiteral("first")), second = session(QStringLiteral("second"));
    // Both saves succeed although nothing is stored: with no service to ask, the session is held
    // in memory, unlike a write that the keyring refuses.
    EXPECT_TRUE(test::finish(client.save(first)).has_value());
    EXPECT_TRUE(test::finish(client.save(second)).has_value());
    EXPECT_EQ(client.currentSession(), std::optional(second));
    EXPECT_FALSE(client.isPersisted());
    EXPECT_EQ(notices, 1) << "told once a run";

    // Writes out pending settings first, so that a token that had strayed into them would be on
    // disk for the search.
    platform::DefaultsStore::shared().flush();
    for (const AuthClient::Session &held : {first, second}) {
        EXPECT_FALSE(foundUnderHome(held.accessToken));
        EXPECT_FALSE(foundUnderHome(held.refreshToken));
    }
    AuthClient launch;
    test::finish(launch.whenLoaded());
    EXPECT_FALSE(launch.isSignedIn());
}

TEST(AuthClientTest, NothingAsksTheKeyringBeforeTheFirstUse)
{
    // Has to be installed before the clients so that their calls reach it. Its count covers
    // availability checks as well as reads, so the 1 expected below leaves no room for a separate
    // probe.
    test::CountingSecretStore keyring;
    AuthClient::shared();
    AuthClient client;
    // Passing means the full 300 ms ran out without a call, which also rules out a read begun in
    // the background.
    EXPECT_FALSE(test::waitUntil([&] { return keyring.calls > 0; }, 300)) << "making the store reads nothing";
    EXPECT_FALSE(client.isLoaded());

    // Callers that ask together share the one read.
    QCoro::Task<> first = client.whenLoaded();
    QCoro::Task<> second = client.whenLoaded();
    test::finish(std::move(first));
    test::finish(std::move(second));
    EXPECT_TRUE(client.isLoaded());
    EXPECT_EQ(keyring.calls, 1);
    test::finish(client.whenLoaded());
    EXPECT_EQ(keyring.calls, 1) << "loaded once";
}

TEST(AuthClientTest, SessionsRoundTripThroughTheirJson)
{
    const AuthClient::Session saved = session(QStringLiteral("a"));
    EXPECT_EQ(AuthClient::Session::fromJson(saved.toJson()), std::optional(saved));
    const QJsonObject json = saved.toJson();
    // QJsonObject lists its keys sorted, not in the order they were inserted, so the expected
    // lists are alphabetical.
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("accessToken"), QStringLiteral("refreshToken"), QStringLiteral("user")}));
    EXPECT_EQ(json.value(QLatin1String("user")).toObject().keys(), (QStringList{QStringLiteral("email"), QStringLiteral("id"), QStringLiteral("name")}));
    QJsonObject extra = json;
    extra.insert(QStringLiteral("expiresAt"), 12);
    EXPECT_EQ(AuthClient::Session::fromJson(extra), std::optional(saved)) << "unknown keys are ignored";
    for (const char *key : {"accessToken", "refreshToken", "user"}) {
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_EQ(AuthClient::Session::fromJson(missing), std::nullopt) << key;
    }
    for (const char *key : {"id", "email", "name"}) {
        QJsonObject user = saved.user.toJson();
        user.insert(QLatin1String(key), 1);
        EXPECT_EQ(AuthClient::User::fromJson(user), std::nullopt) << key << " of the wrong type";
    }
}

} // namespace
} // namespace wf
