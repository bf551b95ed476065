// Archive jobs in the transfer queue: what the island lists, pause, cancel and retry on a real
// compression, a job killed halfway, and a volume that fills up.

#include "archives/ArchiveJob.h"
#include "archives/ArchiveReader.h"
#include "archives/ArchiveService.h"

#include "archives/ArchiveFixtures.h"
#include "operations/ArchiveJobQueueService.h"
#include "operations/FileTransferService.h"
#include "operations/TransferNotifier.h"
#include "operations/TransferSummary.h"
#include "operations/TransferText.h"
#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/ChildTest.h"
#include "support/ThreadHold.h"
#include "support/FatVolume.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace wf;
using namespace wf::test;

namespace {

using Format = ArchiveService::Format;
using Result = std::expected<QUrl, ArchiveError>;
// The step in which these tests count progress. A file of 16 chunks is 4 MiB, and the third chunk
// ends at 786432 bytes.
constexpr qint64 kChunk = 256 * 1024;

// Includes hidden entries, so a working folder left behind shows up in the comparison. Sorted by
// name so that whole lists can be compared.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The size must be a multiple of 4, since the buffer starts uninitialized and is filled in whole
// 32-bit words. The size is also the seed, so the same size gives the same bytes on each run.
QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Runs on after its caller has returned, so it takes its arguments by value and shares ownership
// of the slot. The slot stays empty until the job has ended, which is what the tests wait for.
QCoro::Task<> compressInto(std::shared_ptr<std::optional<Result>> result, QList<QUrl> items, Format format, QUrl into)
{
    QCoro::Task<Result> compressing = ArchiveService::compress(items, format, into, nullptr);
    *result = co_await std::move(compressing);
}

// Runs real jobs against a queue service of its own. A test can stop a job at a known byte count,
// act on the queue while the worker stands still, then let it go on.
class ArchiveJobs : public ::testing::Test
{
protected:
    ArchiveJobs()
    {
        FileTransferService::setShared(&service);
        ArchiveJobQueueService::install();
        platform::AlertService::shared().clearShown();
    }
    ~ArchiveJobs() override
    {
        // A test that failed early may have left a worker waiting here, so it is let go first. The
        // hooks point at this object and the shared pointer at its `service`, so both are reset
        // before the members are destroyed.
        hold.release();
        ArchiveJob::setHooksForTesting({});
        FileTransferService::setShared(nullptr);
    }

    /// Starts compressing `items` into `into`; the answer lands in the returned slot.
    std::shared_ptr<std::optional<Result>> start(const QList<QUrl> &items, Format format, const QString &into)
    {
        auto result = std::make_shared<std::optional<Result>>();
        // The task is not kept; the coroutine carries on by itself. It gets as far as listing the
        // job before this call returns, which is why tests can look at the entry at once.
        compressInto(result, items, format, platform::fileUrl(into));
        return result;
    }
    // Null unless exactly one operation is listed. The pointer leads into the service's own list,
    // so ask again after the list may have changed.
    const FileTransferOperation *only() const
    {
        return service.operations().size() == 1 ? &service.operations().first() : nullptr;
    }
    /// Every job holds at its third chunk, and says when it is inside its pause point.
    void holdAtTheThirdChunk()
    {
        ArchiveJob::setHooksForTesting([this](const ArchiveJob::Hooks &hooks) {
            // Starts from the job's own hooks and wraps two of them, so the rest work as usual.
            ArchiveJob::Hooks held = hooks;
            held.progress = [this, report = hooks.progress](qint64 done) {
                chunks = int(done / kChunk);
                // The hold is used once: when it has been reached, later chunks pass straight
                // through. The count is reported after the wait, so the third chunk reaches the
                // queue only when the test releases the job.
                if (done >= 3 * kChunk && !hold.arrived())
                    hold.arrive();
                report(done);
            };
            // The flag is true only while the job is inside its own pause point.
            held.pausePoint = [this, park = hooks.pausePoint] {
                parked = true;
                park();
                parked = false;
            };
            return held;
        });
    }

