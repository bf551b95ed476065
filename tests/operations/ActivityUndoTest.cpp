// Undo from the history on real trees in the sandbox: what can still be undone, each plan's
// undo and what it records, the places no undo touches, the report of what it left, reveal,
// retry and undo of several entries. Entries are recorded by the real recorder and undone as
// the database hands them back, as after a restart.

#include "activity/ActivityActions.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "browser/WindowRegistry.h"
#include "model/icons/FileTags.h"
#include "operations/ActivityUndo.h"
#include "operations/FileOperations.h"
#include "operations/TrashFolders.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"
#include "platform/Trash.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityUndoCheck.h"
#include "support/ActivityItems.h"
#include "support/ChildTest.h"
#include "support/TaskSupport.h"

#include "FileTreeOracles.h"
#include "IdleQueueServices.h"
#include "RecordedEntries.h"
#include "../model/XattrTestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

using Availability = ActivityAvailability;

// Lists what lies below `folder` as find prints it, such as "./deep/er/b.txt", in byte order
// whatever the locale. If the folder can't be entered, the `&&` stops the command and the list is
// empty.
QStringList found(const QString &folder)
{
    // The folder goes in as `$0` instead of being pasted into the command, so spaces or quotes in
    // a sandbox path need no escaping.
    const ProcessResult listed =
        run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && find . -mindepth 1 | LC_ALL=C sort"), folder});
    return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
}

// A missing or unreadable file gives empty bytes, so comparing with non-empty bytes checks
// existence and content in one step.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The original paths trash-list shows.
QStringList trashListed()
{
    QStringList paths;
    // A line reads "DATE TIME PATH". `section(u' ', 2)` keeps everything from the third field on,
    // so a path with spaces stays whole: "DATE TIME /d/taken copy.txt" gives "/d/taken copy.txt".
    for (const QString &line : QString::fromUtf8(run(QStringLiteral("trash-list"), {}).out).split(u'\n', Qt::SkipEmptyParts))
        paths.append(line.section(u' ', 2));
    // Sorted, so that the expected lists in the tests don't depend on the order in which the trash
    // is read.
    paths.sort();
    return paths;
}

// Fixture for undo inside one sandbox tree. The log, the alert service, the beep counter and the
// trash are shared beyond a single test, so SetUp empties them; the tests compare whole lists and
// exact counts and would otherwise see what an earlier test left.
class ActivityUndoTest : public IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        ActivityLog::installFileModelHooks();
        ActivityLog::clearEntries();
        platform::resetBeepCount();
        platform::AlertService::shared().clearShown();
        // Answers 0 to whatever alert comes up, so no test waits for a person. The alerts can
        // still be read back through shownAlerts().
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        // The root is kept before its folder is deleted: the tests still need the path to build
        // expected places such as "TRASH/files/a.txt", and the trash itself must start empty.
        trashRoot = homeTrash().root();
        QDir(trashRoot).removeRecursively();
    }
    void TearDown() override
    {
        // Withdraws the override even if the test stopped early at a failed ASSERT or a skip;
        // otherwise the next test would inherit a forced answer about lock capability.
        platform::setCanChangeImmutableFlagForTesting(std::nullopt);
        platform::AlertService::shared().setTestAnswerer({});
        // Drained before the base fixture is taken down, so that work still in the pools ends
        // while what it uses is there.
        drainPools();
        IdleQueueTest::TearDown();
    }

    /// Records `kind` for the items as the recorder does (it reads their facts from the disk),
    /// and answers the stored entry as the history hands it back.
    ActivityEntry recorded(ActivityKind kind, QList<ActivityItem> items, std::optional<QString> place = std::nullopt)
    {
        return recordedEntry(kind, std::move(items), std::move(place));
    }
    ActivityEntry stored(qint64 id) { return storedEntry(id); }
    /// A move of `relative` (made at its destination) from `fromRelative`.
    ActivityItem moved(const QString &fromRelative, const QString &toRelative, const QByteArray &bytes = "moved")
    {
        // The file is written only if nothing is there yet, so a test can put its own content in
        // place first. The source is never created: its place is free, as after a real move,
        // unless a test fills it on purpose.
        if (!QFileInfo::exists(at(toRelative)))
            tree.file(toRelative, bytes);
        return ActivityItem::make(url(fromRelative), url(toRelative));
    }
    ActivityUndoResult undo(const ActivityEntry &entry, const QSet<QString> &skipping = {})
    {
        // `finish` runs the task to its end; the events posted meanwhile are then delivered before
        // the test looks at the result. `skipping` holds absolute paths of the items' present
        // places, as in `{at("c/b")}`.
        ActivityUndoResult result = finish(ActivityActions::undo(entry, skipping));
        QCoreApplication::processEvents();
        return result;
    }
    /// The entries recorded after `entry`, as kind, undone id and items' "from > to" relative
    /// to the tree.
    QStringList recordedAfter(const ActivityEntry &entry)
    {
        // Builds one line for each later entry, such as "move undoing: dst/a.txt > src/a.txt", its
        // items joined by commas and a missing path shown as "-". "undoing" appears only when the
        // later entry undoes exactly `entry`; the undo of some other entry prints a plain ": ".
        QStringList out;
        for (const ActivityEntry &later : ActivityLog::entries()) {
            // Ids grow in the order of recording, so comparing them is enough to leave out the
            // entry itself and whatever came before it.
            if (later.id <= entry.id)
                continue;
            QStringList items;
            for (const ActivityItem &item : later.items)
                items.append(shortened(item.from.value_or(QStringLiteral("-"))) + QStringLiteral(" > ") + shortened(item.to.value_or(QStringLiteral("-"))));
            out.append(rawValue(later.kind) + (later.undoes == entry.id ? QStringLiteral(" undoing: ") : QStringLiteral(": ")) + items.join(u','));
        }
        return out;
    }
    /// Moves a file so deep that the search by identity never gets to it (more than three
    /// folders below any folder it searches), and keeps its number taken meanwhile, so that no
    /// new file of a test running beside this one can be given it.
    void putOutOfReach(const QString &relative)
    {
        // The counter gives each file a folder of its own, because they are all named "f": without
        // it, the second of several calls in one test would overwrite the first.
        const QString far = tree.dir(QStringLiteral("far/1/2/3/4/5/6/7/8/") + QString::number(m_outOfReach++));
        // A rename within one file system keeps the inode, so the file still exists under its old
        // number. A failed ASSERT here ends only this helper; the calling test goes on.
        ASSERT_EQ(::rename(QFile::encodeName(at(relative)).constData(), QFile::encodeName(far + QStringLiteral("/f")).constData()), 0);
    }
    int m_outOfReach = 0;
    /// Another program's file takes the place: written beside it, then renamed over it.
    void replaceAsAnEditorSaves(const QString &relative)
    {
        // After the rename the path exists as before but leads to a different inode. A check by
        // name alone would take it for the recorded file; a check by identity does not.
        const QString beside = tree.file(relative + QStringLiteral(".new"), "another program's file");
        ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(at(relative)).constData()), 0);
    }
    QString shortened(QString path) const
    {
        // The trash root is replaced first, so that it still matches as a whole should it lie
        // below the tree's root. What remains is made relative by dropping "root/".
        return path.replace(trashRoot, QStringLiteral("TRASH")).replace(root + u'/', QString());
    }

    QString trashRoot;
};

