// A server pane's own actions against the in-memory server: opening folders and files,
// deleting (asked once, every item tried, one entry), renaming and making folders and empty
// files, and the names that must never reach the server.

#include "operations/RemoteOperations.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "model/locations/FolderOpenTracker.h"
#include "operations/FileOperations.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Drives the actions of a server pane against an in-memory server and checks what reached it, what
// the user was told and what the history recorded. SetUp() fills the server, registers its session
// and lists /srv in the pane; tests then take their items from that listing with listed(), so an
// item reflects the last listing and not the server's present state. Hooks catch files opened
// locally and deletion questions, while alerts, beeps and history entries are read from shared
// services. Actions may end after their call returns, so tests wait with alerted(), entries() or
// on the server's nodes before they check. TearDown() removes the hooks, two of which point into
// the fixture.
class RemoteItemActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        RemoteEditService::shared().resetForTesting();
        // Set after the reset; the test that resets the service halfway through also sets it again
        // afterwards.
        RemoteEditService::shared().openLocally = [this](const QUrl &url) { openedLocally << url; };
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        // Notes which items each question was about and answers with `confirm`, which a test sets
        // to false to say No.
        FileOperations::setConfirmDeletionForTesting([this](const QList<QUrl> &urls) {
            asked << urls;
            return confirm;
        });
        platform::resetBeepCount();
        ActivityLog::clearEntries();
        server->addFolder(QStringLiteral("/srv"));
        server->addFile(QStringLiteral("/srv/report.txt"), "report");
        server->addFile(QStringLiteral("/srv/x"), "x");
        server->addFolder(QStringLiteral("/srv/sub"));
        // This one lies a level deeper, so the listing of /srv holds three items: report.txt, x
        // and sub.
        server->addFile(QStringLiteral("/srv/sub/inner.txt"), "inner");
        connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
        // Sessions opened anew come from the same fake server as the one adopted on the next line,
        // so both see the same nodes.
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server->factory());
        RemoteSessionRegistry::shared().adopt(server->signIn(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
        // Comes last, as the listing needs both the files and the registered session.
        loadPane();
    }
    void TearDown() override
    {
        FileOperations::setConfirmDeletionForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        RemoteEditService::shared().resetForTesting();
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
    }

    QUrl at(const QString &path) const { return QUrl(server->url(path)); }
    /// The pane's listing of /srv, read again.
    void loadPane()
    {
        pane.reload();
        // Waits for as many items as the server holds at this moment, so the server must not
        // change while this runs. A failure returns from loadPane() alone and the caller goes on.
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.items().size() == listedNow(); }, 20000));
    }
    qsizetype listedNow() const
    {
        qsizetype count = 0;
        // The comparison adds 1 for each direct child of /srv. /srv/sub/inner.txt has the parent
        // /srv/sub and adds nothing.
        for (auto it = server->nodes.cbegin(); it != server->nodes.cend(); ++it)
            count += parentOf(it.key()) == QLatin1String("/srv") && it.key() != QLatin1String("/");
        return count;
    }
    FileItem listed(const QString &name) const
    {
        for (const FileItem &item : pane.items())
            if (item.name == name)
                return item;
        // The test fails but runs on with an empty item.
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return {};
    }
    QStringList alerts() const
    {
        QStringList all;
        // Title and message are joined by a bar, so one comparison checks both.
        for (const platform::Alert &alert : platform::AlertService::shared().shownAlerts())
            all << alert.title + u'|' + alert.message;
        return all;
    }
    /// Waits until `count` alerts were shown.
    bool alerted(qsizetype count = 1) const
    {
        // More alerts than asked for also satisfy this; tests that need an exact number compare
        // alerts() itself. Alerts add up over a test unless clearShown() is called, so a second
        // one is awaited with a count of 2.
        return waitUntil([&] { return platform::AlertService::shared().shownAlerts().size() >= count; }, 20000);
    }
    QStringList sent(const QString &call) const
    {
        // Picks the recorded calls that begin with this word and a blank. The word goes into the
        // pattern unescaped, so it must hold no special characters.
        return server->calls.filter(QRegularExpression(u'^' + call + u' '));
    }
    bool privateRootEmpty() const
    {
        return QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    }
    /// Waits for the history to hold `count` entries, and answers them.
    QList<ActivityEntry> entries(qsizetype count) const
    {
        // At least `count` entries are awaited, and the list is returned even when the wait runs
        // out. Callers therefore check the exact size before they use an index.
        EXPECT_TRUE(waitUntil([&] { return ActivityLog::entries().size() >= count; }, 20000));
        return ActivityLog::entries();
    }

    // The pane's initializer below asks the server for its URL, so the server has to be declared
    // first.
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    RemoteConnection connection;
    BrowserState pane{QUrl(server->url(QStringLiteral("/srv")))};
    QList<QUrl> openedLocally;
    // One inner list for each question asked, holding the items it was about.
    QList<QList<QUrl>> asked;
    bool confirm = true;
};

} // namespace

