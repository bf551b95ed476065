#include "SidebarSections.h"

#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SmartFoldersService.h"

#include "model/MobileDeviceService.h"
#include "model/BulkDirectoryReader.h"
#include "model/MountTable.h"
#include "model/TagsService.h"
#include "model/VolumeTraits.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationNames.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/RemoteConnectionSidebar.h"
#include "model/locations/ServerStore.h"
#include "model/locations/TrashLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "network/VolumesCache.h"
#include "offload/CameraCard.h"
#include "share/ShareLinkService.h"

#include "platform/Collation.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <numeric>

namespace wf {

namespace {

using Tint = SidebarItem::Tint;

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("Sidebar", text, comment);
}

SidebarItem symbolRow(const QString &id, const QString &name, const QUrl &url, const char *symbol,
                      Tint tint = {})
{
    SidebarItem item;
    item.id = id;
    item.name = name;
    item.url = url;
    item.icon = SidebarItem::Symbol{QLatin1String(symbol), tint};
    return item;
}

SidebarItem systemRow(const QString &id, const QString &name, const QUrl &url)
{
    SidebarItem item;
    item.id = id;
    item.name = name;
    item.url = url;
    return item;
}

QString &sysRoot()
{
    static QString root = QStringLiteral("/sys");
    return root;
}

// ---- Favorites ---------------------------------------------------------------------------

QList<SidebarItem> favoriteItems()
{
    QList<SidebarItem> rows{
        symbolRow(QStringLiteral("recents"), tr("Recents"), RecentsCache::pageURL(), "clock"),
        symbolRow(QStringLiteral("activity"), tr("Activity"), virtualPageURL(QLatin1StringView("Activity")),
                  "clock.arrow.circlepath"),
    };
    // A pin whose target is gone is left out here (the Pinned page still lists it); one on a
    // network mount counts as there without being touched.
    constexpr qsizetype kShownPins = 7;
    qsizetype existing = 0;
    for (const QUrl &pin : PinnedItemsService::shared().items()) {
        const QString path = platform::localPathOrEmpty(pin);
        if (path.isEmpty() || pathKindWithoutBlocking(path) == PathKindWithoutBlocking::Missing)
            continue;
        if (++existing <= kShownPins)
            rows.append(systemRow(QStringLiteral("pin:") + path, platform::displayText(platform::lastPathComponent(path)), pin));
    }
    if (existing == 0 || existing > kShownPins) {
        const QString name = existing == 0
            ? tr("All Favorites", "Sidebar row: the page listing every favorite")
            : tr("See All Favorites…", "Sidebar row that opens the full Pinned screen when more than 7 folders are pinned");
        rows.append(symbolRow(QStringLiteral("pinned"), name, PinnedItemsService::pageURL(), "pin"));
    }
    return rows;
}

// ---- Places ------------------------------------------------------------------------------

bool isFolder(const QString &path)
{
    return pathKindWithoutBlocking(path) == PathKindWithoutBlocking::Folder;
}

// ---- Saved searches ----------------------------------------------------------------------

QList<SidebarItem> savedSearchItems()
{
    QList<SidebarItem> rows;
    for (const SmartFolder &folder : SmartFoldersService::shared().folders()) {
        const QUrl url = folder.locationURL();
        if (!url.isValid())
            continue;
        rows.append(symbolRow(QStringLiteral("smart:") + folder.id, folder.name, url, "folder.badge.gearshape",
                              Tint{Tint::Role::purple}));
    }
    return rows;
}

// ---- Projects ----------------------------------------------------------------------------

/// The names of the folders directly inside `folder`: hidden entries, links and files left
/// out, in localized standard order. Nothing when the folder cannot be read. Blocks on disk.
QStringList listProjectFolders(const QString &folder)
{
    auto opened = BulkDirectoryReader::open(folder, BulkDirectoryReader::PathLink::Refuse);
    if (!opened)
        return {};
    BulkDirectoryReader reader;
    const int fd = opened->fd();
    QStringList names;
    const auto read = reader.readNames(fd, [&](std::string_view name, unsigned char type) {
        if (name.empty() || name.front() == '.')
            return true;
        if (type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(fd, name.data(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                return true;
            type = S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
        }
        if (type == DT_DIR)
            names.append(platform::pathFromNative(name.data(), qsizetype(name.size())));
        return true;
    });
    if (!read)
        return {};
    platform::CollationKeys keys;
    for (const QString &name : std::as_const(names))
        keys.append(platform::displayText(name));
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys.compare(a, keys, b) < 0; });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const qsizetype i : order)
        sorted.append(names.at(i));
    return sorted;
}

