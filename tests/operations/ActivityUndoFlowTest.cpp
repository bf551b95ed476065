// Undo from the history after a look at the files, and redo: when the person is asked, what
// their answer leaves, a second undo of the same entry, an entry undone elsewhere, and the
// island's Undo; on real files recorded by the real recorder.

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "activity/widgets/ActivityUndoSheet.h"
#include "operations/ActivityUndo.h"
#include "operations/widgets/IslandActivityRow.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "support/TaskSupport.h"

#include "IdleQueueServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QDir>
#include <QtCore/QPromise>
#include <QtGui/QEnterEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <cstdio>

using namespace wf;
using namespace wf::test;

namespace {

using Answer = std::optional<QSet<QString>>;

// Runs an undo from recorded files to its outcome with a scripted answer in place of the person. A
// test records a copy through copied, may edit or remove files, then passes the stored entry and a
// confirm from answering to undoAfterCheck, which returns once the undo is over. The confirm
// leaves its traces in questions and lastCheck. The log, the alert service and the beep count are
// shared by the whole process, so they are reset around each test.
class ActivityUndoFlowTest : public IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        ActivityLog::clearEntries();
        ActivityLog::shared().setLastUndone(std::nullopt);
        platform::resetBeepCount();
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
    }
    void TearDown() override
    {
        ActivityLog::shared().setLastUndone(std::nullopt);
        platform::AlertService::shared().setTestAnswerer({});
        // Work still in the pools ends before the base fixture is taken down.
        drainPools();
        IdleQueueTest::TearDown();
    }

    /// A copy of `names` from "orig" into "copies", made on the disk and recorded.
    ActivityEntry copied(const QStringList &names, int failed = 0)
    {
        QList<ActivityItem> items;
        for (qsizetype i = 0; i < names.size(); ++i) {
            // The first `failed` names get an error and no file. With {"bad", "a", "b"} and 1, "a"
            // and "b" are written, "bad" carries "No space", and the status comes out as partial.
            // Nothing is written under "orig".
            if (i >= failed)
                tree.file(QStringLiteral("copies/") + names.at(i), "copy");
            items.append(ActivityItem::make(url(QStringLiteral("orig/") + names.at(i)), url(QStringLiteral("copies/") + names.at(i)),
                                            i < failed ? std::optional(QStringLiteral("No space")) : std::nullopt));
        }
        ActivityEntry entry;
        entry.date = QDateTime::currentDateTimeUtc();
        entry.kind = ActivityKind::copy;
        entry.items = items;
        entry.place = at(QStringLiteral("copies"));
        // Worked out from the items, so they have to be set first.
        entry.status = entry.derivedStatus();
        // The id is known once the entry is recorded; the tests go on with the entry as the store
        // gives it back.
        return stored(ActivityLog::record(entry).id);
    }
    ActivityEntry stored(qint64 id)
    {
        // Writes to the store may still be pending, so reading without this wait could miss the
        // newest state. An unknown id yields a default entry, which makes the caller's comparison
        // fail instead of dereferencing nothing.
        ActivityLog::shared().store().waitForWrites();
        return ActivityLog::shared().store().entry(id).value_or(ActivityEntry{});
    }
    void edit(const QString &relative)
    {
        QFile file(at(relative));
        // An ASSERT in a helper leaves the helper alone; the calling test would run on with the
        // file unedited.
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Appending changes the size as well as the time, so noticing the edit does not depend on
        // how finely the disk keeps times.
        file.write(" edited since, and longer");
    }
    /// A confirm that counts its questions and answers `answer`.
    ActivityActions::ConfirmUndo answering(Answer answer)
    {
        // The answer is copied into the closure because the parameter is gone by the time the
        // confirm runs. No answer means cancel; a set lists the paths whose edits are kept, so an
        // empty set undoes everything.
        return [this, answer](const ActivityEntry &, const ActivityUndoCheck &check) -> QCoro::Task<Answer> {
            ++questions;
            lastCheck = check;
            co_return answer;
        };
    }
    void undoAfterCheck(const ActivityEntry &entry, ActivityActions::ConfirmUndo confirm)
    {
        // Wraps the task, which has no value, in one that returns an int for finish. The closure
        // is a temporary holding references, so the coroutine has to end within this statement.
        finish([&]() -> QCoro::Task<int> {
            QCoro::Task<> undoing = ActivityActions::undoAfterCheck(entry, confirm);
            co_await std::move(undoing);
            co_return 0;
        }());
        // Delivers events posted during the undo before the test looks at its results.
        QCoreApplication::processEvents();
    }

    // Starts at 0 for each test, as GoogleTest builds a new fixture object every time; a loop
    // within one test has to reset it itself.
    int questions = 0;
    ActivityUndoCheck lastCheck;
};

