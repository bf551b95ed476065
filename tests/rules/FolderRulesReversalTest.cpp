// Taking background passes back from the history, on real folders: the order, items that
// moved on since, the Trash, names that are not UTF-8, tags, and the window's undo.

#include "rules/FolderRulesHistory.h"

#include "model/icons/FileTags.h"
#include "operations/FileOperations.h"
#include "operations/TrashFolders.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"

#include "model/XattrTestSupport.h"
#include "rules/RulesTestSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;
using Record = FolderRulesHistory::Record;
using Reversal = FolderRulesHistory::Reversal;
using Trigger = FolderRulesHistory::Trigger;

namespace {

// The reversals are kept in the order the pass did its work, oldest first, and reversing walks
// them from the end. Assigning the list sets the optional even when the list is empty, so a record
// meant to have no reversals must reset the field afterwards.
Record backgroundRecord(const QString &id, const QString &folder, const QList<Reversal> &reversals)
{
    Record made;
    made.id = id;
    made.folderPath = folder;
    made.date = QDateTime::currentDateTimeUtc();
    made.trigger = Trigger::background;
    made.summary = {QStringLiteral("a pass")};
    made.itemCount = reversals.size();
    made.symbol = QStringLiteral("wand.and.stars");
    made.reversals = reversals;
    return made;
}

// Links are not followed, so an alias counts as present even when its target is gone, and a check
// on an alias says nothing about the target.
bool exists(const QString &path)
{
    return platform::existsWithoutFollowingLinks(path);
}

// A file that can't be opened gives a marker instead of empty bytes, so a missing file can't pass
// for an empty one in a comparison.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

// The pass moved a.png and b.png into Images, renamed Images/b.png to b2.png and c.txt to
// "c 2024.txt": only newest first brings b.png back, since its way back starts at b2.png.
TEST(FolderRulesReversal, NewestFirstAndNothingOverwritten)
{
    FolderRulesHistory::resetSharedForTesting(); // a store of its own
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    // The tree is built as the pass would have left it, so no rule has to run. The record below is
    // the only account of where the items came from.
    tree.file(QStringLiteral("Downloads/Images/a.png"), "a");
    tree.file(QStringLiteral("Downloads/Images/b2.png"), "b");
    tree.file(QStringLiteral("Downloads/c 2024.txt"), "c");
    const QString d = folder + u'/';
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history(defaults);
    // Each step names the present place first and the earlier place second. From the end, "c
    // 2024.txt" becomes c.txt, Images/b2.png becomes Images/b.png, and only then does Images/b.png
    // exist to be moved to b.png. Taken from the start, that second step would find nothing at its
    // source.
    const Record pass = backgroundRecord(QStringLiteral("P"), folder,
                                         {Reversal::moveBack(d + QStringLiteral("Images/a.png"), d + QStringLiteral("a.png")),
                                          Reversal::moveBack(d + QStringLiteral("Images/b.png"), d + QStringLiteral("b.png")),
                                          Reversal::moveBack(d + QStringLiteral("Images/b2.png"), d + QStringLiteral("Images/b.png")),
                                          Reversal::moveBack(d + QStringLiteral("c 2024.txt"), d + QStringLiteral("c.txt"))});
    history.add(pass, nullptr);
    // Meanwhile the person saved another a.png: it is never replaced.
    tree.file(QStringLiteral("Downloads/a.png"), "the person's");
    // The later checks on the files mean something only if the history accepts the record, so a
    // refusal ends the test here.
    ASSERT_TRUE(history.canReverse(pass));
    ASSERT_TRUE(history.canUndo(pass));
    ASSERT_TRUE(settled(history.undo(pass)));

    EXPECT_EQ(contents(d + QStringLiteral("b.png")), QByteArray("b"));
    EXPECT_EQ(contents(d + QStringLiteral("c.txt")), QByteArray("c"));
    EXPECT_EQ(contents(d + QStringLiteral("a.png")), QByteArray("the person's"));
    EXPECT_EQ(contents(d + QStringLiteral("Images/a.png")), QByteArray("a")) << "stays where the pass put it";
    EXPECT_FALSE(exists(d + QStringLiteral("Images/b2.png")));
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("Images")).isDir()) << "folders the pass made are not removed";
    ASSERT_EQ(history.records().size(), 1);
    EXPECT_EQ(history.records().first().undone, true) << "marked undone whatever each step achieved";
    // The question is put to the record read back from the history, because the local pass is a
    // separate value from before the undo and doesn't carry the undone mark.
    EXPECT_FALSE(history.canReverse(history.records().first()));
}

