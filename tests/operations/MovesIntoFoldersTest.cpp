// Moves and copies into a folder: the transfer with its undo chain, names taken meanwhile, two
// file systems, a rename refused with EXDEV, the queue-only copy and move, merges, and the
// bookkeeping of finished items; on real temporary trees (and /dev/shm where it is another
// file system).

#include "activity/ActivityLog.h"
#include "browser/IslandNotices.h"
#include "model/FolderViewStore.h"
#include "operations/DropStaging.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TransferBookkeeping.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"

#include "FileTreeOracles.h"
#include "IdleQueueServices.h"
#include "support/QtPrinters.h"
#include "support/RecordingIslandNotices.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
using wf::test::TempTree;
using wf::test::finish;
using wf::test::deviceOf;
using wf::test::inodeOf;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

/// A folder in /dev/shm when that is another file system than the sandbox's.
std::unique_ptr<QTemporaryDir> otherFileSystem(const QString &sandbox)
{
    // Returns null when /dev/shm is missing, and callers then skip their test, because without a
    // second file system no rename can be refused.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir())
        return nullptr;
    // The X's are replaced by a unique suffix, and the folder is deleted with its contents when
    // the returned pointer goes out of scope.
    auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/wf-moves-XXXXXX"));
    // Device numbers decide, not paths: with equal numbers a plain rename would succeed and
    // nothing would reach the queue.
    if (!dir->isValid() || deviceOf(dir->path()) == deviceOf(sandbox))
        return nullptr;
    return dir;
}

// The grouping body yields no value, so the number of items goes out through the shared pointer.
// The parameters are taken by value, since a coroutine keeps copies of those in its own frame and
// they outlive the lambda that passed them.
QCoro::Task<> transferCounting(QList<QUrl> sources, QUrl folder, platform::UndoManager *undo, std::shared_ptr<int> count)
{
    QCoro::Task<int> moving = FileOperations::transfer(sources, folder, undo, FileTransferKind::copy);
    *count = co_await std::move(moving);
}

/// A transfer inside an activity group, as the panes run it.
QCoro::Task<int> transferInGroup(QList<QUrl> sources, QUrl folder, platform::UndoManager *undo)
{
    // Shared rather than a plain local, so that both this coroutine and the one started by the
    // body hold it until the last of them is done.
    auto count = std::make_shared<int>(0);
    // This lambda is not itself a coroutine: it hands its captures on by value to
    // transferCounting, so the started task does not depend on the lambda staying alive.
    std::function<QCoro::Task<>()> body = [sources, folder, undo, count] { return transferCounting(sources, folder, undo, count); };
    QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
    co_await std::move(grouped);
    // Read after the group has been awaited, as transferCounting writes the number only when its
    // transfer has ended.
    co_return *count;
}

