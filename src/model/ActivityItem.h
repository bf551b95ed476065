#pragma once

#include <QtCore/QByteArrayList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <expected>
#include <optional>

namespace wf {

class ExactJsonValue;
class ExactJsonWriter;
struct DecodingError;

/// One file of an activity entry. Every field but `name` is optional; which ones an entry
/// fills depends on its kind (a tag change fills `name`, `to`, `before`, `after`,
/// `beforeBytes` and `afterBytes`).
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
    /// Seconds since 1970 with the nanoseconds as a fraction (the entry's dates count from
    /// 2001 instead: two epochs, on purpose, as the stored form has them).
    std::optional<double> modified;
    std::optional<qint64> size;
    std::optional<bool> cancelled;
    std::optional<bool> folder;
    /// An undo that ended part-way put this item back: the entry stays undoable for the others,
    /// and a later undo leaves this one alone.
    std::optional<bool> putBack;

    /// An item for an action that took `source` (none: nothing existed before, as for a new
    /// file) to `destination`, failed with the text `failure` when given. The name is the destination's
    /// last path component, else the source's.
    static ActivityItem make(const std::optional<QUrl> &source, const std::optional<QUrl> &destination,
                             const std::optional<QString> &failure = std::nullopt);

    /// The item of a lock change: `to` the file's path, `before` and `after` "unlocked" and
    /// "locked" (the other way round when unlocking).
    static ActivityItem lockOf(const QUrl &url, bool locked);

    /// `after` split at line feeds (a tag change's tag names); none when absent or empty.
    QStringList afterLines() const;

    /// The stored form: the field names as keys, absent fields left out.
    void writeJson(ExactJsonWriter &writer) const;
    static std::expected<ActivityItem, DecodingError> readJson(const ExactJsonValue &json, const QStringList &path);

    friend bool operator==(const ActivityItem &, const ActivityItem &) = default;
};

} // namespace wf
