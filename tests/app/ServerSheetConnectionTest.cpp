// The server a filled server sheet describes: what each field and the typed host text give,
// which scheme wins, and what is kept only for SFTP or only when remembered.

#include "app/ServerSheetModel.h"
#include "platform/DefaultsStore.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

class ServerSheetConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override { platform::DefaultsStore::setShared(nullptr); }
    platform::MemoryDefaultsStore defaults;
};

TEST_F(ServerSheetConnectionTest, TheFieldsAndTheTypedHostMakeOneServer)
{
    struct Case {
        const char *name;
        RemoteScheme picked;
        QString host;
        QString port;
        QString path;
        QString user;
        RemoteScheme scheme;
        QString builtHost;
        std::optional<int> builtPort;
        QString builtPath;
        std::optional<QString> builtUser;
    };
    const QList<Case> cases = {
        {"a whole address in empty fields", RemoteScheme::sftp, "sftp://ann@files:2222/srv", "", "", "", RemoteScheme::sftp, "files", 2222, "/srv", "ann"},
        {"FTPS picked, ftp:// typed: FTPS stays", RemoteScheme::ftps, "ftp://files", "", "", "", RemoteScheme::ftps, "files", std::nullopt, "/", std::nullopt},
        {"WebDAV picked, https:// typed: encrypted", RemoteScheme::webdav, "https://dav.example", "", "", "", RemoteScheme::davs, "dav.example", std::nullopt, "/", std::nullopt},
        {"SMB picked, sftp:// typed: another family wins", RemoteScheme::smb, "sftp://box", "", "", "", RemoteScheme::sftp, "box", std::nullopt, "/", std::nullopt},
        {"an empty path is the root", RemoteScheme::sftp, "box", "", "", "", RemoteScheme::sftp, "box", std::nullopt, "/", std::nullopt},
        {"a share without its slash", RemoteScheme::smb, "nas", "", "media", "", RemoteScheme::smb, "nas", std::nullopt, "/media", std::nullopt},
        {"the fields win over the host text", RemoteScheme::sftp, "ann@box:2222/srv", "22", "/home", "bob", RemoteScheme::sftp, "box", 22, "/home", "bob"},
        {"a signed port field", RemoteScheme::sftp, "box", " +2200 ", "", "", RemoteScheme::sftp, "box", 2200, "/", std::nullopt},
        {"SMB picked, a WebDAV address typed", RemoteScheme::smb, "dav://ann@127.0.0.1:8080/dav", "", "", "", RemoteScheme::webdav, "127.0.0.1", 8080, "/dav", "ann"},
        {"FTP picked, an SFTP address with its port", RemoteScheme::ftp, "sftp://host:2222", "", "", "", RemoteScheme::sftp, "host", 2222, "/", std::nullopt},
        {"SFTP picked, a share typed", RemoteScheme::sftp, "smb://host/share", "", "", "", RemoteScheme::smb, "host", std::nullopt, "/share", std::nullopt},
        {"WebDAV picked, a plain host", RemoteScheme::webdav, "host", "", "", "", RemoteScheme::webdav, "host", std::nullopt, "/", std::nullopt},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        ServerConnectRequest request = ServerConnectRequest::forNewServer(each.picked);
        request.connection.path.clear();
        ServerSheetModel model(request, nullptr, nullptr);
        // Typed one character at a time, so the host text stays as it is.
        for (qsizetype length = 1; length <= each.host.size(); ++length)
            model.setHost(each.host.left(length));
        ASSERT_EQ(model.host(), each.host);
        // The sheet shows the protocol it will speak: the tab follows the typed address.
        EXPECT_EQ(model.scheme(), each.scheme);
        model.setPath(each.path);
        model.setUser(each.user);
        model.setPortText(each.port);
        const std::optional<RemoteConnection> built = model.makeConnection();
        ASSERT_TRUE(built);
        EXPECT_EQ(built->scheme, each.scheme);
        EXPECT_EQ(built->host, each.builtHost);
        EXPECT_EQ(built->port, each.builtPort);
        EXPECT_EQ(built->path, each.builtPath);
        EXPECT_EQ(built->user, each.builtUser);
    }

    ServerSheetModel unreadable(ServerConnectRequest::forNewServer(RemoteScheme::sftp), nullptr, nullptr);
    unreadable.setHost(QStringLiteral("my host:22"));
    EXPECT_FALSE(unreadable.makeConnection());
}

TEST_F(ServerSheetConnectionTest, TheKeyAndMountOnLaunchAreKeptOnlyWhereTheyMeanSomething)
{
    ServerConnectRequest keyed = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
    keyed.connection.host = QStringLiteral("box");
    keyed.connection.authMethod = RemoteAuthMethod::key;
    keyed.connection.privateKeyPath = QStringLiteral("~/.ssh/work");
    ServerSheetModel model(keyed, nullptr, nullptr);
    EXPECT_EQ(model.makeConnection()->privateKeyPath, QStringLiteral("~/.ssh/work"));
    EXPECT_EQ(model.makeConnection()->authMethod, RemoteAuthMethod::key);
    model.setAuthMethod(RemoteAuthMethod::password);
    EXPECT_FALSE(model.makeConnection()->privateKeyPath) << "no key without the key sign-in";
    model.setAuthMethod(RemoteAuthMethod::key);
    model.setScheme(RemoteScheme::ftp);
    EXPECT_FALSE(model.makeConnection()->privateKeyPath) << "nor for another scheme";
    EXPECT_EQ(model.makeConnection()->authMethod, RemoteAuthMethod::password);

    ServerConnectRequest share = ServerConnectRequest::forNewServer(RemoteScheme::smb);
    share.connection.host = QStringLiteral("nas");
    share.connection.mountOnLaunch = true;
    ServerSheetModel connecting(share, nullptr, nullptr);
    connecting.setRemember(false);
    EXPECT_FALSE(connecting.makeConnection()->mountOnLaunch) << "nothing remembered, nothing mounted at launch";
    share.mode = ServerSheetMode::edit;
    ServerSheetModel editing(share, nullptr, nullptr);
    editing.setRemember(false);
    EXPECT_TRUE(editing.makeConnection()->mountOnLaunch);
}

} // namespace
} // namespace wf
