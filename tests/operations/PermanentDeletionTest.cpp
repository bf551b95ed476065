// Deleting for good on real temp trees: the island operation's thresholds and reports, failures,
// cancel and pause between items, links, the questions asked first, Delete Immediately and an
// item on a volume without a Trash.

#include "browser/PaneTestSupport.h"
#include "model/MountTable.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TrashEmptying.h"
#include "operations/TrashFolders.h"
#include "operations/TransferNotifier.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/IslandNoticeService.h"

#include "support/QtPrinters.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtTest/QTest>

#include <atomic>

namespace wf::test {
namespace {

// Starts the deletion and hands its outcome back through pointers, so a test can look at the
// service while the work is under way. `urls` is a copy kept by the coroutine, while `failures`
// and `done` must outlive it. `done` is set last: once it is true, `failures` holds the result.
QCoro::Task<> collect(QList<QUrl> urls, bool emptying, QList<DeletionFailure> *failures, bool *done)
{
    QCoro::Task<QList<DeletionFailure>> deleting = deletePermanently(urls, emptying);
    *failures = co_await std::move(deleting);
    *done = true;
}

// Keeps "not answered yet" apart from "answered no": the optional stays empty until the question
// ends. Tests wait for has_value() and only then read the bool.
QCoro::Task<> collectAnswer(QCoro::Task<bool> asking, std::optional<bool> *answer)
{
    *answer = co_await std::move(asking);
}

/// Runs `work` on the GUI thread and waits for it: the step hook runs on the pool.
void onGuiThread(const std::function<void()> &work)
{
    // The blocking connection makes the pool thread wait until `work` has run, so a cancel or
    // pause is in force before the step hook returns. The GUI thread must be handling events
    // meanwhile, and calling this from the GUI thread itself would deadlock.
    QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
}

// Pads to three digits, so 7 gives "f007" and sorting by name is sorting by number up to f999.
QString numbered(int i)
{
    return QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'));
}

// Installs its own defaults store and transfer service as the shared ones for each test. The
// shared pointers lead to members of the fixture, so TearDown has to clear them before the members
// are destroyed.
class PermanentDeletionTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    FileTransferService service{platform::TimeSource::system()};
    TempTree tree;
    // Indexes passed to the report hook, in order of arrival. They count from 0, so 15 means that
    // sixteen items are through.
    QList<int> reports;
    // Empty until mountTable() fills it. The shared mount table is only a pointer to this member.
    std::optional<MountTable> table;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        FileTransferService::setShared(&service);
        setDeletionReportForTesting([this](int through) { reports.append(through); });
    }
    void TearDown() override
    {
        // The hooks outlive a single test and capture the fixture or locals of the test body, so
        // each one is replaced by an empty function here.
        setDeletionReportForTesting({});
        setDeletionStepForTesting({});
        setDeletionFaultForTesting({});
        setEmptyTrashTotalForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        platform::AlertService::shared().clearShown();
        // Pool work goes first and the calls it queued for the GUI thread second; in the other
        // order a result posted while draining would reach the next test. Both happen while the
        // service is still installed.
        drainPools();
        runQueuedCalls();
        // A test that stopped at a failed ASSERT can leave its question open in the shared notice
        // service. Answering it with the secondary button ends the waiting coroutine and keeps the
        // prompt out of the next test; the queued calls that follow from the answer run next.
        if (IslandNoticeService::shared().prompt())
            IslandNoticeService::shared().prompt()->secondary.handler();
        runQueuedCalls();
        platform::MailStore::setShared(nullptr);
        MountTable::setShared(nullptr);
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// `count` files of different lengths in "items", named so that find sorts them.
    QList<QUrl> items(int count)
    {
        // File i holds i + 1 bytes, so a size credited to the wrong item shows up in the sums:
        // four items hold 1 + 2 + 3 + 4 = 10 bytes.
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls.append(local(tree.file(QStringLiteral("items/") + numbered(i), QByteArray(i + 1, 'x'))));
        return urls;
    }
    // Asks find rather than the code under test what is still on disk. -mindepth 1 leaves out
    // "items" itself, hidden names are included, and the sort is needed because find prints in
    // directory order. If find fails, the list is empty too.
    QStringList left() const
    {
        const ProcessResult found = run(QStringLiteral("find"), {tree(QStringLiteral("items")), QStringLiteral("-mindepth"),
                                                                  QStringLiteral("1"), QStringLiteral("-printf"), QStringLiteral("%f\n")});
        QStringList names = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
        names.sort();
        return names;
    }
    // Waits for the deletion to end and returns its failures. The step hooks that call
    // onGuiThread() count on finish() handling GUI-thread calls while it waits.
    QList<DeletionFailure> deleteAll(const QList<QUrl> &urls, bool emptying = false)
    {
        return finish(deletePermanently(urls, emptying));
    }
    /// A mount table of `lines` (the kernel's mountinfo lines), in force until the test ends.
    void mountTable(const QByteArray &lines)
    {
        table.emplace(tree.file(QStringLiteral("mountinfo"), lines));
        MountTable::setShared(&*table);
    }
    /// The sandbox's own home Trash (its "files" and "info" folders), emptied.
    QString emptyHomeTrash()
    {
        // homeTrashURL() names the "files" folder, so one step up is the Trash folder that holds
        // both "files" and "info".
        const QString trash = platform::deletingLastPathComponent(platform::localPathOrEmpty(homeTrashURL()));
        EXPECT_TRUE(trash.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
        // Removing the whole folder and making it anew also works when it does not exist yet, as
        // on a first call.
        QDir(trash).removeRecursively();
        QDir().mkpath(trash + QStringLiteral("/files"));
        QDir().mkpath(trash + QStringLiteral("/info"));
        return trash;
    }
};

// Walks the item counts around the two limits, 5 items for the island and 16 for a report, and
// checks each deletion once while it is held at its first item and once when it has ended.
TEST_F(PermanentDeletionTest, SmallDeletionsRecordOnceAndLargerOnesRunInTheIslandReportingEvery16Items)
{
    struct Row {
        int count;
        bool listedWhileRunning;
        QList<int> reports;
    };
    // Up to 4 items nothing is listed before the end and nothing is reported. From 5 on there is a
    // report at each sixteenth item and one at the last: 40 items give 15, 31 and 39. With 16
    // items both fall on index 15, which is reported once.
    const QList<Row> rows{{1, false, {}},        {4, false, {}},           {5, true, {4}},
                          {16, true, {15}},      {17, true, {15, 16}},     {40, true, {15, 31, 39}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.count);
        // The last row's late reports land before its operation is dismissed.
        drainPools();
        runQueuedCalls();
        // Goes over a copy, because dismiss() takes entries out of the list being walked.
        for (const FileTransferOperation &operation : QList<FileTransferOperation>(service.operations()))
            service.dismiss(operation.id);
        reports.clear();
        // The flag belongs to the process, so an earlier row or test would otherwise leave it set
        // and the check for the small counts would fail.
        TransferNotifier::resetAuthorizationForTesting();
        const QList<QUrl> urls = items(row.count);
        // The sizes have to be added up before the deletion, since afterwards there is nothing
        // left to measure.
        qint64 bytes = 0;
        for (const QUrl &url : urls)
            bytes += FileTransferService::totalBytes(url);
        // Alternates the kind so that both occur below and above the island's limit: 4, 16 and 40
        // empty the Trash, 1, 5 and 17 are plain deletions.
        const bool emptying = row.count % 2 == 0;
        QList<DeletionFailure> failures;
        bool done = false;
        // The first item waits until the running operation has been looked at: a fast pool
        // could otherwise finish before the coroutine's first suspension.
        QSemaphore firstStep;
        setDeletionStepForTesting([&firstStep](int index) {
            if (index == 0)
                firstStep.acquire();
        });
        // A failed ASSERT leaves the loop before the release below, and the pool thread would then
        // wait in the hook for good. On the normal path this is a second release that nobody
        // needs.
        const auto neverStuck = qScopeGuard([&firstStep] { firstStep.release(); });
        QCoro::Task<> deleting = collect(urls, emptying, &failures, &done);
        ASSERT_LE(service.operations().size(), 1) << "only this row's operation is listed";
        // No events have been handled since collect() returned, so a listed operation must have
        // been added before the coroutine first suspended.
        EXPECT_EQ(!service.operations().isEmpty(), row.listedWhileRunning);
        EXPECT_EQ(TransferNotifier::hasRequestedAuthorization(), row.listedWhileRunning) << "the process-wide flag";
        if (row.listedWhileRunning) {
            const FileTransferOperation &running = service.operations().first();
            EXPECT_EQ(running.status, FileTransferStatus::running);
            EXPECT_TRUE(running.isExternal);
            // The label is the folder the items share, not one of the items.
            EXPECT_EQ(running.sourceLabelURL, local(tree(QStringLiteral("items"))));
            EXPECT_EQ(running.items.size(), row.count);
            EXPECT_EQ(running.items.first().totalBytes, 1);
        }
        firstStep.release();
        ASSERT_TRUE(waitUntil([&] { return done; }, 20000));
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_EQ(reports, row.reports);
        // Holds for the small counts as well: they are missing from the list while they run but
        // are recorded once they have ended.
        ASSERT_EQ(service.operations().size(), 1);
        const FileTransferOperation &finished = service.operations().first();
        EXPECT_EQ(finished.status, FileTransferStatus::completed);
        EXPECT_EQ(finished.kind, emptying ? FileTransferKind::emptyTrash : FileTransferKind::delete_);
        EXPECT_EQ(finished.items.size(), row.count);
        EXPECT_EQ(finished.bytesFreed, bytes);
        EXPECT_TRUE(left().isEmpty()) << left().join(u' ').toStdString();
    }
}

// Uses the file system's immutable flag to get a real failed removal in the middle of the list.
// The flag stops even root from unlinking, but setting it needs both privileges and support, hence
// the skip.
TEST_F(PermanentDeletionTest, AFailureStopsNoOtherItemAndItsSizeIsNotFreed)
{
    const QList<QUrl> urls = items(4);
    const QString stuck = platform::localPathOrEmpty(urls.at(1));
    const qint64 stuckBytes = FileTransferService::totalBytes(urls.at(1));
    qint64 bytes = 0;
    for (const QUrl &url : urls)
        bytes += FileTransferService::totalBytes(url);
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}).exitCode != 0)
        GTEST_SKIP() << "this file system keeps no immutable flag";
    const QList<DeletionFailure> failures = deleteAll(urls);
    // The flag has to come off before the first ASSERT can end the test, or the temp tree could
    // not be removed.
    run(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck});
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().url, urls.at(1));
    EXPECT_EQ(left(), QStringList{QStringLiteral("f001")});
    ASSERT_EQ(service.operations().size(), 1);
    const FileTransferOperation &recorded = service.operations().first();
    QList<QUrl> listed;
    for (const FileTransferItem &item : recorded.items)
        listed.append(item.source);
    // The failed item is missing from the record, not listed as failed. Of the 10 bytes in all,
    // the 2 of f001 are taken off, which leaves 8 as freed.
    EXPECT_EQ(listed, (QList<QUrl>{urls.at(0), urls.at(2), urls.at(3)}));
    EXPECT_EQ(recorded.bytesFreed, bytes - stuckBytes);
}

