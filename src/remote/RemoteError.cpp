#include "remote/RemoteError.h"

#include "remote/RemoteFailure.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>

namespace wf {

RemoteError::RemoteError(const RemoteError &other) = default;
RemoteError::RemoteError(RemoteError &&other) noexcept = default;
RemoteError &RemoteError::operator=(const RemoteError &other) = default;
RemoteError &RemoteError::operator=(RemoteError &&other) noexcept = default;
RemoteError::~RemoteError() = default;

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RemoteError", text);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

const char *caseName(RemoteError::Kind kind)
{
    using Kind = RemoteError::Kind;
    switch (kind) {
    case Kind::mountFailed: return "mountFailed";
    case Kind::mountServiceMissing: return "mountServiceMissing";
    case Kind::notImplementedYet: return "notImplementedYet";
    case Kind::keyFileMissing: return "keyFileMissing";
    case Kind::untrustedHostKey: return "untrustedHostKey";
    case Kind::untrustedCertificate: return "untrustedCertificate";
    case Kind::ftp: return "ftp";
    case Kind::invalidURL: return "invalidURL";
    case Kind::notConnected: return "notConnected";
    case Kind::sessionExpired: return "sessionExpired";
    case Kind::agentUnavailable: return "agentUnavailable";
    case Kind::keyUnreadable: return "keyUnreadable";
    case Kind::authenticationRejected: return "authenticationRejected";
    case Kind::unsupportedEncryption: return "unsupportedEncryption";
    case Kind::sftpStatus: return "sftpStatus";
    case Kind::network: return "network";
    case Kind::alreadyExists: return "alreadyExists";
    case Kind::localFile: return "localFile";
    case Kind::unsafeName: return "unsafeName";
    case Kind::tooDeep: return "tooDeep";
    case Kind::changedDuringCopy: return "changedDuringCopy";
    case Kind::cutShort: return "cutShort";
    case Kind::device: return "device";
    case Kind::deviceFramework: return "deviceFramework";
    case Kind::cancelled: return "cancelled";
    case Kind::other: return "other";
    }
    return "?";
}

const char *deviceCaseName(DeviceError::Kind kind)
{
    switch (kind) {
    case DeviceError::Kind::sessionFailed: return "sessionFailed";
    case DeviceError::Kind::deleteNotAllowed: return "deleteNotAllowed";
    case DeviceError::Kind::locked: return "locked";
    case DeviceError::Kind::disconnected: return "disconnected";
    case DeviceError::Kind::readOnly: return "readOnly";
    case DeviceError::Kind::notFound: return "notFound";
    case DeviceError::Kind::catalogTimeout: return "catalogTimeout";
    }
    return "?";
}

/// The trust question's text: `subject` is "The host key for <host>" or "The TLS certificate
/// for <host>".
QString trustText(const QString &subject, const QString &fingerprint, bool changed)
{
    if (changed) {
        //: A server's key or certificate differs from the trusted one; %1 is "The host key for <host>" or "The TLS certificate for <host>", %2 its fingerprint
        return QCoreApplication::translate("RemoteError",
                                           "%1 has changed:\n%2\nSomeone may be intercepting the connection, or the "
                                           "server was set up again. Check with the server's owner before you trust the new key.")
            .arg(subject, fingerprint);
    }
    //: A server's key or certificate is not trusted yet; %1 is "The host key for <host>" or "The TLS certificate for <host>", %2 its fingerprint
    return QCoreApplication::translate("RemoteError", "%1 is unknown:\n%2\nVerify it matches your server, then trust it to connect.")
        .arg(subject, fingerprint);
}

} // namespace

RemoteError RemoteError::withNumber(Kind kind, int number)
{
    RemoteError error(kind);
    error.m_number = number;
    return error;
}

RemoteError RemoteError::stoppedAnswering()
{
    RemoteError error = withNumber(Kind::network, 60);
    error.m_stall = true;
    return error;
}

RemoteError RemoteError::withPath(Kind kind, const QString &path)
{
    RemoteError error(kind);
    error.m_path = withoutPasswords(path);
    return error;
}

RemoteError RemoteError::notImplementedYet(RemoteScheme scheme)
{
    RemoteError error(Kind::notImplementedYet);
    error.m_scheme = scheme;
    return error;
}

RemoteError RemoteError::untrustedHostKey(const QString &host, const HostKey &key, bool changed)
{
    RemoteError error(Kind::untrustedHostKey);
    error.m_host = host;
    error.m_hostKey = key;
    error.m_changed = changed;
    return error;
}

RemoteError RemoteError::untrustedCertificate(const QString &host, const QString &fingerprint, bool changed,
                                              std::optional<QDateTime> expiredOn, std::optional<QString> issuedFor)
{
    RemoteError error(Kind::untrustedCertificate);
    error.m_host = host;
    error.m_fingerprint = fingerprint;
    error.m_changed = changed;
    error.m_expiredOn = std::move(expiredOn);
    error.m_issuedFor = std::move(issuedFor);
    return error;
}