// --- what can still be undone --------------------------------------------------------------------

TEST_F(ActivityUndoTest, WhatCanStillBeUndone)
{
    // `entry` is a function rather than a value, so that a case creates, moves or replaces its
    // files only when its turn comes, after the log has been cleared for it.
    struct Case {
        const char *name;
        std::function<ActivityEntry()> entry;
        Availability expected;
    };
    const QList<Case> cases{
        {"undone by a later entry", [&] {
             // Only the returned value is marked; the store knows nothing of it, and no entry with
             // the next id exists. The answer must therefore come from `undoneBy` in the entry
             // handed in.
             ActivityEntry e = recorded(ActivityKind::move, {moved("u/a", "u2/a")});
             e.undoneBy = e.id + 1;
             return e;
         }, Availability::undone},
        {"a server path among local ones", [&] {
             // The other item is a local file still in place, so this shows that a single server
             // path rules out the undo of the whole entry.
             ActivityItem server = ActivityItem::make(url("s/a"), QUrl(QStringLiteral("sftp://nas/x/a")));
             return recorded(ActivityKind::move, {moved("s/b", "s2/b"), server});
         }, Availability::irreversible},
        {"every item failed", [&] {
             // The third argument is the item's error. With its one item failed, the entry changed
             // nothing on disk, which is told apart from files that have since vanished.
             return recorded(ActivityKind::copy, {ActivityItem::make(url("f/a"), url("f2/a"), QStringLiteral("No space"))});
         }, Availability::nothingDone},
        {"a copy in place", [&] { return recorded(ActivityKind::copy, {moved("c/a", "c2/a")}); }, Availability::undoable},
        {"moved on by hand within the tree", [&] {
             const ActivityEntry e = recorded(ActivityKind::move, {moved("m/a", "m2/a")});
             // The rename keeps the file's identity, and "m2/later" lies just one folder below the
             // recorded place, within the three levels that the search covers. So the answer is
             // `moved`, not `gone`.
             tree.dir(QStringLiteral("m2/later"));
             EXPECT_EQ(::rename(QFile::encodeName(at("m2/a")).constData(), QFile::encodeName(at("m2/later/a")).constData()), 0);
             return e;
         }, Availability::moved},
        {"moved out of reach", [&] {
             const ActivityEntry e = recorded(ActivityKind::move, {moved("g/a", "g2/a")});
             putOutOfReach(QStringLiteral("g2/a"));
             return e;
         }, Availability::gone},
        {"one of nine items still in place", [&] {
             QList<ActivityItem> items;
             for (int i = 0; i < 9; ++i)
                 items.append(moved(QStringLiteral("n/%1").arg(i), QStringLiteral("n2/%1").arg(i)));
             const ActivityEntry e = recorded(ActivityKind::move, items);
             // Leaves only index 7, the eighth item, in place. Together with the next case this
             // pins how far availability looks: the eighth item still counts, the ninth no longer
             // does.
             for (int i = 0; i < 9; ++i)
                 if (i != 7)
                     putOutOfReach(QStringLiteral("n2/%1").arg(i));
             return e;
         }, Availability::undoable},
        {"only the ninth still in place", [&] {
             QList<ActivityItem> items;
             for (int i = 0; i < 9; ++i)
                 items.append(moved(QStringLiteral("o/%1").arg(i), QStringLiteral("o2/%1").arg(i)));
             const ActivityEntry e = recorded(ActivityKind::move, items);
             // Only index 8 stays in place. Eight missing items are enough for `gone`, although
             // the undo of this entry could still find one file.
             for (int i = 0; i < 8; ++i)
                 putOutOfReach(QStringLiteral("o2/%1").arg(i));
             return e;
         }, Availability::gone},
        {"replaced by another file of the same name", [&] {
             const ActivityEntry e = recorded(ActivityKind::copy, {moved("r/a", "r2/a")});
             // The old file lives on far away, so that its number stays its own.
             EXPECT_EQ(::link(QFile::encodeName(at("r2/a")).constData(), QFile::encodeName(at("r2/a.kept")).constData()), 0);
             replaceAsAnEditorSaves(QStringLiteral("r2/a"));
             putOutOfReach(QStringLiteral("r2/a.kept"));
             return e;
         }, Availability::gone},
        {"a moved link whose target is gone", [&] {
             // The link is made directly instead of through `moved`, because QFileInfo::exists
             // follows links and would call this dangling one absent. The expected `undoable`
             // means that the link itself is looked at, not its target.
             tree.dir(QStringLiteral("l2"));
             tree.symlink(QStringLiteral("l2/link"), QStringLiteral("/nonexistent/target"));
             return recorded(ActivityKind::move, {ActivityItem::make(url("l/link"), url("l2/link"))});
         }, Availability::undoable},
        {"a lock without the capability to change it", [&] {
             // The override stays on until the loop clears it after the check, so it has to cover
             // both the recording and the availability call but must not reach the next case.
             platform::setCanChangeImmutableFlagForTesting(false);
             tree.file(QStringLiteral("k/a"), "x");
             ActivityItem item = ActivityItem::lockOf(url("k/a"), true);
             return recorded(ActivityKind::lock, {item});
         }, Availability::irreversible},
        {"a copy to the home folder itself", [&] {
             // The destination plainly exists, so the refusal comes from which folder it is and
             // not from a failed lookup.
             return recorded(ActivityKind::copy, {ActivityItem::make(url("h/a"), platform::fileUrl(platform::canonicalPath(QDir::homePath())))});
         }, Availability::irreversible},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        // Runs before the check on the next line because building the entry is also what changes
        // the disk, for example by moving the file out of reach.
        const ActivityEntry entry = c.entry();
        EXPECT_EQ(ActivityActions::availability(entry), c.expected);
        platform::setCanChangeImmutableFlagForTesting(std::nullopt);
    }
    // Every kind without a plan.
    for (const ActivityKind kind : {ActivityKind::deleteForever, ActivityKind::emptyTrash, ActivityKind::upload, ActivityKind::download,
                                    ActivityKind::serverDelete, ActivityKind::serverRename, ActivityKind::serverMove,
                                    ActivityKind::serverNewFolder, ActivityKind::cloudDownload, ActivityKind::cloudRemoveDownload,
                                    ActivityKind::offload, ActivityKind::deviceImport, ActivityKind::deviceDelete, ActivityKind::shareLink,
                                    ActivityKind::revokeLink}) {
        // The file "p2/a" is in place for each of these kinds, so nothing on the disk stands in
        // the way of an undo: the kind alone makes the entry irreversible.
        SCOPED_TRACE(rawValue(kind).toStdString());
        EXPECT_EQ(ActivityActions::undoPlan(kind), ActivityActions::UndoPlan::none);
        EXPECT_EQ(ActivityActions::availability(recorded(kind, {moved("p/a", "p2/a")})), Availability::irreversible);
    }
}

