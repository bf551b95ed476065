#pragma once

#include "model/MountTable.h"

#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The removable volume holding `location`, which BrowserState::ejectCurrentVolume() ejects;
/// none for a location on a fixed disk, a network mount or no local path. Reads the mount table
/// and sysfs (BrowserState::setSysRootForTesting()), never the location itself. GUI thread.
std::optional<MountedFileSystem> ejectableVolume(const QUrl &location);

} // namespace wf
