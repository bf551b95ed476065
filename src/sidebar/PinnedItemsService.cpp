/*
 * Keeps an ordered list of pinned URLs and stores it as two parallel arrays, bookmarks and paths.
 * The edits build a new list, hand it to assign(), which updates the path set behind isPinned()
 * and signals, and then save() refreshes the sidebar sections and writes both arrays. loadItems()
 * reads them back at construction, preferring the path and using the bookmark when nothing is
 * found there. fileItems() turns a copy of the list into rows on a pool thread.
 */
#include "sidebar/PinnedItemsService.h"

#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "model/StoredRecord.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/locations/LocationNames.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "model/FileBookmark.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"

#include <QtCore/QStringList>

#include <sys/stat.h>

namespace wf {

namespace {

QString keyText(const char *key)
{
    return QString::fromLatin1(key);
}

// The bookmark value reads when it is an array of data and nothing else.
bool isBookmarkArray(const QVariant &value)
{
    // An empty list passes, so having no pins is a valid stored value. save() hands the same test
    // to writeValue().
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.begin(), list.end(), [](const QVariant &entry) { return entry.typeId() == QMetaType::QByteArray; });
}

bool isSymbolicLink(const QString &path)
{
    // lstat looks at the link itself, where stat would follow it. A path that cannot be converted
    // or read counts as no link.
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    return native && ::lstat(native->constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A pinned item that is absent for now but may come back: on a drive or share that is not
// mounted at the moment, or in the cloud-storage root.
bool mayComeBack(const QString &path, const QString &cloudRoot)
{
    return (!cloudRoot.isEmpty() && path.startsWith(cloudRoot + u'/')) || volumeRoot(path).has_value()
        || MountTable::shared().networkMountPointOfPath(path).has_value();
}

// A fallback row for an item the full reader gives nothing for. stat follows links, so a link to a
// folder counts as a directory, and an item that cannot be reached gives no row.
std::optional<FileItem> minimalRow(const QUrl &url)
{
    const QString path = platform::localPathOrEmpty(url);
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    if (!native || ::stat(native->constData(), &st) != 0)
        return std::nullopt;
    FileItem item;
    item.url = url;
    item.name = platform::lastPathComponent(path);
    item.isDirectory = S_ISDIR(st.st_mode);
    return item;
}

} // namespace

PinnedItemsService::PinnedItemsService(platform::DefaultsStore *defaults, ResolveBookmark resolveBookmark, QString cloudRoot,
                                       QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_usesSharedDefaults(defaults == nullptr)
    , m_resolveBookmark(std::move(resolveBookmark))
    , m_cloudRoot(cloudRoot.isEmpty() ? QString() : platform::canonicalPath(cloudRoot))
    , m_makeBookmark(fileBookmark::make)
    , m_readValues(FileItemReader::fromUrl)
{
    loadItems();
}

QUrl PinnedItemsService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Pinned"));
    return url;
}

PinnedItemsService &PinnedItemsService::shared()
{
    // Created on first use and not deleted, so the reference stays good until the process ends.
    static PinnedItemsService *service = new PinnedItemsService(nullptr, fileBookmark::resolve, CloudProvidersService::cloudStorageRoot());
    return *service;
}

platform::DefaultsStore &PinnedItemsService::defaults() const
{
    // The shared store also steps in when a store was given but the pointer to it is now null.
    return m_usesSharedDefaults || !m_defaults ? platform::DefaultsStore::shared() : *m_defaults;
}

void PinnedItemsService::loadItems()
{
    const platform::DefaultsStore &store = defaults();
    const QVariant bookmarks = store.value(keyText(kDefaultsKey));
    if (!isBookmarkArray(bookmarks))
        return;
    const QVariantList blobs = bookmarks.toList();
    std::optional<QStringList> paths = storedRecord::stringArray(store.value(keyText(kPathsKey)));
    // The arrays are matched by index, so with four bookmarks and three paths no pairing can be
    // relied on; the paths are dropped and the bookmarks alone decide.
    if (paths && paths->size() != blobs.size())
        paths.reset();

    QList<QUrl> items;
    for (qsizetype i = 0; i < blobs.size(); ++i) {
        const std::optional<QString> storedPath =
            paths && paths->at(i).startsWith(u'/') ? std::optional(platform::canonicalPath(paths->at(i))) : std::nullopt;
        // Existence is asked without blocking: a path on a network mount counts as there.
        const bool storedExists = storedPath && pathKindWithoutBlocking(*storedPath) != PathKindWithoutBlocking::Missing;
        if (storedExists) {
            items << platform::fileUrl(*storedPath); // the stored path wins while it is there
            continue;
        }
        // Reached when the stored path is unusable or missing, for example after a rename. An item
        // whose bookmark does not resolve either stays only if mayComeBack() expects its place to
        // return; otherwise it is left out of the list.
        const QByteArray blob = blobs.at(i).toByteArray();
        const std::optional<QString> resolved = blob.isEmpty() ? std::nullopt : m_resolveBookmark(blob);
        if (resolved)
            items << platform::fileUrl(platform::canonicalPath(*resolved));
        else if (storedPath && mayComeBack(*storedPath, m_cloudRoot))
            items << platform::fileUrl(*storedPath);
    }
    assign(items);
}

bool PinnedItemsService::assign(QList<QUrl> items)
{
    // Equality includes the order, so a pure reordering counts as a change.
    if (items == m_items)
        return false;
    m_items = std::move(items);
    QSet<QString> paths;
    for (const QUrl &url : std::as_const(m_items)) {
        if (const std::optional<QString> path = platform::localPath(url))
            paths << *path;
    }
    // Compared as sets: moving a pin emits itemsChanged() alone, while adding or removing a local
    // one emits pinnedPathsChanged() first. Both members are already updated when either signal
    // goes out, so a slot can call isPinned().
    const bool pathsChanged = paths != m_pinnedPaths;
    m_pinnedPaths = paths;
    if (pathsChanged)
        Q_EMIT pinnedPathsChanged();
    Q_EMIT itemsChanged();
    return true;
}

bool PinnedItemsService::isPinned(const QUrl &url) const
{
    const std::optional<QString> path = platform::localPath(url);
    return path && m_pinnedPaths.contains(*path);
}

// A local link is replaced by what it points to, so pinning a folder and then a link to it gives
// one pin. The mount test comes first and keeps lstat from touching a share.
QUrl PinnedItemsService::pinTarget(const QUrl &url)
{
    QUrl target = url;
    if (const std::optional<QString> path = platform::localPath(url)) {
        // A link on a share is kept as given: following it would read the share here.
        if (!MountTable::shared().networkMountPointOfPath(*path) && isSymbolicLink(*path))
            target = platform::fileUrl(platform::resolvingSymlinks(*path));
    }
    return platform::canonicalUrl(target);
}

void PinnedItemsService::pin(const QUrl &url)
{
    const QUrl item = pinTarget(url);
    if (isPinned(item))
        return;
    QList<QUrl> items = m_items;
    // New pins go in front, so pinning a and then b gives [b, a].
    items.prepend(item);
    assign(items);
    save();
}

void PinnedItemsService::unpin(const QUrl &url)
{
    const QString path = platform::localPathOrEmpty(platform::canonicalUrl(url));
    QList<QUrl> items = m_items;
    items.removeIf([&path](const QUrl &item) { return platform::localPathOrEmpty(item) == path; });
    assign(items);
    save();
}

void PinnedItemsService::setItems(const QList<QUrl> &urls)
{
    QList<QUrl> items;
    for (const QUrl &url : urls) {
        const QUrl canonical = platform::canonicalUrl(url);
        // The first of several equal URLs keeps its place: [a, b, a] becomes [a, b].
        if (!items.contains(canonical))
            items << canonical;
    }
    if (assign(items))
        save();
}

void PinnedItemsService::move(int from, int to)
{
    const qsizetype count = m_items.size();
    // `to` names a gap between items, so it may equal the count, which means the end.
    if (from < 0 || from >= count || to < 0 || to > count || to == from)
        return;
    QList<QUrl> items = m_items;
    const QUrl moved = items.takeAt(from);
    // Taking the item out shifts the later ones down by one. In [a, b, c, d], moving 0 to 3 leaves
    // [b, c, d] and inserts at 2, giving [b, c, a, d], with a in front of d. Moving up needs no
    // correction.
    items.insert(from < to ? to - 1 : to, moved);
    assign(items);
    save();
}

// Puts the source directly in front of `before`; nothing happens unless both are pinned.
void PinnedItemsService::move(const QUrl &source, const QUrl &before)
{
    const qsizetype from = m_items.indexOf(platform::canonicalUrl(source));
    if (from < 0)
        return;
    const qsizetype to = m_items.indexOf(platform::canonicalUrl(before));
    if (to < 0)
        return;
    move(int(from), int(to));
}

void PinnedItemsService::save()
{
    // Callers run assign() first, since the arrays below are made from m_items. The cache gets its
    // new sections before the notification goes out, so a receiver can read them there.
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
    platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange));

