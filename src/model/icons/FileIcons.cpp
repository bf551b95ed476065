/*
 * Makes and caches the icons of files and folders. A request is first answered from a bounded
 * cache keyed by URL; on a miss, items below a network mount point are drawn from their name and
 * the others from a status read, and the result is stored only when it is marked cacheable. File
 * types have a second cache that the rules draw from. Each cache has its own mutex, and no
 * function here holds both at once. Asynchronous requests do the work on a thread pool and hand
 * the icon back through the application's event queue.
 */
#include "model/icons/FileIcons.h"

#include "model/FileItemReader.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/icons/FileIconRules.h"
#include "model/icons/FolderCustomization.h"
#include "model/MountTable.h"
#include "platform/CloudProbe.h"
#include "platform/ContentTypes.h"
#include "platform/FileSystemCalls.h"
#include "platform/FolderIconFile.h"
#include "platform/ImageFile.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "model/icons/ModelTheme.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <atomic>
#include <list>

namespace wf {

namespace {

/// Icons by URL with their store order. The order is a linked list and each entry keeps its
/// place in it, so moving an entry to the end or dropping it never walks the list.
struct PathIcons {
    struct Entry {
        IconImage icon;
        // Stays valid while other entries come and go, because a std::list iterator is only
        // invalidated by erasing its own element.
        std::list<QUrl>::iterator place;
    };
    // Guards both containers; they must change under one lock, or a place could point at a node
    // that is already gone.
    QMutex lock;
    QHash<QUrl, Entry> icons;
    std::list<QUrl> order;
};

/// Icons by content type (MIME name).
struct TypeKeyedIcons {
    QMutex lock;
    QHash<QString, IconImage> icons;
};

PathIcons &pathIcons()
{
    static PathIcons cache;
    return cache;
}

TypeKeyedIcons &typeIcons()
{
    static TypeKeyedIcons cache;
    return cache;
}

void clear(TypeKeyedIcons &cache)
{
    QMutexLocker locker(&cache.lock);
    cache.icons.clear();
}

} // namespace

// The URL must already be in the canonical form used for storing, since the lookup takes it as
// given. A hit does not move the entry, so the order reflects storing and not reading.
std::optional<IconImage> FileIcons::cachedIcon(const QUrl &url)
{
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    const auto found = cache.icons.constFind(url);
    if (found == cache.icons.cend())
        return std::nullopt;
    return found->icon;
}

// Replaces or adds an icon and puts it at the end of the order. With a limit of 3 and the order A,
// B, C, storing A again gives B, C, A; storing D then drops B and gives C, A, D.
void FileIcons::storeIcon(const IconImage &icon, const QUrl &url)
{
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    if (const auto found = cache.icons.find(url); found != cache.icons.end()) {
        // Splicing relinks the existing node, so the place kept in the entry remains correct
        // without an update.
        cache.order.splice(cache.order.end(), cache.order, found->place);
        found->icon = icon;
        return;
    }
    // Room is made before the insert, so the cache does not exceed the limit even for a moment.
    if (cache.icons.size() >= kPathIconLimit && !cache.order.empty()) {
        cache.icons.remove(cache.order.front());
        cache.order.pop_front();
    }
    cache.order.push_back(url);
    cache.icons.insert(url, PathIcons::Entry{icon, std::prev(cache.order.end())});
}

// Canonicalizes the URL as loadIcon() does, so that both reach the same entry. An unknown URL is
// ignored.
void FileIcons::invalidate(const QUrl &url)
{
    const QUrl key = platform::canonicalUrl(url);
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    const auto found = cache.icons.find(key);
    if (found == cache.icons.end())
        return;
    // The list node goes first, because its iterator lives in the hash entry that the next line
    // destroys.
    cache.order.erase(found->place);
    cache.icons.erase(found);
}

// The inner block releases the first cache's lock before the second one is taken, so the two locks
// never nest here. Between them another thread may already store a new path icon.
void FileIcons::clearAll()
{
    {
        PathIcons &cache = pathIcons();
        QMutexLocker locker(&cache.lock);
        cache.icons.clear();
        cache.order.clear();
    }
    clear(typeIcons());
}

// A copy taken under the lock, from the entry that would be dropped first to the one stored last.
QList<QUrl> FileIcons::pathIconOrder()
{
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    return QList<QUrl>(cache.order.begin(), cache.order.end());
}

// Equal sizes plus a matching place for every list node prove a one-to-one pairing. A URL listed
// twice fails, since its entry can point at only one of the two nodes.
bool FileIcons::checkInvariants()
{
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    if (qsizetype(cache.order.size()) != cache.icons.size() || cache.icons.size() > kPathIconLimit)
        return false;
    for (auto place = cache.order.begin(); place != cache.order.end(); ++place) {
        const auto found = cache.icons.constFind(*place);
        if (found == cache.icons.cend() || found->place != place)
            return false;
    }
    return true;
}

// The rules.

namespace {

namespace ContentTypes = platform::ContentTypes;

// A link is described as itself and not as its target, and looking at an automount point does not
// trigger the mount.
constexpr int kStatusFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
constexpr unsigned kStatusMask = STATX_TYPE | STATX_MODE;

/// What one status read of a local item tells the rules (a link is described as itself).
struct ItemValues {
    bool isDirectory = false;
    bool isSymlink = false;
    std::optional<QString> contentType;
};

// Nothing is returned both when the path has no native form and when the status read fails;
// callers treat the two alike.
std::optional<ItemValues> readValues(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return std::nullopt;
    const auto status = platform::FileSystemCalls::shared().statx(*native, kStatusFlags, kStatusMask);
    if (!status)
        return std::nullopt;
    return ItemValues{S_ISDIR(status->stx_mode), S_ISLNK(status->stx_mode),
                      FileItemReader::contentType(platform::lastPathComponent(path), status->stx_mode)};
}

std::optional<QString> typeFromName(const QString &path)
{
    return ContentTypes::typeForFilenameExtension(ContentTypes::pathExtension(platform::lastPathComponent(path)));
}

/// A folder's own icon: its ".directory" icon, else the icon of the home or a user folder or
/// of a volume's mount point, else the theme's plain folder icon.
IconImage folderIcon(const QString &path)
{
    // Each step falls through when it gives no usable icon: a custom icon without an image is
    // tried by its theme name, and a name the theme lacks leads on to the next rule. The tinted
    // folder at the end needs no lookup, so there is always a result.
    if (const std::optional<platform::FolderIcon> custom = platform::FolderIconFile::customIcon(path)) {
        if (!custom->image.isNull())
            return IconImage(custom->image);
        if (std::optional<IconImage> themed = IconImage::fromTheme(custom->themeName))
            return *themed;
    }
    if (const std::optional<QString> name = FileIconRules::specialFolderIconName(path)) {
        if (std::optional<IconImage> themed = IconImage::fromTheme(*name))
            return *themed;
    }
    if (std::optional<IconImage> plain = IconImage::fromTheme(QStringLiteral("folder")))
        return *plain;
    return ModelTheme::shared().tintedFolderIcon();
}

bool isVolume(const QString &path)
{
    const std::optional<MountEntry> mount = MountTable::shared().mountEntry(path);
    return mount && FileIconRules::isVolume(*mount);
}

/// The rules of resolvedIcon() on values already read (none when the read failed).
IconImage resolvedIcon(const QUrl &url, const QString &path, const std::optional<ItemValues> &values)
{
    // A failed read counts as "not a directory", so the folder rules are skipped and the type is
    // taken from the name at the end.
    const bool isDirectory = values && values->isDirectory;
    if (isDirectory) {
        if (std::optional<IconImage> provider = CloudProvidersService::appIcon(url))
            return *provider;
    }
    // There are no applications or packages on Linux; a link draws as itself.
    if (!values || (!isDirectory && !values->isSymlink)) {
        if (const auto handler = CloudProvidersService::documentHandler(url); handler && handler->icon)
            return *handler->icon;
    }
    if (isDirectory) {
        // A customization made for this folder wins over the folder's own icon and is returned
        // without tinting.
        if (std::optional<QImage> custom = FolderCustomization::customIcon(url))
            return IconImage(std::move(*custom));
        const IconImage own = folderIcon(path);
        // A volume keeps its drive or share icon as it is; other folders get the tinted variant
        // when one can be made, else their own icon.
        if (isVolume(path))
            return own;
        return ModelTheme::shared().tintedFolderLikeIcon(own).value_or(own);
    }
    // A file has no icon of its own here: it is drawn with its type's icon.
    return FileIcons::icon(values ? values->contentType : typeFromName(path), false);
}

// Tells whether an item is a cloud placeholder. An unknown state counts as not evicted, because
// only an explicit true passes the last comparison.
bool isCloudEvicted(const QUrl &url, const QString &path)
{
    const platform::CloudProbe &probe = platform::CloudProbe::shared();
    if (!probe.tracksCloudItems())
        return false;
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return false;
    const platform::CloudValues values = probe.cloudValues(*native).value_or(platform::CloudValues{});
    // The added slash keeps a sibling out: with a root "/x/Cloud", the path "/x/Cloud2/a" does not
    // match.
    const bool underCloudStorage = path.startsWith(CloudProvidersService::cloudStorageRoot() + u'/');
    // The second check is made only for items that the probe does not report as ubiquitous and
    // that lie below the storage root.
    const std::optional<bool> fallback = values.isUbiquitous != true && underCloudStorage ? isDataless(url) : std::nullopt;
    return FileItemReader::evictedState(values.isUbiquitous, values.downloadingStatus, fallback) == true;
}

// Draws an item from its name, touching the file system only when resolveDirectory is set. Whether
// it is a folder comes from the caller's answer, else a trailing slash, else a status read, else
// the name.
FileIcons::MadeIcon nameOnlyIcon(const QUrl &url, const QString &path, bool resolveDirectory, std::optional<bool> isDirectory)
{
    bool directory;
    if (isDirectory) {
        directory = *isDirectory;
    } else if (url.path().endsWith(u'/')) {
        directory = true;
    } else if (resolveDirectory) {
        const std::optional<QByteArray> native = platform::nativePath(path);
        // A path without a native form is treated like a failed read: the item is taken for a
        // file.
        const auto status = native ? platform::FileSystemCalls::shared().statx(*native, kStatusFlags, STATX_TYPE)
                                   : std::unexpected(EILSEQ);
        directory = status && S_ISDIR(status->stx_mode);
    } else {
        // Just a guess: "photo.png" is taken for a file, while "Makefile" is taken for a folder.
        // The cacheable flag below keeps such a folder guess out of the cache.
        directory = ContentTypes::pathExtension(platform::lastPathComponent(path)).isEmpty();
    }

    const std::optional<QString> guess = FileItemReader::guessedContentType(url, directory);
    const bool isFolderType = guess && ContentTypes::isFolder(*guess);
    if (isFolderType && resolveDirectory && platform::FolderIconFile::exists(path))
        return {folderIcon(path), true};
    // A plain folder drawn without a look at the share may turn out to be a file.
    const bool cacheable = resolveDirectory || !isFolderType;
    if (directory)
        return {FileIcons::icon(guess, isFolderType), cacheable};
    return {FileIcons::icon(guess, false), cacheable};
}

FileIcons::MadeIcon localIcon(const QUrl &url, const QString &path, std::optional<bool> isDirectory)
{
    // When the read fails, a plain icon is returned uncached, so a later request tries again.
    const std::optional<ItemValues> values = readValues(path);
    if (!values) {
        const bool directory = isDirectory ? *isDirectory : url.path().endsWith(u'/');
        return {FileIcons::icon(std::nullopt, directory), false};
    }
    if (!values->isDirectory && isCloudEvicted(url, path)) {
        // The placeholder's icon must not outlive the download.
        return {FileIcons::icon(values->contentType, false), false};
    }
    return {resolvedIcon(url, path, values), true};
}

// makeIcon() on a URL whose canonical path is known.
FileIcons::MadeIcon makeIconAt(const QUrl &url, const QString &path, bool resolveDirectory, std::optional<bool> isDirectory)
{
    // Only items below the mount point are drawn by name. With a share at "/mnt/nas",
    // "/mnt/nas/a.txt" goes there, while "/mnt/nas" itself takes the local rules and can show its
    // volume icon.
    const std::optional<QString> share = MountTable::shared().networkMountPointOfPath(path, false);
    if (share && *share != MountTable::normalizedPath(path))
        return nameOnlyIcon(url, path, resolveDirectory, isDirectory);
    return localIcon(url, path, isDirectory);
}

// Runs `completion` on the GUI thread once `returned` is set, so that it never runs before
// the loadIcon() call that scheduled it has returned, whichever thread made that call.
void deliver(std::shared_ptr<std::atomic<bool>> returned, std::function<void(const IconImage &)> completion, IconImage icon)
{
    // Without an application object there is no event loop to deliver to, and the completion is
    // dropped without being called.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [returned = std::move(returned), completion = std::move(completion), icon = std::move(icon)]() mutable {
            // When loadIcon() was called off the GUI thread, this can run before that call has
            // returned. It then queues itself again, letting other events pass instead of blocking
            // the GUI thread.
            if (!returned->load())
                deliver(std::move(returned), std::move(completion), std::move(icon));
            else
                completion(icon);
        },
        Qt::QueuedConnection);
}

} // namespace