TEST_F(ActivityUndoTest, TagsRetaggedSinceAreChanged)
{
    WF_REQUIRE_USER_XATTRS(root);
    const QUrl file = platform::fileUrl(tree.file(QStringLiteral("t/a"), "x"));
    // The write runs inside `editTags`, which puts the tags entry into the log; the next line
    // picks it up from there instead of building one with `recorded`.
    FileTags::editTags({file}, [&] { FileTags::writeTagNames({QStringLiteral("Red")}, file); });
    const ActivityEntry entry = stored(ActivityLog::entries().last().id);
    EXPECT_EQ(ActivityActions::availability(entry), Availability::undoable);
    // Red is still there, yet one added tag is enough for `changed`: the file's tags have to equal
    // what the action left, not merely contain it.
    FileTags::writeTagNames({QStringLiteral("Red"), QStringLiteral("Blue")}, file);
    EXPECT_EQ(ActivityActions::availability(entry), Availability::changed);
}

TEST_F(ActivityUndoTest, ALockUnlockedByHandIsChanged)
{
    const QString path = tree.file(QStringLiteral("k/a"), "x");
    // Setting the immutable flag takes privileges and support from the file system, so a refusal
    // skips the test instead of failing it.
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), path}).exitCode != 0)
        GTEST_SKIP() << "chattr +i does not work here";
    // Forces the capability to "yes", so that the two answers below differ only by the flag on the
    // file.
    platform::setCanChangeImmutableFlagForTesting(true);
    const ActivityEntry entry = recorded(ActivityKind::lock, {ActivityItem::lockOf(platform::fileUrl(path), true)});
    EXPECT_EQ(ActivityActions::availability(entry), Availability::undoable);
    // Plays the part of the user unlocking by hand, and also lets the sandbox be removed
    // afterwards, since an immutable file can't be deleted.
    ASSERT_EQ(run(QStringLiteral("chattr"), {QStringLiteral("-i"), path}).exitCode, 0);
    EXPECT_EQ(ActivityActions::availability(entry), Availability::changed);
}

// --- the undo of each plan -------------------------------------------------------------------------

TEST_F(ActivityUndoTest, AMoveGoesBackBesideWhatTookItsPlaceAndMakesItsFoldersAgain)
{
    // Four files take four different ways back: a.txt finds its place free, taken.txt finds it
    // occupied, b.txt needs "deep/er" made again, and c.txt can't have its folder because a plain
    // file bears that name.
    tree.file(QStringLiteral("src/taken.txt"), "the newcomer");
    tree.file(QStringLiteral("src/blocked"), "a file where a folder was");
    const ActivityEntry entry = recorded(ActivityKind::move, {moved("src/a.txt", "dst/a.txt", "a"), moved("src/taken.txt", "dst/taken.txt", "taken"),
                                                              moved("src/deep/er/b.txt", "dst/b.txt", "b"),
                                                              moved("src/blocked/c.txt", "dst/c.txt", "c")});
    ASSERT_EQ(ActivityActions::availability(entry), Availability::undoable);
    const ActivityUndoResult result = undo(entry);

    // Four items less the blocked c.txt. A file put back beside another counts as restored.
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(found(at("src")), (QStringList{"./a.txt", "./blocked", "./deep", "./deep/er", "./deep/er/b.txt", "./taken copy.txt", "./taken.txt"}));
    EXPECT_EQ(contents(at("src/taken.txt")), QByteArray("the newcomer")) << "the file already there is untouched";
    EXPECT_EQ(contents(at("src/taken copy.txt")), QByteArray("taken"));
    EXPECT_EQ(found(at("dst")), QStringList{"./c.txt"});
    ASSERT_EQ(result.notRestored.size(), 1);
    EXPECT_EQ(result.notRestored.first().name, QStringLiteral("c.txt"));
    EXPECT_EQ(result.notRestored.first().reason, ActivityActions::reasonFolderBlocked());
    // The new entry holds the places really reached, "src/taken copy.txt" and not "src/taken.txt",
    // so that undoing it in turn would start from the right file. The item left behind is missing
    // from it.
    EXPECT_EQ(recordedAfter(entry), QStringList{"move undoing: dst/a.txt > src/a.txt,dst/taken.txt > src/taken copy.txt,dst/b.txt > src/deep/er/b.txt"});
    // The entry counts as undone although c.txt stayed in "dst". Compare the full-disk case below,
    // where a transfer that stops part-way leaves the entry open for the rest.
    const ActivityEntry marked = stored(entry.id);
    EXPECT_EQ(marked.status, ActivityStatus::undone);
    EXPECT_EQ(marked.undoneBy, ActivityLog::entries().last().id);
    EXPECT_EQ(ActivityActions::availability(marked), Availability::undone);
    EXPECT_EQ(undo(marked).count, 0) << "an undone entry is never acted on again";
}

