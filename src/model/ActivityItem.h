#pragma once

#include <QtCore/QByteArrayList>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// One file of an activity entry. Every field but `name` is optional; which ones an entry
/// fills depends on its kind (a tag change fills `name`, `to`, `before`, `after`,
/// `beforeBytes` and `afterBytes`).
// TODO(stand-in): the stored form comes with the activity database.
struct ActivityItem {
    QString name;                      ///< the file's name
    std::optional<QString> from;       ///< path before the operation
    std::optional<QString> to;         ///< path after the operation
    std::optional<QString> failed;     ///< why the item failed; present means it failed
    std::optional<QString> before;     ///< a value before the change (tags: names joined by "\n")
    std::optional<QString> after;      ///< the value after the change
    /// Tags: each tag before the change as stored, byte for byte. Another program's tag need
    /// not be UTF-8, and `before` shows such bytes as U+FFFD; an undo writes these back.
    std::optional<QByteArrayList> beforeBytes;
    std::optional<QByteArrayList> afterBytes; ///< tags: each tag after the change as stored
    std::optional<quint64> fileID;     ///< inode number
    std::optional<quint64> device;     ///< device number (64 bits on Linux)
    std::optional<QDateTime> modified;
    std::optional<qint64> size;
    std::optional<bool> cancelled;
    std::optional<bool> folder;

    /// An item for an action that took `source` (none: nothing existed before, as for a new
    /// file) to `destination`, failed with the text `failure` when given. The name is the destination's
    /// last path component, else the source's.
    static ActivityItem make(const std::optional<QUrl> &source, const std::optional<QUrl> &destination,
                             const std::optional<QString> &failure = std::nullopt);

    friend bool operator==(const ActivityItem &, const ActivityItem &) = default;
};

} // namespace wf
