#include "remote/RemoteFailure.h"

#include "platform/ByteCountFormatter.h"
#include "platform/PosixError.h"

#include <QtCore/QCoreApplication>

#include <cerrno>

namespace wf {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RemoteFailure", text);
}

RemoteFailure::Support fixed(const char *code, const QString &message)
{
    return {QLatin1StringView(code), message};
}

RemoteFailure::Support numbered(const char *area, int number, const QString &message)
{
    return {QStringLiteral("WF-%1-%2").arg(QLatin1StringView(area)).arg(number), message};
}

RemoteFailure::Support sftpStatusCode(int status)
{
    switch (status) {
    case 2:
        //: Support message: an SFTP server says the item does not exist
        return numbered("SFTP", 2, tr("That item is no longer on the server."));
    case 3:
        //: Support message: an SFTP server refused the permission
        return numbered("SFTP", 3, tr("The server doesn't let this account do that here."));
    case 4:
        //: Support message: an SFTP server's general failure
        return numbered("SFTP", 4, tr("The server couldn’t do that. The disk may be full, the folder may not be empty, or the name may be taken."));
    case 6:
    case 7:
        //: Support message: the SFTP connection is gone
        return numbered("SFTP", 7, tr("The connection to the server was lost."));
    case 8:
        //: Support message: an SFTP server does not offer the operation
        return numbered("SFTP", 8, tr("This server can’t do that."));
    default:
        //: Support message: any other SFTP status
        return numbered("SFTP", status, tr("The server refused the request."));
    }
}

/// A system text as a sentence: "No space left on device" ends with a full stop.
QString sentence(QString text)
{
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) && !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

/// The first line of the debug description, at most 240 characters and "…".
QString technicalDetail(const RemoteError &error)
{
    QString text = error.debugDescription();
    if (const qsizetype lineFeed = text.indexOf(QLatin1Char('\n')); lineFeed >= 0)
        text.truncate(lineFeed);
    if (text.size() > 240)
        text = text.left(240) + QStringLiteral("…");
    return text;
}

} // namespace