TEST_F(PermanentDeletionTest, OnlyFailuresRecordNothing)
{
    const QList<QUrl> urls = items(4);
    // The fault hook answers EACCES for whichever path it is given, so all four removals fail and
    // the files stay. With nothing deleted, no operation may be recorded.
    setDeletionFaultForTesting([](const QString &) { return std::optional(platform::PosixError::fromErrno(EACCES)); });
    const QList<DeletionFailure> failures = deleteAll(urls);
    ASSERT_EQ(failures.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(failures.at(i).url, urls.at(i)) << "in the order given";
    EXPECT_EQ(left().size(), 4);
    EXPECT_TRUE(service.operations().isEmpty());
}

TEST_F(PermanentDeletionTest, ACancelStopsBeforeTheNextItem)
{
    const QList<QUrl> urls = items(40);
    // Forty items keep the operation in the list while it runs, which first() relies on. The
    // cancel is complete before the hook returns, so the item at index 4 still goes and the one at
    // 5 does not start: f000 to f004 are gone and 35 files remain.
    setDeletionStepForTesting([this](int index) {
        if (index == 4)
            onGuiThread([this] { service.cancel(service.operations().first().id); });
    });
    deleteAll(urls);
    QStringList expected;
    for (int i = 5; i < 40; ++i)
        expected.append(numbered(i));
    EXPECT_EQ(left(), expected) << "the item being removed goes; no later one starts";
    ASSERT_EQ(service.operations().size(), 1);
    EXPECT_EQ(service.operations().first().status, FileTransferStatus::cancelled);
}

// Pauses at index 2, yet the work runs on to index 15, because the pause takes hold only with a
// report. Of 20 items that leaves f016 to f019, first with a resume and then with the operation
// vanished from the shared service.
TEST_F(PermanentDeletionTest, APauseHoldsTheWorkAtTheNextReportUntilResumedOrGone)
{
    for (const bool resumed : {true, false}) {
        SCOPED_TRACE(resumed ? "resumed" : "gone");
        for (const FileTransferOperation &operation : QList<FileTransferOperation>(service.operations()))
            service.dismiss(operation.id);
        reports.clear();
        const QList<QUrl> urls = items(20);
        setDeletionStepForTesting([this](int index) {
            if (index == 2)
                onGuiThread([this] { service.pause(service.operations().first().id); });
        });
        QList<DeletionFailure> failures;
        bool done = false;
        QCoro::Task<> deleting = collect(urls, false, &failures, &done);
        // Twenty items are above the island's limit, so the operation is already listed when
        // collect() returns. Its id is kept to look it up again after the pause.
        const QUuid id = service.operations().first().id;
        // The report for index 15 marks the point where the loop is held. Comparing the whole list
        // also shows that index 2 brought no report of its own.
        ASSERT_TRUE(waitUntil([&] { return reports == QList<int>{15}; }));
        // Several of the paused loop's looks at the status go by; none starts an item.
        QTest::qWait(400);
        EXPECT_FALSE(done);
        const QStringList held{"f016", "f017", "f018", "f019"};
        EXPECT_EQ(left(), held) << "held between two reports";
        EXPECT_EQ(service.operation(id)->status, FileTransferStatus::paused);
        if (resumed) {
            service.resume(id);
            ASSERT_TRUE(waitUntil([&] { return done; }));
            EXPECT_TRUE(left().isEmpty());
            EXPECT_EQ(service.operation(id)->status, FileTransferStatus::completed);
            continue;
        }
        // A list without the operation: the loop's next look finds it gone.
        FileTransferService other(platform::TimeSource::system());
        // The deletion looks its operation up in the shared service, so an empty service in its
        // place makes the operation unknown. The loop then ends without failures instead of
        // waiting on.
        FileTransferService::setShared(&other);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // `other` is a local of this pass, so the fixture's service has to be the shared one again
        // before `other` is destroyed.
        FileTransferService::setShared(&service);
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_EQ(left(), held) << "the rest stays";
        EXPECT_TRUE(other.operations().isEmpty());
    }
}

// One link leads to a file and one to a folder with something in it; a removal that followed links
// would empty the file's place or take inner.txt. The separate copy lets cmp prove that the file's
// contents are unchanged, and stat proves that inner.txt still exists.
TEST_F(PermanentDeletionTest, LinksGoAndWhatTheyPointToStays)
{
    const QString file = tree.file(QStringLiteral("outside/file.txt"), "kept contents");
    tree.file(QStringLiteral("outside/folder/inner.txt"), "inner");
    const QString copy = tree.file(QStringLiteral("copy.txt"), "kept contents");
    const QList<QUrl> urls{local(tree.symlink(QStringLiteral("items/file-link"), file)),
                           local(tree.symlink(QStringLiteral("items/folder-link"), tree(QStringLiteral("outside/folder"))))};
    EXPECT_TRUE(deleteAll(urls).isEmpty());
    EXPECT_TRUE(left().isEmpty());
    EXPECT_EQ(run(QStringLiteral("cmp"), {file, copy}).exitCode, 0);
    EXPECT_EQ(run(QStringLiteral("stat"), {tree(QStringLiteral("outside/folder/inner.txt"))}).exitCode, 0);
}

TEST_F(PermanentDeletionTest, TheDeletionQuestionInTheIslandAndAsAnAlert)
{
    // The order matters to the checks on the entries: first a file of 5 bytes, then a folder, then
    // empty files.
    const QList<QUrl> six{local(tree.file(QStringLiteral("q/one.txt"), "12345")), local(tree.dir(QStringLiteral("q/folder"))),
                          local(tree.file(QStringLiteral("q/c"))), local(tree.file(QStringLiteral("q/d"))),
                          local(tree.file(QStringLiteral("q/e"))), local(tree.file(QStringLiteral("q/f")))};
    IslandNoticeService &notices = IslandNoticeService::shared();
    // With one island host the question becomes a prompt; with none, further down, the same call
    // asks through an alert.
    service.setIslandHosts(1);
    struct Row {
        QList<QUrl> urls;
        QString title;
        QString subtitle;
        std::optional<QString> note;
        bool yes;
    };
    // The words follow the count and where the items are.
    const QString trashedPath = emptyHomeTrash() + QStringLiteral("/files/Alpha 6.txt");
    // Five bytes again, so that the size check on the first entry holds for this row too.
    QFile trashedFile(trashedPath);
    ASSERT_TRUE(trashedFile.open(QIODevice::WriteOnly) && trashedFile.write("12345") == 5);
    trashedFile.close();
    const QUrl trashed = local(trashedPath);
    for (const Row &row :
         QList<Row>{{six.mid(0, 1), QStringLiteral("Delete “one.txt” for good?"), QStringLiteral("It does not go to the Trash."),
                     std::nullopt, true},
                    {six, QStringLiteral("Delete 6 items for good?"), QStringLiteral("They do not go to the Trash."),
                     QStringLiteral("and 2 more"), false},
                    {{trashed}, QStringLiteral("Delete “Alpha 6.txt” for good?"), QStringLiteral("It is erased from the Trash."),
                     std::nullopt, false}}) {
        SCOPED_TRACE(row.title.toStdString());
        std::optional<bool> answer;
        QCoro::Task<> asking = collectAnswer(FileOperations::confirmDeletion(row.urls), &answer);
        ASSERT_TRUE(waitUntil([&] { return notices.prompt().has_value(); }));
        // A copy, because answering removes the prompt from the service while its handler is still
        // needed.
        const IslandNoticeService::Prompt prompt = *notices.prompt();
        EXPECT_EQ(prompt.symbol, QStringLiteral("exclamationmark"));
        EXPECT_EQ(prompt.tone, IslandNoticeService::Tone::destructive);
        EXPECT_EQ(prompt.title, row.title);
        EXPECT_EQ(prompt.subtitle, row.subtitle);
        EXPECT_EQ(prompt.warning, QStringLiteral("This cannot be undone."));
        EXPECT_EQ(prompt.entryNote, row.note);
        // The prompt lists at most four entries. Six items give four and the note "and 2 more"; a
        // single item gives one entry and no note.
        ASSERT_EQ(prompt.entries.size(), std::min<qsizetype>(4, row.urls.size()));
        EXPECT_EQ(prompt.entries.first().url, row.urls.first());
        EXPECT_EQ(prompt.entries.first().detail, QStringLiteral("5 bytes"));
        // Only the row with six items gets here, where entry 1 is the folder and entry 2 an empty
        // file.
        if (row.urls.size() > 1) {
            EXPECT_EQ(prompt.entries.at(1).detail, QString()) << "a folder shows no size";
            EXPECT_EQ(prompt.entries.at(2).detail, QStringLiteral("Zero bytes"));
        }
        EXPECT_EQ(prompt.primary.title, QStringLiteral("Delete Forever"));
        EXPECT_EQ(prompt.secondary.title, QStringLiteral("Cancel"));
        (row.yes ? prompt.primary : prompt.secondary).handler();
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, row.yes);
        EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    }

    service.setIslandHosts(0);
    struct AlertRow {
        QList<QUrl> urls;
        int button;
        QString title;
        QString message;
    };
    for (const AlertRow &row : QList<AlertRow>{
             {six.mid(0, 1), 0, QStringLiteral("Are you sure you want to delete “one.txt”?"),
              QStringLiteral("This item will be deleted immediately. You can’t undo this action.")},
             {six, 1, QStringLiteral("Are you sure you want to delete the 6 selected items?"),
              QStringLiteral("These items will be deleted immediately. You can’t undo this action.")}}) {
        QList<platform::Alert> asked;
        // The answerer returns the index of the button pressed: 0 is Delete and 1 is Cancel, so
        // only 0 may make the answer true.
        platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
            asked.append(alert);
            return row.button;
        });
        EXPECT_EQ(finish(FileOperations::confirmDeletion(row.urls)), row.button == 0);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().style, platform::Alert::Style::Warning);
        EXPECT_EQ(asked.first().title, row.title);
        EXPECT_EQ(asked.first().message, row.message);
        EXPECT_EQ(asked.first().buttons, (QStringList{"Delete", "Cancel"}));
        EXPECT_EQ(asked.first().cancelButton, 1) << "Escape is Cancel";
        EXPECT_FALSE(notices.prompt().has_value());
    }

    // An empty list must answer no in both ways of asking, without a prompt or an alert.
    for (int hosts : {0, 1}) {
        service.setIslandHosts(hosts);
        platform::AlertService::shared().clearShown();
        EXPECT_FALSE(finish(FileOperations::confirmDeletion({})));
        EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty()) << "no URLs: nothing is asked";
        EXPECT_FALSE(notices.prompt().has_value());
    }
}

