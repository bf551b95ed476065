// A file's own history and a folder's earlier paths, read from the per-file steps of the
// database, over histories the app's own operations made on real trees; and the Needs
// Attention support: explanations, failed sources, copying elsewhere, resolving, where a
// result is now.

#include "activity/ActivityActions.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "model/icons/FileTags.h"
#include "operations/ActivityUndo.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "support/TaskSupport.h"

#include "IdleQueueServices.h"
#include "RecordedEntries.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace wf;
using namespace wf::test;

namespace {

class ActivityFileHistoryTest : public IdleQueueTest
{
public:
    void SetUp() override
    {
        IdleQueueTest::SetUp();
        ActivityLog::installFileModelHooks();
        ActivityLog::clearEntries();
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        platform::FileChooser::shared().setTestAnswerer({});
        drainPools();
        IdleQueueTest::TearDown();
    }

    QUrl renamed(const QUrl &item, const QString &name)
    {
        const std::expected<QUrl, platform::PosixError> done = finish(FileOperations::rename(item, name, nullptr));
        EXPECT_TRUE(done.has_value());
        return done.value_or(QUrl());
    }
    QUrl movedInto(const QUrl &item, const QString &folderRelative)
    {
        tree.dir(folderRelative);
        EXPECT_EQ(finish(FileOperations::transfer({item}, url(folderRelative), nullptr, FileTransferKind::move)), 1);
        EXPECT_TRUE(waitUntil([] { return !ActivityLog::shared().recent().isEmpty(); }));
        return platform::fileUrl(at(folderRelative) + u'/' + platform::lastPathComponent(platform::localPathOrEmpty(item)));
    }
    ActivityEntry last()
    {
        ActivityLog::shared().store().waitForWrites();
        return ActivityLog::entries().last();
    }
    QStringList titles(const QUrl &file, int limit = 10)
    {
        ActivityLog::shared().store().waitForWrites();
        QStringList out;
        for (const ActivityFileEvent &event : ActivityLog::shared().fileEvents(file, limit))
            out.append(event.title);
        return out;
    }
    ActivityEntry recorded(ActivityKind kind, QList<ActivityItem> items, std::optional<QString> place = std::nullopt)
    {
        return recordedEntry(kind, std::move(items), std::move(place));
    }
};

// --- a file's own history -----------------------------------------------------------------------

TEST_F(ActivityFileHistoryTest, TwoRenamesAndAMoveReadNewestFirst)
{
    tree.dir(QStringLiteral("Documents"));
    const std::expected<QUrl, platform::PosixError> made = FileOperations::newFolder(url("Documents"), QStringLiteral("a.txt"));
    ASSERT_TRUE(made);
    QUrl file = renamed(*made, QStringLiteral("b.txt"));
    file = renamed(file, QStringLiteral("c.txt"));
    file = movedInto(file, QStringLiteral("Desktop"));
    EXPECT_EQ(titles(file), (QStringList{QStringLiteral("Moved here from %1").arg(platform::lastPathComponent(root) + QStringLiteral(" \u203A Documents")),
                                         QStringLiteral("Renamed from “\u2068b.txt\u2069”"), QStringLiteral("Renamed from “\u2068a.txt\u2069”"),
                                         QStringLiteral("Created here")}));
    const QList<ActivityFileEvent> events = ActivityLog::shared().fileEvents(file, 10);
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events.first().symbol, QStringLiteral("tray.and.arrow.down"));
    EXPECT_EQ(events.first().who, QStringLiteral("You"));
    EXPECT_EQ(events.first().tint, last().tint());
    EXPECT_GT(events.at(0).id, events.at(1).id);
    EXPECT_EQ(titles(file, 2).size(), 2) << "at most the limit";

    // The same walk gives the earlier paths, and stops at the folder's making.
    EXPECT_EQ(ActivityLog::shared().earlierPaths(platform::localPathOrEmpty(file), 8),
              (QStringList{platform::localPathOrEmpty(file), at("Documents/c.txt"), at("Documents/b.txt"), at("Documents/a.txt")}));
}

TEST_F(ActivityFileHistoryTest, ACopyIsTheOldestEvent)
{
    tree.file(QStringLiteral("orig/a.txt"), "x");
    tree.file(QStringLiteral("copies/a.txt"), "x");
    recorded(ActivityKind::move, {ActivityItem::make(url("older/a.txt"), url("copies/a.txt"))}); // before the copy: not its file's
    recorded(ActivityKind::copy, {ActivityItem::make(url("orig/a.txt"), url("copies/a.txt"))});
    EXPECT_EQ(titles(url("copies/a.txt")), QStringList{QStringLiteral("Copied here from %1 \u203A orig").arg(platform::lastPathComponent(root))});
}

