// The saved server's row menu: its rows, editing through the server sheet, and deleting after
// the person agreed; over a memory settings store, the memory keyring and a real window state.
#include "remote/widgets/ServerRowMenu.h"

#include "app/AppState.h"
#include "app/SavedServerActions.h"
#include "browser/BrowserState.h"
#include "browser/PaneLayout.h"
#include "model/MountTable.h"
#include "model/locations/RemoteUrl.h"
#include "operations/FileOperations.h"
#include "remote/HostKey.h"
#include "remote/TrustStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/StartPage.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/WindowSheets.h"
#include "workspaces/WorkspacesService.h"
#include "app/ServerStoreHooks.h"
#include "model/locations/ServerStore.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"
#include "app/ServerSheetModel.h"
#include "remote/widgets/ServerCard.h"
#include "remote/widgets/ServerSheet.h"
#include "remote/widgets/ServersBar.h"
#include "sidebar/SidebarSections.h"

#include "support/FakeRemoteSession.h"
#include "support/LoopbackSshd.h"
#include "support/LoopbackTrust.h"
#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/SidebarRecords.h"
#include "support/TestSupport.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtTest/QSignalSpy>

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::remoteConnection;
using test::waitUntil;

// Each test here builds a menu for a server, finds a row by its title and triggers it, then reads
// the outcome from the window state and the shared services. Those services are process-wide, so
// SetUp points them at this fixture's members and TearDown unhooks them before the members die.
// Tests wait where the work behind a row may finish after trigger() has returned.
class ServerRowMenuTest : public ::testing::Test
{
protected:
    // The memory store is installed first, so the services touched after it work on that store;
    // the hooks are in place before save() runs.
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        RemoteSessionRegistry::shared().clearDisconnectedKeysForTesting();
        ServerStore::shared().setHooks(serverStoreHooks());
        app = std::make_unique<AppState>(platform::fileUrl(tree.dir(QStringLiteral("start"))));
        // Leaves box as the one saved server, with "pw" as its password; several tests compare the
        // whole connection list against it.
        ServerStore::shared().save(box, QStringLiteral("pw"), std::nullopt);
    }
    // The order matters: view was built on app's raw pointer and goes before it, the windows go
    // while the settings store is still installed, and that store is detached last because it dies
    // with the fixture.
    void TearDown() override
    {
        platform::AlertService::shared().setTestAnswerer({});
        FileOperations::setEjectForTesting({});
        MountTable::setShared(nullptr);
        WorkspacesService::shared().setWorkspaces({});
        view.reset();
        second.reset();
        app.reset();
        ServerStore::shared().setHooks({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    // Returns the first action with exactly this title. A miss is recorded as a test failure, so a
    // call whose result is ignored still checks that the row is there.
    QAction *row(QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return nullptr;
    }
    // Wraps the server in an item whose id is "server:" plus the server's own id. The rows show
    // the state at this moment, so tests build a new menu after each change. In row(*menu(),
    // title)->trigger() the temporary menu lives until the statement ends, so the action still
    // exists when it is triggered.
    std::unique_ptr<QMenu> menu(const RemoteConnection &server)
    {
        auto made = std::make_unique<QMenu>();
        const SidebarItem item = test::sidebarItem(QStringLiteral("server:") + server.id(), server.displayName(), server.url());
        ServerRowMenu::addActions(*made, item, *app);
        return made;
    }
    std::unique_ptr<QMenu> menu() { return menu(box); }
    /// The menu's rows as their titles, "-" for a divider.
    static QStringList titles(QMenu &menu)
    {
        QStringList shown;
        for (const QAction *action : menu.actions())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return shown;
    }
    /// A saved workspace, active in the test's window.
    QString activeWorkspace()
    {
        WorkspacesService::Workspace workspace;
        workspace.id = QStringLiteral("ws-1");
        workspace.name = QStringLiteral("Work");
        workspace.urls = {platform::fileUrl(tree.path()).toString()};
        WorkspacesService::shared().setWorkspaces({workspace});
        app->setActiveWorkspaceID(workspace.id);
        return workspace.id;
    }
    /// Installs a mount table read from these mountinfo lines.
    void mountTable(const QByteArray &lines)
    {
        // The root mount comes first in the file, then the caller's lines. In each line the fifth
        // field is the mount point; type and source follow the lone dash.
        table = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n" + lines));
        MountTable::setShared(table.get());
    }

    platform::MemoryDefaultsStore defaults;
    test::MemorySecrets secrets;
    test::TempTree tree;
    std::unique_ptr<AppState> app;
    std::unique_ptr<AppState> second;
    std::unique_ptr<ContentView> view;
    std::unique_ptr<MountTable> table;
    const RemoteConnection box = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), QStringLiteral("/srv"), {}, QStringLiteral("ann"));
};

