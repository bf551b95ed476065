#include "remote/ServerDefaults.h"

#include "support/CountingDefaultsStore.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf {
namespace {

class ServerDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&m_store); }
    void TearDown() override { platform::DefaultsStore::setShared(nullptr); }

    test::CountingDefaultsStore m_store;
};

TEST_F(ServerDefaultsTest, StoredValuesOfTheWrongTypeReadAsTheDefaults)
{
    const QString reconnect = QString::fromLatin1(ServerDefaults::kReconnectOnLaunchKey);
    const QString store = QString::fromLatin1(ServerDefaults::kStorePasswordsKey);
    const QString auth = QString::fromLatin1(ServerDefaults::kDefaultSFTPAuthKey);
    struct Case {
        const char *name;
        QVariantMap stored;
        bool reconnectOnLaunch;
        bool storePasswords;
        RemoteAuthMethod auth;
    };
    const std::vector<Case> cases = {
        {"nothing stored", {}, true, true, RemoteAuthMethod::password},
        {"wrong types", {{reconnect, QStringLiteral("false")}, {store, 0}, {auth, true}}, true, true, RemoteAuthMethod::password},
        {"stored values", {{reconnect, false}, {store, false}, {auth, QStringLiteral("key")}}, false, false, RemoteAuthMethod::key},
        {"agent", {{auth, QStringLiteral("agent")}}, true, true, RemoteAuthMethod::agent},
        {"a capital letter is no method", {{auth, QStringLiteral("Key")}}, true, true, RemoteAuthMethod::password},
        {"an unknown method", {{auth, QStringLiteral("kerberos")}}, true, true, RemoteAuthMethod::password},
    };
    for (const Case &c : cases) {
        for (const QString &key : {reconnect, store, auth})
            m_store.remove(key);
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            ASSERT_TRUE(m_store.set(it.key(), it.value())) << c.name;
        const ServerDefaults defaults;
        EXPECT_EQ(defaults.reconnectOnLaunch(), c.reconnectOnLaunch) << c.name;
        EXPECT_EQ(defaults.storePasswords(), c.storePasswords) << c.name;
        EXPECT_EQ(defaults.defaultSFTPAuth(), c.auth) << c.name;
    }
}

TEST_F(ServerDefaultsTest, EveryAssignmentWritesButOnlyAChangeSignals)
{
    ServerDefaults defaults;
    QSignalSpy reconnect(&defaults, &ServerDefaults::reconnectOnLaunchChanged);
    QSignalSpy store(&defaults, &ServerDefaults::storePasswordsChanged);
    QSignalSpy auth(&defaults, &ServerDefaults::defaultSFTPAuthChanged);

    defaults.setReconnectOnLaunch(true);
    defaults.setStorePasswords(true);
    defaults.setDefaultSFTPAuth(RemoteAuthMethod::password);
    EXPECT_EQ(reconnect.count() + store.count() + auth.count(), 0);
    EXPECT_EQ(m_store.writesOf(QString::fromLatin1(ServerDefaults::kReconnectOnLaunchKey)), 1);
    EXPECT_EQ(m_store.writesOf(QString::fromLatin1(ServerDefaults::kStorePasswordsKey)), 1);
    EXPECT_EQ(m_store.writesOf(QString::fromLatin1(ServerDefaults::kDefaultSFTPAuthKey)), 1);
    EXPECT_EQ(m_store.stringValue(QString::fromLatin1(ServerDefaults::kDefaultSFTPAuthKey)), QStringLiteral("password"));

    defaults.setReconnectOnLaunch(false);
    defaults.setStorePasswords(false);
    defaults.setDefaultSFTPAuth(RemoteAuthMethod::agent);
    EXPECT_EQ(reconnect.count(), 1);
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(auth.count(), 1);
    EXPECT_EQ(m_store.boolValue(QString::fromLatin1(ServerDefaults::kReconnectOnLaunchKey)), false);
    EXPECT_EQ(m_store.stringValue(QString::fromLatin1(ServerDefaults::kDefaultSFTPAuthKey)), QStringLiteral("agent"));
    EXPECT_EQ(ServerDefaults().defaultSFTPAuth(), RemoteAuthMethod::agent);
}

} // namespace
} // namespace wf
