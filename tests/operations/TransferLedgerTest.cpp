#include "operations/TransferLedger.h"
#include "platform/Paths.h"
#include "remote/RemoteEditService.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace wf::test {
namespace {

const QUrl kRemote(QStringLiteral("sftp://ann@files.example:2222/srv/reports/q3.pdf"));
const QUrl kOtherRemote(QStringLiteral("sftp://ann@files.example:2222/srv/reports/q4.pdf"));

/// The folders directly in the root of temporary copies.
QStringList copyFolders()
{
    return QDir(RemoteEditService::temporaryRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

class TransferLedgerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test begins with no root, so that what it finds there is its own.
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        QFile::remove(RemoteEditService::temporaryRoot());
    }
    void TearDown() override { SetUp(); }
};

} // namespace

TEST_F(TransferLedgerTest, KeysFollowTheirDirection)
{
    struct Case {
        const char *folder;
        const char *name;
        const char *key;
    };
    const Case cases[] = {
        {"/", "a.txt", "upload:/a.txt"},
        {"/srv/in", "a.txt", "upload:/srv/in/a.txt"},
        {"/srv/in/", "a b.txt", "upload:/srv/in/a b.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TransferLedger::uploadKey(QLatin1String(c.folder), QLatin1String(c.name)), QLatin1String(c.key));
    }
    EXPECT_EQ(TransferLedger::downloadKey(kRemote), QStringLiteral("sftp://ann@files.example:2222/srv/reports/q3.pdf"));
}

TEST_F(TransferLedgerTest, FinishedItemsStartedUploadsAndPartialFiles)
{
    TransferLedger ledger;
    ledger.markFinished(TransferLedger::downloadKey(kRemote));
    ledger.markFinished(QStringLiteral("upload:/a.txt"));
    ledger.markFinished(QStringLiteral("upload:/a.txt"));
    EXPECT_TRUE(ledger.isFinished(QStringLiteral("upload:/a.txt")));
    EXPECT_FALSE(ledger.isFinished(QStringLiteral("upload:/b.txt")));
    EXPECT_EQ(ledger.finishedForTesting(), (QSet<QString>{TransferLedger::downloadKey(kRemote), QStringLiteral("upload:/a.txt")}));

    EXPECT_TRUE(ledger.beginUpload(QStringLiteral("upload:/a.txt")));
    EXPECT_FALSE(ledger.beginUpload(QStringLiteral("upload:/a.txt"))) << "begun by an earlier attempt";
    EXPECT_TRUE(ledger.beginUpload(QStringLiteral("upload:/b.txt")));

    // The same server file asked twice gets one partial file, in a private folder of its own.
    QUrl first;
    {
        auto lease = ledger.partialURL(kRemote);
        ASSERT_TRUE(lease) << lease.error().description.toStdString();
        first = lease->url();
    }
    {
        auto again = ledger.partialURL(kRemote);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->url(), first);
    }
    EXPECT_EQ(ledger.partialsForTesting(), (QHash<QString, QUrl>{{TransferLedger::downloadKey(kRemote), first}}));
    const QString path = platform::localPathOrEmpty(first);
    const QString folder = platform::deletingLastPathComponent(path);
    EXPECT_EQ(platform::lastPathComponent(path), QStringLiteral("q3.pdf"));
    EXPECT_EQ(platform::deletingLastPathComponent(folder), RemoteEditService::temporaryRoot());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(platform::lastPathComponent(folder)).hasMatch());
    for (const QString &made : {RemoteEditService::temporaryRoot(), folder})
        EXPECT_EQ(run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), made}).out.trimmed(), "700") << made.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path)) << "the place, not the file";

    // Forgotten once its download completed: the file stays.
    QFile(path).open(QIODevice::WriteOnly);
    ledger.forgetPartial(kRemote);
    EXPECT_TRUE(ledger.partialsForTesting().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(TransferLedgerTest, AFolderThatCannotBeMadeRemembersNothing)
{
    ASSERT_TRUE(QFile(RemoteEditService::temporaryRoot()).open(QIODevice::WriteOnly)) << "a regular file where the root belongs";
    TransferLedger ledger;
    auto lease = ledger.partialURL(kRemote);
    ASSERT_FALSE(lease);
    EXPECT_NE(lease.error().code, 0);
    EXPECT_TRUE(ledger.partialsForTesting().isEmpty());

    // Nor is the file's key held: the next attempt may try again.
    ASSERT_TRUE(QFile::remove(RemoteEditService::temporaryRoot()));
    EXPECT_TRUE(ledger.partialURL(kRemote));
}

TEST_F(TransferLedgerTest, TemporaryCopiesAreNamedSafelyAndRemovedOnlyInTheRoot)
{
    struct Case {
        const char *serverPath;
        const char *name;
    };
    const Case cases[] = {
        {"/srv/a.txt", "a.txt"},
        {"", "download"},
        {"/", "download"},
        {"/srv/..", "download"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serverPath);
        const auto url = RemoteEditService::temporaryURL(QLatin1String(c.serverPath));
        ASSERT_TRUE(url);
        EXPECT_EQ(platform::urlFileName(*url), QLatin1String(c.name));
    }
    EXPECT_EQ(copyFolders().size(), std::size(cases));

    // Outside the root, deeper in it, or the root's own entries: left alone.
    TempTree tree;
    const QString outside = tree.file(QStringLiteral("mine/keep.txt"), "keep");
    const QString deeper = RemoteEditService::temporaryRoot() + QStringLiteral("/A/B/keep.txt");
    ASSERT_TRUE(QDir().mkpath(platform::deletingLastPathComponent(deeper)));
    QFile(deeper).open(QIODevice::WriteOnly);
    for (const QString &path : {outside, deeper, RemoteEditService::temporaryRoot() + QStringLiteral("/A")}) {
        SCOPED_TRACE(path.toStdString());
        RemoteEditService::removeTemporaryCopy(platform::fileUrl(path));
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_TRUE(QFileInfo::exists(outside));

    // A copy's folder goes with the copy and a link in it, whose target stays.
    const auto url = RemoteEditService::temporaryURL(QStringLiteral("/srv/b.txt"));
    ASSERT_TRUE(url);
    const QString copy = platform::localPathOrEmpty(*url);
    QFile(copy).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside, platform::deletingLastPathComponent(copy) + QStringLiteral("/link")));
    RemoteEditService::removeTemporaryCopy(*url);
    EXPECT_FALSE(QFileInfo::exists(platform::deletingLastPathComponent(copy)));
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(TransferLedgerTest, DestroyingTheLedgerRemovesItsPartialFoldersAndNothingElse)
{
    const auto unrelated = RemoteEditService::temporaryURL(QStringLiteral("/srv/edited.txt"));
    ASSERT_TRUE(unrelated);
    QString kept;
    {
        TransferLedger ledger;
        for (const QUrl &remote : {kRemote, kOtherRemote}) {
            auto lease = ledger.partialURL(remote);
            ASSERT_TRUE(lease);
            QFile(platform::localPathOrEmpty(lease->url())).open(QIODevice::WriteOnly);
        }
        kept = platform::localPathOrEmpty(ledger.partialsForTesting().value(TransferLedger::downloadKey(kOtherRemote)));
        ledger.forgetPartial(kOtherRemote); // completed: its file is the caller's now
        EXPECT_EQ(copyFolders().size(), 3);
    }
    EXPECT_EQ(copyFolders().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(platform::deletingLastPathComponent(platform::localPathOrEmpty(*unrelated))));
}

TEST_F(TransferLedgerTest, OneTaskAtATimeHoldsAPartialFile)
{
    TransferLedger ledger;
    auto first = ledger.partialURL(kRemote);
    ASSERT_TRUE(first);
    std::atomic_bool secondHasIt{false};
    QUrl secondUrl;
    std::thread second([&] {
        auto lease = ledger.partialURL(kRemote);
        secondUrl = lease ? lease->url() : QUrl();
        secondHasIt = true;
    });
    // Another file is not held up by it.
    EXPECT_TRUE(ledger.partialURL(kOtherRemote));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondHasIt) << "the second task waits while the first holds the file";
    first->release();
    second.join();
    EXPECT_TRUE(secondHasIt);
    EXPECT_EQ(secondUrl, first->url()) << "and then takes the same partial file over";
}

