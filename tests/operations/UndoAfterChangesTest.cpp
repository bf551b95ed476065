// Undo after another program changed things: each row is an operation, what another program
// does in between (mv, echo >, trash-empty, rm, rmdir), the undo, and what is on disk and shown
// afterwards. Whatever happens, undo never loses a byte: every file's content that existed
// before the undo (sha256sum, the Trash included) still exists after it. Real trees, the
// sandbox's own home Trash, trash-cli as the other program that empties it, and a transfer
// queue that really copies.

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "operations/ActivityUndo.h"
#include "operations/FileClipboard.h"
#include "browser/IslandNotices.h"
#include "operations/CopyVerification.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/PutBack.h"
#include "operations/TrashFolders.h"
#include "operations/TransferUndoStep.h"
#include "operations/UndoReport.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/Trash.h"
#include "platform/UndoManager.h"

#include "support/QtPrinters.h"
#include "support/ChildTest.h"
#include "support/RecordingIslandNotices.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace wf;
using wf::test::TempTree;
using wf::test::finish;

namespace {

/// Every path below `folder`, relative to it, as find lists them.
QStringList found(const QString &folder)
{
    const test::ProcessResult listed = test::run(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && find . -mindepth 1 | LC_ALL=C sort"), folder});
    return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
}

/// The sha256sum of every regular file below the folders, sorted: the contents, not the names.
QStringList contents(const QStringList &folders)
{
    QStringList sums;
    for (const QString &folder : folders) {
        if (!QDir(folder).exists())
            continue;
        const test::ProcessResult summed = test::run(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$0\" -type f -exec sha256sum {} + | cut -d' ' -f1"), folder});
        sums.append(QString::fromUtf8(summed.out).split(u'\n', Qt::SkipEmptyParts));
    }
    sums.sort();
    return sums;
}

/// Whether every line of `before` is in `after` as often.
bool holdsAll(QStringList after, const QStringList &before)
{
    for (const QString &line : before) {
        if (!after.removeOne(line))
            return false;
    }
    return true;
}

class UndoAfterChanges : public ::testing::Test
{
public:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        store.setString(QLatin1String(CopyVerification::kDefaultsKey), CopyVerification::rawValue(CopyVerification::Choice::never));
        store.set(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
        FileTransferService::setShared(&service);
        IslandNotices::setShared(&notices);
        platform::MailStore::setShared(&mail);
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &) { return answer; });
        platform::resetBeepCount();
        ActivityLog::clearEntries();
        trashRoot = homeTrash().root();
        ASSERT_TRUE(trashRoot.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
        QDir(trashRoot).removeRecursively();
    }
    void TearDown() override
    {
        test::drainPools();
        platform::AlertService::shared().setTestAnswerer({});
        platform::MailStore::setShared(nullptr);
        IslandNotices::setShared(nullptr);
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// The alert titles and notice titles shown since the last clear, in that order.
    QStringList shown() const
    {
        QStringList texts;
        for (const platform::Alert &alert : platform::AlertService::shared().shownAlerts())
            texts.append(alert.title);
        for (const IslandNotices::Notice &notice : notices.shown)
            texts.append(notice.title);
        return texts;
    }

    /// Below `root`: Dest holding older a.txt and b.txt, new holding newer ones, and Replace
    /// answering every collision question.
    struct Replacing {
        QString dest;
        QString from;
        QString trashFiles;
        QStringList older; ///< the contents of Dest's items
        QStringList newer; ///< the contents of new's items
        QList<QUrl> items; ///< new's items
        /// Whether Dest, new and the Trash hold just these contents.
        bool holds(const QStringList &inDest, const QStringList &inFrom, const QStringList &inTrash) const
        {
            return contents({dest}) == inDest && contents({from}) == inFrom && contents({trashFiles}) == inTrash;
        }
    };
    Replacing replacing(const QString &root = {})
    {
        store.set(CopyCollisionBehavior::settingKey, QStringLiteral("ask"));
        answer = 1; // Replace, for every name (Keep Both, Replace, Skip, Cancel)
        tree.file(root + QStringLiteral("Dest/a.txt"), "older a");
        tree.file(root + QStringLiteral("Dest/b.txt"), "older b");
        tree.file(root + QStringLiteral("new/a.txt"), "newer a");
        tree.file(root + QStringLiteral("new/b.txt"), "newer b");
        Replacing made;
        made.dest = platform::canonicalPath(tree(root + QStringLiteral("Dest")));
        made.from = platform::canonicalPath(tree(root + QStringLiteral("new")));
        made.trashFiles = trashRoot + QStringLiteral("/files");
        made.older = contents({made.dest});
        made.newer = contents({made.from});
        made.items = {platform::fileUrl(made.from + QStringLiteral("/a.txt")), platform::fileUrl(made.from + QStringLiteral("/b.txt"))};
        return made;
    }

    platform::MemoryDefaultsStore store;
    FileTransferService service{platform::TimeSource::system()};
    test::RecordingIslandNotices notices;
    TempTree tree;
    platform::FixedMailStore mail{platform::canonicalPath(tree(QStringLiteral("Mail"))), QString()};
    QString trashRoot;
    int answer = 0;
};

} // namespace