// The session decides the first row's word, and the active workspace decides whether the Hide row
// stands before Delete.
TEST_F(ServerRowMenuTest, RowsFollowTheStateAndTheActiveWorkspace)
{
    const QStringList connect{"Connect", "-", "Edit…", "Rename", "-", "Delete Server…"};
    const QStringList disconnect{"Disconnect", "-", "Edit…", "Rename", "-", "Delete Server…"};
    const QStringList connectInWorkspace{"Connect", "-", "Edit…", "Rename", "-", "Hide from This Workspace", "Delete Server…"};
    const QStringList disconnectInWorkspace{"Disconnect", "-", "Edit…", "Rename", "-", "Hide from This Workspace", "Delete Server…"};
    const struct {
        const char *name;
        bool connected;
        bool workspace;
        QStringList rows;
    } cases[] = {
        {"not connected, no workspace", false, false, connect},
        {"connected, no workspace", true, false, disconnect},
        {"not connected, in a workspace", false, true, connectInWorkspace},
        {"connected, in a workspace", true, true, disconnectInWorkspace},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The registry outlives a case: without this, the session from the second case would make
        // the third one show Disconnect.
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        if (c.connected)
            RemoteSessionRegistry::shared().openSessionForTesting(box);
        app->setActiveWorkspaceID(std::nullopt);
        if (c.workspace)
            activeWorkspace();
        std::unique_ptr<QMenu> shown = menu();
        EXPECT_EQ(titles(*shown), c.rows);
        for (const QAction *action : shown->actions())
            EXPECT_TRUE(action->isSeparator() || !action->icon().isNull()) << action->text().toStdString();
    }

    // Another kind of row, or a server deleted meanwhile, gets nothing.
    QMenu other;
    // The item has box's URL but a pin's id, so the URL alone does not bring the server rows.
    ServerRowMenu::addActions(other, test::sidebarItem(QStringLiteral("pin:/tmp"), QStringLiteral("tmp"), box.url()), *app);
    EXPECT_TRUE(other.actions().isEmpty());
    const RemoteConnection gone = remoteConnection(RemoteScheme::sftp, QStringLiteral("gone"), QStringLiteral("/"));
    EXPECT_TRUE(menu(gone)->actions().isEmpty());
}

// A scripted connect stands in for the network. It notes the password it is handed and returns a
// finished future, so the test waits only for the pane to reach the server's URL.
TEST_F(ServerRowMenuTest, ConnectOpensTheRowAsAClickDoes)
{
    QStringList passwords;
    RemoteSessionRegistry::shared().setConnectScriptForTesting(
        [&](const RemoteConnection &, const QString &password) -> QFuture<RemoteSessionRegistry::Connected> {
            passwords << password;
            return QtFuture::makeReadyFuture(RemoteSessionRegistry::Connected());
        });
    row(*menu(), QStringLiteral("Connect"))->trigger();
    EXPECT_TRUE(waitUntil([&] { return app->activeBrowser()->currentURL() == box.url(); }));
    EXPECT_EQ(passwords, QStringList{QStringLiteral("pw")}) << "with the password the keyring holds";
    EXPECT_EQ(app->selectedSidebarItemID(), QStringLiteral("server:") + box.id());
    // The script refers to the local password list, so it must be removed before that list goes
    // out of scope; TearDown does not remove it.
    RemoteSessionRegistry::shared().setConnectScriptForTesting({});
}