    FileTransferService service{platform::TimeSource::system()};
    TempTree tree;
    Hold hold;
    // Written by the worker and read by the test's thread, like `parked` below, hence atomic.
    std::atomic_int chunks{0};
    std::atomic_bool parked{false};
};

TEST_F(ArchiveJobs, ACompressionIsListedUnderItsKindAndEndsWithEveryItemsBytes)
{
    tree.file(QStringLiteral("in/c/d.txt"), "dddddd");
    const QList<QUrl> three{platform::fileUrl(tree.file(QStringLiteral("in/a.txt"), "aaaa")),
                            platform::fileUrl(tree.file(QStringLiteral("in/b.txt"), "bb")), platform::fileUrl(tree(QStringLiteral("in/c")))};
    const auto result = start(three, Format::zip, tree(QStringLiteral("in/a.zip")));
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(only()->kind, FileTransferKind::compress);
    EXPECT_TRUE(only()->isExternal);
    EXPECT_TRUE(only()->inActivity) << "the job writes its own entry";
    EXPECT_EQ(TransferText::title(*only()), QStringLiteral("Compressing 3 items"));
    EXPECT_EQ(TransferSummary::make(service.operations(), false, nullptr).symbol, QStringLiteral("archivebox"));

    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 60000));
    ASSERT_TRUE(result->value().has_value()) << result->value().error().localizedDescription().toStdString();
    // The result and the queue's entry are not assumed to be ready together, so the entry is
    // waited for separately. The 6 bytes are those of `d.txt`, counted for the folder `c`.
    ASSERT_TRUE(waitUntil([&] { return only() && only()->status == FileTransferStatus::completed && only()->items.at(2).totalBytes == 6; }, 30000));
    for (const FileTransferItem &item : only()->items) {
        EXPECT_EQ(item.status, FileTransferItemStatus::completed);
        EXPECT_EQ(item.bytesTransferred, item.totalBytes);
        // All three items point to the one archive and not to places of their own.
        EXPECT_EQ(item.destination, platform::fileUrl(tree(QStringLiteral("in/a.zip"))));
    }
    const TransferSummary finished = TransferSummary::make(service.operations(), false, nullptr);
    EXPECT_EQ(finished.title, QStringLiteral("Compressed 3 items"));
    EXPECT_EQ(finished.subtitle, QStringLiteral("To in"));

    // One item is named; a long failed job names the folder in its notification.
    FileTransferOperation one = *only();
    one.items = {one.items.first()};
    EXPECT_EQ(TransferText::title(one), QStringLiteral("Compressing a.txt"));
    one.status = FileTransferStatus::failed;
    one.items.first().status = FileTransferItemStatus::failed;
    one.startedAt = QDateTime::currentDateTimeUtc();
    // Ten seconds of running time make the job long enough to be announced.
    one.finishedAt = one.startedAt->addSecs(10);
    // The second "in" is the name of the destination folder.
    EXPECT_EQ(TransferNotifier::texts(one)->body, QStringLiteral("Couldn’t compress in in"));
    one.kind = FileTransferKind::extract;
    EXPECT_EQ(TransferNotifier::texts(one)->body, QStringLiteral("Couldn’t extract in in"));
    EXPECT_EQ(TransferText::title(one), QStringLiteral("Extracting a.txt"));
    EXPECT_EQ(FileTransferService::activityKind(one), ActivityKind::extract);
}

