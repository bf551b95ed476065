#include "views/RowDragData.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveEntryPromise.h"
#include "model/FileItem.h"
#include "operations/PendingDrop.h"

#include <QtCore/QMimeData>
#include <QtCore/QSet>

namespace wf {

QMimeData *makeRowDragData(const QModelIndexList &indexes, const std::function<const FileItem *(int row)> &itemAt,
                           Qt::DropActions inAppActions)
{
    QList<const FileItem *> items;
    QSet<int> rows;
    for (const QModelIndex &index : indexes) {
        const FileItem *item = index.isValid() ? itemAt(index.row()) : nullptr;
        if (!item || rows.contains(index.row()))
            continue;
        rows.insert(index.row());
        items.append(item);
    }
    return makeRowDragData(items, inAppActions);
}

QMimeData *makeRowDragData(const QList<const FileItem *> &items, Qt::DropActions inAppActions)
{
    QList<QUrl> files;
    QList<QUrl> entries;
    for (const FileItem *item : items) {
        if (!item || (item->mail && !item->mail->isDownloaded))
            continue;
        (item->url.scheme() == QLatin1StringView(kArchiveEntryScheme) ? entries : files) << item->url;
    }
    if (files.isEmpty() && entries.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    if (!files.isEmpty())
        data->setUrls(files);
    if (!entries.isEmpty())
        ArchiveEntryPromise::writeEntryURLs(*data, entries);
    PendingDrop::writeInAppActions(*data, inAppActions);
    return data;
}

} // namespace wf
