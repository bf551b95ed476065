// Placing the Shelf's files into a folder, on real trees: moves that take only what left off
// the Shelf, copies that leave it alone, aliases with their undo, folders that are no folders,
// and files gone from under the Shelf.

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "drawer/ShelfService.h"
#include "operations/ShelfPlacement.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"

#include "IdleQueueServices.h"
#include "support/ShelfItems.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Placement = ShelfService::Placement;

// Places shelved files into folders and checks the disk, the Shelf, the undo step and the beeps
// afterwards. A test first fills the Shelf with `shelved`, then calls `place`, which runs the
// placement to its end and turns the event loop once. Moves and aliases are judged by the files
// they leave, but copies only by what reached the transfer queue, because that queue does not run
// here. The Shelf, the beep count and the activity log are shared by the whole process, so the
// fixture resets them around each test.
class ShelfPlacementTest : public IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        // Answers any alert with 0, so that a placement that asks something does not wait for a
        // person.
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        platform::resetBeepCount();
        ActivityLog::clearEntries();
        ShelfService::shared().clear();
    }
    void TearDown() override
    {
        ShelfService::shared().clear();
        // Work still on the pools is finished before the alert answerer is removed and the base
        // fixture is torn down.
        drainPools();
        platform::AlertService::shared().setTestAnswerer({});
        IdleQueueTest::TearDown();
    }

    ShelfService &shelf = ShelfService::shared();
    platform::UndoManager undo;

    /// Files made in "src" and put on the Shelf.
    QList<QUrl> shelved(const QStringList &names)
    {
        QList<QUrl> made;
        for (const QString &name : names)
            made.append(local(tree.file(QStringLiteral("src/") + name, name.toUtf8())));
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing. The URLs come back in the order of `names`, which lets the tests pick them by
        // index.
        EXPECT_TRUE(shelve(made));
        return made;
    }
    static QUrl local(const QString &path) { return platform::fileUrl(path); }
    bool place(Placement placement, const QString &folder)
    {
        const bool placed = finish(ShelfPlacement::place(placement, local(folder), &undo));
        QCoreApplication::processEvents(); // the undo manager closes the turn's step
        return placed;
    }
    /// The sources of the copies handed to the transfer queue (which this fixture never runs).
    QList<QUrl> queuedCopies() const
    {
        QList<QUrl> sources;
        for (const FileTransferOperation &operation : service.operations()) {
            if (operation.kind != FileTransferKind::copy)
                continue;
            for (const FileTransferItem &item : operation.items)
                sources.append(platform::canonicalUrl(item.source));
        }
        return sources;
    }
    static QString readlinkF(const QString &path)
    {
        // `-f` follows links to the end and yields an absolute path, so the comparison does not
        // depend on how a link's target was written. The trim removes the newline that readlink
        // prints.
        return QString::fromUtf8(run(QStringLiteral("readlink"), {QStringLiteral("-f"), path}).out.trimmed());
    }
};

TEST_F(ShelfPlacementTest, MoveTakesOffWhatLeftAndKeepsTheRest)
{
    const QList<QUrl> urls = shelved({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
    const QString dst = tree.dir(QStringLiteral("dst"));
    shelf.select(urls.at(1), false);
    // The second argument adds to the selection instead of replacing it, so b and d are both
    // selected and the move is limited to them.
    shelf.select(urls.at(3), true);
    ASSERT_TRUE(place(Placement::move, dst));
    EXPECT_TRUE(QFile::exists(dst + QStringLiteral("/b")));
    EXPECT_TRUE(QFile::exists(dst + QStringLiteral("/d")));
    EXPECT_FALSE(QFile::exists(at(QStringLiteral("src/b"))));
    EXPECT_TRUE(QFile::exists(at(QStringLiteral("src/a"))));
    EXPECT_EQ(shelf.urls(), (QList<QUrl>{urls.at(0), urls.at(2), urls.at(4)}));
    EXPECT_TRUE(shelf.selection().isEmpty());
    EXPECT_TRUE(undo.canUndo());

    // A move that empties the Shelf closes it.
    shelf.setExpanded(true);
    // Nothing is selected any more, so this placement takes all that is left: a, c and e.
    ASSERT_TRUE(place(Placement::move, dst));
    EXPECT_TRUE(shelf.items().isEmpty());
    EXPECT_FALSE(shelf.isExpanded());
    EXPECT_TRUE(QFile::exists(dst + QStringLiteral("/e")));
}

TEST_F(ShelfPlacementTest, ALockedFileStaysOnTheShelf)
{
    const QList<QUrl> urls = shelved({QStringLiteral("locked"), QStringLiteral("free")});
    const QString locked = at(QStringLiteral("src/locked"));
    // Setting the immutable flag needs the right privileges and a file system that supports it.
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}).exitCode != 0)
        GTEST_SKIP() << "chattr +i does not work here";
    // Guards run even when an ASSERT leaves the test, and before the fixture's tree goes away; a
    // file still immutable could not be deleted with it.
    const auto unlock = qScopeGuard([&] { run(QStringLiteral("chattr"), {QStringLiteral("-i"), locked}); });
    // This process may not unlock it: the move leaves it out.
    platform::setCanChangeImmutableFlagForTesting(false);
    const auto reset = qScopeGuard([] { platform::setCanChangeImmutableFlagForTesting(std::nullopt); });
    shelf.setExpanded(true);
    // A move that leaves some files out still answers true, here because "free" did go.
    ASSERT_TRUE(place(Placement::move, tree.dir(QStringLiteral("dst"))));
    EXPECT_TRUE(QFile::exists(locked));
    EXPECT_EQ(shelf.urls(), QList<QUrl>{urls.at(0)});
    EXPECT_TRUE(shelf.isExpanded()) << "the Shelf is not empty";
}