RemoteError RemoteError::ftp(int code, const QString &text)
{
    RemoteError error = withNumber(Kind::ftp, code);
    error.m_text = withoutPasswords(text);
    return error;
}

RemoteError RemoteError::sftpStatus(int status, const QString &text)
{
    RemoteError error = withNumber(Kind::sftpStatus, status);
    error.m_text = withoutPasswords(text);
    return error;
}

RemoteError RemoteError::localFile(int linuxErrno, const QString &path)
{
    RemoteError error = withPath(Kind::localFile, path);
    error.m_number = linuxErrno;
    return error;
}

RemoteError RemoteError::unsafeName(const QString &name)
{
    RemoteError error(Kind::unsafeName);
    error.m_text = withoutPasswords(name);
    return error;
}

RemoteError RemoteError::cutShort(const QString &path, qint64 received, qint64 expected)
{
    RemoteError error = withPath(Kind::cutShort, path);
    error.m_received = received;
    error.m_expected = expected;
    return error;
}

RemoteError RemoteError::device(const DeviceError &device)
{
    RemoteError error(Kind::device);
    error.m_device = DeviceError{device.kind, withoutPasswords(device.detail)};
    return error;
}

RemoteError RemoteError::deviceFramework(const QString &text)
{
    RemoteError error(Kind::deviceFramework);
    error.m_text = withoutPasswords(text);
    return error;
}

RemoteError RemoteError::other(int code, const QString &text)
{
    RemoteError error = withNumber(Kind::other, code);
    error.m_text = withoutPasswords(text);
    return error;
}

QString RemoteError::fingerprint() const
{
    return m_hostKey ? m_hostKey->fingerprint() : m_fingerprint;
}

QString RemoteError::description() const
{
    switch (m_kind) {
    case Kind::mountFailed: return mountFailureText(m_number);
    case Kind::mountServiceMissing: return RemoteFailure::supportCode(*this).message;
    case Kind::notImplementedYet:
        //: A kind of server this copy of Wrenfold cannot connect to; %1 is its label ("SMB", "FTPS", …)
        return tr("Wrenfold can't connect to %1 servers here.").arg(label(m_scheme));
    case Kind::keyFileMissing:
        //: The SSH key file saved for a server cannot be read; %1 is its path
        return tr("Can't read the SSH key at %1. Check the path in the server's settings.").arg(m_path);
    case Kind::untrustedHostKey:
        //: The start of a host-key question; %1 is the server
        return trustText(tr("The host key for %1").arg(m_host), fingerprint(), m_changed);
    case Kind::untrustedCertificate:
        //: The start of a certificate question; %1 is the server
        return trustText(tr("The TLS certificate for %1").arg(m_host), fingerprint(), m_changed);
    case Kind::ftp:
        //: An FTP server's error reply; %1 is its code, %2 the server's own text
        return tr("FTP error %1: %2").arg(m_number).arg(m_text);
    case Kind::invalidURL:
        //: A server address that cannot be read
        return tr("That doesn't look like a valid server address.");
    case Kind::notConnected:
        //: A server item asked for while the server is not connected
        return tr("Not connected to the server. Reconnect and try again.");
    case Kind::sessionExpired:
        //: A server's session is gone and could not be opened again
        return tr("The connection to the server was lost. Reconnect from the sidebar to continue.");
    case Kind::agentUnavailable:
        //: SSH agent sign-in found no keys
        return tr("The SSH agent has no keys to offer. Add yours with ssh-add, or use an SSH key file.");
    case Kind::keyUnreadable:
        //: An SSH key file that could not be opened
        return tr("Couldn't read that SSH key. The passphrase may be wrong, or it is a kind of key Wrenfold doesn't support.");
    case Kind::authenticationRejected:
        //: The server refused the sign-in
        return tr("The server rejected the username, password or key.");
    case Kind::unsupportedEncryption:
        //: No encryption method in common with an SSH server
        return tr("This server only offers encryption methods Wrenfold doesn't support.");
    case Kind::other:
        return m_text.isEmpty() ? RemoteFailure::supportCode(*this).message : m_text;
    case Kind::sftpStatus:
    case Kind::network:
    case Kind::alreadyExists:
    case Kind::localFile:
    case Kind::unsafeName:
    case Kind::tooDeep:
    case Kind::changedDuringCopy:
    case Kind::cutShort:
    case Kind::device:
    case Kind::deviceFramework:
    case Kind::cancelled: return RemoteFailure::supportCode(*this).message;
    }
    return {};
}

