/*
 * Pins down the saved form of a remote server record and the strings derived from it. JSON text
 * passes through the standard decoder into a RemoteConnection or a failed result, and records go
 * back out through toJson() or encodeJson(), so the two directions are tested against each other.
 * The derived strings are compared exactly, because the id, session key, mount URL and sidebar URL
 * each treat the same fields differently. The last test links the record to its location URL: both
 * must lead to the same session key, or an open session would not be found for its own files.
 */
#include "model/JsonCodec.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/RemoteConnectionSidebar.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Failure comes back in the result instead of being asserted here, so a test can expect a record
// to be refused.
Decoded<RemoteConnection> decoded(const char *json)
{
    return JsonDecoder::standard().decode<RemoteConnection>(QByteArray(json));
}

// Fills only the five address fields; name, mountOnLaunch, authMethod and privateKeyPath keep the
// defaults of RemoteConnection. The port stays unset when left out, which is different from
// storing the default port.
RemoteConnection server(RemoteScheme scheme, const QString &host, std::optional<int> port = std::nullopt,
                        std::optional<QString> user = std::nullopt, const QString &path = QStringLiteral("/"))
{
    RemoteConnection connection;
    connection.scheme = scheme;
    connection.host = host;
    connection.port = port;
    connection.user = std::move(user);
    connection.path = path;
    return connection;
}

} // namespace

// A missing or null optional key falls back to its default, while a missing scheme, host or path,
// or a value of the wrong kind, fails the whole record instead of being repaired.
TEST(RemoteConnectionJson, ReadsTheStoredFormAndItsGaps)
{
    struct Case {
        const char *name;
        const char *json;
        std::optional<RemoteConnection> expected; ///< none: the record fails
    };
    RemoteConnection plain = server(RemoteScheme::sftp, QStringLiteral("h"), std::nullopt, std::nullopt, QStringLiteral("/srv"));
    RemoteConnection full = server(RemoteScheme::ftps, QStringLiteral("Files.Example"), 990, QStringLiteral("ann"), QStringLiteral("/pub"));
    full.name = QStringLiteral("Office");
    full.mountOnLaunch = true;
    full.authMethod = RemoteAuthMethod::agent;
    full.privateKeyPath = QStringLiteral("~/.ssh/id_ed25519");
    // Set but empty, unlike the unset user of plain. Qt compares a null QString equal to an empty
    // one, so this matches the decoded "".
    RemoteConnection emptyUser = plain;
    emptyUser.user = QString();
    // The last port is 4294967318, which is 2^32 + 22. Cut down to 32 bits it would pass as port
    // 22, so the decoder has to check the range before it narrows the number.
    const Case cases[] = {
        {"no mountOnLaunch and no authMethod", R"({"scheme":"sftp","host":"h","path":"/srv"})", plain},
        {"null mountOnLaunch and authMethod", R"({"scheme":"sftp","host":"h","path":"/srv","mountOnLaunch":null,"authMethod":null})", plain},
        {"every field",
         R"({"scheme":"ftps","host":"Files.Example","port":990,"user":"ann","path":"/pub","name":"Office",)"
         R"("mountOnLaunch":true,"authMethod":"agent","privateKeyPath":"~/.ssh/id_ed25519"})",
         full},
        {"keys it does not know", R"({"scheme":"sftp","host":"h","path":"/srv","lastConnected":12,"options":{"x":1}})", plain},
        {"a password member is ignored", R"({"scheme":"sftp","host":"h","path":"/srv","password":"s3cret"})", plain},
        {"an empty user stays as saved", R"({"scheme":"sftp","host":"h","path":"/srv","user":""})", emptyUser},
        {"scheme nfs", R"({"scheme":"nfs","host":"h","path":"/"})", std::nullopt},
        {"scheme in capitals", R"({"scheme":"SFTP","host":"h","path":"/"})", std::nullopt},
        {"an unknown sign-in method", R"({"scheme":"sftp","host":"h","path":"/","authMethod":"kerberos"})", std::nullopt},
        {"no scheme", R"({"host":"h","path":"/"})", std::nullopt},
        {"no host", R"({"scheme":"sftp","path":"/"})", std::nullopt},
        {"no path", R"({"scheme":"sftp","host":"h"})", std::nullopt},
        {"a port that is text", R"({"scheme":"sftp","host":"h","path":"/","port":"22"})", std::nullopt},
        {"a port beyond any int", R"({"scheme":"sftp","host":"h","path":"/","port":4294967318})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded<RemoteConnection> read = decoded(c.json);
        // Must stop the test on a mismatch: the comparison below dereferences expected, which is
        // empty for the failing cases.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_EQ(*read, *c.expected);
        }
    }
}