TEST_F(UndoAfterChanges, undoTellsWhatItCouldNotPutBackAndNeverLosesAByte)
{
    using Operation = std::function<void(const QString &root, platform::UndoManager &)>;
    const Operation rename = [](const QString &root, platform::UndoManager &undo) {
        ASSERT_TRUE(finish(FileOperations::rename(platform::fileUrl(root + QStringLiteral("/a.txt")), QStringLiteral("b.txt"), &undo)));
    };
    const Operation trash = [](const QString &root, platform::UndoManager &undo) {
        ASSERT_EQ(finish(FileOperations::moveToTrash({platform::fileUrl(root + QStringLiteral("/a.txt"))}, &undo,
                                                     QStringLiteral("Move to Trash"))),
                  1);
    };
    const Operation move = [](const QString &root, platform::UndoManager &undo) {
        ASSERT_EQ(finish(FileOperations::transfer({platform::fileUrl(root + QStringLiteral("/a.txt"))},
                                                  platform::fileUrl(root + QStringLiteral("/dest")), &undo, FileTransferKind::move)),
                  1);
    };
    // A folder always goes through the transfer queue: the step comes when the copy ends.
    const Operation copyFolder = [](const QString &root, platform::UndoManager &undo) {
        // Answers the items placed at once: none, the folder is queued.
        finish(FileOperations::copy({platform::fileUrl(root + QStringLiteral("/f"))}, platform::fileUrl(root + QStringLiteral("/dest")), &undo));
        ASSERT_TRUE(test::waitUntil([&] { return undo.undoCount() == 1; }, 30000)) << "the copy ended with its step";
    };
    const Operation newFolder = [](const QString &root, platform::UndoManager &undo) {
        const auto made = FileOperations::newFolder(platform::fileUrl(root), QStringLiteral("Untitled Folder"));
        ASSERT_TRUE(made);
        FileOperations::registerNewItemUndo(*made, true, &undo, undo.currentContext(), QStringLiteral("New Folder"));
    };

    const QStringList start = {"./a.txt", "./dest", "./f", "./f/x.txt", "./f/y.txt"};
    const QStringList copied = {"./a.txt", "./dest", "./dest/f", "./dest/f/x.txt", "./dest/f/y.txt", "./f", "./f/x.txt", "./f/y.txt"};
    struct Case {
        const char *name;
        Operation operation;
        QString between;      // run by sh in the tree, as another program
        int answer;           // to any question
        QStringList onDisk;   // the tree after the undo
        QStringList shownTexts;
        QString undoName;     // what is left to undo: the step when nothing of it was done
        QString redoName;
    };
    const QList<Case> cases = {
        {"rename", rename, {}, 0, start, {}, {}, "Rename"},
        {"rename, the old name taken since", rename, "echo other > a.txt", 0, {"./a.txt", "./b.txt", "./dest", "./f", "./f/x.txt", "./f/y.txt"},
         {"“a.txt” can’t be renamed back: an item named “a.txt” already exists."}, "Rename", {}},
        {"rename, renamed again since", rename, "mv b.txt c.txt", 0, {"./c.txt", "./dest", "./f", "./f/x.txt", "./f/y.txt"},
         {"“a.txt” can’t be renamed back: “b.txt” is no longer there."}, "Rename", {}},
        {"trash", trash, {}, 0, start, {}, {}, "Move to Trash"},
        {"trash, the Trash emptied since", trash, "trash-empty", 0, {"./dest", "./f", "./f/x.txt", "./f/y.txt"},
         {"“a.txt” can’t be put back: it is no longer in the Trash."}, "Move to Trash", {}},
        {"trash, the name taken since", trash, "echo other > a.txt", 0, {"./a copy.txt", "./a.txt", "./dest", "./f", "./f/x.txt", "./f/y.txt"},
         {"“a.txt” was put back as “a copy.txt”."}, {}, "Move to Trash"},
        {"move", move, {}, 0, start, {}, {}, "Move"},
        {"move, deleted since", move, "rm dest/a.txt", 0, {"./dest", "./f", "./f/x.txt", "./f/y.txt"},
         {"“a.txt” can’t be moved back: it is no longer where it was put."}, "Move", {}},
        {"move, the name taken since", move, "echo other > a.txt", 0, {"./a copy.txt", "./a.txt", "./dest", "./f", "./f/x.txt", "./f/y.txt"},
         {"“a.txt” was put back as “a copy.txt”."}, {}, "Move"},
        {"folder copy through the queue", copyFolder, {}, 0, start, {}, {}, "Copy"},
        {"copy changed since, kept", copyFolder, "echo more > dest/f/x.txt", 1, copied,
         {"“f” was changed after it was copied. Move it to the Trash anyway?"}, "Copy", {}},
        {"copy changed since, trashed", copyFolder, "echo more > dest/f/z.txt", 0, start,
         {"“f” was changed after it was copied. Move it to the Trash anyway?"}, {}, "Copy"},
        {"copy deleted since", copyFolder, "rm -r dest/f", 0, start,
         {"“f” can’t be moved to the Trash: it is no longer where it was put."}, "Copy", {}},
        {"new folder", newFolder, {}, 0, start, {}, {}, "New Folder"},
        {"new folder filled since: to the Trash", newFolder, "echo x > 'Untitled Folder/x.txt'", 0, start, {}, {}, "New Folder"},
        {"new folder removed since", newFolder, "rmdir 'Untitled Folder'", 0, start,
         {"“Untitled Folder” can’t be removed: it is no longer where it was put."}, "New Folder", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree caseTree;
        const QString root = platform::canonicalPath(caseTree.path());
        caseTree.file(QStringLiteral("a.txt"), "one\n");
        caseTree.file(QStringLiteral("f/x.txt"), "x\n");
        caseTree.file(QStringLiteral("f/y.txt"), "y\n");
        caseTree.dir(QStringLiteral("dest"));
        QDir(trashRoot).removeRecursively();
        answer = c.answer;
        platform::UndoManager undo;
        c.operation(root, undo);
        QCoreApplication::processEvents(); // the turn's group closes
        ASSERT_EQ(undo.undoCount(), 1);
        if (!c.between.isEmpty()) {
            ASSERT_EQ(test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && ") + c.between, root}).exitCode, 0);
        }
        const QStringList before = contents({root, trashRoot + QStringLiteral("/files")});
        platform::AlertService::shared().clearShown();
        notices.shown.clear();

        undo.undo();
        const bool settled = test::waitUntil([&] {
            return found(root) == c.onDisk && shown() == c.shownTexts && undo.undoActionName() == c.undoName
                && undo.redoActionName() == c.redoName;
        }, 15000);
        test::drainPools();
        QCoreApplication::processEvents();
        EXPECT_TRUE(settled);
        EXPECT_EQ(found(root), c.onDisk);
        EXPECT_EQ(shown(), c.shownTexts);
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        EXPECT_EQ(undo.redoActionName(), c.redoName);
        const QStringList after = contents({root, trashRoot + QStringLiteral("/files")});
        EXPECT_TRUE(holdsAll(after, before)) << "before: " << before.join(u' ').toStdString()
                                             << "\nafter: " << after.join(u' ').toStdString();

        // Redo does the operation again, as the redo of every other step.
        if (!c.redoName.isEmpty() && c.between.isEmpty()) {
            undo.redo();
            EXPECT_TRUE(test::waitUntil([&] { return undo.undoActionName() == c.redoName && !undo.canRedo(); }, 15000));
            test::drainPools();
            EXPECT_TRUE(holdsAll(contents({root, trashRoot + QStringLiteral("/files")}), before));
        }
    }
}

namespace {

/// The queue's operations of `kind`, as "from → to" of each item, oldest first.
QStringList queuedItems(const FileTransferService &service, FileTransferKind kind)
{
    QStringList items;
    for (const FileTransferOperation &operation : service.operations()) {
        if (operation.kind != kind || operation.isExternal)
            continue;
        for (const FileTransferItem &item : operation.items)
            items.append(platform::urlFileName(item.source) + QStringLiteral(" → ") + platform::urlFileName(item.destination));
    }
    return items;
}

/// Forgets the queue's finished operations, so that a case sees only its own.
void dismissAll(FileTransferService &service)
{
    QList<QUuid> ids;
    for (const FileTransferOperation &operation : service.operations())
        ids.append(operation.id);
    for (const QUuid &id : ids)
        service.dismiss(id);
}

dev_t deviceOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_dev : dev_t(0);
}

} // namespace

/// A move whose items go through the transfer queue (another file system, or another mount of
/// the same one, where a rename is refused) is one step like every other move: undo brings each
/// item back through the queue, to its old name or, when that was taken since, beside it; an
/// item deleted since is named in an alert; redo moves them out again. Never a byte lost.
void expectQueuedMovesUndo(UndoAfterChanges &fixture, const QString &from, const QString &to)
{
    struct Case {
        const char *name;
        QString between; // run by sh with the two folders as $1 and $2, as another program
        QStringList fromAfterUndo;
        QStringList toAfterUndo;
        QStringList shownTexts;
        QString undoName;
        QString redoName;
    };
    const QStringList start = {"./a.txt", "./f", "./f/l", "./f/x.txt", "./f/y.txt"};
    const QList<Case> cases = {
        {"moved back", {}, start, {}, {}, {}, "Move 2 Items"},
        {"the old name taken since", "echo other > \"$1/a.txt\"", {"./a copy.txt", "./a.txt", "./f", "./f/l", "./f/x.txt", "./f/y.txt"},
         {}, {"“a.txt” was put back as “a copy.txt”."}, {}, "Move 2 Items"},
        {"one deleted since", "rm \"$2/a.txt\"", {"./f", "./f/l", "./f/x.txt", "./f/y.txt"}, {},
         {"“a.txt” can’t be moved back: it is no longer where it was put."}, {}, "Move 2 Items"},
        {"all deleted since", "rm -r \"$2/a.txt\" \"$2/f\"", {}, {},
         {"2 items can’t be put back."}, "Move 2 Items", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(from).removeRecursively();
        QDir(to).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(from) && QDir().mkpath(to));
        ASSERT_EQ(test::run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                   QStringLiteral("cd \"$0\" && echo one > a.txt && mkdir f && echo x > f/x.txt "
                                                                  "&& head -c 300000 /dev/urandom > f/y.txt && ln -s x.txt f/l"),
                                                   from}).exitCode, 0);
        const QStringList sums = contents({from});
        dismissAll(fixture.service);
        platform::AlertService::shared().clearShown();
        fixture.notices.shown.clear();

        platform::UndoManager undo;
        finish(FileOperations::transfer({platform::fileUrl(from + QStringLiteral("/a.txt")), platform::fileUrl(from + QStringLiteral("/f"))},
                                        platform::fileUrl(to), &undo, FileTransferKind::move));
        ASSERT_TRUE(test::waitUntil([&] { return undo.undoCount() == 1; }, 60000)) << "the move ended with its step";
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move 2 Items"));
        EXPECT_EQ(found(from), QStringList());
        EXPECT_EQ(found(to), start);
        EXPECT_EQ(queuedItems(fixture.service, FileTransferKind::move), (QStringList{"a.txt → a.txt", "f → f"}))
            << "both went through the queue";
        EXPECT_EQ(contents({to}), sums);

        if (!c.between.isEmpty()) {
            ASSERT_EQ(test::run(QStringLiteral("sh"), {QStringLiteral("-c"), c.between, QStringLiteral("sh"), from, to}).exitCode, 0);
        }
        const QStringList before = contents({from, to});
        undo.undo();
        const bool settled = test::waitUntil([&] {
            return found(from) == c.fromAfterUndo && found(to) == c.toAfterUndo && fixture.shown() == c.shownTexts
                && undo.undoActionName() == c.undoName && undo.redoActionName() == c.redoName;
        }, 60000);
        test::drainPools();
        QCoreApplication::processEvents();
        EXPECT_TRUE(settled);
        EXPECT_EQ(found(from), c.fromAfterUndo);
        EXPECT_EQ(found(to), c.toAfterUndo);
        EXPECT_EQ(fixture.shown(), c.shownTexts);
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        EXPECT_EQ(undo.redoActionName(), c.redoName);
        EXPECT_TRUE(holdsAll(contents({from, to}), before));

        if (c.between.isEmpty()) {
            EXPECT_EQ(queuedItems(fixture.service, FileTransferKind::move).mid(2), (QStringList{"a.txt → a.txt", "f → f"}))
                << "moved back through the queue";
            undo.redo();
            EXPECT_TRUE(test::waitUntil([&] {
                return found(to) == start && found(from).isEmpty() && undo.undoActionName() == QStringLiteral("Move 2 Items");
            }, 60000));
            EXPECT_FALSE(undo.canRedo());
            EXPECT_EQ(contents({to}), sums);
        }
        test::drainPools();
    }
}