// Undoing pair by pair would collide. Bringing "two" back to "one" finds "one" still occupied by
// the other half of the swap, and bringing "c" back to "b" finds "b" occupied until that file has
// become "a" again. The exact names expected below rule out a fallback such as "one copy".
TEST_F(ActivityUndoTest, RenamesThatSwapOrChainComeBackUnderTheirOwnNames)
{
    // The content tells which name the file had before the renames, so the checks can follow a
    // file and not just a name.
    tree.file(QStringLiteral("r/one"), "was two");
    tree.file(QStringLiteral("r/two"), "was one");
    tree.file(QStringLiteral("r/c"), "was b");
    tree.file(QStringLiteral("r/b"), "was a");
    const ActivityEntry entry = recorded(ActivityKind::batchRename, {ActivityItem::make(url("r/one"), url("r/two")),
                                                                    ActivityItem::make(url("r/two"), url("r/one")),
                                                                    ActivityItem::make(url("r/b"), url("r/c")),
                                                                    ActivityItem::make(url("r/a"), url("r/b"))});
    const ActivityUndoResult result = undo(entry);
    EXPECT_EQ(result.count, 4);
    EXPECT_EQ(found(at("r")), (QStringList{"./a", "./b", "./one", "./two"}));
    EXPECT_EQ(contents(at("r/one")), QByteArray("was one"));
    EXPECT_EQ(contents(at("r/two")), QByteArray("was two"));
    EXPECT_EQ(contents(at("r/a")), QByteArray("was a"));
    EXPECT_EQ(contents(at("r/b")), QByteArray("was b"));
    // The four pairs end up in a single entry, with no extra one for any step in between.
    ASSERT_EQ(recordedAfter(entry).size(), 1);
    EXPECT_TRUE(recordedAfter(entry).first().startsWith(QStringLiteral("rename undoing: "))) << "every pair kept its folder";
}

TEST_F(ActivityUndoTest, ACopyAndANewFolderGoToTheTrash)
{
    if (!hasProgram(QStringLiteral("trash-list")))
        GTEST_SKIP() << "needs trash-list";
    tree.dir(QStringLiteral("made"));
    const ActivityEntry copy = recorded(ActivityKind::copy, {moved("orig/a.txt", "copies/a.txt")});
    // A new folder has no source, hence the empty first path; the undo works from the destination
    // alone.
    const ActivityEntry folder = recorded(ActivityKind::newFolder, {ActivityItem::make(std::nullopt, url("made"))});
    // The copy is undone first although the folder's entry is newer, which shows that one entry
    // can be undone regardless of later ones.
    EXPECT_EQ(undo(copy).count, 1);
    EXPECT_EQ(undo(folder).count, 1);
    EXPECT_FALSE(QFileInfo::exists(at("copies/a.txt")));
    EXPECT_FALSE(QFileInfo::exists(at("made")));
    // An independent program reads the trash here, so the check also covers the info files with
    // the original paths, not just the moved data.
    EXPECT_EQ(trashListed(), (QStringList{at("copies/a.txt"), at("made")}));
    EXPECT_EQ(stored(copy.id).status, ActivityStatus::undone);
    EXPECT_EQ(stored(folder.id).status, ActivityStatus::undone);
    // Both undos were recorded after the folder's entry, so both appear, but only the second
    // undoes that entry. The first prints a plain "trash: " and its link to the copy is checked
    // below.
    EXPECT_EQ(recordedAfter(folder), (QStringList{"trash: copies/a.txt > TRASH/files/a.txt", "trash undoing: made > TRASH/files/made"}));
    const QList<ActivityEntry> all = ActivityLog::entries();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all.at(2).kind, ActivityKind::trash);
    EXPECT_EQ(all.at(2).undoes, copy.id);
}

TEST_F(ActivityUndoTest, ATrashComesBackAndItsUndoTrashesItAgain)
{
    if (!hasProgram(QStringLiteral("trash-list")))
        GTEST_SKIP() << "needs trash-list";
    tree.file(QStringLiteral("d/a.txt"), "a");
    // The file is really trashed rather than entered with `recorded`, because putting it back also
    // involves the info file that only a real trashing writes.
    ASSERT_EQ(finish(FileOperations::moveToTrash({url("d/a.txt")}, nullptr, QStringLiteral("Move to Trash"))), 1);
    ASSERT_EQ(trashListed(), QStringList{at("d/a.txt")});
    const ActivityEntry trashed = stored(ActivityLog::entries().last().id);
    ASSERT_EQ(trashed.kind, ActivityKind::trash);
    EXPECT_EQ(ActivityActions::availability(trashed), Availability::undoable);

    EXPECT_EQ(undo(trashed).count, 1);
    EXPECT_EQ(contents(at("d/a.txt")), QByteArray("a"));
    EXPECT_TRUE(trashListed().isEmpty()) << "its info file went with it";
    // Looks at the folder itself as well, since trash-list showing nothing doesn't prove that no
    // stray info file was left.
    EXPECT_TRUE(QDir(trashRoot + QStringLiteral("/info")).isEmpty());
    EXPECT_EQ(recordedAfter(trashed), QStringList{"putBack undoing: TRASH/files/a.txt > d/a.txt"});

    // The undo is an ordinary entry of its own, so it can be undone like any other: the file goes
    // back to the trash with the same original path as the first time.
    const ActivityEntry putBack = stored(ActivityLog::entries().last().id);
    EXPECT_EQ(undo(putBack).count, 1);
    EXPECT_FALSE(QFileInfo::exists(at("d/a.txt")));
    EXPECT_EQ(trashListed(), QStringList{at("d/a.txt")});
    EXPECT_EQ(stored(putBack.id).status, ActivityStatus::undone);
}