RemoteFailure::Support RemoteFailure::supportCode(const RemoteError &error)
{
    using Kind = RemoteError::Kind;
    switch (error.kind()) {
    case Kind::mountFailed:
        //: Support message: a share could not be mounted
        return fixed("WF-MNT-001", tr("Couldn't mount the share."));
    case Kind::mountServiceMissing:
        if (error.number() == int(RemoteError::MountServicePart::fuse)) {
            //: Support message: a share was mounted but the system cannot show it as a folder
            return fixed("WF-MNT-002", tr("The shared folder was connected, but GVfs can’t show it as a folder. Install the “gvfs-fuse” package, then log out and back in."));
        }
        //: Support message: the system service that mounts shares is missing
        return fixed("WF-MNT-001", tr("Wrenfold connects shared folders through GVfs, which isn’t available here. Install the “gvfs-backends” and “gvfs-fuse” packages, then log out and back in."));
    case Kind::notImplementedYet:
        //: Support message: a kind of server this copy of Wrenfold cannot connect to
        return fixed("WF-NA-001", tr("Wrenfold can't connect to servers of this kind here."));
    case Kind::keyFileMissing:
        //: Support message: the saved SSH key file cannot be read
        return fixed("WF-SSH-002", tr("Can't read the SSH key file. Check the path in the server's settings."));
    case Kind::untrustedHostKey:
        if (error.changed()) {
            //: Support message: an SSH server's host key differs from the trusted one
            return fixed("WF-SSH-005", tr("The server's identity (host key) has changed."));
        }
        //: Support message: an SSH server's host key is not trusted yet
        return fixed("WF-SSH-001", tr("The server's identity (host key) isn't trusted yet."));
    case Kind::untrustedCertificate:
        if (error.changed()) {
            //: Support message: a server's TLS certificate differs from the trusted one
            return fixed("WF-TLS-002", tr("The server's certificate has changed."));
        }
        //: Support message: a server's TLS certificate is not trusted yet
        return fixed("WF-TLS-001", tr("The server's certificate isn't trusted yet."));
    case Kind::ftp: return numbered("FTP", error.number(), ftpReplyMessage(error.number()));
    case Kind::invalidURL:
        //: Support message: a server address that cannot be read
        return fixed("WF-CFG-001", tr("That doesn't look like a valid server address."));
    case Kind::notConnected:
        //: Support message: the server is not connected
        return fixed("WF-NET-002", tr("Not connected to the server."));
    case Kind::sessionExpired:
        //: Support message: the server's session is gone
        return fixed("WF-NET-003", tr("The connection was lost. Reconnect from the sidebar to continue."));
    case Kind::agentUnavailable:
        //: Support message: SSH agent sign-in found no keys
        return fixed("WF-AUTH-001", tr("The SSH agent has no keys to offer."));
    case Kind::keyUnreadable:
        //: Support message: an SSH key file that could not be opened
        return fixed("WF-SSH-003", tr("Couldn't read that SSH key — wrong passphrase or unsupported type."));
    case Kind::authenticationRejected:
        //: Support message: the server refused the sign-in
        return fixed("WF-AUTH-002", tr("The server rejected the username, password or key."));
    case Kind::unsupportedEncryption:
        //: Support message: no encryption method in common with an SSH server
        return fixed("WF-SSH-004", tr("This server only offers encryption methods Wrenfold doesn't support."));
    case Kind::sftpStatus: return sftpStatusCode(error.number());
    case Kind::alreadyExists:
        //: Support message: a name that had to be free is taken
        return fixed("WF-FS-001", tr("Something with that name is already there."));
    case Kind::localFile:
        if (error.number() == EEXIST)
            return supportCode(RemoteError::alreadyExists(error.path()));
        // This computer's own disk: the system's words, never a network failure's.
        return numbered("ERR", platform::darwinErrorNumber(error.number()),
                        sentence(platform::PosixError::fromErrno(error.number()).description));
    case Kind::unsafeName:
        //: Support message: a server listed a name this computer cannot use; %1 is the name
        return fixed("WF-FS-002", tr("The server gave a name that can’t be used on this computer: “%1”.").arg(error.text()));
    case Kind::tooDeep:
        //: Support message: a folder copy went deeper than 64 levels
        return fixed("WF-FS-003", tr("The folder is nested too deeply to copy."));
    case Kind::changedDuringCopy:
        //: Support message: a moved original changed on its server while it was copied, so it was not removed
        return fixed("WF-FS-004", tr("The original changed while it was copied, so it was kept."));
    case Kind::cutShort:
        //: Support message: a server ended a download early as if it were complete; %1 and %2 are sizes ("1 MB", "8.4 MB"), %3 the file's name
        return fixed("WF-XFER-001", tr("The server sent only %1 of %2 of “%3”.")
                                        .arg(platform::formattedByteCount(error.received()), platform::formattedByteCount(error.expected()),
                                             error.path().section(QLatin1Char('/'), -1)));
    case Kind::device: return fixed("WF-DEV-001", error.deviceError()->description());
    case Kind::deviceFramework: return fixed("WF-DEV-002", error.text());
    case Kind::network:
        //: Support message: a server stopped answering an open connection
        return error.isStall() ? numbered("NET", error.number(), tr("The server stopped answering.")) : networkCode(error.number());
    case Kind::cancelled:
        //: Support message: the person cancelled the work
        return fixed("WF-ERR-89", tr("The operation was cancelled."));
    case Kind::other:
        //: Support message: a failure of no known kind
        return numbered("ERR", error.number(), tr("The operation couldn't be completed."));
    }
    return numbered("ERR", 0, tr("The operation couldn't be completed."));
}

QString RemoteFailure::oneLine(const RemoteError &error)
{
    const Support support = supportCode(error);
    return support.message + QStringLiteral(" (") + support.code + QLatin1Char(')');
}

RemoteFailure::Support RemoteFailure::networkCode(int number)
{
    QString message;
    switch (number) {
    case 1:
    case 13:
    case 80:
        //: Support message: a network sign-in failed
        message = tr("Authentication failed. Check the username and password.");
        break;
    case 2:
        //: Support message: a network item does not exist
        message = tr("The folder or file wasn't found on the server.");
        break;
    case 32:
    case 54:
    case 57:
    case 58:
        //: Support message: the network connection dropped
        message = tr("The connection to the server was lost.");
        break;
    case 50:
    case 51:
    case 64:
    case 65:
        //: Support message: the server cannot be reached
        message = tr("Can't reach the server. Check the address and your network.");
        break;
    case 60:
        //: Support message: the server did not answer in time
        message = tr("The server didn't respond in time.");
        break;
    case 61:
        //: Support message: the server refused the connection
        message = tr("The server refused the connection.");
        break;
    default:
        //: Support message: any other network failure
        message = tr("A network error occurred.");
        break;
    }
    return numbered("NET", number, message);
}

