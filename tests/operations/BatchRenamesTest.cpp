// Renaming many items as one batch on real folders: names that chain and swap, a batch that
// stops half-way without losing an item, names refused before anything moves, bytes that are not
// UTF-8, a volume that ignores letter case, the pass journal, and the undo and revert of batches.

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "operations/FileOperations.h"
#include "platform/AlertService.h"
#include "platform/FileFlags.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/RulesPassJournal.h"

#include "FileTreeOracles.h"
#include "IdleQueueServices.h"
#include "support/FatVolume.h"
#include "support/QtPrinters.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using wf::test::finish;
using wf::test::sameBytes;
using wf::test::TempTree;

namespace {

using Plans = QList<std::pair<QString, QString>>; // (current name, new name)

/// The names in `folder` as find prints them, sorted bytewise.
QStringList namesIn(const QString &folder)
{
    const test::ProcessResult listed = test::run(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("find \"$0\" -mindepth 1 -maxdepth 1 -printf '%f\\n' | LC_ALL=C sort"), folder});
    return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
}

QString nameOf(const QUrl &url) { return platform::lastPathComponent(platform::localPathOrEmpty(url)); }

bool isParkingName(const QString &name);
QString shown(const QString &name);

/// Each applied rename as "old>new" by name, a temporary name written "wrenfold-rename-…".
QStringList appliedNames(const QList<FileOperations::AppliedRename> &applied)
{
    QStringList out;
    for (const FileOperations::AppliedRename &rename : applied)
        out.append(nameOf(rename.original) + u'>' + shown(nameOf(rename.renamed)));
    return out;
}

bool isParkingName(const QString &name) { return name.startsWith(QLatin1String("wrenfold-rename-")); }

/// A temporary name written "wrenfold-rename-…" with its extension; any other as it is.
QString shown(const QString &name)
{
    if (!isParkingName(name))
        return name;
    const qsizetype dot = name.indexOf(u'.');
    return QStringLiteral("wrenfold-rename-…") + (dot > 0 ? name.mid(dot) : QString());
}

QStringList withParkingShown(QStringList names)
{
    for (QString &name : names)
        name = shown(name);
    return names;
}

QCoro::Task<bool> reverted(QList<FileOperations::AppliedRename> applied)
{
    QCoro::Task<> reverting = FileOperations::revertRenames(applied);
    co_await std::move(reverting);
    co_return true;
}

class BatchRenames : public test::IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            alerts.append(alert.title + u'\n' + alert.message);
            return 0;
        });
        ActivityLog::clearEntries();
        folder = tree.dir(QStringLiteral("box"));
    }
    void TearDown() override
    {
        FileOperations::setBeforeRenameForTesting({});
        test::drainPools();
        platform::AlertService::shared().setTestAnswerer({});
        IdleQueueTest::TearDown();
    }

    /// Files named after themselves in the box, and a copy of each outside it to compare with.
    void make(const QStringList &names)
    {
        for (const QString &name : names) {
            tree.file(QStringLiteral("box/") + name, name.toUtf8());
            originals.file(name, name.toUtf8());
        }
    }
    /// Whether the item first named `was` now sits at `now`, byte for byte.
    bool holds(const QString &now, const QString &was) const { return sameBytes(in(now), originals(was)); }
    QString in(const QString &name) const { return platform::canonicalPath(folder) + u'/' + name; }
    QList<FileOperations::RenamePlan> plansOf(const Plans &plans) const
    {
        QList<FileOperations::RenamePlan> out;
        for (const auto &[from, to] : plans)
            out.append({platform::fileUrl(in(from)), to});
        return out;
    }
    FileOperations::BatchRenameOutcome apply(const Plans &plans) { return finish(FileOperations::applyRenames(plansOf(plans))); }
    QList<QStringList> batchEntries() const
    {
        QList<QStringList> out;
        for (const ActivityEntry &entry : ActivityLog::entries()) {
            QStringList items;
            for (const ActivityItem &item : entry.items)
                items.append(platform::lastPathComponent(item.from.value_or(QString())) + u'>' + platform::lastPathComponent(item.to.value_or(QString())));
            out.append(items);
        }
        return out;
    }

    QString folder;
    TempTree originals;
    QStringList alerts;
};

} // namespace