TEST(FolderRulesReversal, OnlyTheNewestRecordOfAFolder)
{
    FolderRulesHistory::resetSharedForTesting(); // a store of its own
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Inbox"));
    tree.file(QStringLiteral("Inbox/Old/one.txt"), "1");
    tree.file(QStringLiteral("Inbox/Old/two.txt"), "2");
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history(defaults);
    const Record older = backgroundRecord(QStringLiteral("older"), folder,
                                          {Reversal::moveBack(folder + QStringLiteral("/Old/one.txt"), folder + QStringLiteral("/one.txt"))});
    const Record newer = backgroundRecord(QStringLiteral("newer"), folder,
                                          {Reversal::moveBack(folder + QStringLiteral("/Old/two.txt"), folder + QStringLiteral("/two.txt"))});
    // The order of these two calls is what makes one record newer for the folder. Swapping them
    // would turn the expectations below around.
    history.add(older, nullptr);
    history.add(newer, nullptr);
    EXPECT_FALSE(history.canReverse(older));
    EXPECT_TRUE(history.canReverse(newer));
    // Reversing a record that doesn't qualify still settles successfully and simply moves nothing,
    // so the file has to be checked to see that it was refused.
    ASSERT_TRUE(settled(history.reverse(older)));
    EXPECT_TRUE(exists(folder + QStringLiteral("/Old/one.txt"))) << "an older record stays as it is";
    ASSERT_TRUE(settled(history.reverse(newer)));
    EXPECT_TRUE(exists(folder + QStringLiteral("/two.txt")));
    // Undoing the newest record doesn't promote the one before it. Both are asked about by
    // position, so the answer holds whichever end of the list the history keeps its newest record
    // at.
    EXPECT_FALSE(history.canReverse(history.records().at(0)));
    EXPECT_FALSE(history.canReverse(history.records().at(1))) << "once the newest is undone, no older one can be";
}

TEST(FolderRulesReversal, OnlyAnAliasTheRuleMadeIsTrashed)
{
    FolderRulesHistory::resetSharedForTesting(); // a store of its own
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Links"));
    const QString target = tree.file(QStringLiteral("report.pdf"), "pdf");
    // The target lies outside the Links folder and must survive: trashing the alias has to act on
    // the link itself and not on the file it leads to.
    const QString link = tree.symlink(QStringLiteral("Links/report.pdf"), target);
    // This is an ordinary file at a path that a reversal claims to have made. The recorded path
    // alone is therefore not enough; what is there now has to be a link before it may go to the
    // Trash.
    const QString replaced = tree.file(QStringLiteral("Links/notes.txt"), "saved since");
    FolderRulesHistory::perform(Reversal::trashMade(link));
    FolderRulesHistory::perform(Reversal::trashMade(replaced));
    EXPECT_FALSE(exists(link)) << "the alias went to the Trash";
    EXPECT_TRUE(exists(target));
    EXPECT_EQ(contents(replaced), QByteArray("saved since")) << "a file under the alias's name is left alone";
    // Finding a symbolic link in the Trash shows that the alias itself was moved there, and not a
    // copy of the PDF it points to.
    EXPECT_TRUE(QFileInfo(homeTrash().filesFolder() + QStringLiteral("/report.pdf")).isSymLink());
}