/// The last listing of a Projects folder on a network mount, refreshed on the utility pool.
struct RemoteProjects {
    QString folder;
    QStringList names;
    bool listing = false;
};

RemoteProjects &remoteProjects()
{
    static RemoteProjects projects;
    return projects;
}

/// Lists a Projects folder on a network mount off the GUI thread; a listing that differs
/// from the last one rebuilds the shared sections. One listing at a time.
void refreshRemoteProjects(const QString &folder)
{
    RemoteProjects &state = remoteProjects();
    if (state.listing)
        return;
    state.listing = true;
    // Not the cache itself: the first build runs while the shared cache is being made.
    QObject *context = QCoreApplication::instance();
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [folder] { return listProjectFolders(folder); }),
        context, [folder](const QStringList &names) {
            RemoteProjects &state = remoteProjects();
            state.listing = false;
            if (state.folder == folder && state.names == names)
                return;
            state.folder = folder;
            state.names = names;
            SidebarSectionsCache::shared().setSections(buildSidebarSections());
        });
}

QList<SidebarItem> projectItems()
{
    const QString folder = platform::appendingPathComponent(platform::homeFolderPath(), QStringLiteral("Projects"));
    QStringList names;
    if (isRemoteOrNetworkMount(platform::fileUrl(folder))) {
        refreshRemoteProjects(folder);
        if (remoteProjects().folder == folder)
            names = remoteProjects().names;
    } else {
        names = listProjectFolders(folder);
    }
    QList<SidebarItem> rows;
    for (const QString &name : std::as_const(names)) {
        const QString path = platform::appendingPathComponent(folder, name);
        rows.append(systemRow(QStringLiteral("proj:") + path, platform::displayText(name), platform::fileUrl(path)));
    }
    return rows;
}

// ---- Sharing, Cloud ----------------------------------------------------------------------

SidebarItem sharedLinksItem()
{
    SidebarItem row = symbolRow(QStringLiteral("shared-links"),
                                tr("Links You Sent", "Sidebar row: the page listing links sent from the app"),
                                ShareLinkService::pageURL(), "link");
    if (const qsizetype count = ShareLinkService::shared().activeLinks().size(); count > 0)
        row.badge = QString::number(count);
    return row;
}

QList<SidebarItem> cloudItems()
{
    QList<SidebarItem> rows;
    const QString iCloud = ICloudStatusService::iCloudDriveRootPath();
    if (ICloudStatusService::showsICloudDrive() && !iCloud.isEmpty() && isFolder(iCloud))
        rows.append(symbolRow(QStringLiteral("icloud"), QStringLiteral("iCloud Drive"), platform::fileUrl(iCloud), "cloud"));
    for (const CloudProvidersService::Domain &domain : CloudProvidersService::shared().visibleDomains()) {
        SidebarItem row = symbolRow(QStringLiteral("cloud.") + domain.id, domain.displayName, domain.url, "cloud");
        if (const std::optional<QImage> glyph = CloudProvidersService::sidebarIcon(domain.url))
            row.icon = SidebarItem::TemplateImage{*glyph};
        rows.append(row);
    }
    return rows;
}

// ---- Drives & Devices --------------------------------------------------------------------

} // namespace