TEST_F(UndoAfterChanges, aMoveToAnotherFileSystemIsOneStepThatUndoes)
{
    // /dev/shm is a tmpfs on this kind of machine, the sandbox a disk's file system.
    QTemporaryDir other(QStringLiteral("/dev/shm/wrenfold-undo-XXXXXX"));
    if (!other.isValid())
        GTEST_SKIP() << "no /dev/shm to move to";
    const QString from = platform::canonicalPath(tree(QStringLiteral("from")));
    QDir().mkpath(from);
    if (deviceOf(from) == deviceOf(other.path()))
        GTEST_SKIP() << "/dev/shm and the sandbox are one file system here: no second file system to move to";
    expectQueuedMovesUndo(*this, from, platform::canonicalPath(other.path()) + QStringLiteral("/to"));
}

// Runs in a private mount namespace: a bind mount is another mount of the same file system,
// between which the kernel refuses a rename (EXDEV), so the move goes through the queue.
TEST_F(UndoAfterChanges, DISABLED_aMoveThroughTheQueueWithinOneFileSystemIsOneStepThatUndoes)
{
    const QString mounted = tree.dir(QStringLiteral("mounted"));
    const QString backing = tree.dir(QStringLiteral("backing"));
    ASSERT_EQ(test::run(QStringLiteral("mount"), {QStringLiteral("--bind"), backing, mounted}).exitCode, 0);
    ASSERT_EQ(deviceOf(mounted), deviceOf(tree.path()));
    expectQueuedMovesUndo(*this, platform::canonicalPath(tree(QStringLiteral("from"))),
                          platform::canonicalPath(mounted) + QStringLiteral("/to"));
}

