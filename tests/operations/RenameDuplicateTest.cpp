// Renaming in place and duplicating beside itself, on real temporary trees: names that would
// leave the folder, names taken, mail storage, panes that follow, the entries, undo and redo
// through the Trash, and a duplicate that fails half-way as another user.

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/IslandNotices.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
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
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace wf;
using wf::test::TempTree;
using wf::test::finish;
using wf::test::found;
using wf::test::sameBytes;
using wf::test::trashList;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

/// The entries of `kind`, each as its items' "from>to" relative to `root`.
QList<QStringList> entriesOf(ActivityKind kind, const QString &root)
{
    QList<QStringList> entries;
    for (const ActivityEntry &entry : ActivityLog::entries()) {
        if (entry.kind != kind)
            continue;
        QStringList items;
        for (const ActivityItem &item : entry.items)
            items.append(item.from.value_or(QString()).remove(root) + u'>' + item.to.value_or(QString()).remove(root));
        entries.append(items);
    }
    return entries;
}

class RenameAndDuplicate : public test::IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        ActivityLog::clearEntries();
    }
    void TearDown() override
    {
        test::drainPools();
        platform::AlertService::shared().setTestAnswerer({});
        IdleQueueTest::TearDown();
    }


    std::expected<QUrl, platform::PosixError> rename(const QString &relative, const QString &name,
                                                     platform::UndoManager *undo)
    {
        auto renamed = finish(FileOperations::rename(url(relative), name, undo));
        QCoreApplication::processEvents(); // the undo manager closes the turn's group
        return renamed;
    }
    std::expected<QUrl, QString> duplicate(const QString &relative, platform::UndoManager *undo)
    {
        auto copied = finish(FileOperations::duplicate(url(relative), undo));
        QCoreApplication::processEvents();
        return copied;
    }

    platform::FixedMailStore mail{platform::canonicalPath(tree(QStringLiteral("Mail"))), QString()};
};

} // namespace

TEST_F(RenameAndDuplicate, renameInPlaceNeverReplacesAndRefusesNamesThatLeaveTheFolder)
{
    struct Case {
        const char *name;
        QString item;
        QString newName;
        int error;          // 0 for a rename that happens
        QStringList after;  // find of the tree afterwards; empty: unchanged
    } cases[] = {
        {"plain", "box/a.txt", "b.txt", 0, {"./Mail", "./box", "./box/b.txt", "./box/taken.txt"}},
        {"letter case only", "box/a.txt", "A.txt", 0, {"./Mail", "./box", "./box/A.txt", "./box/taken.txt"}},
        {"a colon is an ordinary character", "box/a.txt", "a:1.txt", 0, {"./Mail", "./box", "./box/a:1.txt", "./box/taken.txt"}},
        {"onto an existing name", "box/a.txt", "taken.txt", EEXIST, {}},
        {"a slash would move it elsewhere", "box/a.txt", "../a.txt", EINVAL, {}},
        {"a/b", "box/a.txt", "a/b", EINVAL, {}},
        {"the folder itself", "box/a.txt", ".", EINVAL, {}},
        {"its parent", "box/a.txt", "..", EINVAL, {}},
        {"empty", "box/a.txt", "", EINVAL, {}},
        {"a NUL cuts the path short", "box/a.txt", QStringLiteral("b") + QChar(0) + QStringLiteral("x"), EINVAL, {}},
        {"mail storage", "Mail/V10/m.eml", "n.eml", EACCES, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &entry : QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden))
            ASSERT_EQ(test::run(QStringLiteral("rm"), {QStringLiteral("-rf"), at(entry)}).exitCode, 0);
        tree.file(QStringLiteral("box/a.txt"), "mine");
        tree.file(QStringLiteral("box/taken.txt"), "theirs");
        if (QString(c.item).startsWith(QLatin1String("Mail")))
            tree.file(c.item, "mail");
        else
            tree.dir(QStringLiteral("Mail"));
        ActivityLog::clearEntries();
        const QStringList before = found(root);
        const TempTree spare;
        const QString keptCopy = spare.file(QStringLiteral("a.txt"), "mine");
        platform::UndoManager undo;
        const auto renamed = rename(c.item, c.newName, &undo);
        EXPECT_EQ(found(root), c.after.isEmpty() ? before : c.after);
        if (c.error == 0) {
            ASSERT_TRUE(renamed.has_value()) << qPrintable(renamed.error().description);
            EXPECT_EQ(*renamed, url(QStringLiteral("box/") + c.newName));
            EXPECT_EQ(entriesOf(ActivityKind::rename, root),
                      (QList<QStringList>{{QStringLiteral("/box/a.txt>/box/") + c.newName}}));
            EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename"));
        } else {
            ASSERT_FALSE(renamed.has_value());
            EXPECT_EQ(renamed.error().code, c.error);
            EXPECT_TRUE(entriesOf(ActivityKind::rename, root).isEmpty());
            EXPECT_FALSE(undo.canUndo());
            // Both files as they were, byte for byte.
            EXPECT_TRUE(sameBytes(at(QStringLiteral("box/a.txt")), keptCopy));
            EXPECT_EQ(test::run(QStringLiteral("cat"), {at(QStringLiteral("box/taken.txt"))}).out, QByteArray("theirs"));
        }
    }
}

