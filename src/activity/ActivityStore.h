#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityQuery.h"
#include "activity/ActivityStep.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace wf {

/// The activity history database: one SQLite file ("Activity.sqlite", write-ahead log) that
/// the app and its background agent share, each with a store of its own.
///
/// Every change (a save, a prune, a clear) is queued on the store's one writer thread and
/// runs there in the order queued; the calls return at once. Saves are also appended to this
/// process's pending journal before they are queued, so that an entry survives a crash of the
/// process before its write commits: the next store to open the file replays it.
///
/// The file is opened on the writer thread too, so that a lock another process holds for long
/// never keeps the window from showing: until the open ends, state() is opening, reads find
/// nothing and saves wait in the journal and the queue behind it; then opened() is emitted.
///
/// The store never deletes a history it cannot use. Damage confined to the tables made from
/// the entries (`files`, `places`) is mended in place by making them again; only a file whose
/// entries do not all read (SQLite says corrupt or not a database) is set aside, through
/// platform::keepDamagedDatabase(), for a new one that gets every entry that still reads, and
/// damagedFileKept() is emitted. Damage is found where it is met: at the open, by a write, or
/// by any reader's read, which has the writer check the whole file. Any other failure leaves the file alone and this run works
/// without it; a file or folder this user may not write is only read. The file and its logs
/// are this user's alone (mode 0600): they name every path the person touched.
///
/// Made and used on the GUI thread, apart from save() and saveNew(), which any thread may call.
class ActivityStore : public QObject
{
    Q_OBJECT

    /// The file a store's readers connect to, as its writer thread last opened it.
    struct Source {
        QString path;
        /// 0 until the open has ended; rises each time readers should connect again.
        std::atomic<int> generation{0};
        /// Read as it stands, without locks or log (a history in a folder this user may not write).
        std::atomic<bool> immutable{false};
        /// The generation a reader last told of damage in, so that the writer checks each file once.
        mutable std::atomic<int> damageToldIn{0};
        /// Tells the writer that a read met damage in the file of a generation; empty once the
        /// store is going. Guarded by `damageMutex`.
        mutable std::mutex damageMutex;
        std::function<void(int)> damageMet;
    };

public:
    using Query = ActivityQuery;

    /// One page of entries read by rows: the entries that decoded, the id of the last row read
    /// (the next page starts below it) and how many rows were read. A page of fewer rows than
    /// asked is the last one, however many of its rows decoded.
    struct Page {
        QList<ActivityEntry> entries;
        std::optional<qint64> lastRowID;
        int rows = 0;
    };

    /// How many actions match, and how many of those failed in full or in part (resolved or not).
    struct Counts {
        qint64 matching = 0;
        qint64 problems = 0;
        friend bool operator==(const Counts &, const Counts &) = default;
    };

    /// A read-only connection to the history (busy time-out 250 ms), with every read of it.
    /// Used by one thread at a time; a read sees what is committed when it starts, not the
    /// saves still queued on the writer. Every read prepares and finalises its own statement;
    /// one that cannot be prepared (the file could not be opened) reads nothing. A store's
    /// readers connect once its open has ended, and again to the new file after it set a
    /// damaged one aside.
    class Reader
    {
    public:
        /// Hands each result row to a select() caller while the statement is live.
        using Row = std::function<void(sqlite3_stmt *)>;
        /// A statement that finalises itself.
        using Prepared = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

        /// Opens `path` for reading. Blocks on disk.
        explicit Reader(const QString &path);
        ~Reader();
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;

        /// The heads select() takes: what a read asks of each matching action.
        static constexpr char kEntriesHead[] = "SELECT data";
        static constexpr char kPageHead[] = "SELECT id, data";
        static constexpr char kCountsHead[] = "SELECT count(*), coalesce(sum(status IN ('partial', 'failed')), 0)";
        static constexpr char kOldestHead[] = "SELECT min(time)";
        static constexpr char kIDsHead[] = "SELECT id";
        /// " ORDER BY id DESC LIMIT n", n the larger of `limit` and 1.
        static QByteArray newestFirstSuffix(int limit);

        /// The statement of a query: `head` + " FROM actions" + " WHERE " and its conditions
        /// (when it has any) + `suffix`, with the folder test in its EXISTS form when
        /// `manyPlaces`. `head` is one of the heads above and `suffix` empty or
        /// newestFirstSuffix() (asserted). Pure.
        static ActivityStatement statement(QByteArrayView head, const Query &query, QByteArrayView suffix, bool manyPlaces);
        /// The search parameter of a search text: "%", the trimmed text folded as the stored
        /// names are (foldedText()) with "\", "%" and "_" escaped by "\", then "%". Pure.
        static QString searchPattern(const QString &search);

