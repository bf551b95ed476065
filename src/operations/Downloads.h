#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace wf {

/// The date that orders downloads, in nanoseconds since the epoch: when the item came into its
/// folder (its status-change time), else its modification time; the earliest date there is
/// when neither can be read. Blocks on the disk (statx).
std::chrono::nanoseconds downloadDate(const QString &path);
using DownloadDateReader = std::function<std::chrono::nanoseconds(const QString &path)>;

/// The newest finished item of the Downloads folder by downloadDate(), folders included.
/// Hidden items and unfinished downloads (the extensions download, crdownload, part, partial
/// and tmp, in any case) are skipped; of equal dates the item listed first wins. None when the
/// folder is empty, unreadable or missing. Blocks on the disk: call it on a pool.
std::optional<QUrl> latestDownload();
/// The same over `folder`, dated by `dateOf`.
std::optional<QUrl> latestDownload(const QUrl &folder, const DownloadDateReader &dateOf);

} // namespace wf
