#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf {

class TypedPathRecorder;

/// The paths the person went to, kept for the address bar: the most recent ones, newest first,
/// and how often each was used.
///
/// No state of its own: every call reads DefaultsStore::shared() afresh and a recording writes
/// both keys back at once, so every window shares them and the last writer wins. Paths are
/// compared exactly after platform::canonicalPath() (names that differ only in Unicode
/// normalisation are two folders on Linux). Paths at or under "/__wrenfold__" are never
/// recorded and are skipped when read. GUI thread only.
class TypedPathHistory
{
public:
    /// An array of strings: the recent paths, newest first, no path twice.
    static constexpr char kPathsKey[] = "Wrenfold.typedPaths";
    /// A dictionary from path to the number of times it was recorded.
    static constexpr char kCountsKey[] = "Wrenfold.typedPathCounts";
    static constexpr int kRecentLimit = 10;
    static constexpr int kCountLimit = 60;

    /// Records one use of a path: a leading "~" or "~name" is expanded, the path made canonical;
    /// it moves to the front of the recent list (which keeps kRecentLimit paths) and its count
    /// grows by one. When the counts then hold more than kCountLimit paths, one of the least
    /// used other than this one goes: one not in the recent list first, then the first in
    /// code-point order. A path that is not absolute once expanded (an unknown "~name") and a
    /// virtual page's path are not recorded. A stored value of the wrong type is kept under
    /// "<key>.unreadable" before it is written over.
    static void record(const QString &path);

    /// The recent paths, newest first; empty when the stored value is not an array of strings.
    static QStringList recentPaths();

    /// The stored counts: a number gives its integer value (3.0 gives 3), a text the decimal
    /// integer it spells with an optional sign ("12", "+3"); any other value is dropped.
    static QMap<QString, qint64> useCounts();

    /// The most used paths that are not in `excluding`: counts of 2 or more, the highest first,
    /// equal counts in code-point order of the path, at most `limit` (none for 0 or less).
    static QStringList frequentPaths(const QStringList &excluding, int limit);

    /// Forgets everything: both keys are removed.
    static void clear();

    /// Where panes hand the folders they move to (TypedPathRecorder::setShared()).
    static TypedPathRecorder &recorder();
};

} // namespace wf