TEST_F(ShelfPlacementTest, CopyLeavesTheShelfAsItIs)
{
    const QList<QUrl> urls = shelved({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    const QString dst = tree.dir(QStringLiteral("dst"));
    shelf.setExpanded(true);
    ASSERT_TRUE(place(Placement::copy, dst));
    // Also checks the order: the copies are queued as they lie on the Shelf.
    EXPECT_EQ(queuedCopies(), urls) << "both handed to the copy";
    EXPECT_TRUE(QFile::exists(at(QStringLiteral("src/a.txt"))));
    EXPECT_EQ(shelf.urls(), urls);
    EXPECT_TRUE(shelf.isExpanded());
}

TEST_F(ShelfPlacementTest, AliasesTakeFreeNamesAndTheirUndoTrashesOnlyItsOwn)
{
    const QList<QUrl> urls = shelved({QStringLiteral("a.txt")});
    const QString a = at(QStringLiteral("src/a.txt"));
    const QString links = tree.dir(QStringLiteral("links"));
    ASSERT_TRUE(place(Placement::alias, links));
    // The same placement again meets its own earlier link under a.txt and has to take the free
    // name "a copy.txt".
    ASSERT_TRUE(place(Placement::alias, links));
    const QString first = links + QStringLiteral("/a.txt");
    const QString second = links + QStringLiteral("/a copy.txt");
    EXPECT_TRUE(QFileInfo(first).isSymLink());
    EXPECT_TRUE(QFileInfo(second).isSymLink());
    // Both sides go through readlink, so a link somewhere in the path of the temporary tree does
    // not make them differ.
    EXPECT_EQ(readlinkF(first), readlinkF(a));
    EXPECT_EQ(readlinkF(second), readlinkF(a));
    EXPECT_EQ(shelf.urls(), urls) << "making aliases takes nothing off";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Make Alias"));
    int aliasEntries = 0;
    for (const ActivityEntry &entry : ActivityLog::entries())
        aliasEntries += entry.kind == ActivityKind::alias;
    EXPECT_EQ(aliasEntries, 2) << "each alias is its own entry";

    // Undoes the second placement only. `place` turns the event loop after each call, which keeps
    // the two placements in separate undo steps.
    undo.undo();
    // Both checks are needed: `exists` follows links and is false for a dangling one, while
    // `isSymLink` is false for a regular file. Together they say that nothing is left under the
    // name.
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo(second).isSymLink() && !QFileInfo::exists(second); }, 20000));
    drainPools();
    EXPECT_TRUE(QFileInfo(first).isSymLink()) << "the first set stays";
    if (!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty()) {
        const QString listed = QString::fromUtf8(run(QStringLiteral("trash-list"), {}).out);
        EXPECT_TRUE(listed.contains(second)) << listed.toStdString();
        // The newline ties the match to the end of a line, so a longer path that merely starts
        // like this one does not count.
        EXPECT_FALSE(listed.contains(first + u'\n')) << listed.toStdString();
    }
}