TEST_F(ServerRowMenuTest, HidingTwiceListsTheServerOnceAndSavesOnce)
{
    activeWorkspace();
    // Made after activeWorkspace(), so the signal from installing the workspace is not counted.
    QSignalSpy saved(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged);
    row(*menu(), QStringLiteral("Hide from This Workspace"))->trigger();
    EXPECT_EQ(WorkspacesService::shared().workspaces().constFirst().hiddenServers, QStringList{box.id()});
    EXPECT_TRUE(ServerStore::shared().hiddenIDs().contains(box.id())) << "the row leaves this workspace's sidebar";
    EXPECT_EQ(saved.size(), 1);
    // The row is still offered once the server is hidden, so this trigger takes the same path with
    // the id already listed.
    row(*menu(), QStringLiteral("Hide from This Workspace"))->trigger();
    EXPECT_EQ(WorkspacesService::shared().workspaces().constFirst().hiddenServers, QStringList{box.id()});
    EXPECT_EQ(saved.size(), 1) << "nothing new to save";
    EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{box}) << "the server stays saved";
}

// Both rows leave a ServerConnectRequest in the window state and differ only in focusName. The
// ContentView turns that request into a visible sheet, which is why this test needs a real view.
TEST_F(ServerRowMenuTest, EditAndRenameOpenTheWindowsSheet)
{
    view = std::make_unique<ContentView>(app.get());
    view->resize(1000, 600);
    view->show();
    const struct {
        const char *title;
        bool focusName;
    } cases[] = {{"Edit…", false}, {"Rename", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        // Cleared so that the request checked below can only come from this trigger.
        app->setPendingServerConnect(std::nullopt);
        row(*menu(), QString::fromUtf8(c.title))->trigger();
        ASSERT_TRUE(app->pendingServerConnect());
        const ServerConnectRequest request = *app->pendingServerConnect();
        EXPECT_EQ(request.mode, ServerSheetMode::edit);
        EXPECT_EQ(request.connection, box);
        EXPECT_TRUE(request.password.isEmpty());
        EXPECT_FALSE(request.failure);
        EXPECT_EQ(request.focusName, c.focusName);
        QDialog *sheet = nullptr;
        // The sheet may appear some time after the request, so the test waits until it exists and
        // is visible before it reads the focus.
        ASSERT_TRUE(waitUntil([&] {
            sheet = view->sheets()->sheet(WindowSheets::Kind::server);
            return sheet && sheet->isVisible();
        }));
        if (c.focusName) {
            ASSERT_TRUE(sheet->focusWidget());
            EXPECT_EQ(sheet->focusWidget()->objectName(), QStringLiteral("server.name"));
        }
    }
    const QUuid last = app->pendingServerConnect()->id;
    row(*menu(), QStringLiteral("Edit…"))->trigger();
    EXPECT_NE(app->pendingServerConnect()->id, last) << "each request is fresh";
    app->setPendingServerConnect(std::nullopt);
}

// Follows one delete through all that is tied to the server here: pane, session, saved connection,
// password and host key. The session's close and the keyring may finish after the connection has
// left the store, so they get waits of their own.
TEST_F(ServerRowMenuTest, DeletingAConnectedServerMovesItsPanesClosesItsSessionAndForgetsIt)
{
    // 0 is the index of Delete among the alert's buttons, so the question is answered with yes.
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
    const auto fakeServer = std::make_shared<test::FakeServer>();
    const std::shared_ptr<test::FakeRemoteSession> session = fakeServer->signIn();
    RemoteSessionRegistry::shared().adopt(session, box.sessionKey());
    // Without a key stored beforehand, the last check would pass even if nothing were forgotten.
    ASSERT_TRUE(TrustStore::trustHostKey(box.host, HostKey{QStringLiteral("ssh-ed25519"), QByteArray(32, 'k')}));
    app->activeBrowser()->navigate(box.url(), true, false);
    row(*menu(), QStringLiteral("Delete Server…"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return ServerStore::shared().connections().isEmpty(); }));
    EXPECT_EQ(app->activeBrowser()->currentURL(), StartPage::pageURL()) << "its pane went Home first";
    EXPECT_TRUE(waitUntil([&] { return session->isClosed(); })) << "the session's close ran";
    EXPECT_TRUE(waitUntil([&] { return !secrets.serverPassword(box.id()); }));
    EXPECT_FALSE(TrustStore::hasTrustedHostKey(box.host)) << "its trusted key went with it";
}