// Holds the size measurement back with a semaphore, so the prompt can be checked before the size,
// after it, and when the size comes too late or is 0.
TEST_F(PermanentDeletionTest, TheEmptyTrashQuestionShowsTheCountAtOnceAndTheSizeWhenItArrives)
{
    // The table names only the tree's own "vol", which keeps the volumes of the machine running
    // the test out of the count. The next check makes sure that the home Trash is the only one
    // left.
    mountTable("40 1 8:17 / " + tree.dir(QStringLiteral("vol")).toUtf8() + " rw - ext4 /dev/sdz1 rw\n");
    ASSERT_EQ(allTrashFolderURLs(), QList<QUrl>{homeTrashURL()});
    const QString trash = emptyHomeTrash();
    // All three are made as folders, "a.txt" included, since only the number of entries directly
    // in "files" counts here.
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral(".hidden"), QStringLiteral("folder")})
        QDir().mkpath(trash + QStringLiteral("/files/") + name);
    IslandNoticeService &notices = IslandNoticeService::shared();
    service.setIslandHosts(1);
    QSemaphore measured; // released by the test: the size arrives only then
    // Both values are shared between the test and the hook on the pool, hence atomic. The -1
    // stands for "not measured yet", which no real count can be.
    std::atomic<int> measuredItems = -1;
    std::atomic<qint64> total = 2'000'000;
    setEmptyTrashTotalForTesting([&](const QList<QUrl> &contents) {
        measured.acquire();
        measuredItems = int(contents.size());
        return total.load();
    });

    // The count at once, hidden items included; the size once measured.
    std::optional<bool> answer;
    QCoro::Task<> asking = collectAnswer(confirmEmptyTrash(), &answer);
    ASSERT_TRUE(waitUntil([&] { return notices.prompt().has_value(); }));
    const IslandNoticeService::Prompt shown = *notices.prompt();
    EXPECT_EQ(shown.symbol, QStringLiteral("trash"));
    EXPECT_EQ(shown.tone, IslandNoticeService::Tone::destructive);
    EXPECT_EQ(shown.title, QStringLiteral("Empty the Trash?"));
    EXPECT_EQ(shown.subtitle, QStringLiteral("3 items"));
    EXPECT_EQ(shown.warning, QStringLiteral("They are erased from the disk for good. This cannot be undone."));
    EXPECT_TRUE(shown.entries.isEmpty());
    EXPECT_EQ(shown.primary.title, QStringLiteral("Empty Trash"));
    EXPECT_EQ(shown.secondary.title, QStringLiteral("Cancel"));
    measured.release();
    // The size is written in decimal units, so 2'000'000 bytes read as "2 MB" after the count.
    ASSERT_TRUE(waitUntil([&] { return notices.prompt() && notices.prompt()->subtitle == QStringLiteral("3 items · 2 MB"); }));
    EXPECT_EQ(measuredItems.load(), 3);
    // The same id shows that the open prompt was updated in place and not replaced by a new one,
    // which would have answered the question with no.
    EXPECT_EQ(notices.prompt()->id, shown.id);
    notices.prompt()->primary.handler();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);

    // A prompt that replaced it before the size arrived is left alone.
    answer.reset();
    asking = collectAnswer(confirmEmptyTrash(), &answer);
    ASSERT_TRUE(waitUntil([&] { return notices.prompt().has_value(); }));
    std::optional<bool> otherAnswer;
    // Builds a second question by hand. Its handlers pass the answer on through finishPrompt, and
    // showing it pushes the Trash prompt aside.
    QCoro::Task<> other = collectAnswer(notices.ask([](IslandNoticeService::FinishPrompt finishPrompt) {
        IslandNoticeService::Prompt prompt;
        prompt.id = QUuid::createUuid();
        prompt.title = QStringLiteral("Another question");
        prompt.subtitle = QStringLiteral("its own subtitle");
        prompt.primary = {QStringLiteral("Yes"), [finishPrompt] { finishPrompt(true); }};
        prompt.secondary = {QStringLiteral("No"), [finishPrompt] { finishPrompt(false); }};
        return prompt;
    }), &otherAnswer);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer) << "a replaced prompt answers no";
    // Only now does the measurement for the replaced prompt end. Draining the pool and the queued
    // calls gives it every chance to arrive before the check that the subtitle is untouched.
    measured.release();
    drainPools();
    runQueuedCalls();
    ASSERT_TRUE(notices.prompt().has_value());
    EXPECT_EQ(notices.prompt()->subtitle, QStringLiteral("its own subtitle"));
    notices.prompt()->secondary.handler();
    ASSERT_TRUE(waitUntil([&] { return otherAnswer.has_value(); }));

    // A total of 0 keeps the count alone.
    total = 0;
    answer.reset();
    asking = collectAnswer(confirmEmptyTrash(), &answer);
    ASSERT_TRUE(waitUntil([&] { return notices.prompt().has_value(); }));
    measured.release();
    drainPools();
    runQueuedCalls();
    EXPECT_EQ(notices.prompt()->subtitle, QStringLiteral("3 items"));
    notices.prompt()->secondary.handler();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);

    // An empty Trash still asks: the prompt counts 0, and without an island the alert asks.
    emptyHomeTrash();
    // Without the hook nothing waits for the semaphore any more, so this last prompt needs no
    // release.
    setEmptyTrashTotalForTesting({});
    answer.reset();
    asking = collectAnswer(confirmEmptyTrash(), &answer);
    ASSERT_TRUE(waitUntil([&] { return notices.prompt().has_value(); }));
    EXPECT_EQ(notices.prompt()->subtitle, QStringLiteral("0 items"));
    notices.prompt()->secondary.handler();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));

    service.setIslandHosts(0);
    QList<platform::Alert> asked;
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
        asked.append(alert);
        return 0;
    });
    EXPECT_TRUE(finish(confirmEmptyTrash()));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().style, platform::Alert::Style::Warning);
    EXPECT_EQ(asked.first().title, QStringLiteral("Are you sure you want to permanently erase the items in the Trash?"));
    EXPECT_EQ(asked.first().message, QStringLiteral("You can’t undo this action."));
    EXPECT_EQ(asked.first().buttons, (QStringList{"Empty Trash", "Cancel"}));
    EXPECT_EQ(asked.first().cancelButton, 1);
    EXPECT_FALSE(notices.prompt().has_value());
}