TEST_F(ShelfPlacementTest, TheUndoLeavesWhatThePersonPutInPlaceOfALink)
{
    shelved({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    const QString links = tree.dir(QStringLiteral("links"));
    ASSERT_TRUE(place(Placement::alias, links));
    const QString replacedByFile = links + QStringLiteral("/a.txt");
    const QString relinked = links + QStringLiteral("/b.txt");
    const QString untouched = links + QStringLiteral("/c.txt");
    ASSERT_TRUE(QFileInfo(replacedByFile).isSymLink());
    // Removes the link itself and not the file it points to. The three links then go different
    // ways: a.txt becomes a regular file, b.txt a link to another target, and c.txt stays as made.
    ASSERT_TRUE(QFile::remove(replacedByFile));
    tree.file(QStringLiteral("links/a.txt"), "the person's own");
    ASSERT_TRUE(QFile::remove(relinked));
    const QString elsewhere = tree.file(QStringLiteral("elsewhere.txt"), "e");
    ASSERT_TRUE(QFile::link(elsewhere, relinked));

    // The undo ends once the one link still as made has gone to the Trash.
    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo(untouched).isSymLink(); }, 20000));
    QFile kept(replacedByFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the person's own"));
    EXPECT_EQ(QFileInfo(relinked).symLinkTarget(), elsewhere) << "a link to somewhere else is not ours";
}

TEST_F(ShelfPlacementTest, NoPlacementWhereThereIsNoFolder)
{
    const QString file = tree.file(QStringLiteral("plain.txt"), "p");
    struct Case {
        const char *name;
        QUrl folder;
        bool fillShelf;
    };
    // Each case lacks one thing only. The last has a real folder but no items; the first two have
    // an item but a target that is not a real folder.
    const Case cases[] = {
        {"a virtual page", QUrl(QStringLiteral("file:///__wrenfold__/Recents")), true},
        {"a file", local(file), true},
        {"an empty Shelf", local(tree.dir(QStringLiteral("dst"))), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shelf.clear();
        if (c.fillShelf)
            shelved({QStringLiteral("x.txt")});
        EXPECT_FALSE(finish(ShelfPlacement::place(Placement::move, c.folder, &undo)));
        BrowserState pane(c.folder);
        // Read after the direct `place` call, so the one beep expected below belongs to
        // `placeIntoActivePane` alone.
        const int beeps = platform::beepCount();
        finish(ShelfPlacement::placeIntoActivePane(Placement::copy, &pane, &undo));
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        // A refused move must leave the source where it was. The case without a shelved file has
        // no source to check and passes.
        EXPECT_TRUE(QFile::exists(at(QStringLiteral("src/x.txt"))) || !c.fillShelf);
    }
}

TEST_F(ShelfPlacementTest, MissingFilesAreLeftOut)
{
    const QList<QUrl> urls = shelved({QStringLiteral("gone.txt"), QStringLiteral("here.txt")});
    const QString dst = tree.dir(QStringLiteral("dst"));
    // The file may only be removed once the watch is running; a removal before that could go
    // unreported, and the wait for `isMissing` would run out.
    ASSERT_TRUE(waitUntil([&] { return shelf.watchIsLiveForTesting(); }, 20000));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("src/gone.txt"))));
    ASSERT_TRUE(waitUntil([&] { return shelf.item(urls.at(0)) && shelf.item(urls.at(0))->isMissing; }, 20000));
    // One missing file does not stop the placement: it is passed over and the other is still
    // queued.
    ASSERT_TRUE(place(Placement::copy, dst));
    EXPECT_EQ(queuedCopies(), QList<QUrl>{urls.at(1)}) << "only the file that is there";
    EXPECT_EQ(shelf.urls(), urls) << "a missing item stays until the person takes it off";

    // Every target missing: nothing to do, and the click beeps. The check runs before the
    // placement, so a file removed a moment ago counts even before the watch saw it.
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("src/here.txt"))));
    EXPECT_FALSE(finish(ShelfPlacement::place(Placement::move, local(dst), &undo)));
    BrowserState pane(local(dst));
    const int beeps = platform::beepCount();
    finish(ShelfPlacement::placeIntoActivePane(Placement::move, &pane, &undo));
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    // A placement that did nothing takes nothing off, so both items are still listed although
    // neither file exists.
    EXPECT_EQ(shelf.items().size(), 2);
}

} // namespace
} // namespace wf::test