TEST_F(RenameAndDuplicate, renameItemChangesOnlyTheName)
{
    tree.file(QStringLiteral("box/a.txt"), "mine");
    const auto renamed = finish(FileOperations::renameItem(url(QStringLiteral("box/a.txt")), QStringLiteral("b.txt")));
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(*renamed, url(QStringLiteral("box/b.txt")));
    EXPECT_EQ(found(root), (QStringList{"./box", "./box/b.txt"}));
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(RenameAndDuplicate, aPaneShowingARenamedFolderFollowsIt)
{
    tree.dir(QStringLiteral("Photos/2024/May"));
    BrowserState inside(url(QStringLiteral("Photos/2024/May")));
    BrowserState shown(url(QStringLiteral("Photos")));
    BrowserState elsewhere(url(QStringLiteral("Mail")));
    const auto renamed = rename(QStringLiteral("Photos"), QStringLiteral("Pictures"), nullptr);
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(inside.currentURL(), url(QStringLiteral("Pictures/2024/May")));
    EXPECT_EQ(shown.currentURL(), url(QStringLiteral("Pictures")));
    EXPECT_EQ(elsewhere.currentURL(), url(QStringLiteral("Mail")));
}

TEST_F(RenameAndDuplicate, undoRenamesBackAndRedoRenamesAgain)
{
    tree.file(QStringLiteral("box/a.txt"), "mine");
    platform::UndoManager undo;
    ASSERT_TRUE(rename(QStringLiteral("box/a.txt"), QStringLiteral("b.txt"), &undo).has_value());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename"));
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
        EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("box/a.txt"))));
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("box/b.txt"))));
        EXPECT_EQ(undo.redoActionName(), QStringLiteral("Rename"));
        undo.redo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && !undo.canRedo(); }));
        EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("box/b.txt"))));
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("box/a.txt"))));
    }
}

