#pragma once

#include "model/RawValue.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>
#include <utility>

namespace wf {

/// Which actions of the activity history to read: the filters of the Activity page, a folder
/// scope, a search text, a date range and a page. A value; memberwise equality. Kept apart
/// from ActivityStore so that the filters a pane keeps need not see the database.
struct ActivityQuery {
    /// Families of activity kinds.
    enum class Kind { copied, moved, renamed, trashed, extracted, other };
    /// Who acted.
    enum class Initiator { you, rules, agents };
    /// How an action ended.
    enum class Outcome { completed, failed, partial, cancelled, undone };

    QSet<Kind> kinds;             ///< empty: any kind
    QSet<Initiator> initiators;   ///< empty: anyone
    QSet<Outcome> outcomes;       ///< empty: any outcome
    bool attention = false;       ///< only failed or partly failed actions not yet resolved
    QStringList folders;          ///< absolute folder paths; empty: anywhere
    bool withinFolders = true;    ///< folders inside the listed ones count too
    QString search;               ///< empty after trimming: no search
    std::optional<qint64> before; ///< only ids below this (paging)
    std::optional<QDateTime> since; ///< at or after
    std::optional<QDateTime> until; ///< before
    int limit = 200;              ///< most entries to return; below 1 reads as 1

    /// The `kind` texts of a family; `other` has none of its own (it is everything else).
    static QList<QByteArray> kindTexts(Kind kind);
    /// The `actor` texts an initiator stands for.
    static QList<QByteArray> actorTexts(Initiator initiator);
    /// The `status` text of an outcome.
    static QByteArray statusText(Outcome outcome);

    friend bool operator==(const ActivityQuery &, const ActivityQuery &) = default;
};

/// One statement over `actions` as a query makes it: the SQL text and the parameters to bind,
/// by number (texts as QString, ids as qint64, dates as seconds since 1970 in a double). Only
/// fixed texts of the builder's own tables are in `sql`; everything from the person or a file
/// is a parameter.
struct ActivityStatement {
    QByteArray sql;
    QList<std::pair<int, QVariant>> parameters;
};

template<>
inline constexpr auto rawValueTable<ActivityQuery::Kind> = std::to_array<RawValueEntry<ActivityQuery::Kind>>({
    {ActivityQuery::Kind::copied, "copied"},
    {ActivityQuery::Kind::moved, "moved"},
    {ActivityQuery::Kind::renamed, "renamed"},
    {ActivityQuery::Kind::trashed, "trashed"},
    {ActivityQuery::Kind::extracted, "extracted"},
    {ActivityQuery::Kind::other, "other"},
});

template<>
inline constexpr auto rawValueTable<ActivityQuery::Initiator> = std::to_array<RawValueEntry<ActivityQuery::Initiator>>({
    {ActivityQuery::Initiator::you, "you"},
    {ActivityQuery::Initiator::rules, "rules"},
    {ActivityQuery::Initiator::agents, "agents"},
});

template<>
inline constexpr auto rawValueTable<ActivityQuery::Outcome> = std::to_array<RawValueEntry<ActivityQuery::Outcome>>({
    {ActivityQuery::Outcome::completed, "completed"},
    {ActivityQuery::Outcome::failed, "failed"},
    {ActivityQuery::Outcome::partial, "partial"},
    {ActivityQuery::Outcome::cancelled, "cancelled"},
    {ActivityQuery::Outcome::undone, "undone"},
});

} // namespace wf