TEST_F(ActivityUndoTest, TagsReturnOnlyWhereTheyAreStillTheActionsOwn)
{
    WF_REQUIRE_USER_XATTRS(root);
    const QUrl plain = platform::fileUrl(tree.file(QStringLiteral("t/plain"), "x"));
    const QUrl retagged = platform::fileUrl(tree.file(QStringLiteral("t/retagged"), "x"));
    // Both files are tagged within one `editTags`, which makes one entry with two items. That is
    // what lets the undo succeed for one and refuse the other.
    FileTags::editTags({plain, retagged}, [&] {
        FileTags::writeTagNames({QStringLiteral("Red"), QStringLiteral("Work")}, plain);
        FileTags::writeTagNames({QStringLiteral("Red")}, retagged);
    });
    const ActivityEntry entry = stored(ActivityLog::entries().last().id);
    // Green is no longer the Red that the action wrote, so restoring the earlier state, no tags at
    // all, would destroy a later choice.
    FileTags::writeTagNames({QStringLiteral("Green")}, retagged);

    const ActivityUndoResult result = undo(entry);
    EXPECT_EQ(result.count, 1);
    // The file had no tags before, and the attribute must be gone altogether, not left behind with
    // an empty value.
    EXPECT_EQ(getfattrHexValue(platform::localPathOrEmpty(plain), QStringLiteral("user.xdg.tags")), std::nullopt)
        << "an empty before list removes every tag";
    EXPECT_EQ(getfattrHexValue(platform::localPathOrEmpty(retagged), QStringLiteral("user.xdg.tags")), QByteArray("Green"));
    ASSERT_EQ(result.notRestored.size(), 1);
    EXPECT_EQ(result.notRestored.first().reason, ActivityActions::reasonChanged());
    const QList<ActivityEntry> all = ActivityLog::entries();
    EXPECT_EQ(all.last().kind, ActivityKind::tags);
    EXPECT_EQ(all.last().undoes, entry.id);
    // Only the file whose tags were really put back is recorded; the retagged one must not look as
    // if the undo had changed it.
    EXPECT_EQ(all.last().items.size(), 1);
}

TEST_F(ActivityUndoTest, ALockReturns)
{
    const QString path = tree.file(QStringLiteral("k/a"), "x");
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), path}).exitCode != 0)
        GTEST_SKIP() << "chattr +i does not work here";
    platform::setCanChangeImmutableFlagForTesting(true);
    const ActivityEntry entry = recorded(ActivityKind::lock, {ActivityItem::lockOf(platform::fileUrl(path), true)});
    EXPECT_EQ(undo(entry).count, 1);
    // The flags are read before the clean-up on the next line. The other way round, the check
    // would pass even if the undo had left the lock on.
    const QString attributes = QString::fromUtf8(run(QStringLiteral("lsattr"), {QStringLiteral("-d"), path}).out);
    run(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    // Only the first field holds the flags. Searching the whole line would also hit an "i"
    // somewhere in the path.
    EXPECT_FALSE(attributes.section(u' ', 0, 0).contains(u'i')) << attributes.toStdString();
    const ActivityEntry logged = ActivityLog::entries().last();
    EXPECT_EQ(logged.kind, ActivityKind::lock);
    EXPECT_EQ(logged.undoes, entry.id);
    // The facts read from the disk are stripped first, so the comparison is about the path and the
    // new state: undoing a lock is recorded as the kind `lock` with the value false.
    EXPECT_EQ(withoutDiskFacts(logged.items), QList<ActivityItem>{ActivityItem::lockOf(platform::fileUrl(path), false)});
}

TEST_F(ActivityUndoTest, ASkipSetLeavesExactlyThoseFiles)
{
    const ActivityEntry entry = recorded(ActivityKind::copy, {moved("o/a", "c/a"), moved("o/b", "c/b"), moved("o/c", "c/c")});
    // The set names the copy's present place, "c/b", not its source "o/b".
    const ActivityUndoResult result = undo(entry, {at("c/b")});
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(found(at("c")), QStringList{"./b"});
}

// --- safety ----------------------------------------------------------------------------------------

TEST_F(ActivityUndoTest, PlacesNoUndoTouchesAndFilesReplacedSinceAreLeftAndNamed)
{
    const QString home = platform::canonicalPath(QDir::homePath());
    struct Case {
        const char *name;
        QString to;
    };
    // These entries are built by hand, because the places must reach the undo exactly as written.
    // "/tmp/../etc" leads to an existing folder, so it is refused for its form and not because
    // nothing is there.
    for (const Case &c : {Case{"the home folder", home}, Case{"the root", QStringLiteral("/")},
                          Case{"a path that is not canonical", QStringLiteral("/tmp/../etc")}}) {
        SCOPED_TRACE(c.name);
        ActivityEntry entry;
        entry.id = 42;
        entry.date = QDateTime::currentDateTimeUtc();
        entry.kind = ActivityKind::copy;
        ActivityItem item;
        item.name = QStringLiteral("x");
        item.to = c.to;
        entry.items = {item};
        const ActivityUndoResult result = undo(entry);
        EXPECT_EQ(result.count, 0);
        ASSERT_EQ(result.notRestored.size(), 1);
        EXPECT_EQ(result.notRestored.first().reason, ActivityActions::reasonNotHere());
        // Checked after the undo: the place itself must have survived it.
        EXPECT_TRUE(QFileInfo(c.to).exists());
    }
    EXPECT_TRUE(QFileInfo::exists(home));

    // The opposite situation to the cases above: here the place is acceptable, but the file in it
    // is no longer the one that was copied.
    const ActivityEntry copy = recorded(ActivityKind::copy, {moved("o/a", "c/a", "the copy")});
    replaceAsAnEditorSaves(QStringLiteral("c/a"));
    const ActivityUndoResult result = undo(copy);
    EXPECT_EQ(result.count, 0);
    ASSERT_EQ(result.notRestored.size(), 1);
    EXPECT_EQ(result.notRestored.first().reason, ActivityActions::reasonReplaced());
    EXPECT_EQ(contents(at("c/a")), QByteArray("another program's file"));
    EXPECT_EQ(stored(copy.id).status, ActivityStatus::done) << "an undo that did nothing leaves the entry as it was";
}