// Items that cannot be trashed lead to one question for both of them, and the answer decides
// whether they are deleted or stay.
TEST_F(PermanentDeletionTest, ItemsOnAVolumeWithoutATrashAreDeletedAfterAskingOrKept)
{
    // The tree's "share" on an NFS mount of its own, apart from the mount of the home Trash.
    const QString share = tree.dir(QStringLiteral("share"));
    // The first line puts everything else, the home Trash included, on the root mount; the second
    // makes "share" a mount of its own, so the two files lie on another volume than the home
    // Trash.
    mountTable("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
               "40 1 0:50 / " + share.toUtf8() + " rw - nfs4 server:/export rw\n");
    struct Row {
        int button;
        int counted;
        bool kept;
    };
    // Cancel (1) counts 0 items and keeps the files; Delete (0) counts 2, so items deleted for
    // good are included in what moveToTrash() returns.
    for (const Row &row : QList<Row>{{1, 0, true}, {0, 2, false}}) {
        SCOPED_TRACE(row.button);
        const QList<QUrl> urls{local(tree.file(QStringLiteral("share/a.txt"), "a")), local(tree.file(QStringLiteral("share/b.txt"), "b"))};
        QList<platform::Alert> asked;
        platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
            asked.append(alert);
            return row.button;
        });
        EXPECT_EQ(finish(FileOperations::moveToTrash(urls, nullptr, QStringLiteral("Move to Trash"))), row.counted);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().title, QStringLiteral("Are you sure you want to delete the 2 selected items?"));
        EXPECT_EQ(QFile::exists(share + QStringLiteral("/a.txt")), row.kept);
        EXPECT_EQ(QFile::exists(share + QStringLiteral("/b.txt")), row.kept);
    }
}

