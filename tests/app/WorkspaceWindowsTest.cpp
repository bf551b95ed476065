// Opening and closing workspaces across real browser windows, found through the registry.

#include "DelegateFixture.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspacesService.h"

#include <QtWidgets/QApplication>

namespace wf::test {
namespace {

using Workspace = WorkspacesService::Workspace;

class WorkspaceWindowsTest : public DelegateTest
{
protected:
    TempTree tree;

    void TearDown() override
    {
        // The workspace list belongs to a process-wide service, so it is emptied here or the next
        // test would start with "trip" in it.
        WorkspacesService::shared().removeAllForTesting();
        DelegateTest::TearDown();
    }
    /// The browser window whose state is `state`, kept for deletion at the end.
    WrenfoldWindow *windowOf(const AppState *state)
    {
        // The second window is created by the app and not by openWindow(), so it has to be found
        // among the top-level widgets by its state.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<WrenfoldWindow *>(widget);
            if (window && window->appState() == state) {
                // A window that is already listed is not added again, as a second entry would mean
                // a second deletion.
                if (!windows.contains(window))
                    windows << window;
                return window;
            }
        }
        return nullptr;
    }
    static QString saved(const QString &path) { return savedLocationString(platform::fileUrl(path)); }
};

TEST_F(WorkspaceWindowsTest, AWorkspaceGetsItsOwnWindowAndClosingWritesItBackFirst)
{
    const QString a = tree.dir(QStringLiteral("a")), b = tree.dir(QStringLiteral("b")), c = tree.dir(QStringLiteral("c"));
    Workspace w;
    w.id = QStringLiteral("trip");
    w.name = QStringLiteral("Trip");
    w.color = WorkspaceColor::orange;
    w.symbol = WorkspaceSymbol::globe;
    w.urls = {saved(b)};
    w.autoSync = true;
    WorkspacesService::shared().setWorkspaces({w});

    WrenfoldWindow *first = openWindow(platform::fileUrl(a));
    AppState *own = first->appState();
    // Tabs are compared by pointer later, so replacing one with a new tab on the same folder would
    // also be noticed.
    const QList<BrowserState *> ownTabs = own->tabs();

    // From a window that shows no workspace: a new window, and the notice here.
    own->openWorkspace(w, false);
    // The entry appears once the new window is shown, which may take some turns, hence the
    // polling.
    ASSERT_TRUE(waitUntil([&] { return WindowRegistry::shared().entryForWorkspaceID(QStringLiteral("trip")); }));
    auto *shown = qobject_cast<AppState *>(WindowRegistry::shared().entryForWorkspaceID(QStringLiteral("trip"))->appState());
    ASSERT_TRUE(shown && shown != own);
    WrenfoldWindow *second = windowOf(shown);
    ASSERT_TRUE(second);
    EXPECT_EQ(shown->sessionTabs().first, QStringList{saved(b)}) << "the new window applied the workspace";
    EXPECT_EQ(own->tabs(), ownTabs) << "the first window is never overwritten";
    EXPECT_EQ(own->activeWorkspaceID(), std::nullopt);
    ASSERT_TRUE(own->workspaceToast());
    EXPECT_EQ(own->workspaceToast()->kind,
              AppState::WorkspaceToast::Kind::openedWindow(QStringLiteral("Trip"), WorkspaceColor::orange, WorkspaceSymbol::globe));

    // Shown elsewhere already: that window comes forward, no window and no notice.
    own->setWorkspaceToast(std::nullopt);
    // The notice was cleared above and the count is taken now, so the checks below see just what
    // the repeated calls do.
    const qsizetype count = WindowRegistry::shared().windows().size();
    own->openWorkspace(w, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowRegistry::shared().windows().size(), count);
    EXPECT_FALSE(own->workspaceToast());
    shown->openWorkspace(w, true);
    EXPECT_EQ(WindowRegistry::shared().windows().size(), count) << "its own workspace: nothing";

    // Closing writes the window back, then the window goes.
    shown->addTab(platform::fileUrl(c));
    // A QPointer turns null when the window is deleted, so the check further down holds whether
    // the window is deleted already or merely hidden.
    const QPointer<WrenfoldWindow> closing(second);
    shown->closeWorkspace();
    // Read with no event handled since closeWorkspace(), so the write has to happen inside that
    // call. The window opened with b and gained c, hence both in that order.
    EXPECT_EQ(WorkspacesService::shared().workspace(QStringLiteral("trip"))->urls, (QStringList{saved(b), saved(c)}));
    ASSERT_TRUE(waitUntil([&] { return !WindowRegistry::shared().entryForWorkspaceID(QStringLiteral("trip")); }));
    EXPECT_TRUE(!closing || !closing->isVisible());
    EXPECT_TRUE(WindowRegistry::shared().entryFor(own)) << "the other window stays";
}

} // namespace
} // namespace wf::test
