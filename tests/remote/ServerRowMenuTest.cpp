// The saved server's row menu: its rows, editing through the server sheet, and deleting after
// the person agreed; over a memory settings store, the memory keyring and a real window state.
#include "remote/widgets/ServerRowMenu.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "app/ServerStoreHooks.h"
#include "model/locations/ServerStore.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"
#include "app/ServerSheetModel.h"
#include "remote/widgets/ServerSheet.h"
#include "sidebar/SidebarSections.h"

#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/SidebarRecords.h"
#include "support/TestSupport.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::remoteConnection;
using test::waitUntil;

class ServerRowMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        RemoteSessionRegistry::shared().clearDisconnectedKeysForTesting();
        ServerStore::shared().setHooks(serverStoreHooks());
        app = std::make_unique<AppState>(platform::fileUrl(tree.dir(QStringLiteral("start"))));
        ServerStore::shared().save(box, QStringLiteral("pw"), std::nullopt);
    }
    void TearDown() override
    {
        platform::AlertService::shared().setTestAnswerer({});
        app.reset();
        ServerStore::shared().setHooks({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    QAction *row(QMenu &menu, const QString &title)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        ADD_FAILURE() << "no row " << title.toStdString();
        return nullptr;
    }
    std::unique_ptr<QMenu> menu()
    {
        auto made = std::make_unique<QMenu>();
        const SidebarItem item = test::sidebarItem(QStringLiteral("server:") + box.id(), box.displayName(), box.url());
        ServerRowMenu::addActions(*made, item, *app);
        return made;
    }

    platform::MemoryDefaultsStore defaults;
    test::MemorySecrets secrets;
    test::TempTree tree;
    std::unique_ptr<AppState> app;
    const RemoteConnection box = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), QStringLiteral("/srv"), {}, QStringLiteral("ann"));
};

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
    QCoreApplication::processEvents();
    EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{box}) << "Cancel changes nothing";
    EXPECT_TRUE(RemoteSessionRegistry::shared().hasSession(box.sessionKey()));

    answer = 0;
    row(*menu(), QStringLiteral("Disconnect"));
    row(*menu(), QStringLiteral("Delete Server…"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return ServerStore::shared().connections().isEmpty(); }));
    EXPECT_FALSE(RemoteSessionRegistry::shared().hasSession(box.sessionKey()));
    EXPECT_NE(app->activeBrowser()->currentURL(), box.url()) << "the window's tab left the server first";
    EXPECT_TRUE(waitUntil([&] { return !secrets.serverPassword(box.id()); })) << "its password went too";
    EXPECT_TRUE(menu()->actions().isEmpty()) << "a deleted server has no menu";
}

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
    port->setText(QStringLiteral("70000"));
    sheet.model().submit();
    EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{box}) << "no such port: nothing saved";
    EXPECT_EQ(finished.count(), 0);

    port->setText(QStringLiteral(" 2222 "));
    path->setText(QStringLiteral("/srv/www"));
    sheet.model().submit();
    RemoteConnection moved = box;
    moved.port = 2222;
    moved.path = QStringLiteral("/srv/www");
    ASSERT_TRUE(waitUntil([&] { return ServerStore::shared().connections() == QList<RemoteConnection>{moved}; }));
    EXPECT_TRUE(waitUntil([&] { return secrets.serverPassword(moved.id()) == QStringLiteral("pw"); }))
        << "the saved password moved with the server";
    EXPECT_FALSE(secrets.serverPassword(box.id()));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
} // namespace wf