// Unset port, user, name and key path leave no key behind, but mountOnLaunch and authMethod are
// written even at their defaults.
TEST(RemoteConnectionJson, WritesOptionalKeysOnlyWhenSetAndNeverAPassword)
{
    const RemoteConnection bare = server(RemoteScheme::smb, QStringLiteral("nas"), std::nullopt, std::nullopt, QStringLiteral("share"));
    const QJsonObject written = bare.toJson();
    EXPECT_EQ(written, QJsonDocument::fromJson(R"({"scheme":"smb","host":"nas","path":"share",)"
                                               R"("mountOnLaunch":false,"authMethod":"password"})")
                           .object());

    // A typed URL's password travels beside the record, never in it.
    const RemoteConnection::Parsed typed = RemoteConnection::fromURLString(QStringLiteral("sftp://ann:s3cret@h:2222/x")).value();
    // Proves the password was really parsed out of the URL; without this the two checks below
    // could pass for a password that was simply lost.
    ASSERT_EQ(typed.password, QStringLiteral("s3cret"));
    const QByteArray text = encodeJson(typed.connection);
    EXPECT_FALSE(text.contains("s3cret")) << text.constData();
    // The colon is part of the pattern so that only a key named password matches. The value in
    // "authMethod":"password" is followed by a comma or brace and is allowed.
    EXPECT_FALSE(text.contains("password\":")) << text.constData();

    // Combines the values most likely to be damaged on the way: a bracketed IPv6 host, a user that
    // is set but empty, and text outside ASCII in the path and name.
    RemoteConnection full = server(RemoteScheme::sftp, QStringLiteral("[fe80::1]"), 2222, QString(), QStringLiteral("/srv/ünï"));
    full.name = QStringLiteral("Lab · 2");
    full.mountOnLaunch = true;
    full.authMethod = RemoteAuthMethod::key;
    full.privateKeyPath = QStringLiteral("/home/ann/.ssh/id_rsa");
    for (const RemoteConnection &record : {bare, typed.connection, full}) {
        SCOPED_TRACE(record.id().toStdString());
        EXPECT_EQ(decoded(encodeJson(record).constData()), record) << "a round trip keeps every field";
    }
}

// Each row gives one connection and its five strings. The id keeps the host as typed and ends with
// the stored path; the session key lowers the host's case and leaves the path out, so folders on
// one server share a session.
TEST(RemoteConnectionStrings, DerivedStringsOfTheAwkwardCases)
{
    struct Case {
        const char *name;
        RemoteConnection connection;
        QString id;
        QString sessionKey;
        QString displayName;
        QString addressLine;
        std::optional<QString> mountURL;
    };
    RemoteConnection named = server(RemoteScheme::sftp, QStringLiteral("h"), std::nullopt, QStringLiteral("ann"), QStringLiteral("/srv"));
    named.name = QStringLiteral("Office");
    const Case cases[] = {
        {"an empty user is the same as none", server(RemoteScheme::sftp, QStringLiteral("host"), std::nullopt, QString()),
         "sftp://host:22/", "sftp://host:22", "host", "host:22", std::nullopt},
        {"no user", server(RemoteScheme::sftp, QStringLiteral("host")), "sftp://host:22/", "sftp://host:22", "host", "host:22",
         std::nullopt},
        {"ftps without a port uses 21", server(RemoteScheme::ftps, QStringLiteral("h"), std::nullopt, QStringLiteral("me"), QStringLiteral("/pub")),
         "ftps://me@h:21/pub", "ftps://me@h:21", "me@h", "me@h:21 · /pub", std::nullopt},
        {"the path is appended as stored", server(RemoteScheme::smb, QStringLiteral("host"), std::nullopt, std::nullopt, QStringLiteral("share")),
         "smb://host:445share", "smb://host:445", "share · host", "host:445 · share", QStringLiteral("smb://host/share")},
        {"smb at the root", server(RemoteScheme::smb, QStringLiteral("nas"), std::nullopt, QStringLiteral("me"), QStringLiteral("/")),
         "smb://me@nas:445/", "smb://me@nas:445", "me@nas", "me@nas:445", QStringLiteral("smb://nas/")},
        {"smb without a path", server(RemoteScheme::smb, QStringLiteral("nas"), std::nullopt, QStringLiteral("me"), QString()),
         "smb://me@nas:445", "smb://me@nas:445", "me@nas", "me@nas:445", QStringLiteral("smb://nas/")},
        {"smb share with a trailing slash", server(RemoteScheme::smb, QStringLiteral("nas"), std::nullopt, QStringLiteral("me"), QStringLiteral("/Media/")),
         "smb://me@nas:445/Media/", "smb://me@nas:445", "Media · me@nas", "me@nas:445 · /Media/", QStringLiteral("smb://nas/Media/")},
        {"davs with a blank in its path", server(RemoteScheme::davs, QStringLiteral("host"), std::nullopt, std::nullopt, QStringLiteral("Team Docs")),
         "davs://host:443Team Docs", "davs://host:443", "Team Docs · host", "host:443 · Team Docs", QStringLiteral("https://host/Team%20Docs")},
        {"webdav on its own port", server(RemoteScheme::webdav, QStringLiteral("dav"), 8080, std::nullopt, QStringLiteral("/a#b")),
         "webdav://dav:8080/a#b", "webdav://dav:8080", "a#b · dav", "dav:8080 · /a#b", QStringLiteral("http://dav:8080/a%23b")},
        {"a mixed-case host keys its session in lower case", server(RemoteScheme::sftp, QStringLiteral("Files.Example")),
         "sftp://Files.Example:22/", "sftp://files.example:22", "Files.Example", "Files.Example:22", std::nullopt},
        {"a saved name", named, "sftp://ann@h:22/srv", "sftp://ann@h:22", "Office", "ann@h:22 · /srv", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.connection.id(), c.id);
        EXPECT_EQ(c.connection.sessionKey(), c.sessionKey);
        EXPECT_EQ(c.connection.displayName(), c.displayName);
        EXPECT_EQ(c.connection.addressLine(), c.addressLine);
        EXPECT_EQ(c.connection.mountURLString(), c.mountURL);
    }
    // Brackets are removed only where present, so both spellings of an IPv6 address give the same
    // bare host.
    EXPECT_EQ(server(RemoteScheme::sftp, QStringLiteral("[fe80::1]")).bareHost(), QStringLiteral("fe80::1"));
    EXPECT_EQ(server(RemoteScheme::sftp, QStringLiteral("fe80::1")).bareHost(), QStringLiteral("fe80::1"));
    EXPECT_EQ(server(RemoteScheme::sftp, QStringLiteral("h")).bareHost(), QStringLiteral("h"));
    // The mount path gains a leading slash if it lacks one and is percent-encoded as UTF-8: ü
    // becomes %C3%BC, while ; and = stay as they are.
    EXPECT_EQ(server(RemoteScheme::davs, QStringLiteral("h"), {}, {}, QStringLiteral("Team Docs")).mountPath(), QStringLiteral("/Team%20Docs"));
    EXPECT_EQ(server(RemoteScheme::smb, QStringLiteral("h"), {}, {}, QStringLiteral("/a;b=c/ü")).mountPath(), QStringLiteral("/a;b=c/%C3%BC"));
    EXPECT_EQ(sidebarURL(server(RemoteScheme::sftp, QStringLiteral("h"), std::nullopt, QStringLiteral("ann"))).toString(QUrl::FullyEncoded),
              QStringLiteral("wrenfold-server:///sftp%3A%2F%2Fann%40h%3A22%2F"));
    EXPECT_EQ(label(RemoteScheme::davs), QStringLiteral("WebDAV (HTTPS)"));
    EXPECT_EQ(label(RemoteAuthMethod::key), QStringLiteral("SSH key"));
}