TEST_F(ArchiveJobs, PausingHoldsTheBytesStillUntilResumed)
{
    const QUrl big = platform::fileUrl(tree.file(QStringLiteral("big.bin"), randomBytes(16 * kChunk)));
    holdAtTheThirdChunk();
    const auto result = start({big}, Format::tarGz, tree(QStringLiteral("big.bin.tar.gz")));
    ASSERT_NE(only(), nullptr);
    const QUuid id = only()->id;
    ASSERT_TRUE(waitUntil([&] { return hold.arrived(); }, 60000));
    // Paused while the worker is still held, so the job finds the pause at its next pause point.
    // Pausing after the release would let more chunks slip through.
    service.pause(id);
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return parked.load(); }, 30000));
    // Bytes may still be waiting in the service before they are added to the item. The sum of both
    // does not depend on when that happens.
    const auto counted = [&] { return only()->items.first().bytesTransferred + service.pendingBytes(id); };
    const qint64 before = counted();
    EXPECT_EQ(before, 3 * kChunk);
    // Gives the job about 120 ms to move on if it wrongly could, and handles events so that any
    // late progress would show in the counts.
    for (int turn = 0; turn < 6; ++turn) {
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(parked.load());
    EXPECT_EQ(chunks.load(), 3);
    EXPECT_EQ(counted(), before);
    EXPECT_EQ(only()->status, FileTransferStatus::paused);

    service.resume(id);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 60000));
    ASSERT_TRUE(result->value().has_value());
    // The last report is for 4194304 bytes, which is 16 chunks, so the job went on from where it
    // stood to the end.
    EXPECT_EQ(chunks.load(), 16);
    ASSERT_TRUE(waitUntil([&] { return only()->status == FileTransferStatus::completed; }, 30000));
    EXPECT_EQ(run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), tree(QStringLiteral("big.bin.tar.gz"))}).out, "big.bin\n");
}

TEST_F(ArchiveJobs, CancelLeavesNothingAndRetryMakesTheArchive)
{
    const QUrl big = platform::fileUrl(tree.file(QStringLiteral("in/big.bin"), randomBytes(16 * kChunk)));
    holdAtTheThirdChunk();
    const QString archive = tree(QStringLiteral("in/big.bin.zip"));
    const auto result = start({big}, Format::zip, archive);
    ASSERT_NE(only(), nullptr);
    const QUuid id = only()->id;
    ASSERT_TRUE(waitUntil([&] { return hold.arrived(); }, 60000));
    // The job cannot react while it is held, so the cancel is in place before the release lets it
    // look.
    service.cancel(id);
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 60000));
    ASSERT_FALSE(result->value().has_value());
    EXPECT_EQ(result->value().error().kind, ArchiveError::Case::cancelled);
    EXPECT_EQ(namesIn(tree(QStringLiteral("in"))), QStringList{QStringLiteral("big.bin")}) << "no archive, no hidden folder";
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_EQ(only()->status, FileTransferStatus::cancelled);
    // The way to start the job again is kept under the cancelled job's id.
    ASSERT_TRUE(service.externalRetries().contains(id));

    ArchiveJob::setHooksForTesting({});
    service.retry(id);
    // The retry takes the place of the cancelled entry, so there is still one operation, but under
    // a new id.
    ASSERT_EQ(service.operations().size(), 1);
    EXPECT_NE(only()->id, id);
    EXPECT_EQ(only()->kind, FileTransferKind::compress);
    ASSERT_TRUE(waitUntil([&] { return only()->status == FileTransferStatus::completed; }, 60000));
    EXPECT_EQ(namesIn(tree(QStringLiteral("in"))), (QStringList{QStringLiteral("big.bin"), QStringLiteral("big.bin.zip")}));
    // Unpacks in memory and checks the checksums, so a cut-off archive would fail here.
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
}

TEST_F(ArchiveJobs, AFailedJobCarriesItsTextAndOffersRetry)
{
    // The folder exists and the file does not, so the job fails on its item and not on its
    // destination.
    tree.dir(QStringLiteral("in"));
    const QUrl gone = platform::fileUrl(tree(QStringLiteral("in/gone.txt")));
    const auto result = start({gone}, Format::zip, tree(QStringLiteral("in/gone.txt.zip")));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 60000));
    ASSERT_FALSE(result->value().has_value());
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(only()->status, FileTransferStatus::failed);
    EXPECT_EQ(only()->items.first().error, QStringLiteral("Couldn’t read “gone.txt”: No such file or directory"));
    EXPECT_TRUE(service.externalRetries().contains(only()->id));
    EXPECT_EQ(namesIn(tree(QStringLiteral("in"))), QStringList());
}

// ---- A job killed halfway ------------------------------------------------------------------

