#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf::DeviceImport {

/// One file found in an import folder.
struct Existing {
    QString name;
    std::optional<qint64> size;
    /// The file's modification date: an imported copy carries the photo's date there, since
    /// Linux has no way to set a file's birth time.
    std::optional<QDateTime> created;

    friend bool operator==(const Existing &, const Existing &) = default;
};

/// Every file below `folder` (sub-folders included, links never followed, hidden entries and
/// whatever lies inside a hidden folder left out), in walk order. A missing or unreadable
/// folder gives an empty list. Blocks on the disk: run it on a pool; `cancel` is checked
/// between folders and ends the walk with what was found so far.
QList<Existing> scanExisting(const QString &folder, const platform::CancelToken &cancel = {});

/// The key two file names must share to be the same photo: the first " copy" or " copy N"
/// at the end of the base name removed (case-sensitive), then lower-cased.
QString matchKey(const QString &name);

struct NewItems {
    QList<FileItem> items;  ///< the items not in the folder yet, in the given order
    qsizetype present = 0;  ///< how many of the given items are already there
};

/// The device items the folder does not hold yet. A file of the same match key holds an item
/// when both sizes are known and equal, or both dates are known and less than 2 seconds
/// apart. An unknown size alone proves nothing, so a new photo that reuses an old file name
/// is still imported. Folders are never new.
NewItems newItems(const QList<FileItem> &items, const QList<Existing> &existing);

/// Whether `url` names a folder that can be read as one. Runs on the user-initiated pool (the
/// folder may sit on a slow mount).
QFuture<bool> isExistingFolder(const QUrl &url);
/// The size of the file at `url`, none when it cannot be read. On the user-initiated pool.
QFuture<std::optional<qint64>> fileSize(const QUrl &url);
/// Whether the file at `url` has exactly the `expected` size, which must be known and above
/// zero. On the user-initiated pool.
QFuture<bool> sizeMatches(const QUrl &url, std::optional<qint64> expected);

/// The blocking forms of the three checks above, for code already off the GUI thread.
bool isExistingFolderNow(const QString &path);
std::optional<qint64> fileSizeNow(const QString &path);

} // namespace wf::DeviceImport