TEST_F(BatchRenames, NamesChainAndSwapAndNothingIsEverReplaced)
{
    const QString tooLong(256, u'n');
    struct Case {
        const char *name;
        QStringList files;
        Plans plans;
        QStringList after;        // the folder's names afterwards
        QStringList applied;      // "old>new", in the order done
        QList<std::pair<QString, QString>> contents; // (name now, name it had)
        const char *failed = nullptr;
        int error = 0;
    } cases[] = {
        {"a plain batch of five", {"a", "b", "c", "d", "e"},
         {{"a", "a1"}, {"b", "b1"}, {"c", "c1"}, {"d", "d1"}, {"e", "e1"}},
         {"a1", "b1", "c1", "d1", "e1"}, {"a>a1", "b>b1", "c>c1", "d>d1", "e>e1"},
         {{"a1", "a"}, {"b1", "b"}, {"c1", "c"}, {"d1", "d"}, {"e1", "e"}}},
        {"a swap", {"a.txt", "b.txt"}, {{"a.txt", "b.txt"}, {"b.txt", "a.txt"}},
         {"a.txt", "b.txt"}, {"b.txt>a.txt", "a.txt>b.txt"}, {{"a.txt", "b.txt"}, {"b.txt", "a.txt"}}},
        {"a 3-cycle", {"a", "b", "c"}, {{"a", "b"}, {"b", "c"}, {"c", "a"}},
         {"a", "b", "c"}, {"c>a", "b>c", "a>b"}, {{"b", "a"}, {"c", "b"}, {"a", "c"}}},
        {"a shift given forward", {"01.jpg", "02.jpg", "03.jpg", "04.jpg", "05.jpg"},
         {{"01.jpg", "02.jpg"}, {"02.jpg", "03.jpg"}, {"03.jpg", "04.jpg"}, {"04.jpg", "05.jpg"}, {"05.jpg", "06.jpg"}},
         {"02.jpg", "03.jpg", "04.jpg", "05.jpg", "06.jpg"},
         {"05.jpg>06.jpg", "04.jpg>05.jpg", "03.jpg>04.jpg", "02.jpg>03.jpg", "01.jpg>02.jpg"},
         {{"02.jpg", "01.jpg"}, {"03.jpg", "02.jpg"}, {"06.jpg", "05.jpg"}}},
        {"a name held outside the batch stops it there", {"a", "b", "c", "held"},
         {{"a", "a2"}, {"b", "held"}, {"c", "c2"}},
         {"a2", "b", "c", "held"}, {"a>a2"}, {{"a2", "a"}, {"b", "b"}, {"held", "held"}, {"c", "c"}}, "b", EEXIST},
        {"a slash in the last name: nothing moves", {"a", "b"}, {{"a", "a2"}, {"b", "x/y"}}, {"a", "b"}, {}, {{"a", "a"}}, "b", EINVAL},
        {"the parent: nothing moves", {"a", "b"}, {{"a", "a2"}, {"b", ".."}}, {"a", "b"}, {}, {{"a", "a"}}, "b", EINVAL},
        {"a NUL: nothing moves", {"a", "b"}, {{"a", "a2"}, {"b", QStringLiteral("b") + QChar(0)}}, {"a", "b"}, {}, {}, "b", EINVAL},
        {"256 bytes: nothing moves", {"a", "b"}, {{"a", "a2"}, {"b", tooLong}}, {"a", "b"}, {}, {}, "b", ENAMETOOLONG},
        {"255 bytes of two-byte letters and one more", {"a", "b"}, {{"a", "a2"}, {"b", QString(128, QChar(0xE9))}},
         {"a", "b"}, {}, {}, "b", ENAMETOOLONG},
        {"empty and unchanged names are skipped", {"a", "b"}, {{"a", ""}, {"b", "b"}, {"a", "c"}}, {"b", "c"}, {"a>c"}, {{"c", "a"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("rm -rf \"$0\"/* \"$1\"/*"), folder, originals.path()});
        make(c.files);
        ActivityLog::clearEntries();
        const FileOperations::BatchRenameOutcome outcome = apply(c.plans);
        EXPECT_EQ(namesIn(folder), c.after);
        EXPECT_EQ(appliedNames(outcome.applied), c.applied);
        for (const auto &[now, was] : c.contents)
            EXPECT_TRUE(holds(now, was)) << qPrintable(now) << " holds " << qPrintable(was);
        ASSERT_EQ(outcome.failure.has_value(), c.failed != nullptr);
        if (c.failed) {
            EXPECT_EQ(nameOf(outcome.failure->first), QString::fromUtf8(c.failed));
            EXPECT_EQ(outcome.failure->second.code, c.error);
        }
        // One entry for what moved, none for nothing.
        if (c.applied.isEmpty())
            EXPECT_TRUE(ActivityLog::entries().isEmpty());
        else
            EXPECT_EQ(batchEntries(), QList<QStringList>{c.applied});
    }
}

TEST_F(BatchRenames, AFailureInsideACycleBringsTheParkedItemHome)
{
    // The cycle a → b → c → a parks "a", then "c" goes to "a" and fails. A file made at a
    // target of a cycle always sits where the parked item would go home, so the way home is
    // kept free by a locked "c" instead (last: not every file system locks files).
    struct Case {
        const char *name;
        bool newcomerAtTheWayBack; // else "c" is locked, and its way there stays free
        QStringList after;
        QStringList applied;
        int error;
    } cases[] = {
        {"a newcomer took the way back", true, {"a", "b", "c", "wrenfold-rename-…"}, {"a>wrenfold-rename-…"}, EEXIST},
        {"the way back is free", false, {"a", "b", "c"}, {}, EPERM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("rm -rf \"$0\"/* \"$1\"/*"), folder, originals.path()});
        make({"a", "b", "c"});
        const QString locked = in(QStringLiteral("c"));
        if (!c.newcomerAtTheWayBack && !platform::FileFlags::shared().setImmutable(*platform::nativePath(locked), true))
            GTEST_SKIP() << "the temporary folder's file system has no immutable attribute";
        const auto unlock = qScopeGuard([&] { platform::FileFlags::shared().setImmutable(*platform::nativePath(locked), false); });
        QStringList tried;
        FileOperations::setBeforeRenameForTesting([&](const QString &from, const QString &to) {
            tried.append(shown(platform::lastPathComponent(from)) + u'>' + shown(platform::lastPathComponent(to)));
            if (c.newcomerAtTheWayBack && from == locked)
                tree.file(QStringLiteral("box/a"), "newcomer");
        });
        const FileOperations::BatchRenameOutcome outcome = apply({{"a", "b"}, {"b", "c"}, {"c", "a"}});
        FileOperations::setBeforeRenameForTesting({});
        EXPECT_EQ(withParkingShown(namesIn(folder)), c.after);
        EXPECT_EQ(appliedNames(outcome.applied), c.applied);
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(nameOf(outcome.failure->first), QStringLiteral("c"));
        EXPECT_EQ(outcome.failure->second.code, c.error);
        EXPECT_TRUE(holds(QStringLiteral("b"), QStringLiteral("b")));
        EXPECT_TRUE(holds(QStringLiteral("c"), QStringLiteral("c")));
        if (c.newcomerAtTheWayBack) {
            EXPECT_EQ(test::run(QStringLiteral("cat"), {in(QStringLiteral("a"))}).out, QByteArray("newcomer"));
            EXPECT_TRUE(sameBytes(platform::localPathOrEmpty(outcome.applied.first().renamed), originals(QStringLiteral("a"))));
            EXPECT_EQ(tried, (QStringList{"a>wrenfold-rename-…", "c>a", "wrenfold-rename-…>a"}));
        } else {
            EXPECT_TRUE(holds(QStringLiteral("a"), QStringLiteral("a")));
            EXPECT_EQ(tried, (QStringList{"a>wrenfold-rename-…", "c>a", "wrenfold-rename-…>a"})) << "the way home is the last";
        }
    }
}

