#include "model/DeviceError.h"
#include "model/locations/RemoteConnection.h"
#include "platform/PosixError.h"
#include "remote/HostKey.h"
#include "remote/RemoteError.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace wf;

namespace {

using Culprit = RemoteFailure::Culprit;
using Suggestion = RemoteFailure::Suggestion;

const HostKey kKey{QStringLiteral("ssh-ed25519"), QByteArrayLiteral("a public-key blob as the server sent it")};

RemoteConnection server(RemoteScheme scheme, const QString &host, std::optional<int> port = std::nullopt)
{
    RemoteConnection connection;
    connection.scheme = scheme;
    connection.host = host;
    connection.port = port;
    connection.path = QStringLiteral("/");
    return connection;
}

QString network(int linuxErrno)
{
    return RemoteFailure::oneLine(RemoteError::network(platform::darwinErrorNumber(linuxErrno)));
}

} // namespace

TEST(RemoteSupportCode, EveryCaseHasItsCodeAndMessage)
{
    struct Case {
        const char *name;
        RemoteError error;
        QString code;
        QString message;
    };
    const QString generic = QStringLiteral("The operation couldn't be completed.");
    const QString signIn = QStringLiteral("The server needs you to sign in again. Check the username and password.");
    const QString notUnderstood = QStringLiteral("The server didn't understand the request.");
    const QString reported = QStringLiteral("The server reported an error.");
    const QString refused = QStringLiteral("The server refused the request.");
    const QString lost = QStringLiteral("The connection to the server was lost.");
    const Case cases[] = {
        {"mount failed", RemoteError::mountFailed(2), "WF-MNT-001", "Couldn't mount the share."},
        {"not implemented", RemoteError::notImplementedYet(RemoteScheme::smb), "WF-NA-001", "Wrenfold can't connect to servers of this kind here."},
        {"key file missing", RemoteError::keyFileMissing(QStringLiteral("~/.ssh/id")), "WF-SSH-002",
         "Can't read the SSH key file. Check the path in the server's settings."},
        {"unknown host key", RemoteError::untrustedHostKey(QStringLiteral("h"), kKey), "WF-SSH-001",
         "The server's identity (host key) isn't trusted yet."},
        {"changed host key", RemoteError::untrustedHostKey(QStringLiteral("h"), kKey, true), "WF-SSH-005",
         "The server's identity (host key) has changed."},
        {"unknown certificate", RemoteError::untrustedCertificate(QStringLiteral("h"), QStringLiteral("AB:CD")), "WF-TLS-001",
         "The server's certificate isn't trusted yet."},
        {"changed certificate", RemoteError::untrustedCertificate(QStringLiteral("h"), QStringLiteral("AB:CD"), true), "WF-TLS-002",
         "The server's certificate has changed."},
        {"FTP 331", RemoteError::ftp(331, QStringLiteral("Password required")), "WF-FTP-331", reported},
        {"FTP 421", RemoteError::ftp(421, QStringLiteral("Bye")), "WF-FTP-421", "The server closed the connection."},
        {"FTP 425", RemoteError::ftp(425, {}), "WF-FTP-425", "The data connection failed. Try again."},
        {"FTP 450", RemoteError::ftp(450, {}), "WF-FTP-450", "The file is in use on the server. Try again in a moment."},
        {"FTP 451", RemoteError::ftp(451, {}), "WF-FTP-451", "The server ran into a problem of its own. Try again."},
        {"FTP 452", RemoteError::ftp(452, {}), "WF-FTP-452", "The server is out of space."},
        {"FTP 500", RemoteError::ftp(500, {}), "WF-FTP-500", notUnderstood},
        {"FTP 503", RemoteError::ftp(503, {}), "WF-FTP-503", notUnderstood},
        {"FTP 522", RemoteError::ftp(522, {}), "WF-FTP-522",
         "This server only accepts transfers that reuse the secure session, and it refused the session Wrenfold offered. Ask "
         "the server's owner to turn off “require session reuse”, or use SFTP."},
        {"FTP 530", RemoteError::ftp(530, QStringLiteral("Login incorrect.")), "WF-FTP-530", signIn},
        {"FTP 534", RemoteError::ftp(534, QStringLiteral("AUTH TLS refused")), "WF-FTP-534",
         "This server doesn't offer TLS on this port. Switch Encryption to Plain, or check the port."},
        {"FTP 550", RemoteError::ftp(550, {}), "WF-FTP-550", "The server didn’t allow it. The item may be missing, protected or in use."},
        {"FTP 552", RemoteError::ftp(552, {}), "WF-FTP-552", "The server is out of space."},
        {"FTP 553", RemoteError::ftp(553, {}), "WF-FTP-553",
         "The server wouldn’t write to that file. It may be read-only, or the name isn’t allowed there."},
        {"FTP 999", RemoteError::ftp(999, {}), "WF-FTP-999", reported},
        {"FTP without a reply", RemoteError::ftp(-1, {}), "WF-FTP--1", reported},
        {"invalid URL", RemoteError::invalidURL(), "WF-CFG-001", "That doesn't look like a valid server address."},
        {"not connected", RemoteError::notConnected(), "WF-NET-002", "Not connected to the server."},
        {"session expired", RemoteError::sessionExpired(), "WF-NET-003", "The connection was lost. Reconnect from the sidebar to continue."},
        {"agent", RemoteError::agentUnavailable(), "WF-AUTH-001", "The SSH agent has no keys to offer."},
        {"key unreadable", RemoteError::keyUnreadable(), "WF-SSH-003", "Couldn't read that SSH key — wrong passphrase or unsupported type."},
        {"rejected", RemoteError::authenticationRejected(), "WF-AUTH-002", "The server rejected the username, password or key."},
        {"encryption", RemoteError::unsupportedEncryption(), "WF-SSH-004", "This server only offers encryption methods Wrenfold doesn't support."},
        {"SFTP 0", RemoteError::sftpStatus(0, {}), "WF-SFTP-0", refused},
        {"SFTP 1", RemoteError::sftpStatus(1, {}), "WF-SFTP-1", refused},
        {"SFTP 2", RemoteError::sftpStatus(2, QStringLiteral("No such file")), "WF-SFTP-2", "That item is no longer on the server."},
        {"SFTP 3", RemoteError::sftpStatus(3, {}), "WF-SFTP-3", "The server doesn't let this account do that here."},
        {"SFTP 4", RemoteError::sftpStatus(4, {}), "WF-SFTP-4",
         "The server couldn’t do that. The disk may be full, the folder may not be empty, or the name may be taken."},
        {"SFTP 5", RemoteError::sftpStatus(5, {}), "WF-SFTP-5", refused},
        {"SFTP 6", RemoteError::sftpStatus(6, {}), "WF-SFTP-7", lost},
        {"SFTP 7", RemoteError::sftpStatus(7, {}), "WF-SFTP-7", lost},
        {"SFTP 8", RemoteError::sftpStatus(8, {}), "WF-SFTP-8", "This server can’t do that."},
        {"SFTP 31", RemoteError::sftpStatus(31, {}), "WF-SFTP-31", refused},
        {"already exists", RemoteError::alreadyExists(QStringLiteral("/srv/a")), "WF-FS-001", "Something with that name is already there."},
        {"local EEXIST", RemoteError::localFile(EEXIST, QStringLiteral("/tmp/a")), "WF-FS-001", "Something with that name is already there."},
        {"local ENOSPC", RemoteError::localFile(ENOSPC, QStringLiteral("/tmp/a")), "WF-ERR-28",
         platform::PosixError::fromErrno(ENOSPC).description + u'.'},
        {"local EACCES", RemoteError::localFile(EACCES, QStringLiteral("/tmp/a")), "WF-ERR-13",
         platform::PosixError::fromErrno(EACCES).description + u'.'},
        {"local ENOTEMPTY, in Darwin numbers", RemoteError::localFile(ENOTEMPTY, QStringLiteral("/tmp/a")), "WF-ERR-66",
         platform::PosixError::fromErrno(ENOTEMPTY).description + u'.'},
        {"unsafe name", RemoteError::unsafeName(QStringLiteral("..")), "WF-FS-002",
         "The server gave a name that can’t be used on this computer: “..”."},
        {"too deep", RemoteError::tooDeep(), "WF-FS-003", "The folder is nested too deeply to copy."},
        {"changed during copy", RemoteError::changedDuringCopy(QStringLiteral("/srv/a")), "WF-FS-004",
         "The original changed while it was copied, so it was kept."},
        {"device locked", RemoteError::device(DeviceError::locked()), "WF-DEV-001", "Unlock the device to see its photos."},
        {"device disconnected", RemoteError::device(DeviceError::disconnected()), "WF-DEV-001", "The device is not connected."},
        {"device read-only", RemoteError::device(DeviceError::readOnly()), "WF-DEV-001", "Photos on the device can only be copied, not changed."},
        {"device item gone", RemoteError::device(DeviceError::notFound()), "WF-DEV-001", "That item is no longer on the device."},
        {"device slow catalog", RemoteError::device(DeviceError::catalogTimeout()), "WF-DEV-001",
         "The device took too long to list its photos. Try again."},
        {"device session", RemoteError::device(DeviceError::sessionFailed(QStringLiteral("busy"))), "WF-DEV-001",
         "The device did not open its photos: busy"},
        {"device delete", RemoteError::device(DeviceError::deleteNotAllowed(QStringLiteral("iPhone"))), "WF-DEV-001",
         "iCloud Photos is on, so this iPhone only lets you delete photos on the iPhone itself. Copying still works."},
        {"device backend", RemoteError::deviceFramework(QStringLiteral("The camera went away.")), "WF-DEV-002", "The camera went away."},
        {"network ECONNRESET", RemoteError::network(platform::darwinErrorNumber(ECONNRESET)), "WF-NET-54", lost},
        {"network ETIMEDOUT", RemoteError::network(platform::darwinErrorNumber(ETIMEDOUT)), "WF-NET-60", "The server didn't respond in time."},
        {"stall of an open connection", RemoteError::stoppedAnswering(), "WF-NET-60", "The server stopped answering."},
        {"network ECONNREFUSED", RemoteError::network(platform::darwinErrorNumber(ECONNREFUSED)), "WF-NET-61", "The server refused the connection."},
        {"network EHOSTUNREACH", RemoteError::network(platform::darwinErrorNumber(EHOSTUNREACH)), "WF-NET-65",
         "Can't reach the server. Check the address and your network."},
        {"network EACCES", RemoteError::network(platform::darwinErrorNumber(EACCES)), "WF-NET-13",
         "Authentication failed. Check the username and password."},
        {"network ENOENT", RemoteError::network(2), "WF-NET-2", "The folder or file wasn't found on the server."},
        {"network, any other", RemoteError::network(platform::darwinErrorNumber(EPROTO)), "WF-NET-100", "A network error occurred."},
        {"cancelled", RemoteError::cancelled(), "WF-ERR-89", "The operation was cancelled."},
        {"other", RemoteError::other(-1001, QStringLiteral("timed out")), "WF-ERR--1001", generic},
    };
    static const QRegularExpression form(QStringLiteral(R"(^WF-(AUTH|NA|CFG|SSH|TLS|FTP|SFTP|NET|MNT|FS|DEV|ERR)-(-?[0-9]+)$)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RemoteFailure::Support support = RemoteFailure::supportCode(c.error);
        EXPECT_EQ(support.code, c.code);
        EXPECT_EQ(support.message, c.message);
        EXPECT_TRUE(form.match(support.code).hasMatch()) << support.code.toStdString();
        EXPECT_EQ(RemoteFailure::oneLine(c.error), c.message + QStringLiteral(" (") + c.code + u')');
        EXPECT_FALSE(c.error.description().isEmpty());
    }
    EXPECT_NE(RemoteFailure::supportCode(RemoteError::notConnected()).code, RemoteFailure::supportCode(RemoteError::network(2)).code);
}

TEST(RemoteSupportCode, LinuxErrorNumbersReadAsTheirDarwinCodes)
{
    EXPECT_EQ(network(ECONNRESET), QStringLiteral("The connection to the server was lost. (WF-NET-54)"));
    EXPECT_EQ(network(ETIMEDOUT), QStringLiteral("The server didn't respond in time. (WF-NET-60)"));
    EXPECT_EQ(network(ECONNREFUSED), QStringLiteral("The server refused the connection. (WF-NET-61)"));
    EXPECT_EQ(network(EHOSTUNREACH), QStringLiteral("Can't reach the server. Check the address and your network. (WF-NET-65)"));
    EXPECT_EQ(network(EACCES), QStringLiteral("Authentication failed. Check the username and password. (WF-NET-13)"));
    EXPECT_EQ(RemoteFailure::oneLine(RemoteError::localFile(ENOSPC, QStringLiteral("/tmp/x"))),
              QStringLiteral("No space left on device. (WF-ERR-28)"));
}

TEST(RemoteSupportCode, AFailedConnectNamesItsNumber)
{
    struct Case {
        const char *name;
        QList<int> attempts;
        bool timedOut;
        bool nameNotFound;
        int number;
    };
    const Case cases[] = {
        {"a name that does not resolve", {ECONNREFUSED}, true, true, 65},
        {"the first attempt's error, mapped", {ECONNREFUSED, ETIMEDOUT}, true, false, 61},
        {"a reset first", {ECONNRESET}, false, false, 54},
        {"only time-outs", {}, true, false, 60},
        {"nothing at all", {}, false, false, 65},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoteFailure::connectFailureNumber(c.attempts, c.timedOut, c.nameNotFound), c.number) << c.name;
}

TEST(RemoteFailureMake, TheFullFailureOfEachKind)
{
    struct Case {
        const char *name;
        RemoteError error;
        RemoteConnection connection;
        RemoteFailure expected;
    };
    const QString tryAgain = QStringLiteral("Try again. If it keeps failing, copy the detail below.");
    const RemoteConnection ftp = server(RemoteScheme::ftp, QStringLiteral("files.example"));
    const RemoteConnection ftps = server(RemoteScheme::ftps, QStringLiteral("files.example"));
    const RemoteConnection sftp = server(RemoteScheme::sftp, QStringLiteral("h"), 2222);
    const RemoteConnection dav = server(RemoteScheme::webdav, QStringLiteral("dav.example"));
    const RemoteConnection smb = server(RemoteScheme::smb, QStringLiteral("nas"));
    RemoteConnection keyed = sftp;
    keyed.authMethod = RemoteAuthMethod::key;
    const int refused = platform::darwinErrorNumber(ECONNREFUSED);
    const int timedOut = platform::darwinErrorNumber(ETIMEDOUT);
    const Case cases[] = {
        {"FTP 530", RemoteError::ftp(530, QStringLiteral("Login incorrect.")), ftp,
         {"The server rejected the username or password.", "Check both. Some servers accept “anonymous” with any password.",
          "FTP 530 Login incorrect.", "WF-FTP-530", Culprit::password, std::nullopt}},
        {"FTP 550", RemoteError::ftp(550, QStringLiteral("No such directory")), ftp,
         {"The server didn’t allow it. The item may be missing, protected or in use.", tryAgain, "FTP 550 No such directory",
          "WF-FTP-550", Culprit::path, std::nullopt}},
        {"FTP 331", RemoteError::ftp(331, QStringLiteral("Password required")), ftp,
         {"The server reported an error.", tryAgain, "FTP 331 Password required", "WF-FTP-331", std::nullopt, std::nullopt}},
        {"FTP 999", RemoteError::ftp(999, QStringLiteral("?")), ftp,
         {"The server reported an error.", tryAgain, "FTP 999 ?", "WF-FTP-999", std::nullopt, std::nullopt}},
        {"FTPS refused to secure", RemoteError::ftp(534, QStringLiteral("AUTH TLS refused")), ftps,
         {"This server doesn't offer TLS on this port. Switch Encryption to Plain, or check the port.", tryAgain,
          "FTP 534 AUTH TLS refused", "WF-FTP-534", std::nullopt, std::nullopt}},
        {"refused on plain FTP", RemoteError::network(refused), ftp,
         {"files.example refused the connection on port 21.", "The service may be off, or it listens on a different port.",
          "RemoteError.network(61)", "WF-NET-61", Culprit::port, Suggestion::useTLS}},
        {"refused on FTPS", RemoteError::network(refused), ftps,
         {"files.example refused the connection on port 21.", "The service may be off, or it listens on a different port.",
          "RemoteError.network(61)", "WF-NET-61", Culprit::port, std::nullopt}},
        {"refused on SFTP", RemoteError::network(refused), sftp,
         {"h refused the connection on port 2222.", "The service may be off, or it listens on a different port.",
          "RemoteError.network(61)", "WF-NET-61", Culprit::port, std::nullopt}},
        {"WebDAV time-out", RemoteError::network(timedOut), dav,
         {"dav.example didn't respond on port 80.",
          "The address resolved but nothing answered in time. Check that the service is running there, or try another port.",
          "RemoteError.network(60)", "WF-NET-60", Culprit::host, Suggestion::useHTTPS}},
        {"mount error 2", RemoteError::mountFailed(2), smb,
         {"The folder or share wasn't found on nas.",
          "Check the share or path name. On Windows it's the share name set in Sharing, not the folder path.", "Mount status 2",
          "WF-MNT-001", Culprit::path, std::nullopt}},
        {"mount error 17", RemoteError::mountFailed(17), smb,
         {"The connection to nas failed.", tryAgain, "Mount status 17", "WF-MNT-001", Culprit::host, std::nullopt}},
        {"a name that does not resolve", RemoteError::network(RemoteFailure::connectFailureNumber({}, false, true)), sftp,
         {"Can't reach h.", "Check the address and that both machines are on the same network or VPN.", "RemoteError.network(65)",
          "WF-NET-65", Culprit::host, std::nullopt}},
        {"refused sign-in", RemoteError::network(13), sftp,
         {"The server rejected the username or password.",
          "Check both. Accounts without a password can't be reached over the network.", "RemoteError.network(13)", "WF-NET-13",
          Culprit::password, std::nullopt}},
        {"key file missing", RemoteError::keyFileMissing(QStringLiteral("/home/ann/.ssh/id")), keyed,
         {"Can't read the SSH key at /home/ann/.ssh/id.", "Check the path, or choose the key file again.",
          "RemoteError.keyFileMissing(\"/home/ann/.ssh/id\")", "WF-SSH-002", Culprit::key, std::nullopt}},
        {"invalid URL", RemoteError::invalidURL(), sftp,
         {"That's not a valid server address.", "Enter a host name or IP address, optionally with a port or a share.",
          "RemoteError.invalidURL", "WF-CFG-001", Culprit::host, std::nullopt}},
        {"session expired", RemoteError::sessionExpired(), sftp,
         {"The connection was lost.", "Reconnect to continue.", "RemoteError.sessionExpired", "WF-NET-003", std::nullopt, std::nullopt}},
        {"agent without keys", RemoteError::agentUnavailable(), sftp,
         {"The SSH agent has no keys to offer.", "Add your key to it with ssh-add, or use a password or an SSH key file.",
          "RemoteError.agentUnavailable", "WF-AUTH-001", std::nullopt, Suggestion::usePassword}},
        {"key unreadable", RemoteError::keyUnreadable(), keyed,
         {"Couldn't read that SSH key.",
          "Wrong passphrase, or an unsupported key type. Ed25519, ECDSA and RSA keys in OpenSSH format are supported.",
          "RemoteError.keyUnreadable", "WF-SSH-003", Culprit::password, std::nullopt}},
        {"rejected key", RemoteError::authenticationRejected(), keyed,
         {"The server rejected the credentials.", "Check the username and that this key is authorized on the server.",
          "RemoteError.authenticationRejected", "WF-AUTH-002", Culprit::key, std::nullopt}},
        {"rejected SFTP password", RemoteError::authenticationRejected(), sftp,
         {"The server rejected the credentials.",
          "Check the username and password. If they are right, this server may only accept the password through an "
          "interactive prompt: use an SSH key instead.",
          "RemoteError.authenticationRejected", "WF-AUTH-002", Culprit::password, std::nullopt}},
        {"rejected FTP password", RemoteError::authenticationRejected(), ftp,
         {"The server rejected the credentials.", "Check the username and password.", "RemoteError.authenticationRejected",
          "WF-AUTH-002", Culprit::password, std::nullopt}},
        {"old encryption", RemoteError::unsupportedEncryption(), sftp,
         {"This server only offers encryption Wrenfold doesn't support.",
          "It is probably very old. Updating its SSH software, or enabling newer ciphers on it, will let Wrenfold connect.",
          "RemoteError.unsupportedEncryption", "WF-SSH-004", Culprit::host, std::nullopt}},
        {"a full local disk keeps the start value", RemoteError::localFile(ENOSPC, QStringLiteral("/tmp/x")), sftp,
         {"No space left on device.", tryAgain, "RemoteError.localFile(28, \"/tmp/x\")", "WF-ERR-28", std::nullopt, std::nullopt}},
        {"a local permission error is no sign-in failure", RemoteError::localFile(EACCES, QStringLiteral("/tmp/x")), sftp,
         {platform::PosixError::fromErrno(EACCES).description + u'.', tryAgain, "RemoteError.localFile(13, \"/tmp/x\")",
          "WF-ERR-13", std::nullopt, std::nullopt}},
        {"SFTP status", RemoteError::sftpStatus(2, QStringLiteral("No such file")), sftp,
         {"That item is no longer on the server.", tryAgain, "RemoteError.sftpStatus(2, \"No such file\")", "WF-SFTP-2",
          std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RemoteFailure failure = RemoteFailure::make(c.error, c.connection);
        EXPECT_EQ(failure.title, c.expected.title);
        EXPECT_EQ(failure.advice, c.expected.advice);
        EXPECT_EQ(failure.technical, c.expected.technical);
        EXPECT_EQ(failure.code, c.expected.code);
        EXPECT_EQ(failure.culprit, c.expected.culprit);
        EXPECT_EQ(failure.suggestion, c.expected.suggestion);
        EXPECT_EQ(failure, c.expected);
    }
    EXPECT_EQ(title(Suggestion::usePassword), QStringLiteral("Use password"));
    EXPECT_EQ(title(Suggestion::useTLS), QStringLiteral("Try TLS"));
    EXPECT_EQ(title(Suggestion::useHTTPS), QStringLiteral("Try HTTPS"));
}

TEST(RemoteFailureMake, TheTechnicalDetailIsOneLineOfAtMost240Characters)
{
    const RemoteConnection sftp = server(RemoteScheme::sftp, QStringLiteral("h"));
    const QString prefix = QStringLiteral("RemoteError.other(7, \"");
    const QString suffix = QStringLiteral("\")");
    const auto detailOf = [&](const QString &text) { return RemoteFailure::make(RemoteError::other(7, text), sftp).technical; };
    const QString exact = QString(240 - prefix.size() - suffix.size(), u'x');
    ASSERT_EQ((prefix + exact + suffix).size(), 240);
    EXPECT_EQ(detailOf(exact), prefix + exact + suffix) << "240 characters stay whole";
    EXPECT_EQ(detailOf(exact + u'y'), (prefix + exact + u'y' + suffix).left(240) + QStringLiteral("…"));
    EXPECT_EQ(detailOf(QStringLiteral("first\nsecond\nthird")), QStringLiteral("RemoteError.other(7, \"first"));
}

TEST(RemoteFailureMake, FailuresDifferingOnlyInTheirSuggestionDiffer)
{
    const RemoteFailure a = RemoteFailure::make(RemoteError::network(61), server(RemoteScheme::ftp, QStringLiteral("h")));
    RemoteFailure b = a;
    ASSERT_EQ(a, b);
    b.suggestion.reset();
    EXPECT_NE(a, b);
    b.suggestion = Suggestion::useHTTPS;
    EXPECT_NE(a, b);
    RemoteFailure c = a;
    c.culprit = Culprit::host;
    EXPECT_NE(a, c);
}

TEST(RemoteError, NoPasswordReachesItsTexts)
{
    struct Case {
        const char *name;
        QString text;
        QString clean;
    };
    const Case cases[] = {
        {"a plain URL", QStringLiteral("open sftp://ann:s3cret@h/x failed"), QStringLiteral("open sftp://ann@h/x failed")},
        {"with a port", QStringLiteral("ftp://ann:s3cret@h:2121/pub"), QStringLiteral("ftp://ann@h:2121/pub")},
        {"a slash inside the password", QStringLiteral("sftp://ann:s3/cret@h/x"), QStringLiteral("sftp://ann@h/x")},
        {"an @ inside the password", QStringLiteral("sftp://ann:s3@cret@h/x"), QStringLiteral("sftp://ann@h/x")},
        {"two URLs", QStringLiteral("sftp://a:p1@h1/ to ftp://b:p2@h2/"), QStringLiteral("sftp://a@h1/ to ftp://b@h2/")},
        {"no password", QStringLiteral("sftp://ann@h:22/x"), QStringLiteral("sftp://ann@h:22/x")},
        {"a port and an @ in the path", QStringLiteral("sftp://h:22/a@b"), QStringLiteral("sftp://h:22/a@b")},
        {"no URL", QStringLiteral("user:pass@host"), QStringLiteral("user:pass@host")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoteError::withoutPasswords(c.text), c.clean) << c.name;

    const RemoteError error = RemoteError::other(5, QStringLiteral("could not open sftp://ann:s3cret@h/x"));
    const RemoteFailure failure = RemoteFailure::make(error, server(RemoteScheme::sftp, QStringLiteral("h")));
    for (const QString &text : {error.description(), error.debugDescription(), failure.technical, failure.title, RemoteFailure::oneLine(error)}) {
        EXPECT_FALSE(text.contains(QStringLiteral("s3cret"))) << text.toStdString();
    }
    EXPECT_EQ(failure.technical, QStringLiteral("RemoteError.other(5, \"could not open sftp://ann@h/x\")"));
    EXPECT_FALSE(RemoteError::ftp(530, QStringLiteral("ftp://u:s3cret@h"))
                     .description()
                     .contains(QStringLiteral("s3cret")));
}

TEST(RemoteError, TrustQuestionsShowTheFingerprintAndSayWhenItChanged)
{
    const QString fingerprint = kKey.fingerprint();
    EXPECT_EQ(RemoteError::untrustedHostKey(QStringLiteral("h"), kKey).description(),
              QStringLiteral("The host key for h is unknown:\n") + fingerprint
                  + QStringLiteral("\nVerify it matches your server, then trust it to connect."));
    EXPECT_EQ(RemoteError::untrustedHostKey(QStringLiteral("h"), kKey, true).description(),
              QStringLiteral("The host key for h has changed:\n") + fingerprint
                  + QStringLiteral("\nSomeone may be intercepting the connection, or the server was set up again. Check with "
                                   "the server's owner before you trust the new key."));
    EXPECT_EQ(RemoteError::untrustedCertificate(QStringLiteral("h"), QStringLiteral("AB:CD"), true).description(),
              QStringLiteral("The TLS certificate for h has changed:\nAB:CD\nSomeone may be intercepting the connection, or "
                             "the server was set up again. Check with the server's owner before you trust the new key."));
    EXPECT_EQ(RemoteError::untrustedCertificate(QStringLiteral("h"), QStringLiteral("AB:CD")).description(),
              QStringLiteral("The TLS certificate for h is unknown:\nAB:CD\nVerify it matches your server, then trust it to connect."));
    EXPECT_NE(RemoteError::untrustedHostKey(QStringLiteral("h"), kKey), RemoteError::untrustedHostKey(QStringLiteral("h"), kKey, true));
}

TEST(RemoteError, TextsOfTheConnectionErrors)
{
    struct Case {
        const char *name;
        RemoteError error;
        QString text;
    };
    const Case cases[] = {
        {"mount 2", RemoteError::mountFailed(2), "The server or share wasn't found."},
        {"mount 13", RemoteError::mountFailed(13), "Couldn't authenticate. Check the username and password."},
        {"mount 77", RemoteError::mountFailed(77), "Couldn't authenticate. Check the username and password."},
        {"mount 80", RemoteError::mountFailed(80), "Couldn't authenticate. Check the username and password."},
        {"mount 60", RemoteError::mountFailed(60), "The server didn't respond. Check the address and that you're on the same network."},
        {"mount 61", RemoteError::mountFailed(61), "The server refused the connection."},
        {"mount 64", RemoteError::mountFailed(64), "Can't reach that server."},
        {"mount 65", RemoteError::mountFailed(65), "Can't reach that server."},
        {"mount 17", RemoteError::mountFailed(17), "Couldn't connect to the server (error 17)."},
        {"not implemented", RemoteError::notImplementedYet(RemoteScheme::davs), "Wrenfold can't connect to WebDAV (HTTPS) servers here."},
        {"key file", RemoteError::keyFileMissing(QStringLiteral("~/k")), "Can't read the SSH key at ~/k. Check the path in the server's settings."},
        {"FTP", RemoteError::ftp(550, QStringLiteral("Permission denied.")), "FTP error 550: Permission denied."},
        {"not connected", RemoteError::notConnected(), "Not connected to the server. Reconnect and try again."},
        {"session expired", RemoteError::sessionExpired(), "The connection to the server was lost. Reconnect from the sidebar to continue."},
        {"agent", RemoteError::agentUnavailable(), "The SSH agent has no keys to offer. Add yours with ssh-add, or use an SSH key file."},
        {"key unreadable", RemoteError::keyUnreadable(),
         "Couldn't read that SSH key. The passphrase may be wrong, or it is a kind of key Wrenfold doesn't support."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.error.description(), c.text) << c.name;
}

TEST(HostKey, FingerprintIsWhatSshKeygenPrints)
{
    // An OpenSSH public key line, and what `ssh-keygen -l` says of it.
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString keyFile = dir.filePath(QStringLiteral("key"));
    const test::ProcessResult made = test::run(QStringLiteral("ssh-keygen"),
        {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(), QStringLiteral("-f"), keyFile});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    QFile publicKey(keyFile + QStringLiteral(".pub"));
    ASSERT_TRUE(publicKey.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = publicKey.readAll().trimmed().split(' ');
    ASSERT_GE(fields.size(), 2);
    const HostKey key{QString::fromLatin1(fields[0]), QByteArray::fromBase64(fields[1])};
    const test::ProcessResult listed = test::run(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-f"), keyFile + QStringLiteral(".pub")});
    ASSERT_EQ(listed.exitCode, 0);
    const QString printed = QString::fromUtf8(listed.out).split(u' ').value(1);
    EXPECT_EQ(key.fingerprint(), printed);
    EXPECT_TRUE(key.fingerprint().startsWith(QStringLiteral("SHA256:")));
    EXPECT_FALSE(key.fingerprint().contains(u'='));
}

TEST(DroppedConnection, OnlyALostConnectionAsksForAFreshSession)
{
    struct Case {
        const char *name;
        RemoteError error;
        bool dropped;
    };
    const Case cases[] = {
        {"cancelled", RemoteError::cancelled(), false},
        {"SFTP no such file", RemoteError::sftpStatus(2, {}), false},
        {"SFTP no connection", RemoteError::sftpStatus(6, {}), true},
        {"SFTP connection lost", RemoteError::sftpStatus(7, {}), true},
        {"already exists", RemoteError::alreadyExists(QStringLiteral("/a")), false},
        {"local file", RemoteError::localFile(ENOSPC, QStringLiteral("/a")), false},
        {"unsafe name", RemoteError::unsafeName(QStringLiteral("a/b")), false},
        {"too deep", RemoteError::tooDeep(), false},
        {"changed during copy", RemoteError::changedDuringCopy(QStringLiteral("/a")), false},
        {"FTP 421", RemoteError::ftp(421, {}), true},
        {"FTP 530", RemoteError::ftp(530, {}), true},
        {"FTP without a reply", RemoteError::ftp(-1, {}), true},
        {"FTP 550", RemoteError::ftp(550, {}), false},
        {"not connected", RemoteError::notConnected(), true},
        {"session expired", RemoteError::sessionExpired(), true},
        {"mount failed", RemoteError::mountFailed(61), false},
        {"not implemented", RemoteError::notImplementedYet(RemoteScheme::smb), false},
        {"key file missing", RemoteError::keyFileMissing(QStringLiteral("k")), false},
        {"host key", RemoteError::untrustedHostKey(QStringLiteral("h"), kKey), false},
        {"certificate", RemoteError::untrustedCertificate(QStringLiteral("h"), QStringLiteral("f")), false},
        {"invalid URL", RemoteError::invalidURL(), false},
        {"agent", RemoteError::agentUnavailable(), false},
        {"key unreadable", RemoteError::keyUnreadable(), false},
        {"rejected", RemoteError::authenticationRejected(), false},
        {"encryption", RemoteError::unsupportedEncryption(), false},
        {"network", RemoteError::network(54), true},
        {"device", RemoteError::device(DeviceError::disconnected()), true},
        {"device backend", RemoteError::deviceFramework(QStringLiteral("x")), true},
        {"other", RemoteError::other(-1001, QStringLiteral("x")), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isDroppedConnection(c.error), c.dropped) << c.name;
}
