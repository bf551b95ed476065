// What a drop acts on once it is accepted: dropped files that exist or arrive within the
// existence polls, server and device items as they came, nothing of other schemes; and the
// private staging folder each drop gets. On a manual clock, over a real temp folder.

#include "operations/DropStaging.h"
#include "operations/FileTransferService.h"
#include "operations/PendingDrop.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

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

    /// Runs resolveURLs() with the polls every drop target uses, moving the manual clock in
    /// 50 ms steps; `arrivals` are files that appear once the clock reaches their time.
    QList<QUrl> resolve(const PendingDrop &drop, std::map<std::chrono::milliseconds, QString> arrivals = {})
    {
        FileTransferService::setShared(&service);
        QObject::connect(&service, &FileTransferService::preparingCountChanged, &service,
                         [this] { preparingShown = preparingShown || service.preparingCount() > 0; });
        std::optional<QList<QUrl>> result;
        auto run = [&result](QCoro::Task<QList<QUrl>> task) -> QCoro::Task<> { result = co_await std::move(task); };
        QCoro::Task<QList<QUrl>> resolving =
            PendingDrop::resolveURLs(drop, PendingDrop::kPollAttempts, PendingDrop::kPollInterval, time);
        QCoro::Task<> driving = run(std::move(resolving));
        for (elapsed = 0ms; elapsed < 20s; elapsed += 50ms) {
            while (!arrivals.empty() && arrivals.begin()->first <= elapsed) {
                tree.file(arrivals.begin()->second, "late");
                arrivals.erase(arrivals.begin());
            }
            // Let the existence checks on the pool come back before the clock moves.
            test::drainPools();
            QCoreApplication::processEvents();
            platform::ManualTimeSource::deliverQueuedCalls();
            if (result)
                break;
            time->advanceBy(50ms);
        }
        EXPECT_TRUE(result.has_value()) << "the resolution never ended";
        return result.value_or(QList<QUrl>());
    }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    TempTree tree;
    std::chrono::milliseconds elapsed{0};
    bool preparingShown = false;
};

} // namespace

TEST_F(DropResolution, FilesFoundByThePollsThenRemoteItems)
{
    const QString here = tree.file(QStringLiteral("here.txt"), "h");
    const QString early = tree(QStringLiteral("early.txt"));
    const QString late = tree(QStringLiteral("late.txt"));
    const QString tooLate = tree(QStringLiteral("too late.txt"));
    const QString never = tree(QStringLiteral("never.txt"));
    const QUrl server(QStringLiteral("sftp://files.example.com/srv/report.pdf"));
    const QUrl phone(QStringLiteral("wrenfold-device://phone-1/DCIM/photo.jpg"));
    PendingDrop drop;
    drop.directURLs = {local(never),  server, local(late), QUrl(QStringLiteral("https://example.com/page")),
                       local(here),   local(early), local(tooLate), phone};
    // 26 pauses of 150 ms: the last check is made 3.9 s in.
    const QList<QUrl> urls = resolve(drop, {{300ms, QStringLiteral("early.txt")},
                                            {3850ms, QStringLiteral("late.txt")},
                                            {3950ms, QStringLiteral("too late.txt")}});
    EXPECT_EQ(urls, (QList<QUrl>{local(late), local(here), local(early), server, phone}))
        << "files in drag order, then server and device items; no web page, nothing that came too late";
    EXPECT_LT(elapsed, 4500ms) << "the files are looked for at once, not one after another";
    EXPECT_GE(elapsed, 3900ms) << "a missing file is looked for to the last check";
    EXPECT_TRUE(preparingShown) << "a resolution that waits shows the preparing row";
    EXPECT_EQ(service.preparingCount(), 0) << "and ends it";
}

TEST_F(DropResolution, DroppedFilesThatExistNeedNoWait)
{
    const QString a = tree.file(QStringLiteral("a b.txt"), "a");
    const QString b = tree.dir(QStringLiteral("folder #2"));
    PendingDrop drop;
    drop.directURLs = {local(b), local(a)};
    EXPECT_EQ(resolve(drop), (QList<QUrl>{local(b), local(a)}));
    EXPECT_LT(elapsed, PendingDrop::kPollInterval) << "no pause was taken";
    EXPECT_FALSE(preparingShown) << "a drop whose files are there never shows the preparing row";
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