TEST_F(ActivityFileHistoryTest, AnUndoneMoveHidesWhileItsUndoShows)
{
    // Another file once had a history where the move is going to put this one.
    tree.file(QStringLiteral("b/f.txt"), "someone else's");
    recorded(ActivityKind::newFile, {ActivityItem::make(std::nullopt, url("b/f.txt"))});
    QFile::remove(at("b/f.txt"));
    tree.file(QStringLiteral("a/f.txt"), "x");
    const QUrl there = movedInto(url("a/f.txt"), QStringLiteral("b"));
    const ActivityEntry move = last();
    const ActivityUndoResult undone = finish(ActivityActions::undo(move));
    ASSERT_EQ(undone.count, 1);
    EXPECT_EQ(titles(url("a/f.txt")), QStringList{"Moved back here"}) << "the walk stays here, never at the undone place";
    EXPECT_EQ(ActivityLog::shared().fileEvents(url("a/f.txt"), 5).first().symbol, QStringLiteral("arrow.uturn.backward"));
    EXPECT_EQ(titles(there), QStringList{"Created here"}) << "the move there was undone: only the other file's step is left";
}

TEST_F(ActivityFileHistoryTest, ANewFileWhereAnotherWasHasNoHistory)
{
    tree.file(QStringLiteral("x/old.txt"), "old");
    recorded(ActivityKind::newFile, {ActivityItem::make(std::nullopt, url("x/old.txt"))});
    // Another program puts a new file there: written beside it, then renamed over it.
    const QString beside = tree.file(QStringLiteral("x/old.txt.new"), "new");
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(at("x/old.txt")).constData()), 0);
    EXPECT_TRUE(titles(url("x/old.txt")).isEmpty());
}

TEST_F(ActivityFileHistoryTest, StepsOfTheirOwnKinds)
{
    tree.file(QStringLiteral("k/f"), "x");
    ActivityItem untagged = ActivityItem::make(std::nullopt, url("k/f"));
    untagged.before = QStringLiteral("Red");
    untagged.after = QString();
    ActivityItem unlocked = ActivityItem::lockOf(url("k/f"), false);
    ActivityItem uploaded = ActivityItem::make(url("k/f"), url("k/f"));
    recorded(ActivityKind::tags, {untagged});
    recorded(ActivityKind::lock, {unlocked});
    recorded(ActivityKind::upload, {uploaded}, QStringLiteral("sftp://nas/x"));
    // A kind without a text of its own reads as the summary of its one-item entry.
    EXPECT_EQ(titles(url("k/f")), (QStringList{"Uploaded 1 file to a folder", "Unlocked", "Tags removed"}));
    EXPECT_TRUE(ActivityLog::shared().fileEvents(url("k/f"), 0).isEmpty());
}

TEST_F(ActivityFileHistoryTest, EarlierPathsSkipAnUndoneRenameAndReadAtMostTheirLimit)
{
    tree.file(QStringLiteral("p/one"), "x");
    QUrl file = renamed(url("p/one"), QStringLiteral("two"));
    const ActivityEntry rename = last();
    ASSERT_EQ(finish(ActivityActions::undo(rename)).count, 1); // back to "one"
    file = renamed(url("p/one"), QStringLiteral("three"));
    ActivityLog::shared().store().waitForWrites();
    EXPECT_EQ(ActivityLog::shared().earlierPaths(at("p/three"), 8), (QStringList{at("p/three"), at("p/one")}));
    EXPECT_EQ(ActivityLog::shared().earlierPaths(at("p/two"), 8), QStringList{at("p/two")}) << "the undone rename is not followed";

    for (int i = 0; i < 12; ++i)
        file = renamed(file, QStringLiteral("n%1").arg(i));
    ActivityLog::shared().store().waitForWrites();
    const int before = ActivityStore::Reader::stepReadsForTesting();
    const QStringList paths = ActivityLog::shared().earlierPaths(platform::localPathOrEmpty(file), 8);
    EXPECT_EQ(ActivityStore::Reader::stepReadsForTesting() - before, 8);
    EXPECT_EQ(paths.size(), 9);
}

// --- Needs Attention support ------------------------------------------------------------------------

