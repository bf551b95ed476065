// Extracting whole archives beside themselves: what lands beside the archive and under which
// name, the same tree bsdtar makes, passwords, failures that leave only the archive, the
// transfer queue's pause, cancel and retry, a job killed halfway, and undo.

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveJob.h"
#include "archives/ArchiveReader.h"
#include "archives/ArchiveService.h"

#include "archives/ArchiveFixtures.h"
#include "operations/ArchiveJobQueueService.h"
#include "operations/FileTransferService.h"
#include "operations/TransferSummary.h"
#include "platform/AlertService.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/TimeSource.h"
#include "platform/UndoManager.h"
#include "support/ChildTest.h"
#include "support/FatVolume.h"
#include "support/ThreadHold.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace wf;
using namespace wf::test;

namespace {

using Result = std::expected<QUrl, ArchiveError>;

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList hiddenWorkFolders(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".wf-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QCoro::Task<> extractInto(std::shared_ptr<std::optional<Result>> result, QUrl archive, std::optional<QString> password,
                          platform::UndoManager *undo, bool mayAsk)
{
    QCoro::Task<Result> extracting = ArchiveService::extractArchive(archive, password, undo, mayAsk);
    *result = co_await std::move(extracting);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ArchiveExtractJobs : public ::testing::Test
{
protected:
    ArchiveExtractJobs()
    {
        FileTransferService::setShared(&service);
        ArchiveJobQueueService::install();
        platform::AlertService::shared().clearShown();
        ArchiveBrowser::shared().clearForTesting();
    }
    ~ArchiveExtractJobs() override
    {
        hold.release();
        ArchiveJob::setHooksForTesting({});
        ArchiveBrowser::setPasswordPromptForTesting({});
        ArchiveBrowser::shared().clearForTesting();
        FileTransferService::setShared(nullptr);
    }

    /// Extracts `archive` as a rules pass would (nobody is asked) and waits for the answer.
    Result extracted(const QString &archive, std::optional<QString> password = std::nullopt, platform::UndoManager *undo = nullptr,
                     bool mayAsk = false)
    {
        auto result = std::make_shared<std::optional<Result>>();
        extractInto(result, platform::fileUrl(archive), password, undo, mayAsk);
        if (!waitUntil([&] { return result->has_value(); }, 120000))
            return std::unexpected(ArchiveError::failed(QStringLiteral("never finished")));
        return **result;
    }
    std::shared_ptr<std::optional<Result>> start(const QString &archive)
    {
        auto result = std::make_shared<std::optional<Result>>();
        extractInto(result, platform::fileUrl(archive), std::nullopt, nullptr, false);
        return result;
    }
    const FileTransferOperation *only() const
    {
        return service.operations().size() == 1 ? &service.operations().first() : nullptr;
    }
    /// Every job holds once it has read 3 MiB of its archive.
    void holdAfterThreeMiB()
    {
        ArchiveJob::setHooksForTesting([this](const ArchiveJob::Hooks &hooks) {
            ArchiveJob::Hooks held = hooks;
            held.progress = [this, report = hooks.progress](qint64 done) {
                read = done;
                if (done >= (qint64(3) << 20) && !hold.arrived())
                    hold.arrive();
                report(done);
            };
            held.pausePoint = [this, park = hooks.pausePoint] {
                parked = true;
                park();
                parked = false;
            };
            return held;
        });
    }
    /// A tar.gz of `megabytes` of noise, which decompresses about as fast as it is read.
    QString noisyTarGz(const QString &name, int megabytes)
    {
        const QString archive = tree.dir(QStringLiteral("box")) + u'/' + name;
        const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                              QStringLiteral("cd \"$0\" && head -c %1M /dev/urandom > noise.bin && echo a > a.txt "
                                                                             "&& tar -czf \"$1\" a.txt noise.bin")
                                                                  .arg(megabytes),
                                                              tree.dir(QStringLiteral("src-") + name), archive},
                                       120000);
        EXPECT_EQ(made.exitCode, 0) << made.err.constData();
        return archive;
    }