// Each test builds files below `tree`, runs one operation to its end and then compares the disk,
// the undo manager, the log, the beeps and the queue with what is expected. The base class
// supplies the tree, the settings store, the transfer service and the notices. `at` and `url`
// resolve names below `root`, so a test that gives every case its own tree has to reassign `root`
// first.
class MovesIntoFolders : public test::IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        platform::AlertService::shared().clearShown();
        // The lambda reads alertButton when an alert is answered, so a test may choose another
        // button after SetUp has run.
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &) { return alertButton; });
        // Beeps and log entries are counted process-wide, so leftovers of an earlier test would
        // falsify the exact numbers expected here.
        platform::resetBeepCount();
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        // A test's hook may capture its own local variables by reference; it must not outlive the
        // test that set it.
        FileOperations::setBeforeRenameForTesting({});
        test::drainPools();
        // The answerer captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        platform::AlertService::shared().setTestAnswerer({});
        IdleQueueTest::TearDown();
    }


    /// Every path below `folder` (the tree by default), relative to it, as find lists them.
    static QStringList found(const QString &folder)
    {
        // The folder is passed as $0 and quoted, so spaces in its path need no escaping. Sorting
        // in the C locale is by bytes and does not vary by machine: "./dest/a copy.txt" comes
        // before "./dest/a.txt" because a space is a smaller byte than a dot. A failed cd gives an
        // empty list rather than the listing of some other folder.
        const test::ProcessResult listed = test::run(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && find . -mindepth 1 | LC_ALL=C sort"), folder});
        return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList found() const { return found(root); }

    // Runs a transfer to its end and gives the number of items it took on, whether renamed at once
    // or queued. The kind matters for queued items: with the default `copy`, items on the
    // destination's own file system are still renamed.
    int transfer(const QList<QUrl> &sources, const QUrl &destination, platform::UndoManager *undo,
                 FileTransferKind kind = FileTransferKind::copy)
    {
        const int count = finish(FileOperations::transfer(sources, destination, undo, kind));
        // Without this turn of the event loop the undo step would still be open, and its name and
        // canUndo could not be checked.
        QCoreApplication::processEvents(); // the undo manager closes the turn's group
        return count;
    }

    /// The queued operations as "kind: name, name".
    QStringList queued() const
    {
        // One line per operation, in the order of the service's list, so tests can also check that
        // copies and moves were split into separate operations.
        QStringList lines;
        for (const FileTransferOperation &operation : service.operations()) {
            // External operations are shown as finished without having been queued, such as a
            // staged drop that was renamed at once.
            if (operation.isExternal)
                continue;
            QStringList names;
            for (const FileTransferItem &item : operation.items)
                names.append(platform::lastPathComponent(platform::urlPath(item.source)));
            lines.append(QString::fromLatin1(operation.kind == FileTransferKind::move ? "move: " : "copy: ")
                         + names.join(QStringLiteral(", ")));
        }
        return lines;
    }

    /// The `move` entries written for immediate moves, each as its items' "from > to".
    QList<QStringList> moveEntries() const
    {
        // `root` is cut from both paths, so a move from src to dest reads "/src/a.txt>/dest/a.txt"
        // whatever the temporary folder is called. An item without an origin starts with ">".
        QList<QStringList> entries;
        for (const ActivityEntry &entry : ActivityLog::entries()) {
            // The idle queue's own entries (their items never arrived) are not immediate moves.
            const bool queuedEntry = std::any_of(entry.items.cbegin(), entry.items.cend(),
                                                 [](const ActivityItem &item) { return item.cancelled.value_or(false); });
            // One cancelled item is enough to leave out the whole entry; an entry whose items lack
            // the flag counts as immediate.
            if (entry.kind != ActivityKind::move || queuedEntry)
                continue;
            QStringList items;
            for (const ActivityItem &item : entry.items)
                items.append(item.from.value_or(QString()).remove(root) + u'>' + item.to.value_or(QString()).remove(root));
            entries.append(items);
        }
        return entries;
    }

    // Index of the button that answers each alert, counted from 0 in the order Keep Both, Replace,
    // Merge, Skip, Cancel.
    int alertButton = 0; // Keep Both
    // Makes the tree's "Mail" folder count as mail storage, from which moves take nothing and into
    // which they put nothing.
    platform::FixedMailStore mail{platform::canonicalPath(tree(QStringLiteral("Mail"))), QString()};
};

// All cases stay on one file system, so each accepted item must be renamed at once and the queue
// must stay empty. Refused items are left out without failing the rest: with a mail message and
// a.txt as sources, the count is 1 and only a.txt moves.
TEST_F(MovesIntoFolders, renamesOnOneFileSystemLeaveOutWhatMakesNoSense)
{
    struct Case {
        const char *name;
        QStringList files;      // "x/" makes a folder
        QStringList links;      // "name>target", the target relative to the tree
        QStringList sources;
        QString destination;
        bool withUndo;
        int count;
        // Left empty where nothing may change; the listing is then compared with the one taken
        // before the transfer.
        QStringList after;      // find of the tree afterwards, where it changed
        QString undoName;       // "" for no step
        // The outer list has one element per log entry, the inner one a line per item: three files
        // moved together are one entry with three lines.
        QList<QStringList> entries;
        // Counts only the beeps of its own case. Refusing a move into the folder's present parent
        // is silent, while a move into itself or its own subfolder beeps once, also when the way
        // there leads through a link.
        int beeps = 0;          // a folder refused as moved into itself beeps (and says so)
    } cases[] = {
        {"one file", {"src/a.txt", "dest/"}, {}, {"src/a.txt"}, "dest", true, 1,
         {"./dest", "./dest/a.txt", "./src"}, "Move", {{"/src/a.txt>/dest/a.txt"}}},
        {"three files", {"src/a.txt", "src/b.txt", "src/c", "dest/"}, {}, {"src/a.txt", "src/b.txt", "src/c"}, "dest", true, 3,
         {"./dest", "./dest/a.txt", "./dest/b.txt", "./dest/c", "./src"}, "Move 3 Items",
         {{"/src/a.txt>/dest/a.txt", "/src/b.txt>/dest/b.txt", "/src/c>/dest/c"}}},
        {"a folder into itself", {"src/f/x"}, {}, {"src/f"}, "src/f", true, 0, {}, "", {}, 1},
        {"a folder into its own parent", {"src/f/x"}, {}, {"src/f"}, "src", true, 0, {}, "", {}},
        {"a folder into its subfolder", {"src/f/sub/"}, {}, {"src/f"}, "src/f/sub", true, 0, {}, "", {}, 1},
        {"a folder into a link into it", {"src/f/sub/"}, {"in>src/f/sub"}, {"src/f"}, "in", true, 0, {}, "", {}, 1},
        {"a link to the destination's parent moves as a link", {"src/f/sub/"}, {"src/up>src/f"}, {"src/up"}, "src/f/sub", true, 1,
         {"./src", "./src/f", "./src/f/sub", "./src/f/sub/up"}, "Move", {{"/src/up>/src/f/sub/up"}}},
        {"keep both", {"src/a.txt", "dest/a.txt"}, {}, {"src/a.txt"}, "dest", true, 1,
         {"./dest", "./dest/a copy.txt", "./dest/a.txt", "./src"}, "Move", {{"/src/a.txt>/dest/a copy.txt"}}},
        {"into mail storage", {"src/a.txt", "Mail/V10/box/"}, {}, {"src/a.txt"}, "Mail/V10/box", true, 0, {}, "", {}},
        {"mail sources stay", {"src/a.txt", "Mail/V10/m.eml", "dest/"}, {}, {"Mail/V10/m.eml", "src/a.txt"}, "dest", true, 1,
         {"./Mail", "./Mail/V10", "./Mail/V10/m.eml", "./dest", "./dest/a.txt", "./src"}, "Move", {{"/src/a.txt>/dest/a.txt"}}},
        {"no undo manager", {"src/a.txt", "dest/"}, {}, {"src/a.txt"}, "dest", false, 1,
         {"./dest", "./dest/a.txt", "./src"}, "", {{"/src/a.txt>/dest/a.txt"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree caseTree;
        // Made canonical because the log's paths are compared as text after `root` is cut from
        // them; a link inside the temporary path would make them differ.
        root = platform::canonicalPath(caseTree.path());
        const platform::FixedMailStore caseMail(at(QStringLiteral("Mail")), QString());
        // The shared store is held by pointer and caseMail lives for one round only, so the
        // fixture's store is put back at the end of the round.
        platform::MailStore::setShared(&caseMail);
        ActivityLog::clearEntries();
        for (const QString &file : c.files)
            file.endsWith(u'/') ? caseTree.dir(file) : caseTree.file(file, "x");
        // "in>src/f/sub" is split at the sign: the link is named "in" and points to the absolute
        // path of src/f/sub in this case's tree.
        for (const QString &link : c.links)
            caseTree.symlink(link.section(u'>', 0, 0), at(link.section(u'>', 1)));
        // With this setting a taken name yields a new one: a.txt dropped beside another a.txt
        // lands as "a copy.txt".
        store.set(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
        const QStringList before = found();
        // The counter runs on over all cases, so the difference is what this transfer added.
        const int beepsBefore = platform::beepCount();
        QList<QUrl> sources;
        for (const QString &source : c.sources)
            sources.append(url(source));
        platform::UndoManager undo;
        // Without a manager the local one stays untouched, so its empty name and a false canUndo
        // are the right results for that case too.
        EXPECT_EQ(transfer(sources, url(c.destination), c.withUndo ? &undo : nullptr), c.count);
        EXPECT_EQ(found(), c.after.isEmpty() ? before : c.after);
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        EXPECT_EQ(undo.canUndo(), !c.undoName.isEmpty());
        EXPECT_EQ(moveEntries(), c.entries);
        EXPECT_EQ(platform::beepCount() - beepsBefore, c.beeps);
        EXPECT_TRUE(queued().isEmpty()) << queued().join(u'\n').toStdString();
        platform::MailStore::setShared(&mail);
    }
}

TEST_F(MovesIntoFolders, aStoredFolderViewFollowsAMovedFolder)
{
    tree.file(QStringLiteral("src/Photos/a.jpg"));
    tree.dir(QStringLiteral("dest"));
    // The view is stored under the folder's old URL before the move, so finding it under the new
    // one shows that the entry was carried over.
    FolderViewStore::shared().update(url(QStringLiteral("src/Photos")), [](FolderViewStore::Entry &entry) {
        entry.view = QStringLiteral("grid");
    });
    EXPECT_EQ(transfer({url(QStringLiteral("src/Photos"))}, url(QStringLiteral("dest")), nullptr), 1);
    // Polled, because the test does not count on the store having been updated by the time the
    // transfer returns.
    EXPECT_TRUE(test::waitUntil([&] {
        const std::optional<FolderViewStore::Entry> moved = FolderViewStore::shared().entry(url(QStringLiteral("dest/Photos")));
        return moved && moved->view == QStringLiteral("grid");
    }));
}

TEST_F(MovesIntoFolders, undoAndRedoAlternateAndNeverOverwrite)
{
    // Kept both: the item lands as "a copy.txt" and comes back under its own name.
    store.set(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
    // The two files differ in content, so it can be told later which of them ended up under which
    // name.
    tree.file(QStringLiteral("src/a.txt"), "moved");
    tree.file(QStringLiteral("dest/a.txt"), "there");
    platform::UndoManager undo;
    ASSERT_EQ(transfer({url(QStringLiteral("src/a.txt"))}, url(QStringLiteral("dest")), &undo), 1);
    // Several rounds, because each undo has to register a redo and each redo an undo again; one
    // pass would not show a chain that ends after its first turn.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move"));
        undo.undo();
        // undo() starts work that may go on after it returns; the redo step appearing is the sign
        // that the file is back.
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
        EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("src/a.txt"))));
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("dest/a copy.txt"))));
        EXPECT_EQ(undo.redoActionName(), QStringLiteral("Move"));
        undo.redo();
        // Both conditions are needed: the redo step must be used up and a new undo step registered
        // before the next round begins.
        ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && !undo.canRedo(); }));
        EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("dest/a copy.txt"))));
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("src/a.txt"))));
    }
    // Each pass back and forth wrote its own entry, without place.
    const QList<ActivityEntry> entries = ActivityLog::entries();
    // The first move and three rounds of one undo and one redo: 1 + 3 * 2 = 7.
    ASSERT_EQ(entries.size(), 7);
    EXPECT_TRUE(entries.first().place.has_value());
    EXPECT_FALSE(entries.last().place.has_value());

    // A new file took the old place: the item comes back beside it, the new file intact.
    const QString intruder = tree.file(QStringLiteral("src/a.txt"), "newer");
    // A second copy of the new file's bytes, kept aside so that cmp can show that the undo left
    // the first one unchanged.
    const QString saved = tree.file(QStringLiteral("saved"), "newer");
    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
    EXPECT_EQ(test::run(QStringLiteral("cmp"), {intruder, saved}).exitCode, 0);
    // The old name is taken, so the returning item gets the next free one, "a copy.txt", by the
    // same naming as on arrival.
    EXPECT_EQ(test::run(QStringLiteral("cat"), {at(QStringLiteral("src/a copy.txt"))}).out, QByteArray("moved"));
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(MovesIntoFolders, aStagedDropIsAFinishedMoveWithoutOriginAndNamesItsApp)
{
    const QString staging = platform::canonicalPath(DropStaging::stagingRoot()) + QStringLiteral("/WrenfoldDrop-moves-test");
    ASSERT_TRUE(QDir().mkpath(staging));
    QFile dropped(staging + QStringLiteral("/dropped.pdf"));
    ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
    dropped.close();
    // The app is recorded for the staging folder, not for the file, and has to be known before the
    // transfer, which writes it into the log entry.
    recordDropSourceApp(QStringLiteral("Mailer"), local(staging));
    tree.dir(QStringLiteral("dest"));
    // Across file systems the item would be queued instead of renamed, and there would be no
    // immediate entry to look at.
    if (deviceOf(staging) != deviceOf(root))
        GTEST_SKIP() << "the staging folder is on another file system than the sandbox";
    platform::UndoManager undo;
    EXPECT_EQ(transfer({local(staging + QStringLiteral("/dropped.pdf"))}, url(QStringLiteral("dest")), &undo), 1);
    // The staging folder lies outside the test's tree, so the tree's own cleanup does not reach
    // it.
    QDir(staging).removeRecursively();
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("dest/dropped.pdf"))));
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].sourceApp, QStringLiteral("Mailer"));
    EXPECT_EQ(entries[0].place, at(QStringLiteral("dest")));
    EXPECT_FALSE(entries[0].items.value(0).from.has_value()) << "a staged copy is not where the file came from";
    // The island shows it as one finished move.
    ASSERT_EQ(service.operations().size(), 1);
    // The transfer was asked for with the default kind `copy`; a staged item counts as a move all
    // the same.
    EXPECT_EQ(service.operations()[0].kind, FileTransferKind::move);
    EXPECT_TRUE(service.operations()[0].isExternal);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move"));
}

