// The workspace manager: its list (search, order, rows, the folder check), opening and
// creating from it, and deleting with Undo, through real windows of the registry.

#include "workspaces/widgets/WorkspaceManagerSheet.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceManagerRowDelegate.h"
#include "workspaces/widgets/WorkspaceManagerToast.h"
#include "workspaces/WorkspaceListModel.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "ui/widgets/PillButtonStyle.h"

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/BrowserWindows.h"
#include "support/TestSupport.h"
#include "window/PinnedTabsStore.h"

#include <QtCore/QTimer>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {
namespace {

using Workspace = WorkspacesService::Workspace;
using namespace std::chrono_literals;

// Fixture for the manager sheet. The workspace store, the alert service, the pinned tabs and the
// beep count are shared by the whole process, so SetUp and TearDown put them back around each
// test. Every test fills the store first and then calls open(), which builds the sheet on whatever
// the store holds.
class WorkspaceManagerTest : public BrowserWindowsTest
{
protected:
    TempTree tree;
    // Time for the toasts moves only through advanceBy, so their lifetimes can be checked to the
    // exact moment without real waiting.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<AppState> app;
    std::unique_ptr<WorkspaceManagerSheet> manager;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // The base fixture goes first. The AppState comes last, once the shared services have been
    // cleared.
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        WorkspacesService::shared().load();
        WorkspaceManagerSheet::setTimeSource(clock);
        platform::resetBeepCount();
        platform::AlertService::shared().clearShown();
        PinnedTabsStore::shared().setEntries({});
        // The folder name "start" matters: the save test expects it as the suggested name for a
        // workspace made from this window.
        app = std::make_unique<AppState>(platform::fileUrl(tree.dir("start")));
    }
    // Teardown runs against the order of creation: the tester watches the manager's model, and the
    // manager was given a pointer to the AppState, so each goes before what it refers to.
    void TearDown() override
    {
        tester.reset();
        manager.reset();
        app.reset();
        platform::AlertService::shared().setTestAnswerer({});
        WorkspaceManagerSheet::setTimeSource(nullptr);
        // A check installed by a test may capture that test's locals by reference, so it must not
        // be left for a sheet opened by a later test.
        WorkspaceManagerSheet::setProblemsCheckForTesting({});
        WorkspacesService::shared().removeAllForTesting();
        BrowserWindowsTest::TearDown();
    }
    // Builds a workspace without adding it to the store. With no folders given, the id doubles as
    // the name of its one folder: saved("B", "Beta") has a single tab at folder B. A folder listed
    // twice gives two tabs.
    Workspace saved(const QString &id, const QString &name, const QStringList &folders = {})
    {
        Workspace w;
        w.id = id;
        w.name = name;
        for (const QString &folder : folders.isEmpty() ? QStringList{id} : folders)
            w.urls << savedLocationString(platform::fileUrl(tree.dir(folder)));
        return w;
    }
    // Without an argument the sheet belongs to the fixture's AppState. The tester in Fatal mode
    // ends the run as soon as the model breaks Qt's rules, for example with wrong row signals
    // during a move, so each test also checks the model in passing.
    WorkspaceManagerSheet &open(AppState *state = nullptr)
    {
        manager = std::make_unique<WorkspaceManagerSheet>(state ? state : app.get());
        tester = std::make_unique<QAbstractItemModelTester>(manager->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        manager->show();
        // Made the active window so that focus and key presses reach its widgets.
        QApplication::setActiveWindow(manager.get());
        return *manager;
    }
    // The order in the store, whatever the sheet shows. listed() is the counterpart that reads the
    // rows left after the search.
    QStringList ids() const
    {
        QStringList all;
        for (const Workspace &w : WorkspacesService::shared().workspaces())
            all << w.id;
        return all;
    }
    QStringList listed() const
    {
        QStringList names;
        for (const Workspace &w : manager->model()->shown())
            names << w.name;
        return names;
    }
    // Looks the row up anew on each call, so it stays right after a reorder, where a kept
    // QModelIndex might point at another workspace.
    QModelIndex row(const QString &id) const { return manager->model()->index(manager->model()->rowOf(id)); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(manager->list(), Qt::Key(key), modifiers); }
};

TEST_F(WorkspaceManagerTest, SearchFindsNamesFromNineWorkspacesOn)
{
    QList<Workspace> list{saved("P", "Project"), saved("M", "my PROJECTS"), saved("O", "Other")};
    for (int i = 0; i < 5; ++i)
        list << saved(QStringLiteral("x%1").arg(i), QStringLiteral("Spare %1").arg(i));
    WorkspacesService::shared().setWorkspaces(list); // 8
    open();
    EXPECT_FALSE(manager->searchCapsule()->isVisibleTo(manager.get())) << "8 workspaces: no field";
    // Added while the sheet is open: the field has to appear without reopening it.
    WorkspacesService::shared().add(saved("N", "Ninth"));
    EXPECT_TRUE(manager->searchCapsule()->isVisibleTo(manager.get()));
    EXPECT_EQ(manager->searchField()->placeholderText(), "Find workspace");

    struct Case {
        const char *name;
        QString search;
        QStringList found;
    };
    // Blanks at both ends are dropped and case is ignored: "  proj \t" becomes "proj" and matches
    // at the start of "Project" and inside "my PROJECTS". Spaces alone leave nothing to search
    // for, so all nine are listed. Results keep the store's order, with "Ninth" last because it
    // was added last.
    const Case cases[] = {
        {"blanks around, other letters", "  proj \t", {"Project", "my PROJECTS"}},
        {"only spaces", "   ", {"Project", "my PROJECTS", "Other", "Spare 0", "Spare 1", "Spare 2", "Spare 3", "Spare 4", "Ninth"}},
        {"nothing matches", "zzz", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        manager->setSearch(c.search);
        EXPECT_EQ(listed(), c.found);
        EXPECT_EQ(manager->noMatch()->isVisibleTo(manager.get()), c.found.isEmpty());
    }
    manager->setSearch(QString());
    EXPECT_EQ(listed().size(), 9);
}

TEST_F(WorkspaceManagerTest, AltArrowsAndDragsReorderOnlyWithoutASearch)
{
    // Nine entries, the number from which the search field is shown, because the second half of
    // the test sets a search.
    QList<Workspace> list;
    for (const char *id : {"A", "B", "C", "D", "E", "F", "G", "H", "I"})
        list << saved(QString::fromLatin1(id), QStringLiteral("Space ") + QString::fromLatin1(id));
    WorkspacesService::shared().setWorkspaces(list);
    open();
    manager->setSelectedID(QStringLiteral("A"));
    press(Qt::Key_Up, Qt::AltModifier);
    // SetUp resets the count, so it is a total for this test: one beep here, two after the failed
    // move at the other end.
    EXPECT_EQ(platform::beepCount(), 1) << "the first cannot go up";
    manager->setSelectedID(QStringLiteral("I"));
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_EQ(ids().join(""), "ABCDEFGHI");

    manager->setSelectedID(QStringLiteral("C"));
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(ids().join(""), "ABDCEFGHI");
    EXPECT_EQ(manager->selectedID(), "C") << "the selection stays on the moved workspace";
    // The sheet's selected ID and the view's current index are separate, and both must follow the
    // move from row 2 to row 3.
    EXPECT_EQ(manager->list()->currentIndex().data(WorkspaceListModel::IdRole).toString(), "C");
    EXPECT_EQ(manager->list()->dragDropMode(), QAbstractItemView::InternalMove);

    // Dragging: the list hands the rows to the store.
    QMimeData *dragged = manager->model()->mimeData({row("A")});
    // Row 3 is the gap before the row that is there now, counted before A is taken out. In
    // ABDCEFGHI that row is C, so A lands in front of it and the result is BDACEFGHI.
    EXPECT_TRUE(manager->model()->dropMimeData(dragged, Qt::MoveAction, 3, 0, {}));
    delete dragged;
    EXPECT_EQ(ids().join(""), "BDACEFGHI");

    // With a search, even of spaces: no reordering, and plain arrows move the selection.
    manager->setSearch(QStringLiteral(" "));
    manager->setSelectedID(QStringLiteral("D"));
    // Called directly to see the return value: false means the key was not taken as a reorder.
    EXPECT_FALSE(manager->handleReorderKey(Qt::Key_Down, Qt::AltModifier));
    EXPECT_EQ(ids().join(""), "BDACEFGHI");
    EXPECT_EQ(manager->list()->dragDropMode(), QAbstractItemView::NoDragDrop);
    EXPECT_FALSE(manager->model()->flags(row("D")) & Qt::ItemIsDragEnabled);
    dragged = manager->model()->mimeData({row("D")});
    // The model refuses the drop itself, so the order holds even if a drop gets past the view's
    // NoDragDrop mode.
    EXPECT_FALSE(manager->model()->dropMimeData(dragged, Qt::MoveAction, 0, 0, {}));
    delete dragged;
    manager->list()->setFocus();
    press(Qt::Key_Down);
    // The order is now B, D, A, so one step down from D is A.
    EXPECT_EQ(manager->selectedID(), "A");
    EXPECT_EQ(ids().join(""), "BDACEFGHI");
}

TEST_F(WorkspaceManagerTest, RowsShowSharedNamesUnavailableFoldersAndThisWindowsWorkspace)
{
    const QString gone = tree.dir("gone");
    Workspace twice = saved("T", "Same", {"one"});
    Workspace again = saved("U", "Same", {"two"});
    Workspace missing = saved("M", "Missing", {"gone", "gone"});
    WorkspacesService::shared().setWorkspaces({twice, again, missing});
    // The folder goes after saved() has used it and before open(), so it is already missing when
    // the sheet checks. QProcess::execute blocks until the command ends, so no further wait is
    // needed.
    ASSERT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), gone}), 0);
    // Set before open(), because the first selection depends on it.
    app->setActiveWorkspaceID(QStringLiteral("U"));
    open();
    // T and U share the name "Same", so each shows its folder to tell them apart. M has a name of
    // its own and gets no second line.
    EXPECT_EQ(row("T").data(WorkspaceListModel::SecondLineRole).toString(), "one");
    EXPECT_EQ(row("U").data(WorkspaceListModel::SecondLineRole).toString(), "two");
    EXPECT_FALSE(row("M").data(WorkspaceListModel::SecondLineRole).isValid());
    Workspace renamed = *WorkspacesService::shared().workspace("U");
    renamed.name = QStringLiteral("Different");
    // Only U is replaced, yet T must change too: a second line depends on the names of the other
    // rows.
    WorkspacesService::shared().replace(renamed);
    EXPECT_FALSE(row("T").data(WorkspaceListModel::SecondLineRole).isValid()) << "no second line once the names differ";
    EXPECT_FALSE(row("U").data(WorkspaceListModel::SecondLineRole).isValid());

    // The folder check delivers its result later, so the count has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return row("M").data(WorkspaceListModel::UnavailableRole).toInt() == 2; }))
        << "the same missing folder twice counts twice";
    EXPECT_EQ(WorkspaceManagerRowDelegate::warningText(2), "2 folders unavailable");
    EXPECT_EQ(row("T").data(WorkspaceListModel::UnavailableRole).toInt(), 0);
    EXPECT_TRUE(row("U").data(WorkspaceListModel::ActiveRole).toBool());
    EXPECT_FALSE(row("T").data(WorkspaceListModel::ActiveRole).toBool());
    EXPECT_EQ(row("U").data(Qt::AccessibleDescriptionRole).toString(), "Open in this window");
    EXPECT_EQ(manager->selectedID(), "U") << "this window's workspace is selected first";
}

