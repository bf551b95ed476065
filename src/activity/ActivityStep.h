#pragma once

#include "activity/ActivityActor.h"
#include "activity/ActivityEntry.h"
#include "activity/ActivityKind.h"
#include "model/ActivityItem.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <expected>
#include <optional>
#include <utility>

namespace wf {

/// One logged action as it concerns one file path. The history keeps one per local path an
/// action left a file at, so that a file's own history and a folder's earlier paths can be
/// found without reading every action. Stored as JSON beside the action (the same coding as
/// ActivityEntry's, `source` left out when absent, every other key required).
struct ActivityStep {
    qint64 id = 0;        ///< the entry's id
    QDateTime date;       ///< the entry's date
    ActivityKind kind = ActivityKind::copy;
    ActivityActor actor;
    bool isUndo = false;  ///< the entry undid another one
    bool undone = false;  ///< the entry had been undone when the step was written
    ActivityItem item;    ///< the entry's item for this path
    qint64 count = 0;     ///< how many items the whole entry has
    std::optional<QString> source; ///< the receipt's source, when the entry has a receipt

    /// One (path, step) per distinct local destination of the entry's items, in item order;
    /// the first item for a path wins. Items on servers, devices or gone for good give none.
    static QList<std::pair<QString, ActivityStep>> steps(const ActivityEntry &entry);

    /// The one-item entry the step stands for: status done, `undoes` its own id when it is an
    /// undo, nothing else of the original entry.
    ActivityEntry entry() const;

    /// What a file's history shows for the step: "Moved here from Documents", "Renamed from
    /// “a.txt”", "Tagged Red, Work"…; the summary of its one-item entry for kinds without a text
    /// of their own. Names and places are made safe. GUI thread (translated texts).
    QString title() const;

    /// The stored form; nothing when the item's `modified` is not a finite number.
    std::optional<QByteArray> toJson() const;
    static std::expected<ActivityStep, DecodingError> fromJson(QByteArrayView json);

    void writeJson(ExactJsonWriter &writer) const;
    static std::expected<ActivityStep, DecodingError> readJson(const ExactJsonValue &json, const QStringList &path);

    friend bool operator==(const ActivityStep &, const ActivityStep &) = default;
};

} // namespace wf