TEST_F(MovesIntoFolders, aNameTakenJustBeforeTheRenameGivesTheNextFreeName)
{
    tree.file(QStringLiteral("src/a.txt"), "moved");
    tree.dir(QStringLiteral("dest"));
    bool intruded = false;
    // The hook runs between the choice of the target name and the rename, which is the gap in
    // which another program could take the name.
    FileOperations::setBeforeRenameForTesting([&intruded](const QString &, const QString &to) {
        // Only the first call takes the name. Otherwise every newly chosen name would be taken as
        // well and the transfer could never land its file.
        if (std::exchange(intruded, true))
            return;
        QFile file(to);
        // NewOnly fails if the file exists, which proves that the chosen name was still free when
        // the hook ran.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        file.write("intruder");
    });
    // The second attempt counts as the same item, so the result is 1 and not 2.
    EXPECT_EQ(transfer({url(QStringLiteral("src/a.txt"))}, url(QStringLiteral("dest")), nullptr), 1);
    // The intruder keeps its content: the rename must refuse an existing target instead of
    // replacing it, as a plain rename would.
    EXPECT_EQ(test::run(QStringLiteral("cat"), {at(QStringLiteral("dest/a.txt"))}).out, QByteArray("intruder"));
    EXPECT_EQ(test::run(QStringLiteral("cat"), {at(QStringLiteral("dest/a copy.txt"))}).out, QByteArray("moved"));
    EXPECT_EQ(moveEntries(), (QList<QStringList>{{"/src/a.txt>/dest/a copy.txt"}}));
}

