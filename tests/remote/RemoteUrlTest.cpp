/*
 * Checks how remote addresses are read, written back, keyed and shown. Typed text becomes a
 * connection with any password handed back beside it, and the connection can then give a location,
 * a session key, an id and a sidebar row. The central rule is that a location and the connection
 * it belongs to arrive at the same server key, with the scheme's default port filled in on both
 * sides. All tests but the last walk a table of rows, and the last works on the shared server
 * store and empties it again.
 */
#include "model/locations/RemoteConnection.h"
#include "model/locations/RemoteConnectionSidebar.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"

#include "support/SidebarRecords.h"

#include <gtest/gtest.h>

using namespace wf;
using wf::test::remoteConnection;

TEST(RemoteScheme, ReadsTypedSchemes)
{
    // Typed names ignore case and accept aliases: "http" means webdav and "https" means davs.
    // Spaces are not trimmed at this level, so "smb " is no scheme, while fromURLString does trim
    // the text around a whole address.
    const std::pair<const char *, std::optional<RemoteScheme>> cases[] = {
        {"smb", RemoteScheme::smb},       {"SMB", RemoteScheme::smb},      {"webdav", RemoteScheme::webdav},
        {"dav", RemoteScheme::webdav},    {"http", RemoteScheme::webdav},  {"davs", RemoteScheme::davs},
        {"WebDAVs", RemoteScheme::davs},  {"https", RemoteScheme::davs},   {"sftp", RemoteScheme::sftp},
        {"ftp", RemoteScheme::ftp},       {"FTPS", RemoteScheme::ftps},    {"ssh", std::nullopt},
        {"file", std::nullopt},           {"", std::nullopt},              {"smb ", std::nullopt},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(remoteSchemeFromTyped(QString::fromUtf8(typed)), expected) << typed;
    // Raw values are exact: only the typed reading is lenient.
    EXPECT_EQ(remoteSchemeFromRawValue(QStringLiteral("dav")), std::nullopt);
    EXPECT_EQ(remoteSchemeFromRawValue(QStringLiteral("SMB")), std::nullopt);
    // Whatever rawValue writes must read back as the same scheme.
    EXPECT_EQ(remoteSchemeFromRawValue(rawValue(RemoteScheme::davs)), RemoteScheme::davs);
}

TEST(RemoteUrl, InAppLocationsAndTheirServerKeys)
{
    struct Case {
        const char *url;
        bool inApp;
        // Empty for locations that are not in-app, which have no server key at all.
        std::optional<QString> key;
    };
    const Case cases[] = {
        {"sftp://me@host.example/home/me", true, QStringLiteral("sftp://me@host.example:22")},
        {"sftp://host.example:2222/x", true, QStringLiteral("sftp://host.example:2222")},
        {"ftp://host/", true, QStringLiteral("ftp://host:21")},
        {"ftps://a%40b@host/", true, QStringLiteral("ftps://a@b@host:21")},
        {"SFTP://Host/x", true, QStringLiteral("sftp://host:22")},
        {"sftp://[fe80::1]:2200/x", true, QStringLiteral("sftp://[fe80::1]:2200")},
        {"sftp://[::1]/x", true, QStringLiteral("sftp://[::1]:22")},
        {"wrenfold-device://00008110-001A/DCIM", true, QStringLiteral("wrenfold-device://00008110-001a")},
        {"smb://nas/share", false, std::nullopt},
        {"davs://nas/share", false, std::nullopt},
        {"https://example.com/", false, std::nullopt},
        {"file:///home/me", false, std::nullopt},
    };
    for (const Case &c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(isInAppRemote(url), c.inApp) << c.url;
        EXPECT_EQ(remoteServerKey(url), c.key) << c.url;
    }
}

TEST(RemoteConnection, SessionKeyAndDisplayName)
{
    struct Case {
        const char *name;
        // Filled by position: name, scheme, host, port, user, path.
        RemoteConnection connection;
        QString sessionKey;
        // A saved name wins. Otherwise it is the user and host, and for smb, webdav and davs the
        // last part of the path goes in front: "/remote.php/files" on dav.example shows as "files
        // · dav.example". A path of "/" names no share, and an sftp path is never taken for one.
        QString displayName;
    };
    const Case cases[] = {
        {"saved name wins", {QStringLiteral("Office"), RemoteScheme::sftp, QStringLiteral("srv"), std::nullopt, QStringLiteral("me"), {}},
         QStringLiteral("sftp://me@srv:22"), QStringLiteral("Office")},
        {"user and host", {{}, RemoteScheme::ftp, QStringLiteral("srv"), 2121, QStringLiteral("me"), QStringLiteral("/pub")},
         QStringLiteral("ftp://me@srv:2121"), QStringLiteral("me@srv")},
        {"empty user counts as none", {{}, RemoteScheme::ftps, QStringLiteral("srv"), std::nullopt, QString(), {}},
         QStringLiteral("ftps://srv:21"), QStringLiteral("srv")},
        {"smb share", {{}, RemoteScheme::smb, QStringLiteral("nas"), std::nullopt, QStringLiteral("me"), QStringLiteral("/Media/")},
         QStringLiteral("smb://me@nas:445"), QStringLiteral("Media · me@nas")},
        {"webdav share path", {{}, RemoteScheme::webdav, QStringLiteral("dav.example"), std::nullopt, std::nullopt, QStringLiteral("/remote.php/files")},
         QStringLiteral("webdav://dav.example:80"), QStringLiteral("files · dav.example")},
        {"davs without share", {{}, RemoteScheme::davs, QStringLiteral("dav.example"), std::nullopt, std::nullopt, QStringLiteral("/")},
         QStringLiteral("davs://dav.example:443"), QStringLiteral("dav.example")},
        {"sftp path is not a share", {{}, RemoteScheme::sftp, QStringLiteral("h"), std::nullopt, std::nullopt, QStringLiteral("/srv/data")},
         QStringLiteral("sftp://h:22"), QStringLiteral("h")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.connection.sessionKey(), c.sessionKey) << c.name;
        EXPECT_EQ(c.connection.displayName(), c.displayName) << c.name;
    }
    // A saved server and a location on it meet under one key.
    const RemoteConnection saved{{}, RemoteScheme::sftp, QStringLiteral("host.example"), std::nullopt, QStringLiteral("me"), {}};
    // The location has no port and neither does the saved server, so both sides must fill in 22.
    // The deeper path must not affect the key.
    EXPECT_EQ(remoteServerKey(QUrl(QStringLiteral("sftp://me@host.example/home/me/docs"))), saved.sessionKey());
}

TEST(RemoteConnection, ReadsTypedURLs)
{
    struct Case {
        const char *text;
        std::optional<RemoteScheme> scheme; ///< none: the text does not parse
        QString host;
        // Stays empty when no port was typed. A typed port is kept even if it is the default, as
        // in the ":22" row.
        std::optional<int> port;
        // User and password are percent-decoded twice: "a%2540b" becomes "a%40b" and then "a@b". A
        // percent sign that starts no valid escape survives the second pass, so "50%25" ends as
        // "50%".
        std::optional<QString> user;
        QString path;
        std::optional<QString> password;
    };
    const Case cases[] = {
        {" sftp://a%2540b@host:2200/x \n", RemoteScheme::sftp, "host", 2200, QStringLiteral("a@b"), "/x", std::nullopt},
        {"ftp://files.example", RemoteScheme::ftp, "files.example", std::nullopt, std::nullopt, "/", std::nullopt},
        {"https://dav.example/Team%20Docs", RemoteScheme::davs, "dav.example", std::nullopt, std::nullopt, "/Team Docs",
         std::nullopt},
        {"SFTP://ann:p%2525w@h/", RemoteScheme::sftp, "h", std::nullopt, QStringLiteral("ann"), "/", QStringLiteral("p%w")},
        {"sftp://ann:50%25@h/", RemoteScheme::sftp, "h", std::nullopt, QStringLiteral("ann"), "/", QStringLiteral("50%")},
        {"sftp://[::1]:22/srv", RemoteScheme::sftp, "[::1]", 22, std::nullopt, "/srv", std::nullopt},
        {"sftp:///no-host", std::nullopt, {}, {}, {}, {}, {}},
        {"ssh://host/", std::nullopt, {}, {}, {}, {}, {}},
        {"wrenfold-device://phone/DCIM", std::nullopt, {}, {}, {}, {}, {}},
        {"/just/a/path", std::nullopt, {}, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<RemoteConnection::Parsed> parsed = RemoteConnection::fromURLString(QString::fromUtf8(c.text));
        // Stops the test on a mismatch, because the checks below read both optionals.
        ASSERT_EQ(parsed.has_value(), c.scheme.has_value());
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->connection.scheme, *c.scheme);
        EXPECT_EQ(parsed->connection.host, c.host);
        EXPECT_EQ(parsed->connection.port, c.port);
        EXPECT_EQ(parsed->connection.user, c.user);
        EXPECT_EQ(parsed->connection.path, c.path);
        // The password is returned next to the connection, not as part of it.
        EXPECT_EQ(parsed->password, c.password);
        // Things an address cannot express start at fixed values: no name, password sign-in and no
        // mount on launch.
        EXPECT_TRUE(parsed->connection.name.isEmpty());
        EXPECT_EQ(parsed->connection.authMethod, RemoteAuthMethod::password);
        EXPECT_FALSE(parsed->connection.mountOnLaunch);
    }
    // The id is the session key with the path appended as stored.
    RemoteConnection share{{}, RemoteScheme::smb, QStringLiteral("host"), std::nullopt, std::nullopt, QStringLiteral("share")};
    // Nothing is put between port and path, so "share" and "/share" would give different ids for
    // the same server.
    EXPECT_EQ(share.id(), QStringLiteral("smb://host:445share"));
    RemoteConnection ftps{{}, RemoteScheme::ftps, QStringLiteral("h"), std::nullopt, QStringLiteral("me"), QStringLiteral("/pub")};
    EXPECT_EQ(ftps.id(), QStringLiteral("ftps://me@h:21/pub"));
}

TEST(RemoteConnection, ItsLocationCarriesNoPasswordAndKeysItsOwnSession)
{
    struct Case {
        const char *typed;
        const char *location;
    };
    const Case cases[] = {
        {"sftp://h/x", "sftp://h/x"},
        {"sftp://ann:pw@h:2222/x y", "sftp://ann@h:2222/x%20y"},
        {"HTTP://h", "webdav://h/"},
        {"sftp://[::1]/x", "sftp://[::1]/x"},
        {"ftp://a%2540b@h/", "ftp://a%40b@h/"},
    };
    for (const Case &c : cases) {
        // value() throws if the text does not parse, so each row here must be a valid address.
        const RemoteConnection connection = RemoteConnection::fromURLString(QString::fromUtf8(c.typed)).value().connection;
        const QUrl url = connection.url();
        // The user is decoded on reading and encoded again here: "a%2540b" is held as "a@b" and
        // written as "a%40b". No port is added when none was typed, unlike in the session key.
        EXPECT_EQ(url, QUrl(QString::fromUtf8(c.location))) << c.typed << " gave " << url.toString().toStdString();
        // Checks for null, not just empty, so the location has no password part at all.
        EXPECT_TRUE(url.password().isNull()) << c.typed;
        // Other locations have no server key to compare with.
        if (isInAppRemote(url)) {
            EXPECT_EQ(remoteServerKey(url), connection.sessionKey()) << c.typed;
        }
    }
    RemoteConnection share;
    share.scheme = RemoteScheme::smb;
    share.host = QStringLiteral("nas");
    share.path = QStringLiteral("media");
    // QUrl rejects a relative path after a host, so without the added slash the address would be
    // invalid.
    EXPECT_EQ(share.url(), QUrl(QStringLiteral("smb://nas/media"))) << "the path gains its leading slash";
}

TEST(RemoteConnection, SidebarRowTitleSubtitleAndIdentity)
{
    struct Case {
        const char *name;
        RemoteConnection connection;
        QString title;
        // Holds what the title leaves out: user and host under a saved name, the host under a
        // share. It is empty when the title is already the host, which it would only repeat.
        std::optional<QString> subtitle;
    };
    const Case cases[] = {
        {"a saved name", remoteConnection(RemoteScheme::sftp, QStringLiteral("h"), {}, QStringLiteral("Office"), QStringLiteral("ann")),
         QStringLiteral("Office"), QStringLiteral("ann@h")},
        {"an smb share", remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media/")),
         QStringLiteral("Media"), QStringLiteral("nas")},
        {"an smb root", remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/")),
         QStringLiteral("nas"), std::nullopt},
        {"an sftp folder is no share", remoteConnection(RemoteScheme::sftp, QStringLiteral("h"), QStringLiteral("/srv")),
         QStringLiteral("h"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sidebarTitle(c.connection), c.title);
        EXPECT_EQ(sidebarSubtitle(c.connection), c.subtitle);
    }
    const RemoteConnection ann = remoteConnection(RemoteScheme::sftp, QStringLiteral("h"), QStringLiteral("/"), {}, QStringLiteral("ann"));
    EXPECT_EQ(sidebarURL(ann).toString(QUrl::FullyEncoded),
              QStringLiteral("wrenfold-server:///sftp%3A%2F%2Fann%40h%3A22%2F"));
    // Letters of any script stay; two servers never share a row identity.
    const RemoteConnection greek = remoteConnection(RemoteScheme::smb, QStringLiteral("h"), QStringLiteral("/Ωμέγα"));
    EXPECT_TRUE(sidebarURL(greek).path().contains(QStringLiteral("Ωμέγα")));
    EXPECT_NE(sidebarURL(greek), sidebarURL(ann));
}

// A sidebar id is "server:" followed by the connection's id, and it resolves only while that
// connection is in the store's list.
TEST(ServerStore, SidebarIdsNameSavedServersOnly)
{
    const RemoteConnection saved = remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media"));
    const RemoteConnection other = remoteConnection(RemoteScheme::ftp, QStringLiteral("ftp.example"));
    ServerStore &store = ServerStore::shared();
    store.setConnections({saved});
    EXPECT_EQ(store.connection(QStringLiteral("server:") + saved.id()), saved);
    EXPECT_EQ(store.connection(saved.id()), std::nullopt) << "no prefix";
    EXPECT_EQ(store.connection(QStringLiteral("server:") + other.id()), std::nullopt) << "not saved";
    // The unsaved server is noted first and must leave no entry behind.
    store.noteConnected(other);
    store.noteConnected(saved);
    EXPECT_EQ(store.lastConnected().keys(), QList<QString>{saved.id()}) << "only a saved server keeps a date";
    // The store is shared with other tests in the process, so it is emptied here. The checks above
    // are EXPECTs, which lets this cleanup run even after one of them fails.
    store.setConnections({});
    store.setLastConnected({});
    store.resetShownWorkspaceForTesting();
}
