// Copies through the transfer queue over a real loopback sshd (through an sshfs mount): a tree
// carried up and back down at one lane and at four, with and without a cut connection in the
// middle, and moves that leave nothing behind but what changed on the server meanwhile.

#include "operations/RemoteOperations.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSessionRegistry.h"

#include "RemoteHeldSession.h"
#include "RemoteTransferSupport.h"
#include "support/SshfsSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Awaits the task and stores its result in `*answer`, so a test can start a transfer, go on with
// other steps and poll `has_value()` for the end. The task is taken by value and so lives in the
// coroutine's own frame, but `answer` is a bare pointer: the optional behind it must outlive the
// transfer.
QCoro::Task<> keep(QCoro::Task<QList<QUrl>> task, std::optional<QList<QUrl>> *answer)
{
    *answer = co_await std::move(task);
}

class RemoteTransferSshfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves `SetUp` before anything shared is installed. GoogleTest then passes
        // over the test body but still calls `TearDown`, which therefore has to cope with a
        // half-finished setup.
        if (!mount.skipReason.isEmpty())
            GTEST_SKIP() << mount.skipReason.toStdString();
        platform::DefaultsStore::setShared(&store);
        FileTransferService::setShared(&service);
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        platform::AlertService::shared().clearShown();
        // Answers alerts with 0 at once, so a transfer that raises one doesn't wait for a person.
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        connection = RemoteConnection::fromURLString(server.base() + QStringLiteral("/")).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server.factory());
        // Registers a ready session under the connection's key; the factory set just before serves
        // the sessions opened later.
        RemoteSessionRegistry::shared().adopt(server.session(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
    }
    // The shared pointers and the session factory refer to members of this fixture, so they are
    // withdrawn here, while those members still exist. Sessions are closed here for the same
    // reason: the server and its mount are destroyed only afterwards.
    void TearDown() override
    {
        platform::AlertService::shared().setTestAnswerer({});
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    QUrl remote(const QString &path) const { return QUrl(server.base() + path); }
    // The same path seen from the server's side: `remote("/up1")` is the URL given to the app,
    // `exported("/up1")` the local directory behind it. Checks made here don't pass through the
    // transfer code. Paths need their leading slash, as both helpers simply append them.
    QString exported(const QString &path) const { return mount.exportDir + path; }
    QList<QUrl> transfer(const QList<QUrl> &sources, const QUrl &destination)
    {
        return finish(RemoteOperations::transferWithNewPlan(sources, destination, nullptr));
    }
    // Needs at least one operation in the service, since `last()` may not be called on an empty
    // list.
    FileTransferStatus lastStatus() const { return service.operations().last().status; }
    // `diff -r` exits with 0 only if both trees hold the same names and the same bytes, so a
    // missing file, a truncated one and a leftover extra one all fail. Modification dates are not
    // compared.
    void expectSame(const QString &a, const QString &b)
    {
        const ProcessResult compared = run(QStringLiteral("diff"), {QStringLiteral("-r"), a, b});
        EXPECT_EQ(compared.exitCode, 0) << compared.out.constData();
    }

    /// Every session from now on holds at `mark`, the registered one too; a session opened for a
    /// lane or a reconnect mounts again only when the connection under the mount is gone.
    void holdAt(const std::shared_ptr<HoldMark> &mark)
    {
        RemoteSessionRegistry::shared().adopt(std::make_shared<HeldSession>(server.session(), mark), connection.sessionKey(),
                                              RemoteSessionRegistry::Opened{connection, std::nullopt});
        // The captures belong to the lambda object, not to the coroutine frame. The body has no
        // `co_await`, so it has finished with them before the call returns; a suspension added
        // here would make the lambda's lifetime matter.
        RemoteSessionRegistry::shared().setOpenSessionForTesting([this, mark](RemoteConnection, std::optional<QString>) -> QCoro::Task<SessionResult> {
            // The comma expression counts the attempt before making it, so `remounts` also grows
            // when the remount fails. While the mount is still in place, the right side isn't
            // evaluated and nothing is counted.
            if (!isMountPoint(mount.mountDir) && (++remounts, !mount.remount()))
                co_return std::unexpected(RemoteError::network(61));
            co_return SessionBox{std::make_shared<HeldSession>(server.session(), mark)};
        });
    }
    QStringList alertMessages() const
    {
        QStringList all;
        for (const platform::Alert &alert : platform::AlertService::shared().shownAlerts())
            all << alert.title + u'|' + alert.message;
        return all;
    }

    // Members are destroyed in reverse order, so the store outlives the service declared below it,
    // and the mount outlives the server that is built from it.
    platform::MemoryDefaultsStore store;
    // Real time: retries after a cut wait their seconds.
    FileTransferService service{platform::TimeSource::system()};
    RemoteConnection connection;
    int remounts = 0;
    SshfsMount mount;
    SshfsServer server{mount};
    TempTree tree;
};

} // namespace

