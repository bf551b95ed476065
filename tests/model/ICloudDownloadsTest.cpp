/*
 * Drives the cloud status service through downloads, stops and removals against a fake probe and a
 * clock the tests advance by hand. Requests finish asynchronously, so a test starts one, waits for
 * a condition and then checks the state left behind. The fixture records published fractions and
 * counts started downloads, and tests replace the probe's hook where they need to hold a download
 * or write a file. Removals are checked by stepping the clock, since their checks hang on timers.
 * The last test calls the child file listing directly and needs no fixture.
 */
#include "CloudStateSupport.h"

#include "operations/FileOperations.h"

#include <QtCore/QSemaphore>

#include <atomic>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;
using platform::CloudDownloadingStatus;

namespace {

class CloudDownloads : public CloudStateTest
{
protected:
    CloudDownloads()
    {
        FileOperations::installFileModelHooks();
        // Every fraction the request's entry takes, in order.
        QObject::connect(&service, &ICloudStatusService::downloadingChanged, &service, [this] {
            // The signal is answered with a copy of the whole table, so a fraction is appended
            // again when another key changes. Repeated values in a row are therefore normal.
            for (auto it = service.downloading().cbegin(); it != service.downloading().cend(); ++it)
                fractions[it.key()].append(it.value());
        });
        // Downloading a file makes it local, as the system would.
        probe.onStartDownloading = [this](const QByteArray &path) {
            ++started;
            probe.setValues(QString::fromUtf8(path), ubiquitous(CloudDownloadingStatus::current));
        };
    }
    // The opener is set through a static function and outlives the test. Clearing it here drops a
    // lambda that refers to a finished test's local variables.
    ~CloudDownloads() override { FileOperations::setWorkspaceOpenerForTesting({}); }

    bool idle() const { return service.downloading().isEmpty(); }

    // Keyed like the service's table, by the path of the request: a folder download is recorded
    // under the folder, not under its files.
    QHash<QString, QList<double>> fractions;
    // Atomic because the probe's hook can run off the test's thread, as the stop test shows by
    // blocking inside it.
    std::atomic_int started = 0;
};

} // namespace

TEST_F(CloudDownloads, ARunningKeyIsRefusedAndItsSecondCompletionNeverRuns)
{
    const QString file = evictedFile(QStringLiteral("a.bin"), 1000);
    int first = 0;
    int second = 0;
    service.download(url(file), false, [&] { ++first; });
    // Made before the event loop runs again, so the first request still holds the key.
    service.download(url(file), false, [&] { ++second; });
    ASSERT_TRUE(waitUntil([&] { return first == 1; }));
    // Gives a wrongly queued second completion the chance to run before its count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(second, 0);
    EXPECT_EQ(started.load(), 1);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(service.isConfirmedLocal(url(file)));
    EXPECT_EQ(fractions.value(file).last(), 1.0);
}

TEST_F(CloudDownloads, AnEmptyFolderRequestEndsAtOnce)
{
    const QString folder = tree.dir(QStringLiteral("Mobile Documents/com~apple~CloudDocs/Empty"));
    // An evicted path that only begins like the folder is not below it.
    service.removeDownload(url(folder + QStringLiteral("er/x")), false);
    // Read after the removal above, so that the removal's own changes do not enter the difference.
    const qint64 before = service.version();
    int completions = 0;
    service.download(url(folder), true, [&] { ++completions; });
    EXPECT_EQ(completions, 0) << "never inside the call";
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_EQ(service.version(), before + 2);
    EXPECT_TRUE(idle());
    EXPECT_EQ(started.load(), 0);
}

TEST_F(CloudDownloads, AnEmptyFileEndsNormallyWithoutProgress)
{
    const QString file = evictedFile(QStringLiteral("empty.txt"), 0);
    bool done = false;
    service.download(url(file), false, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // With zero bytes there is no share to compute, so the fraction has to stay at 0.0 rather than
    // become a division by zero. The request still has to complete and confirm the file as local.
    for (const double fraction : fractions.value(file))
        EXPECT_EQ(fraction, 0.0);
    EXPECT_TRUE(service.isConfirmedLocal(url(file)));
}

TEST_F(CloudDownloads, ProgressIsSpreadOverTheItems)
{
    const QString folder = drive() + QStringLiteral("/Folder");
    // Larger than two reads each, so that every item publishes progress on its way.
    constexpr qsizetype size = 9 * 1024 * 1024;
    const QStringList files = {evictedFile(QStringLiteral("Folder/1.bin"), size),
                               evictedFile(QStringLiteral("Folder/2.bin"), size),
                               evictedFile(QStringLiteral("Folder/Sub/3.bin"), size)};
    // Evicted as well but outside the folder, which is why four paths are known and three
    // downloads start.
    evictedFile(QStringLiteral("Elsewhere/4.bin"), 10);
    scan();
    ASSERT_EQ(service.evictedPaths().size(), 4);

    bool done = false;
    service.download(url(folder), true, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(started.load(), 3) << "only the evicted items below the folder";
    const QList<double> seen = fractions.value(folder);
    ASSERT_FALSE(seen.isEmpty());
    // Progress may stand still but must not fall back when the next item begins.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Each of the three items is worth a third: with the second one half read the total is (1 +
    // 0.5) / 3 = 0.5. The margin of 1e-9 shuts out the boundaries themselves, so jumping from one
    // finished item to the next does not pass.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double f) { return f > 1.0 / 3 + 1e-9 && f < 2.0 / 3 - 1e-9; }))
        << "the second item's progress lies between a third and two thirds";
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double f) { return std::abs(f - 2.0 / 3) < 1e-9; }));
    EXPECT_DOUBLE_EQ(seen.last(), 1.0);
    for (const QString &file : files)
        EXPECT_TRUE(service.isConfirmedLocal(url(file))) << qPrintable(file);
}

