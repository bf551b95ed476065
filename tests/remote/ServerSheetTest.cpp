#include "remote/ServerConnectRequest.h"
#include "remote/widgets/ServerSheet.h"

#include "platform/DefaultsStore.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace wf;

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