// ---- Opening ---------------------------------------------------------------------------------

TEST_F(RemoteItemActionsTest, AMountedSharesItemIsNotOpenedHere)
{
    TempTree tree;
    FileItem share;
    share.url = QUrl::fromLocalFile(tree.dir(QStringLiteral("mnt/share/folder")));
    share.name = QStringLiteral("folder");
    share.isDirectory = true;
    // False tells the caller that the item was not taken over, and the pane must not have moved.
    EXPECT_FALSE(RemoteOperations::openIfRemote(share, &pane));
    EXPECT_EQ(pane.currentURL(), at(QStringLiteral("/srv")));
}

TEST_F(RemoteItemActionsTest, AServerFolderOpensInThePaneWithHistoryUnlessItIsShownAlready)
{
    FileItem shown;
    shown.url = at(QStringLiteral("/srv"));
    shown.name = QStringLiteral("srv");
    shown.isDirectory = true;
    // Both numbers are noted first, since opening the folder already on show must add neither a
    // step back nor a pending opening.
    const qsizetype back = pane.backStack().size();
    const int opening = FolderOpenTracker::shared().pendingCount();
    EXPECT_TRUE(RemoteOperations::openIfRemote(shown, &pane));
    EXPECT_EQ(pane.backStack().size(), back);
    EXPECT_EQ(FolderOpenTracker::shared().pendingCount(), opening) << "no new opening";

    EXPECT_TRUE(RemoteOperations::openIfRemote(listed(QStringLiteral("sub")), &pane));
    // Checked without a wait: the pane has to change its address before the call returns, not when
    // the listing arrives.
    EXPECT_EQ(pane.currentURL(), at(QStringLiteral("/srv/sub")));
    EXPECT_EQ(pane.backStack().size(), back + 1);
    EXPECT_EQ(pane.backStack().last(), at(QStringLiteral("/srv")));
}

TEST_F(RemoteItemActionsTest, AFileOpensThroughTheEditServiceOrSaysWhyNot)
{
    // True means the item was taken over; the download itself ends later, so the local copy is
    // waited for.
    EXPECT_TRUE(RemoteOperations::openIfRemote(listed(QStringLiteral("report.txt")), &pane));
    ASSERT_TRUE(waitUntil([&] { return !openedLocally.isEmpty(); }, 20000));
    QFile copy(openedLocally.first().toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "report");

    RemoteEditService::shared().resetForTesting();
    RemoteEditService::shared().openLocally = [this](const QUrl &url) { openedLocally << url; };
    openedLocally.clear();
    const RemoteError refused = RemoteError::network(61);
    server->failNext(QStringLiteral("download"), QStringLiteral("/srv/report.txt"), refused, 4);
    EXPECT_TRUE(RemoteOperations::openIfRemote(listed(QStringLiteral("report.txt")), &pane));
    ASSERT_TRUE(alerted());
    // The message must be the very line that the injected error gives, not a general text.
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("Couldn’t open “report.txt”|") + RemoteFailure::oneLine(refused)});
    EXPECT_TRUE(alerts().first().contains(QLatin1String("(WF-NET-61)")));
    // This is the total for the test, so the first opening, which worked, made no sound.
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(openedLocally.isEmpty());
}

