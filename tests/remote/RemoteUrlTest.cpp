#include "remote/RemoteConnection.h"
#include "remote/RemoteScheme.h"
#include "remote/RemoteUrl.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(RemoteScheme, ReadsTypedSchemes)
{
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
    EXPECT_EQ(remoteSchemeFromRawValue(rawValue(RemoteScheme::davs)), RemoteScheme::davs);
}

TEST(RemoteUrl, InAppLocationsAndTheirServerKeys)
{
    struct Case {
        const char *url;
        bool inApp;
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
        RemoteConnection connection;
        QString sessionKey;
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
    EXPECT_EQ(remoteServerKey(QUrl(QStringLiteral("sftp://me@host.example/home/me/docs"))), saved.sessionKey());
}
