/*
 * Checks the stored form of history records, the limits on how many are kept, the treatment of
 * unreadable data and the link between a record and an undo step. The histories here run over a
 * memory defaults store, while what reached the database is read back separately through stored().
 * The shared state is reset before a test turns to a new store, because the counts and orders
 * expected later need a history that starts without earlier records. Adding goes through
 * FolderRulesHistory::add, whose second argument, an undo manager or null, decides whether the new
 * record can be undone.
 */
#include "rules/FolderRulesHistory.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/RulesDatabase.h"
#include "rules/RulesHistoryStore.h"

#include "support/TestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;
using Record = FolderRulesHistory::Record;
using Trigger = FolderRulesHistory::Trigger;
using Reversal = FolderRulesHistory::Reversal;

namespace {

const QString kKey = QLatin1StringView(FolderRulesHistory::kDefaultsKey);

// Gives every record the same fixed date, so "newest first" in these tests follows from the order
// of adding and not from the time. Equal arguments also give equal records, which lets a test
// build a record again instead of keeping it.
Record record(const QString &id, const QString &folder, Trigger trigger = Trigger::folderOpened)
{
    Record made;
    made.id = id;
    made.folderPath = folder;
    made.date = QDateTime(QDate(2025, 6, 1), QTime(9, 30), Qt::UTC);
    made.trigger = trigger;
    made.summary = {QStringLiteral("1 moved to Old")};
    made.itemCount = 1;
    made.entries = {FolderRulesHistory::Entry{QStringLiteral("a.png"), QStringLiteral("Old")}};
    made.symbol = QStringLiteral("folder.fill");
    return made;
}

/// The records on disk, as stored, newest first, once the changes asked so far are there.
QJsonArray stored()
{
    rulesDatabase::waitForChanges(std::chrono::minutes(2));
    QJsonArray records;
    rulesHistoryStore::Reader reader;
    // A failed listing counts as no records, but a single record that fails to load still takes
    // its place as a null value, so sizes and positions stay right.
    for (const rulesHistoryStore::Pass &pass : reader.passes().value_or(QList<rulesHistoryStore::Pass>()))
        records.append(reader.record(pass).value_or(QJsonValue()));
    return records;
}

QStringList ids(const QList<Record> &records)
{
    QStringList found;
    for (const Record &one : records)
        found.append(one.id);
    return found;
}

} // namespace

TEST(FolderRulesHistory, RecordsRoundTripWithTheirOptionalParts)
{
    // A name that is not UTF-8 lives in paths as a lone surrogate, which the JSON keeps.
    Record full = record(QStringLiteral("R1"), platform::pathFromNative(QByteArray("/home/a/caf\xe9")));
    // The reversals differ in shape on purpose: two paths, one path alone, and a path with a tag
    // name.
    full.reversals = QList<Reversal>{Reversal::moveBack(QStringLiteral("/x/Images/a.png"), QStringLiteral("/x/a.png")),
                                     Reversal::trashMade(QStringLiteral("/x/link")),
                                     Reversal::removeTag(QStringLiteral("/x/b"), QStringLiteral("Red")),
                                     Reversal::clearHiddenExtension(QStringLiteral("/x/c")), Reversal::unlock(QStringLiteral("/x/d"))};
    full.undone = true;
    // An entry without a destination must come back as nullopt, not as an empty string.
    full.entries.append(FolderRulesHistory::Entry{QStringLiteral("gone.txt"), std::nullopt});
    const QByteArray text = encodeJson(full);
    const Decoded<Record> back = JsonDecoder::standard().decode<Record>(text);
    ASSERT_TRUE(back.has_value()) << back.error().description.toStdString();
    EXPECT_EQ(*back, full);
    const QJsonObject json = QJsonDocument::fromJson(text).object();
    // A reversal is an object whose only key names its case. A case with a single unnamed value
    // keeps it under "_0", and data already stored relies on these spellings.
    EXPECT_EQ(json.value(QStringLiteral("reversals")).toArray().at(0).toObject().keys(), QStringList{QStringLiteral("moveBack")});
    EXPECT_EQ(json.value(QStringLiteral("reversals")).toArray().at(1).toObject().value(QStringLiteral("trashMade")).toObject().keys(),
              QStringList{QStringLiteral("_0")});

    // Without reversals and undone, neither key is written.
    const QJsonObject plain = QJsonDocument::fromJson(encodeJson(record(QStringLiteral("R2"), QStringLiteral("/x")))).object();
    EXPECT_FALSE(plain.contains(QStringLiteral("reversals")));
    EXPECT_FALSE(plain.contains(QStringLiteral("undone")));
    EXPECT_EQ(FolderRulesHistory::title(Trigger::background), QStringLiteral("in the background"));
    EXPECT_EQ(FolderRulesHistory::title(Trigger::manual), QStringLiteral("run by hand"));
}