TEST_F(MovesIntoFolders, itemsOnAnotherFileSystemAreQueued)
{
    const std::unique_ptr<QTemporaryDir> shm = otherFileSystem(root);
    if (!shm)
        GTEST_SKIP() << "/dev/shm is missing or on the sandbox's file system";
    const QString other = platform::canonicalPath(shm->path());
    struct Case {
        const char *name;
        QStringList localSources;
        QStringList otherSources;
        // Applies to the items that must cross: c.txt is queued as a copy or as a move, while
        // a.txt and b.txt are renamed either way.
        FileTransferKind kind;
        // Renamed and queued items together: two here and one there make 3, although the undo step
        // names only 2.
        int count;
        QStringList queued;
        QString undoName;
    } cases[] = {
        // The queued copy joins the one step once it ends: here at once, inside start(), as the
        // runner does nothing, so the step holds the two moved here alone.
        {"two here, one there", {"a.txt", "b.txt"}, {"c.txt"}, FileTransferKind::copy, 3, {"copy: c.txt"}, "Move 2 Items"},
        {"a rules pass moves across", {"a.txt", "b.txt"}, {"c.txt"}, FileTransferKind::move, 3, {"move: c.txt"}, "Move 2 Items"},
        {"everything there", {}, {"c.txt", "d.txt"}, FileTransferKind::copy, 2, {"copy: c.txt, d.txt"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree caseTree;
        root = platform::canonicalPath(caseTree.path());
        ActivityLog::clearEntries();
        // A runner that returns at once leaves the operations in the service's list without
        // carrying any of them out.
        const FileTransferService::Runner idle = [](FileTransferService &, QUuid) -> QCoro::Task<> { co_return; };
        // A service of its own per case, so that its list holds only what this case queued.
        FileTransferService fresh(time);
        fresh.setRunnerForTesting(idle);
        FileTransferService::setShared(&fresh);
        caseTree.dir(QStringLiteral("dest"));
        QList<QUrl> sources;
        QList<ino_t> inodes;
        for (const QString &name : c.localSources) {
            sources.append(local(caseTree.file(QStringLiteral("src/") + name, "here")));
            // Taken before the transfer: a rename keeps the inode number, whereas a copy would
            // have been given a new one.
            inodes.append(inodeOf(at(QStringLiteral("src/") + name)));
        }
        for (const QString &name : c.otherSources) {
            QFile file(other + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            sources.append(local(other + u'/' + name));
        }
        platform::UndoManager undo;
        EXPECT_EQ(finish(FileOperations::transfer(sources, url(QStringLiteral("dest")), &undo, c.kind)), c.count);
        QCoreApplication::processEvents();
        for (qsizetype i = 0; i < c.localSources.size(); ++i)
            EXPECT_EQ(inodeOf(at(QStringLiteral("dest/") + c.localSources[i])), inodes[i]) << "renamed, not copied";
        // Written out here because queued() reads the fixture's service, while this case queues
        // into `fresh`.
        QStringList lines;
        for (const FileTransferOperation &operation : fresh.operations()) {
            QStringList names;
            for (const FileTransferItem &item : operation.items)
                names.append(platform::lastPathComponent(platform::urlPath(item.source)));
            lines.append(QString::fromLatin1(operation.kind == FileTransferKind::move ? "move: " : "copy: ") + names.join(QStringLiteral(", ")));
        }
        EXPECT_EQ(lines, c.queued);
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        // The renamed items share one entry however many they are; with everything queued there is
        // no immediate move to record.
        EXPECT_EQ(moveEntries().size(), c.localSources.isEmpty() ? 0 : 1);
        // `fresh` ends with this round, so the shared pointer has to go back to the fixture's
        // service before that.
        FileTransferService::setShared(&service);
        // The other file system's folder serves all cases, and c.txt is created in it again by the
        // next one.
        for (const QString &name : c.otherSources)
            QFile::remove(other + u'/' + name);
    }
}

TEST_F(MovesIntoFolders, aStagedItemOnAnotherFileSystemIsQueuedAsAMove)
{
    const QString staging = platform::canonicalPath(DropStaging::stagingRoot()) + QStringLiteral("/WrenfoldDrop-across-test");
    ASSERT_TRUE(QDir().mkpath(staging));
    // Compared with the staging folder instead of the tree, because the staged file is the one
    // that has to cross here.
    const std::unique_ptr<QTemporaryDir> shm = otherFileSystem(staging);
    if (!shm) {
        QDir(staging).removeRecursively();
        GTEST_SKIP() << "/dev/shm is missing or on the drop staging folder's file system";
    }
    QFile dropped(staging + QStringLiteral("/dropped.pdf"));
    ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
    dropped.write("staged");
    dropped.close();
    const QString plain = tree.file(QStringLiteral("src/plain.txt"), "here");
    // The plain file must cross as well, or it would be renamed and the expected copy would be
    // missing from the queue.
    ASSERT_NE(deviceOf(plain), deviceOf(shm->path()));
    const QString destination = platform::canonicalPath(shm->path());

    // The caller asks for a copy: the staged copy still moves, since it is the app's own
    // scratch; the person's own file is copied.
    platform::UndoManager undo;
    EXPECT_EQ(transfer({local(staging + QStringLiteral("/dropped.pdf")), local(plain)}, local(destination), &undo), 2);
    // Two kinds cannot share an operation, so one transfer call gives two operations with one item
    // each.
    EXPECT_EQ(queued(), (QStringList{QStringLiteral("move: dropped.pdf"), QStringLiteral("copy: plain.txt")}));
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("/dropped.pdf"))) << "left to the queue";
    EXPECT_TRUE(QFileInfo::exists(plain));
    EXPECT_FALSE(undo.canUndo()) << "queued items take no part in the undo step";
    EXPECT_TRUE(moveEntries().isEmpty());
    EXPECT_EQ(platform::beepCount(), 0);
    QDir(staging).removeRecursively();
}

TEST_F(MovesIntoFolders, aRenameRefusedAcrossFileSystemsIsQueuedNotLost)
{
    const std::unique_ptr<QTemporaryDir> shm = otherFileSystem(root);
    if (!shm)
        GTEST_SKIP() << "/dev/shm is missing or on the sandbox's file system";
    // The mount table puts the link's path on the sandbox's mount; the rename finds out.
    tree.symlink(QStringLiteral("elsewhere"), shm->path());
    tree.file(QStringLiteral("src/a.txt"), "here");
    platform::UndoManager undo;
    EXPECT_EQ(transfer({url(QStringLiteral("src/a.txt"))}, url(QStringLiteral("elsewhere")), &undo), 1);
    // The refused item turns into a queued one of the requested kind, is still counted, and its
    // source stays until the queue handles it.
    EXPECT_EQ(queued(), QStringList{QStringLiteral("copy: a.txt")});
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("src/a.txt"))));
    // EXDEV is not treated as a failed move, so nothing is signalled and no undo step is left
    // behind.
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(MovesIntoFolders, queueOnlyMovesAndCopiesKeepNoHistoryOfTheirOwn)
{
    tree.file(QStringLiteral("src/a.txt"));
    tree.file(QStringLiteral("src/b.txt"));
    tree.file(QStringLiteral("Mail/V10/m.eml"));
    tree.dir(QStringLiteral("dest"));
    const QList<QUrl> sources{url(QStringLiteral("Mail/V10/m.eml")), url(QStringLiteral("src/a.txt")), url(QStringLiteral("src/b.txt"))};
    // A copy takes mail attachments along, through the queue.
    EXPECT_EQ(finish(FileOperations::queueCopy(sources, url(QStringLiteral("dest")))), 3);
    EXPECT_EQ(queued(), QStringList{QStringLiteral("copy: m.eml, a.txt, b.txt")});
    // A move leaves them out and renames the rest at once, writing no entry. (Another folder:
    // the idle queue still holds the names it promised in "dest".)
    tree.dir(QStringLiteral("moved"));
    ActivityLog::clearEntries();
    EXPECT_EQ(finish(FileOperations::queueMove(sources, url(QStringLiteral("moved")))), 2);
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("moved/a.txt"))));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("Mail/V10/m.eml"))));
    EXPECT_TRUE(moveEntries().isEmpty());
    EXPECT_EQ(finish(FileOperations::queueMove(sources, url(QStringLiteral("Mail/V10")))), 0);

    // Renames that fail are told in one notice, however many fail.
    const QString locked = tree.file(QStringLiteral("src/locked.txt"));
    const QString alsoLocked = tree.file(QStringLiteral("src/locked2.txt"));
    // An immutable file cannot be renamed even by root, which makes the failure certain. Setting
    // the flag needs privileges and a file system that supports it, hence the skip.
    if (test::run(QStringLiteral("chattr"), {QStringLiteral("+i"), locked, alsoLocked}).exitCode != 0)
        GTEST_SKIP() << "chattr +i is refused here";
    platform::resetBeepCount();
    notices.shown.clear();
    const QString free = tree.file(QStringLiteral("src/free.txt"));
    // A failure does not stop the batch: two of the three are refused, the free file still moves,
    // and the result is 1.
    EXPECT_EQ(finish(FileOperations::moveOnSameVolume({local(locked), local(alsoLocked), local(free)},
                                                      url(QStringLiteral("moved")))),
              1);
    // Has to come off again before the tree is removed, as immutable files cannot be deleted.
    test::run(QStringLiteral("chattr"), {QStringLiteral("-i"), locked, alsoLocked});
    EXPECT_EQ(platform::beepCount(), 0);
    ASSERT_EQ(notices.shown.size(), 1);
    // The number in the title is that of the failed items, not of the three that were passed in.
    EXPECT_EQ(notices.shown[0].title, QStringLiteral("Couldn’t move 2 items"));
    EXPECT_TRUE(QFileInfo::exists(locked));
}

