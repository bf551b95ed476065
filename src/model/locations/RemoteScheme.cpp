#include "model/locations/RemoteScheme.h"

#include <QtCore/QCoreApplication>

namespace wf {

QString rawValue(RemoteScheme scheme)
{
    switch (scheme) {
    case RemoteScheme::smb: return QStringLiteral("smb");
    case RemoteScheme::webdav: return QStringLiteral("webdav");
    case RemoteScheme::davs: return QStringLiteral("davs");
    case RemoteScheme::sftp: return QStringLiteral("sftp");
    case RemoteScheme::ftp: return QStringLiteral("ftp");
    case RemoteScheme::ftps: return QStringLiteral("ftps");
    }
    return {};
}

std::optional<RemoteScheme> remoteSchemeFromRawValue(const QString &raw)
{
    for (RemoteScheme scheme : {RemoteScheme::smb, RemoteScheme::webdav, RemoteScheme::davs,
                                RemoteScheme::sftp, RemoteScheme::ftp, RemoteScheme::ftps}) {
        if (rawValue(scheme) == raw)
            return scheme;
    }
    return std::nullopt;
}

std::optional<RemoteScheme> remoteSchemeFromTyped(const QString &typed)
{
    const QString scheme = typed.toLower();
    if (scheme == u"webdav" || scheme == u"dav" || scheme == u"http")
        return RemoteScheme::webdav;
    if (scheme == u"davs" || scheme == u"webdavs" || scheme == u"https")
        return RemoteScheme::davs;
    return remoteSchemeFromRawValue(scheme);
}

QString label(RemoteScheme scheme)
{
    switch (scheme) {
    //: The kind of a server, in messages such as "SMB connections aren't available yet."
    case RemoteScheme::smb: return QCoreApplication::translate("RemoteScheme", "SMB");
    //: The kind of a server (WebDAV over plain HTTP), in messages
    case RemoteScheme::webdav: return QCoreApplication::translate("RemoteScheme", "WebDAV");
    //: The kind of a server (WebDAV over HTTPS), in messages
    case RemoteScheme::davs: return QCoreApplication::translate("RemoteScheme", "WebDAV (HTTPS)");
    //: The kind of a server, in messages
    case RemoteScheme::sftp: return QCoreApplication::translate("RemoteScheme", "SFTP");
    //: The kind of a server (plain FTP), in messages
    case RemoteScheme::ftp: return QCoreApplication::translate("RemoteScheme", "FTP");
    //: The kind of a server (FTP over TLS), in messages
    case RemoteScheme::ftps: return QCoreApplication::translate("RemoteScheme", "FTPS");
    }
    return {};
}

int defaultPort(RemoteScheme scheme)
{
    switch (scheme) {
    case RemoteScheme::smb: return 445;
    case RemoteScheme::webdav: return 80;
    case RemoteScheme::davs: return 443;
    case RemoteScheme::sftp: return 22;
    case RemoteScheme::ftp:
    case RemoteScheme::ftps: return 21;
    }
    return 0;
}

bool isInAppScheme(RemoteScheme scheme)
{
    return scheme == RemoteScheme::sftp || scheme == RemoteScheme::ftp || scheme == RemoteScheme::ftps;
}

} // namespace wf
