#pragma once

#include "model/icons/FileIcons.h"
#include "model/icons/IconImage.h"

#include <QtCore/QFuture>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// The icon of a file or folder by URL, without blocking: the URL standardized ("." and ".."
/// resolved), a cached icon answered at once, else the icon made on the user-initiated pool
/// (directories not resolved, the kind unknown) and kept when it may be. Never fails: an item
/// that cannot be read gives its generic icon, which is not kept, so the next call tries
/// again. Two calls for one uncached URL both make it; the later store wins. Any thread;
/// callers continue with `.then(context, …)` and drop an answer for a URL they no longer show.
QFuture<IconImage> fileIcon(const QUrl &url);

/// The same lookup made on the calling thread, for work already on a pool that needs several
/// icons in one go. Blocks on disk on a miss: never call it on the GUI thread.
IconImage fileIconNow(const QUrl &url);

/// Replaces how a missed icon is made (tests count the calls and the thread); an empty
/// function goes back to FileIcons::makeIcon. Not thread-safe against a lookup in flight.
using FileIconMaker = std::function<FileIcons::MadeIcon(const QUrl &url, bool resolveDirectory, std::optional<bool> isDirectory)>;
void setFileIconMakerForTesting(FileIconMaker maker);

} // namespace wf