TEST_F(RemoteTransferSshfsTest, ATreeGoesUpAndComesBackWholeAtOneLaneAndAtFour)
{
    const QString original = tree(QStringLiteral("top"));
    // Multiples of three go to `two`, the rest to `one`. Sizes run from 0 bytes for f0 to 69023
    // for f23, then wrap: f24 has 72024 % 70000 = 2024 bytes. The empty file is a case of its own
    // for the copy.
    for (int i = 0; i < 40; ++i)
        tree.file(QStringLiteral("top/%1/f%2.bin").arg(i % 3 ? QStringLiteral("one") : QStringLiteral("two")).arg(i),
                  QByteArray(i * 3001 % 70000, char('a' + i % 26)));
    tree.file(QStringLiteral("loose.txt"), "loose");
    const QList<QUrl> sources{QUrl::fromLocalFile(original), QUrl::fromLocalFile(tree(QStringLiteral("loose.txt")))};
    for (const int lanes : {1, 4}) {
        SCOPED_TRACE(lanes);
        store.set(QStringLiteral("Wrenfold.settings.parallelTransfers"), lanes);
        // A folder for each lane count, so that the second round doesn't run into names left by
        // the first.
        const QString up = QStringLiteral("/up%1").arg(lanes);
        QDir().mkpath(exported(up));
        EXPECT_EQ(transfer(sources, remote(up)), sources);
        EXPECT_EQ(lastStatus(), FileTransferStatus::completed);
        expectSame(original, exported(up + QStringLiteral("/top")));

        const QString down = tree.dir(QStringLiteral("down%1").arg(lanes));
        const QList<QUrl> back{remote(up + QStringLiteral("/top")), remote(up + QStringLiteral("/loose.txt"))};
        EXPECT_EQ(transfer(back, QUrl::fromLocalFile(down)), back);
        EXPECT_EQ(lastStatus(), FileTransferStatus::completed);
        expectSame(original, down + QStringLiteral("/top"));
        expectSame(tree(QStringLiteral("loose.txt")), down + QStringLiteral("/loose.txt"));
    }
}

TEST_F(RemoteTransferSshfsTest, AMoveFromTheServerLeavesTheCopiesHereAndNothingThere)
{
    for (int i = 0; i < 20; ++i)
        tree.file(QStringLiteral("reference/f%1.bin").arg(i), QByteArray(1000 + i * 977, char('k' + i % 9)));
    // `/moved` doesn't exist yet, so `cp -r` creates it as the copy itself rather than putting
    // `reference` inside it. The local `reference` stays behind to compare with once the move has
    // removed its source.
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-r"), tree(QStringLiteral("reference")), exported(QStringLiteral("/moved"))}).exitCode, 0);
    const QString down = tree.dir(QStringLiteral("down"));
    const QList<QUrl> moved = finish(RemoteOperations::move({remote(QStringLiteral("/moved"))}, QUrl::fromLocalFile(down), nullptr, nullptr));
    EXPECT_EQ(moved, QList<QUrl>{remote(QStringLiteral("/moved"))});
    expectSame(tree(QStringLiteral("reference")), down + QStringLiteral("/moved"));
    EXPECT_FALSE(QFileInfo::exists(exported(QStringLiteral("/moved"))));
}