    QVariantList bookmarks;
    QVariantList paths;
    for (const QUrl &url : std::as_const(m_items)) {
        const QString path = platform::localPathOrEmpty(url);
        // An item without a bookmark still adds an empty entry. That keeps both arrays equally
        // long, which loadItems() requires before it uses the paths.
        bookmarks << (path.isEmpty() ? QByteArray() : m_makeBookmark(path).value_or(QByteArray()));
        paths << path;
    }
    platform::DefaultsStore &store = defaults();
    storedRecord::writeValue(store, keyText(kDefaultsKey), bookmarks, isBookmarkArray);
    store.set(keyText(kPathsKey), paths);
}

QFuture<QList<FileItem>> PinnedItemsService::fileItems() const
{
    if (m_fileItemsSource)
        return m_fileItemsSource();
    // The list and the reader are captured by copy, so the pool thread does not touch this object
    // while the list may be changing. Rows keep the pinned order, without the items that cannot be
    // read.
    return platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [items = m_items, read = m_readValues] {
        QList<FileItem> rows;
        for (const QUrl &url : items) {
            if (std::optional<FileItem> item = read(url))
                rows << std::move(*item);
            else if (std::optional<FileItem> minimal = minimalRow(url))
                rows << std::move(*minimal);
        }
        return rows;
    });
}

QUrl PinnedItemsService::favoriteURL(const QUrl &url)
{
    const QUrl canonical = platform::canonicalUrl(url);
    // Only the scheme and the path are set; pinnedURL() turns the path back into a file URL. If
    // the result is not valid, the URL comes back as it was given.
    QUrl favorite;
    favorite.setScheme(QLatin1String(kFavoriteScheme));
    platform::setUrlPath(favorite, platform::urlPath(canonical));
    return favorite.isValid() ? favorite : url;
}

std::optional<QUrl> PinnedItemsService::pinnedURL(const QUrl &favoriteURL)
{
    if (favoriteURL.scheme() != QLatin1String(kFavoriteScheme))
        return std::nullopt;
    return platform::fileUrl(platform::urlPath(favoriteURL));
}

void PinnedItemsService::setPinnedPathsForTesting(const QSet<QString> &paths)
{
    // A QSet has no defined order, so sorting gives the same pinned order on each run.
    QStringList sorted(paths.begin(), paths.end());
    sorted.sort();
    QList<QUrl> urls;
    for (const QString &path : std::as_const(sorted))
        urls << platform::fileUrl(path);
    setItems(urls);
}

} // namespace wf
