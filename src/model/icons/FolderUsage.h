#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// When things inside a folder were opened and edited over a period, for the activity tab of
/// the properties window.
///
/// Openings come from the desktop's recent-files list ("recently-used.xbel" in the data
/// folder): every bookmark at or below the folder last used on or after the start gives its
/// last-used date, then the dates its applications used it that are not before the start.
/// Edits come from one walk of the folder that follows no link, stays on the folder's device,
/// leaves out dot-entries and stops after 100,000 entries: every regular file modified on or
/// after the start gives its modification date. Past 5000 edits, each day of the period that
/// has a further edit and no entry yet gets one entry, the start of that day.
struct FolderUsage {
    QList<QDateTime> openDates;  ///< in file order; neither sorted nor de-duplicated
    QList<QDateTime> editDates;  ///< in walk order, then the starts of the filled days
    std::optional<QDateTime> lastOpened;
    std::optional<QString> lastOpenedName; ///< the file name of what was opened at lastOpened
    std::optional<QDateTime> lastChanged;

    static constexpr qsizetype kMaxResults = 5000;
    static constexpr qsizetype kMaxWalkEntries = 100000;

    FolderUsage() = default;
    /// Never fails: whatever cannot be read stays empty. `until` bounds only the filled days;
    /// `zone` says where a day starts. Blocks on the disk: call off the GUI thread.
    FolderUsage(const QUrl &folder, const QDateTime &since, const QDateTime &until,
                const QTimeZone &zone = QTimeZone::systemTimeZone());

    bool operator==(const FolderUsage &) const = default;
};

} // namespace wf
