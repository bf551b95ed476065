/*
 * Cuts a 64 MiB SSHFS download after at least 20 MiB, then repeats it on a second session. Both
 * attempts share one TransferLedger, which carries the partial file from the first to the second.
 * The offsets recorded by the second session show where reading began, and a hash comparison shows
 * that the result is whole.
 */
#include "operations/RemoteOperations.h"

#include "operations/TransferLedger.h"
#include "remote/RemoteEditService.h"

#include "RemoteTransferSupport.h"
#include "support/SshfsSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>

namespace wf::test {
namespace {

constexpr qint64 kSize = 64 << 20;
constexpr qint64 kCutAt = 20 << 20;

void writeServerFile(const QString &path, char seed, qint64 mtime)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 at = 0; at < kSize; at += block.size()) {
        // One byte in every 4096 is marked by seed, block and page: with seed 'a' (97), block 2
        // and page 2 give 101. Misplaced blocks or a mix of two seeds therefore change the hash.
        for (int i = 0; i < block.size(); i += 4096)
            block[i] = char(seed + at / block.size() + i / 4096);
        file.write(block);
    }
    // Closed before touch runs, since a later flush would set the modification time again.
    file.close();
    run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(mtime), path});
}

class RemoteDownloadSshfsTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!mount.skipReason.isEmpty())
            GTEST_SKIP() << mount.skipReason.toStdString();
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
    }

    SshfsMount mount;
    // Built from mount, so it must stay declared after it; it is also destroyed first.
    SshfsServer server{mount};
    TempTree tree;
};

} // namespace

// A download cut off by a dropped connection continues where it stopped on a new connection,
// unless the server's file was rewritten meanwhile: then it starts over.
TEST_P(RemoteDownloadSshfsTest, AnInterruptedDownloadResumesOnANewConnection)
{
    const bool rewritten = GetParam();
    const QString serverFile = mount.exportDir + QStringLiteral("/big.bin");
    writeServerFile(serverFile, 'a', 1600000000);
    const QUrl remote(server.base() + QStringLiteral("/big.bin"));
    const QUrl destination = QUrl::fromLocalFile(tree(QStringLiteral("big.bin")));
    auto ledger = std::make_shared<TransferLedger>();

    // The first attempt stops in its progress after 20 MiB until the connection is cut.
    std::shared_ptr<SshfsSession> first = server.session();
    std::atomic<qint64> moved = 0;
    std::atomic<bool> reached = false;
    std::binary_semaphore cutDone(0);
    TransferOptions options;
    options.progress = [&](qint64 count) {
        // fetch_add returns the old total, hence the added count: 19 MiB plus 1 MiB reaches the
        // limit. The exchange lets only one call block. It blocks its own thread, so the copying
        // must not run on the test's thread, which releases it.
        if (moved.fetch_add(count) + count >= kCutAt && !reached.exchange(true))
            cutDone.acquire();
    };
    // The outer optional is empty while the download runs; the inner expected holds its outcome.
    std::optional<std::expected<void, RemoteError>> firstOutcome;
    auto driving = [&](QCoro::Task<std::expected<void, RemoteError>> task) -> QCoro::Task<> { firstOutcome = co_await std::move(task); };
    QCoro::Task<> firstRun = driving(RemoteOperations::downloadFile(remote, first, destination, ledger, options, false));
    ASSERT_TRUE(waitUntil([&] { return reached.load(); }, 120000));
    EXPECT_GT(server.cut(), 0);
    // Released only after the cut, so the download cannot go on over the live connection.
    cutDone.release();
    ASSERT_TRUE(waitUntil([&] { return firstOutcome.has_value(); }, 120000));
    ASSERT_FALSE(*firstOutcome) << "the cut fails the first attempt";
    EXPECT_FALSE(QFileInfo::exists(destination.toLocalFile()));
    const QHash<QString, QUrl> partials = ledger->partialsForTesting();
    ASSERT_EQ(partials.size(), 1);
    const qint64 partialSize = QFileInfo(partials.begin()->toLocalFile()).size();
    // Progress counts only bytes that are already in the partial file, so it holds at least what
    // was reported.
    EXPECT_GE(partialSize, kCutAt);

    if (rewritten)
        writeServerFile(serverFile, 'z', 1600000100); // the same size, a new date
    const SessionResult reopened = finish(server.factory()(RemoteConnection(), std::nullopt));
    ASSERT_TRUE(reopened);
    auto second = std::static_pointer_cast<SshfsSession>(reopened->session);
    ASSERT_TRUE(finish(RemoteOperations::downloadFile(remote, second, destination, ledger, {}, false)));

    // Exactly one read is expected, from the partial file's end or, after a rewrite, from 0.
    EXPECT_EQ(second->offsets, QList<qint64>{rewritten ? 0 : partialSize});
    EXPECT_EQ(sha256(destination.toLocalFile()), sha256(serverFile));
    EXPECT_TRUE(ledger->partialsForTesting().isEmpty());
    EXPECT_TRUE(ledger->isFinished(TransferLedger::downloadKey(remote)));
}

INSTANTIATE_TEST_SUITE_P(Server, RemoteDownloadSshfsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Rewritten" : "Unchanged"; });

} // namespace wf::test
