#pragma once

#include "activity/ActivityFileEvent.h"
#include "inspect/PropertiesFacts.h"
#include "model/FileItem.h"
#include "model/SystemColors.h"
#include "model/icons/FolderUsage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimeZone>
#include <QtGui/QColor>

#include <optional>

namespace wf {

/// One dated line of the Activity tab's timeline. A value; memberwise equality.
struct TimelineRow {
    QString symbol;
    QColor tint;
    QString title;
    QDateTime date;
    QString who; ///< empty: not known (only the history's events say who)
    friend bool operator==(const TimelineRow &, const TimelineRow &) = default;
};

/// What the Activity tab knows of an item besides its record: its used dates and last use
/// from the recently-used list, its modification date read afresh, the survey inside a folder
/// and its own history, newest first.
struct ActivityFacts {
    // Each member initialized, so that a designated initializer naming some of them is whole.
    QList<QDateTime> usedDates{};
    std::optional<QDateTime> lastUsed{};
    std::optional<QDateTime> modified{};
    std::optional<FolderUsage> inside{};
    QList<ActivityFileEvent> history{};
};

/// The Activity tab's counts, week strip and timeline. Pure; any thread (the texts are
/// translated, so build them on the GUI thread).
class ActivityTimeline
{
    Q_DECLARE_TR_FUNCTIONS(ActivityTimeline)
public:
    /// The most rows a timeline holds: three from the history and four of the item's own.
    static constexpr int kMostRows = 7;
    /// A candidate this close to a history event (strictly) is the same happening.
    static constexpr qint64 kOverlapMs = 5000;

    /// The same time of day seven days before `now`, in `zone`: where the counts start.
    static QDateTime countStart(const QDateTime &now, const QTimeZone &zone);
    /// The start of the day seven days before `now`, in `zone`: where the folder survey starts.
    static QDateTime usageStart(const QDateTime &now, const QTimeZone &zone);

    /// The used dates, then the last-opened date (the last use, else the record's), then the
    /// openings inside a folder. Duplicates stay.
    static QList<QDateTime> openDates(const FileItem &item, const ActivityFacts &facts);
    /// The modification date (read afresh, else the record's), then the edits inside a folder.
    static QList<QDateTime> editDates(const FileItem &item, const ActivityFacts &facts);

    /// Seven days, six days ago first and today last, each marked by the dates on it.
    static QList<PropertiesFacts::WeekDay> week(const QList<QDateTime> &openDates, const QList<QDateTime> &editDates,
                                                const QDateTime &now, const QTimeZone &zone);

    /// The timeline, newest first, at most kMostRows: the item's opening, modification, arrival
    /// and creation, each dropped when an earlier one has its very instant or a history event
    /// lies under kOverlapMs from it, merged with the history by a stable sort.
    static QList<TimelineRow> build(const FileItem &item, const ActivityFacts &facts,
                                    ColorScheme scheme = ColorScheme::light);
};

} // namespace wf