ActivityEntry withFailures(int total, const QStringList &failures, int cancelled)
{
    ActivityEntry entry;
    entry.kind = ActivityKind::copy;
    for (int i = 0; i < total; ++i) {
        ActivityItem item;
        item.name = QStringLiteral("f%1").arg(i);
        if (i < failures.size())
            item.failed = failures.at(i);
        else if (i < failures.size() + cancelled) {
            item.failed = QStringLiteral("Cancelled");
            item.cancelled = true;
        }
        entry.items.append(item);
    }
    return entry;
}

TEST(ActivityAttention, Explanations)
{
    struct Case {
        const char *name;
        ActivityEntry entry;
        QString expected;
    };
    const QString full = QStringLiteral("The disk is full.");
    const QList<Case> cases{
        {"one reason ending a sentence", withFailures(10, {full, full, full}, 1), QStringLiteral("The disk is full. The other 6 files went through.")},
        {"one reason without a full stop", withFailures(10, {"No space", "No space", "No space"}, 1),
         QStringLiteral("No space. The other 6 files went through.")},
        {"two reasons and nothing else through", withFailures(2, {"No space", "Permission denied"}, 0),
         QStringLiteral("Some files couldn’t be copied or moved.")},
        {"a reason asking", withFailures(3, {"Gone?"}, 0), QStringLiteral("Gone? The other 2 files went through.")},
        {"one other file", withFailures(2, {full}, 0), QStringLiteral("The disk is full. The other file went through.")},
        {"a reason that would break the line", withFailures(1, {"No\nspace"}, 0), QStringLiteral("No\uFFFDspace")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entry.attentionExplanation(), c.expected);
    }
}

TEST_F(ActivityFileHistoryTest, CopyingFailedFilesElsewhere)
{
    tree.file(QStringLiteral("src/a"), "aaa");
    tree.file(QStringLiteral("src/b"), "bbb");
    tree.dir(QStringLiteral("dst"));
    tree.dir(QStringLiteral("elsewhere"));
    const auto failing = [this](const QString &name) {
        return ActivityItem::make(url(QStringLiteral("src/") + name), url(QStringLiteral("dst/") + name), QStringLiteral("No space"));
    };
    const ActivityEntry copy = recorded(ActivityKind::copy, {failing("a"), failing("b"), failing("gone")}, at("dst"));
    EXPECT_EQ(copy.failedSourceURLs(), (QList<QUrl>{url("src/a"), url("src/b")})) << "a source deleted since is not offered";

    QList<platform::FileChooserOptions> asked;
    std::optional<QUrl> answer;
    platform::FileChooser::shared().setTestAnswerer([&](const platform::FileChooserOptions &options) {
        asked.append(options);
        return answer ? QList<QUrl>{*answer} : QList<QUrl>();
    });
    const auto copyElsewhere = [](const ActivityEntry &entry) {
        finish([&entry]() -> QCoro::Task<int> {
            QCoro::Task<> copying = ActivityActions::copyFailedElsewhere(entry);
            co_await std::move(copying);
            co_return 0;
        }());
    };
    copyElsewhere(copy); // cancelled
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().mode, platform::FileChooserOptions::Mode::folder);
    EXPECT_EQ(asked.first().acceptLabel, QStringLiteral("Copy Here"));
    EXPECT_TRUE(service.operations().isEmpty()) << "a cancelled chooser does nothing";

    answer = url("elsewhere");
    copyElsewhere(copy);
    ASSERT_EQ(service.operations().size(), 1);
    EXPECT_EQ(service.operations().last().kind, FileTransferKind::copy);
    EXPECT_EQ(service.operations().last().retrying, copy.id) << "a copy's is a retry of it";
    EXPECT_EQ(service.operations().last().destinationFolder, url("elsewhere"));

    const ActivityEntry move = recorded(ActivityKind::move, {failing("a")}, at("dst"));
    copyElsewhere(move);
    ASSERT_EQ(service.operations().size(), 2);
    EXPECT_EQ(service.operations().last().retrying, std::nullopt) << "a move's is a copy of its own";
    ActivityLog::shared().store().waitForWrites();
    EXPECT_EQ(QString::fromUtf8(run(QStringLiteral("sqlite3"), {ActivityLog::shared().store().path(),
                                                              QStringLiteral("SELECT resolved FROM actions WHERE id = %1;").arg(move.id)})
                                    .out)
                  .trimmed(),
              QStringLiteral("1"));

    QFile::remove(at("src/a"));
    QFile::remove(at("src/b"));
    copyElsewhere(copy);
    EXPECT_EQ(platform::beepCount(), 1) << "nothing left to copy";
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(ActivityFileHistoryTest, AResolvedEntryIsStoredAndToldEvenOutOfTheRecentList)
{
    const ActivityEntry failed = recorded(ActivityKind::copy, {ActivityItem::make(url("s/a"), url("d/a"), QStringLiteral("No space"))});
    for (int i = 0; i < ActivityLog::kRecentCount; ++i)
        recorded(ActivityKind::newFile, {ActivityItem::make(std::nullopt, url(QStringLiteral("n/%1").arg(i)))});
    QSignalSpy revisions(&ActivityLog::shared(), &ActivityLog::revisionChanged);
    ActivityActions::setResolved(failed, true);
    EXPECT_EQ(revisions.size(), 1);
    ActivityLog::shared().store().waitForWrites();
    EXPECT_EQ(QString::fromUtf8(run(QStringLiteral("sqlite3"), {ActivityLog::shared().store().path(),
                                                              QStringLiteral("SELECT resolved FROM actions WHERE id = %1;").arg(failed.id)})
                                    .out)
                  .trimmed(),
              QStringLiteral("1"));
    EXPECT_EQ(ActivityLog::shared().store().attentionCounts(), 0);
    ActivityActions::setResolved(failed, false);
    ActivityLog::shared().store().waitForWrites();
    EXPECT_EQ(ActivityLog::shared().store().attentionCounts(), 1);
}