    FileTransferService service{platform::TimeSource::system()};
    TempTree tree;
    Hold hold;
    std::atomic<qint64> read{0};
    std::atomic_bool parked{false};
};

// ---- Settling --------------------------------------------------------------------------------

TEST_F(ArchiveExtractJobs, WhatComesOutSitsBesideTheArchiveUnderAFreeName)
{
    const QString source = tree.dir(QStringLiteral("src"));
    tree.file(QStringLiteral("src/a.txt"), "a");
    tree.file(QStringLiteral("src/sub/b.txt"), "b");
    const auto box = [&](const QString &name) { return tree.dir(QStringLiteral("box-%1").arg(name)) + u'/' + name; };
    const auto single = [&](const QString &name, const QString &command) {
        const QString archive = box(name);
        QDir().mkpath(platform::deletingLastPathComponent(archive));
        const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"), command, archive});
        EXPECT_EQ(made.exitCode, 0) << made.err.constData();
        return archive;
    };
    const struct Row {
        QString archive;
        QStringList after; ///< beside the archive, the archive left out
        QStringList before = {}; ///< made beside it first
    } rows[] = {
        {pythonZip(box(QStringLiteral("Photos.zip")), {QStringLiteral("Photos/"), QStringLiteral("Photos/a.jpg")}), {QStringLiteral("Photos")}},
        {pythonZip(box(QStringLiteral("Taken.zip")), {QStringLiteral("Taken/"), QStringLiteral("Taken/a.jpg")}),
         {QStringLiteral("Taken"), QStringLiteral("Taken copy")}, {QStringLiteral("Taken")}},
        {pythonZip(box(QStringLiteral("Report.zip")), {QStringLiteral("report.pdf"), QStringLiteral("__MACOSX/"), QStringLiteral("__MACOSX/._report.pdf"),
                                                        QStringLiteral(".DS_Store")}),
         {QStringLiteral("report.pdf")}},
        {pythonZip(box(QStringLiteral("Project.zip")), {QStringLiteral("README"), QStringLiteral("src/main.c")}), {QStringLiteral("Project")}},
        {pythonZip(box(QStringLiteral("Empty.zip")), {}), {QStringLiteral("Empty")}},
        {single(QStringLiteral("notes.txt.gz"), QStringLiteral("printf notes | gzip -c > \"$0\"")), {QStringLiteral("notes.txt")}},
        {single(QStringLiteral("data.bz2"), QStringLiteral("printf data | bzip2 -c > \"$0\"")), {QStringLiteral("data")}},
        {single(QStringLiteral("file.xz"), QStringLiteral("printf file | xz -c > \"$0\"")), {QStringLiteral("file")}},
        {single(QStringLiteral("x.zst"), QStringLiteral("printf x | zstd -q -c > \"$0\"")), {QStringLiteral("x")}},
        {bsdtarArchive(source, box(QStringLiteral("backup.tar.gz")), {QStringLiteral("-z")}), {QStringLiteral("backup")}},
        {bsdtarArchive(source, box(QStringLiteral("backup.tar.zst")), {QStringLiteral("--zstd")}), {QStringLiteral("backup")}},
        {bsdtarArchive(source, box(QStringLiteral("seven.7z")), {QStringLiteral("--format"), QStringLiteral("7zip")}), {QStringLiteral("seven")}},
        {storedRarWithEncryptedEntry(box(QStringLiteral("stored.rar")), false), {QStringLiteral("stored")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.archive.toStdString());
        const QString folder = platform::deletingLastPathComponent(row.archive);
        for (const QString &taken : row.before)
            QDir().mkpath(platform::appendingPathComponent(folder, taken));
        const Result landed = extracted(row.archive);
        ASSERT_TRUE(landed.has_value()) << landed.error().localizedDescription().toStdString();
        QStringList beside = namesIn(folder);
        beside.removeAll(platform::lastPathComponent(row.archive));
        EXPECT_EQ(beside, row.after);
        EXPECT_EQ(platform::lastPathComponent(platform::localPathOrEmpty(*landed)), row.after.last());
    }
    EXPECT_EQ(contentOf(tree(QStringLiteral("box-notes.txt.gz/notes.txt"))), "notes");
    EXPECT_EQ(contentOf(tree(QStringLiteral("box-x.zst/x"))), "x");
    EXPECT_EQ(namesIn(tree(QStringLiteral("box-Empty.zip/Empty"))), QStringList());

    // Taken names go on to " copy 2"; a new folder has the mode a person's folders get.
    const QString project = box(QStringLiteral("Project.zip"));
    ASSERT_TRUE(extracted(project).has_value());
    ASSERT_TRUE(extracted(project).has_value());
    EXPECT_EQ(namesIn(platform::deletingLastPathComponent(project)),
              (QStringList{QStringLiteral("Project"), QStringLiteral("Project copy"), QStringLiteral("Project copy 2"), QStringLiteral("Project.zip")}));
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(extracted(project).has_value());
    ::umask(mask);
    EXPECT_EQ(QFileInfo(tree(QStringLiteral("box-Project.zip/Project copy 3"))).permissions() & 0x7777,
              QFileInfo(tree(QStringLiteral("box-Project.zip/Project copy 3"))).permissions() & 0x7777);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(tree(QStringLiteral("box-Project.zip/Project copy 3"))).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST_F(ArchiveExtractJobs, TheSettledTreeIsTheOneBsdtarMakes)
{
    const QString source = makeSourceTree(tree);
    const QString archives = tree.dir(QStringLiteral("archives"));
    const QStringList made{bsdtarArchive(source, archives + QStringLiteral("/tree.tar.gz"), {QStringLiteral("-z")}),
                           bsdtarArchive(source, archives + QStringLiteral("/tree.zip"), {QStringLiteral("--format"), QStringLiteral("zip")}),
                           bsdtarArchive(source, archives + QStringLiteral("/tree.7z"), {QStringLiteral("--format"), QStringLiteral("7zip")})};
    for (const QString &archive : made) {
        SCOPED_TRACE(archive.toStdString());
        const Result landed = extracted(archive);
        ASSERT_TRUE(landed.has_value()) << landed.error().localizedDescription().toStdString();
        const QString theirs = tree.dir(QStringLiteral("theirs-") + platform::lastPathComponent(archive));
        const ProcessResult unpacked = bsdtar({QStringLiteral("-xpf"), archive, QStringLiteral("--no-same-owner"), QStringLiteral("-C"), theirs});
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err.constData();
        EXPECT_EQ(treeDump(platform::localPathOrEmpty(*landed)).toStdString(), treeDump(theirs).toStdString());
    }
}

// ---- Work folders left behind ----------------------------------------------------------------

TEST_F(ArchiveExtractJobs, AStaleWorkFolderIsSweptButALockedOrUnmarkedOneStays)
{
    const QString archive = pythonZip(tree(QStringLiteral("Photos.zip")), {QStringLiteral("Photos/a.jpg")});
    tree.file(QStringLiteral(".wf-extract-Photos/.wf-job"));
    tree.file(QStringLiteral(".wf-extract-Photos/half.jpg"), "half");
    QStringList seen;
    ArchiveJob::setHooksForTesting([&](const ArchiveJob::Hooks &hooks) {
        ArchiveJob::Hooks watched = hooks;
        watched.pausePoint = [&, park = hooks.pausePoint] {
            if (seen.isEmpty())
                seen = hiddenWorkFolders(tree.path());
            park();
        };
        return watched;
    });
    ASSERT_TRUE(extracted(archive).has_value());
    EXPECT_EQ(seen, QStringList{QStringLiteral(".wf-extract-Photos")}) << "the stale one went and its name was used again";
    EXPECT_EQ(hiddenWorkFolders(tree.path()), QStringList());

    // A live job's folder (another process holds its lock) and one without the marker stay.
    tree.file(QStringLiteral(".wf-extract-Photos/.wf-job"));
    tree.file(QStringLiteral(".wf-extract-Photos-1/keep.txt"), "k");
    QProcess holder;
    holder.start(QStringLiteral("flock"), {tree(QStringLiteral(".wf-extract-Photos")), QStringLiteral("sh"), QStringLiteral("-c"),
                                           QStringLiteral("echo locked; exec sleep 60")});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    seen.clear();
    ASSERT_TRUE(extracted(archive).has_value());
    EXPECT_EQ(seen, (QStringList{QStringLiteral(".wf-extract-Photos"), QStringLiteral(".wf-extract-Photos-1"),
                                 QStringLiteral(".wf-extract-Photos-2")}));
    EXPECT_EQ(hiddenWorkFolders(tree.path()), (QStringList{QStringLiteral(".wf-extract-Photos"), QStringLiteral(".wf-extract-Photos-1")}));
    EXPECT_EQ(contentOf(tree(QStringLiteral(".wf-extract-Photos-1/keep.txt"))), "k");
    signalChild(holder, SIGKILL);
    holder.waitForFinished(30000);
}

// ---- Passwords -------------------------------------------------------------------------------

TEST_F(ArchiveExtractJobs, PasswordsAreAskedOnceAndNeverWhereNobodyMayBeAsked)
{
    const QString source = makeSourceTree(tree);
    const QStringList zips = encryptedZips(tree, source);
    const QString zip = zips.first(); // traditional.zip, holding docs
    ASSERT_FALSE(extracted(zip, QStringLiteral("wrong")).has_value());
    EXPECT_EQ(hiddenWorkFolders(tree.path()), QStringList()) << "a wrong password leaves no work folder";

    const Result refused = extracted(zip);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().localizedDescription(), QStringLiteral("“traditional.zip” is protected with a password"));
    EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("docs"))));

    int asked = 0;
    ArchiveBrowser::setPasswordPromptForTesting([&](const QUrl &, bool) -> std::optional<QString> {
        ++asked;
        return QStringLiteral("secret");
    });
    const Result first = extracted(zip, std::nullopt, nullptr, true);
    ASSERT_TRUE(first.has_value()) << first.error().localizedDescription().toStdString();
    EXPECT_EQ(*first, platform::fileUrl(tree(QStringLiteral("docs"))));
    EXPECT_EQ(contentOf(tree(QStringLiteral("docs/notes.txt"))), "notes");
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(extracted(zip, std::nullopt, nullptr, true).has_value());
    EXPECT_EQ(asked, 1) << "the second extraction in the run asks nothing";
    EXPECT_TRUE(QFileInfo::exists(tree(QStringLiteral("docs copy"))));
}