TEST(UndoAfterChangesWithinOneFileSystem, aMoveThroughTheQueueIsOneStepThatUndoes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to bind-mount in a private mount namespace";
    if (const QString why = test::runWithPrivateMounts(
            QStringLiteral("UndoAfterChanges.DISABLED_aMoveThroughTheQueueWithinOneFileSystemIsOneStepThatUndoes"));
        !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

TEST(UndoReportTexts, nameTheItemAndWhy)
{
    using Verb = UndoReport::Verb;
    const struct {
        Verb verb;
        int code;
        QString blocking;
        QString text;
    } cases[] = {
        {Verb::renameBack, EEXIST, "a.txt", "“a.txt” can’t be renamed back: an item named “a.txt” already exists."},
        {Verb::putBack, ENOENT, {}, "“a.txt” can’t be put back: it is no longer in the Trash."},
        {Verb::moveBack, EACCES, {}, "“a.txt” can’t be moved back: Permission denied."},
        {Verb::makeFolder, ENOENT, {}, "“a.txt” can’t be made again: the folder it was in is no longer there."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UndoReport::failureText(c.verb, QStringLiteral("a.txt"), platform::PosixError::fromErrno(c.code), c.blocking), c.text);
    EXPECT_EQ(UndoReport::relocationText(QStringLiteral("a.txt"), QStringLiteral("a copy.txt")),
              QStringLiteral("“a.txt” was put back as “a copy.txt”."));
}

TEST_F(UndoAfterChanges, undoOfAReplacePutsTheReplacedItemsBackAndRedoReplacesThemAgain)
{
    const Replacing r = replacing();
    const QString &dest = r.dest;
    const QString &trashFiles = r.trashFiles;
    const auto read = [&](const char *name) {
        QFile file(dest + u'/' + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    const auto holds = [&](const QByteArray &a, const QByteArray &b) { return read("a.txt") == a && read("b.txt") == b; };
    const QStringList &older = r.older;
    const QStringList &newer = r.newer;

    platform::UndoManager undo;
    // Cloned at once or copied by the queue, as this file system allows.
    finish(FileOperations::copy(r.items, platform::fileUrl(dest), &undo));
    ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && holds("newer a", "newer b"); }, 60000));
    EXPECT_EQ(contents({trashFiles}), older) << "the replaced items wait in the Trash";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return holds("older a", "older b") && undo.canRedo(); }, 60000));
        EXPECT_EQ(found(dest), (QStringList{"./a.txt", "./b.txt"})) << "back under their own names";
        EXPECT_EQ(contents({trashFiles}), newer) << "only the copies went to the Trash";
        EXPECT_FALSE(undo.canUndo());

        undo.redo();
        ASSERT_TRUE(test::waitUntil([&] { return holds("newer a", "newer b") && undo.canUndo(); }, 60000));
        EXPECT_EQ(found(dest), (QStringList{"./a.txt", "./b.txt"}));
        EXPECT_EQ(contents({trashFiles}), older);
        EXPECT_FALSE(undo.canRedo());
    }
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().size() == 1) << "only the collision was asked about";
    test::drainPools();
}

