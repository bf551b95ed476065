// Empty Trash through the command, on the home Trash of the test's own sandbox filled by
// trash-put, with a mount table whose volumes hold no other Trash.

#include "EmptyTrashFixture.h"

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "model/MountTable.h"
#include "operations/FileTransferService.h"
#include "operations/TrashEmptying.h"
#include "operations/TrashFolders.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>

namespace wf::test {
namespace {

class EmptyTrashTest : public EmptyTrashFixture
{
};

TEST_F(EmptyTrashTest, ConfirmedItDeletesEverythingHiddenItemsIncludedAndNotWhatALinkPointsTo)
{
    const std::unique_ptr<AppState> state = window();
    QSignalSpy loads(state->activeBrowser(), &BrowserState::isLoadingChanged);
    CommandContext(state.get()).perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return loads.size() >= 2; })) << "the pane reloads afterwards";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(trashEntries().isEmpty());
    EXPECT_TRUE(QDir(trash + QStringLiteral("/files")).exists());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_EQ(putBackNames(), (QStringList{".hidden", "folder", "link", "plain.txt"})) << "the setting is no way back: left alone";
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().size(), 1) << "the question only";
}

TEST_F(EmptyTrashTest, AFailedItemKeepsItsInfoAndItsWayBack)
{
    defaults.set(kPutBack, QVariantMap{{QStringLiteral("plain.txt"), QStringLiteral("/a/plain.txt")},
                                       {QStringLiteral(".hidden"), QStringLiteral("/a/.hidden")},
                                       {QStringLiteral("folder"), QStringLiteral("/a/folder")},
                                       {QStringLiteral("link"), QStringLiteral("/a/link")},
                                       {QStringLiteral("elsewhere.txt"), QStringLiteral("/b/elsewhere.txt")}});
    const QString failing = trash + QStringLiteral("/files/.hidden");
    setDeletionFaultForTesting([failing](const QString &path) -> std::optional<platform::PosixError> {
        if (path == failing)
            return platform::PosixError::fromErrno(EACCES);
        return std::nullopt;
    });
    const std::unique_ptr<AppState> state = window();
    CommandContext(state.get()).perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return platform::beepCount() == 1; }));
    EXPECT_EQ(trashEntries(), (QStringList{"files/.hidden", "info/.hidden.trashinfo"}));
    EXPECT_EQ(putBackNames(), (QStringList{".hidden", "elsewhere.txt", "folder", "link", "plain.txt"}))
        << "the way back is the info file; the setting is left alone";
    const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.last().title, QStringLiteral("Couldn’t move “.hidden” to the Trash"));
    EXPECT_EQ(alerts.last().message, QStringLiteral("You don’t have permission."));
}

TEST_F(EmptyTrashTest, CancellingChangesNothing)
{
    answer = 1;
    const QVariant before = defaults.value(kPutBack);
    const std::unique_ptr<AppState> state = window();
    CommandContext(state.get()).perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));
    drainPools();
    runQueuedCalls();
    EXPECT_EQ(trashEntries().size(), 8);
    EXPECT_EQ(defaults.value(kPutBack), before);
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(EmptyTrashTest, WithoutAWindowItEmptiesAndReloadsNothing)
{
    const std::unique_ptr<AppState> state = window();
    QSignalSpy loads(state->activeBrowser(), &BrowserState::isLoadingChanged);
    CommandContext(nullptr).perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return trashEntries().isEmpty(); }));
    drainPools();
    runQueuedCalls();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(loads.size(), 0);
}

TEST_F(EmptyTrashTest, FiveItemsOrMoreRunAsOneOperationInTheIsland)
{
    FileTransferService service(platform::TimeSource::system());
    FileTransferService::setShared(&service);
    const auto restore = qScopeGuard([] { FileTransferService::setShared(nullptr); });
    const ProcessResult put = run(QStringLiteral("trash-put"), {tree.file(QStringLiteral("more/fifth.txt"), "5"),
                                                                 tree.file(QStringLiteral("more/sixth.txt"), "6")});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();
    const std::unique_ptr<AppState> state = window();
    CommandContext(state.get()).perform(CommandID::emptyTrash);
    ASSERT_TRUE(waitUntil([&] { return trashEntries().isEmpty() && !service.operations().isEmpty()
                                       && isFinished(service.operations().first().status); }));
    drainPools();
    runQueuedCalls();
    ASSERT_EQ(service.operations().size(), 1);
    const FileTransferOperation &operation = service.operations().first();
    EXPECT_EQ(operation.kind, FileTransferKind::emptyTrash);
    EXPECT_TRUE(operation.isExternal);
    EXPECT_EQ(operation.status, FileTransferStatus::completed);
    EXPECT_EQ(operation.items.size(), 6);
    EXPECT_EQ(operation.sourceLabelURL, homeTrashURL());
}

QCoro::Task<> collectFailures(QList<QUrl> urls, QList<DeletionFailure> *failures, bool *done)
{
    QCoro::Task<QList<DeletionFailure>> deleting = deletePermanently(urls, false);
    *failures = co_await std::move(deleting);
    *done = true;
}

TEST(DeletePermanently, RemovesTreesWithoutFollowingLinksAndReportsEachFailure)
{
    TempTree tree;
    const QString target = tree.file(QStringLiteral("outside/keep/inner.txt"), "x");
    tree.file(QStringLiteral("doomed/a/b/c.txt"), "c");
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("outside/keep")), tree(QStringLiteral("doomed/a/into-outside"))));
    ASSERT_TRUE(QFile::link(tree(QStringLiteral("outside/keep")), tree(QStringLiteral("folder-link"))));
    const QList<QUrl> urls{local(tree(QStringLiteral("doomed"))), local(tree(QStringLiteral("missing"))),
                           local(tree(QStringLiteral("folder-link")))};
    QList<DeletionFailure> failures;
    bool done = false;
    collectFailures(urls, &failures, &done);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().url, urls.at(1));
    EXPECT_EQ(failures.first().error.code, ENOENT);
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(tree(QStringLiteral("doomed"))));
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(tree(QStringLiteral("folder-link"))));
    EXPECT_TRUE(QFile::exists(target));
}

} // namespace
} // namespace wf::test
