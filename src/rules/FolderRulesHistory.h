#pragma once

#include "model/JsonCodec.h"
#include "model/RawValue.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
class UndoManager;
} // namespace platform

/// What the folder rules did: one record per pass that changed something, newest first, kept
/// in the rules history's database (rulesHistoryStore), at most 30 per folder and 400 in all.
/// The app and the background agent each keep one over the same database; every change is one
/// transaction by record id on the rules' writer thread, so neither loses the other's records,
/// the window never waits for the disk, and the history notice follows once it is on disk. A
/// change shows in records() at once. A reload reads the passes' rows, and the items only of
/// passes it has not read before.
///
/// A stored record that does not read (a newer version's, a damaged one) stays stored as it was
/// and counts towards the limits, but is not shown. The records an earlier version kept in the
/// settings under "Wrenfold.folderRules.history.v1" (a compact JSON array) move into the
/// database once, and are read from there until they have; a value there that is no array at
/// all is kept once under "….unreadable".
///
/// GUI thread only.
class FolderRulesHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr char kDefaultsKey[] = "Wrenfold.folderRules.history.v1";
    static constexpr int kMostPerFolder = 30;
    static constexpr int kMostInAll = 400;

    /// What started a pass.
    enum class Trigger { folderOpened, launch, manual, background };
    /// "when the folder opened", "when Wrenfold opened", "run by hand", "in the background".
    static QString title(Trigger trigger);

    /// One item a pass handled: its name and what became of it (none: it went to the Trash).
    struct Entry {
        QString name;
        std::optional<QString> result;
        friend bool operator==(const Entry &, const Entry &) = default;
        QJsonObject toJson() const;
        static Decoded<Entry> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    /// One step that takes a change of a pass back (paths are the app's path strings).
    struct Reversal {
        enum class Type { moveBack, trashMade, removeTag, clearHiddenExtension, unlock, removeMadeFolder };
        Type type = Type::moveBack;
        QString from; ///< moveBack: where the item is now
        QString to;   ///< moveBack: where it was
        QString path; ///< the item (trashMade: the item the pass made; removeMadeFolder: the folder it made)
        QString tag;  ///< removeTag

        static Reversal moveBack(const QString &from, const QString &to);
        static Reversal trashMade(const QString &path);
        /// The folder the pass made for the items it moved, removed when empty again.
        static Reversal removeMadeFolder(const QString &path);
        static Reversal removeTag(const QString &path, const QString &tag);
        static Reversal clearHiddenExtension(const QString &path);
        static Reversal unlock(const QString &path);

        friend bool operator==(const Reversal &, const Reversal &) = default;
        QJsonObject toJson() const;
        static Decoded<Reversal> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    struct Record {
        QString id;
        QString folderPath;
        QDateTime date;
        Trigger trigger = Trigger::folderOpened;
        QStringList summary;
        qint64 itemCount = 0;
        QList<Entry> entries;
        QString symbol;
        std::optional<QList<Reversal>> reversals; ///< only for passes of the background agent
        std::optional<bool> undone;
        std::optional<QStringList> ruleIDs; ///< the rules that acted; absent in older records

        friend bool operator==(const Record &, const Record &) = default;
        /// Keys are the field names; "reversals", "undone" and "ruleIDs" are left out when absent.
        QJsonObject toJson() const;
        static Decoded<Record> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    /// A history over `defaults` (the agent's, a test's), read at once.
    explicit FolderRulesHistory(platform::DefaultsStore &defaults, QObject *parent = nullptr);
    ~FolderRulesHistory() override;
    /// The app's history over the process's store, made on first use.
    static FolderRulesHistory &shared();
    /// Drops the app's history and empties its store, so that the next shared() is made afresh (tests).
    static void resetSharedForTesting();

    /// The readable records, newest first.
    const QList<Record> &records() const { return m_records; }
    /// The records of one folder (compared as canonical paths), newest first.
    QList<Record> records(const QUrl &folder) const;

    /// Reads the store again (after the other process's notice); keeps what it has when the
    /// store cannot be read now.
    void reload();

    /// Records a finished pass: inserted first, the oldest of its folder beyond kMostPerFolder
    /// and the oldest of all beyond kMostInAll dropped, all in one update of the store; a record
    /// whose id is stored already (the pass recorded once) is not stored again. With an
    /// undo manager, the record is the one its top step takes back (the pass's step, committed
    /// just before); without one, no record is. The history notice follows once it is on disk;
    /// the answer says whether it got there.
    QFuture<bool> add(const Record &record, platform::UndoManager *undoManager);

    /// The record whose pass the window's undo manager would take back next, if any.
    std::optional<QString> undoableRecordID() const { return m_undoableRecordID; }

    /// Whether the history may offer Undo for a record: its pass is still the top step of the
    /// undo manager it was recorded with (the same step, not merely one of the same name), or
    /// canReverse().
    bool canUndo(const Record &record) const;
    /// Takes a record's pass back through that undo manager, else by its reversals; the
    /// future finishes once the items are back (at once through the undo manager).
    QFuture<void> undo(const Record &record);
    /// Whether a record can be taken back from its stored reversals: it has some, is not undone,
    /// and is the newest record of its folder.
    bool canReverse(const Record &record) const;
    /// Carries the record's reversals out, newest first, and marks it undone (whatever each
    /// achieved); the history notice follows once on disk. The items it puts back are left
    /// alone by the record's rules (rulesLeftAlone), stored before the first one moves. Nothing
    /// unless canReverse() holds once the history is read again. The items are marked and
    /// moved on a pool thread; the future finishes once the record is marked undone.
    QFuture<void> reverse(const Record &record);
    /// Marks a record undone, or no longer so (a redo through the window's undo manager).
    void setUndone(const QString &id, bool undone);
    /// Lets the rules take the items of an undone record again: its marks are forgotten, then
    /// recordsChanged() is emitted (the future finishes after it).
    QFuture<void> takeAgain(const QString &id);
    /// Whether the items of an undone record are still left alone.
    bool isLeftAlone(const Record &record) const;
    /// Offers the folder's newest background pass on the window's undo manager as one step
    /// "Folder Rules" (once per record and run); undoing it reverses the record and makes no
    /// redo.
    void offerUndo(const QUrl &folder, platform::UndoManager *undoManager);
    /// Carries one reversal out. Never replaces an item: a way back whose old place is taken, or
    /// whose item is gone, does nothing; only a symbolic link (an alias the pass made) is
    /// trashed; an item moved back out of a Trash loses its put-back entry; a folder the pass
    /// made goes only when nothing is in it.
    static void perform(const Reversal &reversal);
    /// perform() without telling the icons of a tag taken off (answered true): any thread.
    static bool performOnDisk(const Reversal &reversal);

    /// "Folder Rules", the name of every pass's undo step.
    static QString undoActionName();

Q_SIGNALS:
    void recordsChanged();

private:
    void readStored(bool starting);
    void setRecords(QList<Record> records);
    /// Moves records an earlier version kept in the settings into the store, once.
    void moveOutOfSettings();
    /// Shows `patch` (the change `written` stores) at once, and over what is read until it is
    /// on disk.
    QFuture<bool> write(QFuture<bool> written, std::function<void(QList<Record> &)> patch);

    platform::DefaultsStore &m_defaults;
    QList<Record> m_records;
    QList<std::pair<quint64, std::function<void(QList<Record> &)>>> m_pending; ///< changes not on disk yet
    quint64 m_lastPending = 0;
    std::optional<QString> m_undoableRecordID;
    QSet<QString> m_reversing; ///< records whose items are going back now
    QPointer<platform::UndoManager> m_undoManager;
    quint64 m_undoStepID = 0;
    QSet<QString> m_offered;
};

template<>
inline constexpr auto rawValueTable<FolderRulesHistory::Trigger> = std::to_array<RawValueEntry<FolderRulesHistory::Trigger>>({
    {FolderRulesHistory::Trigger::folderOpened, "folderOpened"},
    {FolderRulesHistory::Trigger::launch, "launch"},
    {FolderRulesHistory::Trigger::manual, "manual"},
    {FolderRulesHistory::Trigger::background, "background"},
});

template<>
inline constexpr auto rawValueTable<FolderRulesHistory::Reversal::Type> =
    std::to_array<RawValueEntry<FolderRulesHistory::Reversal::Type>>({
        {FolderRulesHistory::Reversal::Type::moveBack, "moveBack"},
        {FolderRulesHistory::Reversal::Type::trashMade, "trashMade"},
        {FolderRulesHistory::Reversal::Type::removeTag, "removeTag"},
        {FolderRulesHistory::Reversal::Type::clearHiddenExtension, "clearHiddenExtension"},
        {FolderRulesHistory::Reversal::Type::unlock, "unlock"},
        {FolderRulesHistory::Reversal::Type::removeMadeFolder, "removeMadeFolder"},
    });

} // namespace wf