TEST_F(RenameAndDuplicate, undoOfARenameWhoseOldNameWasTakenChangesNothing)
{
    tree.file(QStringLiteral("box/a.txt"), "mine");
    platform::UndoManager undo;
    ASSERT_TRUE(rename(QStringLiteral("box/a.txt"), QStringLiteral("b.txt"), &undo).has_value());
    tree.file(QStringLiteral("box/a.txt"), "newcomer");
    undo.undo();
    test::drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(test::run(QStringLiteral("cat"), {at(QStringLiteral("box/a.txt"))}).out, QByteArray("newcomer"));
    EXPECT_EQ(test::run(QStringLiteral("cat"), {at(QStringLiteral("box/b.txt"))}).out, QByteArray("mine"));
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(RenameAndDuplicate, duplicatesTakeCopyNamesAndNeverThePlainOne)
{
    tree.file(QStringLiteral("box/report.pdf"), "pdf");
    tree.file(QStringLiteral("box/Site.old/index.html"), "<p>");
    tree.symlink(QStringLiteral("box/link"), QStringLiteral("report.pdf"));
    struct Case {
        const char *item;
        const char *first;
        const char *second;
    } cases[] = {
        {"box/report.pdf", "box/report copy.pdf", "box/report copy 2.pdf"},
        {"box/Site.old", "box/Site.old copy", "box/Site.old copy 2"},
        {"box/link", "box/link copy", "box/link copy 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        for (const char *expected : {c.first, c.second}) {
            const auto copy = duplicate(QString::fromUtf8(c.item), nullptr);
            ASSERT_TRUE(copy.has_value()) << qPrintable(copy.error());
            EXPECT_EQ(*copy, url(QString::fromUtf8(expected)));
        }
    }
    EXPECT_EQ(found(at(QStringLiteral("box"))),
              (QStringList{"./Site.old", "./Site.old copy", "./Site.old copy 2", "./Site.old copy 2/index.html",
                           "./Site.old copy/index.html", "./Site.old/index.html", "./link", "./link copy", "./link copy 2",
                           "./report copy 2.pdf", "./report copy.pdf", "./report.pdf"}));
    EXPECT_TRUE(sameBytes(at(QStringLiteral("box/report.pdf")), at(QStringLiteral("box/report copy 2.pdf"))));
    EXPECT_EQ(QFileInfo(at(QStringLiteral("box/link copy"))).symLinkTarget(), at(QStringLiteral("box/report.pdf")));
    EXPECT_EQ(entriesOf(ActivityKind::duplicate, root).size(), 6);
    EXPECT_EQ(entriesOf(ActivityKind::duplicate, root).first(), (QStringList{"/box/report.pdf>/box/report copy.pdf"}));

    // Mail storage is refused as a rename is: nothing is copied.
    tree.file(QStringLiteral("Mail/V10/m.eml"), "mail");
    EXPECT_FALSE(duplicate(QStringLiteral("Mail/V10/m.eml"), nullptr).has_value());
    EXPECT_EQ(found(at(QStringLiteral("Mail"))), (QStringList{"./V10", "./V10/m.eml"}));
}

TEST_F(RenameAndDuplicate, aDuplicateOfALongestNameIsShortenedToFitKeepingTheMarkAndTheExtension)
{
    const QString longest = QString(251, u'L') + QStringLiteral(".txt"); // 255 bytes
    const QString widest = QString(126, QChar(0x00E9)) + QStringLiteral(".md"); // 255 bytes, 2 a character
    tree.file(QStringLiteral("long/") + longest, "long");
    tree.file(QStringLiteral("long/") + widest, "wide");
    struct Case {
        QString item;
        QString first;
        QString second;
    } cases[] = {
        {longest, QString(246, u'L') + QStringLiteral(" copy.txt"), QString(244, u'L') + QStringLiteral(" copy 2.txt")},
        // A stem of two-byte characters loses whole characters, never half of one.
        {widest, QString(123, QChar(0x00E9)) + QStringLiteral(" copy.md"), QString(122, QChar(0x00E9)) + QStringLiteral(" copy 2.md")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.left(8).toStdString());
        for (const QString &expected : {c.first, c.second}) {
            ASSERT_LE(expected.toUtf8().size(), 255);
            const auto copy = duplicate(QStringLiteral("long/") + c.item, nullptr);
            ASSERT_TRUE(copy.has_value()) << qPrintable(copy.error());
            EXPECT_EQ(*copy, url(QStringLiteral("long/") + expected));
            EXPECT_TRUE(sameBytes(at(QStringLiteral("long/") + c.item), at(QStringLiteral("long/") + expected)));
        }
    }
}

TEST_F(RenameAndDuplicate, undoTrashesTheCopyAndRedoBringsItBack)
{
    if (!test::hasProgram(QStringLiteral("trash-list")))
        GTEST_SKIP() << "trash-list (trash-cli) is not installed";
    tree.file(QStringLiteral("box/report.pdf"), "pdf");
    platform::UndoManager undo;
    ASSERT_TRUE(duplicate(QStringLiteral("box/report.pdf"), &undo).has_value());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Duplicate"));
    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }, 15000));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("box/report copy.pdf"))));
    EXPECT_TRUE(trashList().contains(at(QStringLiteral("box/report copy.pdf"))));
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Duplicate"));
    undo.redo();
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(at(QStringLiteral("box/report copy.pdf"))); }, 15000));
    EXPECT_TRUE(sameBytes(at(QStringLiteral("box/report.pdf")), at(QStringLiteral("box/report copy.pdf"))));
}

