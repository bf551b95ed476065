#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "remote/widgets/ServerSheet.h"
#include "rules/FolderRulesService.h"
#include "rules/widgets/FolderRuleEditor.h"
#include "rules/widgets/FolderRuleEditorSheet.h"
#include "rules/widgets/FolderRulePassSheet.h"
#include "ui/widgets/GlassPillButton.h"
#include "window/PaneSlot.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/WindowSheets.h"

#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Kind = WindowSheets::Kind;

/// Two browser windows' contents side by side, and the shared rules requests cleared after.
class WindowSheetsTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    std::unique_ptr<AppState> firstApp;
    std::unique_ptr<AppState> secondApp;
    std::unique_ptr<ContentView> first;
    std::unique_ptr<ContentView> second;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        firstApp = std::make_unique<AppState>(QUrl::fromLocalFile(tree.dir(QStringLiteral("one"))));
        secondApp = std::make_unique<AppState>(QUrl::fromLocalFile(tree.dir(QStringLiteral("two"))));
        first = std::make_unique<ContentView>(firstApp.get());
        second = std::make_unique<ContentView>(secondApp.get());
        for (ContentView *view : {first.get(), second.get()}) {
            view->resize(1000, 600);
            view->show();
        }
    }
    void TearDown() override
    {
        FolderRulesService &rules = FolderRulesService::shared();
        rules.setPendingPass(std::nullopt);
        rules.setPendingEditor(std::nullopt);
        rules.clearDeclinedPasses();
        second.reset();
        first.reset();
        secondApp.reset();
        firstApp.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }

    static bool shows(ContentView &view, Kind kind)
    {
        QDialog *sheet = view.sheets()->sheet(kind);
        return sheet && sheet->isVisible();
    }
    FolderRulesService::Pass passFor(BrowserState *pane)
    {
        return {QUuid::createUuid(), pane ? pane->currentURL() : QUrl::fromLocalFile(tree.path()), pane};
    }
};

/// The three ways a person dismisses a sheet.
enum class Dismissal { escape, closeButton, windowClose };

void dismiss(QDialog *sheet, Dismissal how)
{
    switch (how) {
    case Dismissal::escape: QTest::keyClick(sheet, Qt::Key_Escape); break;
    case Dismissal::closeButton: {
        // The workspace editor's Cancel, the manager's Done, the batch rename, organize and server sheets' Cancel and the pass sheet's Not now
        // stand where other sheets have their Close button.
        QAbstractButton *button = sheet->findChild<QPushButton *>(QStringLiteral("sheetCloseButton"));
        if (!button)
            button = sheet->findChild<QPushButton *>(QStringLiteral("workspace.cancel"));
        if (!button)
            button = sheet->findChild<QPushButton *>(QStringLiteral("workspaces.done"));
        if (!button)
            button = sheet->findChild<QAbstractButton *>(QStringLiteral("batchRename.cancel"));
        if (!button)
            button = sheet->findChild<QAbstractButton *>(QStringLiteral("organize.cancel"));
        if (!button)
            button = sheet->findChild<QAbstractButton *>(QStringLiteral("rulePass.notNow"));
        if (!button)
            button = sheet->findChild<QAbstractButton *>(QStringLiteral("server.cancel"));
        ASSERT_TRUE(button);
        button->click();
        break;
    }
    case Dismissal::windowClose: sheet->close(); break;
    }
}

