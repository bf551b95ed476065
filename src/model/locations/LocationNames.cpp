#include "model/locations/LocationNames.h"

#include "model/MobileDeviceService.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/VolumeTraits.h"
#include "model/MountTable.h"
#include "model/locations/ArchiveEntryScheme.h"
#include "model/locations/LocationPredicates.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/TextSplit.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/TrashLocations.h"
#include "model/locations/ServerStore.h"
#include "model/TagsService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace wf {

namespace {

// The translation context of the titles.
class LocationNames
{
    Q_DECLARE_TR_FUNCTIONS(LocationNames)
};

// Virtual pages, the synced drive and the domain folders are local places: a server path that
// happens to read the same is none of them, so every test below starts from the local path.
QString pagePath(const char *key)
{
    return QLatin1String(kVirtualPagePrefix) + QLatin1String(key);
}

std::function<QList<QUrl>(const QUrl &)> &archiveTrailSource()
{
    static std::function<QList<QUrl>(const QUrl &)> source;
    return source;
}

bool isLocalPage(const std::optional<QString> &path, const char *key)
{
    return path && *path == pagePath(key);
}

QString homePath()
{
    return platform::canonicalPath(QDir::homePath());
}

} // namespace

QString abbreviatingWithTilde(const QString &path)
{
    return abbreviatingWithTilde(path, homePath());
}

QString onOneLine(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u));
        else if (u == 0x7F)
            c = QChar(char16_t(0x2421));
        else if ((u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            c = QChar(QChar::ReplacementCharacter);
    }
    return platform::sentenceSafeText(shown);
}

QString abbreviatingWithTilde(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == u"/" || !platform::isSameOrInside(path, home))
        return path;
    return QLatin1Char('~') + path.mid(home.size());
}

namespace {

std::optional<QString> homeOfUser(const QString &user)
{
    const std::optional<QByteArray> name = platform::nativePath(user);
    if (!name)
        return std::nullopt;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    while (::getpwnam_r(name->constData(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1 << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_dir || !*found->pw_dir)
        return std::nullopt;
    return platform::pathFromNative(found->pw_dir, qsizetype(std::strlen(found->pw_dir)));
}

} // namespace

QString expandingTilde(const QString &text)
{
    if (!text.startsWith(QLatin1Char('~')))
        return text;
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const QString user = text.mid(1, slash < 0 ? -1 : slash - 1);
    const std::optional<QString> home = user.isEmpty() ? std::optional(homePath()) : homeOfUser(user);
    if (!home)
        return text;
    return *home + (slash < 0 ? QString() : text.mid(slash));
}

namespace {

// A local volume's label at its mount point. The mount table decides first: a network share
// or a FUSE daemon may hang any call that reaches its file system, also one for a mount
// nested below it, and titles are drawn on the GUI thread. Such a mount point is named by its
// last path component.
std::optional<QString> volumeLabel(const QString &path)
{
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    const MountEntry *entry = nullptr;
    for (const MountEntry &candidate : entries) {
        const QString point = MountTable::normalizedPath(candidate.mountPoint);
        if (VolumeTraits::mayBeRemote(candidate.fileSystemType) && platform::isSameOrInside(path, point))
            return std::nullopt;
        if (point == path)
            entry = &candidate; // the last mounted wins
    }
    if (!entry)
        return std::nullopt;
    // A local file system that does not answer (a disk gone bad) shows its folder's name.
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native || !platform::FileSystemCalls::shared().statvfs(*native))
        return std::nullopt;
    return VolumeTraits::label(entry->source);
}

// The GVfs share mounted at exactly this path (its FUSE folder is named "smb-share:server=…").
const MountEntry *gvfsShareAt(const std::vector<MountEntry> &entries, const QString &path)
{
    for (const MountEntry &entry : entries) {
        if (!entry.gvfsType.isEmpty() && MountTable::normalizedPath(entry.mountPoint) == path)
            return &entry;
    }
    return nullptr;
}

// The trail of a server or device location: its root, then each folder down to it.
QList<QUrl> remoteTrail(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded);
    path = platform::canonicalPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    const QUrl base = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    QList<QUrl> trail;
    for (;;) {
        QUrl folder = base;
        folder.setPath(path, QUrl::DecodedMode);
        trail.prepend(folder);
        if (path == u"/")
            return trail;
        path = platform::deletingLastPathComponent(path);
    }
}

// The session key of a saved server, made the way a location's key is made, so that the host
// is compared in the form QUrl gives it (lower case, an IPv6 address in brackets).
QString sessionKeyOfLocation(const RemoteConnection &connection)
{
    QUrl url;
    url.setScheme(rawValue(connection.scheme));
    if (connection.user)
        url.setUserName(*connection.user, QUrl::DecodedMode);
    url.setHost(connection.host, QUrl::DecodedMode);
    if (connection.port)
        url.setPort(*connection.port);
    const std::optional<QString> key = url.isValid() ? remoteServerKey(url) : std::nullopt;
    return key ? *key : connection.sessionKey();
}

std::optional<QString> savedServerName(const QString &key)
{
    for (const RemoteConnection &connection : ServerStore::shared().connections()) {
        if (sessionKeyOfLocation(connection) == key)
            return connection.displayName();
    }
    return std::nullopt;
}

} // namespace