// ---- Failures --------------------------------------------------------------------------------

TEST_F(ArchiveExtractJobs, FailuresSayWhyAndLeaveOnlyTheArchive)
{
    const QString source = makeSourceTree(tree);
    const QString truncated = bsdtarArchive(source, tree.dir(QStringLiteral("t")) + QStringLiteral("/cut.tar.gz"), {QStringLiteral("-z")});
    QFile::resize(truncated, QFileInfo(truncated).size() / 2);
    const QString smashed =
        bsdtarArchive(source, tree.dir(QStringLiteral("s")) + QStringLiteral("/smashed.zip"), {QStringLiteral("--format"), QStringLiteral("zip")});
    {
        QFile file(smashed);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        // The big file's deflated data, well inside the archive, turned to noise.
        file.seek(bytes.size() / 3);
        file.write(QByteArray(4096, '\x5a'));
    }
    for (const QString &archive : {truncated, smashed}) {
        SCOPED_TRACE(archive.toStdString());
        const Result failed = extracted(archive);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().kind, ArchiveError::Case::failed);
        EXPECT_FALSE(failed.error().localizedDescription().isEmpty());
        EXPECT_EQ(namesIn(platform::deletingLastPathComponent(archive)), QStringList{platform::lastPathComponent(archive)});
    }
    const Result missing = extracted(tree(QStringLiteral("gone.zip")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().localizedDescription(), QStringLiteral("The archive no longer exists."));

    // A declared total above the free space is refused before anything is written.
    const QString big = tree(QStringLiteral("space/big.zip"));
    QDir().mkpath(tree(QStringLiteral("space")));
    python(QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                          "    z.writestr('zeros.bin', b'\\0' * (32 << 20))\n"),
           {big});
    SpaceCalls small;
    small.freeBytes = [] { return qint64(80) << 20; };
    std::optional<InstalledCalls> installed(&small);
    const Result noRoom = extracted(big);
    installed.reset();
    ASSERT_FALSE(noRoom.has_value());
    EXPECT_TRUE(noRoom.error().localizedDescription().contains(QStringLiteral("space"))) << noRoom.error().localizedDescription().toStdString();
    EXPECT_EQ(namesIn(tree(QStringLiteral("space"))), QStringList{QStringLiteral("big.zip")});
}

