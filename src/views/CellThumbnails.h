#pragma once

#include "platform/CancelToken.h"

#include <QtGui/QImage>

#include <functional>

class QObject;

namespace wf {

struct FileItem;

/// A running thumbnail request of a cell: cancel() drops what it would deliver. A request
/// that started no task (a memo hit, an icon, nothing to do) has `started` false.
struct CellThumbnailRequest {
    platform::CancelToken token;
    bool started = false;

    void cancel() const { token.cancel(); }
};

using CellThumbnailDelivery = std::function<void(const QImage &image)>;

/// Whether a cell shows the item's content rather than its icon: a PDF or a video from 48
/// pixels, an image at any size while "Wrenfold.settings.showImagePreviews" is not false.
/// GUI thread.
bool wantsContentThumbnail(const FileItem &item, double size);

/// wantsContentThumbnail(), and the item is a local or device file that is neither evicted to
/// the cloud nor an archive being written: the thumbnail cache is asked. GUI thread.
bool mayAskForThumbnail(const FileItem &item, double size);

/// Gets a cell its picture without blocking it. A wanted thumbnail of a local or device file
/// that is neither evicted to the cloud nor an archive being written comes from the memo at
/// once (delivered before this returns), else from ThumbnailCache in a task, stored in the
/// memo when it comes; other local files get their icon when it is not cached yet; anything
/// else gets nothing. The task delivers only while `receiver` (when given) lives and the
/// request is not cancelled. GUI thread.
CellThumbnailRequest loadCellThumbnail(const FileItem &item, double size, CellThumbnailDelivery deliver,
                                       QObject *receiver = nullptr);

using CellThumbnailLoader = std::function<CellThumbnailRequest(const FileItem &, double, CellThumbnailDelivery)>;
/// Replaces what loadCellThumbnail() does; an empty function restores it.
void setCellThumbnailLoaderForTesting(CellThumbnailLoader loader);

} // namespace wf