QUrl virtualPageURL(QLatin1StringView key)
{
    return platform::fileUrl(QLatin1String(kVirtualPagePrefix) + key);
}

QList<VirtualPageName> virtualPageNames()
{
    return {
        {QStringLiteral("Home"), LocationNames::tr("Home"), {}},
        {QStringLiteral("Recents"), LocationNames::tr("Recents"), {}},
        {QStringLiteral("Pinned"),
         //: Sidebar row: the page listing every favorite
         LocationNames::tr("All Favorites"), QStringLiteral("Sidebar row: the page listing every favorite")},
        {QStringLiteral("Network"), LocationNames::tr("Network"), {}},
        {QStringLiteral("Tags"), LocationNames::tr("Tags"), {}},
        {QStringLiteral("Shared"),
         //: Sidebar row: the page listing links sent from the app
         LocationNames::tr("Links You Sent"), QStringLiteral("Sidebar row: the page listing links sent from the app")},
        {QStringLiteral("Free Up Space"), LocationNames::tr("Free Up Space"), {}},
        {QStringLiteral("Activity"),
         //: Sidebar row and page: the history of what Wrenfold did to files
         LocationNames::tr("Activity"), QStringLiteral("Sidebar row and page: the history of what Wrenfold did to files")},
        {QStringLiteral("Mail Attachments"),
         //: Page title: files received by e-mail
         LocationNames::tr("Mail Attachments"), QStringLiteral("Page title: files received by e-mail")},
    };
}

void setArchiveTrailSource(std::function<QList<QUrl>(const QUrl &entryUrl)> source)
{
    archiveTrailSource() = std::move(source);
}

QList<QUrl> breadcrumbTrail(const QUrl &url)
{
    if (url.scheme() == QLatin1String(kArchiveEntryScheme)) {
        const auto &source = archiveTrailSource();
        return source ? source(url) : QList<QUrl>();
    }
    const std::optional<QString> local = platform::localPath(url);
    if (!local)
        return remoteTrail(url);

    const bool showsDrive = ICloudStatusService::showsICloudDrive();
    const QString driveRoot = showsDrive ? ICloudStatusService::iCloudDriveRootPath() : QString();
    QString current = *local;
    QList<QUrl> trail;
    const std::vector<MountEntry> entries = MountTable::shared().entries();
    while (current != u"/") {
        const QUrl folder = platform::fileUrl(current);
        trail.prepend(folder);
        // A GVfs share starts at its own folder: GVfs's FUSE root is no place of the person's.
        if (gvfsShareAt(entries, current))
            return trail;
        if (!driveRoot.isEmpty()) {
            if (current == driveRoot)
                return trail;
            // An application's documents are shown directly in the drive, without its container.
            if (ICloudStatusService::isAppContainerDocuments(folder)) {
                trail.prepend(platform::fileUrl(driveRoot));
                return trail;
            }
        }
        if (CloudProvidersService::isDomainRoot(folder))
            return trail;
        // The Trash is a place of its own: the folders that hold it on disk are no part of it.
        if (isHomeTrash(folder))
            return trail;
        current = platform::deletingLastPathComponent(current);
    }
    trail.prepend(platform::fileUrl(QStringLiteral("/")));
    return trail;
}

bool isHomeTrash(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path && QDir::cleanPath(*path) == platform::localPathOrEmpty(homeTrashURL());
}