TEST(RenameAndDuplicatePermissions, aDuplicateThatCannotReadEverythingLeavesNoCopy)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString folder = nobody.folder() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Site/pages")));
    for (const char *file : {"/Site/a.html", "/Site/pages/b.html", "/Site/pages/secret.txt"}) {
        QFile out(folder + QString::fromUtf8(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    ASSERT_EQ(test::run(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), folder}).exitCode, 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder + QStringLiteral("/Site/pages/secret.txt")).constData(), 0), 0);
    const QStringList before = found(folder);
    const test::ProcessResult child = nobody.runSelf({"--gtest_filter=RenameAndDuplicateAsNobody.Child"},
                                                     {{"WF_DUPLICATE_NOBODY_FOLDER", folder}});
    ASSERT_TRUE(child.finished) << "the child hung";
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    EXPECT_EQ(found(folder), before) << "no copy, partial or hidden, is left";
}

TEST(RenameAndDuplicateAsNobody, Child)
{
    const QString folder = qEnvironmentVariable("WF_DUPLICATE_NOBODY_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as another user, started by RenameAndDuplicatePermissions";
    ASSERT_NE(::geteuid(), 0u);
    const auto copy = finish(FileOperations::duplicate(local(folder + QStringLiteral("/Site")), nullptr));
    EXPECT_FALSE(copy.has_value());
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
}

TEST_F(RenameAndDuplicate, recordsAndRevertOfRenameBatches)
{
    using Applied = FileOperations::AppliedRename;
    // Plans differ by the letter case of their names.
    const FileOperations::RenamePlan lower{url(QStringLiteral("x")), QStringLiteral("a.txt")};
    EXPECT_EQ(lower, (FileOperations::RenamePlan{url(QStringLiteral("x")), QStringLiteral("a.txt")}));
    EXPECT_NE(lower, (FileOperations::RenamePlan{url(QStringLiteral("x")), QStringLiteral("A.txt")}));

    struct Case {
        const char *name;
        QList<Applied> applied;
        QList<QStringList> renameEntries;
        QList<QStringList> batchEntries;
    } cases[] = {
        {"none", {}, {}, {}},
        {"one", {{url(QStringLiteral("a")), url(QStringLiteral("a2"))}}, {{"/a>/a2"}}, {}},
        {"two", {{url(QStringLiteral("a")), url(QStringLiteral("a2"))}, {url(QStringLiteral("b")), url(QStringLiteral("b2"))}}, {},
         {{"/a>/a2", "/b>/b2"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        FileOperations::recordRenames(c.applied);
        EXPECT_EQ(entriesOf(ActivityKind::rename, root), c.renameEntries);
        EXPECT_EQ(entriesOf(ActivityKind::batchRename, root), c.batchEntries);
        QStringList names;
        for (const ActivityEntry &entry : ActivityLog::entries()) {
            for (const ActivityItem &item : entry.items)
                names << item.name;
        }
        QStringList newNames;
        for (const Applied &rename : c.applied)
            newNames << rename.renamed.fileName();
        EXPECT_EQ(names, newNames) << "each item is named by its new name";
    }

    // Inside an open group the entry waits for the group.
    ActivityLog::clearEntries();
    std::function<QCoro::Task<>()> body = [&]() -> QCoro::Task<> {
        FileOperations::recordRenames({{url(QStringLiteral("a")), url(QStringLiteral("a2"))}});
        EXPECT_TRUE(ActivityLog::entries().isEmpty()) << "drafted, not recorded yet";
        co_return;
    };
    finish([](std::function<QCoro::Task<>()> grouped) -> QCoro::Task<bool> {
        QCoro::Task<> running = ActivityLog::grouping(std::move(grouped));
        co_await std::move(running);
        co_return true;
    }(body));
    EXPECT_EQ(entriesOf(ActivityKind::rename, root), (QList<QStringList>{{"/a>/a2"}}));

    // The revert walks back from the last rename, never over a newcomer.
    tree.file(QStringLiteral("a2"), "a");
    tree.file(QStringLiteral("b2"), "b");
    tree.file(QStringLiteral("c2"), "c");
    tree.file(QStringLiteral("b"), "newcomer");
    const TempTree spare;
    const QString keptB = spare.file(QStringLiteral("b2"), "b");
    ActivityLog::clearEntries();
    finish([](QList<Applied> applied) -> QCoro::Task<bool> {
        QCoro::Task<> reverting = FileOperations::revertRenames(applied);
        co_await std::move(reverting);
        co_return true;
    }({{url(QStringLiteral("a")), url(QStringLiteral("a2"))},
       {url(QStringLiteral("b")), url(QStringLiteral("b2"))},
       {url(QStringLiteral("c")), url(QStringLiteral("c2"))}}));
    EXPECT_EQ(found(root), (QStringList{"./a", "./b", "./b2", "./c"}));
    EXPECT_TRUE(sameBytes(at(QStringLiteral("b2")), keptB));
    EXPECT_EQ(test::run(QStringLiteral("cat"), {at(QStringLiteral("b"))}).out, QByteArray("newcomer"));
    EXPECT_EQ(entriesOf(ActivityKind::batchRename, root), (QList<QStringList>{{"/a2>/a", "/c2>/c"}}));

    // A chain comes undone only from its end: [p→q, o→p] needs q back to p before p goes to o.
    const TempTree chain;
    const QString links = platform::canonicalPath(chain.path());
    chain.file(QStringLiteral("p"), "was o");
    chain.file(QStringLiteral("q"), "was p");
    const auto link = [&](const char *name) { return local(links + u'/' + QString::fromUtf8(name)); };
    finish([](QList<Applied> applied) -> QCoro::Task<bool> {
        QCoro::Task<> reverting = FileOperations::revertRenames(applied);
        co_await std::move(reverting);
        co_return true;
    }({{link("p"), link("q")}, {link("o"), link("p")}}));
    EXPECT_EQ(found(links), (QStringList{"./o", "./p"}));
    EXPECT_EQ(test::run(QStringLiteral("cat"), {links + QStringLiteral("/o")}).out, QByteArray("was o"));
    EXPECT_EQ(test::run(QStringLiteral("cat"), {links + QStringLiteral("/p")}).out, QByteArray("was p"));
}

TEST_F(RenameAndDuplicate, aBatchStopsAtItsFirstFailureAndUndoesAsOne)
{
    for (const char *name : {"two", "three", "four", "five"})
        tree.file(QStringLiteral("box/") + QString::fromUtf8(name), name);
    tree.file(QStringLiteral("box/three-new"), "in the way");
    tree.dir(QStringLiteral("box/one/inner")); // a folder: "one" is renamed with a pane inside
    BrowserState inside(url(QStringLiteral("box/one/inner")));
    QList<FileOperations::RenamePlan> plans;
    for (const char *name : {"one", "two", "three", "four", "five"})
        plans.append({url(QStringLiteral("box/") + QString::fromUtf8(name)), QString::fromUtf8(name) + QStringLiteral("-new")});
    plans.prepend({url(QStringLiteral("box/two")), QStringLiteral("two")}); // the same name: skipped
    plans.prepend({url(QStringLiteral("box/four")), QString()});             // no name: skipped

    const FileOperations::BatchRenameOutcome outcome = finish(FileOperations::applyRenames(plans));
    EXPECT_EQ(found(at(QStringLiteral("box"))),
              (QStringList{"./five", "./four", "./one-new", "./one-new/inner", "./three", "./three-new", "./two-new"}));
    ASSERT_EQ(outcome.applied.size(), 2);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->first, url(QStringLiteral("box/three")));
    EXPECT_EQ(outcome.failure->second.code, EEXIST);
    EXPECT_EQ(entriesOf(ActivityKind::batchRename, root),
              (QList<QStringList>{{"/box/one>/box/one-new", "/box/two>/box/two-new"}}));
    EXPECT_EQ(inside.currentURL(), url(QStringLiteral("box/one-new/inner")));

    platform::UndoManager undo;
    FileOperations::registerRenameUndo(outcome.applied, &undo);
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename 2 Items"));
    FileOperations::registerRenameUndo({}, &undo);
    FileOperations::registerRenameUndo(outcome.applied, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.undoCount(), 1) << "nothing for no renames";

    // One old name was taken meanwhile: only the other item moves back.
    tree.file(QStringLiteral("box/two"), "newcomer");
    ActivityLog::clearEntries();
    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
    EXPECT_EQ(found(at(QStringLiteral("box"))),
              (QStringList{"./five", "./four", "./one", "./one/inner", "./three", "./three-new", "./two", "./two-new"}));
    EXPECT_EQ(entriesOf(ActivityKind::rename, root), (QList<QStringList>{{"/box/one-new>/box/one"}}));
    EXPECT_EQ(inside.currentURL(), url(QStringLiteral("box/one/inner")));
    EXPECT_EQ(undo.redoCount(), 1);
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Rename")) << "named after the one rename that moved back";

    // Redo renames forth only what moved back, and its undo keeps that name.
    undo.redo();
    ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && !undo.canRedo(); }));
    EXPECT_EQ(found(at(QStringLiteral("box"))),
              (QStringList{"./five", "./four", "./one-new", "./one-new/inner", "./three", "./three-new", "./two", "./two-new"}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename"));
    EXPECT_EQ(inside.currentURL(), url(QStringLiteral("box/one-new/inner")));
}

TEST_F(RenameAndDuplicate, undoOfABatchNamesItsRedoAfterWhatMovedBack)
{
    const struct {
        const char *name;
        QStringList takenMeanwhile;
        QStringList after;
        QList<QStringList> batchEntries;
        QString redoName;
    } cases[] = {
        {"all move back", {}, {"./a", "./b", "./c"}, {{"/a2>/a", "/b2>/b", "/c2>/c"}}, QStringLiteral("Rename 3 Items")},
        {"the middle one's old name is taken", {"b"}, {"./a", "./b", "./b2", "./c"}, {{"/a2>/a", "/c2>/c"}},
         QStringLiteral("Rename 2 Items")},
        {"two old names are taken", {"a", "c"}, {"./a", "./a2", "./b", "./c", "./c2"}, {}, QStringLiteral("Rename")},
        {"nothing moves back", {"a", "b", "c"}, {"./a", "./a2", "./b", "./b2", "./c", "./c2"}, {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TempTree batch;
        const QString folder = platform::canonicalPath(batch.path());
        const auto in = [&](const char *name) { return local(folder + u'/' + QString::fromUtf8(name)); };
        for (const char *name : {"a", "b", "c"})
            batch.file(QString::fromUtf8(name), name);
        const FileOperations::BatchRenameOutcome outcome = finish(FileOperations::applyRenames(
            {{in("a"), QStringLiteral("a2")}, {in("b"), QStringLiteral("b2")}, {in("c"), QStringLiteral("c2")}}));
        ASSERT_EQ(outcome.applied.size(), 3);
        platform::UndoManager undo;
        FileOperations::registerRenameUndo(outcome.applied, &undo);
        QCoreApplication::processEvents();
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename 3 Items"));
        for (const QString &name : c.takenMeanwhile)
            batch.file(name, "newcomer");

        ActivityLog::clearEntries();
        undo.undo();
        if (!c.redoName.isEmpty()) {
            ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
        }
        for (int turn = 0; turn < 8; ++turn) { // one pool move and one resumption per item
            test::drainPools();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(found(folder), c.after);
        EXPECT_EQ(entriesOf(ActivityKind::batchRename, folder), c.batchEntries);
        EXPECT_EQ(undo.canRedo(), !c.redoName.isEmpty());
        EXPECT_EQ(undo.redoActionName(), c.redoName);
        for (const QString &name : c.takenMeanwhile)
            EXPECT_EQ(test::run(QStringLiteral("cat"), {folder + u'/' + name}).out, QByteArray("newcomer"));
    }
}