TEST_F(ActivityUndoTest, TheReportNamesEightItemsAndCountsTheRest)
{
    ActivityUndoResult result;
    // Ten items are two more than the report names. The result is filled by hand, since the report
    // needs only names and reasons and no files.
    for (int i = 0; i < 10; ++i)
        result.notRestored.append({QStringLiteral("f%1.txt").arg(i), at(QStringLiteral("f%1.txt").arg(i)), ActivityActions::reasonGone()});
    ActivityActions::reportNotRestored(result, nullptr);
    // An empty result must stay silent, which is why two calls leave just one alert to be found
    // below.
    ActivityActions::reportNotRestored(ActivityUndoResult{}, nullptr);
    QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(alerts.size(), 1) << "nothing left, nothing shown";
    EXPECT_EQ(alerts.first().style, platform::Alert::Style::Warning);
    EXPECT_EQ(alerts.first().title, QStringLiteral("Couldn’t undo 10 items"));
    const QStringList lines = alerts.first().message.split(u'\n');
    // Eight named items plus the closing line "and 2 more". The title still counts all ten.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.first(), QStringLiteral("• f0.txt: It’s no longer there"));
    EXPECT_EQ(lines.last(), QStringLiteral("and 2 more"));

    // With a single item left the title names the file instead of a count. The list of shown
    // alerts keeps growing, so this one is the second.
    result.notRestored.resize(1);
    ActivityActions::reportNotRestored(result, nullptr);
    alerts = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.last().title, QStringLiteral("Couldn’t undo “f0.txt”"));
}

TEST_F(ActivityUndoTest, TheNoticeOfItemsPutBackElsewhereNamesEightAndCountsTheRest)
{
    ActivityUndoResult result;
    ActivityActions::reportRelocated(result);
    EXPECT_TRUE(notices.shown.isEmpty()) << "nothing put back elsewhere, nothing shown";
    // Each pair holds the place the file should have gone back to, then the one it got.
    for (int i = 0; i < 10; ++i)
        result.relocated.append({at(QStringLiteral("f%1.txt").arg(i)), at(QStringLiteral("f%1 copy.txt").arg(i))});
    ActivityActions::reportRelocated(result);
    ASSERT_EQ(notices.shown.size(), 1);
    EXPECT_EQ(notices.shown[0].title, QStringLiteral("10 items were put back under other names"));
    EXPECT_TRUE(notices.shown[0].subtitle.startsWith(QStringLiteral("“f0.txt” was put back as “f0 copy.txt”. ")));
    // f7.txt is the eighth item and the last to be named; f8.txt, the ninth, may appear only
    // within the count at the end.
    EXPECT_TRUE(notices.shown[0].subtitle.contains(QStringLiteral("“f7.txt” was put back as “f7 copy.txt”.")));
    EXPECT_FALSE(notices.shown[0].subtitle.contains(QStringLiteral("f8.txt")));
    EXPECT_TRUE(notices.shown[0].subtitle.endsWith(QStringLiteral("And 2 more.")));
    // Files put back under another name are a success with a remark, so they are told by a notice
    // alone and bring up no alert.
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

// --- reveal, retry and undo of several ---------------------------------------------------------------

void revealed(const ActivityEntry &entry)
{
    // Wraps the reveal, which yields no value, in a task that returns 0 for `finish`. Capturing
    // `entry` by reference is sound because `finish` runs the task to its end before this call
    // returns, while the lambda and the entry are both still alive.
    finish([&entry]() -> QCoro::Task<int> {
        QCoro::Task<> revealing = ActivityActions::reveal(entry);
        co_await std::move(revealing);
        co_return 0;
    }());
}

TEST_F(ActivityUndoTest, RevealShowsTheFirstFileThatExistsAndBeepsWithoutOne)
{
    QList<std::optional<QUrl>> opened;
    // The callback refers to the local list `opened` but sits in a shared object, so it must be
    // taken out again before this test returns.
    WindowOpenerBridge::shared().setOpenWindow([&opened](std::optional<QUrl> folder) { opened.append(folder); });
    // The first item never reached its place (no identity to look for); the second did.
    const ActivityEntry entry = recorded(ActivityKind::move, {ActivityItem::make(url("v/a"), url("w/a")), moved("v/b", "w/b")});
    revealed(entry);
    // The two halves of a reveal: the bridge keeps the file to select, while the window is opened
    // on the folder that holds it.
    EXPECT_EQ(WindowOpenerBridge::shared().pendingReveal(), url("w/b"));
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{url("w")}));

    const ActivityEntry nothing = recorded(ActivityKind::move, {ActivityItem::make(url("v/c"), url("w/c"))});
    revealed(nothing);
    // One beep in total, so the first reveal, which found a file, made none.
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(opened.size(), 1);
    // Clears both the callback and the pending file, so that nothing in the shared bridge refers
    // to this test's list or tree afterwards.
    WindowOpenerBridge::shared().setOpenWindow(WindowOpenerBridge::OpenWindowAction{});
    WindowOpenerBridge::shared().setPendingReveal(std::nullopt);
}

TEST_F(ActivityUndoTest, RetryQueuesTheFailedSourcesThatStillExist)
{
    tree.file(QStringLiteral("from/a"), "a");
    tree.file(QStringLiteral("from/b"), "b");
    tree.dir(QStringLiteral("into"));
    // All three items failed, but "from/gone" was never created, so there are just two sources
    // left to try again.
    const ActivityEntry entry = recorded(ActivityKind::copy, {ActivityItem::make(url("from/a"), url("into/a"), QStringLiteral("No space")),
                                                              ActivityItem::make(url("from/b"), url("into/b"), QStringLiteral("No space")),
                                                              ActivityItem::make(url("from/gone"), url("into/gone"), QStringLiteral("No space"))},
                                         at("into"));
    EXPECT_EQ(ActivityActions::retrySources(entry), (QList<QUrl>{url("from/a"), url("from/b")}));
    EXPECT_TRUE(finish(ActivityActions::retry(entry)));
    // The queue in this fixture is idle, so the operation stays in it and can be examined.
    ASSERT_EQ(service.operations().size(), 1);
    const FileTransferOperation &queued = service.operations().first();
    EXPECT_EQ(queued.kind, FileTransferKind::copy);
    // The queued transfer carries the id of the entry it retries, which ties the new attempt to
    // the old one.
    EXPECT_EQ(queued.retrying, entry.id);
    EXPECT_EQ(queued.items.size(), 2);

    // Without the destination folder a retry has nowhere to go: it answers false, beeps once, and
    // the queue keeps only the earlier operation.
    QDir(at("into")).removeRecursively();
    EXPECT_FALSE(finish(ActivityActions::retry(entry)));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(service.operations().size(), 1);
}