// Works on a window with four panes and checks which of them go Home. An sftp server is matched by
// session key, an smb share by the folder it is mounted on. A second window at the same place must
// not move.
TEST_F(ServerRowMenuTest, DisconnectMovesEveryPaneOfThisWindowOnTheServer)
{
    const QString media = tree.dir(QStringLiteral("mnt/Media"));
    const QString media2 = tree.dir(QStringLiteral("mnt/Media 2"));
    tree.dir(QStringLiteral("mnt/Media/Films"));
    tree.dir(QStringLiteral("mnt/Media 2/Films"));
    const QString plain = tree.dir(QStringLiteral("plain"));
    const QByteArray mnt = tree(QStringLiteral("mnt")).toUtf8();
    // A backslash and octal 040 stand for a space in mountinfo, so the second mount point is
    // "Media 2". Its path begins with the whole text of the first one's path, so a plain text
    // prefix test would wrongly take it for Media.
    mountTable("2 1 0:50 / " + mnt + "/Media rw - cifs //nas/Media rw\n"
               "3 1 0:51 / " + mnt + "/Media\\0402 rw - cifs //nas/Media\\0402 rw\n");
    QList<QUrl> ejected;
    FileOperations::setEjectForTesting([&](const QUrl &url) -> std::expected<void, QString> {
        ejected << url;
        return {};
    });
    const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("nas"), QStringLiteral("/home"), {}, QStringLiteral("me"));
    const RemoteConnection share = remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Media"));
    const RemoteConnection unmounted = remoteConnection(RemoteScheme::smb, QStringLiteral("nas"), QStringLiteral("/Photos"));
    const QUrl onSftp(QStringLiteral("sftp://me@nas:22/home"));
    const QUrl otherUser(QStringLiteral("sftp://ann@nas:22/home"));
    const QUrl inMedia = platform::fileUrl(media + QStringLiteral("/Films"));
    const QUrl inMedia2 = platform::fileUrl(media2 + QStringLiteral("/Films"));
    // In the first case the split pane's URL has no port and another path, yet it shares the tab's
    // key, because 22 is sftp's default port. In the smb cases the panes are local folders below
    // the mount points.
    const struct {
        const char *name;
        RemoteConnection server;
        QUrl tab;        ///< the second tab
        QUrl splitPane;  ///< the layout's second pane, no tab
        QUrl staying;    ///< a third tab that stays
        bool moves;
        QStringList disconnectedKeys;
        QList<QUrl> ejected;
    } cases[] = {
        {"sftp: the tab and the split pane on its key", sftp, onSftp, QUrl(QStringLiteral("sftp://me@nas/srv")), otherUser, true,
         {sftp.sessionKey()}, {}},
        {"smb Media: not the panes in Media 2", share, inMedia, inMedia, inMedia2, true, {}, {platform::fileUrl(media)}},
        {"no mount: nothing moves, nothing is ejected", unmounted, inMedia, inMedia, inMedia2, false, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, since the last one's panes may have moved. Its browsers end
        // up as 0 plain, 1 the tab, 2 the staying tab and 3 the split pane, hence at(3) below.
        app = std::make_unique<AppState>(platform::fileUrl(plain));
        app->addTab(c.tab);
        app->addTab(c.staying);
        app->setPaneLayout(PaneLayout::row2, {c.splitPane});
        second = std::make_unique<AppState>(c.tab);
        ASSERT_EQ(app->allBrowsers().size(), 4);
        BrowserState *split = app->allBrowsers().at(3);
        ASSERT_EQ(split->currentURL(), c.splitPane);
        RemoteSessionRegistry::shared().clearDisconnectedKeysForTesting();
        ejected.clear();
        QSignalSpy rebuilt(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);
        disconnectSavedServer(c.server, *app);
        const QUrl home = StartPage::pageURL();
        // Comparing with c.moves lets one line check both outcomes: the pane went Home, or, with
        // no mount, it stayed.
        EXPECT_EQ(app->tabs().at(1)->currentURL() == home, c.moves) << "the tab";
        EXPECT_EQ(split->currentURL() == home, c.moves) << "the split pane";
        EXPECT_EQ(app->tabs().at(2)->currentURL(), c.staying) << "a pane on another server or share stays";
        EXPECT_EQ(app->tabs().at(0)->currentURL(), platform::fileUrl(plain));
        if (c.moves) {
            EXPECT_FALSE(split->backStack().isEmpty()) << "with history";
        }
        EXPECT_EQ(second->activeTab()->currentURL(), c.tab) << "another window keeps its panes";
        // The sftp case leaves its session key here. The smb case shows in the eject list instead,
        // as the mount point and not the Films folder the panes were in.
        EXPECT_EQ(RemoteSessionRegistry::shared().disconnectedKeysForTesting(), c.disconnectedKeys);
        EXPECT_EQ(ejected, c.ejected);
        EXPECT_EQ(rebuilt.size(), 1) << "the sidebar rebuilt once";
        second.reset();
    }
}