TEST_F(BatchRenames, EveryRenameIsJournalledWithItsOutcome)
{
    make({"a.txt", "b.txt", "c"});
    const QUuid id = QUuid::createUuid();
    const std::shared_ptr<RulesPassJournal> journal = RulesPassJournal::start(id, folder, QStringLiteral("manual"), QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(journal);
    const auto finished = qScopeGuard([&] { journal->finish(); });
    ActivityContext context = ActivityContext::current();
    context.currentPassJournal = journal;
    FileOperations::setBeforeRenameForTesting([&](const QString &from, const QString &) {
        if (from.endsWith(QLatin1String("/c")))
            tree.file(QStringLiteral("box/d"), "in the way");
    });
    std::optional<QCoro::Task<FileOperations::BatchRenameOutcome>> renaming;
    {
        const ActivityContext::Scope scope(context);
        renaming.emplace(FileOperations::applyRenames(plansOf({{"a.txt", "b.txt"}, {"b.txt", "a.txt"}, {"c", "d"}})));
    }
    const FileOperations::BatchRenameOutcome outcome = finish(std::move(*renaming));
    ASSERT_TRUE(outcome.failure);
    QFile file(RulesPassJournal::folder() + u'/' + id.toString(QUuid::WithoutBraces) + QStringLiteral(".journal"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject step = QJsonDocument::fromJson(line).object();
        if (!step.contains(QLatin1String("from")))
            continue;
        const QString done = step.contains(QLatin1String("done")) ? (step.value(QLatin1String("done")).toBool() ? QStringLiteral(" done") : QStringLiteral(" not done"))
                                                                 : QString();
        lines.append(shown(platform::lastPathComponent(step.value(QLatin1String("from")).toString())) + u'>'
                     + shown(platform::lastPathComponent(step.value(QLatin1String("to")).toString())) + done);
    }
    EXPECT_EQ(lines, (QStringList{"a.txt>wrenfold-rename-….txt", "a.txt>wrenfold-rename-….txt done",
                                  "b.txt>a.txt", "b.txt>a.txt done",
                                  "wrenfold-rename-….txt>b.txt", "wrenfold-rename-….txt>b.txt done",
                                  "c>d", "c>d not done"}));
}

TEST_F(BatchRenames, PanesFollowEachFolderOfASwap)
{
    tree.dir(QStringLiteral("box/a/inner"));
    tree.dir(QStringLiteral("box/b/inner"));
    tree.file(QStringLiteral("box/a/inner/was-a"));
    BrowserState inA(platform::fileUrl(in(QStringLiteral("a/inner"))));
    BrowserState inB(platform::fileUrl(in(QStringLiteral("b"))));
    const FileOperations::BatchRenameOutcome outcome = apply({{"a", "b"}, {"b", "a"}});
    ASSERT_FALSE(outcome.failure);
    EXPECT_TRUE(QFile::exists(in(QStringLiteral("b/inner/was-a"))));
    EXPECT_EQ(inA.currentURL(), platform::fileUrl(in(QStringLiteral("b/inner"))));
    EXPECT_EQ(inB.currentURL(), platform::fileUrl(in(QStringLiteral("a"))));
}

TEST_F(BatchRenames, NamesThatDifferOnlyInABadByteStayApart)
{
    // Made and read back by Python with bytes names: no text decoding on either side.
    const QString box = platform::canonicalPath(folder);
    // QTemporaryDir would encode the names as text and miss them.
    const auto cleanUp = qScopeGuard([&] {
        test::run(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import os,sys; os.chdir(sys.argv[1]); [os.remove(n) for n in os.listdir(b'.')]"), box});
    });
    ASSERT_EQ(test::run(QStringLiteral("python3"), {QStringLiteral("-c"),
                                                     QStringLiteral("import os,sys; os.chdir(sys.argv[1]); [open(n,'wb').write(n) for n in (b'x\\xff', b'x\\xfe')]"),
                                                     box}).exitCode, 0);
    const QString ff = platform::pathFromNative(QByteArray("x\xff"));
    const QString fe = platform::pathFromNative(QByteArray("x\xfe"));
    const FileOperations::BatchRenameOutcome outcome = finish(FileOperations::applyRenames(
        {{platform::fileUrl(box + u'/' + ff), ff + QStringLiteral("-2")}, {platform::fileUrl(box + u'/' + fe), fe + QStringLiteral("-2")}}));
    ASSERT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.applied.size(), 2);
    const test::ProcessResult listed = test::run(QStringLiteral("python3"), {QStringLiteral("-c"),
        QStringLiteral("import os,sys; os.chdir(sys.argv[1]); print(sorted((n, open(n,'rb').read()) for n in os.listdir(b'.')))"), box});
    EXPECT_EQ(listed.out.trimmed(), QByteArray("[(b'x\\xfe-2', b'x\\xfe'), (b'x\\xff-2', b'x\\xff')]"));
}

TEST_F(BatchRenames, AVolumeThatIgnoresCase)
{
    const test::FatVolume volume;
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(volume.skipReason());
    const auto fat = [&](const char *name) { return platform::fileUrl(platform::canonicalPath(volume.path(QString::fromUtf8(name)))); };
    for (const char *name : {"photo.JPG", "A.txt", "B.txt"}) {
        QFile file(volume.path(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    const FileOperations::BatchRenameOutcome cased = finish(FileOperations::applyRenames({{fat("photo.JPG"), QStringLiteral("photo.jpg")}}));
    ASSERT_FALSE(cased.failure) << qPrintable(cased.failure->second.description);
    const FileOperations::BatchRenameOutcome chained = finish(FileOperations::applyRenames(
        {{fat("A.txt"), QStringLiteral("b.txt")}, {fat("B.txt"), QStringLiteral("c.txt")}}));
    ASSERT_FALSE(chained.failure) << qPrintable(chained.failure->second.description);
    EXPECT_EQ(appliedNames(chained.applied), (QStringList{"B.txt>c.txt", "A.txt>b.txt"}));
    EXPECT_EQ(namesIn(volume.path(QString())), (QStringList{"b.txt", "c.txt", "photo.jpg"}));
    for (const auto &[now, was] : {std::pair("b.txt", "A.txt"), std::pair("c.txt", "B.txt")}) {
        QFile file(volume.path(QString::fromUtf8(now)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(was));
    }
}

TEST_F(BatchRenames, TheUndoOfASwapSwapsBackAndItsRedoSwapsAgain)
{
    make({"a", "b"});
    const FileOperations::BatchRenameOutcome outcome = apply({{"a", "b"}, {"b", "a"}});
    ASSERT_FALSE(outcome.failure);
    platform::UndoManager undo;
    FileOperations::registerRenameUndo(outcome.applied, &undo);
    QCoreApplication::processEvents();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename 2 Items"));
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo() && !undo.canUndo(); }));
        EXPECT_TRUE(holds(QStringLiteral("a"), QStringLiteral("a")));
        EXPECT_TRUE(holds(QStringLiteral("b"), QStringLiteral("b")));
        EXPECT_EQ(undo.redoActionName(), QStringLiteral("Rename 2 Items"));
        undo.redo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && !undo.canRedo(); }));
        EXPECT_TRUE(holds(QStringLiteral("a"), QStringLiteral("b")));
        EXPECT_TRUE(holds(QStringLiteral("b"), QStringLiteral("a")));
        EXPECT_EQ(namesIn(folder), (QStringList{"a", "b"}));
    }
    EXPECT_TRUE(alerts.isEmpty()) << qPrintable(alerts.join(u'\n'));
}