TEST_F(WorkspaceManagerTest, OnlyTheNewestFolderCheckIsApplied)
{
    QList<std::shared_ptr<QPromise<WorkspaceManagerSheet::Problems>>> held;
    QList<QList<QUrl>> asked;
    // Stands in for the real check: it records the folders asked about and returns a future that
    // stays open until the test finishes its promise. QPromise cannot be copied, which QList needs
    // of its elements, hence the shared_ptr.
    WorkspaceManagerSheet::setProblemsCheckForTesting([&](const QList<QUrl> &urls) {
        auto promise = std::make_shared<QPromise<WorkspaceManagerSheet::Problems>>();
        promise->start();
        held << promise;
        asked << urls;
        return promise->future();
    });
    WorkspacesService::shared().setWorkspaces({saved("A", "A", {"old"})});
    open();
    ASSERT_EQ(held.size(), 1);
    // The folders change while the first check is held back.
    Workspace changed = *WorkspacesService::shared().workspace("A");
    changed.urls = {savedLocationString(platform::fileUrl(tree.dir("new")))};
    WorkspacesService::shared().replace(changed);
    ASSERT_EQ(held.size(), 2);
    EXPECT_EQ(asked.last(), QList<QUrl>{platform::fileUrl(tree("new"))});
    // A change that keeps the folders (a rename) checks nothing again.
    changed.name = QStringLiteral("Renamed");
    WorkspacesService::shared().replace(changed);
    EXPECT_EQ(held.size(), 2);

    const WorkspaceAvailability::Problem missing{WorkspaceAvailability::Problem::Kind::missing, {}};
    // The checks finish in reverse order, the second before the first, which is the case where a
    // late result could overwrite a newer one.
    held.last()->addResult(WorkspaceManagerSheet::Problems{{platform::fileUrl(tree("new")), missing}});
    held.last()->finish();
    ASSERT_TRUE(waitUntil([&] { return manager->problems().contains(platform::fileUrl(tree("new"))); }));
    held.first()->addResult(WorkspaceManagerSheet::Problems{{platform::fileUrl(tree("old")), missing}});
    held.first()->finish();
    // Gives the older result time to arrive. Without the wait the next check could pass merely
    // because nothing had been delivered yet.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(manager->problems().keys(), QList<QUrl>{platform::fileUrl(tree("new"))}) << "the older result is dropped";
}