// ---- Deleting --------------------------------------------------------------------------------

TEST_F(RemoteItemActionsTest, TheTrashCommandAsksOnceAndDeleteImmediatelyIsNotAskedTwice)
{
    pane.setSelection({at(QStringLiteral("/srv/x"))});
    pane.moveSelectionToTrash();
    ASSERT_TRUE(waitUntil([&] { return !server->nodes.contains(QStringLiteral("/srv/x")); }, 20000));
    // One question about one item: the outer list holds a single list with a single URL.
    EXPECT_EQ(asked, QList<QList<QUrl>>{{at(QStringLiteral("/srv/x"))}});

    // Lists the folder again so that the pane no longer shows the deleted x.
    loadPane();
    asked.clear();
    pane.setSelection({at(QStringLiteral("/srv/report.txt"))});
    pane.deleteSelectionImmediately();
    ASSERT_TRUE(waitUntil([&] { return !server->nodes.contains(QStringLiteral("/srv/report.txt")); }, 20000));
    // The whole path from the pane down to the deletion may ask one time only, wherever along it
    // the question is put.
    EXPECT_EQ(asked.size(), 1);

    // A No changes nothing, the selection included.
    loadPane();
    asked.clear();
    confirm = false;
    // Cleared so that the check for removals at the end sees this attempt alone.
    server->calls.clear();
    pane.setSelection({at(QStringLiteral("/srv/sub"))});
    // With false the question is asked inside deleteItems(), and the No ends it before anything is
    // sent to the server.
    finish(RemoteOperations::deleteItems({listed(QStringLiteral("sub"))}, false, &pane));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/srv/sub/inner.txt")));
    EXPECT_EQ(pane.selection(), QSet<QUrl>{at(QStringLiteral("/srv/sub"))});
    EXPECT_TRUE(sent(QStringLiteral("remove")).isEmpty());
}

TEST_F(RemoteItemActionsTest, EveryItemIsTriedAndOneEntryListsThemWithTheFailures)
{
    const RemoteError denied = RemoteError::sftpStatus(3, QStringLiteral("Permission denied"));
    server->failNext(QStringLiteral("remove"), QStringLiteral("/srv/report.txt"), denied);
    // The item that fails stands in the middle, so the removal of sub shows that a failure does
    // not stop the rest. The items are copies and stay usable after the pane reloads.
    const QList<FileItem> items{listed(QStringLiteral("x")), listed(QStringLiteral("report.txt")), listed(QStringLiteral("sub"))};
    pane.setSelection({at(QStringLiteral("/srv/x"))});
    const int reloads = pane.refreshToken();
    finish(RemoteOperations::deleteItems(items, true, &pane));

    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/x")));
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/srv/report.txt")));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/sub")));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/sub/inner.txt")));
    ASSERT_TRUE(alerted());
    // With several items the title is general, but the message is still the error of the one that
    // failed.
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("Some items couldn’t be deleted|") + RemoteFailure::oneLine(denied)});
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(pane.selection().isEmpty());
    // The pane must reload even though one deletion failed, as the other two items are gone.
    EXPECT_GT(pane.refreshToken(), reloads);

    const QList<ActivityEntry> recorded = entries(1);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].kind, ActivityKind::serverDelete);
    // The entry lists the three chosen items; inner.txt, removed along with sub, gets no line of
    // its own.
    ASSERT_EQ(recorded[0].items.size(), 3);
    EXPECT_EQ(recorded[0].items[0].name, QStringLiteral("x"));
    EXPECT_EQ(recorded[0].items[0].from, at(QStringLiteral("/srv/x")).toString());
    // No text in `failed` means the item was deleted; the refused one keeps its place and carries
    // the error line.
    EXPECT_EQ(recorded[0].items[0].failed, std::nullopt);
    EXPECT_EQ(recorded[0].items[1].failed, RemoteFailure::oneLine(denied));
    EXPECT_EQ(recorded[0].items[2].failed, std::nullopt);

    // One item alone names itself.
    platform::AlertService::shared().clearShown();
    // The failure is armed again for this second attempt on the same file.
    server->failNext(QStringLiteral("remove"), QStringLiteral("/srv/report.txt"), denied);
    finish(RemoteOperations::deleteItems({items[1]}, true, &pane));
    ASSERT_TRUE(alerted());
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("Couldn’t delete “report.txt”|") + RemoteFailure::oneLine(denied)});
}