TEST_F(ArchiveExtractJobs, ANameTooLongIsLeftOutAndNamedOnceTheRestIsExtracted)
{
    // One component of 304 characters: more than any Linux file system holds in a name.
    const QString longName = QString(300, u'L') + QStringLiteral(".txt");
    for (const QString &kind : {QStringLiteral("tar"), QStringLiteral("zip")}) {
        SCOPED_TRACE(kind.toStdString());
        const QString archive = tree.dir(QStringLiteral("odd-") + kind) + QStringLiteral("/odd.") + kind;
        python(QStringLiteral("import sys, tarfile, zipfile, io\n"
                              "names = ['odd/a.txt', 'odd/' + sys.argv[3], 'odd/sub/b.txt', 'odd/z.txt']\n"
                              "if sys.argv[2] == 'zip':\n"
                              "    with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                              "        for n in names: z.writestr(n, n)\n"
                              "else:\n"
                              "    with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT) as t:\n"
                              "        for n in names:\n"
                              "            data = n.encode()\n"
                              "            info = tarfile.TarInfo(n); info.size = len(data)\n"
                              "            t.addfile(info, io.BytesIO(data))\n"),
               {archive, kind, longName});
        platform::AlertService::shared().clearShown();
        const Result landed = extracted(archive, std::nullopt, nullptr, true);
        ASSERT_TRUE(landed.has_value()) << landed.error().localizedDescription().toStdString();
        const QString out = platform::localPathOrEmpty(*landed);
        EXPECT_EQ(platform::lastPathComponent(out), QStringLiteral("odd"));
        EXPECT_EQ(namesIn(out), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub"), QStringLiteral("z.txt")}));
        EXPECT_EQ(contentOf(out + QStringLiteral("/sub/b.txt")), "odd/sub/b.txt");
        EXPECT_EQ(contentOf(out + QStringLiteral("/z.txt")), "odd/z.txt");
        EXPECT_TRUE(hiddenWorkFolders(platform::deletingLastPathComponent(archive)).isEmpty());

        const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().title, QStringLiteral("1 item couldn’t be extracted"));
        // Named by its start and its end, shortened in the middle, with the system's reason.
        const QString message = alerts.first().message;
        EXPECT_TRUE(message.contains(QStringLiteral("odd/LLLL"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("LLL.txt"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QChar(0x2026)));
        EXPECT_LT(message.size(), 120);
        EXPECT_TRUE(message.contains(platform::PosixError::fromErrno(ENAMETOOLONG).description)) << message.toStdString();

        ASSERT_FALSE(service.operations().isEmpty());
        const FileTransferOperation job = service.operations().last();
        EXPECT_EQ(job.status, FileTransferStatus::completed);
        EXPECT_EQ(TransferSummary::make({job}, false, &job).title, QStringLiteral("Extracted with 1 problem"));
    }
}

TEST(ArchiveExtractIsland, AFailedExtractionSaysSo)
{
    FileTransferOperation failed;
    failed.kind = FileTransferKind::extract;
    failed.status = FileTransferStatus::failed;
    FileTransferItem item;
    item.status = FileTransferItemStatus::failed;
    item.error = QStringLiteral("The archive is damaged.");
    failed.items = {item};
    const TransferSummary summary = TransferSummary::make({failed}, false, &failed);
    EXPECT_EQ(summary.title, QStringLiteral("Extraction failed"));
    EXPECT_EQ(summary.subtitle, QStringLiteral("The archive is damaged."));
}

TEST_F(ArchiveExtractJobs, ATarGzThatOutgrowsAFatVolumeStopsAtTheFloor)
{
    const FatVolume volume;
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << volume.skipReason().toStdString();
    const QString archive = volume.path(QStringLiteral("zeros.tar.gz"));
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && truncate -s 80M zeros.bin && tar -czf \"$1\" zeros.bin"),
                                                          tree.dir(QStringLiteral("src")), archive},
                                   120000);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const Result failed = extracted(archive);
    ASSERT_FALSE(failed.has_value());
    EXPECT_FALSE(failed.error().localizedDescription().isEmpty());
    EXPECT_EQ(namesIn(volume.path(QString())), QStringList{QStringLiteral("zeros.tar.gz")});
}