TEST_F(BatchRenames, RevertingA3CycleRestoresAllThree)
{
    make({"a", "b", "c"});
    const FileOperations::BatchRenameOutcome outcome = apply({{"a", "b"}, {"b", "c"}, {"c", "a"}});
    ASSERT_FALSE(outcome.failure);
    ActivityLog::clearEntries();
    finish(reverted(outcome.applied));
    EXPECT_EQ(namesIn(folder), (QStringList{"a", "b", "c"}));
    for (const char *name : {"a", "b", "c"})
        EXPECT_TRUE(holds(QString::fromUtf8(name), QString::fromUtf8(name)));
    ASSERT_EQ(batchEntries().size(), 1);
    EXPECT_EQ(batchEntries().first().size(), 3);
}

TEST_F(BatchRenames, AnUndoLeavesWhatANewcomerBlocksAndTheItemsThatWaitForIt)
{
    make({"01", "02", "03", "x"});
    const FileOperations::BatchRenameOutcome outcome = apply({{"01", "02"}, {"02", "03"}, {"03", "04"}, {"x", "y"}});
    ASSERT_FALSE(outcome.failure);
    platform::UndoManager undo;
    FileOperations::registerRenameUndo(outcome.applied, &undo);
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename 4 Items"));
    tree.file(QStringLiteral("box/01"), "newcomer");
    ActivityLog::clearEntries();
    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
    // "02" cannot go home to "01", so "03" and "04" wait in vain; "y" returns.
    EXPECT_EQ(namesIn(folder), (QStringList{"01", "02", "03", "04", "x"}));
    EXPECT_TRUE(holds(QStringLiteral("x"), QStringLiteral("x")));
    EXPECT_TRUE(holds(QStringLiteral("02"), QStringLiteral("01")));
    EXPECT_TRUE(holds(QStringLiteral("04"), QStringLiteral("03")));
    EXPECT_EQ(test::run(QStringLiteral("cat"), {in(QStringLiteral("01"))}).out, QByteArray("newcomer"));
    EXPECT_EQ(batchEntries(), (QList<QStringList>{{"y>x"}}));
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Rename")) << "named after the one that moved";
    ASSERT_EQ(alerts.size(), 1);
    for (const char *name : {"“01”", "“02”", "“03”"})
        EXPECT_TRUE(alerts.first().contains(QString::fromUtf8(name))) << qPrintable(alerts.first());
    undo.redo();
    ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && !undo.canRedo(); }));
    EXPECT_EQ(namesIn(folder), (QStringList{"01", "02", "03", "04", "y"}));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename"));
}