/// The volumes under the media roots: VolumesCache's list without "/" and the network mounts.
QList<SidebarItem> volumeItems()
{
    QList<SidebarItem> rows;
    MountTable &table = MountTable::shared();
    for (const VolumesCache::Volume &volume : VolumesCache::shared().volumes()) {
        const QString path = platform::localPathOrEmpty(volume.url);
        if (path.isEmpty() || path == QLatin1String("/"))
            continue;
        const std::optional<MountedFileSystem> mounted = table.fileSystemHolding(path);
        if (mounted && MountTable::isNetworkFileSystem(mounted->fileSystemType))
            continue;
        const bool removable = mounted && VolumeTraits::isRemovableBlockDevice(mounted->device, sysRoot());
        // Only a removable local volume is looked into: a fixed disk is no camera card.
        const char *symbol = removable ? (CameraCard::hasCardMarkers(volume.url) ? "sdcard" : "externaldrive")
                                       : "internaldrive";
        SidebarItem row = symbolRow(QStringLiteral("vol:") + path, platform::displayText(platform::lastPathComponent(path)),
                                    volume.url, symbol);
        row.canEject = true;
        rows.append(row);
    }
    return rows;
}

namespace {

QList<SidebarItem> deviceItems()
{
    QList<SidebarItem> rows;
    for (const MobileDevice &device : MobileDeviceService::shared().devices()) {
        if (!device.isConnected)
            continue;
        const QUrl url(QStringLiteral("wrenfold-device://") + device.id + QStringLiteral("/photos"));
        if (!url.isValid())
            continue;
        const char *symbol = device.deviceClass == MobileDevice::Class::iPad ? "ipad"
            : device.deviceClass == MobileDevice::Class::iPod               ? "ipodtouch"
                                                                             : "iphone";
        SidebarItem row = symbolRow(QStringLiteral("device:") + device.id, device.name, url, symbol);
        if (device.isLocked)
            row.subtitle = tr("Locked", "Sidebar device row subtitle");
        rows.append(row);
    }
    return rows;
}

// ---- Servers -----------------------------------------------------------------------------

QList<SidebarItem> serverItems()
{
    struct Look {
        const char *symbol;
        const char *badge;
    };
    const auto look = [](RemoteScheme scheme) -> Look {
        switch (scheme) {
        case RemoteScheme::smb: return {"externaldrive.connected.to.line.below", "SMB"};
        case RemoteScheme::webdav: return {"externaldrive.connected.to.line.below", "DAV"};
        case RemoteScheme::davs: return {"externaldrive.connected.to.line.below", "DAVS"};
        case RemoteScheme::sftp: return {"lock.shield", "SFTP"};
        case RemoteScheme::ftp: return {"network", "FTP"};
        case RemoteScheme::ftps: return {"network", "FTPS"};
        }
        return {"network", ""};
    };
    const ServerStore &store = ServerStore::shared();
    // Two servers of one name (one host and user over FTP and SFTP) are told apart by their
    // protocol under the name, which stays when a narrow row puts the badge away.
    QHash<QString, int> named;
    for (const RemoteConnection &connection : store.connections()) {
        if (!store.hiddenIDs().contains(connection.id()))
            ++named[sidebarTitle(connection)];
    }
    QList<SidebarItem> rows;
    for (const RemoteConnection &connection : store.connections()) {
        if (store.hiddenIDs().contains(connection.id()))
            continue;
        const Look shown = look(connection.scheme);
        const QString title = sidebarTitle(connection);
        SidebarItem row = symbolRow(QStringLiteral("server:") + connection.id(), title, sidebarURL(connection), shown.symbol);
        row.badge = QLatin1String(shown.badge);
        row.subtitle = sidebarSubtitle(connection);
        if (!row.subtitle && named.value(title) > 1)
            row.subtitle = QLatin1String(shown.badge);
        rows.append(row);
    }
    return rows;
}

QList<SidebarItem> networkMountItems()
{
    const QList<RemoteConnection> servers = ServerStore::shared().connections();
    QList<SidebarItem> rows;
    // One row per share: GVfs's own FUSE root is none.
    for (const MountEntry &entry : MountTable::shared().networkEntries()) {
        if (std::any_of(servers.begin(), servers.end(), [&](const RemoteConnection &server) { return ownsMount(server, entry); }))
            continue;
        const QString path = MountTable::normalizedPath(entry.mountPoint);
        // A GVfs folder is named after its spec ("smb-share:server=…"): named as its share, as
        // everywhere else.
        const QString name = MountTable::shareName(entry);
        SidebarItem row = symbolRow(QStringLiteral("netmount:") + path, name, platform::fileUrl(path),
                                    "externaldrive.connected.to.line.below");
        row.canEject = true;
        if (const QString host = mountSourceHost(entry.source); !host.isEmpty())
            row.subtitle = host;
        rows.append(row);
    }
    return rows;
}

// ---- Tags --------------------------------------------------------------------------------

QList<SidebarItem> tagItems()
{
    static constexpr std::pair<TagColor, const char *> kColors[] = {
        {TagColor::red, "Red"},     {TagColor::orange, "Orange"}, {TagColor::yellow, "Yellow"}, {TagColor::green, "Green"},
        {TagColor::blue, "Blue"},   {TagColor::purple, "Purple"}, {TagColor::gray, "Gray"},
    };
    QList<SidebarItem> rows;
    for (const auto &[color, name] : kColors) {
        const QString title = QLatin1String(name);
        rows.append(symbolRow(QStringLiteral("tag:") + title.toLower(), title,
                              platform::fileUrl(QStringLiteral("/__wrenfold__/Tags/") + title), "circle.fill",
                              Tint::tagColor(color)));
    }
    rows.append(symbolRow(QStringLiteral("tag:all"),
                          tr("All Tags…", "Sidebar row that lists every tag, custom ones included"), TagsService::rootURL(),
                          "circlebadge.2", Tint{Tint::Role::secondary}));
    return rows;
}

void appendSection(QList<SidebarSection> &sections, const char *id, const QString &title, QList<SidebarItem> rows,
                   bool evenWhenEmpty = false)
{
    if (rows.isEmpty() && !evenWhenEmpty)
        return;
    sections.append({QLatin1String(id), title, std::move(rows)});
}

} // namespace