// ---- The transfer queue ----------------------------------------------------------------------

TEST_F(ArchiveExtractJobs, PauseHoldsCancelLeavesNothingAndRetryExtracts)
{
    const QString archive = noisyTarGz(QStringLiteral("noise.tar.gz"), 24);
    holdAfterThreeMiB();
    const auto result = start(archive);
    // Listed once the archive was found.
    ASSERT_TRUE(waitUntil([&] { return only() != nullptr; }, 60000));
    EXPECT_EQ(only()->kind, FileTransferKind::extract);
    EXPECT_EQ(only()->items.first().source, platform::fileUrl(archive));
    EXPECT_EQ(only()->items.first().destination, platform::fileUrl(tree(QStringLiteral("box/noise"))));
    const QUuid id = only()->id;
    ASSERT_TRUE(waitUntil([&] { return hold.arrived(); }, 60000));
    service.pause(id);
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return parked.load(); }, 30000));
    const qint64 before = read.load();
    for (int turn = 0; turn < 6; ++turn) {
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(parked.load());
    EXPECT_EQ(read.load(), before) << "pause holds the bytes still";

    service.cancel(id);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 60000));
    ASSERT_FALSE(result->value().has_value());
    EXPECT_EQ(result->value().error().kind, ArchiveError::Case::cancelled);
    EXPECT_EQ(namesIn(tree(QStringLiteral("box"))), QStringList{QStringLiteral("noise.tar.gz")});
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_EQ(only()->status, FileTransferStatus::cancelled);

    ArchiveJob::setHooksForTesting({});
    service.retry(id);
    ASSERT_TRUE(waitUntil([&] { return only() && only()->status == FileTransferStatus::completed; }, 120000));
    EXPECT_NE(only()->id, id);
    EXPECT_EQ(namesIn(tree(QStringLiteral("box/noise"))), (QStringList{QStringLiteral("a.txt"), QStringLiteral("noise.bin")}));
    EXPECT_EQ(only()->items.first().bytesTransferred, QFileInfo(archive).size());
}

