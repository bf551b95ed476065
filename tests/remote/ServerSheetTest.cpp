#include "remote/ServerConnectRequest.h"
#include "remote/widgets/ServerSheet.h"

#include "platform/DefaultsStore.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(ServerSheet, LastUsedSchemeIsTheStoredRawValueElseSmb)
{
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    const QString key = QStringLiteral("Wrenfold.settings.servers.lastScheme");

    EXPECT_EQ(ServerSheet::lastUsedScheme(), RemoteScheme::smb);
    struct Case {
        QVariant stored;
        RemoteScheme expected;
    } cases[] = {
        {QStringLiteral("sftp"), RemoteScheme::sftp},
        {QStringLiteral("davs"), RemoteScheme::davs},
        {QStringLiteral("SFTP"), RemoteScheme::smb},  // raw values are exact
        {QStringLiteral("https"), RemoteScheme::smb}, // a typed form, not a raw value
        {QStringLiteral(""), RemoteScheme::smb},
        {QVariant::fromValue<qlonglong>(3), RemoteScheme::smb},
    };
    for (const Case &c : cases) {
        store.set(key, c.stored);
        EXPECT_EQ(ServerSheet::lastUsedScheme(), c.expected) << c.stored.toString().toStdString();
    }

    ServerSheet::rememberScheme(RemoteScheme::ftps);
    EXPECT_EQ(store.stringValue(key), QStringLiteral("ftps"));
    EXPECT_EQ(ServerSheet::lastUsedScheme(), RemoteScheme::ftps);

    platform::DefaultsStore::setShared(nullptr);
}

TEST(ServerConnectRequest, ANewServerStartsBlankWithAFreshIdentity)
{
    const ServerConnectRequest first = ServerConnectRequest::forNewServer(RemoteScheme::webdav);
    const ServerConnectRequest second = ServerConnectRequest::forNewServer(RemoteScheme::webdav);
    EXPECT_FALSE(first.id.isNull());
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);

    RemoteConnection blank;
    blank.scheme = RemoteScheme::webdav;
    blank.path = QStringLiteral("/");
    EXPECT_EQ(first.connection, blank);
    EXPECT_TRUE(first.connection.host.isEmpty());
    EXPECT_FALSE(first.connection.port || first.connection.user || first.connection.privateKeyPath);
    EXPECT_TRUE(first.connection.name.isEmpty());
    EXPECT_FALSE(first.connection.mountOnLaunch);
    EXPECT_EQ(first.connection.authMethod, RemoteAuthMethod::password);
    EXPECT_TRUE(first.password.isEmpty());
    EXPECT_FALSE(first.failure);
    EXPECT_EQ(first.mode, ServerSheetMode::connect);
    EXPECT_FALSE(first.focusName);

    ServerConnectRequest copy = first;
    EXPECT_EQ(copy, first);
    copy.connection.authMethod = RemoteAuthMethod::agent;
    EXPECT_NE(copy, first) << "every field takes part in equality";
}