TEST(ArchiveJobChild, DISABLED_CompressesUntilKilled)
{
    // Disabled, so a normal run skips it; the parent test starts it by name and passes the folder
    // in this variable.
    const QString folder = qEnvironmentVariable("WF_KILLED_COMPRESS_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    ArchiveService::CompressHooks hooks;
    bool told = false;
    hooks.progress = [&](qint64 done) {
        // Acts at 100 MiB out of the 300 MiB that the parent has prepared.
        if (done < (qint64(100) << 20) || told)
            return;
        told = true;
        // Halfway: the parent kills this process while the archive is being written.
        fputs("halfway\n", stdout);
        // Output to a pipe is buffered, so without the flush the parent would wait for a line that
        // never leaves this process.
        fflush(stdout);
        // Never returns to the writer, so the archive stays unfinished until the kill.
        for (;;)
            QThread::sleep(1);
    };
    ArchiveService::writeArchive({platform::fileUrl(folder + QStringLiteral("/data"))}, Format::zip,
                                 platform::fileUrl(folder + QStringLiteral("/data.zip")), hooks);
    FAIL() << "the parent never killed this process";
}

TEST(ArchiveJobKill, AKilledJobLeavesOnlyAHiddenFolderThatTheNextJobSweeps)
{
    const TempTree tree;
    const QString folder = tree.dir(QStringLiteral("work"));
    // 300 MiB of holes: quick to make and to read.
    for (int part = 0; part < 3; ++part) {
        // `truncate` makes each file 100 MiB long without writing data, so the three take almost
        // no space on disk.
        const ProcessResult made = run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("100M"), tree.file(QStringLiteral("work/data/part%1").arg(part))});
        ASSERT_EQ(made.exitCode, 0);
    }
    ASSERT_TRUE(killChildTestHalfway(QStringLiteral("ArchiveJobChild.DISABLED_CompressesUntilKilled"), QStringLiteral("WF_KILLED_COMPRESS_FOLDER"), folder));

    const QStringList left = namesIn(folder);
    // Must hold before the names are looked at. The leading dot sorts the hidden folder before
    // `data`.
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    EXPECT_EQ(left.last(), QStringLiteral("data"));
    EXPECT_TRUE(left.first().startsWith(QStringLiteral(".wf-compress-"))) << "no archive under its name, only the hidden folder";

    const QUrl small = platform::fileUrl(tree.file(QStringLiteral("work/small.txt"), "s"));
    // Another item and another archive name in the same folder, so the leftover is found by where
    // it lies and not by which archive it was for.
    ASSERT_TRUE(ArchiveService::writeArchive({small}, Format::zip, platform::fileUrl(tree(QStringLiteral("work/small.txt.zip")))).has_value());
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("data"), QStringLiteral("small.txt"), QStringLiteral("small.txt.zip")}));
}

// ---- Space -----------------------------------------------------------------------------------

TEST(ArchiveJobSpace, CompressingOntoAFullVolumeFailsWithTheSpaceTextAndLeavesOnlyTheItems)
{
    const FatVolume volume;
    // Not every machine can provide such a volume, and that is no failure of the job.
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << volume.skipReason().toStdString();
    // 40 MiB of text that compresses well: what fills the volume is the item, and the job
    // stops at the space floor, not at a failed write.
    const QString item = volume.path(QStringLiteral("notes.txt"));
    // 41943040 bytes are 40 MiB. `head` ends the endless output of `yes`, and the time limit is
    // raised to two minutes for a slow volume.
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("yes 'a line of notes' | head -c 41943040 > \"$0\""), item}, 120000);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const Result written = ArchiveService::writeArchive({platform::fileUrl(item)}, Format::zip, platform::fileUrl(volume.path(QStringLiteral("notes.txt.zip"))));
    ASSERT_FALSE(written.has_value());
    // Compared with the reader's error text, so both directions tell the user the same thing.
    EXPECT_EQ(written.error().localizedDescription(), ArchiveReaderError::of(ArchiveReaderError::Case::notEnoughSpace).localizedDescription());
    // Neither a partial archive nor a hidden working folder may go on taking up the space that was
    // short.
    EXPECT_EQ(namesIn(volume.path(QString())), QStringList{QStringLiteral("notes.txt")});
}

} // namespace