TEST(FolderRulesHistory, LimitsAndLookUps)
{
    FolderRulesHistory::resetSharedForTesting();
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history(defaults);
    QSignalSpy changed(&history, &FolderRulesHistory::recordsChanged);
    history.add(record(QStringLiteral("other"), QStringLiteral("/home/a/Other")), nullptr);
    // The folder's limit is 30, so the 31st add drops d1 and leaves d2 to d31. Each add gives one
    // signal even when it also drops a record: 1 + 31 = 32.
    for (int i = 1; i <= 31; ++i)
        history.add(record(QStringLiteral("d%1").arg(i), QStringLiteral("/home/a/Downloads")), nullptr);
    EXPECT_EQ(changed.count(), 32);
    const QList<Record> downloads = history.records(QUrl(QStringLiteral("file:///home/a/Downloads/")));
    EXPECT_EQ(downloads.size(), FolderRulesHistory::kMostPerFolder) << "a trailing slash finds the folder";
    EXPECT_EQ(downloads.first().id, QStringLiteral("d31")) << "newest first";
    EXPECT_FALSE(ids(history.records()).contains(QStringLiteral("d1"))) << "the 31st record drops the folder's oldest";
    EXPECT_EQ(history.records(QUrl(QStringLiteral("file:///home/a/Other"))).size(), 1) << "other folders keep theirs";

    // Twenty records a folder stay below the folder limit, so only the overall limit acts here.
    // There are 31 records before the loop and 19 × 20 = 380 more, 411 in all. The 11 oldest go:
    // "other" and d2 to d11, which leaves d12 last.
    for (int folder = 0; folder < 19; ++folder) {
        for (int i = 0; i < 20; ++i)
            history.add(record(QStringLiteral("f%1-%2").arg(folder).arg(i), QStringLiteral("/home/a/F%1").arg(folder)), nullptr);
    }
    EXPECT_EQ(history.records().size(), FolderRulesHistory::kMostInAll);
    EXPECT_EQ(history.records().last().id, QStringLiteral("d12")) << "beyond 400 the oldest of all go";
    EXPECT_EQ(stored().size(), FolderRulesHistory::kMostInAll);

    // A history over the same store reads the same records.
    FolderRulesHistory again(defaults);
    EXPECT_EQ(again.records(), history.records());
}