TEST_F(CloudDownloads, AStopIsHonouredAfterTheBlockUnderWayAndBeforeTheNextItem)
{
    const QString folder = drive() + QStringLiteral("/Big");
    evictedFile(QStringLiteral("Big/1.bin"), 9 * 1024 * 1024);
    evictedFile(QStringLiteral("Big/2.bin"), 10);
    scan();

    // The first item's reading waits until the test has asked to stop.
    QSemaphore stopAsked;
    std::atomic_bool reading = false;
    // Replaces the fixture's hook, so it has to count the start itself. It then blocks the
    // download's thread, which pins the request inside its first item while the test asks for the
    // stop.
    probe.onStartDownloading = [&](const QByteArray &) {
        ++started;
        reading = true;
        stopAsked.acquire();
    };
    int completions = 0;
    service.download(url(folder), true, [&] { ++completions; });
    ASSERT_TRUE(waitUntil([&] { return reading.load(); }));
    service.cancelDownload(url(folder));
    EXPECT_TRUE(service.isCancelled(folder));
    // Must follow the cancel call. Released earlier, the first item could publish blocks before
    // the stop is known, and the zero fractions below would depend on timing.
    stopAsked.release();

    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_EQ(started.load(), 1) << "the second item never starts";
    for (const double fraction : fractions.value(folder))
        EXPECT_EQ(fraction, 0.0) << "no block is counted once the stop was asked for";
    // The mark that was set while the request ran is dropped when it ends, otherwise a later
    // download of the same folder would find itself cancelled.
    EXPECT_TRUE(service.cancelled().isEmpty());
    EXPECT_TRUE(idle());
}

TEST_F(CloudDownloads, AnotherProcesssDownloadCannotBeStopped)
{
    const QString file = evictedFile(QStringLiteral("shared.mov"));
    service.watch(url(file));
    probe.publish(file, std::make_shared<platform::PublishedProgress>(platform::PublishedProgress::Values{0.3, 10, {}, {}}));
    // The published progress arrives asynchronously, so the service must have listed the path
    // before the stop is tried.
    ASSERT_TRUE(waitUntil([&] { return service.externalDownloads().contains(file); }));
    service.cancelDownload(url(file));
    // A stop applies to the service's own requests, so a key that another process holds leaves no
    // mark behind.
    EXPECT_TRUE(service.cancelled().isEmpty());
    service.download(url(file), false);
    EXPECT_EQ(started.load(), 0) << "a key another process downloads is refused too";
}

TEST_F(CloudDownloads, APlaceholderOpensTheRealFile)
{
    // The placeholder name wraps the real one in a leading dot and the suffix ".icloud":
    // ".Plan.pdf.icloud" stands for "Plan.pdf".
    const QString placeholder = tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/.Plan.pdf.icloud"));
    const QString real = drive() + QStringLiteral("/Plan.pdf");
    probe.onStartDownloading = [&](const QByteArray &path) {
        ++started;
        EXPECT_EQ(QString::fromUtf8(path), placeholder) << "the placeholder itself is asked for";
        // The real file appears only once the download has started, as a result of it, so the
        // service has to work out its path from the placeholder's name.
        writeRaw(real.toUtf8(), "pdf");
    };
    QList<QUrl> opened;
    FileOperations::setWorkspaceOpenerForTesting([&](const QUrl &url) { opened.append(url); });
    service.downloadThenOpen(url(placeholder));
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{url(real)});
    EXPECT_TRUE(idle());
}

