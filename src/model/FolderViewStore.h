#pragma once

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace wf {

/// Remembers, for each folder the person has looked at, how it was shown: view mode, sort
/// key and order, second sort key and order, and list column widths. One row per folder in
/// "FolderViews.sqlite" in the data folder, the settings being one JSON object.
///
/// GUI thread only, except folderMoved() (any thread). entry() is one step of a statement
/// prepared once, on the primary key; the lookups of one event-loop turn share one read
/// transaction, so they cost no file locking after the first. update() never touches the disk
/// on the calling thread: the row is written on the store's own writer thread, and the change
/// is readable at once from memory until the writer confirms that its row is on disk.
///
/// No operation reports an error. A write that fails (the file locked by another process for
/// longer than the busy timeout, a full disk, a read-only file) leaves the change in memory,
/// readable for the rest of the run, and is tried again with the next update() and once more
/// when the store is destroyed; each kind of failure is logged once. A store that cannot open
/// its file (another process's exclusive lock) answers from memory and tries again on its
/// writer thread after 0.25 s, then after twice as long each time, at most every 30 s; once the
/// file opens, everything held in memory is written to it and rows are read from it again.
/// A change that waited in memory carries the time it was made and never replaces a row
/// another process saved after it.
///
/// Damage is never thrown away: a database SQLite calls corrupt (at open, or from any later
/// statement of either connection) is kept as "<file>.unreadable", ".unreadable.2" … (at most
/// five copies; the oldest makes room), then replaced by an empty one into which everything
/// still in memory is written again. A row that does not decode (written by another build) is
/// kept once in the table `unreadable(path, data, stamp)`, made when first needed, before an
/// update replaces it; the first copy of a path is the one kept.
///
/// Confirmations of writes come back through the event loop of the store's thread, so the
/// store needs a running QCoreApplication to forget what it has written.
class FolderViewStore final : public QObject
{
    Q_OBJECT
public:
    /// The saved view of one folder. Every field is optional: an absent one is left out of
    /// the JSON, and a pane or list view sets only the fields it is about.
    struct Entry {
        std::optional<QString> view = std::nullopt;     ///< raw value of a view mode ("list", "grid", …)
        std::optional<QString> sort = std::nullopt;     ///< raw value of the primary sort key
        std::optional<bool> ascending = std::nullopt;
        std::optional<QString> thenSort = std::nullopt; ///< raw value of the second sort key, if any
        std::optional<bool> thenAscending = std::nullopt;
        /// Width of each list column but the name column, by column identifier.
        std::optional<QMap<QString, double>> widths = std::nullopt;

        bool operator==(const Entry &) const = default;

        /// Absent fields are left out; an empty entry is {}.
        QJsonObject toJson() const;
        /// A missing or null member gives an absent field and unknown members are ignored;
        /// a member of the wrong JSON type makes the whole object unreadable (nothing).
        static std::optional<Entry> fromJson(const QJsonObject &json);
    };

    /// A store on the given file, or on a fresh scratch file of its own (deleted with the
    /// store) when `databaseUrl` is empty. Opens the database and sets up its table on the
    /// calling thread; everything after that is written on the writer thread.
    explicit FolderViewStore(const QUrl &databaseUrl = {}, QObject *parent = nullptr);
    ~FolderViewStore() override;

    /// The app's store on defaultDatabaseURL(), created on first use (on the GUI thread) and
    /// never released. In QStandardPaths test mode it works on a scratch file instead, so
    /// that tests never touch the person's saved views.
    static FolderViewStore &shared();
    /// "FolderViews.sqlite" in the data folder.
    static QUrl defaultDatabaseURL();
    /// The setting "Wrenfold.settings.rememberFolderViews": true when absent or not a bool.
    /// The store does not consult it itself; its callers do.
    static bool rememberFolderViews();
    /// Call after moving or renaming an item, from any thread. When the new path is a folder
    /// (not a link to one; checked here, on the calling thread), the saved views of the
    /// folder and of everything below it follow it, on the GUI thread.
    static void folderMoved(const QUrl &from, const QUrl &to);

    /// The folder's saved view, or nothing when there is none or it cannot be read.
    std::optional<Entry> entry(const QUrl &folder);
    /// Changes the folder's saved view: `mutate` sees the current entry (an empty one when
    /// there is none) and sets only what it is about. A change that changes nothing writes
    /// nothing.
    void update(const QUrl &folder, const std::function<void(Entry &)> &mutate);
    /// Moves the saved views of `from` and everything below it to `to`; a row already at a
    /// new path is replaced. A change still in memory moves along and is written again under
    /// its new path with the next write. folderMoved() ends here.
    void rekey(const QUrl &from, const QUrl &to);

    /// The file this store works on (its scratch file when it has one); empty when it has none.
    QString databasePath() const { return m_databasePath; }
    /// Counter of queued writes; the first write carries turn 1.
    qint64 turn() const { return m_turn; }
    /// The turn of the folder's change that is not confirmed written yet, if any (a write
    /// tried again carries a new turn).
    std::optional<qint64> unsavedTurn(const QUrl &folder) const;
    /// Queues `job` on the writer thread after every write queued so far. For tests and
    /// benchmarks that need to hold the writer or wait for it.
    void runOnWriter(std::function<void()> job);
    /// Makes every later write fail with the SQLite result code `code` without reaching the
    /// disk (SQLITE_FULL for a full disk), until called again with SQLITE_OK. For tests.
    void setWriteFaultForTesting(int code);

private:
    class Writer;
    enum class WriteOutcome { Written, Failed, NoDatabase };
    struct Unsaved {
        Entry entry;
        qint64 turn = 0;
        /// The bytes of the row this entry replaces when they did not decode; kept before it.
        QByteArray unreadable = {};
        /// When the change was made (seconds since the epoch): a change that waits in memory
        /// never replaces a row saved after it.
        qint64 changedAt = 0;
    };

    static QString pathKey(const QUrl &url);
    std::optional<Entry> readRow(const QString &path, QByteArray *unreadable);
    /// Writes the changes held for `paths`; every one but `fresh`, the change just made, has
    /// waited and lands only where the row is not newer.
    void queueWrites(const QList<QString> &paths, const QString &fresh = {});
    void confirm(const QList<std::pair<QString, qint64>> &turns, WriteOutcome outcome);
    void flushFailedWrites();
    void databaseOpenedAfresh();
    void openReader();
    void closeReader();
    void endSnapshot();

    std::unique_ptr<Writer> m_writer;
    sqlite3 *m_reader = nullptr;
    sqlite3_stmt *m_select = nullptr;
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    bool m_inSnapshot = false;
    /// Which database file the reader is on: the writer's count of rebuilds when it opened.
    int m_readerGeneration = 0;
    bool m_readerDamageReported = false;
    QHash<QString, Unsaved> m_unsaved;
    /// Paths in m_unsaved whose last write failed, to be written with the next one.
    QSet<QString> m_failed;
    qint64 m_turn = 0;
    QString m_scratch;
    QString m_databasePath;
};

} // namespace wf