QList<SidebarSection> buildSidebarSections()
{
    QList<SidebarSection> sections;
    appendSection(sections, "favorites", tr("Favorites"), favoriteItems(), true);
    appendSection(sections, "places", tr("Places", "Sidebar section: places on this computer"), placeItems(), true);
    appendSection(sections, "smart", tr("Saved Searches", "Sidebar section: searches the user saved, re-run live"),
                  savedSearchItems());
    appendSection(sections, "projects", tr("Projects"), projectItems());
    if (ShareLinkService::showsInSidebar())
        appendSection(sections, "shared", tr("Sharing", "Sidebar section header for the links the user sent"),
                      {sharedLinksItem()});
    appendSection(sections, "cloud", tr("Cloud", "Sidebar section header for the cloud drives"), cloudItems());
    appendSection(sections, "external", tr("Drives & Devices", "Sidebar section: external drives, card readers and phones"),
                  volumeItems() + deviceItems());
    if (platform::DefaultsStore::shared().boolValue(QLatin1String(kShowServersInSidebarKey)).value_or(true))
        appendSection(sections, "servers", tr("Servers"), serverItems() + networkMountItems());
    appendSection(sections, "tags", tr("Tags"), tagItems(), true);
    return sections;
}

QList<SidebarItem> placeItems()
{
    struct Place {
        const char *id;
        const char *xdgKey;
        const char *defaultFolder; ///< what xdg-user-dirs makes when nothing else is said
        const char *title;         ///< the row's name, translated ("Downloads", where Qt says "Download")
        const char *symbol;
        bool onlyWhenPresent; ///< this desktop's additions, shown while their folder is there
    };
    static constexpr Place kPlaces[] = {
        {"desktop", "DESKTOP", "Desktop", QT_TRANSLATE_NOOP("Sidebar", "Desktop"), "menubar.dock.rectangle", false},
        {"documents", "DOCUMENTS", "Documents", QT_TRANSLATE_NOOP("Sidebar", "Documents"), "doc", false},
        {"downloads", "DOWNLOAD", "Downloads", QT_TRANSLATE_NOOP("Sidebar", "Downloads"), "arrow.down.circle", false},
        {"music", "MUSIC", "Music", QT_TRANSLATE_NOOP("Sidebar", "Music"), "music.note", true},
        {"pictures", "PICTURES", "Pictures", QT_TRANSLATE_NOOP("Sidebar", "Pictures"), "photo.fill", true},
        {"videos", "VIDEOS", "Videos", QT_TRANSLATE_NOOP("Sidebar", "Videos"), "film.fill", true},
    };
    const QList<platform::UserFolder> folders = platform::userFolders();
    const QString home = platform::homeFolderPath();
    QList<SidebarItem> items;
    items.append(symbolRow(QStringLiteral("home"), platform::loginName(), platform::fileUrl(home), "person.crop.circle"));
    for (const Place &place : kPlaces) {
        const auto found = std::find_if(folders.begin(), folders.end(), [&](const platform::UserFolder &folder) {
            return folder.key == QLatin1String(place.xdgKey);
        });
        // The list the protection of standard folders reads too: it holds the defaults that
        // are there. Desktop, Documents and Downloads keep a row where the system would make
        // them; the others show only while the list has them and they are folders.
        if (place.onlyWhenPresent && (found == folders.end() || !isFolder(found->path)))
            continue;
        const QString path = found != folders.end()
            ? found->path
            : platform::appendingPathComponent(home, QLatin1String(place.defaultFolder));
        items.append(symbolRow(QLatin1String(place.id), tr(place.title), platform::fileUrl(path), place.symbol));
    }
    // Where the platform has no mail store the feature is left out, whatever the switch says.
    if (MailAttachmentsService::isEnabled() && platform::MailStore::shared().exists()) {
        items.append(symbolRow(QStringLiteral("mailAttachments"), tr("Attachments", "Sidebar row: files received by email"),
                               MailAttachmentsService::pageURL(), "paperclip"));
    }
    items.append(symbolRow(QStringLiteral("network"), tr("Network"), networkPageURL(), "network"));
    items.append(symbolRow(QStringLiteral("trash"), tr("Trash"), homeTrashURL(), "trash"));
    return items;
}

