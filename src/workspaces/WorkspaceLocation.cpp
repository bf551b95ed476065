/*
 * Sorts a URL into one of five kinds and derives its texts in the same pass. The tests run from
 * special to general, namely server, app page, volume, home, then plain folder, and the first
 * match returns, so their order decides the result. From the volume test on, the work is done on
 * the canonical local path.
 */
#include "workspaces/WorkspaceLocation.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/locations/LocationNames.h"
#include "model/locations/RemoteScheme.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"

namespace wf {

namespace {

const QString kSeparator = QStringLiteral(" · ");

QStringList componentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

WorkspaceLocation::WorkspaceLocation(const QUrl &url, const QString &homePath)
    : url(url)
{
    if (isInAppRemote(url)) {
        const std::optional<RemoteScheme> scheme = remoteSchemeFromTyped(url.scheme());
        // The upper-cased scheme stays as the label when none of the three known schemes matches.
        QString label = url.scheme().toUpper();
        if (scheme == RemoteScheme::sftp)
            label = QStringLiteral("SFTP");
        else if (scheme == RemoteScheme::ftp)
            label = QStringLiteral("FTP");
        else if (scheme == RemoteScheme::ftps)
            label = QStringLiteral("FTPS");
        const QStringList parts = componentsOf(url.path());
        const QString host = url.host();
        kind = Kind::server;
        name = parts.isEmpty() ? host : parts.last();
        location = (url.userName().isEmpty() ? host : url.userName() + QLatin1Char('@') + host) + kSeparator + label;
        if (parts.size() >= 2)
            location += QStringLiteral(" /") + parts.mid(0, parts.size() - 1).join(QLatin1Char('/'));
        fullPath = url.toString(QUrl::FullyEncoded);
        return;
    }
    const std::optional<QString> local = url.isLocalFile() ? platform::localPath(url) : std::nullopt;
    // The path is empty when the URL gives no local file, so `!local` has to be tested as well as
    // the prefix.
    const QString path = local ? platform::canonicalPath(*local) : QString();
    if (!local || path.startsWith(QLatin1StringView(kVirtualPagePrefix))) {
        // The app's own pages, and locations that are no file, are places of the app.
        kind = Kind::place;
        name = locationTitle(url);
        //: Workspace tab row: where a page like Recents or Activity lives
        location = tr("In Wrenfold");
        fullPath = name;
        return;
    }
    fullPath = platform::displayText(path);
    if (const std::optional<VolumeRoot> volume = volumeRoot(path)) {
        // The volume's name goes first, so the list is never empty and last() is valid even at the
        // root. For a volume "Disk", the folder a/b inside it is named "b" with location "Disk ›
        // a".
        QStringList parts{volume->name};
        parts << componentsOf(path.mid(volume->path.size()));
        kind = Kind::volume;
        name = platform::displayText(parts.last());
        //: Workspace tab row: the location shown for a drive's own top folder
        location = parts.size() <= 1 ? tr("Drive")
                                     : platform::displayText(parts.mid(0, parts.size() - 1).join(QStringLiteral(" › ")));
        return;
    }
    // This is a plain text comparison, so homePath must be spelled as canonicalPath() spells it,
    // without a trailing slash.
    if (path == homePath) {
        kind = Kind::home;
        name = platform::displayText(platform::lastPathComponent(path));
        //: Workspace tab row: the location shown for the user's home folder
        location = tr("Home folder");
        return;
    }
    kind = Kind::folder;
    const QString iCloudRoot = homePath + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs");
    // Cloud roots take their title from locationTitle(), not from the last component of the path.
    if (path == iCloudRoot || CloudProvidersService::isDomainRoot(platform::fileUrl(path)))
        name = locationTitle(url);
    else
        name = platform::displayText(platform::lastPathComponent(path));
    if (name.isEmpty())
        name = QStringLiteral("/");
    const QString parent = platform::deletingLastPathComponent(path);
    if (parent == homePath)
        location = QStringLiteral("~");
    else if (parent.startsWith(homePath + QLatin1Char('/')))
        location = QLatin1Char('~') + platform::displayText(parent.mid(homePath.size()));
    else
        location = platform::displayText(parent);
}

QString WorkspaceLocation::symbolName(Kind kind)
{
    switch (kind) {
    case Kind::folder: return QStringLiteral("folder.fill");
    case Kind::home: return QStringLiteral("house.fill");
    case Kind::volume: return QStringLiteral("externaldrive.fill");
    case Kind::server: return QStringLiteral("server.rack");
    case Kind::place: return QStringLiteral("sparkles.rectangle.stack");
    }
    return QStringLiteral("folder.fill");
}

} // namespace wf
