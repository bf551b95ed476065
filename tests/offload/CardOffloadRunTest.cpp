#include "operations/CardOffloadRun.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "offload/MHL.h"
#include "operations/ChunkedCopier.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TransferNotifier.h"
#include "model/StoredRecord.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "offload/CameraCard.h"
#include "operations/TransferSummary.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "offload/OffloadTestFiles.h"
#include "support/CardVolume.h"
#include "support/ChildTest.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <chrono>
#include <thread>

using namespace wf;
using namespace wf::CardOffload;

namespace {

using test::pattern;

QString pathOf(int fd)
{
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

/// Fails or alters the calls that touch chosen paths: a card file that is gone (ENODEV), a
/// drive that is full (ENOSPC on every write below it), a file whose every copy below a folder
/// reads back altered; counts the card's reads.
class Faults : public ChunkedCopier::Calls
{
public:
    QString cardRoot;
    QString goneSource;
    QString fullFolder;
    QString goneFolder; ///< a drive that went: EIO on every write below it
    QString corruptName;
    std::atomic<int> cardReads{0};
    /// Reads of `heldSource` wait before the one numbered `holdAt` (from 1) until it is raised.
    QString heldSource;
    std::atomic<int> heldReads{0};
    std::atomic<int> holdAt{1'000'000};
    std::atomic<bool> holding{false};
    /// The drive mounted on `unplugged`, detached at the first read of `unplugAt` (a drive
    /// pulled out: its mount folder stays behind, empty, on the disk below).
    QString unplugAt;
    QString unplugged;
    std::atomic<bool> unplugDone{false};
    /// The card's FUSE server, killed at the first read of `pullAt` (a card pulled out).
    QString pullAt;
    qint64 fusePid = 0;
    std::atomic<bool> pulled{false};
    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        const QString path = pathOf(fd);
        if (!pullAt.isEmpty() && path == pullAt && !pulled.exchange(true))
            ::kill(pid_t(fusePid), SIGKILL);
        if (!unplugAt.isEmpty() && path == unplugAt && !unplugDone.exchange(true))
            ::umount2(QFile::encodeName(unplugged).constData(), MNT_DETACH);
        if (!heldSource.isEmpty() && path == heldSource) {
            const int number = ++heldReads;
            while (number >= holdAt) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            holding = false;
        }
        if (!goneSource.isEmpty() && path == goneSource) {
            errno = ENODEV;
            return -1;
        }
        if (!cardRoot.isEmpty() && path.startsWith(cardRoot + u'/'))
            ++cardReads;
        return ChunkedCopier::Calls::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void *buffer, std::size_t size) override
    {
        const QString path = pathOf(fd);
        if (!fullFolder.isEmpty() && path.startsWith(fullFolder + u'/')) {
            errno = ENOSPC;
            return -1;
        }
        if (!goneFolder.isEmpty() && path.startsWith(goneFolder + u'/')) {
            errno = EIO;
            return -1;
        }
        if (!corruptName.isEmpty() && path.endsWith(u'.' + corruptName + QStringLiteral(".wfoffload")) && size > 0) {
            QByteArray altered(static_cast<const char *>(buffer), qsizetype(size));
            altered[0] = char(altered[0] ^ 0x20);
            return ChunkedCopier::Calls::write(fd, altered.constData(), size);
        }
        return ChunkedCopier::Calls::write(fd, buffer, size);
    }
};

class CardOffloading : public ::testing::Test
{
public:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::DefaultsStore::setShared(&defaults);
        FileTransferService::setShared(&service);
        service.setRunnerForTesting([](FileTransferService &, QUuid) -> QCoro::Task<> { co_return; });
        TransferNotifier::resetAuthorizationForTesting();
        ActivityLog::clearEntries();
        platform::resetBeepCount();
        IslandNoticeService::shared().dismissNotice();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            alerts.append(alert);
            return answer;
        });
        platform::FileChooser::shared().clearRequests();
        platform::FileChooser::shared().setTestAnswerer([this](const platform::FileChooserOptions &) {
            return chosen ? QList<QUrl>{*chosen} : QList<QUrl>();
        });
        setClockForTesting([this] { return today; });
        ChunkedCopier::Calls::setShared(&faults);
        faults.cardRoot = root;
        card.file(QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), pattern(300'000, 1));
        card.file(QStringLiteral("DCIM/100CANON/IMG_0002.JPG"), pattern(200'000, 2));
        card.file(QStringLiteral("DCIM/100CANON/IMG_0003.MP4"), pattern(5 * 1024 * 1024 + 11, 3));
        card.file(QStringLiteral("DCIM/100CANON/EMPTY.THM"), {});
    }
    void TearDown() override
    {
        ASSERT_TRUE(test::waitUntil([this] { return !isOffloading(sd); }, 60'000));
        test::drainPools();
        ChunkedCopier::Calls::setShared(nullptr);
        setClockForTesting({});
        setFreeBytesForTesting({});
        FileOperations::setEjectForTesting({});
        platform::FileChooser::shared().setTestAnswerer({});
        platform::AlertService::shared().setTestAnswerer({});
        IslandNoticeService::shared().dismissNotice();
        service.setIslandHosts(0);
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    /// Starts an offload and waits for its end.
    void offloadAndWait()
    {
        CardOffload::offload(sd, &pane);
        ASSERT_TRUE(test::waitUntil([this] { return !isOffloading(sd); }, 60'000));
    }
    QUrl drive(const QString &name) { return platform::fileUrl(target.dir(name)); }
    void store(const QList<QUrl> &folders) { saveDestinations(folders, defaults); }
    QString noticeTitle() const
    {
        const auto &shown = IslandNoticeService::shared().notice();
        return shown ? shown->title : QString();
    }
    QString noticeSubtitle() const
    {
        const auto &shown = IslandNoticeService::shared().notice();
        return shown ? shown->subtitle : QString();
    }
    QStringList leftovers() const
    {
        return QString::fromUtf8(test::run(QStringLiteral("find"), {target.path(), QStringLiteral("-name"), QStringLiteral("*.wfoffload")}).out)
            .split(u'\n', Qt::SkipEmptyParts);
    }
    /// Every card file has an equal copy below `folder`, and the folder's lists agree with xxhsum.
    void expectCopies(const QString &folder) const
    {
        const QHash<QString, MHL::Entry> entries = MHL::read(folder);
        for (const CardOffloadEngine::File &file : CardOffloadEngine::files(root)) {
            const QString copy = folder + u'/' + file.path;
            EXPECT_EQ(test::run(QStringLiteral("cmp"), {file.source, copy}).exitCode, 0) << copy.toStdString();
            const QByteArray sum = test::run(QStringLiteral("xxhsum"), {QStringLiteral("-H1"), copy}).out.split(' ').first();
            EXPECT_EQ(entries.value(file.path).hash, QString::fromLatin1(sum)) << copy.toStdString();
        }
    }
    int operationCount() const { return int(service.operations().size()); }

    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    Faults faults;
    test::TempTree card, target;
    const QString root = platform::canonicalPath(card.path());
    const CameraCard sd{platform::fileUrl(root), QStringLiteral("EOS_DIGITAL"), QStringLiteral("4A2B-1C3D")};
    BrowserState pane{platform::fileUrl(QDir::homePath())};
    QDateTime today = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    int answer = 0; // "Offload"
    QList<platform::Alert> alerts;
    std::optional<QUrl> chosen;
};

} // namespace

TEST_F(CardOffloading, ACompleteRunLeavesVerifiedCopiesAListAReceiptAndARecord)
{
    store({drive(QStringLiteral("a/Backup A")), drive(QStringLiteral("b/Backup B"))});
    offloadAndWait();

    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Offload 4 files (5.7 MB)"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("To Backup A and Backup B."));
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Offload"), QStringLiteral("Cancel")}));
    const QString folder = QStringLiteral("EOS_DIGITAL 2024-05-01");
    for (const QString &drive : {QStringLiteral("a/Backup A"), QStringLiteral("b/Backup B")})
        expectCopies(target(drive) + u'/' + folder);
    EXPECT_TRUE(leftovers().isEmpty());

    EXPECT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL is verified"));
    EXPECT_EQ(noticeSubtitle(), QStringLiteral("4 files on Backup A and Backup B. You can format the card."));
    EXPECT_EQ(IslandNoticeService::shared().notice()->tone, IslandNoticeService::Tone::positive);
    EXPECT_EQ(IslandNoticeService::shared().notice()->symbol, QStringLiteral("checkmark.seal"));
    EXPECT_EQ(IslandNoticeService::shared().notice()->state, &pane);
    const std::optional<Record> saved = record(sd, defaults);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->folder, folder);
    EXPECT_EQ(saved->verifiedAt, today);
    EXPECT_EQ(saved->files, 4);
    EXPECT_TRUE(CardOffloadMonitor::shared().running().isEmpty());

    ASSERT_EQ(operationCount(), 1);
    const FileTransferOperation &operation = service.operations().first();
    EXPECT_EQ(operation.status, FileTransferStatus::completed);
    EXPECT_TRUE(std::ranges::all_of(operation.items, [](const FileTransferItem &item) {
        return item.status == FileTransferItemStatus::completed;
    }));
    ASSERT_TRUE(test::waitUntil([] { return ActivityLog::entries().size() == 1; }));
    const ActivityEntry entry = ActivityLog::entries().first();
    EXPECT_EQ(entry.kind, ActivityKind::offload);
    EXPECT_EQ(entry.actor, ActivityActor::device(QStringLiteral("EOS_DIGITAL")));
    ASSERT_TRUE(entry.receipt);
    EXPECT_EQ(entry.receipt->safeToFormat, true);
    EXPECT_EQ(entry.receipt->verified, 4);
    EXPECT_EQ(entry.receipt->alreadyThere, 0);
    EXPECT_EQ(entry.receipt->checksum, QStringLiteral("xxHash64"));
    EXPECT_EQ(entry.receipt->destinations,
              (QStringList{target(QStringLiteral("a/Backup A/")) + folder, target(QStringLiteral("b/Backup B/")) + folder}));

    // Everything verified and nothing missing: the notice at once, no question, no operation,
    // and the first verification's date kept.
    IslandNoticeService::shared().dismissNotice();
    today = today.addDays(3);
    offloadAndWait();
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_EQ(operationCount(), 1);
    EXPECT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL is verified"));
    EXPECT_EQ(record(sd, defaults)->verifiedAt, saved->verifiedAt);

    // One drive unplugged: asked with the warning, nothing new copied, the card on 1 of 2 drives.
    QDir(target(QStringLiteral("b"))).removeRecursively();
    ActivityLog::clearEntries();
    const int readsBefore = faults.cardReads;
    offloadAndWait();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[1].message, QStringLiteral("To Backup A.\n\nBackup B is not connected and gets no copy this time."));
    EXPECT_EQ(faults.cardReads, readsBefore);
    EXPECT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL is on 1 of 2 drives"));
    EXPECT_EQ(noticeSubtitle(), QStringLiteral("Connect Backup B and offload again before formatting the card."));
    ASSERT_TRUE(IslandNoticeService::shared().notice()->primary);
    EXPECT_EQ(IslandNoticeService::shared().notice()->primary->title, QStringLiteral("Try Again"));
    ASSERT_TRUE(test::waitUntil([] { return ActivityLog::entries().size() == 1; }));
    const ActivityReceipt skipped = *ActivityLog::entries().first().receipt;
    EXPECT_EQ(skipped.verified, 4);
    EXPECT_EQ(skipped.alreadyThere, 4);
    EXPECT_EQ(skipped.missing, QStringList{QStringLiteral("Backup B")});
    EXPECT_EQ(skipped.safeToFormat, false);
    EXPECT_EQ(record(sd, defaults)->verifiedAt, saved->verifiedAt);
}

TEST_F(CardOffloading, RunsThatEndBeforeCopying)
{
    struct Case {
        const char *name;
        std::function<void(CardOffloading &)> arrange;
        QString title;    // of the notice; empty: none
        QString subtitle;
        int alerts;
        int beeps;
    };
    const Case cases[] = {
        {"no destination, the chooser dismissed", [](CardOffloading &) {}, {}, {}, 0, 0},
        {"both drives unplugged",
         [](CardOffloading &t) {
             t.store({platform::fileUrl(t.target(QStringLiteral("gone/Backup A"))), platform::fileUrl(t.target(QStringLiteral("gone/Backup B")))});
         },
         QStringLiteral("None of the offload drives are connected"), QStringLiteral("Backup A and Backup B"), 0, 0},
        {"the only destination is on the card",
         [](CardOffloading &t) { t.store({platform::fileUrl(t.card.dir(QStringLiteral("Offloads")))}); },
         QStringLiteral("None of the offload drives are connected"), QStringLiteral("Offloads"), 0, 0},
        {"declined",
         [](CardOffloading &t) {
             t.store({t.drive(QStringLiteral("a/Backup A"))});
             t.answer = 1;
         },
         {}, {}, 1, 0},
        {"one byte short",
         [](CardOffloading &t) {
             t.store({t.drive(QStringLiteral("a/Backup A"))});
             setFreeBytesForTesting([](const QUrl &) { return qint64(300'000 + 200'000 + 5 * 1024 * 1024 + 11 - 1); });
         },
         QStringLiteral("Not enough space on Backup A"), QStringLiteral("The card needs 5.7 MB, and 5.7 MB is free."), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(QString::fromLatin1(kDestinationsKey));
        defaults.remove(QString::fromLatin1(kCardsKey));
        IslandNoticeService::shared().dismissNotice();
        alerts.clear();
        answer = 0;
        setFreeBytesForTesting({});
        c.arrange(*this);
        const QStringList storedBefore = storedRecord::stringArray(defaults.value(QString::fromLatin1(kDestinationsKey))).value_or(QStringList());
        const int runningChanges = CardOffloadMonitor::shared().revision();
        const auto drives = [&] { return test::run(QStringLiteral("find"), {target.path()}).out; };
        const QByteArray drivesBefore = drives();
        offloadAndWait();
        EXPECT_EQ(drives(), drivesBefore) << "nothing is written on a drive before the person says Offload";
        EXPECT_EQ(noticeTitle(), c.title);
        EXPECT_EQ(noticeSubtitle(), c.subtitle);
        EXPECT_EQ(alerts.size(), c.alerts);
        EXPECT_EQ(operationCount(), 0);
        EXPECT_EQ(record(sd, defaults), std::nullopt);
        EXPECT_EQ(storedRecord::stringArray(defaults.value(QString::fromLatin1(kDestinationsKey))).value_or(QStringList()), storedBefore);
        EXPECT_EQ(CardOffloadMonitor::shared().revision(), runningChanges);
        EXPECT_TRUE(leftovers().isEmpty());
        if (!c.title.isEmpty()) {
            EXPECT_EQ(IslandNoticeService::shared().notice()->tone, IslandNoticeService::Tone::warning);
        }
    }

    // Exactly the bytes needed are enough.
    IslandNoticeService::shared().dismissNotice();
    defaults.remove(QString::fromLatin1(kCardsKey));
    store({drive(QStringLiteral("a/Backup A"))});
    setFreeBytesForTesting([](const QUrl &) { return qint64(300'000 + 200'000 + 5 * 1024 * 1024 + 11); });
    offloadAndWait();
    EXPECT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL is verified"));
}

TEST_F(CardOffloading, ASecondClickBeepsAlsoWhileTheQuestionWaits)
{
    store({drive(QStringLiteral("a/Backup A"))});
    service.setIslandHosts(1);
    CardOffload::offload(sd, &pane);
    ASSERT_TRUE(test::waitUntil([] { return IslandNoticeService::shared().prompt().has_value(); }));
    const IslandNoticeService::Prompt prompt = *IslandNoticeService::shared().prompt();
    EXPECT_EQ(prompt.symbol, QStringLiteral("sdcard"));
    EXPECT_EQ(prompt.title, QStringLiteral("Offload 4 files (5.7 MB)"));
    EXPECT_EQ(prompt.subtitle, QStringLiteral("To Backup A."));
    EXPECT_EQ(prompt.warning, std::nullopt);
    EXPECT_EQ(prompt.primary.title, QStringLiteral("Offload"));
    CardOffload::offload(sd, &pane);
    EXPECT_EQ(platform::beepCount(), 1);
    prompt.secondary.handler();
    ASSERT_TRUE(test::waitUntil([this] { return !isOffloading(sd); }));
    EXPECT_EQ(operationCount(), 0);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(CardOffloading, TheCardsFolderIsNamedOnceAndKept)
{
    // Taken on the second drive only: both get the next free name.
    QDir().mkpath(target(QStringLiteral("b/Backup B/EOS_DIGITAL 2024-05-01")));
    store({drive(QStringLiteral("a/Backup A")), drive(QStringLiteral("b/Backup B"))});
    EXPECT_EQ(folderName(sd, today, destinations(defaults)), QStringLiteral("EOS_DIGITAL 2024-05-01 2"));
    offloadAndWait();
    expectCopies(target(QStringLiteral("a/Backup A/EOS_DIGITAL 2024-05-01 2")));
    expectCopies(target(QStringLiteral("b/Backup B/EOS_DIGITAL 2024-05-01 2")));

    // A later offload of a card with new files goes on in the same folder.
    card.file(QStringLiteral("DCIM/100CANON/IMG_0004.JPG"), pattern(1000, 4));
    today = today.addDays(9);
    offloadAndWait();
    EXPECT_EQ(record(sd, defaults)->folder, QStringLiteral("EOS_DIGITAL 2024-05-01 2"));
    EXPECT_TRUE(QFileInfo::exists(target(QStringLiteral("a/Backup A/EOS_DIGITAL 2024-05-01 2/DCIM/100CANON/IMG_0004.JPG"))));
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("a/Backup A/EOS_DIGITAL 2024-05-10"))));
}

TEST_F(CardOffloading, HashListDatesDecideWhatIsCopiedAgain)
{
    store({drive(QStringLiteral("a/Backup A"))});
    offloadAndWait();
    const QString folder = target(QStringLiteral("a/Backup A/EOS_DIGITAL 2024-05-01"));
    for (const auto &[seconds, copied] : {std::pair{2, false}, std::pair{3, true}}) {
        SCOPED_TRACE(seconds);
        // The card's file now dated some seconds after what the lists record.
        const QString source = card(QStringLiteral("DCIM/100CANON/IMG_0001.JPG"));
        const QDateTime listed = MHL::read(folder).value(QStringLiteral("DCIM/100CANON/IMG_0001.JPG")).modified;
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(listed.addSecs(seconds), QFileDevice::FileModificationTime));
        file.close();
        const QList<CardOffloadEngine::File> files = CardOffloadEngine::files(root);
        const QList<qint64> needed = neededBytes(files, {folder});
        EXPECT_EQ(needed.first(), copied ? 300'000 : 0);
    }
}

TEST_F(CardOffloading, OutcomesOfRunsThatDidNotVerifyEverything)
{
    struct Case {
        const char *name;
        std::function<void(CardOffloading &)> arrange;
        QString title;
        bool tryAgain;
        QString subtitle = {};
    };
    const Case cases[] = {
        {"the card pulled",
         [](CardOffloading &t) { t.faults.goneSource = t.card(QStringLiteral("DCIM/100CANON/IMG_0002.JPG")); },
         QStringLiteral("EOS_DIGITAL was removed"), false},
        {"one file failing on both drives",
         [](CardOffloading &t) { t.faults.corruptName = QStringLiteral("IMG_0001.JPG"); },
         QStringLiteral("1 file did not verify"), true},
        // The empty file is first and needs no write: it alone is on the full drive.
        {"a drive filling up, and a failure on the other",
         [](CardOffloading &t) {
             t.faults.fullFolder = t.target(QStringLiteral("a/Backup A"));
             t.faults.corruptName = QStringLiteral("IMG_0003.MP4");
         },
         QStringLiteral("Backup A is full"), true,
         QStringLiteral("1 of 4 files are on it. Free some space and offload again to finish.")},
        {"a drive going away",
         [](CardOffloading &t) { t.faults.goneFolder = t.target(QStringLiteral("b/Backup B")); },
         QStringLiteral("Backup B stopped taking files"), true,
         QStringLiteral("Don\u2019t format the card yet. Reconnect the drive and offload again to finish.")},
        {"one drive full and the other gone",
         [](CardOffloading &t) {
             t.faults.fullFolder = t.target(QStringLiteral("a/Backup A"));
             t.faults.goneFolder = t.target(QStringLiteral("b/Backup B"));
         },
         QStringLiteral("Backup B stopped taking files"), true},
        {"a third drive missing",
         [](CardOffloading &t) {
             t.store({t.drive(QStringLiteral("a/Backup A")), t.drive(QStringLiteral("b/Backup B")),
                      platform::fileUrl(t.target(QStringLiteral("c/Backup C")))});
         },
         QStringLiteral("EOS_DIGITAL is on 2 of 3 drives"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target.path()).removeRecursively();
        QDir().mkpath(target.path());
        defaults.remove(QString::fromLatin1(kCardsKey));
        IslandNoticeService::shared().dismissNotice();
        faults.goneSource.clear();
        faults.fullFolder.clear();
        faults.goneFolder.clear();
        faults.corruptName.clear();
        store({drive(QStringLiteral("a/Backup A")), drive(QStringLiteral("b/Backup B"))});
        c.arrange(*this);
        offloadAndWait();
        EXPECT_EQ(noticeTitle(), c.title);
        if (!c.subtitle.isEmpty()) {
            EXPECT_EQ(noticeSubtitle(), c.subtitle);
        }
        ASSERT_TRUE(IslandNoticeService::shared().notice());
        EXPECT_EQ(IslandNoticeService::shared().notice()->primary.has_value(), c.tryAgain);
        EXPECT_EQ(IslandNoticeService::shared().notice()->close->title, QStringLiteral("Close"));
        EXPECT_TRUE(leftovers().isEmpty());
        // Not verified: the record keeps no date but keeps the folder for the next run.
        ASSERT_TRUE(record(sd, defaults));
        EXPECT_EQ(record(sd, defaults)->verifiedAt, std::nullopt);
        EXPECT_EQ(record(sd, defaults)->folder, QStringLiteral("EOS_DIGITAL 2024-05-01"));
        ASSERT_TRUE(test::waitUntil([] { return !ActivityLog::entries().isEmpty(); }));
        EXPECT_EQ(ActivityLog::entries().first().receipt->safeToFormat, false);
        ActivityLog::clearEntries();
    }
    EXPECT_EQ(noticeSubtitle(), QStringLiteral("Connect Backup C and offload again before formatting the card."));

    // Try Again starts the same card's run again.
    faults.corruptName.clear();
    alerts.clear();
    IslandNoticeService::shared().notice()->primary->handler();
    ASSERT_TRUE(test::waitUntil([this] { return !isOffloading(sd) && !alerts.isEmpty(); }, 60'000));
}

TEST_F(CardOffloading, FoldersOfOneNameAreToldApartByTheirDrives)
{
    const QString media = platform::canonicalPath(target.dir(QStringLiteral("media")));
    setMediaRoots(QStringList{media});
    const QUrl a = drive(QStringLiteral("media/BackupA/Footage"));
    const QUrl b = drive(QStringLiteral("media/BackupB/Footage"));
    const QUrl archive = drive(QStringLiteral("media/BackupB/Archive"));
    EXPECT_EQ(destinationName(a, {a, b}), QStringLiteral("BackupA \u203A Footage"));
    EXPECT_EQ(destinationName(a, {a, archive}), QStringLiteral("Footage"));
    EXPECT_EQ(destinationName(a), QStringLiteral("Footage"));

    // The question and the verified notice, where "Footage and Footage" said nothing.
    store({a, b});
    answer = 0;
    offloadAndWait();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, QStringLiteral("To BackupA \u203A Footage and BackupB \u203A Footage."));
    EXPECT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL is verified"));
    EXPECT_EQ(noticeSubtitle(),
              QStringLiteral("4 files on BackupA \u203A Footage and BackupB \u203A Footage. You can format the card."));
    setMediaRoots(std::nullopt);
}

TEST_F(CardOffloading, APulledCardIsToldInTheIslandAndItsNoticeGoesWhenItIsBack)
{
    faults.goneSource = card(QStringLiteral("DCIM/100CANON/IMG_0002.JPG"));
    store({drive(QStringLiteral("a/Backup A")), drive(QStringLiteral("b/Backup B"))});
    offloadAndWait();
    ASSERT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL was removed"));
    // The empty file and the first photo are on both drives; the rest is not.
    const TransferSummary summary = TransferSummary::make(service.operations(), false, nullptr);
    EXPECT_EQ(summary.title, QStringLiteral("Transfer failed"));
    EXPECT_EQ(summary.subtitle, QStringLiteral("2 of 4 files were not copied \u2014 the card was removed"));

    // Another volume changes nothing; the card coming back takes the notice away.
    const CameraCard other{platform::fileUrl(target.dir(QStringLiteral("other"))), QStringLiteral("OTHER"), QStringLiteral("1111-2222")};
    CameraCard::addCardForTesting(other);
    CameraCard::addCardForTesting(sd);
    auto &bus = platform::NotificationCenter::shared();
    bus.post(QString::fromLatin1(MountWatcher::kDidMount), QVariant(other.root));
    EXPECT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL was removed"));
    bus.post(QString::fromLatin1(MountWatcher::kDidMount), QVariant(sd.root));
    EXPECT_FALSE(IslandNoticeService::shared().notice());
    CameraCard::clearCardsForTesting();
}

TEST_F(CardOffloading, ADriveThatFillsIsFullAndOneUnmountedStoppedTakingFiles)
{
    if (const QString reason = test::runWithPrivateMounts(QStringLiteral("CardOffloading.DISABLED_FullAndGoneInTheirOwnMounts")); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
}

TEST_F(CardOffloading, DISABLED_FullAndGoneInTheirOwnMounts)
{
    const QString media = platform::canonicalPath(target.dir(QStringLiteral("media")));
    setMediaRoots(QStringList{media});
    // Each drive's free space looked enough before the run: something else filled it since.
    setFreeBytesForTesting([](const QUrl &) { return qint64(1) << 40; });
    const QString a = media + QStringLiteral("/BackupA"), b = media + QStringLiteral("/BackupB");
    struct Case {
        const char *name;
        const char *sizeOfB;
        bool unplugA;
        QString title;
        QString subtitle;
    };
    const Case cases[] = {
        {"BackupB fills up at the movie", "size=1m", false, QStringLiteral("BackupB is full"),
         QStringLiteral("3 of 4 files are on it. Free some space and offload again to finish.")},
        {"BackupA is pulled out at the movie", "size=64m", true, QStringLiteral("BackupA \u203A Footage stopped taking files"),
         QStringLiteral("Don\u2019t format the card yet. Reconnect the drive and offload again to finish.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::mountTmpfs(QDir().mkpath(a) ? a : QString(), QStringLiteral("size=64m")));
        ASSERT_TRUE(test::mountTmpfs(QDir().mkpath(b) ? b : QString(), QString::fromLatin1(c.sizeOfB)));
        QDir().mkpath(a + QStringLiteral("/Footage"));
        QDir().mkpath(b + QStringLiteral("/Footage"));
        defaults.remove(QString::fromLatin1(kCardsKey));
        IslandNoticeService::shared().dismissNotice();
        faults.unplugDone = false;
        faults.unplugged = a;
        faults.unplugAt = c.unplugA ? card(QStringLiteral("DCIM/100CANON/IMG_0003.MP4")) : QString();
        store({platform::fileUrl(a + QStringLiteral("/Footage")), platform::fileUrl(b + QStringLiteral("/Footage"))});
        offloadAndWait();
        EXPECT_EQ(noticeTitle(), c.title);
        EXPECT_EQ(noticeSubtitle(), c.subtitle);
        EXPECT_TRUE(leftovers().isEmpty());
        if (c.unplugA) {
            EXPECT_TRUE(faults.unplugDone);
            // Nothing was put on the disk below the drive's empty folder.
            EXPECT_TRUE(QDir(a).isEmpty()) << QDir(a).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();
        } else {
            ::umount2(QFile::encodeName(a).constData(), MNT_DETACH);
        }
        ::umount2(QFile::encodeName(b).constData(), MNT_DETACH);
    }
    setMediaRoots(std::nullopt);
}

TEST_F(CardOffloading, PausingHoldsTheEngineAndCancelLeavesNothingBehind)
{
    faults.heldSource = card.file(QStringLiteral("DCIM/100CANON/IMG_0009.MOV"), pattern(24 * 1024 * 1024, 9));
    faults.holdAt = 1;
    store({drive(QStringLiteral("a/Backup A")), drive(QStringLiteral("b/Backup B"))});
    saveRecord({QStringLiteral("EOS_DIGITAL 2024-04-01"), today.addDays(-30), 2, 500'000}, sd, defaults);
    CardOffload::offload(sd, &pane);
    ASSERT_TRUE(test::waitUntil([&] { return faults.holding.load(); }, 30'000));
    ASSERT_EQ(operationCount(), 1);
    const QUuid id = service.operations().first().id;
    EXPECT_TRUE(CardOffloadMonitor::shared().running().contains(sd.identity));

    // Paused during the file's first read: that read ends, the next waits for the person.
    service.pause(id);
    faults.holdAt = 3;
    EXPECT_FALSE(test::waitUntil([&] { return faults.heldReads >= 2; }, 1500));
    service.resume(id);
    ASSERT_TRUE(test::waitUntil([&] { return faults.holding && faults.heldReads == 3; }, 30'000));

    service.pause(id);
    service.cancel(id);
    faults.holdAt = 1'000'000;
    ASSERT_TRUE(test::waitUntil([this] { return !isOffloading(sd); }, 60'000));
    EXPECT_EQ(faults.heldReads, 3);
    EXPECT_EQ(noticeTitle(), QString());
    EXPECT_EQ(record(sd, defaults)->verifiedAt, today.addDays(-30));
    EXPECT_EQ(record(sd, defaults)->files, 2);
    EXPECT_EQ(record(sd, defaults)->folder, QStringLiteral("EOS_DIGITAL 2024-04-01"));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target(QStringLiteral("a/Backup A/EOS_DIGITAL 2024-04-01/DCIM/100CANON/IMG_0009.MOV"))));
    // What was copied before the stop is verified and in place.
    EXPECT_TRUE(QFileInfo::exists(target(QStringLiteral("b/Backup B/EOS_DIGITAL 2024-04-01/DCIM/100CANON/IMG_0003.MP4"))));
}

TEST_F(CardOffloading, TheVerifiedNoticesActions)
{
    store({drive(QStringLiteral("a/Backup A")), drive(QStringLiteral("b/Backup B"))});
    offloadAndWait();
    ASSERT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL is verified"));
    const IslandNoticeService::Notice verified = *IslandNoticeService::shared().notice();
    ASSERT_TRUE(verified.secondary);
    EXPECT_EQ(verified.secondary->title, QStringLiteral("Show"));
    const QUrl before = pane.currentURL();
    verified.secondary->handler();
    EXPECT_FALSE(IslandNoticeService::shared().notice());
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(target(QStringLiteral("a/Backup A/EOS_DIGITAL 2024-05-01"))));
    pane.goBack();
    EXPECT_EQ(pane.currentURL(), before);

    QList<QUrl> ejected;
    FileOperations::setEjectForTesting([&](const QUrl &volume) -> std::expected<void, QString> {
        ejected.append(volume);
        return std::unexpected(QStringLiteral("busy"));
    });
    IslandNoticeService::shared().show(verified);
    ASSERT_TRUE(verified.primary);
    EXPECT_EQ(verified.primary->title, QStringLiteral("Eject"));
    verified.primary->handler();
    ASSERT_TRUE(test::waitUntil([&] { return !ejected.isEmpty(); }));
    EXPECT_EQ(ejected, QList<QUrl>{sd.root});
    EXPECT_FALSE(IslandNoticeService::shared().notice());

    // The card's verified notice goes when the card changes; a newer one of another kind stays.
    IslandNoticeService::shared().show(verified);
    dismissVerifiedNotice(sd);
    EXPECT_FALSE(IslandNoticeService::shared().notice());
    IslandNoticeService::shared().show(verified);
    IslandNoticeService::Notice newer = verified;
    newer.id = QUuid::createUuid();
    newer.title = QStringLiteral("Something else");
    IslandNoticeService::shared().show(newer);
    dismissVerifiedNotice(sd);
    EXPECT_EQ(noticeTitle(), QStringLiteral("Something else"));
}

TEST_F(CardOffloading, APulledCardKeepsWhatTheReceiptCountsAsVerified)
{
    if (const QString reason = test::CardVolume::unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    if (const QString reason = test::runWithPrivateMounts(QStringLiteral("CardOffloading.DISABLED_PulledInItsOwnMounts")); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
}

TEST_F(CardOffloading, DISABLED_PulledInItsOwnMounts)
{
    test::TempTree tree;
    test::writePulledCardFixture(tree, 11, 20 * 1024 * 1024);
    test::CardVolume volume(tree(QStringLiteral("media/EOS_DIGITAL")), QStringLiteral("EOS_DIGITAL"), tree(QStringLiteral("fixture")));
    ASSERT_TRUE(volume.error().isEmpty()) << volume.error().toStdString();
    const QString mount = platform::canonicalPath(volume.mountPoint());
    ASSERT_TRUE(test::dropCardPages(CardOffloadEngine::files(mount)));
    const CameraCard pulledCard{platform::fileUrl(mount), QStringLiteral("EOS_DIGITAL"), QStringLiteral("5B3C-2D4E")};
    faults.cardRoot = mount;
    faults.pullAt = mount + QStringLiteral("/DCIM/100CANON/IMG_0003.MP4");
    faults.fusePid = volume.fusePid();
    store({drive(QStringLiteral("a/Backup A")), drive(QStringLiteral("b/Backup B"))});
    CardOffload::offload(pulledCard, &pane);
    ASSERT_TRUE(test::waitUntil([&] { return !isOffloading(pulledCard); }, 120'000));

    EXPECT_TRUE(faults.pulled);
    EXPECT_EQ(noticeTitle(), QStringLiteral("EOS_DIGITAL was removed"));
    EXPECT_FALSE(IslandNoticeService::shared().notice()->primary);
    ASSERT_TRUE(test::waitUntil([] { return ActivityLog::entries().size() == 1; }));
    const ActivityReceipt receipt = *ActivityLog::entries().first().receipt;
    EXPECT_EQ(receipt.safeToFormat, false);
    EXPECT_EQ(receipt.verified, 2);
    // Every copy that stands under its name is the fixture's file, on both drives.
    int onBoth = 0;
    for (const QString &path : {QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), QStringLiteral("DCIM/100CANON/IMG_0002.JPG"),
                                QStringLiteral("DCIM/100CANON/IMG_0003.MP4"), QStringLiteral("DCIM/100CANON/IMG_0004.JPG")}) {
        int there = 0;
        for (const QString &drive : {QStringLiteral("a/Backup A"), QStringLiteral("b/Backup B")}) {
            const QString copy = target(drive) + QStringLiteral("/EOS_DIGITAL 2024-05-01/") + path;
            if (!QFileInfo::exists(copy))
                continue;
            ++there;
            EXPECT_EQ(test::run(QStringLiteral("cmp"), {tree(QStringLiteral("fixture/")) + path, copy}).exitCode, 0) << copy.toStdString();
        }
        onBoth += there == 2;
    }
    EXPECT_EQ(onBoth, receipt.verified);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST(CardOffloadReceipt, CountsFilesPresentOnEveryDestination)
{
    using CardOffloadEngine::DestinationResult;
    const QList<CardOffloadEngine::File> files{{QStringLiteral("/c/a"), QStringLiteral("a"), 1, {}},
                                               {QStringLiteral("/c/b"), QStringLiteral("b"), 1, {}},
                                               {QStringLiteral("/c/c"), QStringLiteral("c"), 1, {}}};
    auto entry = [](const char *path) { return MHL::Entry{QString::fromLatin1(path), 1, {}, OffloadChecksum::md5, {}, {}}; };
    CardOffloadEngine::Result result;
    result.destinations = {DestinationResult{QStringLiteral("/d1/x/../CARD"), {entry("a"), entry("b")}, {entry("c")}, {}, false, false},
                           DestinationResult{QStringLiteral("/d2/CARD"), {entry("a")}, {entry("b"), entry("c")}, {}, false, false}};
    const CameraCard card{QUrl::fromLocalFile(QStringLiteral("/media/u/CARD")), QStringLiteral("CARD"), QStringLiteral("id")};
    const QDateTime started = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    const ActivityReceipt receipt =
        makeReceipt(result, card, files, {QUrl::fromLocalFile(QStringLiteral("/media/u/Archive"))}, OffloadChecksum::md5, started, false);
    EXPECT_EQ(receipt.source, QStringLiteral("CARD"));
    EXPECT_EQ(receipt.files, 3);
    EXPECT_EQ(receipt.verified, 3);
    EXPECT_EQ(receipt.alreadyThere, 1);
    EXPECT_EQ(receipt.destinations, (QStringList{QStringLiteral("/d1/CARD"), QStringLiteral("/d2/CARD")}));
    EXPECT_EQ(receipt.missing, QStringList{QStringLiteral("Archive")});
    EXPECT_EQ(receipt.checksum, QStringLiteral("MD5"));
    EXPECT_EQ(receipt.safeToFormat, false);
    EXPECT_EQ(receipt.started, started);
    // No destination results: nothing counts as verified.
    EXPECT_EQ(makeReceipt({}, card, files, {}, OffloadChecksum::md5, started, false).verified, 0);
}
