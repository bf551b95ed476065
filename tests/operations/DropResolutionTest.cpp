// What a drop acts on once it is accepted: promised files that landed, dropped files that
// exist or arrive within the existence rounds, copies of files out of sandboxed applications,
// server and device items as they came, nothing of other schemes; and the private staging
// folders each drop gets. On a manual clock, over a real temp folder.

#include "operations/DropStaging.h"
#include "operations/FileTransferService.h"
#include "operations/FileTreeOracles.h"
#include "operations/PasteWaits.h"
#include "operations/PendingDrop.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/QtPrinters.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"
#include "operations/NotesAppEntry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <thread>

using namespace wf;
using namespace std::chrono_literals;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

class DropResolution : public ::testing::Test
{
public:
    void TearDown() override
    {
        test::drainPools();
        FileTransferService::setShared(nullptr);
    }

    /// Runs resolveURLs() with the rounds every drop target uses, moving the manual clock in
    /// 50 ms steps; `arrivals` are files that appear once the clock reaches their time, after
    /// the checks due at that instant have been made. `started` runs once the resolution is
    /// under way, before the clock moves.
    QList<QUrl> resolve(const PendingDrop &drop, std::map<std::chrono::milliseconds, QString> arrivals = {},
                        const std::function<void()> &started = {})
    {
        FileTransferService::setShared(&service);
        QObject::connect(&service, &FileTransferService::preparingCountChanged, &service, [this] {
            if (service.preparingCount() > 0)
                ++preparingShown;
        });
        std::optional<QList<QUrl>> result;
        auto run = [&result](QCoro::Task<QList<QUrl>> task) -> QCoro::Task<> { result = co_await std::move(task); };
        QCoro::Task<QList<QUrl>> resolving =
            PendingDrop::resolveURLs(drop, PendingDrop::kPollAttempts, PendingDrop::kPollInterval, time);
        QCoro::Task<> driving = run(std::move(resolving));
        if (started)
            started();
        for (elapsed = 0ms; elapsed < 20s; elapsed += 50ms) {
            // Let the round's check on the pool come back, and the drop take its next step,
            // before anything new appears and the clock moves.
            for (int settle = 0; settle < 4; ++settle) {
                test::drainPools();
                QCoreApplication::processEvents();
                platform::ManualTimeSource::deliverQueuedCalls();
            }
            if (result)
                break;
            while (!arrivals.empty() && arrivals.begin()->first <= elapsed) {
                tree.file(arrivals.begin()->second, "late");
                arrivals.erase(arrivals.begin());
            }
            time->advanceBy(50ms);
        }
        EXPECT_TRUE(result.has_value()) << "the resolution never ended";
        return result.value_or(QList<QUrl>());
    }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    TempTree tree;
    std::chrono::milliseconds elapsed{0};
    int preparingShown = 0;
};

} // namespace

TEST_F(DropResolution, FilesFoundByTheRoundsThenRemoteItems)
{
    const QString here = tree.file(QStringLiteral("here.txt"), "h");
    const QString early = tree(QStringLiteral("early.txt"));
    const QString late = tree(QStringLiteral("late.txt"));
    const QString lastMoment = tree(QStringLiteral("last moment.txt"));
    const QString tooLate = tree(QStringLiteral("too late.txt"));
    const QString never = tree(QStringLiteral("never.txt"));
    const QUrl server(QStringLiteral("sftp://files.example.com/srv/report.pdf"));
    const QUrl phone(QStringLiteral("wrenfold-device://phone-1/DCIM/photo.jpg"));
    const QUrl ftp(QStringLiteral("ftps://me@ftp.example.com/pub/a.iso"));
    PendingDrop drop;
    drop.directURLs = {local(never), server, local(lastMoment), local(late), QUrl(QStringLiteral("https://example.com/page")),
                       local(here), phone, local(tooLate), local(early), ftp};
    // 27 checks 150 ms apart: the last one 3.9 s in.
    const QList<QUrl> urls = resolve(drop, {{300ms, QStringLiteral("early.txt")},
                                            {3000ms, QStringLiteral("late.txt")},
                                            {3850ms, QStringLiteral("last moment.txt")},
                                            {3900ms, QStringLiteral("too late.txt")}});
    EXPECT_EQ(urls, (QList<QUrl>{local(here), local(early), local(late), local(lastMoment), server, phone, ftp}))
        << "files in the order they were found, then server and device items in drag order; no web page, "
           "nothing that came after the last check";
    EXPECT_LT(elapsed, 4500ms) << "the files are looked for together, not one after another";
    EXPECT_GE(elapsed, 3900ms) << "a missing file is looked for to the last check";
    EXPECT_EQ(preparingShown, 1) << "a resolution that waits shows the preparing row once";
    EXPECT_EQ(service.preparingCount(), 0) << "and ends it";
}