        /// Prepares the query's statement (choosing the folder form with hasManyPlaces()), binds
        /// it and calls `row` for each result row in order. Stops at the first step that is not
        /// a row, keeping what was read.
        void select(QByteArrayView head, const Query &query, QByteArrayView suffix, const Row &row);
        /// The text SQLite prepared for select() with these arguments (sqlite3_sql()); empty
        /// when it could not be prepared. For tests.
        QByteArray preparedText(QByteArrayView head, const Query &query, QByteArrayView suffix);
        /// Whether the query's folders have 5,000 or more `places` rows, counting no further.
        bool hasManyPlaces(const Query &query);

        /// The matching entries, newest first, at most the larger of `limit` and 1 rows; rows
        /// that do not decode are passed over (and count against the limit).
        QList<ActivityEntry> entries(const Query &query);
        /// The same rows as entries(), with how far they reached: page by `lastRowID`, so that
        /// a run of rows that no longer decode never hides what is older.
        Page entriesPage(const Query &query);
        Counts counts(const Query &query);
        /// A time range of rangeCounts(): its start belongs to it, its end (none: open) does not.
        struct Range {
            QDateTime since;
            std::optional<QDateTime> until;
        };
        /// The counts() of the query within each range, in one statement that reads the matching
        /// actions once: what a page of many date sections costs in a single pass. The query's
        /// own date bounds are ignored.
        QList<Counts> rangeCounts(const Query &query, const QList<Range> &ranges);
        /// The statement rangeCounts() runs: two columns per range, count and problems. Pure.
        static ActivityStatement rangeCountsStatement(const Query &query, const QList<Range> &ranges, bool manyPlaces);
        /// The actions that need attention in the whole history, whatever any filter says.
        qint64 attentionCounts();
        /// The earliest date among the matching actions.
        std::optional<QDateTime> oldestDate(const Query &query);
        /// The stored entry of an id; nothing when there is none or it does not decode.
        std::optional<ActivityEntry> entry(qint64 id);
        /// The steps of one exact path, newest first, of actions below `before` (all when
        /// absent), at most the larger of `limit` and 1; each step's id is its action's.
        QList<ActivityStep> steps(const QString &path, std::optional<qint64> before, int limit);
        /// How many steps() reads every reader of the process has made (tests).
        static int stepReadsForTesting();
        /// Whether the history cannot be read: no connection, or a first row cannot be asked for.
        bool isUnreadable();
        /// The largest stored id, 0 for an empty history.
        qint64 largestID();

    private:
        friend class ActivityStore;
        explicit Reader(std::shared_ptr<const Source> source);
        /// The connection to the file the source names now (made again when it changed);
        /// none while the store is opening or the file cannot be opened. Blocks on disk.
        sqlite3 *connection();
        /// The statement prepared on connection(), or none; damage it met is noted.
        Prepared prepareNoting(QByteArrayView sql);
        /// Hands each row of a bound statement (none: nothing) to `row`; damage it met is noted.
        void readRows(sqlite3_stmt *statement, const Row &row);
        /// Tells the store when a read ended in damage: the file is then checked, and mended
        /// or set aside as at the open, while the app runs.
        void noteResult(int rc);

        std::shared_ptr<const Source> m_source;
        int m_generation = 0;
        sqlite3 *m_db = nullptr;
    };

    /// How the file opened.
    enum class State {
        opening,      ///< the writer thread is still opening the file: reads find nothing yet
        usable,       ///< open, at the current version, saves are written
        keptDamaged,  ///< the file was damaged and set aside (keptAs()); a new history began
        newerVersion, ///< a newer version of the app wrote the file: it is only read, never written
        readOnly,     ///< this user may not write the file or its folder: it is only read, saves wait in the journal
        unavailable,  ///< the file could not be used this run (unavailableReason()); nothing was removed
    };

    /// The schema version this store writes.
    static constexpr int kSchemaVersion = 4;

    /// "<data folder>/Activity.sqlite".
    static QUrl defaultURL();

    /// Opens the history at `url`, or on a new scratch file in platform::scratchDir() when no URL
    /// is given (removed again when the store goes). Returns at once: the writer thread opens,
    /// migrates and checks the file, then opened() follows (waitForWrites() waits for it too).
    explicit ActivityStore(const std::optional<QUrl> &url = std::nullopt, QObject *parent = nullptr);
    /// Waits for every queued write (a lock held by another process is waited out no longer:
    /// what is not written stays in the pending journal for the next start).
    ~ActivityStore() override;

    /// The database file.
    QString path() const;
    /// How the file opened; opening until the open has ended. Any thread.
    State state() const;
    /// Whether the open has ended, whatever state it left. Any thread.
    bool isOpen() const { return state() != State::opening; }
    /// Where the damaged file was kept (keptDamaged only).
    QString keptAs() const;
    /// Why the file could not be used, with SQLite's or the system's text (unavailable only).
    QString unavailableReason() const;
    /// The kept name of a damaged file, the first time it is asked after the damage was found;
    /// afterwards nothing. For the one notice that tells the person.
    std::optional<QString> takeKeptDamaged();
    /// How many entries of a damaged file set aside still read and went into the new history.
    qsizetype carriedOver() const;
    /// The notice shown once when a damaged history was set aside; `keptName` is the kept file's
    /// name, `carried` how many of its entries the new history holds (none: a new history).
    static QString keptDamagedNotice(const QString &keptName, qsizetype carried = 0);

