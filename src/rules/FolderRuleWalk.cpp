// The walk into a folder's subfolders for the rules that reach them.

#include "rules/FolderRulesService.h"

#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "model/VolumeTraits.h"
#include "platform/Paths.h"

#include <QCoro/QCoroFuture>

#include <deque>

namespace wf {

QCoro::Task<QList<FileItem>> FolderRulesService::subfolderItems(QList<FileItem> items, QSet<QString> excluding,
                                                                platform::CancelToken token)
{
    struct Entry {
        QString path;
        int depth = 1;
    };
    const auto isFolderToEnter = [](const FileItem &item) { return item.isDirectory && !item.isHidden && !item.isSymlink; };

    std::deque<Entry> queue;
    for (const FileItem &item : items) {
        if (const std::optional<QString> path = platform::localPath(item.url); path && isFolderToEnter(item))
            queue.push_back({platform::canonicalPath(*path), 1});
    }
    QList<FileItem> result;
    if (queue.empty())
        co_return result;
    // The walk stays on the file system of the folder it starts in, by the mount table alone.
    const std::optional<MountedFileSystem> home =
        MountTable::shared().fileSystemHolding(platform::deletingLastPathComponent(queue.front().path));

    while (!queue.empty() && result.size() < kMostSubfolderItems) {
        const Entry entry = queue.front();
        queue.pop_front();
        if (excluding.contains(entry.path))
            continue;
        const std::optional<MountedFileSystem> here = MountTable::shared().fileSystemHolding(entry.path);
        if (!here || !home || here->mountPoint != home->mountPoint || VolumeTraits::mayBeRemote(here->fileSystemType))
            continue;
        if (token.isCancelled())
            co_return result;
        // Named: GCC 12 frees a temporary future awaited in an initializer before it is read.
        QFuture<FileItemReader::Listing> listing = FileItemReader::listFolder(platform::fileUrl(entry.path), false, false, token);
        const FileItemReader::Listing listed = co_await listing;
        if (token.isCancelled())
            co_return result;
        if (!listed)
            continue;
        for (const FileItem &item : *listed) {
            result.append(item);
            if (entry.depth < kSubfolderLevels && isFolderToEnter(item)) {
                if (const std::optional<QString> path = platform::localPath(item.url))
                    queue.push_back({platform::canonicalPath(*path), entry.depth + 1});
            }
        }
    }
    co_return result;
}

} // namespace wf