QString RemoteFailure::ftpReplyMessage(int code)
{
    switch (code) {
    case 332:
    case 530:
    case 532:
        //: Support message: an FTP server asks to sign in again
        return tr("The server needs you to sign in again. Check the username and password.");
    case 421:
        //: Support message: an FTP server hung up
        return tr("The server closed the connection.");
    case 425:
    case 426:
        //: Support message: an FTP data connection failed
        return tr("The data connection failed. Try again.");
    case 450:
        //: Support message: an FTP server's file is busy
        return tr("The file is in use on the server. Try again in a moment.");
    case 451:
        //: Support message: an FTP server's own local error
        return tr("The server ran into a problem of its own. Try again.");
    case 452:
    case 552:
        //: Support message: an FTP server has no space left
        return tr("The server is out of space.");
    case 500:
    case 501:
    case 502:
    case 503:
    case 504:
        //: Support message: an FTP server did not understand a command
        return tr("The server didn't understand the request.");
    case 522:
        //: Support message: an FTPS server that demands session reuse refused the shared session offered
        return tr("This server only accepts transfers that reuse the secure session, and it refused the session Wrenfold "
                  "offered. Ask the server's owner to turn off “require session reuse”, or use SFTP.");
    case 534:
        //: Support message: an FTP server refused to secure the connection
        return tr("This server doesn't offer TLS on this port. Switch Encryption to Plain, or check the port.");
    case 550:
        //: Support message: an FTP server refused an action on an item
        return tr("The server didn’t allow it. The item may be missing, protected or in use.");
    case 553:
        //: Support message: an FTP server refused to write a file
        return tr("The server wouldn’t write to that file. It may be read-only, or the name isn’t allowed there.");
    default:
        //: Support message: any other FTP reply
        return tr("The server reported an error.");
    }
}

int RemoteFailure::connectFailureNumber(const QList<int> &attemptErrnos, bool anyTimedOut, bool nameNotFound)
{
    if (nameNotFound)
        return 65;
    if (!attemptErrnos.isEmpty())
        return platform::darwinErrorNumber(attemptErrnos.constFirst());
    return anyTimedOut ? 60 : 65;
}

void RemoteFailure::applyPOSIXCode(int number, const QString &host, const QString &port, const RemoteConnection &connection)
{
    switch (number) {
    case 1:
    case 13:
    case 80:
        //: Failure title: the server refused the sign-in
        title = tr("The server rejected the username or password.");
        //: Failure advice after a refused sign-in
        advice = tr("Check both. Accounts without a password can't be reached over the network.");
        culprit = Culprit::password;
        return;
    case 2:
        //: Failure title: a missing share or folder; %1 is the server
        title = tr("The folder or share wasn't found on %1.").arg(host);
        //: Failure advice for a missing share or folder
        advice = tr("Check the share or path name. On Windows it's the share name set in Sharing, not the folder path.");
        culprit = Culprit::path;
        return;
    case 50:
    case 51:
    case 64:
    case 65:
        //: Failure title: the server cannot be reached; %1 is the server
        title = tr("Can't reach %1.").arg(host);
        //: Failure advice for a server that cannot be reached
        advice = tr("Check the address and that both machines are on the same network or VPN.");
        culprit = Culprit::host;
        return;
    case 60:
    case 61:
        if (number == 60) {
            //: Failure title: nothing answered; %1 is the server, %2 the port
            title = tr("%1 didn't respond on port %2.").arg(host, port);
            //: Failure advice when nothing answered
            advice = tr("The address resolved but nothing answered in time. Check that the service is running there, or try another port.");
            culprit = Culprit::host;
        } else {
            //: Failure title: the connection was refused; %1 is the server, %2 the port
            title = tr("%1 refused the connection on port %2.").arg(host, port);
            //: Failure advice when the connection was refused
            advice = tr("The service may be off, or it listens on a different port.");
            culprit = Culprit::port;
        }
        if (connection.scheme == RemoteScheme::ftp)
            suggestion = Suggestion::useTLS;
        else if (connection.scheme == RemoteScheme::webdav)
            suggestion = Suggestion::useHTTPS;
        else
            suggestion.reset();
        return;
    default:
        //: Failure title: a connection failed for another reason; %1 is the server
        title = tr("The connection to %1 failed.").arg(host);
        culprit = Culprit::host;
        return;
    }
}