TEST_F(PermanentDeletionTest, DeleteImmediatelyLeavesMailAloneAndForgetsTheWayBackOfWhatItDeletes)
{
    // Only mail attachments: nothing is deleted, listed or shown.
    platform::FixedMailStore mail{platform::canonicalPath(tree.dir(QStringLiteral("Mail"))), QString()};
    // Files below the store's "Mail" folder now count as mail attachments. The empty result that
    // follows means that they were left out, not that they failed, so the files have to be checked
    // on disk.
    platform::MailStore::setShared(&mail);
    const QList<QUrl> attachments{local(tree.file(QStringLiteral("Mail/V10/a.pdf"), "a")),
                                  local(tree.file(QStringLiteral("Mail/V10/b.pdf"), "b"))};
    EXPECT_TRUE(finish(FileOperations::deleteImmediately(attachments)).isEmpty());
    EXPECT_TRUE(QFile::exists(tree(QStringLiteral("Mail/V10/a.pdf"))));
    EXPECT_TRUE(QFile::exists(tree(QStringLiteral("Mail/V10/b.pdf"))));
    EXPECT_TRUE(service.operations().isEmpty());
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());

    // Items another program trashed, deleted from the Trash: their info files go with them.
    if (!hasProgram(QStringLiteral("trash-put")))
        GTEST_SKIP() << "trash-put (trash-cli) is not installed";
    mountTable("40 1 8:17 / " + tree.dir(QStringLiteral("vol")).toUtf8() + " rw - ext4 /dev/sdz1 rw\n");
    const QString trash = emptyHomeTrash();
    // The order of the arguments matters: two.txt goes to the Trash before its folder "deep", so
    // each gets an entry of its own and the Trash holds three. The other way round, two.txt would
    // move along inside "deep".
    const ProcessResult put = run(QStringLiteral("trash-put"), {tree.file(QStringLiteral("items/one.txt"), "1"),
                                                                 tree.file(QStringLiteral("items/deep/two.txt"), "2"),
                                                                 tree(QStringLiteral("items/deep"))});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();
    ASSERT_EQ(QString::fromUtf8(run(QStringLiteral("trash-list"), {}).out).split(u'\n', Qt::SkipEmptyParts).size(), 3);
    QList<QUrl> trashed;
    for (const QString &name : {QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("deep")})
        trashed.append(local(trash + QStringLiteral("/files/") + name));
    EXPECT_TRUE(finish(FileOperations::deleteImmediately(trashed + attachments)).isEmpty());
    // The Hidden filter makes a leftover dot file count as well, so both folders must be truly
    // empty.
    EXPECT_TRUE(QDir(trash + QStringLiteral("/files")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(trash + QStringLiteral("/info")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(run(QStringLiteral("trash-list"), {}).out.isEmpty());
    EXPECT_TRUE(QFile::exists(tree(QStringLiteral("Mail/V10/a.pdf")))) << "left out silently";
    ASSERT_EQ(service.operations().size(), 1);
    // Five URLs were passed but only the three from the Trash are recorded; the two attachments do
    // not appear in the operation.
    EXPECT_EQ(service.operations().first().items.size(), 3);
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

} // namespace
} // namespace wf::test