QStringList placeNamesExceptHome()
{
    QStringList names;
    for (const SidebarItem &item : placeItems()) {
        if (item.id != QLatin1String("home"))
            names << item.name;
    }
    return names;
}

QStringList builtInRowNamesExceptHome()
{
    QStringList names = placeNamesExceptHome();
    for (const SidebarItem &favorite : favoriteItems()) {
        if (!favorite.id.startsWith(QLatin1String("pin:")))
            names << favorite.name;
    }
    if (ShareLinkService::showsInSidebar())
        names << sharedLinksItem().name;
    for (const SidebarItem &tag : tagItems())
        names << tag.name;
    return names;
}

QStringList standardFolderNamesInHome()
{
    const QString home = platform::homeFolderPath();
    QStringList names;
    for (const platform::UserFolder &folder : platform::userFolders()) {
        if (folder.path != home && platform::deletingLastPathComponent(folder.path) == home)
            names << platform::displayText(platform::lastPathComponent(folder.path));
    }
    return names;
}

void setSidebarSysRootForTesting(const QString &root)
{
    sysRoot() = root.isEmpty() ? QStringLiteral("/sys") : root;
}

std::optional<QUrl> SidebarItem::iconLocation() const
{
    if (const auto *file = std::get_if<File>(&icon))
        return platform::fileUrl(file->path);
    if (std::holds_alternative<System>(icon))
        return url;
    return std::nullopt;
}

} // namespace wf