// For a directory the content type is ignored and the type cache is not used. A missing type
// shares the cache key of the generic data type.
IconImage FileIcons::icon(const std::optional<QString> &contentType, bool isDirectory)
{
    if (isDirectory)
        return ModelTheme::shared().tintedFolderIcon();
    const QString key = contentType.value_or(QString(FileIconRules::kDataType));
    TypeKeyedIcons &cache = typeIcons();
    // Held while the theme is searched, so threads asking for the same new type at once make its
    // icon only once.
    QMutexLocker locker(&cache.lock);
    if (const auto found = cache.icons.constFind(key); found != cache.icons.cend())
        return *found;
    IconImage made;
    for (const QString &name : FileIconRules::typeIconNames(contentType)) {
        if (std::optional<IconImage> themed = IconImage::fromTheme(name)) {
            made = std::move(*themed);
            break;
        }
    }
    // Stored even when no name gave an icon, so the failed search is not repeated until clearAll()
    // empties the cache.
    cache.icons.insert(key, made);
    return made;
}

// A value without a slash is looked up as a theme name and an absolute path is read as an image.
// An empty value or a relative path such as "icons/app.png" goes straight to the generic icon,
// which may be missing from the theme too.
std::optional<IconImage> FileIcons::applicationIcon(const QString &desktopIcon)
{
    if (!desktopIcon.isEmpty() && !desktopIcon.contains(u'/')) {
        if (std::optional<IconImage> themed = IconImage::fromTheme(desktopIcon))
            return themed;
    } else if (desktopIcon.startsWith(u'/')) {
        if (std::optional<QImage> image = platform::readImageFile(desktopIcon))
            return IconImage(std::move(*image));
    }
    return IconImage::fromTheme(QStringLiteral("application-x-executable"));
}