TEST_F(RemoteTransferSshfsTest, WhatCameOrWasRewrittenWhileAFolderMovedStaysOnTheServer)
{
    constexpr int kFiles = 20;
    constexpr int kSize = 256 << 10;
    for (int i = 0; i < kFiles; ++i)
        tree.file(QStringLiteral("reference/f%1.bin").arg(i), bytes(kSize, char('a' + i)));
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-r"), tree(QStringLiteral("reference")), exported(QStringLiteral("/moved"))}).exitCode, 0);
    // The copy is held in the middle of its eleventh file.
    const auto mark = std::make_shared<HoldMark>(qint64(kSize) * 10 + kSize / 2);
    // Has to come before the move starts, so that the move gets sessions that stop at the mark.
    holdAt(mark);
    const QString down = tree.dir(QStringLiteral("down"));
    std::optional<QList<QUrl>> moved;
    QCoro::Task<> moving = keep(RemoteOperations::move({remote(QStringLiteral("/moved"))}, QUrl::fromLocalFile(down), nullptr, nullptr), &moved);
    ASSERT_TRUE(waitUntil([&] { return mark->hold.arrived(); }, 120000));

    // Meanwhile another client adds a file, and rewrites one that was copied already: the same
    // size, new bytes, another date. It works over the SSH connection too (sshfs keeps what it
    // saw of a file for a while, as no SFTP client of the app does).
    // A few files are on their way at once, and this session reads them side by side: the files
    // before the held one are whole and placed, some on their way beside it may be too, and the
    // held file is not.
    const auto placed = [&] { return QDir(down + QStringLiteral("/moved")).entryList(QDir::Files, QDir::Name); };
    ASSERT_TRUE(waitUntil([&] { return placed().size() >= 7; }, 120000));
    const QStringList copied = placed();
    EXPECT_LT(copied.size(), kFiles) << "the held file is not placed";
    // Must be a file that is already placed: one still to be read would simply arrive with its new
    // bytes. The list is sorted by name, so f10.bin comes before f2.bin.
    const QString rewritten = copied.first();
    const QString overSsh = mount.mountDir + QStringLiteral("/moved/");
    {
        // The inner scope closes the file before `touch` runs; a write flushed later would replace
        // the date set there.
        QFile file(overSsh + rewritten);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes(kSize, 'Z'));
    }
    ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2001-02-03 04:05:06"), overSsh + rewritten}).exitCode, 0);
    tree.file(QStringLiteral("added.txt"), "added meanwhile");
    ASSERT_TRUE(QFile::copy(tree(QStringLiteral("added.txt")), overSsh + QStringLiteral("added.txt")));
    // Taken before the hold is released, as the record of what the other client left on the
    // server.
    const QByteArray rewrittenSum = sha256(exported(QStringLiteral("/moved/") + rewritten));
    mark->hold.release();
    ASSERT_TRUE(waitUntil([&] { return moved.has_value(); }, 180000));

    EXPECT_EQ(*moved, QList<QUrl>{remote(QStringLiteral("/moved"))});
    QStringList kept{QStringLiteral("added.txt"), rewritten};
    kept.sort();
    // `QDir::Hidden` makes a leftover hidden file count as a difference too. `kept` is sorted to
    // match the listing's name order.
    EXPECT_EQ(QDir(exported(QStringLiteral("/moved"))).entryList(QDir::Files | QDir::Hidden, QDir::Name), kept);
    EXPECT_EQ(sha256(exported(QStringLiteral("/moved/added.txt"))), sha256(tree(QStringLiteral("added.txt"))));
    EXPECT_EQ(sha256(exported(QStringLiteral("/moved/") + rewritten)), rewrittenSum);
    // The local copies must match the reference for all files, including the rewritten one, whose
    // old bytes had arrived before the change.
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        EXPECT_EQ(sha256(down + QStringLiteral("/moved/") + name), sha256(tree(QStringLiteral("reference/") + name))) << i;
    }
    const QStringList alerts = alertMessages();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains(QLatin1String("WF-FS-004"))) << alerts[0].toStdString();
}

