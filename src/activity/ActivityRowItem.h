#pragma once

#include "activity/ActivityAvailability.h"
#include "activity/ActivityEntry.h"

#include <QtCore/QList>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What the Activity page knows of an entry besides the entry: whether it can be undone now,
/// whether its failed items can be tried again or copied elsewhere, and where its files are
/// now (only when they moved). Memberwise equality.
struct ActivityRowFacts {
    std::optional<ActivityAvailability> availability; ///< absent until worked out
    bool canRetry = false;
    bool canCopyElsewhere = false;
    std::optional<QUrl> now; ///< set only when `availability` is moved

    friend bool operator==(const ActivityRowFacts &, const ActivityRowFacts &) = default;
};

/// One row of the Activity list: one entry, or the steps of one assistant session folded
/// together (newest first, two or more). A value.
class ActivityRowItem
{
public:
    /// The fold keeps joining steps less than this far apart.
    static constexpr qint64 kSessionGapSeconds = 900;

    static ActivityRowItem entry(ActivityEntry entry);
    static ActivityRowItem session(QList<ActivityEntry> steps);

    bool isSession() const { return m_session; }
    /// The entry of an entry row, or the newest step of a session. Not for an empty session.
    const ActivityEntry &first() const { return m_entries.first(); }
    /// The one entry of an entry row, or a session's steps, newest first.
    const QList<ActivityEntry> &entries() const { return m_entries; }
    /// The entry's id, or the negated id of a session's newest step (0 without steps): entry
    /// ids are positive, so the two never meet.
    qint64 id() const;

    /// Folds entries (newest first) into rows in the same order: an assistant step that undoes
    /// nothing joins the run of the step before it when that one is the assistant's too, of
    /// the same session (two absent sessions are the same), less than kSessionGapSeconds
    /// newer and on the same day in `zone`; a run of two or more is one session row, and
    /// everything else is an entry row. One pass. Pure; any thread.
    static QList<ActivityRowItem> rows(const QList<ActivityEntry> &entries, const QTimeZone &zone = QTimeZone::systemTimeZone());

    friend bool operator==(const ActivityRowItem &, const ActivityRowItem &) = default;

private:
    ActivityRowItem(QList<ActivityEntry> entries, bool session)
        : m_entries(std::move(entries))
        , m_session(session)
    {
    }

    QList<ActivityEntry> m_entries;
    bool m_session = false;
};

} // namespace wf