TEST_F(MovesIntoFolders, mergingByMovingEmptiesTheSourceFolder)
{
    const int mergeButton = 2; // Keep Both, Replace, Merge, Skip, Cancel
    alertButton = mergeButton;
    // This file is neither counted nor carried over, yet it must not keep the emptied source
    // folder alive: the count is 3 and "src/box" is gone.
    tree.file(QStringLiteral("src/box/.DS_Store"));
    for (const char *name : {"a", "b", "c"})
        tree.file(QStringLiteral("src/box/") + QLatin1String(name));
    tree.dir(QStringLiteral("dest/box"));
    // A merge counts the items moved out of the folder, not the folder itself.
    EXPECT_EQ(finish(FileOperations::queueMove({url(QStringLiteral("src/box"))}, url(QStringLiteral("dest")))), 3);
    EXPECT_EQ(found(), (QStringList{"./dest", "./dest/box", "./dest/box/a", "./dest/box/b", "./dest/box/c", "./src"}));
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);

    // One level down the names collide again, and the nested move asks again.
    tree.file(QStringLiteral("src2/box/inner/x"));
    tree.file(QStringLiteral("dest/box/inner/y"));
    platform::AlertService::shared().clearShown();
    EXPECT_EQ(finish(FileOperations::queueMove({url(QStringLiteral("src2/box"))}, url(QStringLiteral("dest")))), 1);
    // One alert for "box" and one for "inner", which exists on both sides.
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("dest/box/inner/x"))));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("src2/box"))));

    // Merging by copying counts what the nested copy queued, and leaves the source alone.
    for (const char *name : {"d", "e", "f"})
        tree.file(QStringLiteral("src4/box/") + QLatin1String(name));
    EXPECT_EQ(finish(FileOperations::queueCopy({url(QStringLiteral("src4/box"))}, url(QStringLiteral("dest")))), 3);
    QString copies = queued().value(0);
    ASSERT_TRUE(copies.startsWith(QStringLiteral("copy: ")));
    // Cuts the six characters of "copy: ". The names are sorted because the order in which the
    // folder is listed is not fixed.
    QStringList copied = copies.mid(6).split(QStringLiteral(", "));
    copied.sort();
    EXPECT_EQ(copied, (QStringList{"d", "e", "f"}));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("src4/box/d"))));

    // A merge whose contents went to the queue leaves the folder to the transfer service.
    const std::unique_ptr<QTemporaryDir> shm = otherFileSystem(root);
    if (!shm)
        GTEST_SKIP() << "/dev/shm is missing or on the sandbox's file system";
    // A "box" must already stand on the other side, or there would be no collision and so no
    // merge.
    QDir(shm->path()).mkpath(QStringLiteral("box"));
    tree.symlink(QStringLiteral("elsewhere"), shm->path());
    tree.file(QStringLiteral("src3/box/z"));
    // The idle queue finishes at once and may forget the folder again: the handing over is
    // what counts here.
    QList<QUrl> handedOver;
    // Collects each folder announced while the move runs, because the list may be empty again when
    // it ends.
    QObject::connect(&service, &FileTransferService::foldersToRemoveOnceEmptiedChanged, &service, [&] {
        for (const QUrl &folder : service.foldersToRemoveOnceEmptied())
            if (!handedOver.contains(folder))
                handedOver.append(folder);
    });
    EXPECT_EQ(finish(FileOperations::queueMove({url(QStringLiteral("src3/box"))}, url(QStringLiteral("elsewhere")))), 1);
    EXPECT_EQ(handedOver, QList<QUrl>{url(QStringLiteral("src3/box"))});
    // Its contents have not been carried over yet, so removing the folder here would lose the
    // file.
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("src3/box/z"))));
}