TEST_F(WindowSheetsTest, RulesPassShowsOnlyInTheWindowHoldingItsPaneAndDismissingDeclinesIt)
{
    FolderRulesService &rules = FolderRulesService::shared();
    for (Dismissal how : {Dismissal::escape, Dismissal::closeButton, Dismissal::windowClose}) {
        SCOPED_TRACE(int(how));
        rules.clearDeclinedPasses();
        const FolderRulesService::Pass pass = passFor(secondApp->tabs().front());
        rules.setPendingPass(pass);
        EXPECT_FALSE(first->sheets()->sheet(Kind::rulePass));
        ASSERT_TRUE(shows(*second, Kind::rulePass));
        QDialog *sheet = second->sheets()->sheet(Kind::rulePass);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(static_cast<FolderRulePassSheet *>(sheet)->pass(), pass);
        dismiss(sheet, how);
        EXPECT_EQ(rules.declinedPasses(), QList<QUuid>{pass.id});
        EXPECT_FALSE(rules.pendingPass());
        EXPECT_FALSE(second->sheets()->sheet(Kind::rulePass));
        EXPECT_FALSE(first->sheets()->sheet(Kind::rulePass));
    }

    // A pass of a pane in a split slot of the first window shows there.
    firstApp->setPaneLayout(PaneLayout::row2, {QUrl::fromLocalFile(tree.dir(QStringLiteral("three")))});
    BrowserState *splitPane = firstApp->panes()[1]->browser();
    rules.setPendingPass(passFor(splitPane));
    EXPECT_TRUE(shows(*first, Kind::rulePass));
    EXPECT_FALSE(second->sheets()->sheet(Kind::rulePass));
    // A pass cleared by its own run closes the sheet and declines nothing.
    rules.clearDeclinedPasses();
    rules.setPendingPass(std::nullopt);
    EXPECT_FALSE(first->sheets()->sheet(Kind::rulePass));
    EXPECT_TRUE(rules.declinedPasses().isEmpty());
}

TEST_F(WindowSheetsTest, PassOfAPaneGoneShowsNowhereAndIsDeclinedByNobody)
{
    FolderRulesService &rules = FolderRulesService::shared();
    auto *pane = new BrowserState(QUrl::fromLocalFile(tree.dir(QStringLiteral("gone"))));
    const FolderRulesService::Pass pass = passFor(pane);
    delete pane;
    rules.setPendingPass(pass);
    EXPECT_FALSE(first->sheets()->sheet(Kind::rulePass));
    EXPECT_FALSE(second->sheets()->sheet(Kind::rulePass));
    // A window closing with a pass of its own shown declines nothing either.
    rules.setPendingPass(passFor(secondApp->tabs().front()));
    ASSERT_TRUE(shows(*second, Kind::rulePass));
    second.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rules.declinedPasses().isEmpty());
    EXPECT_TRUE(rules.pendingPass());
}

TEST_F(WindowSheetsTest, DismissingTheRuleEditorClearsTheRequest)
{
    FolderRulesService &rules = FolderRulesService::shared();
    BrowserState *pane = firstApp->tabs().front();
    rules.setPendingEditor(FolderRulesService::EditorRequest{QUuid::createUuid(), pane->currentURL(), pane});
    ASSERT_TRUE(shows(*first, Kind::ruleEditor));
    EXPECT_FALSE(second->sheets()->sheet(Kind::ruleEditor));
    dismiss(first->sheets()->sheet(Kind::ruleEditor), Dismissal::escape);
    EXPECT_FALSE(rules.pendingEditor());
    EXPECT_FALSE(first->sheets()->sheet(Kind::ruleEditor));
}

TEST_F(WindowSheetsTest, SavingInTheRuleEditorStoresTheRuleAndClearsTheRequest)
{
    FolderRulesService &rules = FolderRulesService::shared();
    BrowserState *pane = secondApp->tabs().front();
    const FolderRule prefill(pane->currentURL(), {FolderRule::Condition::ofText(FolderRule::Condition::Type::fileExtension, "pdf")},
                             FolderRule::Action::moveToSubfolder(QStringLiteral("Invoices")));
    rules.setPendingEditor(FolderRulesService::EditorRequest{QUuid::createUuid(), pane->currentURL(), pane, prefill});
    ASSERT_TRUE(shows(*second, Kind::ruleEditor));
    EXPECT_FALSE(first->sheets()->sheet(Kind::ruleEditor));
    auto *sheet = static_cast<FolderRuleEditorSheet *>(second->sheets()->sheet(Kind::ruleEditor));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("New rule"));
    sheet->editor()->saveButton()->click();
    EXPECT_FALSE(rules.pendingEditor());
    EXPECT_FALSE(second->sheets()->sheet(Kind::ruleEditor));
    ASSERT_EQ(rules.rules().size(), 1);
    EXPECT_EQ(rules.rules().front().action, prefill.action);
    EXPECT_EQ(rules.rules().front().conditions, prefill.conditions);
    rules.remove(rules.rules().front().id);
}