TEST_F(RemoteItemActionsTest, ALinkToAFolderGoesAloneAndItsTargetStays)
{
    FakeServer::Node link;
    // The node counts as a folder and as a link at once. A deletion that looked at `folder` alone
    // would go into it and remove what it finds there.
    link.folder = true;
    link.symlink = true;
    server->nodes.insert(QStringLiteral("/srv/link"), link);
    // The item is taken from the pane's listing, so the pane has to list the new node first.
    loadPane();
    finish(RemoteOperations::deleteItems({listed(QStringLiteral("link"))}, true, &pane));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/link")));
    EXPECT_TRUE(server->nodes.contains(QStringLiteral("/srv/sub/inner.txt")));
    // No listing was ever requested for the link's path, so its contents were not looked at.
    EXPECT_TRUE(sent(QStringLiteral("list")).filter(QStringLiteral("/srv/link")).isEmpty()) << "never walked";
}

TEST_F(RemoteItemActionsTest, AnEmptyListRecordsNothingYetClearsAndReloads)
{
    pane.setSelection({at(QStringLiteral("/srv/x"))});
    const int reloads = pane.refreshToken();
    finish(RemoteOperations::deleteItems({}, true, &pane));
    // Even with nothing to delete the selection is dropped and the pane reloads, but no entry with
    // zero items is written.
    EXPECT_TRUE(pane.selection().isEmpty());
    EXPECT_GT(pane.refreshToken(), reloads);
    EXPECT_TRUE(ActivityLog::entries().isEmpty());
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(RemoteItemActionsTest, AFreshItemDeletedQuietlyLeavesNoEntry)
{
    // True makes the deletion quiet, so it must not be recorded; the same call with false below
    // is.
    RemoteOperations::deleteFresh(listed(QStringLiteral("x")), &pane, true);
    ASSERT_TRUE(waitUntil([&] { return !server->nodes.contains(QStringLiteral("/srv/x")); }, 20000));
    RemoteOperations::deleteFresh(listed(QStringLiteral("report.txt")), &pane, false);
    ASSERT_TRUE(waitUntil([&] { return !server->nodes.contains(QStringLiteral("/srv/report.txt")); }, 20000));
    const QList<ActivityEntry> recorded = entries(1);
    // Both deletions are over by now, so a single entry shows that the first one added none.
    ASSERT_EQ(recorded.size(), 1) << "only the one not made quietly";
    EXPECT_EQ(recorded[0].items.first().name, QStringLiteral("report.txt"));
    EXPECT_TRUE(asked.isEmpty());
}

// ---- Renaming and creating -------------------------------------------------------------------

TEST_F(RemoteItemActionsTest, ARenameDropsTheBlanksAroundTheName)
{
    // The selected item is not the one renamed, so a selection that jumps to the new name would be
    // noticed.
    const QSet<QUrl> selected{at(QStringLiteral("/srv/x"))};
    pane.setSelection(selected);
    // The line break at the end is dropped like the blanks, which leaves final.txt.
    RemoteOperations::rename(listed(QStringLiteral("report.txt")), QStringLiteral("  final.txt \n"), &pane);
    ASSERT_TRUE(waitUntil([&] { return server->nodes.contains(QStringLiteral("/srv/final.txt")); }, 20000));
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/srv/report.txt")));
    const QList<ActivityEntry> recorded = entries(1);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].kind, ActivityKind::serverRename);
    EXPECT_EQ(recorded[0].items.first().from, at(QStringLiteral("/srv/report.txt")).toString());
    EXPECT_EQ(recorded[0].items.first().to, at(QStringLiteral("/srv/final.txt")).toString());
    EXPECT_EQ(pane.selection(), selected) << "left as it is";
}

