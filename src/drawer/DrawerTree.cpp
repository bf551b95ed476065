/*
 * Builds the rows of a folder tree in which a folder is read from disk only once it is unfolded.
 * expand() marks the folder unfolded at once, lists it on a pool thread through subfolders(), and
 * stores the result when it comes back; reveal() uses it for a whole chain of folders.
 * appendVisible() then walks the unfolded set and the stored listings to produce rows. Both are
 * keyed by URL, so a folder has to be spelled the same way in each, which is why paths are turned
 * back into URLs with platform::fileUrl().
 */
#include "drawer/DrawerTree.h"

#include "model/BulkDirectoryReader.h"
#include "model/locations/LocationNames.h"
#include "model/locations/VolumeRoot.h"
#include "network/VolumesCache.h"
#include "platform/Collation.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"

#include <QtCore/QMutex>

#include <algorithm>
#include <numeric>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

namespace {

// Guards g_listingHook alone: it is set on one thread and read by listings on pool threads. The
// tree's own sets are not covered by it.
QMutex g_hookMutex;
std::function<void(const QUrl &)> g_listingHook;

QString pathOf(const QUrl &url)
{
    return platform::localPathOrEmpty(url);
}

bool isFolderEntry(int dirFd, std::string_view name, unsigned char dType)
{
    if (dType == DT_DIR)
        return true;
    // A known type other than a directory settles it here. That includes DT_LNK, so a link to a
    // folder is left out without a further system call.
    if (dType != DT_UNKNOWN)
        return false;
    // The file system gave no type: one look at the entry itself, never through a link.
    struct statx status {};
    // An entry that vanished or cannot be examined counts as no folder, so one bad entry does not
    // spoil the listing. AT_NO_AUTOMOUNT keeps the look from mounting anything.
    if (::statx(dirFd, name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &status) != 0)
        return false;
    return S_ISDIR(status.stx_mode);
}

} // namespace

DrawerTree::DrawerTree(QList<QUrl> places, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
{
}

DrawerTree::~DrawerTree() = default;

QList<QUrl> DrawerTree::defaultPlaces()
{
    QList<QUrl> volumes;
    for (const VolumesCache::Volume &volume : VolumesCache::shared().volumes())
        volumes.append(volume.url);
    return defaultPlaces(platform::fileUrl(platform::homeFolderPath()), volumes);
}

QList<QUrl> DrawerTree::defaultPlaces(const QUrl &home, const QList<QUrl> &volumes)
{
    // Both sides are made canonical before they are compared, so another spelling of the home
    // folder is still recognised. Only volumes equal to home are dropped; the others keep their
    // order.
    const QUrl homePlace = platform::canonicalUrl(home);
    QList<QUrl> places{homePlace};
    for (const QUrl &volume : volumes) {
        const QUrl place = platform::canonicalUrl(volume);
        if (place != homePlace)
            places.append(place);
    }
    return places;
}

QList<QUrl> DrawerTree::subfolders(const QUrl &folder)
{
    const QString folderPath = pathOf(folder);
    if (folderPath.isEmpty())
        return {};
    auto opened = BulkDirectoryReader::open(folderPath, BulkDirectoryReader::PathLink::Follow);
    if (!opened)
        return {};
    const int fd = opened->fd();
    QStringList names;
    BulkDirectoryReader reader;
    const auto read = reader.readNames(fd, [&](std::string_view name, unsigned char dType) {
        if (name.empty() || name.front() == '.')
            return true;
        if (isFolderEntry(fd, name, dType))
            names.append(platform::pathFromNative(name.data(), qsizetype(name.size())));
        return true;
    });
    // A read that fails part way gives an empty list rather than the names gathered so far.
    if (!read)
        return {};

    // One collation key per name, so that sorting thousands of folders collates each name once.
    platform::CollationKeys keys;
    qsizetype characters = 0;
    for (const QString &name : names)
        characters += name.size();
    keys.reserve(names.size(), characters);
    for (const QString &name : names)
        keys.append(platform::displayText(name));
    // Sorts indexes instead of the names: the keys are stored by position, so index i has to mean
    // the same folder in `names` and in `keys`. For names "b", "a" the order becomes 1, 0.
    std::vector<qsizetype> order(std::size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const std::weak_ordering byName = keys.compare(a, keys, b);
        if (byName != 0)
            return byName < 0;
        // Names equal but for case: a fixed order, so rows never swap between showings.
        return names[a] < names[b];
    });
    QList<QUrl> urls;
    urls.reserve(names.size());
    for (const qsizetype index : order)
        urls.append(platform::fileUrl(platform::appendingPathComponent(folderPath, names[index])));
    return urls;
}