IconImage FileIcons::resolvedIcon(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return icon(std::nullopt, false);
    // The qualifier is needed: inside the class, the plain name finds this member and hides the
    // function that takes values already read.
    return wf::resolvedIcon(url, *path, readValues(*path));
}

// Neither looks into the path cache nor stores there; that is left to the caller, which must
// respect the cacheable flag.
FileIcons::MadeIcon FileIcons::makeIcon(const QUrl &url, bool resolveDirectory, std::optional<bool> isDirectory)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return {icon(std::nullopt, isDirectory.value_or(false)), false};
    return makeIconAt(url, *path, resolveDirectory, isDirectory);
}

IconImage FileIcons::icon(const FileItem &item)
{
    const std::optional<QString> path = platform::localPath(item.url);
    if (!path)
        return icon(item.utType, item.isDirectory);
    const QUrl url = platform::fileUrl(*path);
    if (std::optional<IconImage> cached = cachedIcon(url))
        return *cached;
    // A placeholder's icon is never made here: the real one follows its download.
    if (item.isCloudEvicted == true)
        return icon(item.utType, item.isDirectory);
    // Directories are not resolved here, so below a share the name and the item's own flag decide.
    // A plain folder there is returned uncached, leaving the entry to loadIcon(), which does look
    // at the share.
    MadeIcon made = makeIconAt(url, *path, false, item.isDirectory);
    if (made.cacheable)
        storeIcon(made.icon, url);
    return made.icon;
}

// The completion is always queued, even on a cache hit, so callers see the same order of events in
// both cases.
void FileIcons::loadIcon(const QUrl &url, std::function<void(const IconImage &)> completion)
{
    const QUrl key = platform::canonicalUrl(url);
    auto returned = std::make_shared<std::atomic<bool>>(false);
    if (std::optional<IconImage> cached = cachedIcon(key)) {
        deliver(returned, std::move(completion), std::move(*cached));
    } else {
        // Making the icon may read the disk or a share, so it runs on the pool. The lambda is
        // mutable so that the completion can be moved on to deliver().
        platform::ThreadPools::userInitiated()->start([key, returned, completion = std::move(completion)]() mutable {
            MadeIcon made = makeIcon(key, true, std::nullopt);
            if (made.cacheable)
                storeIcon(made.icon, key);
            deliver(std::move(returned), std::move(completion), std::move(made.icon));
        });
    }
    // Must stay the last statement: deliver() holds the completion back until this is set, and an
    // early return before it would keep the delivery queuing itself forever.
    returned->store(true);
}

} // namespace wf