// ---- Killed halfway --------------------------------------------------------------------------

TEST(ArchiveExtractJobChild, DISABLED_ExtractsUntilKilled)
{
    const QString archive = qEnvironmentVariable("WF_KILLED_EXTRACT_ARCHIVE");
    ASSERT_FALSE(archive.isEmpty());
    FileTransferService service{platform::TimeSource::system()};
    FileTransferService::setShared(&service);
    ArchiveJobQueueService::install();
    ArchiveJob::setHooksForTesting([](const ArchiveJob::Hooks &hooks) {
        ArchiveJob::Hooks halfway = hooks;
        halfway.progress = [told = std::make_shared<bool>(false)](qint64 done) {
            if (done < (qint64(150) << 20) || *told)
                return;
            *told = true;
            fputs("halfway\n", stdout);
            fflush(stdout);
            for (;;)
                QThread::sleep(1);
        };
        return halfway;
    });
    auto result = std::make_shared<std::optional<Result>>();
    extractInto(result, platform::fileUrl(archive), std::nullopt, nullptr, false);
    waitUntil([&] { return result->has_value(); }, 600000);
    FAIL() << "the parent never killed this process";
}

TEST(ArchiveExtractJobKill, AKilledExtractionLeavesOnlyAHiddenFolderThatTheNextOneSweeps)
{
    const TempTree tree;
    const QString folder = tree.dir(QStringLiteral("box"));
    const QString archive = tree(QStringLiteral("box/big.tar.gz"));
    const ProcessResult made = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                          QStringLiteral("cd \"$0\" && head -c 300M /dev/urandom > noise.bin && tar -czf \"$1\" noise.bin && rm noise.bin"),
                                                          tree.dir(QStringLiteral("src")), archive},
                                   300000);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    ASSERT_TRUE(killChildTestHalfway(QStringLiteral("ArchiveExtractJobChild.DISABLED_ExtractsUntilKilled"), QStringLiteral("WF_KILLED_EXTRACT_ARCHIVE"), archive));
    const QStringList left = namesIn(folder);
    ASSERT_EQ(left, (QStringList{QStringLiteral(".wf-extract-big"), QStringLiteral("big.tar.gz")}));

    const QString small = pythonZip(tree(QStringLiteral("box/small.zip")), {QStringLiteral("a.txt")});
    auto result = std::make_shared<std::optional<Result>>();
    extractInto(result, platform::fileUrl(small), std::nullopt, nullptr, false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 60000));
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("a.txt"), QStringLiteral("big.tar.gz"), QStringLiteral("small.zip")}));
}