// The answerer reads answer by reference, so changing it from 1 to 0 turns the second delete from
// cancelled into confirmed.
TEST_F(ServerRowMenuTest, DeletingAsksFirstAndCancelKeepsTheServer)
{
    QList<platform::Alert> asked;
    int answer = 1;
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
        asked.append(alert);
        return answer;
    });
    RemoteSessionRegistry::shared().openSessionForTesting(box);
    app->activeBrowser()->navigate(box.url(), true, false);

    row(*menu(), QStringLiteral("Delete Server…"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0].title, QStringLiteral("Delete “ann@box”?"));
    EXPECT_EQ(asked[0].message,
              QStringLiteral("It leaves every workspace, and its saved password is deleted too. Nothing on the server is touched."));
    EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    EXPECT_EQ(asked[0].cancelButton, 1);
    // Lets queued work run first, so that a delete that was merely late would show in the next
    // checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{box}) << "Cancel changes nothing";
    EXPECT_TRUE(RemoteSessionRegistry::shared().hasSession(box.sessionKey()));

    answer = 0;
    // Nothing is triggered here: row() fails the test if Disconnect is missing, so this shows the
    // session survived Cancel.
    row(*menu(), QStringLiteral("Disconnect"));
    row(*menu(), QStringLiteral("Delete Server…"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return ServerStore::shared().connections().isEmpty(); }));
    EXPECT_FALSE(RemoteSessionRegistry::shared().hasSession(box.sessionKey()));
    EXPECT_NE(app->activeBrowser()->currentURL(), box.url()) << "the window's tab left the server first";
    EXPECT_TRUE(waitUntil([&] { return !secrets.serverPassword(box.id()); })) << "its password went too";
    EXPECT_TRUE(menu()->actions().isEmpty()) << "a deleted server has no menu";
}

// Hands the row's request to a ServerSheet built by the test, with no ContentView between, and
// submits it twice: first with an impossible port, then with a new port and path.
TEST_F(ServerRowMenuTest, EditingOpensTheSheetAndSaveMovesTheServer)
{
    row(*menu(), QStringLiteral("Edit…"))->trigger();
    ASSERT_TRUE(app->pendingServerConnect());
    const ServerConnectRequest request = *app->pendingServerConnect();
    EXPECT_EQ(request.mode, ServerSheetMode::edit);
    EXPECT_EQ(request.connection, box);
    EXPECT_TRUE(request.password.isEmpty());
    EXPECT_FALSE(request.failure);
    EXPECT_FALSE(request.focusName);

    ServerSheet sheet(request, app->activeBrowser());
    auto *path = sheet.findChild<QLineEdit *>(QStringLiteral("server.sftpPath"));
    auto *port = sheet.findChild<QLineEdit *>(QStringLiteral("server.port"));
    ASSERT_TRUE(path && port);
    EXPECT_EQ(path->text(), QStringLiteral("/srv"));
    EXPECT_EQ(path->accessibleName(), QStringLiteral("Path"));
    QSignalSpy finished(&sheet, &QDialog::finished);
    // Port numbers end at 65535, so 70000 is refused, and the sheet stays open because finished is
    // not emitted.
    port->setText(QStringLiteral("70000"));
    sheet.model().submit();
    EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{box}) << "no such port: nothing saved";
    EXPECT_EQ(finished.count(), 0);

    // The blanks are trimmed: " 2222 " is saved as the number 2222.
    port->setText(QStringLiteral(" 2222 "));
    path->setText(QStringLiteral("/srv/www"));
    sheet.model().submit();
    RemoteConnection moved = box;
    moved.port = 2222;
    moved.path = QStringLiteral("/srv/www");
    // The list must hold the moved server alone, so the edit replaced the old entry and did not
    // add a second.
    ASSERT_TRUE(waitUntil([&] { return ServerStore::shared().connections() == QList<RemoteConnection>{moved}; }));
    EXPECT_TRUE(waitUntil([&] { return secrets.serverPassword(moved.id()) == QStringLiteral("pw"); }))
        << "the saved password moved with the server";
    // Passwords are looked up by server id, and the edit changed the id, so nothing may be left
    // under the old one.
    EXPECT_FALSE(secrets.serverPassword(box.id()));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// The whole path against a local sshd: a click connects, pane, menu and card follow, and
