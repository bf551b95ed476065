#pragma once

#include "activity/ActivityEntry.h"
#include "model/RawValue.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

struct sqlite3;

namespace wf {

/// The activity history database: one SQLite file ("Activity.sqlite", write-ahead log) that
/// the app and its background agent share, each with a store of its own.
///
/// Every change (a save, a prune, a clear) is queued on the store's one writer thread and
/// runs there in the order queued; the calls return at once. Saves are also appended to this
/// process's pending journal before they are queued, so that an entry survives a crash of the
/// process before its write commits: the next store to open the file replays it.
///
/// The store never deletes a history it cannot use. Only a damaged file (SQLite says corrupt
/// or not a database) is set aside, through platform::keepDamagedDatabase(), for a new one;
/// any other failure leaves the file alone and this run works without it.
///
/// Made and used on the GUI thread, apart from save() and saveNew(), which any thread may call.
class ActivityStore : public QObject
{
    Q_OBJECT

public:
    // TODO(stand-in): the fields and reads of a query; only the filter values exist, for the
    // Activity page's filters that a pane keeps.
    struct Query {
        /// Families of activity kinds.
        enum class Kind { copied, moved, renamed, trashed, extracted, other };
        /// Who acted.
        enum class Initiator { you, rules, agents };
        /// How an action ended.
        enum class Outcome { completed, failed, partial, cancelled, undone };
    };

    /// How the file opened.
    enum class State {
        usable,       ///< open, at the current version, saves are written
        keptDamaged,  ///< the file was damaged and set aside (keptAs()); a new history began
        newerVersion, ///< a newer version of the app wrote the file: it is only read, never written
        unavailable,  ///< the file could not be used this run (unavailableReason()); nothing was removed
    };

    /// The schema version this store writes.
    static constexpr int kSchemaVersion = 4;

    /// "<data folder>/Activity.sqlite".
    static QUrl defaultURL();

    /// Opens the history at `url`, or on a new scratch file in platform::scratchDir() when no URL
    /// is given (removed again when the store goes). Returns once the file is open, migrated and
    /// readable, or known to be unusable. Blocks on disk.
    explicit ActivityStore(const std::optional<QUrl> &url = std::nullopt, QObject *parent = nullptr);
    /// Waits for every queued write (a lock held by another process is waited out no longer:
    /// what is not written stays in the pending journal for the next start).
    ~ActivityStore() override;

    /// The database file.
    QString path() const;
    State state() const;
    /// Where the damaged file was kept (keptDamaged only).
    QString keptAs() const;
    /// Why the file could not be used, with SQLite's or the system's text (unavailable only).
    QString unavailableReason() const;
    /// The kept name of a damaged file, the first time it is asked after the damage was found;
    /// afterwards nothing. For the one notice that tells the person.
    std::optional<QString> takeKeptDamaged();
    /// The notice shown once when a damaged history was set aside; `keptName` is the kept file's name.
    static QString keptDamagedNotice(const QString &keptName);

    /// Queues the write of an entry whose id is set, replacing the stored row of that id. The
    /// row is made on the caller's thread; an entry that cannot be encoded is not saved. Any thread.
    void save(const ActivityEntry &entry);
    /// The first save of an entry just recorded: never replaces a row of that id that another
    /// process stored. On such a clash the entry is stored under max(id) + 1, this process's
    /// later queued saves that name the old id are rewritten, and renumbered() is emitted. Any thread.
    void saveNew(const ActivityEntry &entry);
    /// Queues removing the actions older than `before`, then all but the `keep` newest, with
    /// their `files` and `places` rows.
    void prune(const QDateTime &before, qint64 keep);
    /// Queues clearing the whole history; the file, its version and indexes stay.
    void reset();

    /// Blocks until every task queued before the call has run.
    void waitForWrites();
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

    /// While held, the writer runs nothing it is given (saves still reach the pending journal).
    void setWriterHeldForTesting(bool held);

Q_SIGNALS:
    /// saveNew() stored an entry under another id than it had, because another process had
    /// stored one under that id. Emitted on the GUI thread.
    void renumbered(qint64 oldID, qint64 newID);

private:
    class Writer;
    void enqueueSave(const ActivityEntry &entry, bool isNew);

    QString m_path;
    QString m_scratch;
    std::unique_ptr<Writer> m_writer;
    sqlite3 *m_reader = nullptr; ///< read-only, GUI thread; the reads use it
};

template<>
inline constexpr auto rawValueTable<ActivityStore::Query::Kind> = std::to_array<RawValueEntry<ActivityStore::Query::Kind>>({
    {ActivityStore::Query::Kind::copied, "copied"},
    {ActivityStore::Query::Kind::moved, "moved"},
    {ActivityStore::Query::Kind::renamed, "renamed"},
    {ActivityStore::Query::Kind::trashed, "trashed"},
    {ActivityStore::Query::Kind::extracted, "extracted"},
    {ActivityStore::Query::Kind::other, "other"},
});

template<>
inline constexpr auto rawValueTable<ActivityStore::Query::Initiator> = std::to_array<RawValueEntry<ActivityStore::Query::Initiator>>({
    {ActivityStore::Query::Initiator::you, "you"},
    {ActivityStore::Query::Initiator::rules, "rules"},
    {ActivityStore::Query::Initiator::agents, "agents"},
});

template<>
inline constexpr auto rawValueTable<ActivityStore::Query::Outcome> = std::to_array<RawValueEntry<ActivityStore::Query::Outcome>>({
    {ActivityStore::Query::Outcome::completed, "completed"},
    {ActivityStore::Query::Outcome::failed, "failed"},
    {ActivityStore::Query::Outcome::partial, "partial"},
    {ActivityStore::Query::Outcome::cancelled, "cancelled"},
    {ActivityStore::Query::Outcome::undone, "undone"},
});

} // namespace wf