// The agent trashed a file; taking it back leaves no ghost in the Trash.
TEST(FolderRulesReversal, BackFromTheTrashWithoutAGhost)
{
    FolderRulesHistory::resetSharedForTesting(); // a store of its own
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Desktop"));
    const QString file = tree.file(QStringLiteral("Desktop/old draft.txt"), "draft");
    const platform::Trash trash = homeTrash();
    // The Trash folders have to be in place before an item can be moved in, so a failure here
    // stops the test before it can be mistaken for a failed reversal.
    ASSERT_TRUE(trash.prepare().has_value());
    const auto trashed = trash.moveIn(platform::canonicalPath(file), [](const QString &name) { return FileOperations::splitExtension(name); });
    ASSERT_TRUE(trashed.has_value());
    // The info file is looked up by the name the item has inside the Trash, taken from the
    // returned path, because that name can differ from the original when another item already uses
    // it.
    const QString infoFile = trash.infoPath(platform::lastPathComponent(*trashed));
    ASSERT_TRUE(QFileInfo::exists(infoFile));
    // The command line tool gives a second opinion from outside the program. It is optional, so
    // machines without it still run the checks on the info file.
    if (hasProgram(QStringLiteral("trash-list"))) {
        EXPECT_TRUE(run(QStringLiteral("trash-list"), {}).out.contains("old draft.txt"));
    }

    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history(defaults);
    // Restoring from the Trash uses the same kind of step as any other move, with the trashed path
    // as the source. The reversal therefore has to notice for itself that an info file belongs to
    // that source.
    const Record pass = backgroundRecord(QStringLiteral("T"), folder, {Reversal::moveBack(*trashed, file)});
    history.add(pass, nullptr);
    ASSERT_TRUE(settled(history.reverse(pass)));
    EXPECT_EQ(contents(file), QByteArray("draft"));
    EXPECT_FALSE(QFileInfo::exists(infoFile)) << "its way back is forgotten once it is back";
    if (hasProgram(QStringLiteral("trash-list"))) {
        EXPECT_FALSE(run(QStringLiteral("trash-list"), {}).out.contains("old draft.txt"));
    }
}

// A name that is not UTF-8 goes through the stored record and comes back byte for byte.
TEST(FolderRulesReversal, ANameThatIsNotUtf8)
{
    FolderRulesHistory::resetSharedForTesting(); // a store of its own
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Music"));
    tree.dir(QStringLiteral("Music/Sorted"));
    // The byte e9 followed by a dot is not a valid UTF-8 sequence, so the name has to be put
    // together as raw bytes. The dot also ends the hex escape, which would otherwise take in
    // following hex digits.
    const QByteArray native = platform::nativePath(folder).value() + "/Sorted/caf\xe9.mp3";
    // The file is created with the system call so that the bytes reach the disk untouched. O_EXCL
    // makes the call fail if the name is already taken.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Both paths carry the odd byte inside a QString in a form that can be turned back into the
    // same bytes. An ordinary UTF-8 decode would replace it and lose the name.
    const QString from = platform::pathFromNative(native);
    const QString to = platform::pathFromNative(platform::nativePath(folder).value() + "/caf\xe9.mp3");

    platform::MemoryDefaultsStore defaults;
    {
        // The writer goes out of scope before the second history opens the same store, so what is
        // read next has passed through the stored form and isn't a value kept in memory. Asking
        // for the result waits until the record is written.
        FolderRulesHistory writer(defaults);
        EXPECT_TRUE(writer.add(backgroundRecord(QStringLiteral("N"), folder, {Reversal::moveBack(from, to)}), nullptr).result());
    }
    FolderRulesHistory history(defaults);
    ASSERT_EQ(history.records().size(), 1);
    EXPECT_EQ(history.records().first().reversals->first().from, from) << "the stored record keeps the bytes";
    ASSERT_TRUE(settled(history.reverse(history.records().first())));
    // An outside program lists the folder so that the name is not judged by the same conversion
    // that is under test. The backslash is doubled so that find receives the escape and ends each
    // name with a zero byte.
    const ProcessResult found = run(QStringLiteral("find"), {folder, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-type"),
                                                             QStringLiteral("f"), QStringLiteral("-printf"), QStringLiteral("%f\\0")});
    // The name is 8 bytes: c, a, f, e9, the dot, m, p and 3. Comparing the whole output also shows
    // that it is the only regular file directly in the folder.
    EXPECT_EQ(found.out, QByteArray("caf\xe9.mp3", 8) + '\0');
    ::unlink(platform::nativePath(to).value().constData()); // QTemporaryDir cannot name it
}