TEST_F(ActivityUndoFlowTest, NothingEditedAsksNothing)
{
    const ActivityEntry entry = copied({"a", "b"});
    // This answer would cancel the undo, so the files going away also shows that the confirm had
    // no say.
    undoAfterCheck(entry, answering(std::nullopt));
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(QFileInfo::exists(at("copies/a")));
    EXPECT_FALSE(QFileInfo::exists(at("copies/b")));
    ASSERT_TRUE(ActivityLog::shared().lastUndone());
    const ActivityEntry undone = *ActivityLog::shared().lastUndone();
    EXPECT_EQ(undone.id, entry.id);
    EXPECT_EQ(undone.status, ActivityStatus::undone) << "the stored entry, as the undo left it";
    EXPECT_TRUE(undone.undoneBy);
}

// A name taken since the action sends the item back beside it, never over the newcomer, and
// the person hears where it went, as Edit › Undo tells them.
TEST_F(ActivityUndoFlowTest, AnItemPutBackUnderAnotherNameIsNamedInANotice)
{
    // Renames on the disk directly and records the action by hand. The check is an EXPECT because
    // an ASSERT returns without a value, which a lambda returning an entry does not allow.
    const auto renamed = [this](const QString &from, const QString &to) {
        EXPECT_EQ(::rename(QFile::encodeName(at(from)).constData(), QFile::encodeName(at(to)).constData()), 0);
        ActivityEntry entry;
        entry.date = QDateTime::currentDateTimeUtc();
        entry.kind = ActivityKind::rename;
        entry.items = {ActivityItem::make(url(from), url(to))};
        entry.status = entry.derivedStatus();
        return stored(ActivityLog::record(entry).id);
    };
    struct Case {
        const char *name;
        std::function<ActivityEntry()> act; ///< does and records the action, then takes the name
        QString putBack;                    ///< where the undo put the item
        QString notice;
    };
    const Case cases[] = {
        {"a file", [&] {
             // file1.bin becomes file2.bin, then a new file1.bin takes the old name. The undo must
             // leave that one alone and bring file2.bin back as "file1 copy.bin", with the added
             // word before the extension.
             tree.file(QStringLiteral("f/file1.bin"), "mine");
             const ActivityEntry entry = renamed(QStringLiteral("f/file1.bin"), QStringLiteral("f/file2.bin"));
             tree.file(QStringLiteral("f/file1.bin"), "another program's");
             return entry;
         },
         QStringLiteral("f/file1 copy.bin"), QStringLiteral("“file1.bin” was put back as “file1 copy.bin”.")},
        {"a folder", [&] {
             tree.file(QStringLiteral("d/Folder/inside.txt"), "mine");
             const ActivityEntry entry = renamed(QStringLiteral("d/Folder"), QStringLiteral("d/Renamed"));
             // An empty folder is enough to hold the name; the returning folder must go beside it
             // and not be merged into it.
             tree.dir(QStringLiteral("d/Folder"));
             return entry;
         },
         QStringLiteral("d/Folder copy"), QStringLiteral("“Folder” was put back as “Folder copy”.")},
        // Two renames that swap names, the older one undone first: its name is the other's now.
        {"a swap undone oldest first", [&] {
             // "a.txt" moves to "c.txt", which frees its name for "b.txt". Undoing the older
             // rename wants "c.txt" back at "a.txt", now held by the other file, so it lands at "a
             // copy.txt". The order matters: rename replaces an existing file, so the reverse
             // order would lose "mine".
             tree.file(QStringLiteral("s/a.txt"), "mine");
             tree.file(QStringLiteral("s/b.txt"), "the other");
             const ActivityEntry older = renamed(QStringLiteral("s/a.txt"), QStringLiteral("s/c.txt"));
             renamed(QStringLiteral("s/b.txt"), QStringLiteral("s/a.txt"));
             return older;
         },
         QStringLiteral("s/a copy.txt"), QStringLiteral("“a.txt” was put back as “a copy.txt”.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Notices pile up across the cases, so they are cleared for the count below to be this
        // case's own.
        notices.shown.clear();
        const ActivityEntry entry = c.act();
        undoAfterCheck(entry, answering(QSet<QString>()));
        EXPECT_TRUE(QFileInfo::exists(at(c.putBack)));
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_EQ(notices.shown[0].title, c.notice);
        EXPECT_EQ(platform::AlertService::shared().shownAlerts().size(), 0);
    }
}

TEST_F(ActivityUndoFlowTest, AnEditedFileIsAskedAboutOnceAndTheAnswerDecides)
{
    struct Case {
        const char *name;
        Answer answer;
        QStringList left;
        bool undone;
    };
    const QList<Case> cases{
        {"cancel: nothing undone", std::nullopt, {"./a", "./b"}, false},
        {"keep the edits", QSet<QString>{}, {}, true}, // filled below with the edited path
        {"undo all of them", QSet<QString>{}, {}, true},
    };
    for (qsizetype i = 0; i < cases.size(); ++i) {
        Case c = cases.at(i);
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        ActivityLog::shared().setLastUndone(std::nullopt);
        // The cancelled case leaves both files behind, so each round starts with an empty folder,
        // log and last undone entry.
        QDir(at("copies")).removeRecursively();
        const ActivityEntry entry = copied({"a", "b"});
        edit(QStringLiteral("copies/b"));
        // Rows are matched by position, so the second has to stay second. Keeping "copies/b" means
        // "a" is removed and "b" stays, yet the entry still counts as undone.
        if (i == 1) {
            c.answer = QSet<QString>{at("copies/b")};
            c.left = {"./b"};
        }
        questions = 0;
        undoAfterCheck(entry, answering(c.answer));
        EXPECT_EQ(questions, 1);
        // Two files were copied and one edited, so the check must single out "b".
        ASSERT_EQ(lastCheck.changed.size(), 1);
        EXPECT_EQ(lastCheck.changed.first().item.name, QStringLiteral("b"));
        // QDir sorts by name by default, so the comparison does not depend on the order on disk.
        QStringList left = QDir(at("copies")).entryList(QDir::Files);
        for (QString &name : left)
            name.prepend(QStringLiteral("./"));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(ActivityLog::shared().lastUndone().has_value(), c.undone);
        EXPECT_EQ(stored(entry.id).status == ActivityStatus::undone, c.undone);
    }
}

TEST_F(ActivityUndoFlowTest, ASecondUndoOfTheSameEntryWhileTheFirstWaitsIsIgnored)
{
    const ActivityEntry entry = copied({"a"});
    edit(QStringLiteral("copies/a"));
    std::optional<QPromise<Answer>> held;
    // The unfinished promise keeps the question open, which holds the first undo between its check
    // and its action.
    held.emplace();
    held->start();
    QFuture<Answer> answer = held->future();
    const ActivityActions::ConfirmUndo waiting = [&](const ActivityEntry &, const ActivityUndoCheck &) -> QCoro::Task<Answer> {
        ++questions;
        const Answer given = co_await answer;
        co_return given;
    };
    QCoro::Task<> first = ActivityActions::undoAfterCheck(entry, waiting);
    // The second undo may start only when the first is known to be waiting; otherwise the test
    // would not cover the overlap.
    ASSERT_TRUE(waitUntil([&] { return questions == 1; }));
    QCoro::Task<> second = ActivityActions::undoAfterCheck(entry, waiting);
    // Checked without running the event loop, so the second call has to return finished. The
    // entry's id in undosInProgress belongs to the first undo and must stay until that one ends.
    EXPECT_TRUE(second.isReady()) << "ignored at once";
    EXPECT_TRUE(ActivityActions::undosInProgress().contains(entry.id));
    // The result goes in before finish, because finishing is what wakes the waiting confirm. An
    // empty set lets the undo go ahead although the file was edited.
    held->addResult(QSet<QString>{});
    held->finish();
    ASSERT_TRUE(waitUntil([&] { return first.isReady(); }));
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(QFileInfo::exists(at("copies/a")));
    EXPECT_FALSE(ActivityActions::undosInProgress().contains(entry.id));
    // An undo is recorded as an entry of its own: the copy and one undo make 2.
    EXPECT_EQ(ActivityLog::entries().size(), 2) << "one undo";
}

TEST_F(ActivityUndoFlowTest, AnEntryUndoneElsewhereBeepsAndNothingElse)
{
    const ActivityEntry entry = copied({"a"});
    // Another process marks it undone in the shared file.
    const ProcessResult written =
        run(QStringLiteral("sqlite3"), {ActivityLog::shared().store().path(),
                                        QStringLiteral("UPDATE actions SET status = 'undone', data = json_set(data, '$.undoneBy', %1) WHERE id = %2;")
                                            .arg(entry.id + 1)
                                            .arg(entry.id)});
    ASSERT_EQ(written.exitCode, 0) << written.err.constData();
    // The entry was read before the outside write and does not say it is undone, so the undo has
    // to learn that from the store. The answer would allow it, so the surviving file shows that it
    // stopped before acting.
    undoAfterCheck(entry, answering(QSet<QString>{}));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(at("copies/a")));
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(ActivityLog::shared().lastUndone());
}

TEST_F(ActivityUndoFlowTest, AnUndoOfNothingBeepsAndLeavesLastUndone)
{
    const ActivityEntry earlier = copied({"x"});
    // An earlier entry is put here so that an undo with no effect can be told from one that clears
    // or replaces it.
    ActivityLog::shared().setLastUndone(earlier);
    const ActivityEntry entry = copied({"a"});
    // Removed after recording, so the entry still lists a file that the check can no longer find.
    QFile::remove(at("copies/a"));
    undoAfterCheck(entry, answering(QSet<QString>{}));
    EXPECT_EQ(questions, 1) << "a missing file is asked about";
    EXPECT_TRUE(lastCheck.missing.size() == 1);
    EXPECT_EQ(platform::beepCount(), 1);
    ASSERT_TRUE(ActivityLog::shared().lastUndone());
    EXPECT_EQ(ActivityLog::shared().lastUndone()->id, earlier.id);
}

TEST_F(ActivityUndoFlowTest, RedoDoesTheUndoneCopyAgain)
{
    const ActivityEntry entry = copied({"bad", "a", "b"}, 1);
    ASSERT_EQ(entry.status, ActivityStatus::partial);
    undoAfterCheck(entry, answering(QSet<QString>{}));
    ASSERT_FALSE(QFileInfo::exists(at("copies/a")));
    const ActivityEntry undone = *ActivityLog::shared().lastUndone();
    // The spy starts once the undo is over, so the revisions counted below come from the redo
    // alone.
    QSignalSpy revisions(&ActivityLog::shared(), &ActivityLog::revisionChanged);

    const int count = finish(ActivityActions::redo(undone));
    // Three items less the failed "bad", which had nothing to undo or redo.
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(QFileInfo::exists(at("copies/a")));
    EXPECT_TRUE(QFileInfo::exists(at("copies/b")));
    const ActivityEntry redone = stored(entry.id);
    EXPECT_EQ(redone.undoneBy, std::nullopt);
    EXPECT_EQ(redone.status, ActivityStatus::partial) << "worked out from its items";
    // The list in memory is checked apart from the store, since both have to lose the undo mark.
    const auto shown = std::find_if(ActivityLog::shared().recent().cbegin(), ActivityLog::shared().recent().cend(),
                                    [&](const ActivityEntry &e) { return e.id == entry.id; });
    ASSERT_NE(shown, ActivityLog::shared().recent().cend());
    EXPECT_EQ(shown->undoneBy, std::nullopt);
    // The put back of the undo raised it twice (recorded, and the undo marked); the redo once.
    EXPECT_EQ(revisions.size(), 3);

    // Its undo is undone now: a redo of the stale entry does nothing.
    EXPECT_EQ(finish(ActivityActions::redo(undone)), 0);
    EXPECT_EQ(finish(ActivityActions::redo(redone)), 0) << "nothing to redo without an undo";
}

TEST_F(ActivityUndoFlowTest, TheIslandsUndoAsksOnItsWindowAndCancelLeavesEverything)
{
    const ActivityEntry entry = copied({"a"});
    edit(QStringLiteral("copies/a"));
    // Makes every entry undoable, whatever the real check would say. The override outlives this
    // test's objects, so it is taken off again near the end.
    ActivityActions::setAvailabilityForTesting([](const ActivityEntry &) { return ActivityAvailability::undoable; });
    QWidget window;
    window.resize(500, 200);
    auto *row = new IslandActivityRow(entry, &window);
    row->resize(480, IslandActivityRow::kHeight);
    window.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The pointer entering the row is simulated, and the undo button may take a moment to show
    // after it.
    QCoreApplication::sendEvent(row, &enter);
    drainPools();
    auto *undo = row->findChild<QPushButton *>(QStringLiteral("island.undo"));
    ASSERT_TRUE(undo);
    // Asks about visibility within the row, so it does not depend on the window being on screen.
    ASSERT_TRUE(waitUntil([&] { return undo->isVisibleTo(row); }));
    undo->click();
    ActivityUndoSheet *sheet = nullptr;
    // The sheet comes up some time after the click. Looking for it below the window shows that the
    // row asked on its own window.
    ASSERT_TRUE(waitUntil([&] {
        sheet = window.findChild<ActivityUndoSheet *>();
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->findChild<QPushButton *>(QStringLiteral("activity.undoSheet.cancel"))->click();
    // The undo is still running when the button is clicked. Waiting for it to leave the set keeps
    // the checks below from passing merely because nothing has happened yet.
    ASSERT_TRUE(waitUntil([] { return ActivityActions::undosInProgress().isEmpty(); }));
    EXPECT_TRUE(QFileInfo::exists(at("copies/a")));
    EXPECT_EQ(ActivityLog::entries().size(), 1);
    EXPECT_EQ(platform::beepCount(), 0);
    ActivityActions::setAvailabilityForTesting({});
    // Deferred deletions are not carried out by a plain processEvents outside a running loop, so
    // they are sent by name here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window.findChild<ActivityUndoSheet *>()) << "the sheet goes once closed";
}

} // namespace
