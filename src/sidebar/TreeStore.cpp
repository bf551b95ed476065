/*
 * Keeps a lazily listed folder tree: which folders are unfolded, what child folders each has, and
 * which listings and probes are running. Unfolding or revealing a folder calls loadChildren(),
 * which starts the work; the result comes back through applyListing(), which filters and sorts it,
 * updates the tables and emits signals. A watcher follows the unfolded local folders and sends
 * them round the same path when they change. The tables are looked up by URL, so a caller must
 * pass canonicalURL() keys, or one folder would be held twice.
 */
#include "sidebar/TreeStore.h"

#include "model/BulkDirectoryReader.h"
#include "model/DirectoryWatcher.h"
#include "model/FileItem.h"
#include "model/FileItemReader.h"
#include "model/icons/FileIcons.h"
#include "model/locations/RemoteUrl.h"
#include "platform/CancelToken.h"
#include "platform/Collation.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>

#include <algorithm>
#include <numeric>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

struct TreeStore::Listing {
    quint64 generation = 0;
    platform::CancelToken token;
};

namespace {

/// Path components of a canonical URL's path, "/" counting as one.
int depth(const QUrl &url)
{
    // The root adds 1, so "/" is 1 and "/home/a" is 3.
    return 1 + int(platform::urlPath(TreeStore::canonicalURL(url)).split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
}

QUrl parentOf(const QUrl &url)
{
    QUrl parent = TreeStore::canonicalURL(url);
    const QString path = platform::urlPath(parent);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A last slash at 0 means a child of the root, so "/a" gives "/". The root is its own parent,
    // which loops over parents must allow for.
    platform::setUrlPath(parent, slash <= 0 ? QStringLiteral("/") : path.left(slash));
    return TreeStore::canonicalURL(parent);
}

} // namespace

TreeStore::TreeStore(platform::DefaultsStore *defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_watcher(std::make_unique<DirectoryWatcher>())
{
    m_watcher->setOnChange([this] { watchedFoldersChanged(); });
    // Folded folders let their watches go; listings aim the watch themselves, before they read.
    connect(this, &TreeStore::expandedChanged, this, &TreeStore::updateWatch);
    if (!m_defaults)
        return;
    QSet<QUrl> expanded;
    const QVariant stored = m_defaults->value(QLatin1String(kExpandedKey));
    // An empty list passes this test, so a tree saved fully folded stays folded instead of opening
    // at home.
    const bool isTextList = stored.typeId() == QMetaType::QVariantList
        && std::ranges::all_of(stored.toList(), [](const QVariant &v) { return v.typeId() == QMetaType::QString; });
    if (isTextList) {
        for (const QVariant &path : stored.toList())
            expanded.insert(canonicalURL(platform::fileUrl(path.toString())));
    } else {
        // A first launch (or a value that is not a list of paths) opens the tree at home.
        expanded.insert(canonicalURL(platform::fileUrl(platform::homeFolderPath())));
    }
    m_expanded = expanded;
    saveExpanded();
}

void TreeStore::updateWatch()
{
    QList<QUrl> folders;
    for (const QUrl &folder : std::as_const(m_expanded)) {
        // An unfolded folder that was never listed has nothing on show to refresh, so it gets no
        // watch.
        if (folder.isLocalFile() && (m_children.contains(folder) || m_listings.contains(folder)))
            folders.append(folder);
    }
    // The same folders keep their watches: cheap on every listing.
    m_watcher->watch(folders);
}

bool TreeStore::isWatchSettingUpForTesting() const
{
    return m_watcher->isSettingUp();
}

QSet<QUrl> TreeStore::watchesForTesting() const
{
    QSet<QUrl> watched;
    for (const QUrl &folder : m_watcher->watchedURLs())
        watched.insert(canonicalURL(folder));
    return watched;
}

void TreeStore::watchedFoldersChanged()
{
    const std::optional<QSet<QUrl>> &reported = m_watcher->changedFolders();
    // Without a set of changed folders, each watched folder is taken as changed.
    const QSet<QUrl> changed = reported ? *reported : m_watcher->watchedURLs();
    for (const QUrl &folder : changed) {
        const QUrl key = canonicalURL(folder);
        if (m_children.contains(key))
            loadChildren(key);
    }
}

TreeStore::~TreeStore()
{
    for (const std::shared_ptr<Listing> &listing : std::as_const(m_listings))
        listing->token.cancel();
}

QUrl TreeStore::canonicalURL(const QUrl &url)
{
    if (url.isLocalFile())
        return platform::canonicalUrl(url);
    QUrl key = url;
    // A server path is never taken against this process's current folder.
    const QString path = platform::urlPath(url);
    platform::setUrlPath(key, platform::canonicalPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
    key.setQuery(QString());
    key.setFragment(QString());
    return key;
}

bool TreeStore::isSameLocation(const QUrl &a, const QUrl &b)
{
    // A differing password, query or fragment does not make two locations.
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port() && a.userName() == b.userName()
        && platform::urlPath(canonicalURL(a)) == platform::urlPath(canonicalURL(b));
}

void TreeStore::setExpanded(const QSet<QUrl> &expanded)
{
    // Compared before the assignment, since the signal re-aims the watch and is sent for real
    // changes only.
    const bool changed = expanded != m_expanded;
    m_expanded = expanded;
    saveExpanded();
    if (changed)
        Q_EMIT expandedChanged();
}

bool TreeStore::isExpandable(const QUrl &url) const
{
    // A finished listing outranks a probe: once it found no folders, the row stops offering to
    // unfold, even for a remote folder.
    if (const auto known = m_children.constFind(url); known != m_children.constEnd())
        return !known->isEmpty();
    if (!url.isLocalFile())
        return true;
    return m_hasChildren.value(url, false);
}

void TreeStore::toggleExpanded(const QUrl &url)
{
    QSet<QUrl> expanded = m_expanded;
    if (expanded.remove(url)) {
        // Children and running work stay: unfolding again shows them without a listing.
        setExpanded(expanded);
        return;
    }
    expanded.insert(url);
    // Must come before loadChildren(): the watch covers unfolded folders only, so listing first
    // would start reading before the folder is watched.
    setExpanded(expanded);
    if (!m_children.contains(url))
        loadChildren(url);
}

void TreeStore::probeIfNeeded(const QUrl &url)
{
    if (!url.isLocalFile() || m_hasChildren.contains(url) || m_probes.contains(url) || m_children.contains(url))
        return;
    // Entered before the work starts, so a second call for the same folder returns at the guard
    // above.
    m_probes.insert(url);
    Q_EMIT runningProbesChanged();
    const QString path = platform::localPathOrEmpty(url);
    platform::whenFinished(QtConcurrent::run(platform::ThreadPools::utility(), [path] { return hasSubfolder(path); }),
        this, [self = QPointer(this), url](bool answer) {
            if (!self)
                return;
            self->setHasChildren(url, answer);
            self->m_probes.remove(url);
            Q_EMIT self->runningProbesChanged();
        });
}

bool TreeStore::hasSubfolder(const QString &path)
{
    auto folder = BulkDirectoryReader::open(path, BulkDirectoryReader::PathLink::Follow);
    if (!folder)
        return false;
    BulkDirectoryReader reader;
    bool found = false;
    const int dirFd = folder->fd();
    (void)reader.readNames(dirFd, [&](std::string_view name, unsigned char dType) {
        // True asks for the next name, false ends the reading.
        if (name.starts_with('.'))
            return true;
        if (dType == DT_DIR) {
            found = true;
        } else if (dType == DT_UNKNOWN) {
            // Some file systems give no type in the entry: one status read, never through a link.
            struct stat status;
            found = ::fstatat(dirFd, name.data(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        return !found;
    });
    return found;
}

void TreeStore::loadChildrenIfNeeded(const QUrl &url)
{
    if (!m_children.contains(url) && !m_listings.contains(url))
        loadChildren(url);
}

void TreeStore::cancelListing(const QUrl &url)
{
    // Just signals the token: the entry stays in the table until loadChildren() replaces it or
    // applyListing() removes it.
    if (const auto running = m_listings.constFind(url); running != m_listings.constEnd())
        (*running)->token.cancel();
}

void TreeStore::loadChildren(const QUrl &url)
{
    cancelListing(url);
    setLoading(url, true);
    auto listing = std::make_shared<Listing>();
    listing->generation = m_nextGeneration++;
    // Replaces the superseded entry, which is what makes its late result fail the generation test.
    m_listings.insert(url, listing);
    Q_EMIT runningListingsChanged();
    // Aimed before the listing reads, as a pane does: a folder made while it reads is reported.
    updateWatch();

    const QPointer<TreeStore> self(this);
    const quint64 generation = listing->generation;
    if (isInAppRemote(url)) {
        // No token goes along, so a superseded remote listing is not told to stop; its result is
        // dropped by its generation in applyListing().
        platform::whenFinished(RemoteSessionRegistry::shared().list(url), this, [self, url, generation](const RemoteSessionRegistry::Listing &result) {
            if (self)
                self->applyListing(url, generation, result.value_or(QList<FileItem>()), true);
        });
        return;
    }
    platform::whenFinished(FileItemReader::listFolder(url, false, false, listing->token),
        this, [self, url, generation](const FileItemReader::Listing &result) {
            if (self)
                self->applyListing(url, generation, result.value_or(QList<FileItem>()), false);
        });
}

void TreeStore::applyListing(const QUrl &url, quint64 generation, const QList<FileItem> &entries, bool remote)
{
    // A listing superseded by a newer one of the same folder writes nothing: the newer one
    // owns the folder's children and its loading state.
    const auto running = m_listings.constFind(url);
    // If listing 4 is overtaken by 5, the result of 4 finds 5 in the table and leaves here; the
    // folder stays marked as loading until 5 arrives.
    if (running == m_listings.constEnd() || (*running)->generation != generation)
        return;

    QList<FileItem> folders;
    for (const FileItem &entry : entries) {
        // Links to folders are left out, so a link to a parent cannot make the tree endless.
        if (entry.isDirectory && !entry.isHidden && !entry.isSymlink)
            folders << entry;
    }
    {
        // One key per name, then byte compares: a folder of 20,000 subfolders spent most of
        // its unfolding in the collator's compares.
        platform::CollationKeys keys;
        qsizetype characters = 0;
        for (const FileItem &folder : std::as_const(folders))
            characters += folder.name.size();
        keys.reserve(folders.size(), characters);
        for (const FileItem &folder : std::as_const(folders))
            keys.append(folder.name);
        std::vector<qsizetype> order(std::size_t(folders.size()));
        std::iota(order.begin(), order.end(), qsizetype(0));
        // Indices are sorted instead of items: names c, a, b give 1, 2, 0, and the items are then
        // moved once each. Being stable, the sort leaves names with equal keys in listing order.
        std::ranges::stable_sort(order, [&keys](qsizetype a, qsizetype b) { return keys.compare(a, keys, b) < 0; });
        QList<FileItem> sorted;
        sorted.reserve(folders.size());
        for (const qsizetype i : order)
            sorted << std::move(folders[i]);
        folders = std::move(sorted);
    }
    QList<QUrl> urls;
    urls.reserve(folders.size());
    bool iconsChanged = false;
    for (const FileItem &folder : std::as_const(folders)) {
        if (!remote) {
            urls << folder.url;
            continue;
        }
        // Stored under the key callers use, so that lookups in the children, icon and unfolded
        // tables meet.
        const QUrl key = canonicalURL(folder.url);
        urls << key;
        const IconImage icon = FileIcons::icon(folder);
        const auto old = m_remoteIcons.constFind(key);
        if (old == m_remoteIcons.constEnd() || old->file != icon.file || old->image != icon.image) {
            m_remoteIcons.insert(key, icon);
            iconsChanged = true;
        }
    }
    // Sent before childrenChanged(), so that a view adding the new rows finds their icons already
    // there.
    if (iconsChanged)
        Q_EMIT remoteIconsChanged();
    // A first listing is stored even when empty: the entry itself says the folder is listed and
    // keeps loadChildrenIfNeeded() from asking again. A repeat with the same folders sends
    // nothing.
    if (const auto known = m_children.constFind(url); known == m_children.constEnd() || *known != urls) {
        m_children.insert(url, urls);
        Q_EMIT childrenChanged();
    }
    setHasChildren(url, !urls.isEmpty());
    setLoading(url, false);
    m_listings.remove(url);
    Q_EMIT runningListingsChanged();
}

void TreeStore::reload(const QUrl &url)
{
    cancelListing(url);
    if (m_children.remove(url))
        Q_EMIT childrenChanged();
    loadChildren(url);
}

void TreeStore::reveal(const QUrl &target, const QUrl &root)
{
    const int rootDepth = depth(root);
    QList<QUrl> ancestors;
    // With root "/home/a" at depth 3 and target "/home/a/b/c", this collects "/home/a/b" and then
    // "/home/a"; the target itself is not unfolded.
    for (QUrl current = parentOf(target); depth(current) >= rootDepth; current = parentOf(current)) {
        ancestors << current;
        // Needed when the root is "/": its parent is "/" again, so the depth test alone would
        // never end the loop.
        if (depth(current) == rootDepth)
            break;
    }
    // Walked backwards, from the root down, so an outer folder is unfolded and its listing started
    // before those inside it.
    for (auto it = ancestors.crbegin(); it != ancestors.crend(); ++it) {
        if (!m_expanded.contains(*it)) {
            QSet<QUrl> expanded = m_expanded;
            expanded.insert(*it);
            setExpanded(expanded);
        }
        loadChildrenIfNeeded(*it);
    }
}

void TreeStore::saveExpanded()
{
    if (!m_defaults)
        return;
    QStringList paths;
    paths.reserve(m_expanded.size());
    // Only the path is kept, and the constructor reads it back as a local folder.
    for (const QUrl &url : std::as_const(m_expanded))
        paths << platform::urlPath(url);
    // Ordinary text order, so that the stored list does not change with the set's hashing.
    std::ranges::sort(paths);
    m_defaults->set(QLatin1String(kExpandedKey), QVariant(QVariantList(paths.cbegin(), paths.cend())));
}

void TreeStore::setHasChildren(const QUrl &url, bool value)
{
    // An unknown folder is stored even when the answer is false, which tells probeIfNeeded() that
    // no probe is needed.
    if (const auto known = m_hasChildren.constFind(url); known != m_hasChildren.constEnd() && *known == value)
        return;
    m_hasChildren.insert(url, value);
    Q_EMIT hasChildrenChanged();
}

void TreeStore::setLoading(const QUrl &url, bool value)
{
    if (m_loading.contains(url) == value)
        return;
    if (value)
        m_loading.insert(url);
    else
        m_loading.remove(url);
    Q_EMIT loadingChanged();
}

} // namespace wf
