/*
 * Answers a tag query by walking the disk and reading tag attributes. find() moves the whole job
 * to the utility pool, where searchRoots() picks the folders and findNow() walks them one after
 * another. A bounded heap of paths and times keeps the newest matches during the walk, and full
 * FileItems are read just for those left at the end. The cancel token is the one thing a caller
 * shares with a running search.
 */
#include "sidebar/TaggedFiles.h"

#include "model/BulkDirectoryReader.h"
#include "model/FileIdentity.h"
#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "model/TagsService.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"
#include "platform/TagAttribute.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <queue>
#include <set>
#include <vector>

namespace wf::TaggedFiles {

namespace {

struct Hit {
    BulkDirectoryReader::Time modified;
    std::string path; ///< bytes
};

// The heap's top is the oldest hit kept, the first to go when a newer one comes.
struct NewerFirst {
    bool operator()(const Hit &a, const Hit &b) const { return a.modified > b.modified; }
};

bool carries(const QStringList &stored, const std::optional<QString> &tag)
{
    if (!tag)
        return !TagsService::displayTagNames(stored).isEmpty();
    const QString wanted = TagsService::displayName(*tag);
    return std::any_of(stored.cbegin(), stored.cend(), [&wanted](const QString &name) {
        return TagsService::displayName(name).compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

QStringList searchRoots()
{
    QStringList roots{platform::homeFolderPath()};
    BulkDirectoryReader reader;
    for (const QString &mediaRoot : mediaRoots()) {
        const std::expected<std::vector<BulkDirectoryReader::Entry>, BulkDirectoryReader::Error> entries =
            reader.entries(mediaRoot);
        const std::optional<FileStatus> rootStatus = fileStatus(platform::fileUrl(mediaRoot));
        if (!entries || !rootStatus)
            continue;
        for (const BulkDirectoryReader::Entry &entry : *entries) {
            // A folder on the media root's own device is a plain folder. A mounted volume reports
            // another device: root on 5 and entry on 7 means a mount.
            if (entry.type != BulkDirectoryReader::Type::Directory || entry.device == rootStatus->identity.device)
                continue; // no volume mounted there
            const QString path = platform::appendingPathComponent(mediaRoot, platform::pathFromNative(QByteArray::fromStdString(entry.name)));
            if (!MountTable::shared().networkMountPointOfPath(path) && !roots.contains(path))
                roots.append(path);
        }
    }
    return roots;
}

QList<FileItem> findNow(const QStringList &roots, const std::optional<QString> &tag, int limit, const platform::CancelToken &token)
{
    // The heap code below relies on this: with a limit of 0 its size test would match at once and
    // top() would read an empty heap.
    if (limit <= 0)
        return {};
    std::priority_queue<Hit, std::vector<Hit>, NewerFirst> newest;
    // Shared by all roots, so a hard link or an overlapping root cannot yield the same item twice.
    std::set<FileIdentity> seen;
    BulkDirectoryReader reader;
    for (const QString &root : roots) {
        const std::optional<QByteArray> native = platform::nativePath(root);
        if (!native || token.isCancelled())
            continue;
        const std::string base = native->toStdString();
        reader.walkWithPaths(root, {.skipHidden = true, .crossDevices = false},
                             [&](const std::string &folder, const BulkDirectoryReader::Entry &entry) {
            if (token.isCancelled())
                return false;
            if (entry.type == BulkDirectoryReader::Type::Symlink)
                return true;
            // The folder is relative to the root and empty for the root's own entries: "/home/a",
            // "b/c" and "d" give "/home/a/b/c/d".
            std::string path = base;
            if (!folder.empty())
                path.append("/").append(folder);
            path.append("/").append(entry.name);
            // The attribute first: most items carry no tag, and nothing else is read for them.
            const QStringList stored = platform::TagAttribute::read(QByteArray::fromStdString(path));
            if (stored.isEmpty() || !carries(stored, tag))
                return true;
            if (!seen.insert(FileIdentity{entry.device, entry.fileID}).second)
                return true;
            const BulkDirectoryReader::Time modified = entry.modified.value_or(BulkDirectoryReader::Time());
            // With a limit of 2 and times 10 and 20 kept, 15 pushes out 10, while another 10 is
            // dropped: on a tie the item met first stays.
            if (int(newest.size()) == limit) {
                if (modified <= newest.top().modified)
                    return true;
                newest.pop();
            }
            newest.push({modified, std::move(path)});
            return true;
        });
    }
    // A walk cut short leaves a partial heap, which must not pass for an answer.
    if (token.isCancelled())
        return {};
    std::vector<Hit> hits;
    hits.reserve(newest.size());
    for (; !newest.empty(); newest.pop())
        hits.push_back(newest.top());
    // The heap gave up its oldest hit first, so the order is turned round to newest first.
    std::reverse(hits.begin(), hits.end());
    QList<FileItem> items;
    for (const Hit &hit : hits) {
        const QUrl url = platform::fileUrl(platform::pathFromNative(QByteArray::fromStdString(hit.path)));
        // An item gone since the walk, or hidden by its full record, is left out without a
        // replacement, so fewer than the limit may come back.
        if (std::optional<FileItem> item = FileItemReader::fromUrl(url); item && !item->isHidden)
            items.append(std::move(*item));
    }
    return items;
}

QFuture<QList<FileItem>> find(const std::optional<QString> &tag, int limit, const platform::CancelToken &token)
{
    return platform::ThreadPools::run(platform::ThreadPools::utility(),
                                      [tag, limit, token] { return findNow(searchRoots(), tag, limit, token); });
}

void installTagsServiceQuery() { TagsService::setQuery(&find); }

} // namespace wf::TaggedFiles
