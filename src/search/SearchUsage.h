#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf::platform {
class DefaultsStore;
}

namespace wf {

/// How often and how lately the person used each local file or folder: a table of at most
/// 400 paths in the settings ("Wrenfold.search.usage.v1"), which turns into score boosts for
/// the index's searches, so that what is used often and lately ranks above an equal match.
///
/// One process-wide lock guards every read and change of the table. The table of the shared
/// store is cached, and the cache is dropped when the store says the key changed (another
/// process, the background agent or a second window of the app, wrote it). Any thread, but
/// recordUse(), which writes, runs on the GUI thread.
class SearchUsage
{
public:
    static constexpr char kDefaultsKey[] = "Wrenfold.search.usage.v1";
    static constexpr int kMaxEntries = 400;
    static constexpr int kMaxCount = 1000;

    struct Entry {
        int count = 0;
        QDateTime last;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    using Table = QHash<QString, Entry>;

    /// Counts one use of a file URL at `date`: its path resolved, unless it lies on a network or
    /// FUSE mount (decided from the mount table alone, so a dead share is never asked), where
    /// it counts as written. Past 400 paths the oldest uses go. Other URLs change nothing. An
    /// unreadable stored table is kept under "<key>.unreadable" before it is replaced. GUI
    /// thread.
    static void recordUse(const QUrl &url, const QDateTime &date, platform::DefaultsStore &defaults);

    /// The stored table; empty when there is none or it does not read.
    static Table table(platform::DefaultsStore &defaults);

    /// The boost of every path used within 90 days at `now`.
    static QHash<QString, qint32> boosts(const QDateTime &now, platform::DefaultsStore &defaults);
    /// The boost of one entry at `now`: 30 × log2(count) + 120, at most 260, weighed 1.0 within
    /// 7 days, 0.6 within 30, 0.3 within 90, else 0. Pure.
    static qint32 boost(const Entry &entry, const QDateTime &now);
    /// The boosts whose folded path holds every one of `words` (folded, FileIndex::fold());
    /// all of them without words. Pure.
    static QHash<QString, qint32> keepingWords(const QHash<QString, qint32> &boosts, const QList<QByteArray> &words);

    /// The stored form of a table, and reading it back (none when any part does not read).
    static QByteArray encode(const Table &table);
    static std::optional<Table> decode(const QByteArray &bytes);

    /// Forgets the cached table (tests that change the shared store underneath).
    static void dropCacheForTesting();
};

} // namespace wf
