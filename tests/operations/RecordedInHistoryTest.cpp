// The operations record into the activity database itself: after a move, a trash and a tag
// change, the sqlite3 tool finds their rows in the file, with the files they left behind.

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "model/icons/FileTags.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include "IdleQueueServices.h"
#include "../model/XattrTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

/// The sqlite3 tool's lines for `sql` over the history file, once this process's writes are in.
QStringList stored(const QString &sql)
{
    ActivityLog::shared().store().waitForWrites();
    const ProcessResult result = run(QStringLiteral("sqlite3"), {ActivityLog::shared().store().path(), sql});
    // A bad query prints no rows, just as an empty table does, so the exit code tells the two
    // apart and the tool's own error text goes into the failure.
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    // sqlite3 puts "|" between columns by default, which gives rows such as "move|done"; dropping
    // empty parts removes the one after the last newline.
    return QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
}

class RecordedInHistoryTest : public IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        ActivityLog::installFileModelHooks();
        // The tests compare whole row lists and entry counts, so entries left by an earlier test
        // would break them.
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        drainPools();
        IdleQueueTest::TearDown();
    }
};

TEST_F(RecordedInHistoryTest, AMoveATrashAndATagChangeAreRowsOfTheFile)
{
    tree.file("from/moved.txt", "bytes");
    tree.file("from/trashed.txt", "bytes");
    tree.dir("to");
    ASSERT_EQ(finish(FileOperations::transfer({url("from/moved.txt")}, url("to"), nullptr, FileTransferKind::move)), 1);
    // The entry may arrive after the transfer's task has finished. Waiting for it here keeps the
    // move's id below the trash's, which the ORDER BY id further down depends on.
    ASSERT_TRUE(waitUntil([] { return !ActivityLog::shared().recent().isEmpty(); }));
    ASSERT_EQ(finish(FileOperations::moveToTrash({url("from/trashed.txt")}, nullptr, QStringLiteral("Move to Trash"))), 1);
    QCoreApplication::processEvents();

    EXPECT_EQ(stored(QStringLiteral("SELECT kind, status FROM actions ORDER BY id;")),
              (QStringList{QStringLiteral("move|done"), QStringLiteral("trash|done")}));
    // The file row is looked up by the path after the move, and a second row for it would add
    // another "move" to the list.
    EXPECT_EQ(stored(QStringLiteral("SELECT a.kind FROM files f JOIN actions a ON a.id = f.action WHERE f.path = '%1';")
                         .arg(at(QStringLiteral("to/moved.txt")))),
              QStringList{QStringLiteral("move")});
    // Both files left the same folder, so its one path must lead to both actions.
    EXPECT_EQ(stored(QStringLiteral("SELECT a.kind FROM places p JOIN actions a ON a.id = p.action WHERE p.folder = '%1' ORDER BY a.id;")
                         .arg(at(QStringLiteral("from")))),
              (QStringList{QStringLiteral("move"), QStringLiteral("trash")}));

    WF_REQUIRE_USER_XATTRS(root);
    const QString tagged = tree.file("tagged.txt", "bytes");
    // Nothing polls for this entry: stored() waits only for writes already handed to the store, so
    // the tag change has to be recorded by the time editTags returns.
    FileTags::editTags({platform::fileUrl(tagged)}, [&] { FileTags::toggleColorTag(TagColor::red, {platform::fileUrl(tagged)}); });
    EXPECT_EQ(stored(QStringLiteral("SELECT a.kind FROM files f JOIN actions a ON a.id = f.action WHERE f.path = '%1';").arg(tagged)),
              QStringList{QStringLiteral("tags")});
    // Move, trash and tags make 3, so the toggle nested in the edit adds no entry of its own.
    EXPECT_EQ(stored(QStringLiteral("SELECT count(*) FROM actions;")), QStringList{QStringLiteral("3")});
}

// Edit › Undo of a move is recorded as the Activity page's Undo is: one entry linked to the
// move, which then reads as undone; Edit › Redo does it again, and the move is no longer undone.
TEST_F(RecordedInHistoryTest, TheWindowsUndoOfAMoveIsTheEntrysUndo)
{
    tree.file("Documents/report-3.txt", "bytes");
    tree.dir("Sorted");
    platform::UndoManager undo;
    ASSERT_EQ(finish(FileOperations::transfer({url("Documents/report-3.txt")}, url("Sorted"), &undo, FileTransferKind::move)), 1);
    QCoreApplication::processEvents(); // the turn's registrations make one step
    ASSERT_TRUE(waitUntil([] { return ActivityLog::entries().size() == 1; }));
    const qint64 moved = ActivityLog::entries().first().id;

    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    ASSERT_TRUE(waitUntil([] { return ActivityLog::entries().size() == 2; }, 20000));
    // The new entry and the file's return are awaited separately, so the test assumes no order
    // between them.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(at("Documents/report-3.txt")); }));
    QList<ActivityEntry> entries = ActivityLog::entries();
    const ActivityEntry undoing = entries.last();
    EXPECT_EQ(undoing.undoes, moved);
    EXPECT_EQ(entries.first().undoneBy, undoing.id);
    EXPECT_EQ(entries.first().status, ActivityStatus::undone);
    EXPECT_TRUE(undoing.summary().startsWith(QStringLiteral("Moved 1 file back to "))) << undoing.summary().toStdString();
    EXPECT_TRUE(undoing.summary().endsWith(QStringLiteral("Documents"))) << undoing.summary().toStdString();

    QCoreApplication::processEvents();
    ASSERT_TRUE(undo.canRedo());
    undo.redo();
    ASSERT_TRUE(waitUntil([] { return ActivityLog::entries().size() == 3; }, 20000));
    // The third entry may show up before the first one loses its undoneBy link, hence a second
    // wait on the move itself.
    ASSERT_TRUE(waitUntil([&] {
        const QList<ActivityEntry> now = ActivityLog::entries();
        return !now.first().undoneBy && now.first().status == ActivityStatus::done;
    }, 20000)) << "the move is done again";
    entries = ActivityLog::entries();
    // Links go back one step at a time: with ids 1, 2 and 3 for move, undo and redo, 2 undoes 1
    // and 3 undoes 2, which leaves 2 undone and 1 done.
    EXPECT_EQ(entries.last().undoes, undoing.id) << "the redo undoes the undo";
    EXPECT_EQ(entries.at(1).status, ActivityStatus::undone);
    EXPECT_TRUE(QFileInfo::exists(at("Sorted/report-3.txt")));
}

} // namespace