RemoteFailure RemoteFailure::make(const RemoteError &error, const RemoteConnection &connection)
{
    const QString host = connection.host;
    const QString port = QString::number(connection.port.value_or(defaultPort(connection.scheme)));
    const Support support = supportCode(error);
    //: Failure advice when nothing more is known
    RemoteFailure failure{support.message, tr("Try again. If it keeps failing, copy the detail below."),
                          technicalDetail(error), support.code, std::nullopt, std::nullopt};

    using Kind = RemoteError::Kind;
    switch (error.kind()) {
    case Kind::mountFailed:
        failure.applyPOSIXCode(error.number(), host, port, connection);
        failure.technical = QStringLiteral("Mount status %1").arg(error.number());
        break;
    case Kind::keyFileMissing:
        //: Failure title: the saved SSH key file cannot be read; %1 is its path
        failure.title = tr("Can't read the SSH key at %1.").arg(error.path());
        //: Failure advice for a key file that cannot be read
        failure.advice = tr("Check the path, or choose the key file again.");
        failure.culprit = Culprit::key;
        break;
    case Kind::ftp:
        if (error.number() == 530) {
            //: Failure title: an FTP server refused the sign-in
            failure.title = tr("The server rejected the username or password.");
            //: Failure advice after an FTP server refused the sign-in
            failure.advice = tr("Check both. Some servers accept “anonymous” with any password.");
            failure.culprit = Culprit::password;
        } else if (error.number() == 550) {
            failure.culprit = Culprit::path;
        }
        failure.technical = QStringLiteral("FTP %1 %2").arg(error.number()).arg(error.text());
        break;
    case Kind::invalidURL:
        //: Failure title: a server address that cannot be read
        failure.title = tr("That's not a valid server address.");
        //: Failure advice for a server address that cannot be read
        failure.advice = tr("Enter a host name or IP address, optionally with a port or a share.");
        failure.culprit = Culprit::host;
        break;
    case Kind::notConnected:
    case Kind::sessionExpired:
        //: Failure title: the server's connection is gone
        failure.title = tr("The connection was lost.");
        //: Failure advice when the server's connection is gone
        failure.advice = tr("Reconnect to continue.");
        break;
    case Kind::agentUnavailable:
        //: Failure title: SSH agent sign-in found no keys
        failure.title = tr("The SSH agent has no keys to offer.");
        //: Failure advice when the SSH agent has no keys
        failure.advice = tr("Add your key to it with ssh-add, or use a password or an SSH key file.");
        failure.suggestion = Suggestion::usePassword;
        break;
    case Kind::keyUnreadable:
        //: Failure title: an SSH key file that could not be opened
        failure.title = tr("Couldn't read that SSH key.");
        //: Failure advice for an SSH key file that could not be opened
        failure.advice = tr("Wrong passphrase, or an unsupported key type. Ed25519, ECDSA and RSA keys in OpenSSH format are supported.");
        failure.culprit = Culprit::password;
        break;
    case Kind::authenticationRejected:
        //: Failure title: the server refused the sign-in
        failure.title = tr("The server rejected the credentials.");
        if (connection.authMethod == RemoteAuthMethod::key) {
            //: Failure advice after a refused key sign-in
            failure.advice = tr("Check the username and that this key is authorized on the server.");
            failure.culprit = Culprit::key;
        } else if (connection.scheme == RemoteScheme::sftp) {
            //: Failure advice after a refused SFTP password or agent sign-in
            failure.advice = tr("Check the username and password. If they are right, this server may only accept the password "
                                "through an interactive prompt: use an SSH key instead.");
            failure.culprit = Culprit::password;
        } else {
            //: Failure advice after a refused password sign-in
            failure.advice = tr("Check the username and password.");
            failure.culprit = Culprit::password;
        }
        break;
    case Kind::unsupportedEncryption:
        //: Failure title: no encryption method in common with an SSH server
        failure.title = tr("This server only offers encryption Wrenfold doesn't support.");
        //: Failure advice for a server with only old encryption
        failure.advice = tr("It is probably very old. Updating its SSH software, or enabling newer ciphers on it, will let Wrenfold connect.");
        failure.culprit = Culprit::host;
        break;
    case Kind::network: failure.applyPOSIXCode(error.number(), host, port, connection); break;
    case Kind::mountServiceMissing:
    case Kind::notImplementedYet:
    case Kind::untrustedHostKey:
    case Kind::untrustedCertificate:
    case Kind::sftpStatus:
    case Kind::alreadyExists:
    case Kind::localFile:
    case Kind::unsafeName:
    case Kind::tooDeep:
    case Kind::changedDuringCopy:
    case Kind::cutShort:
    case Kind::device:
    case Kind::deviceFramework:
    case Kind::cancelled:
    case Kind::other: break;
    }
    return failure;
}

QString title(RemoteFailure::Suggestion suggestion)
{
    switch (suggestion) {
    //: Button: switch an SFTP server's sign-in to password
    case RemoteFailure::Suggestion::usePassword: return tr("Use password");
    //: Button: switch a plain FTP server to FTPS
    case RemoteFailure::Suggestion::useTLS: return tr("Try TLS");
    //: Button: switch a WebDAV server to HTTPS
    case RemoteFailure::Suggestion::useHTTPS: return tr("Try HTTPS");
    }
    return {};
}

} // namespace wf