QString homeTrashTitle()
{
    //: The home Trash, whose folder on disk is named "files"
    return LocationNames::tr("Trash");
}

QString localizedName(const QUrl &url)
{
    if (isHomeTrash(url))
        return homeTrashTitle();
    const std::optional<QString> local = platform::localPath(url);
    if (!local)
        return platform::lastPathComponent(url.path(QUrl::FullyDecoded));
    if (const MountEntry *share = gvfsShareAt(MountTable::shared().entries(), MountTable::normalizedPath(*local)))
        return MountTable::shareName(*share);
    if (const std::optional<QString> label = volumeLabel(*local))
        return *label;
    return platform::displayText(platform::lastPathComponent(*local));
}

std::optional<QString> gvfsShareName(const QString &path, const std::vector<MountEntry> &entries)
{
    if (const MountEntry *share = gvfsShareAt(entries, MountTable::normalizedPath(path)))
        return MountTable::shareName(*share);
    return std::nullopt;
}

std::optional<QString> mountedShareName(const QUrl &url)
{
    const std::optional<QString> local = platform::localPath(url);
    return local ? gvfsShareName(*local, MountTable::shared().entries()) : std::nullopt;
}

std::optional<QString> gvfsShareComputer(const QString &path, const std::vector<MountEntry> &entries)
{
    const MountEntry *share = gvfsShareAt(entries, MountTable::normalizedPath(path));
    if (!share)
        return std::nullopt;
    const QString &source = share->source;
    if (source.startsWith(QLatin1String("//"))) {
        // "//user@host:port/share": QUrl reads the host once a scheme stands before it.
        const QUrl url(QStringLiteral("smb:") + source);
        if (url.isValid() && !url.host().isEmpty())
            return url.host();
    } else if (source.contains(QLatin1String("://"))) {
        const QUrl url(source);
        if (url.isValid() && !url.host().isEmpty())
            return url.host();
    }
    return std::nullopt;
}

QString withShareNames(const QString &path, const std::vector<MountEntry> &entries)
{
    const QString normalized = MountTable::normalizedPath(path);
    for (const MountEntry &entry : entries) {
        const QString point = MountTable::normalizedPath(entry.mountPoint);
        if (entry.gvfsType.isEmpty() || !platform::isSameOrInside(normalized, point))
            continue;
        return MountTable::shareName(entry) + normalized.mid(point.size());
    }
    return path;
}

QString rootVolumeTitle()
{
    const QString name = localizedName(platform::fileUrl(QStringLiteral("/")));
    return rootVolumeTitle(name != u"/" ? std::optional(name) : std::nullopt);
}

QString rootVolumeTitle(const std::optional<QString> &label)
{
    if (label && !label->isEmpty())
        return *label;
    //: Address bar: the root folder when its file system has no label
    return LocationNames::tr("File System");
}

std::optional<QString> virtualPageTitle(const QUrl &url)
{
    const QString prefix = QLatin1String(kVirtualPagePrefix);
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = platform::localPathOrEmpty(url);
    if (!path.startsWith(prefix))
        return std::nullopt;
    const QStringList pieces = platform::splitOnce(QStringView(path).mid(prefix.size()), QLatin1Char('/'));
    if (pieces.isEmpty())
        return std::nullopt;
    for (const VirtualPageName &page : virtualPageNames()) {
        if (page.key == pieces.first())
            return pieces.size() == 2 ? page.title + QLatin1Char('/') + pieces.last() : page.title;
    }
    return std::nullopt;
}

QString folderDisplayName(const QUrl &url)
{
    if (const std::optional<QString> title = virtualPageTitle(url))
        return *title;
    const std::optional<QString> local = platform::localPath(url);
    if (!local)
        return platform::canonicalPath(QLatin1Char('/') + url.path(QUrl::FullyDecoded));
    const QString driveRoot = ICloudStatusService::iCloudDriveRootPath();
    if (platform::isSameOrInside(*local, driveRoot))
        return QStringLiteral("iCloud Drive") + platform::displayText(local->mid(driveRoot.size()));
    if (const std::optional<QUrl> domain = CloudProvidersService::domainRoot(url)) {
        const QString domainPath = platform::localPathOrEmpty(*domain);
        return CloudProvidersService::displayName(platform::lastPathComponent(domainPath), false)
            + platform::displayText(local->mid(domainPath.size()));
    }
    return platform::displayText(abbreviatingWithTilde(*local));
}