TEST_F(ActivityFileHistoryTest, WhereAResultIsNow)
{
    QList<ActivityItem> items;
    for (int i = 0; i < 9; ++i) {
        tree.file(QStringLiteral("w/%1").arg(i), "x");
        items.append(ActivityItem::make(url(QStringLiteral("v/%1").arg(i)), url(QStringLiteral("w/%1").arg(i))));
    }
    const ActivityEntry entry = recorded(ActivityKind::move, items);
    EXPECT_EQ(entry.currentLocation(), std::nullopt) << "everything is where it was left";
    tree.dir(QStringLiteral("w/sub"));
    ASSERT_EQ(::rename(QFile::encodeName(at("w/8")).constData(), QFile::encodeName(at("w/sub/8")).constData()), 0);
    EXPECT_EQ(entry.currentLocation(), std::nullopt) << "only the first eight are looked at";
    ASSERT_EQ(::rename(QFile::encodeName(at("w/2")).constData(), QFile::encodeName(at("w/sub/2")).constData()), 0);
    EXPECT_EQ(entry.currentLocation(), url("w/sub/2")) << "found within its folder's subtree";
}

TEST_F(ActivityFileHistoryTest, AStagingNameOrAFileBornAfterTheEntryIsNotWhatTheEntryBecame)
{
    using Availability = ActivityAvailability;
    tree.dir(QStringLiteral("w/copy"));
    const ActivityEntry entry = recorded(ActivityKind::copy, {ActivityItem::make(url("v/copy"), url("w/copy"))});
    ASSERT_TRUE(entry.items.value(0).fileID.has_value());
    struct statx status {};
    const bool births = ::statx(AT_FDCWD, QFile::encodeName(at("w/copy")).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status) == 0
        && (status.stx_mask & STATX_BTIME);

    // Renamed since: followed, where the disk tells when the folder was born.
    ASSERT_EQ(::rename(QFile::encodeName(at("w/copy")).constData(), QFile::encodeName(at("w/kept")).constData()), 0);
    if (births) {
        EXPECT_EQ(entry.currentLocation(), url("w/kept"));
        EXPECT_EQ(ActivityActions::availability(entry), Availability::moved);
    }
    // The same number on a file born after the entry (an entry of an hour ago, here) is another file.
    ActivityEntry older = entry;
    older.date = entry.date.addSecs(-3600);
    EXPECT_EQ(older.currentLocation(), std::nullopt);
    EXPECT_EQ(ActivityActions::availability(older), Availability::gone);

    // Under a copy's staging name it is never what the entry became.
    const QString staging = QStringLiteral("w/.wrenfold-partial-21863-1f2e");
    ASSERT_EQ(::rename(QFile::encodeName(at("w/kept")).constData(), QFile::encodeName(at(staging)).constData()), 0);
    EXPECT_EQ(entry.currentLocation(), std::nullopt);
    EXPECT_EQ(ActivityActions::availability(entry), Availability::gone);
    EXPECT_TRUE(ActivityActions::existingURLs(entry).isEmpty());
}

} // namespace