TEST_F(DropResolution, DroppedFilesThatExistNeedNoWait)
{
    const QString a = tree.file(QStringLiteral("a b.txt"), "a");
    const QString b = tree.dir(QStringLiteral("folder #2"));
    const QString link = tree.symlink(QStringLiteral("dangling"), tree(QStringLiteral("nowhere")));
    PendingDrop drop;
    drop.directURLs = {local(b), local(link), local(a)};
    drop.staging = makeDropStagingFolder();
    ASSERT_TRUE(drop.staging);
    EXPECT_EQ(resolve(drop), (QList<QUrl>{local(b), local(link), local(a)})) << "a link is there, wherever it points";
    EXPECT_EQ(elapsed, 0ms) << "no pause was taken";
    EXPECT_EQ(preparingShown, 0) << "a drop whose files are there never shows the preparing row";
    EXPECT_EQ(time->activeTimerCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(drop.staging->toLocalFile())) << "the empty staging folder is gone";
}

// A source that offers a file both as a URL and as a promise: the promised copy comes, once,
// ahead of the plain files; a promise that fails adds nothing.
TEST_F(DropResolution, PromisedFilesComeFirstAndWinOverTheirURLs)
{
    const QString offered = tree.file(QStringLiteral("report.txt"), "the original");
    const QString plain = tree.file(QStringLiteral("plain.txt"), "p");
    const std::optional<QUrl> staging = makeDropStagingFolder();
    ASSERT_TRUE(staging);
    const QString landedPath = staging->toLocalFile() + QStringLiteral("/report.txt");
    QFile landedFile(landedPath);
    ASSERT_TRUE(landedFile.open(QIODevice::WriteOnly));
    landedFile.write("promised");
    landedFile.close();

    struct Case {
        const char *name;
        bool promised;
        bool failed;
        QList<QUrl> direct;
        QList<QUrl> expected;
    };
    const Case cases[] = {
        {"the promise wins", true, false, {local(offered), local(plain)}, {local(landedPath), local(plain)}},
        {"a failed promise adds nothing", false, true, {local(offered), local(plain)}, {local(offered), local(plain)}},
        {"promises that all fail, no URLs: nothing to drop", false, true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<StartedPromise> promise = StartedPromise::start(time);
        PendingDrop drop;
        drop.directURLs = c.direct;
        drop.promises = {promise};
        drop.staging = staging;
        preparingShown = 0;
        // The promise lands from the source's thread while the drop waits for it; the thread
        // is done before the clock moves, so its answer is in the queue the drop reads.
        std::thread source([&] { promise->finish(c.promised ? QList<QUrl>{local(landedPath)} : QList<QUrl>()); });
        const QList<QUrl> urls = resolve(drop, {}, [&] { source.join(); });
        EXPECT_EQ(urls, c.expected);
    }
    EXPECT_TRUE(QFileInfo::exists(landedPath)) << "a staging folder that holds something stays";
    QDir(staging->toLocalFile()).removeRecursively();
}

// Files dragged out of a Flatpak application's own folder are copied out before the drop acts
// on them; two of one name both arrive, and the application is named for both folders.
TEST_F(DropResolution, SandboxedFilesAreCopiedOutUnderFreeNames)
{
    const QString home = QDir::homePath();
    const QString app = home + QStringLiteral("/.var/app/org.example.Notes");
    QDir().mkpath(app + QStringLiteral("/data"));
    QDir().mkpath(app + QStringLiteral("/cache"));
    const QString first = app + QStringLiteral("/data/a.txt");
    const QString second = app + QStringLiteral("/cache/a.txt");
    const QString folder = app + QStringLiteral("/data/album");
    for (const auto &[path, bytes] : {std::pair(first, QByteArray("first a")), std::pair(second, QByteArray("second a, longer")),
                                      std::pair(folder + QStringLiteral("/p.jpg"), QByteArray("jpeg"))}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const test::NotesAppEntry notesApp(tree);

    const QString plain = tree.file(QStringLiteral("plain.txt"), "p");
    PendingDrop drop;
    drop.directURLs = {local(first), local(plain), local(second), local(folder)};
    drop.staging = makeDropStagingFolder();
    ASSERT_TRUE(drop.staging);
    const QList<QUrl> urls = resolve(drop);

    ASSERT_EQ(urls.size(), 4);
    EXPECT_EQ(urls[0], local(plain)) << "plain files before the copies";
    const QString copies = platform::deletingLastPathComponent(urls[1].toLocalFile());
    EXPECT_NE(copies, drop.staging->toLocalFile()) << "the copies go into a second staging folder";
    EXPECT_TRUE(QFileInfo(copies).fileName().startsWith(QLatin1String(DropStaging::kDropStagingPrefix)));
    EXPECT_EQ(urls.mid(1), (QList<QUrl>{local(copies + QStringLiteral("/a.txt")), local(copies + QStringLiteral("/a 2.txt")),
                                         local(copies + QStringLiteral("/album"))}));
    EXPECT_TRUE(test::sameBytes(first, copies + QStringLiteral("/a.txt")));
    EXPECT_TRUE(test::sameBytes(second, copies + QStringLiteral("/a 2.txt")));
    EXPECT_TRUE(test::sameBytes(folder + QStringLiteral("/p.jpg"), copies + QStringLiteral("/album/p.jpg")));
    EXPECT_TRUE(isInTemporaryDirectory(urls[1]));
    const QHash<QString, QString> apps = dropSourceApps();
    EXPECT_EQ(apps.value(QFileInfo(drop.staging->toLocalFile()).fileName()), QStringLiteral("Notes"));
    EXPECT_EQ(apps.value(QFileInfo(copies).fileName()), QStringLiteral("Notes"));
    EXPECT_EQ(stagedSourceApp({urls[2]}), QStringLiteral("Notes"));
    QDir(copies).removeRecursively();
    QDir(app).removeRecursively();
}

// With no attempts a file is looked for once and nothing waits on the clock.
TEST(DropWaits, NoAttemptsMeansOneLook)
{
    test::TempTree tree;
    auto time = std::make_shared<platform::ManualTimeSource>();
    const QUrl there = local(tree.file(QStringLiteral("there.txt"), "t"));
    const QUrl missing = local(tree(QStringLiteral("missing.txt")));
    EXPECT_EQ(test::finish(waitForFile(there, 0, PendingDrop::kPollInterval, time)), there);
    EXPECT_FALSE(test::finish(waitForFile(missing, 0, PendingDrop::kPollInterval, time)).has_value());
    EXPECT_EQ(time->now(), std::chrono::nanoseconds::zero());
    EXPECT_EQ(time->activeTimerCount(), 0);
}

// Each drop gets its own private folder; the resolution removes it when nothing landed there,
// and never removes one that holds something.
TEST_F(DropResolution, TheStagingFolderIsPrivateAndGoesWhenEmpty)
{
    const QString file = tree.file(QStringLiteral("dropped.txt"), "d");
    const std::optional<QUrl> first = makeDropStagingFolder();
    const std::optional<QUrl> second = makeDropStagingFolder();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    for (const QUrl &staging : {*first, *second}) {
        const QString path = staging.toLocalFile();
        const QFileInfo info(path);
        EXPECT_TRUE(info.isDir()) << qPrintable(path);
        EXPECT_EQ(info.dir().absolutePath(), QDir(DropStaging::stagingRoot()).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith(QLatin1String("WrenfoldDrop-"))) << qPrintable(path);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    QFile landed(second->toLocalFile() + QStringLiteral("/landed.txt"));
    ASSERT_TRUE(landed.open(QIODevice::WriteOnly));
    landed.close();

    struct Case {
        const char *name;
        QUrl staging;
        bool remains;
    };
    const Case cases[] = {{"nothing received", *first, false}, {"something in it", *second, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PendingDrop drop;
        drop.directURLs = {local(file)};
        drop.staging = c.staging;
        EXPECT_EQ(resolve(drop), QList<QUrl>{local(file)});
        EXPECT_EQ(QFileInfo::exists(c.staging.toLocalFile()), c.remains);
    }
    QDir(second->toLocalFile()).removeRecursively();
}