QString RemoteError::debugDescription() const
{
    QString payload;
    switch (m_kind) {
    case Kind::mountFailed: payload = QString::number(m_number); break;
    case Kind::network: payload = QString::number(m_number) + (m_stall ? QStringLiteral(", stalled") : QString()); break;
    case Kind::mountServiceMissing:
        payload = m_number == int(MountServicePart::fuse) ? QStringLiteral("fuse") : QStringLiteral("backends");
        break;
    case Kind::notImplementedYet: payload = QStringLiteral("RemoteScheme.") + rawValue(m_scheme); break;
    case Kind::keyFileMissing:
    case Kind::alreadyExists:
    case Kind::changedDuringCopy: payload = quoted(m_path); break;
    case Kind::cutShort:
        payload = quoted(m_path) + QStringLiteral(", ") + QString::number(m_received) + QStringLiteral(", ") + QString::number(m_expected);
        break;
    case Kind::untrustedHostKey:
    case Kind::untrustedCertificate:
        payload = quoted(m_host) + QStringLiteral(", ")
            + (m_hostKey ? QStringLiteral("HostKey(%1, %2)").arg(quoted(m_hostKey->type), quoted(fingerprint()))
                         : quoted(fingerprint()))
            + QStringLiteral(", changed: ") + (m_changed ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case Kind::ftp:
    case Kind::sftpStatus:
    case Kind::other: payload = QString::number(m_number) + QStringLiteral(", ") + quoted(m_text); break;
    case Kind::localFile: payload = QString::number(m_number) + QStringLiteral(", ") + quoted(m_path); break;
    case Kind::unsafeName:
    case Kind::deviceFramework: payload = quoted(m_text); break;
    case Kind::device:
        payload = QStringLiteral("DeviceError.") + QLatin1StringView(deviceCaseName(m_device->kind));
        if (!m_device->detail.isEmpty())
            payload += QLatin1Char('(') + quoted(m_device->detail) + QLatin1Char(')');
        break;
    case Kind::invalidURL:
    case Kind::notConnected:
    case Kind::sessionExpired:
    case Kind::agentUnavailable:
    case Kind::keyUnreadable:
    case Kind::authenticationRejected:
    case Kind::unsupportedEncryption:
    case Kind::tooDeep:
    case Kind::cancelled: return QStringLiteral("RemoteError.") + QLatin1StringView(caseName(m_kind));
    }
    return QStringLiteral("RemoteError.") + QLatin1StringView(caseName(m_kind)) + QLatin1Char('(') + payload + QLatin1Char(')');
}

QString RemoteError::mountFailureText(int number)
{
    switch (number) {
    case 2:
        //: A share could not be mounted: no such server or share
        return tr("The server or share wasn't found.");
    case 13:
    case 77:
    case 80:
        //: A share could not be mounted: the sign-in failed
        return tr("Couldn't authenticate. Check the username and password.");
    case 60:
        //: A share could not be mounted: the server did not answer
        return tr("The server didn't respond. Check the address and that you're on the same network.");
    case 61:
        //: A share could not be mounted: the server refused the connection
        return tr("The server refused the connection.");
    case 64:
    case 65:
        //: A share could not be mounted: the server cannot be reached
        return tr("Can't reach that server.");
    default:
        //: A share could not be mounted for another reason; %1 is the error number
        return tr("Couldn't connect to the server (error %1).").arg(number);
    }
}

QString RemoteError::withoutPasswords(const QString &text)
{
    if (!text.contains(QLatin1String("://")))
        return text;
    // Done on the text rather than through QUrl::RemovePassword, so that a URL QUrl refuses (a
    // password holding a bare "/" or a blank) loses its password too. When unsure where the user
    // part ends, more is cut rather than less: the detail is copied and sent to others.
    static const QRegularExpression urlPattern(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://\S*)"));
    QString result;
    qsizetype done = 0;
    QRegularExpressionMatchIterator matches = urlPattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString url = match.captured();
        const qsizetype start = url.indexOf(QLatin1String("://")) + 3;
        qsizetype authorityEnd = url.size();
        for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
            const qsizetype at = url.indexOf(end, start);
            if (at >= 0)
                authorityEnd = std::min(authorityEnd, at);
        }
        qsizetype at = url.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
        qsizetype colon = at >= start ? url.indexOf(QLatin1Char(':'), start) : -1;
        if (at < start) {
            // No user part before the first "/": unless what follows a ":" there is a port, the
            // "/" may belong to a password that goes on to an "@".
            at = url.lastIndexOf(QLatin1Char('@'));
            colon = url.indexOf(QLatin1Char(':'), start);
            bool port = colon >= start && colon < authorityEnd;
            for (qsizetype i = colon + 1; port && i < authorityEnd; ++i)
                port = url.at(i).isDigit();
            if (colon < start || colon >= authorityEnd || port)
                colon = -1;
        }
        result += text.mid(done, match.capturedStart() - done);
        if (colon >= start && colon < at)
            result += url.left(colon) + url.mid(at);
        else
            result += url;
        done = match.capturedEnd();
    }
    return result + text.mid(done);
}

} // namespace wf