TEST_F(RemoteTransferSshfsTest, TwoHundredFilesGoUpAndComeBackWholeThroughACutConnection)
{
    // Eight folders of 25 files, 20 MiB in all.
    const QString original = tree.dir(QStringLiteral("tree"));
    QList<QUrl> sources;
    for (int folder = 0; folder < 8; ++folder) {
        sources << QUrl::fromLocalFile(original + QStringLiteral("/d%1").arg(folder));
        for (int i = 0; i < 25; ++i) {
            const int n = folder * 25 + i;
            // `n` runs from 0 to 199 across the folders, and the remainder is added to 52429, so
            // sizes lie between 52429 and 157285 bytes. For n = 14: 110866 % 104857 = 6009, giving
            // 58438 bytes.
            tree.file(QStringLiteral("tree/d%1/%2/f%3.bin").arg(folder).arg(i % 2 ? QStringLiteral("odd") : QStringLiteral("even")).arg(i),
                      bytes(52429 + n * 7919 % 104857, char('a' + n % 26)));
        }
    }
    // Runs one transfer with a cut in it. The mark, at 10 MiB, is about half of the tree. It is
    // created anew for each run, while `remounts` and the activity log keep growing over the four
    // runs, hence the values noted beforehand.
    const auto untilCompleted = [&](const QList<QUrl> &from, const QUrl &to) {
        const auto mark = std::make_shared<HoldMark>(10 << 20);
        holdAt(mark);
        const qsizetype entries = ActivityLog::entries().size();
        const int remountsBefore = remounts;
        std::optional<QList<QUrl>> answer;
        QCoro::Task<> copying = keep(RemoteOperations::transferWithNewPlan(from, to, nullptr), &answer);
        // Also ends when the transfer has answered, so one that never reached the mark fails at
        // the next check instead of using up the whole wait.
        EXPECT_TRUE(waitUntil([&] { return mark->hold.arrived() || answer.has_value(); }, 180000));
        EXPECT_FALSE(answer.has_value()) << "held in the middle";
        // The cut comes while the transfer is held, and the release only after it, so the copy
        // goes on over a connection that is already gone.
        EXPECT_GT(server.cut(), 0);
        mark->hold.release();
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 300000));
        EXPECT_EQ(answer.value_or(QList<QUrl>{}), from);
        EXPECT_EQ(lastStatus(), FileTransferStatus::completed);
        // The log entry may come after the answer, so it is waited for. The exact count that
        // follows shows that a transfer resumed after a cut is still logged as one.
        EXPECT_TRUE(waitUntil([&] { return ActivityLog::entries().size() > entries; }, 20000));
        EXPECT_EQ(ActivityLog::entries().size(), entries + 1);
        EXPECT_GE(remounts, remountsBefore + 1) << "the cut was followed by a new connection";
    };
    for (const int lanes : {1, 4}) {
        SCOPED_TRACE(lanes);
        store.set(QStringLiteral("Wrenfold.settings.parallelTransfers"), lanes);
        const QString up = QStringLiteral("/up%1").arg(lanes);
        QDir().mkpath(exported(up));
        untilCompleted(sources, remote(up));
        // The sources are the eight folders, not their parent, so they land directly in `up` and
        // the whole directory can be compared with `original`. Anything extra left there by the
        // interrupted attempt would show up as well.
        expectSame(original, exported(up));
        QList<QUrl> back;
        for (int folder = 0; folder < 8; ++folder)
            back << remote(up + QStringLiteral("/d%1").arg(folder));
        const QString down = tree.dir(QStringLiteral("down%1").arg(lanes));
        untilCompleted(back, QUrl::fromLocalFile(down));
        expectSame(original, down);
    }
}

} // namespace wf::test