TEST(FolderRulesHistory, UnreadableRecordsAreKeptButNotShown)
{
    FolderRulesHistory::resetSharedForTesting();
    platform::MemoryDefaultsStore defaults;
    QJsonArray array;
    array.append(QJsonDocument::fromJson(encodeJson(record(QStringLiteral("good"), QStringLiteral("/home/a/D")))).object());
    QJsonObject newer = QJsonDocument::fromJson(encodeJson(record(QStringLiteral("newer"), QStringLiteral("/home/a/D")))).object();
    // Only the trigger is unknown; the rest of the record is valid, so this value alone makes it
    // unreadable.
    newer.insert(QStringLiteral("trigger"), QStringLiteral("scheduled"));
    array.append(newer);
    array.append(QJsonDocument::fromJson(encodeJson(record(QStringLiteral("also good"), QStringLiteral("/home/a/D")))).object());
    // The list has to be in the store before the history is built over it.
    defaults.setData(kKey, QJsonDocument(array).toJson(QJsonDocument::Compact));

    FolderRulesHistory history(defaults);
    EXPECT_EQ(ids(history.records()), (QStringList{QStringLiteral("good"), QStringLiteral("also good")}));
    history.add(record(QStringLiteral("new"), QStringLiteral("/home/a/D")), nullptr);
    const QJsonArray after = stored();
    ASSERT_EQ(after.size(), 4);
    // The new record goes in front, giving new, good, newer, also good, so the unreadable one is
    // at index 2.
    EXPECT_EQ(after.at(2).toObject(), newer) << "the record this version cannot read stays as it was, in its place";
    // Nothing is set aside here, because the list itself could be read and the odd record stays
    // inside it.
    EXPECT_FALSE(defaults.contains(storedRecord::unreadableKey(kKey)));

    // A value that is no list at all is kept aside once; the history starts empty.
    FolderRulesHistory::resetSharedForTesting();
    platform::MemoryDefaultsStore damaged;
    damaged.setString(kKey, QStringLiteral("not a list"));
    FolderRulesHistory fresh(damaged);
    EXPECT_TRUE(fresh.records().isEmpty());
    EXPECT_EQ(damaged.stringValue(storedRecord::unreadableKey(kKey)), QStringLiteral("not a list"));
    fresh.add(record(QStringLiteral("first"), QStringLiteral("/home/a/D")), nullptr);
    EXPECT_EQ(ids(fresh.records()), QStringList{QStringLiteral("first")});
    // Adding a record must not replace the value set aside, which is the only copy of the damaged
    // data.
    EXPECT_EQ(damaged.stringValue(storedRecord::unreadableKey(kKey)), QStringLiteral("not a list"));
    // Reloading must find the added record and not start again from the damaged value.
    fresh.reload();
    EXPECT_EQ(ids(fresh.records()), QStringList{QStringLiteral("first")});
}

TEST(FolderRulesHistory, TheUndoableRecordIsThePassesOwnStep)
{
    FolderRulesHistory::resetSharedForTesting();
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history(defaults);
    platform::UndoManager undo;
    QObject target;
    bool undone = false;
    undo.registerStep(&target, [&] { undone = true; }, FolderRulesHistory::undoActionName());
    const Record pass = record(QStringLiteral("pass"), QStringLiteral("/home/a/D"));
    // The record is tied to the step on top of the undo stack at this moment, so the step has to
    // be registered before the record is added.
    history.add(pass, &undo);
    EXPECT_EQ(history.undoableRecordID(), QStringLiteral("pass"));
    EXPECT_TRUE(history.canUndo(pass));

    // A later step of the same name is not the pass's.
    undo.registerStep(&target, [] {}, FolderRulesHistory::undoActionName());
    EXPECT_FALSE(history.canUndo(pass));
    // With another step on top, undo() must do nothing; otherwise it would take back the wrong
    // step.
    history.undo(pass);
    EXPECT_FALSE(undone);
    EXPECT_EQ(undo.undoCount(), 2) << "nothing was undone from the history";

    undo.undo(); // the person's own step goes
    // With the later step gone, the pass's own step is on top again and the record can be undone
    // once more.
    EXPECT_TRUE(history.canUndo(pass));
    history.undo(pass);
    EXPECT_TRUE(undone);
    EXPECT_FALSE(history.undoableRecordID());

    // A record added without an undo manager leaves none undoable.
    undo.registerStep(&target, [] {}, FolderRulesHistory::undoActionName());
    history.add(record(QStringLiteral("second"), QStringLiteral("/home/a/D")), &undo);
    // The step of "second" is still on the stack, yet the null manager ends its link to the
    // history.
    history.add(record(QStringLiteral("uploaded"), QStringLiteral("/home/a/D")), nullptr);
    EXPECT_FALSE(history.undoableRecordID());
    EXPECT_FALSE(history.canUndo(record(QStringLiteral("second"), QStringLiteral("/home/a/D"))));
}