TEST_F(MovesIntoFolders, aTransferMergesByNestedTransfersInOneEntry)
{
    alertButton = 2; // Merge
    for (const char *name : {"a", "b", "c"})
        tree.file(QStringLiteral("src/box/") + QLatin1String(name));
    tree.dir(QStringLiteral("dest/box"));
    platform::UndoManager undo;
    // The nested transfers write into the surrounding group; this is what joins their moves into
    // one entry of three items.
    QCoro::Task<int> grouped = transferInGroup({url(QStringLiteral("src/box"))}, url(QStringLiteral("dest")), &undo);
    EXPECT_EQ(finish(std::move(grouped)), 3);
    EXPECT_EQ(moveEntries().size(), 1);
    EXPECT_EQ(moveEntries().value(0).size(), 3);
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("src/box"))));
}

TEST(TransferBookkeeping, sizesAndFinishedItemsCountWhatLandedOnce)
{
    TempTree tree;
    tree.file(QStringLiteral("sized/.hidden"), QByteArray(10, 'h'));
    tree.file(QStringLiteral("sized/a"), QByteArray(100, 'a'));
    tree.file(QStringLiteral("sized/sub/b"), QByteArray(50, 'b'));
    // Far larger than everything in "sized" together, so following the link to it would be plain
    // to see in the result.
    const QString big = tree.file(QStringLiteral("big"), QByteArray(1 << 20, 'x'));
    tree.symlink(QStringLiteral("sized/link"), big);
    tree.dir(QStringLiteral("hollow/one/two"));
    tree.dir(QStringLiteral("empty"));
    tree.file(QStringLiteral("pair/one"), "1");
    tree.file(QStringLiteral("pair/two"), "22");
    tree.file(QStringLiteral("loose"), "loose");

    // find is the oracle: every entry that is not a folder, a link by its own size.
    const test::ProcessResult sizes = test::run(
        QStringLiteral("find"), {tree(QStringLiteral("sized")), QStringLiteral("!"), QStringLiteral("-type"), QStringLiteral("d"),
                                 QStringLiteral("-printf"), QStringLiteral("%s\\n")});
    qint64 expected = 0;
    // The output ends in a line break, so the last piece is empty; toLongLong makes it 0.
    for (const QByteArray &line : sizes.out.split('\n'))
        expected += line.toLongLong();
    // Guards the oracle: the regular files have 10 + 100 + 50 = 160 bytes and the link adds its
    // own size, so a sum of 1 MiB or more would mean that the link was followed.
    ASSERT_LT(expected, 1 << 20);
    struct SizeCase {
        const char *name;
        QString folder;
        qint64 size;
    } sizeCases[] = {
        {"hidden files count, a link is not followed", tree(QStringLiteral("sized")), expected},
        {"only empty subfolders", tree(QStringLiteral("hollow")), 0},
        {"a folder that is not there", tree(QStringLiteral("missing")), 0},
    };
    // A missing folder gives 0 and no error, the same as one that holds only empty folders.
    for (const SizeCase &c : sizeCases)
        EXPECT_EQ(FileOperations::directorySize(local(c.folder)), c.size) << c.name;

    struct ItemsCase {
        const char *name;
        QStringList urls;
        QStringList names;
    } itemCases[] = {
        {"a folder stands for its children", {"pair"}, {"one", "two"}},
        {"an empty folder alone stands for itself", {"empty"}, {"empty"}},
        {"an empty folder beside a file gives the file", {"empty", "loose"}, {"loose"}},
    };
    for (const ItemsCase &c : itemCases) {
        SCOPED_TRACE(c.name);
        QList<QUrl> urls;
        for (const QString &name : c.urls)
            urls.append(local(tree(name)));
        QStringList names;
        // The items describe what has already landed, so source and destination are the same and
        // all bytes count as transferred.
        for (const FileTransferItem &item : FileOperations::completedItems(urls)) {
            names.append(platform::lastPathComponent(platform::urlPath(item.destination)));
            EXPECT_EQ(item.status, FileTransferItemStatus::completed);
            EXPECT_EQ(item.source, item.destination);
            EXPECT_EQ(item.bytesTransferred, item.totalBytes);
            if (names.last() == u"empty") {
                EXPECT_EQ(item.totalBytes, 0);
            }
        }
        names.sort();
        EXPECT_EQ(names, c.names);
    }

    TransferCancelFlag flag;
    EXPECT_FALSE(flag.isCancelled());
    flag.cancel();
    EXPECT_TRUE(flag.isCancelled());
    TransferTimestamp stamp;
    // Five seconds away from the initial date, so that a setDate without effect would be noticed.
    const QDateTime later = stamp.date().addSecs(5);
    stamp.setDate(later);
    EXPECT_EQ(stamp.date(), later);
}

} // namespace