TEST_F(RemoteItemActionsTest, NamesThatMustNotReachTheServerAreStoppedHere)
{
    const FileItem report = listed(QStringLiteral("report.txt"));
    // From here on the recorded calls belong to this test, so the check near the end covers every
    // rename tried below.
    server->calls.clear();
    // The same name, or nothing at all: silently nothing.
    for (const QString &same : {QStringLiteral("report.txt"), QStringLiteral("  report.txt "), QStringLiteral(" \n\t")})
        RemoteOperations::rename(report, same, &pane);
    // Trimming turns the second name into the present one and the third into an empty one. All
    // three are dropped without a beep or an alert.
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_TRUE(alerts().isEmpty());

    // Names that would move the item elsewhere on the server.
    for (const QString &unsafe : {QStringLiteral("a/b"), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("../x")}) {
        SCOPED_TRACE(unsafe.toStdString());
        platform::AlertService::shared().clearShown();
        const int beeps = platform::beepCount();
        RemoteOperations::rename(report, unsafe, &pane);
        ASSERT_TRUE(alerted());
        // The text is the same for all four names, also for . and .. which hold no slash.
        EXPECT_EQ(alerts(), QStringList{QStringLiteral("That name can’t be used.|Names can’t contain “/”.")});
        EXPECT_EQ(platform::beepCount() - beeps, 1);
    }

    // A name the pane lists for another item.
    platform::AlertService::shared().clearShown();
    // The name itself is fine, but the listing already shows an x, so the refusal comes before any
    // rename is sent.
    RemoteOperations::rename(report, QStringLiteral("x"), &pane);
    ASSERT_TRUE(alerted());
    // The error is built for the path that is taken, /srv/x, and not for the item being renamed.
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("Couldn’t rename “report.txt”|") + RemoteFailure::oneLine(RemoteError::alreadyExists(QStringLiteral("/srv/x")))});
    EXPECT_TRUE(sent(QStringLiteral("rename")).isEmpty()) << server->calls.join(u',').toStdString();
    EXPECT_EQ(server->nodes.value(QStringLiteral("/srv/report.txt")).bytes, "report");
    EXPECT_EQ(server->nodes.value(QStringLiteral("/srv/x")).bytes, "x");
}

TEST_F(RemoteItemActionsTest, ANameAnotherClientTookAfterTheListingIsLeftAlone)
{
    // Made after the pane listed the folder: the listing does not show them.
    server->addFile(QStringLiteral("/srv/taken.txt"), "theirs");
    // The pane is not reloaded after this. A check against its listing finds both names free, so
    // what keeps the files has to come later in the action.
    server->addFile(QStringLiteral("/srv/Untitled.txt"), "also theirs");
    RemoteOperations::rename(listed(QStringLiteral("report.txt")), QStringLiteral("taken.txt"), &pane);
    ASSERT_TRUE(alerted());
    EXPECT_TRUE(alerts().last().startsWith(QStringLiteral("Couldn’t rename “report.txt”|"))) << alerts().last().toStdString();
    EXPECT_TRUE(alerts().last().contains(QLatin1String("WF-FS-001"))) << alerts().last().toStdString();
    EXPECT_EQ(server->nodes.value(QStringLiteral("/srv/taken.txt")).bytes, "theirs");
    EXPECT_EQ(server->nodes.value(QStringLiteral("/srv/report.txt")).bytes, "report");

    RemoteOperations::newFile(&pane, QStringLiteral("Untitled.txt"));
    // The alert for the rename is still in the list, so the second one is awaited by a count of 2.
    ASSERT_TRUE(alerted(2));
    EXPECT_TRUE(alerts().last().startsWith(QStringLiteral("Couldn’t create the file|"))) << alerts().last().toStdString();
    EXPECT_TRUE(alerts().last().contains(QLatin1String("WF-FS-001"))) << alerts().last().toStdString();
    EXPECT_EQ(server->nodes.value(QStringLiteral("/srv/Untitled.txt")).bytes, "also theirs");
    // Checked without a wait, so the local temporary file must be gone by the time the alert is
    // shown.
    EXPECT_TRUE(privateRootEmpty());
    EXPECT_EQ(platform::beepCount(), 2);
    // Looks through every path on the server for a leftover upload under its temporary name.
    for (auto it = server->nodes.cbegin(); it != server->nodes.cend(); ++it)
        EXPECT_FALSE(it.key().contains(QLatin1String("wrenfold-upload"))) << it.key().toStdString();
}