    /// Queues the write of an entry whose id is set, replacing the stored row of that id. The
    /// row is made on the caller's thread; an entry that cannot be encoded is not saved. Any thread.
    void save(const ActivityEntry &entry);
    /// The first save of an entry just recorded: never replaces a row of that id that another
    /// process stored. On such a clash the entry is stored under max(id) + 1, this process's
    /// later queued saves that name the old id are rewritten, and renumbered() is emitted. An
    /// id no larger than the largest the file held when it was opened (an entry recorded before
    /// the open ended, on a clock behind the file's ids) counts as a clash. Any thread.
    void saveNew(const ActivityEntry &entry);
    /// Queues removing the actions older than `before`, then all but the `keep` newest, with
    /// their `files` and `places` rows.
    void prune(const QDateTime &before, qint64 keep);
    /// Queues clearing the whole history; the file, its version and indexes stay.
    void reset();

    /// Blocks until every task queued before the call has run, the open first among them.
    /// Only tests, the recorder's reload and its retry merge (which read a few rows) block on
    /// the writer; others await writesDrained().
    void waitForWrites();
    /// The same, waiting at most `limit`: true when everything queued before had run. At quit:
    /// what is left stays in the pending journal.
    bool waitForWrites(std::chrono::milliseconds limit);
    /// Finishes once every task queued before the call has run; never blocks.
    QFuture<void> writesDrained();

    /// This process's pending journal file; empty until the first save wrote it.
    QString pendingJournalPath() const;
    /// The folder of pending journals beside the database ("ActivityPending").
    QString pendingJournalFolder() const;

    /// The folders an entry touched: the folder of each of the first 2,000 items' local `from`
    /// and `to`, then its local `place` as it is; each once, in that order. Pure.
    static QStringList folders(const ActivityEntry &entry);
    /// The search text of an entry: place, source app, then per item (first 500) its name, the
    /// old name of a renamed item and the folder of `from` (each folder once), empty texts
    /// dropped, joined by line breaks and folded with foldedText(). Pure.
    static QString names(const ActivityEntry &entry);
    /// NFC, then lower case: names from other systems arrive decomposed, and the search text
    /// and its pattern must fold alike. Pure.
    static QString foldedText(const QString &text);
    /// The failure texts that mean an item was cancelled: "Cancelled" and its translation in
    /// every catalogue the app ships, plus those a test added.
    static QStringList cancelledTexts();
    static void setExtraCancelledTextsForTesting(const QStringList &texts);

    /// The reading connection of the GUI thread.
    Reader &reader() const { return *m_reader; }
    /// A reading connection of its own, for a worker thread; it connects once the open has
    /// ended. Blocks on disk.
    std::unique_ptr<Reader> openReader() const;

    // The reads of reader(), for the GUI thread.
    QList<ActivityEntry> entries(const Query &query) const { return m_reader->entries(query); }
    Page entriesPage(const Query &query) const { return m_reader->entriesPage(query); }
    Counts counts(const Query &query) const { return m_reader->counts(query); }
    qint64 attentionCounts() const { return m_reader->attentionCounts(); }
    std::optional<QDateTime> oldestDate(const Query &query) const { return m_reader->oldestDate(query); }
    std::optional<ActivityEntry> entry(qint64 id) const { return m_reader->entry(id); }
    QList<ActivityStep> steps(const QString &path, std::optional<qint64> before, int limit) const
    {
        return m_reader->steps(path, before, limit);
    }
    bool isUnreadable() const { return m_reader->isUnreadable(); }

    /// While held, the writer runs nothing it is given (saves still reach the pending journal).
    void setWriterHeldForTesting(bool held);

Q_SIGNALS:
    /// saveNew() stored an entry under another id than it had: another process had stored one
    /// under that id, or it was below the file's ids. Emitted on the GUI thread.
    void renumbered(qint64 oldID, qint64 newID);
    /// The open has ended (state() tells how). Emitted once, on the GUI thread.
    void opened();
    /// A damaged file was set aside, at the open or later, and a new history began with what
    /// of it still read: takeKeptDamaged() names the kept copy. Emitted on the GUI thread.
    void damagedFileKept();

private:
    class Writer;
    void enqueueSave(const ActivityEntry &entry, bool isNew);
    /// Opens `path` read-only for a reader or a history only read: as it stands, taking no
    /// locks and reading no log, when `immutable`. SQLite's result; `*db` is set either way.
    static int openForReading(const QString &path, bool immutable, sqlite3 **db);

    QString m_path;
    QString m_scratch;
    std::shared_ptr<Source> m_source;
    std::unique_ptr<Writer> m_writer;
    std::unique_ptr<Reader> m_reader; ///< GUI thread
};

} // namespace wf