TEST_F(WorkspaceManagerTest, DeletingSelectsTheNeighbourAndUndoPutsItBack)
{
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(tree.dir("B")));
    windows << window;
    AppState *shows = window->appState();
    WorkspacesService::shared().setWorkspaces({saved("A", "Alpha"), saved("B", "Beta"), saved("C", "Gamma")});
    // Short enough that the 60 ms wait further down outlasts it, so a write that was still pending
    // would have happened by then.
    AppState::setWorkspaceSyncDelayForTesting(10ms);
    Workspace beta = *WorkspacesService::shared().workspace("B");
    // With autoSync on, adding a tab schedules a write of the workspace, which the deletion must
    // then stop.
    beta.autoSync = true;
    WorkspacesService::shared().replace(beta);
    shows->applyWorkspace(*WorkspacesService::shared().workspace("B"));
    // The alert's sentence about the window, and the unlinking of that window, need the registry
    // to know who shows B.
    ASSERT_TRUE(waitUntil([] { return WindowRegistry::shared().entryForWorkspaceID("B") != nullptr; }));
    open();
    platform::AlertService &alerts = platform::AlertService::shared();
    // The answer is an index into the alert's buttons: 0 is "Delete Workspace", 1 is "Cancel".
    alerts.setTestAnswerer([](const platform::Alert &) { return 0; });

    // The middle one, shown by a window with a write pending.
    shows->addTab(platform::fileUrl(tree.dir("extra")));
    ASSERT_TRUE(shows->workspaceSyncTask);
    // Counted after the tab was added and before the deletion, so the later saves + 1 is the
    // deletion's own save and leaves no room for the pending one.
    const int saves = WorkspacesService::shared().savesForTesting();
    manager->confirmDelete(*WorkspacesService::shared().workspace("B"));
    ASSERT_TRUE(waitUntil([&] { return ids() == QStringList{"A", "C"}; }));
    const platform::Alert alert = alerts.shownAlerts().last();
    EXPECT_EQ(alert.title, "Delete “Beta”?");
    // "1 tab" although the window already has two: the extra tab is still waiting to be written,
    // and the text counts what is saved.
    EXPECT_EQ(alert.message, "This removes the saved setup: 1 tab, the layout and its settings. Folders and files aren’t touched. "
                             "The window that shows it stays as it is.");
    EXPECT_EQ(alert.buttons, (QStringList{"Delete Workspace", "Cancel"}));
    // B was at index 1, and C moves up into that place.
    EXPECT_EQ(manager->selectedID(), "C") << "the neighbour at its place";
    ASSERT_TRUE(manager->toast());
    EXPECT_EQ(manager->toastView()->texts(), (QStringList{"Deleted “Beta”", "Folders weren’t touched", "Undo"}));
    EXPECT_EQ(shows->activeWorkspaceID(), std::nullopt);
    EXPECT_EQ(shows->tabs().size(), 2) << "the window keeps its tabs";
    QTest::qWait(60);
    EXPECT_FALSE(WorkspacesService::shared().workspace("B")) << "its pending write never happens";
    EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves + 1);

    // Ctrl+Z at 4 s: back at its place, selected, shown by its window again.
    clock->advanceBy(4s);
    ASSERT_TRUE(manager->toast());
    QTest::keyClick(manager->list(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ids(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(manager->selectedID(), "B");
    EXPECT_EQ(shows->activeWorkspaceID(), "B");
    EXPECT_FALSE(manager->toast());
    EXPECT_FALSE(manager->undo().workspace);

    // Deleting the last selects the new last; 5 s later Undo is gone.
    manager->deleteWorkspace(*WorkspacesService::shared().workspace("C"));
    EXPECT_EQ(manager->selectedID(), "B");
    // Checked at exactly 5 s: the toast and the stored Undo end together, and Ctrl+Z then changes
    // nothing.
    clock->advanceBy(5s);
    EXPECT_FALSE(manager->toast());
    EXPECT_FALSE(manager->undo().workspace);
    QTest::keyClick(manager->list(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ids(), (QStringList{"A", "B"}));

    // A duplicate's toast replaces the Undo toast, goes after 2.8 s, and never clears a newer one.
    manager->deleteWorkspace(*WorkspacesService::shared().workspace("B"));
    // Times from here count from the deletion of B. The duplicate comes at 1 s, so its toast ends
    // at 1 + 2.8 = 3.8 s.
    clock->advanceBy(1s);
    manager->duplicate(*WorkspacesService::shared().workspace("A"));
    ASSERT_TRUE(manager->toast());
    EXPECT_FALSE(manager->toast()->offersUndo);
    EXPECT_EQ(manager->toast()->title, "Duplicated as “Alpha copy”");
    clock->advanceBy(2700ms); // 3.7 s
    EXPECT_TRUE(manager->toast());
    clock->advanceBy(100ms); // 3.8 s
    EXPECT_FALSE(manager->toast());
    manager->showToast(ManagerToast{QUuid::createUuid(), QStringLiteral("Newer"), std::nullopt, false});
    // 3.8 + 1.5 = 5.3 s, while the newer toast has been up for only 1.5 s.
    clock->advanceBy(1500ms); // past the old Undo toast's 5 s
    EXPECT_TRUE(manager->toast()) << "an older toast's timer never clears a newer toast";

    // Cancel changes nothing.
    alerts.setTestAnswerer([](const platform::Alert &) { return 1; });
    const QStringList before = ids();
    manager->confirmDelete(*WorkspacesService::shared().workspace("A"));
    // The answer to an alert is handled later, so a wrong deletion would only show after a wait.
    QTest::qWait(30);
    QCoreApplication::processEvents();
    EXPECT_EQ(ids(), before);

    // The only one left: the empty state, the toast still shown.
    alerts.setTestAnswerer([](const platform::Alert &) { return 0; });
    // ids() returns its own list, so deleting from the store does not disturb the loop. Alpha and
    // its copy are left at this point.
    for (const QString &id : ids()) {
        manager->deleteWorkspace(*WorkspacesService::shared().workspace(id));
    }
    EXPECT_TRUE(manager->emptyState()->isVisibleTo(manager.get()));
    EXPECT_TRUE(manager->toast());
    EXPECT_FALSE(manager->countLabel()->isVisibleTo(manager.get()));
    EXPECT_FALSE(manager->newButton()->isVisibleTo(manager.get()));
    EXPECT_EQ(manager->selectedID(), std::nullopt);
    AppState::setWorkspaceSyncDelayForTesting(std::nullopt);
}

TEST_F(WorkspaceManagerTest, OpeningAndCreatingFromTheManager)
{
    WorkspacesService::shared().setWorkspaces({saved("A", "Alpha"), saved("B", "Beta")});
    app->applyWorkspace(*WorkspacesService::shared().workspace("A"));
    app->setShowWorkspaceManager(true);
    open();
    const QList<std::pair<QString, bool>> items = manager->menuItems(*WorkspacesService::shared().workspace("A"));
    // An ASSERT, because the lines below read items 0 and 3. Each item pairs a title with whether
    // it is enabled.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0), std::pair(QStringLiteral("Open"), false)) << "this window shows it";
    EXPECT_EQ(items.at(3).first, "Delete “Alpha”…");
    EXPECT_TRUE(manager->menuItems(*WorkspacesService::shared().workspace("B")).first().second);
    EXPECT_EQ(manager->makeMenu(QStringLiteral("gone"), manager.get()), nullptr) << "no menu for a row no longer saved";

    // Return on this window's own workspace: nothing, the sheet stays.
    manager->setSelectedID(QStringLiteral("A"));
    manager->list()->setFocus();
    press(Qt::Key_Return);
    // The flag set before open() stands for the sheet being shown. Return on the window's own
    // workspace must leave it set, and opening another one clears it.
    EXPECT_TRUE(app->showWorkspaceManager());
    EXPECT_EQ(app->activeWorkspaceID(), "A");
    // Return on another: the sheet closes and this window opens it.
    manager->setSelectedID(QStringLiteral("B"));
    press(Qt::Key_Return);
    EXPECT_FALSE(app->showWorkspaceManager());
    EXPECT_EQ(app->activeWorkspaceID(), "B");
}

TEST_F(WorkspaceManagerTest, SaveThisWindowFromTheEmptyStateMakesItThisWindowsWorkspace)
{
    WorkspacesService::shared().setWorkspaces({});
    open();
    EXPECT_TRUE(manager->emptyState()->isVisibleTo(manager.get()));
    EXPECT_TRUE(manager->saveWindowButton()->isDefault()) << "Return saves this window";
    // Sent to the sheet and not to the list, so that it reaches the default button.
    QTest::keyClick(manager.get(), Qt::Key_Return);
    ASSERT_TRUE(manager->editorSheet());
    // False means the editor saves the window as it is and does not start from chosen folders.
    EXPECT_FALSE(manager->editor()->fromFolders);
    manager->editorSheet()->primaryAction(); // the suggested name "start"
    ASSERT_EQ(WorkspacesService::shared().workspaces().size(), 1);
    const Workspace made = WorkspacesService::shared().workspaces().first();
    EXPECT_EQ(app->activeWorkspaceID(), made.id);
    EXPECT_EQ(manager->selectedID(), made.id);
    ASSERT_TRUE(manager->toast());
    EXPECT_EQ(manager->toast()->title, "Created “start”");
    EXPECT_EQ(manager->toast()->detail, "This window is now this workspace");
    EXPECT_FALSE(manager->editor()) << "the editor closed";
    EXPECT_TRUE(manager->isVisible()) << "the manager stays";
    clock->advanceBy(2800ms);
    EXPECT_FALSE(manager->toast());
    // From folders the detail says where to find it.
    manager->workspaceCreated(saved("Z", "Zed"));
    EXPECT_EQ(manager->toast()->detail, "Open it from here or from Workspaces in the tab bar");
}

} // namespace
} // namespace wf::test
