#pragma once

#include "platform/CancelToken.h"

#include <QtGui/QImage>

#include <functional>

namespace wf {

struct FileItem;

/// A running thumbnail request of a list cell: cancel() drops what it would deliver.
struct CellThumbnailRequest {
    platform::CancelToken token;

    void cancel() const { token.cancel(); }
};

using CellThumbnailDelivery = std::function<void(const QImage &image)>;

/// Starts making the thumbnail of an item at a size; `deliver` is called on the GUI thread
/// with the image unless the request was cancelled first.
// TODO(stand-in): the thumbnail memo and service; no thumbnail is ever delivered.
CellThumbnailRequest loadCellThumbnail(const FileItem &item, double size, CellThumbnailDelivery deliver);

using CellThumbnailLoader = std::function<CellThumbnailRequest(const FileItem &, double, CellThumbnailDelivery)>;
/// Replaces what loadCellThumbnail() does; an empty function restores it.
void setCellThumbnailLoaderForTesting(CellThumbnailLoader loader);

} // namespace wf