// A cut pasted over older items with Replace: Ctrl+Z moves the items back where they came
// from and the replaced ones out of the Trash under their names; Ctrl+Shift+Z replaces them again.
TEST_F(UndoAfterChanges, undoOfACutPastedOverItemsMovesThemBackAndPutsTheReplacedItemsBack)
{
    const Replacing r = replacing();
    FileClipboard &clipboard = FileClipboard::shared();
    clipboard.cut(r.items);
    platform::UndoManager undo;
    finish(FileOperations::paste(&clipboard, platform::fileUrl(r.dest), &undo));
    ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && r.holds(r.newer, {}, r.older); }, 60000))
        << "moved over the older items, which wait in the Trash";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo() && r.holds(r.older, r.newer, {}); }, 60000));
        EXPECT_EQ(found(r.dest), (QStringList{"./a.txt", "./b.txt"})) << "back under their own names";
        EXPECT_EQ(found(r.from), (QStringList{"./a.txt", "./b.txt"}));
        EXPECT_FALSE(undo.canUndo());

        undo.redo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && r.holds(r.newer, {}, r.older); }, 60000));
        EXPECT_EQ(found(r.dest), (QStringList{"./a.txt", "./b.txt"}));
        EXPECT_FALSE(undo.canRedo());
    }
    clipboard.cancelCut();
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().size(), 1) << "only the collision was asked about";
    test::drainPools();
}