TEST_F(WindowSheetsTest, EveryWindowRequestOpensItsSheetThereAndDismissingClearsIt)
{
    struct Case {
        const char *name;
        Kind kind;
        std::function<void(AppState &)> request;
        std::function<bool(const AppState &)> pending;
    };
    const Case cases[] = {
        {"workspace editor", Kind::workspaceEditor,
         [](AppState &app) { app.setWorkspaceSheet(AppState::WorkspaceSheetRequest{QUuid::createUuid()}); },
         [](const AppState &app) { return app.workspaceSheet().has_value(); }},
        {"workspace manager", Kind::workspaceManager, [](AppState &app) { app.setShowWorkspaceManager(true); },
         [](const AppState &app) { return app.showWorkspaceManager(); }},
        {"server", Kind::server,
         [](AppState &app) { app.setPendingServerConnect(ServerConnectRequest::forNewServer(RemoteScheme::sftp)); },
         [](const AppState &app) { return app.pendingServerConnect().has_value(); }},
        {"batch rename", Kind::batchRename,
         [](AppState &app) {
             app.setPendingBatchRename(BatchRenameRequest{QUuid::createUuid(), {app.tabs().front()->currentURL()}, app.tabs().front()});
         },
         [](const AppState &app) { return app.pendingBatchRename().has_value(); }},
        {"organize", Kind::organize, [](AppState &app) { app.setPendingOrganize(AppState::OrganizeRequest{QUuid::createUuid()}); },
         [](const AppState &app) { return app.pendingOrganize().has_value(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (Dismissal how : {Dismissal::escape, Dismissal::closeButton, Dismissal::windowClose}) {
            SCOPED_TRACE(int(how));
            c.request(*secondApp);
            ASSERT_TRUE(shows(*second, c.kind));
            EXPECT_FALSE(first->sheets()->sheet(c.kind));
            QDialog *sheet = second->sheets()->sheet(c.kind);
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
            EXPECT_FALSE(sheet->windowTitle().isEmpty());
            // The organize sheet's header names the folder instead; the server sheet draws its own.
            if (c.kind != Kind::organize && c.kind != Kind::server) {
                EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), sheet->windowTitle());
            }
            EXPECT_EQ(sheet->parentWidget(), second.get());
            dismiss(sheet, how);
            EXPECT_FALSE(c.pending(*secondApp));
            EXPECT_FALSE(second->sheets()->sheet(c.kind));
        }
    }

    // The server sheet is for the window's active pane; a request replaced replaces its sheet,
    // and a request cleared elsewhere closes it without writing anything.
    secondApp->setPendingServerConnect(ServerConnectRequest::forNewServer(RemoteScheme::smb));
    auto *server = static_cast<ServerSheet *>(second->sheets()->sheet(Kind::server));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->activeBrowser(), secondApp->activeBrowser());
    const ServerConnectRequest replacement = ServerConnectRequest::forNewServer(RemoteScheme::webdav);
    secondApp->setPendingServerConnect(replacement);
    ASSERT_TRUE(shows(*second, Kind::server));
    EXPECT_EQ(static_cast<ServerSheet *>(second->sheets()->sheet(Kind::server))->request(), replacement);
    EXPECT_EQ(secondApp->pendingServerConnect(), replacement);
    secondApp->setPendingServerConnect(std::nullopt);
    EXPECT_FALSE(second->sheets()->sheet(Kind::server));
}

} // namespace
} // namespace wf::test