// The key is computed twice, once from the record and once from the URL made from it. The rows
// cover places where URL handling could make them differ, such as host case, IPv6 brackets, an @
// inside the user, an empty user and a default port that is written out.
TEST(RemoteConnectionStrings, ALocationKeysTheSessionOfItsServer)
{
    struct Case {
        const char *name;
        RemoteConnection connection;
    };
    const Case cases[] = {
        {"mixed-case host", server(RemoteScheme::sftp, QStringLiteral("Files.Example"))},
        {"IPv6 literal", server(RemoteScheme::sftp, QStringLiteral("[fe80::1]"), 2222)},
        {"IPv6 literal in capitals", server(RemoteScheme::ftp, QStringLiteral("[FE80::AB]"))},
        {"a user holding @", server(RemoteScheme::sftp, QStringLiteral("h"), std::nullopt, QStringLiteral("a@b"))},
        {"an empty user", server(RemoteScheme::ftps, QStringLiteral("h"), std::nullopt, QString())},
        {"default port written out", server(RemoteScheme::sftp, QStringLiteral("h"), 22)},
        {"custom port", server(RemoteScheme::ftp, QStringLiteral("h"), 2121, QStringLiteral("ann"))},
        {"sftp", server(RemoteScheme::sftp, QStringLiteral("host"), std::nullopt, QStringLiteral("me"), QStringLiteral("/home/me"))},
        {"ftp", server(RemoteScheme::ftp, QStringLiteral("host"), std::nullopt, std::nullopt, QStringLiteral("pub"))},
        {"ftps", server(RemoteScheme::ftps, QStringLiteral("host"), 990, QStringLiteral("me"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl location = c.connection.url();
        // An invalid URL ends the test here, since a key taken from it would say nothing about the
        // record.
        ASSERT_TRUE(location.isValid()) << location.errorString().toStdString();
        EXPECT_EQ(remoteServerKey(location), c.connection.sessionKey()) << location.toString().toStdString();
        // isNull() is stricter than isEmpty(): the location must carry no password part at all,
        // not even an empty one.
        EXPECT_TRUE(location.password().isNull());
    }
}