TEST_F(ActivityUndoTest, UndoAllGoesNewestFirstSkipsWhatIsUndoneAndRecordsWhenTheGroupingEnds)
{
    const ActivityEntry first = recorded(ActivityKind::copy, {moved("s/1", "c/1")});
    const ActivityEntry second = recorded(ActivityKind::copy, {moved("s/2", "c/2")});
    const ActivityEntry third = recorded(ActivityKind::copy, {moved("s/3", "c/3")});
    // Only this copy of the entry is marked as undone. "c/2" is still in place and could be
    // undone, so its survival shows that undoAll respects the mark.
    ActivityEntry undoneAlready = second;
    undoneAlready.undoneBy = 1;
    // Starts at a value the log can't have, so the check also fails if the inner task never ran.
    qsizetype storedInside = -1;
    int count = 0;
    finish([&]() -> QCoro::Task<int> {
        QCoro::Task<> grouping = ActivityLog::grouping([&]() -> QCoro::Task<> {
            const ActivityContext context = ActivityContext::current();
            // The entries are handed over oldest first; the order in which the undos are recorded,
            // checked below, is therefore undoAll's own doing.
            QCoro::Task<ActivityUndoResult> undoing = ActivityActions::undoAll({first, undoneAlready, third});
            count = (co_await std::move(undoing)).count;
            // Puts the context taken before the co_await back in force, so that the log is read as
            // seen from inside the grouping.
            const ActivityContext::Scope scope(context);
            // Three copies and none of the two undos yet. After the grouping has ended, the log
            // holds five entries.
            storedInside = ActivityLog::entries().size();
        });
        co_await std::move(grouping);
        co_return 0;
    }());
    EXPECT_EQ(count, 2);
    EXPECT_EQ(storedInside, 3) << "nothing is recorded before the grouping ends";
    EXPECT_EQ(found(at("c")), QStringList{"./2"});
    const QList<ActivityEntry> all = ActivityLog::entries();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all.at(3).undoes, third.id) << "newest first";
    EXPECT_EQ(all.at(4).undoes, first.id);
    EXPECT_EQ(stored(first.id).status, ActivityStatus::undone);
    EXPECT_EQ(stored(third.id).status, ActivityStatus::undone);
}

// --- another file system ------------------------------------------------------------------------

/// The services with a transfer queue that really runs.
class ActivityUndoAcrossVolumes : public ::testing::Test
{
public:
    void SetUp() override
    {
        installIdleQueueServices(store, service, notices, mail);
        service.setRunnerForTesting({});
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        // Pending work has to end before the services it may call are removed.
        drainPools();
        removeIdleQueueServices();
    }

    platform::MemoryDefaultsStore store;
    FileTransferService service{platform::TimeSource::system()};
    RecordingIslandNotices notices;
    TempTree tree;
    // Its initialiser uses `tree`, and members are initialised in the order of their declaration,
    // so it has to stay below `tree`.
    platform::FixedMailStore mail{platform::canonicalPath(tree(QStringLiteral("Mail"))), QString()};
};

TEST_F(ActivityUndoAcrossVolumes, AMoveToAnotherFileSystemComesBackThroughTheQueue)
{
    // /dev/shm is normally a tmpfs of its own. A rename can't cross file systems, so the move must
    // copy the data and then delete the source, and so must the way back.
    QTemporaryDir other(QStringLiteral("/dev/shm/wrenfold-history-undo-XXXXXX"));
    const QString from = platform::canonicalPath(tree.dir(QStringLiteral("from")));
    if (!other.isValid() || deviceOf(from) == deviceOf(other.path()))
        GTEST_SKIP() << "no /dev/shm on another file system than the sandbox's";
    const QString away = platform::canonicalPath(other.path());
    tree.file(QStringLiteral("from/a.txt"), "travels");
    ASSERT_EQ(finish(FileOperations::transfer({platform::fileUrl(from + QStringLiteral("/a.txt"))}, platform::fileUrl(away), nullptr,
                                              FileTransferKind::move)), 1);
    // Waits for both signs, because the file leaving its place and the entry appearing in the log
    // need not happen at the same moment.
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(from + QStringLiteral("/a.txt")) && !ActivityLog::entries().isEmpty(); }, 30000));
    const ActivityEntry move = ActivityLog::entries().last();
    ASSERT_EQ(move.kind, ActivityKind::move);
    ASSERT_EQ(move.items.first().to, away + QStringLiteral("/a.txt"));

    const ActivityUndoResult result = finish(ActivityActions::undo(move));
    EXPECT_EQ(result.count, 1) << "queued, it counts as undone";
    EXPECT_TRUE(result.notRestored.isEmpty());
    // The undo has returned by now, but its transfer may still be running, so the file and the
    // second entry are waited for.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(from + QStringLiteral("/a.txt")) && ActivityLog::entries().size() == 2; }, 30000));
    EXPECT_FALSE(QFileInfo::exists(away + QStringLiteral("/a.txt")));
    const ActivityEntry back = ActivityLog::entries().last();
    EXPECT_EQ(back.kind, ActivityKind::move);
    EXPECT_EQ(back.undoes, move.id) << "the transfer's own entry records the undo";
    // The status is read from the store and not from the log's list, so the pending writes must
    // have landed first.
    ActivityLog::shared().store().waitForWrites();
    EXPECT_EQ(ActivityLog::shared().store().entry(move.id)->status, ActivityStatus::undone);
}