TEST_F(CloudDownloads, ASingleRemovalSucceedsWhenTheEvictionTakesEffect)
{
    const QString file = tree.file(QStringLiteral("CloudStorage/Box-me/doc.txt"), "text");
    // Confirmed as local first, so that the check below shows the removal withdrawing this
    // confirmation.
    service.markLocal(url(file));
    service.removeDownload(url(file), false);
    EXPECT_TRUE(service.evicting().contains(file));
    EXPECT_TRUE(service.evictedPaths().contains(file)) << "counts as evicted from the start";
    EXPECT_FALSE(service.isConfirmedLocal(url(file)));

    const auto start = clock->now();
    // The first check finds the file still here; the second finds the stub.
    ASSERT_EQ(stepUntil([&] { return false; }, 1500ms, 1), 1);
    // An armed timer means the first check is over and the second is scheduled. Changing the file
    // before that could let the first check already see the stub.
    ASSERT_TRUE(waitUntil([&] { return clock->activeTimerCount() > 0; }));
    probe.setDataless(file, true);
    stepUntil([&] { return service.evicting().isEmpty(); }, 1500ms);
    // Two checks at intervals of 1500 ms make 3 s on the test's clock, and both belong to a single
    // eviction request.
    EXPECT_EQ(clock->now() - start, 3s);
    EXPECT_TRUE(service.evictedPaths().contains(file));
    EXPECT_EQ(probe.evictions().size(), 1);
}

TEST_F(CloudDownloads, ASingleRemovalIsRolledBackAfterFiveAttempts)
{
    const QString file = tree.file(QStringLiteral("CloudStorage/Box-me/stubborn.txt"), "text");
    service.removeDownload(url(file), false);
    const int checks = stepUntil([&] { return service.evicting().isEmpty(); }, 1500ms);
    // The file never turns into a stub here, so all checks fail: 20 checks over 5 requests is four
    // per request, or 30 s of clock time.
    EXPECT_EQ(checks, 20);
    EXPECT_EQ(probe.evictions().size(), 5);
    EXPECT_FALSE(service.evictedPaths().contains(file));
    EXPECT_FALSE(service.isConfirmedLocal(url(file))) << "its confirmation is not restored";
    scan();
    EXPECT_FALSE(service.evictedPaths().contains(file)) << "no longer confirmed evicted";
}

TEST_F(CloudDownloads, AFolderRemovalEvictsAtMostFiveThousandVisibleFiles)
{
    const QString folder = tree.dir(QStringLiteral("CloudStorage/Box-me/Photos"));
    // The names run from 0000.jpg to 5999.jpg, a thousand more than the limit, so the cap has to
    // take effect.
    for (int i = 0; i < 6000; ++i)
        ASSERT_TRUE(writeRaw(QStringLiteral("%1/%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0')).toUtf8()));
    tree.file(QStringLiteral("CloudStorage/Box-me/Photos/.hidden.jpg"));
    tree.file(QStringLiteral("CloudStorage/Box-me/Photos/.cache/inside.jpg"));
    tree.symlink(QStringLiteral("CloudStorage/Box-me/Photos/link.jpg"), folder + QStringLiteral("/0000.jpg"));

    const QList<QUrl> children = ICloudStatusService::childFiles(url(folder));
    EXPECT_EQ(children.size(), 5000);

    service.removeDownload(url(folder), true);
    // Waits for the timer that follows the eviction requests, so that their count is final. The
    // longer limit allows for thousands of them.
    ASSERT_TRUE(waitUntil([&] { return clock->activeTimerCount() > 0; }, 20000));
    const QList<QByteArray> evicted = probe.evictions();
    EXPECT_EQ(evicted.size(), 5000);
    // Looking for "/." covers both the hidden file and the visible name inside the hidden
    // directory.
    EXPECT_TRUE(std::none_of(evicted.begin(), evicted.end(), [](const QByteArray &p) { return p.contains("/."); }));
    EXPECT_TRUE(std::none_of(evicted.begin(), evicted.end(), [](const QByteArray &p) { return p.endsWith("link.jpg"); }));
    EXPECT_TRUE(service.evicting().contains(folder));

    // Confirms that no scan has happened so far, so the later one can be put down to the removal.
    ASSERT_FALSE(service.hasScanned());
    clock->advanceBy(6s);
    EXPECT_TRUE(service.evicting().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return service.hasScanned(); })) << "a forced rescan settles the state";
    EXPECT_TRUE(service.evictedPaths().contains(folder)) << "confirmed evicted until the scans decide";
}

TEST(CloudChildFiles, NothingForWhatCannotBeWalked)
{
    TempTree tree;
    tree.file(QStringLiteral("real/a.txt"));
    tree.symlink(QStringLiteral("link"), tree(QStringLiteral("real")));
    // None of these may be walked: a path that does not exist, a link to a directory and a URL
    // that is not a local file. Each gives an empty list instead of an error.
    EXPECT_TRUE(ICloudStatusService::childFiles(QUrl::fromLocalFile(tree(QStringLiteral("missing")))).isEmpty());
    EXPECT_TRUE(ICloudStatusService::childFiles(QUrl::fromLocalFile(tree(QStringLiteral("link")))).isEmpty())
        << "a link is not followed";
    EXPECT_TRUE(ICloudStatusService::childFiles(QUrl(QStringLiteral("sftp://host/x"))).isEmpty());
    // The counterpart through the real directory finds its one file, so the empty result for the
    // link comes from the link itself.
    EXPECT_EQ(ICloudStatusService::childFiles(QUrl::fromLocalFile(tree(QStringLiteral("real")))).size(), 1);
}