bool hasCloudDisplayPath(const QUrl &url)
{
    const std::optional<QString> local = platform::localPath(url);
    return local
        && (platform::isSameOrInside(*local, ICloudStatusService::iCloudDriveRootPath())
            || CloudProvidersService::domainRoot(url).has_value());
}

QString locationTitle(const QUrl &url)
{
    const std::optional<QString> local = platform::localPath(url);
    const QString driveRoot = ICloudStatusService::iCloudDriveRootPath();
    if (local && !driveRoot.isEmpty() && *local == driveRoot) {
        //: Name of the iCloud Drive root
        return LocationNames::tr("iCloud Drive");
    }
    if (local && CloudProvidersService::isDomainRoot(url))
        return CloudProvidersService::displayName(platform::lastPathComponent(*local), false);
    if (isLocalPage(local, "Free Up Space")) {
        //: Name of the Free Up Space page
        return LocationNames::tr("Free Up Space");
    }
    if (isDeviceLocation(url) && !url.host().isEmpty()) {
        if (const std::optional<MobileDevice> device = MobileDeviceService::shared().device(url.host(QUrl::FullyDecoded)))
            return device->name;
    }
    if (const std::optional<QString> tag = TagsService::tagName(url))
        return TagsService::Tag(*tag).name;
    if (isLocalPage(local, "Tags"))
        return LocationNames::tr("Tags");
    if (isLocalPage(local, "Mail Attachments")) {
        //: Page title: files received by e-mail
        return LocationNames::tr("Mail Attachments");
    }
    if (isActivityURL(url)) {
        //: Sidebar row and page: the history of what Wrenfold did to files
        return LocationNames::tr("Activity");
    }
    if (isLocalPage(local, "Pinned")) {
        //: Sidebar row: the page listing every favorite
        return LocationNames::tr("All Favorites");
    }
    if (isLocalPage(local, "Shared")) {
        //: Sidebar row: the page listing links sent from the app
        return LocationNames::tr("Links You Sent");
    }
    if (isInAppRemote(url) && !isDeviceLocation(url)) {
        if (const std::optional<QString> key = remoteServerKey(url)) {
            if (const std::optional<QString> name = savedServerName(*key))
                return *name;
            const QString host = url.host(QUrl::FullyDecoded);
            if (!host.isEmpty())
                return host;
        }
    }
    return localizedName(url);
}

bool isKnownVirtualPage(const QUrl &url)
{
    const std::optional<QString> local = platform::localPath(url);
    return isLocalPage(local, "Home") || isLocalPage(local, "Recents") || isLocalPage(local, "Pinned")
        || isNetworkPageLocation(url)
        || (local && platform::isSameOrInside(*local, pagePath("Tags")))
        || isLocalPage(local, "Shared")
        || isActivityURL(url)
        || isLocalPage(local, "Free Up Space")
        || isLocalPage(local, "Mail Attachments");
}

QString resolveDisplayPath(const QString &text)
{
    const QString typed = text.trimmed();
    // What follows a name typed at the start, when the name is followed by the end or "/".
    const auto restAfter = [&typed](const QString &name) -> std::optional<QString> {
        if (name.isEmpty() || typed.size() < name.size()
            || QStringView(typed).first(name.size()).compare(name, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        const QString rest = typed.mid(name.size());
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
            return std::nullopt;
        return rest;
    };

    const QString driveRoot = ICloudStatusService::iCloudDriveRootPath();
    if (!driveRoot.isEmpty()) {
        if (const std::optional<QString> rest = restAfter(QStringLiteral("iCloud Drive")))
            return driveRoot + *rest;
    }
    for (const CloudProvidersService::Domain &domain : CloudProvidersService::shared().domains()) {
        if (!domain.url.isLocalFile())
            continue;
        if (const std::optional<QString> rest = restAfter(domain.displayName))
            return platform::localPathOrEmpty(domain.url) + *rest;
    }
    for (const VirtualPageName &page : virtualPageNames()) {
        for (const QString &name : {page.title, page.key}) {
            if (const std::optional<QString> rest = restAfter(name)) {
                QString path = QLatin1String(kVirtualPagePrefix) + page.key + *rest;
                while (path.endsWith(QLatin1Char('/')))
                    path.chop(1);
                return path;
            }
        }
    }
    return expandingTilde(typed);
}

} // namespace wf