// A move from a small volume, which then fills: the way back through the queue stops part-way.
// The undo says how far it got, and the move stays undoable for the rest.
TEST(ActivityUndoOnAFullDisk, SaysHowFarItGotAndStaysUndoableForTheRest)
{
    // GoogleTest passes over a test whose name starts with DISABLED_ unless it is asked for, so
    // the real case runs only from here, where it may mount a volume. A non-empty answer is the
    // reason why that wasn't possible.
    if (const QString why = runWithPrivateMounts(QStringLiteral("ActivityUndoAcrossVolumes.DISABLED_FullDiskCase")); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

// Run by the test above, in a mount namespace of its own.
TEST_F(ActivityUndoAcrossVolumes, DISABLED_FullDiskCase)
{
    const QString from = platform::canonicalPath(tree.dir(QStringLiteral("from")));
    ASSERT_TRUE(mountTmpfs(from, QStringLiteral("size=1m,mode=0700")));
    // Runs on every way out, a failed ASSERT included. As a local it goes before the fixture's
    // members, so the volume is unmounted before `tree` is destroyed.
    const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {from}); });
    const QString away = platform::canonicalPath(tree.dir(QStringLiteral("away")));
    // Forty files of 16 KiB make 640 KiB, which fits the 1 MiB volume at first but not once the
    // filler is in it.
    constexpr int kFiles = 40;
    const QByteArray contents(16 * 1024, 'x');
    QList<QUrl> sources;
    for (int i = 0; i < kFiles; ++i) {
        // Pads the number to two digits, giving file00.bin to file39.bin.
        const QString path = from + QStringLiteral("/file%1.bin").arg(i, 2, 10, QLatin1Char('0'));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        file.close();
        sources.append(platform::fileUrl(path));
    }
    ASSERT_EQ(finish(FileOperations::transfer(sources, platform::fileUrl(away), nullptr, FileTransferKind::move)), kFiles);
    ASSERT_TRUE(waitUntil([&] { return QDir(away).entryList(QDir::Files).size() == kFiles && !ActivityLog::entries().isEmpty(); }, 60000));
    const ActivityEntry move = ActivityLog::entries().last();
    ASSERT_EQ(move.kind, ActivityKind::move);

    // Room for about half of them again.
    struct statvfs room {};
    ASSERT_EQ(::statvfs(QFile::encodeName(from).constData(), &room), 0);
    // `f_bavail` counts in units of `f_frsize`, so the product is the free space in bytes.
    const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize);
    // Leaves room for 20 files and two spare blocks. With 1,048,576 bytes free and blocks of
    // 4,096, the filler takes 1,048,576 - 327,680 - 8,192 = 712,704 bytes, or 174 blocks.
    const qint64 filler = free - qint64(kFiles / 2) * contents.size() - 2 * qint64(room.f_frsize);
    ASSERT_GT(filler, 0);
    {
        // The surrounding braces matter: QFile buffers its writes, and only leaving the block
        // closes the file, so that the space is really taken before the undo starts.
        QFile file(from + QStringLiteral("/filler"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(qint64(room.f_frsize), 'f');
        for (qint64 written = 0; written < filler; written += block.size())
            ASSERT_EQ(file.write(block), block.size());
    }

    // The files are counted straight afterwards without a wait, so this step relies on the task
    // ending only once the transfer has stopped.
    finish(ActivityActions::undoAfterCheck(move, {}));
    // The pattern counts file00.bin and the like but not "filler", which has an "l" where the
    // pattern wants an "e".
    const auto backAtFrom = [&] { return int(QDir(from).entryList({QStringLiteral("file*")}, QDir::Files).size()); };
    const int back = backAtFrom();
    // The two bounds make sure that the undo really stopped in the middle; with none or all of the
    // files back, the checks below would prove nothing about a partial undo.
    ASSERT_GT(back, 0) << "nothing came back: the case is not tested";
    ASSERT_LT(back, kFiles) << "everything came back: the volume did not fill";
    EXPECT_EQ(back + int(QDir(away).entryList(QDir::Files).size()), kFiles) << "no file lost or doubled";

    // The toast's entry is the undo's own, which says how far it got.
    const std::optional<ActivityEntry> toast = ActivityLog::shared().lastUndone();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->undoes, move.id);
    // With 20 files back this reads "Put back 20 of 40 — No space left on “from”". The folder's
    // name goes through activityIsolated, since the summary is compared character for character.
    EXPECT_EQ(toast->summary(), QStringLiteral("Put back %1 of %2 — No space left on “%3”")
                                    .arg(back)
                                    .arg(kFiles)
                                    .arg(activityIsolated(QStringLiteral("from"))));
    EXPECT_EQ(toast->status, ActivityStatus::partial);
    ActivityLog::shared().store().waitForWrites();
    const std::optional<ActivityEntry> stored = ActivityLog::shared().store().entry(move.id);
    ASSERT_TRUE(stored);
    // The partial state belongs to the undo's own entry. The original move must be neither undone
    // nor linked to an undo, or the remaining files could no longer be brought back through it.
    EXPECT_NE(stored->status, ActivityStatus::undone);
    EXPECT_FALSE(stored->undoneBy);
    // The progress is kept item by item: as many items are marked as put back as there are files
    // in "from" again.
    EXPECT_EQ(std::ranges::count_if(stored->items, [](const ActivityItem &item) { return item.putBack == true; }), back);
    // The files put back are gone from "away", so without their marks the check would take them
    // for missing.
    EXPECT_EQ(ActivityUndoCheck::of(*stored).missing.size(), 0) << "those put back are not asked about";

    // With room again, the rest comes back, and nothing is reported no longer there.
    ASSERT_TRUE(QFile::remove(from + QStringLiteral("/filler")));
    // Uses the entry as read back from the store, because the marks on its items are what limits
    // this second undo to the files still in "away".
    const ActivityUndoResult rest = finish(ActivityActions::undo(*stored));
    EXPECT_EQ(rest.count, kFiles - back);
    // The message after `<<` is evaluated only if the check fails, so `first()` isn't called on an
    // empty list.
    EXPECT_TRUE(rest.notRestored.isEmpty()) << rest.notRestored.first().reason.toStdString();
    EXPECT_EQ(backAtFrom(), kFiles);
    ActivityLog::shared().store().waitForWrites();
    // Only now, with the last files back, does the original move count as undone.
    EXPECT_EQ(ActivityLog::shared().store().entry(move.id)->status, ActivityStatus::undone);
}

} // namespace