void DrawerTree::expand(const QUrl &url)
{
    m_expanded.insert(url);
    Q_EMIT expandedChanged();
    // Unfolding again after a fold reuses the stored listing. An empty listing counts as stored
    // too, so a folder that could not be read is not tried again.
    if (m_children.contains(url) || m_loading.contains(url))
        return;
    m_loading.insert(url);
    const QFuture<QList<QUrl>> listing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] {
        std::function<void(const QUrl &)> hook;
        {
            QMutexLocker lock(&g_hookMutex);
            // The hook is copied out and called after the lock is released, so one that holds a
            // listing back blocks neither other listings nor the setter.
            hook = g_listingHook;
        }
        if (hook)
            hook(url);
        return subfolders(url);
    });
    platform::whenFinished(listing, this, [this, url](const QList<QUrl> &found) {
        // Both containers are brought up to date before the signal, so a listener finds the folder
        // listed and no longer loading.
        m_loading.remove(url);
        m_children.insert(url, found);
        Q_EMIT childrenChanged();
    });
}

void DrawerTree::toggle(const QUrl &url)
{
    // QSet::remove() tells whether the folder was unfolded, so one call both tests and folds.
    // Unfolded folders beneath it stay in the set and show again when it is unfolded.
    if (m_expanded.remove(url)) {
        Q_EMIT expandedChanged();
        return;
    }
    expand(url);
}

void DrawerTree::reveal(const std::optional<QUrl> &url)
{
    if (!url)
        return;
    const QString target = pathOf(platform::canonicalUrl(*url));
    if (target.isEmpty())
        return;
    const QUrl *best = nullptr;
    QString bestPath;
    for (const QUrl &place : m_places) {
        const QString placePath = pathOf(place);
        if (placePath.isEmpty() || !platform::isSameOrInside(target, placePath))
            continue;
        // The strict comparison keeps the earlier place on a tie. With places "/home/me" and "/",
        // the target "/home/me/docs/a" lies in both, and "/home/me" wins as the longer path.
        if (!best || placePath.size() > bestPath.size()) {
            best = &place;
            bestPath = placePath;
        }
    }
    if (!best || target == bestPath)
        return;

    // Collects the folders from the target's parent up to the best place. For "/home/me/docs/a"
    // under "/home/me" that is "/home/me/docs", then "/home/me"; the target itself is not in it.
    QList<QString> chain;
    QString current = platform::deletingLastPathComponent(target);
    while (true) {
        chain.append(current);
        if (current == bestPath)
            break;
        const QString parent = platform::deletingLastPathComponent(current);
        // Ends the climb if the path stops getting shorter or would leave the place, so the loop
        // cannot run forever.
        if (parent.size() >= current.size() || !platform::isSameOrInside(parent, bestPath))
            break;
        current = parent;
    }
    // Walks the chain backwards, so the place unfolds first and the deepest folder last. For the
    // place itself its stored URL is used, because that is the key its top-level row is looked up
    // by.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it)
        expand(*it == bestPath ? *best : platform::fileUrl(*it));
}

void DrawerTree::appendVisible(const QUrl &url, QList<QUrl> &rows) const
{
    rows.append(url);
    if (!m_expanded.contains(url))
        return;
    const auto found = m_children.constFind(url);
    // Unfolded but not listed yet: the folder shows its own row alone until childrenChanged()
    // announces its listing.
    if (found == m_children.cend())
        return;
    for (const QUrl &child : *found)
        appendVisible(child, rows);
}

QList<QUrl> DrawerTree::crumbs(const QUrl &folder)
{
    QString current = pathOf(platform::canonicalUrl(folder));
    if (current.isEmpty())
        return {};
    QList<QUrl> chain;
    // Climbs towards the root and prepends each folder, so the result reads from the top down:
    // "/usr/share" gives "/", "/usr", "/usr/share". On a mounted volume the climb stops at the
    // volume's own folder, and the folders above it get no crumb.
    while (true) {
        chain.prepend(platform::fileUrl(current));
        if (current == u"/")
            break;
        if (const std::optional<VolumeRoot> volume = volumeRoot(current); volume && volume->path == current)
            break;
        const QString parent = platform::deletingLastPathComponent(current);
        if (parent == current)
            break;
        current = parent;
    }
    return chain;
}

QString DrawerTree::displayName(const QUrl &folder)
{
    // Shared by all callers and not locked, hence the rule of one thread. The key is the canonical
    // path, so different spellings of a folder share one entry.
    static QHash<QString, QString> names;
    const QString path = pathOf(platform::canonicalUrl(folder));
    const auto found = names.constFind(path);
    if (found != names.cend())
        return *found;
    const QString name = path == u"/" ? rootVolumeTitle() : platform::displayText(platform::lastPathComponent(path));
    names.insert(path, name);
    return name;
}

void DrawerTree::setListingHookForTesting(std::function<void(const QUrl &folder)> hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_listingHook = std::move(hook);
}

} // namespace wf
