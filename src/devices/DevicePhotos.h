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

} // namespace wf