// The same from the history: the Undo of the paste's entry puts the replaced items back under
// their names once the copies went to the Trash or the moved items back, and its Redo replaces
// them again.
TEST_F(UndoAfterChanges, theHistorysUndoOfAReplacingPasteOrCutPutsTheReplacedItemsBackAndItsRedoReplacesThemAgain)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        SetUp();
        const Replacing r = replacing(cut ? QStringLiteral("cut/") : QStringLiteral("copy/"));
        FileClipboard &clipboard = FileClipboard::shared();
        if (cut) {
            clipboard.cut(r.items);
            finish(FileOperations::paste(&clipboard, platform::fileUrl(r.dest), nullptr));
        } else {
            finish(FileOperations::copy(r.items, platform::fileUrl(r.dest), nullptr));
        }
        // A copy leaves its sources; a cut takes them.
        const QStringList leftInFrom = cut ? QStringList() : r.newer;
        const ActivityKind kind = cut ? ActivityKind::move : ActivityKind::copy;
        std::optional<ActivityEntry> pasted;
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::processEvents();
            for (const ActivityEntry &entry : ActivityLog::entries()) {
                if (entry.kind == kind && entry.items.size() == 2)
                    pasted = entry;
            }
            return pasted && r.holds(r.newer, leftInFrom, r.older);
        }, 60000));

        const ActivityUndoResult undone = finish(ActivityActions::undo(*pasted));
        EXPECT_EQ(undone.count, 2);
        EXPECT_TRUE(undone.notRestored.isEmpty());
        ASSERT_TRUE(test::waitUntil([&] { return r.holds(r.older, r.newer, leftInFrom); }, 60000))
            << "the older items back in place; only the copies in the Trash";
        EXPECT_EQ(found(r.dest), (QStringList{"./a.txt", "./b.txt"})) << "under their own names";

        std::optional<ActivityEntry> stored;
        ASSERT_TRUE(test::waitUntil([&] {
            QCoreApplication::processEvents();
            stored = ActivityLog::shared().store().entry(pasted->id);
            return stored && stored->undoneBy;
        }, 60000));
        EXPECT_EQ(finish(ActivityActions::redo(*stored)), 2);
        ASSERT_TRUE(test::waitUntil([&] { return r.holds(r.newer, leftInFrom, r.older); }, 60000)) << "replaced again";
        EXPECT_EQ(found(r.dest), (QStringList{"./a.txt", "./b.txt"}));
        clipboard.cancelCut();
        test::drainPools();
    }
}

TEST_F(UndoAfterChanges, putBackIsAStepOfItsOwnThatUndoesIntoTheTrashAndRedoes)
{
    const QString item = tree.file(QStringLiteral("Box/a.txt"), "a");
    platform::UndoManager trashing;
    ASSERT_EQ(finish(FileOperations::moveToTrash({platform::fileUrl(item)}, &trashing, QStringLiteral("Move to Trash"))), 1);
    const QString inTrash = trashRoot + QStringLiteral("/files/a.txt");
    ASSERT_TRUE(QFileInfo::exists(inTrash));

    platform::UndoManager undo;
    EXPECT_EQ(finish(putBack({platform::fileUrl(inTrash)}, &undo)), 1);
    QCoreApplication::processEvents(); // the undo manager closes the turn's group
    EXPECT_TRUE(QFileInfo::exists(item));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Put Back"));

    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(item) && QFileInfo::exists(inTrash) && undo.canRedo(); }, 60000))
        << "back in the Trash";
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Put Back"));
    undo.redo();
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(item) && undo.canUndo(); }, 60000)) << "out again";
    EXPECT_FALSE(QFileInfo::exists(inTrash));
    test::drainPools();
}
