/*
 * Builds the Drawer's lists: it ranks index matches and splits them into files and folders, cuts
 * recent items down to files, and orders a folder's contents with folders first. It also tells
 * whether a folder can take a new file. The one piece of state kept here is a test's search hook,
 * shared by its setter and findInIndex() under a mutex.
 */
#include "drawer/DrawerLists.h"

#include "drawer/DrawerService.h"
#include "model/FileItemReader.h"
#include "model/SortKey.h"
#include "platform/Collation.h"
#include "platform/Paths.h"
#include "search/FileIndex.h"
#include "search/IndexSearch.h"
#include "search/SearchQuery.h"

#include <QtCore/QMutex>

#include <algorithm>
#include <numeric>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

namespace {

QMutex g_searchHookMutex;
std::function<void(const QString &)> g_searchHook;

} // namespace

DrawerFound DrawerService::findInIndex(const QString &text, const FileIndex &index, const QHash<QString, qint32> &boosts)
{
    {
        // The hook is copied under the lock and called after it is released, so a hook that waits,
        // or that calls setSearchHookForTesting() itself, does not block on the mutex.
        std::function<void(const QString &)> hook;
        {
            QMutexLocker lock(&g_searchHookMutex);
            hook = g_searchHook;
        }
        if (hook)
            hook(text);
    }
    IndexSearch::Request request;
    request.query = SearchQuery::parse(text);
    request.includeHidden = false;
    request.limit = DrawerLimits::kIndexMatches;
    request.order = IndexSearch::Order::bestMatch;
    request.boosts = boosts;
    request.now = QDateTime::currentDateTime();
    QList<IndexSearch::Hit> hits = IndexSearch::search(request, index).hits;
    // Higher scores come first and equal scores go by name; hits equal in both keep the order the
    // search gave them.
    std::stable_sort(hits.begin(), hits.end(), [&index](const IndexSearch::Hit &a, const IndexSearch::Hit &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return platform::localizedStandardCompare(index.name(a.id), index.name(b.id)) < 0;
    });

    DrawerFound found;
    for (const IndexSearch::Hit &hit : std::as_const(hits)) {
        if (found.files.size() == DrawerLimits::kFoundFiles && found.folders.size() == DrawerLimits::kFoundFolders)
            break;
        // Only an entry with the directory flag and without the package flag counts as a folder;
        // one with both flags goes among the files.
        const bool isFolder = (quint8(index.flags.at(hit.id)) & (FileIndex::directory | FileIndex::package)) == FileIndex::directory;
        QList<FileItem> &list = isFolder ? found.folders : found.files;
        // A full list skips its hits before an item is made for them, while the other list goes on
        // filling: with 8 files and 2 folders found, later files are passed over and the next 2
        // folders still taken.
        if (list.size() == (isFolder ? DrawerLimits::kFoundFolders : DrawerLimits::kFoundFiles))
            continue;
        // A hit whose file has gone since it was indexed gives no item and leaves room for the next.
        std::optional<FileItem> item = FileItemReader::fromUrl(platform::fileUrl(index.path(hit.id)));
        if (item)
            list.append(std::move(*item));
    }
    return found;
}

void DrawerService::setSearchHookForTesting(std::function<void(const QString &text)> hook)
{
    QMutexLocker lock(&g_searchHookMutex);
    g_searchHook = std::move(hook);
}

// Keeps the order of `items` and takes the first 8 that are not directories, so the caller has to
// pass them in the order to be shown.
QList<FileItem> DrawerService::recentFiles(const QList<FileItem> &items)
{
    QList<FileItem> files;
    for (const FileItem &item : items) {
        if (files.size() == DrawerLimits::kRecentFiles)
            break;
        if (!item.isDirectory)
            files.append(item);
    }
    return files;
}

// sortedForFolder() applies this same order through prepared keys, so a change to one has to be
// made in the other.
bool DrawerService::folderOrder(const FileItem &a, const FileItem &b)
{
    if (a.isDirectory != b.isDirectory)
        return a.isDirectory;
    return platform::localizedStandardCompare(a.name, b.name) < 0;
}

QList<FileItem> DrawerService::sortedForFolder(QList<FileItem> items)
{
    // folderOrder(), with each name collated once (on several threads for a long list) rather
    // than once per comparison; the comparisons touch only the keys and a byte per item, never
    // the large records.
    std::vector<char> folders(std::size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        folders[std::size_t(i)] = items[i].isDirectory;
    std::vector<qsizetype> order;
    {
        const SortKeyValues names(SortKey::name, items, {});
        // The byte is 1 for a directory, so the greater value sorts first; names decide only
        // within the same kind.
        order = stableSortedIndexes(items.size(), [&](qsizetype a, qsizetype b) {
            if (folders[std::size_t(a)] != folders[std::size_t(b)])
                return folders[std::size_t(a)] > folders[std::size_t(b)];
            return names.compare(a, b) < 0;
        });
    }
    QList<FileItem> sorted;
    sorted.reserve(items.size());
    // Each item is moved out of `items`, which relies on `order` naming every index once. The name
    // keys are already gone by then, as their block has ended.
    for (const qsizetype index : order)
        sorted.append(std::move(items[index]));
    return sorted;
}

// Answers false for a URL without a local path, a path without a native form, and anything that is
// not an existing directory. stat() follows symbolic links, so a link to a folder counts as one.
// The access check uses the effective user and group (AT_EACCESS) instead of the real ones that
// plain access() would take.
bool DrawerService::isWritableFolder(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return false;
    const std::optional<QByteArray> native = platform::nativePath(*path);
    if (!native)
        return false;
    struct stat status {};
    if (::stat(native->constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // Writing alone is not enough: a folder that cannot be entered takes no file either.
    return ::faccessat(AT_FDCWD, native->constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace wf