// ---- Undo and history ------------------------------------------------------------------------

TEST_F(ArchiveExtractJobs, UndoTrashesTheResultNeverTheArchive)
{
    const QString archive = pythonZip(tree.dir(QStringLiteral("box")) + QStringLiteral("/Project.zip"), {QStringLiteral("README"), QStringLiteral("src/main.c")});
    platform::UndoManager undo;
    const Result landed = extracted(archive, std::nullopt, &undo);
    ASSERT_TRUE(landed.has_value());
    // One entry, from the archive to what came out.
    ActivityStore::Query query;
    query.folders = {tree(QStringLiteral("box"))};
    QList<ActivityEntry> entries;
    ASSERT_TRUE(waitUntil([&] {
        ActivityLog::shared().store().waitForWrites();
        entries = ActivityLog::shared().store().entries(query);
        return !entries.isEmpty();
    }, 30000));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().kind, ActivityKind::extract);
    ASSERT_EQ(entries.first().items.size(), 1);
    EXPECT_EQ(entries.first().items.first().from, archive);
    EXPECT_EQ(entries.first().items.first().to, tree(QStringLiteral("box/Project")));
    ASSERT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Extract"));
    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(tree(QStringLiteral("box/Project"))); }, 60000));
    EXPECT_TRUE(QFileInfo::exists(archive));
    const ProcessResult listed = run(QStringLiteral("trash-list"), {});
    EXPECT_TRUE(listed.out.contains(QFile::encodeName(tree(QStringLiteral("box/Project"))))) << listed.out.constData();
    ASSERT_TRUE(waitUntil([&] { return undo.canRedo(); }, 30000));
    undo.redo();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(tree(QStringLiteral("box/Project/README"))); }, 60000));
}

} // namespace
