#pragma once

#include "model/FileItem.h"

#include <QtCore/QList>

#include <functional>

namespace wf {

class BrowserState;

/// Deletes the selected photos on a connected phone or tablet after the device side's own
/// question, or refuses with its own notice when the device cannot delete. GUI thread.
// TODO(stand-in): deleting on devices; the call is only handed to a test's recorder.
void deleteDevicePhotos(const QList<FileItem> &items, BrowserState *pane);
void setDeleteDevicePhotosForTesting(std::function<void(const QList<FileItem> &, BrowserState *)> recorder);

/// Copies the selected items of a phone or tablet into the Downloads folder, telling `pane`
/// of its progress. GUI thread.
// TODO(stand-in): copying from devices; the call is only handed to a test's recorder, and
// without one the refusal sound says nothing was copied.
void copyDeviceItemsToDownloads(const QList<FileItem> &items, BrowserState *pane);
void setCopyDeviceItemsToDownloadsForTesting(std::function<void(const QList<FileItem> &, BrowserState *)> recorder);

/// Puts copies of the selected items of a phone or tablet on the Shelf. GUI thread.
// TODO(stand-in): copying from devices; the call is only handed to a test's recorder, and
// without one the refusal sound says nothing was added.
void addDeviceItemsToShelf(const QList<FileItem> &items);
void setAddDeviceItemsToShelfForTesting(std::function<void(const QList<FileItem> &)> recorder);

} // namespace wf