// Disconnect takes it all back. Where the helper gives a reason why it cannot run, the test is
// skipped.
TEST_F(ServerRowMenuTest, ARealServerConnectedFromItsRowOffersDisconnect)
{
    test::LoopbackSshd sshd;
    if (!sshd.skipReason.isEmpty())
        GTEST_SKIP() << sshd.skipReason.toStdString();
    // The host key is stored before the click, so the connect meets a known host; the test's last
    // line forgets it again.
    ASSERT_TRUE(test::trustLoopbackHostKey(sshd.hostPublicKeyPath()));
    RemoteConnection loopback = remoteConnection(RemoteScheme::sftp, QStringLiteral("127.0.0.1"), tree.dir(QStringLiteral("served")), {},
                                                 test::LoopbackSshd::userName());
    loopback.port = sshd.port();
    loopback.authMethod = RemoteAuthMethod::key;
    loopback.privateKeyPath = sshd.clientKeyPath();
    ServerStore::shared().save(loopback, QString(), std::nullopt);
    const SidebarItem item = test::sidebarItem(QStringLiteral("server:") + loopback.id(), loopback.displayName(), loopback.url());

    ServersBar bar({}, {}, {});
    bar.setServers({loopback}, std::nullopt);
    // This one card is kept for the whole test, so refreshConnections() has to update it in place.
    ServerCard *card = bar.cards().constFirst();
    EXPECT_FALSE(card->isConnected());
    EXPECT_EQ(titles(*menu(loopback)).constFirst(), QStringLiteral("Connect"));

    // A click on its row connects it and shows it in the pane.
    item.open(*app);
    // Compares session keys and not whole URLs, so the path shown in the pane does not matter.
    const auto onServer = [&] { return remoteServerKey(app->activeBrowser()->currentURL()) == loopback.sessionKey(); };
    ASSERT_TRUE(waitUntil(onServer, 60000)) << sshd.log().toStdString();
    EXPECT_TRUE(RemoteSessionRegistry::shared().hasSession(loopback.sessionKey()));
    EXPECT_FALSE(app->pendingServerConnect()) << "no failure to show";
    EXPECT_EQ(titles(*menu(loopback)).constFirst(), QStringLiteral("Disconnect"));
    bar.refreshConnections();
    EXPECT_TRUE(card->isConnected()) << "the card shows the dot";

    row(*menu(loopback), QStringLiteral("Disconnect"))->trigger();
    // Checked without a wait: pane, session and menu must all have changed by the time trigger()
    // returns.
    EXPECT_EQ(app->activeBrowser()->currentURL(), StartPage::pageURL()) << "the pane went Home";
    EXPECT_FALSE(RemoteSessionRegistry::shared().hasSession(loopback.sessionKey()));
    EXPECT_EQ(titles(*menu(loopback)).constFirst(), QStringLiteral("Connect"));
    bar.refreshConnections();
    EXPECT_FALSE(card->isConnected());
    TrustStore::forgetHostKeys(QStringLiteral("127.0.0.1"));
}

} // namespace
} // namespace wf