TEST(FolderRulesReversal, RemovingATagInAnyCase)
{
    FolderRulesHistory::resetSharedForTesting(); // a store of its own
    TempTree tree;
    // Tags are stored in extended attributes, which not every file system allows for user names,
    // so the test depends on the one holding the temporary folder.
    WF_REQUIRE_USER_XATTRS(tree.path());
    const QString tagged = tree.file(QStringLiteral("scan.pdf"), "x");
    const QString untagged = tree.file(QStringLiteral("other.pdf"), "x");
    ASSERT_TRUE(setfattrValue(tagged, QStringLiteral("user.xdg.tags"), "red,Work"));
    ASSERT_TRUE(setfattrValue(untagged, QStringLiteral("user.xdg.tags"), "Work"));
    int notices = 0;
    QObject context;
    // The observer counts through a reference to notices, which is why the counter is declared
    // before the context object and outlives it.
    platform::NotificationCenter::shared().addObserver(kFileTagsDidChange, &context, [&](const platform::Notification &) { ++notices; });

    // The stored tag is "red" and the reversal asks for "Red", so the match has to ignore case.
    // The remaining tag keeps its own spelling, and the separating comma goes with the removed
    // one.
    FolderRulesHistory::perform(Reversal::removeTag(tagged, QStringLiteral("Red")));
    EXPECT_EQ(getfattrValue(tagged, QStringLiteral("user.xdg.tags")), QByteArray("Work"));
    EXPECT_EQ(notices, 1);
    FolderRulesHistory::perform(Reversal::removeTag(untagged, QStringLiteral("Red")));
    EXPECT_EQ(getfattrValue(untagged, QStringLiteral("user.xdg.tags")), QByteArray("Work"));
    EXPECT_EQ(notices, 1) << "nothing is told for an item without the tag";
}

// A background pass offered on the window's undo manager: once per run, no redo.
TEST(FolderRulesReversal, OfferedOnTheWindowsUndoManager)
{
    FolderRulesHistory::resetSharedForTesting(); // a store of its own
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Downloads"));
    tree.file(QStringLiteral("Downloads/Old/x.zip"), "z");
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history(defaults);
    const Record pass = backgroundRecord(QStringLiteral("B"), folder,
                                         {Reversal::moveBack(folder + QStringLiteral("/Old/x.zip"), folder + QStringLiteral("/x.zip"))});
    history.add(pass, nullptr);
    platform::UndoManager undo;
    // The second identical call must leave the undo stack as it is, otherwise showing the same
    // folder again would pile up entries for one pass.
    history.offerUndo(platform::fileUrl(folder), &undo);
    history.offerUndo(platform::fileUrl(folder), &undo);
    EXPECT_EQ(undo.undoCount(), 1) << "offered once per run";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Folder Rules"));
    EXPECT_EQ(history.undoableRecordID(), QStringLiteral("B"));

    // The undo only starts the work, so the result can't be checked right after it. The test waits
    // for the record's undone mark before it looks for the file in its old place.
    undo.undo();
    EXPECT_TRUE(exists(folder + QStringLiteral("/Old/x.zip"))) << "the undo returns before any file moves";
    // The items go back on a pool thread; the record says so once they are back.
    ASSERT_TRUE(waitUntil([&] { return history.records().first().undone == true; }, 30000));
    EXPECT_TRUE(exists(folder + QStringLiteral("/x.zip")));
    EXPECT_FALSE(undo.canRedo()) << "no redo for a reversal";

    // A pass the app ran itself (no reversals) is never offered.
    platform::UndoManager other;
    Record inApp = backgroundRecord(QStringLiteral("app"), folder, {});
    inApp.trigger = Trigger::folderOpened;
    // The helper has already set an empty list, and an empty list is not the same as no reversals.
    // The reset gives the record the form of a pass the app ran itself.
    inApp.reversals.reset();
    history.add(inApp, nullptr);
    // A fresh manager starts without entries, so a count of 0 shows that neither the new record
    // nor the background pass already undone was offered.
    history.offerUndo(platform::fileUrl(folder), &other);
    EXPECT_EQ(other.undoCount(), 0);
}