TEST_F(RemoteItemActionsTest, NewFoldersAndFilesTakeTheFirstFreeNameAndAreRecorded)
{
    server->addFolder(QStringLiteral("/srv/untitled folder"));
    // The pane has to list the existing folder before newFolder() starts, as the free name is
    // sought beside what it shows.
    loadPane();
    RemoteOperations::newFolder(&pane, QStringLiteral("untitled folder"));
    // Numbering starts at 2: with untitled folder taken, the next name tried is untitled folder 2.
    ASSERT_TRUE(waitUntil([&] { return server->nodes.contains(QStringLiteral("/srv/untitled folder 2")); }, 20000));
    EXPECT_TRUE(server->nodes.value(QStringLiteral("/srv/untitled folder 2")).folder);

    RemoteOperations::newFile(&pane, QStringLiteral("Untitled.txt"));
    ASSERT_TRUE(waitUntil([&] { return server->nodes.contains(QStringLiteral("/srv/Untitled.txt")); }, 20000));
    // value() gives an empty node for a missing path too, so this counts only because the wait
    // above has seen the file.
    EXPECT_TRUE(server->nodes.value(QStringLiteral("/srv/Untitled.txt")).bytes.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return privateRootEmpty(); }, 20000));

    const QList<ActivityEntry> recorded = entries(2);
    // The folder was made first and is entry 0, the file entry 1. They are recorded under
    // different kinds.
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[0].kind, ActivityKind::serverNewFolder);
    EXPECT_EQ(recorded[0].items.first().name, QStringLiteral("untitled folder 2"));
    EXPECT_EQ(recorded[1].kind, ActivityKind::newFile);
    EXPECT_EQ(recorded[1].items.first().name, QStringLiteral("Untitled.txt"));
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(RemoteItemActionsTest, ANewFileThatFailsLeavesNoTemporaryFile)
{
    const RemoteError denied = RemoteError::sftpStatus(3, QStringLiteral("Permission denied"));
    // The path must be the very one newFolder() will ask for. The name is free in /srv, so no
    // number is added and the failure takes effect.
    server->failNext(QStringLiteral("makeFolder"), QStringLiteral("/srv/untitled folder"), denied);
    RemoteOperations::newFolder(&pane, QStringLiteral("untitled folder"));
    ASSERT_TRUE(alerted());
    EXPECT_EQ(alerts().last(), QStringLiteral("Couldn’t create the folder|") + RemoteFailure::oneLine(denied));

    // The pane's folder is gone from the server (another client removed it): the upload fails.
    server->addFolder(QStringLiteral("/srv/gone"));
    // The folder still exists at this point, so the pane can list it and stay there.
    pane.navigate(at(QStringLiteral("/srv/gone")));
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.currentURL() == at(QStringLiteral("/srv/gone")); }, 20000));
    // Taken straight out of the nodes, so the pane knows nothing of it and still shows the folder
    // as current.
    server->nodes.remove(QStringLiteral("/srv/gone"));
    server->calls.clear();
    RemoteOperations::newFile(&pane, QStringLiteral("Untitled.txt"));
    // Shows that an upload was really tried, so the error comes from the server and not from a
    // check made before it.
    ASSERT_TRUE(waitUntil([&] { return !sent(QStringLiteral("upload")).isEmpty(); }, 20000));
    ASSERT_TRUE(alerted(2));
    EXPECT_TRUE(alerts().last().startsWith(QStringLiteral("Couldn’t create the file|")));
    // The upload failed, yet the local file made for it must already be removed when the alert
    // appears.
    EXPECT_TRUE(privateRootEmpty());
    EXPECT_EQ(platform::beepCount(), 2);
}

} // namespace wf::test
