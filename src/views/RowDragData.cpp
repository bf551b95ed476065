#include "views/RowDragData.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveEntryPromise.h"
#include "devices/DevicePhotoPromise.h"
#include "model/FileItem.h"
#include "model/locations/RemoteUrl.h"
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
    QList<const FileItem *> entries;
    QList<const FileItem *> photos;
    for (const FileItem *item : items) {
        if (!item || (item->mail && !item->mail->isDownloaded))
            continue;
        if (item->url.scheme() == QLatin1StringView(kArchiveEntryScheme))
            entries << item;
        else if (isDeviceLocation(item->url))
            photos << item;
        else
            files << item->url;
    }
    QMimeData *data = nullptr;
    // One listing shows an archive's entries, a device's photos or files, never two of them:
    // entries and photos travel as themselves, whose files are made only for a receiver that
    // asks.
    if (!entries.isEmpty()) {
        data = ArchiveEntryPromise::make(entries);
    } else if (!photos.isEmpty()) {
        data = DevicePhotoPromise::make(photos);
    } else if (!files.isEmpty()) {
        data = new QMimeData;
        data->setUrls(files);
    }
    if (data)
        PendingDrop::writeInAppActions(*data, inAppActions);
    return data;
}

} // namespace wf
