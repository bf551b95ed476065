#pragma once

#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The user's Downloads folder (the XDG download directory), or none when it does not exist.
std::optional<QUrl> downloadsFolderURL();

/// The newest finished item of the Downloads folder: by the time it came into the folder (its
/// status-change time), then by its modification time. Hidden items and unfinished downloads
/// (.download, .crdownload, .part, .partial, .tmp) are skipped. None when the folder is empty,
/// unreadable or missing.
std::optional<QUrl> latestDownload();

} // namespace wf