TEST_F(TransferLedgerTest, ADownloadResumesOnlyIntoTheSameServerFile)
{
    constexpr qint64 MB = 1000 * 1000;
    const QDateTime began(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    const QDateTime rewritten = began.addSecs(60);
    struct Case {
        const char *name;
        qint64 partial;
        bool supportsResume;
        qint64 remoteSize;
        std::optional<QDateTime> remoteDate;
        std::optional<QDateTime> remembered;
        qint64 offset;
    };
    const Case cases[] = {
        {"40 MB of 100 MB, unchanged", 40 * MB, true, 100 * MB, began, began, 40 * MB},
        {"the server's file became smaller", 40 * MB, true, 30 * MB, began, began, 0},
        {"rewritten at the same size", 40 * MB, true, 100 * MB, rewritten, began, 0},
        {"no resume support", 40 * MB, false, 100 * MB, began, began, 0},
        {"no dates: the size rule", 40 * MB, true, 100 * MB, std::nullopt, std::nullopt, 40 * MB},
        {"no date now: the size rule", 40 * MB, true, 100 * MB, std::nullopt, began, 40 * MB},
        {"a date only now", 40 * MB, true, 100 * MB, began, std::nullopt, 0},
        {"an empty partial", 0, true, 100 * MB, began, began, 0},
        {"a partial as large as the file", 100 * MB, true, 100 * MB, began, began, 100 * MB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TransferLedger::resumeOffset(c.partial, c.supportsResume, c.remoteSize, c.remoteDate, c.remembered), c.offset);
    }

    // The lease answers with the date remembered when the partial began.
    TransferLedger ledger;
    {
        auto lease = ledger.partialURL(kRemote, 100 * MB, began);
        ASSERT_TRUE(lease);
    }
    auto lease = ledger.partialURL(kRemote, 100 * MB, rewritten);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->resumeOffset(40 * MB, true, 100 * MB, began), 40 * MB);
    EXPECT_EQ(lease->resumeOffset(40 * MB, true, 100 * MB, rewritten), 0);
}

} // namespace wf::test
