// The commands that act on the active pane, on real panes over temp trees, with the services'
// recorders standing in for the file operations.

#include "activity/ActivityLog.h"
#include "archives/ArchiveService.h"
#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "archives/ArchiveBrowser.h"
#include "browser/ActivityPageHooks.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "browser/WindowRegistry.h"
#include "drawer/DrawerService.h"
#include "drawer/widgets/DrawerPanelWindows.h"
#include "model/locations/LocationNames.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/UndoManager.h"
#include "platform/DefaultsStore.h"
#include "operations/RemoteOperations.h"
#include "share/ShareLinkService.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtGui/QClipboard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <functional>

namespace wf::test {
namespace {

// Tests read and write the defaults store directly by these keys, so they must match the ones the
// app uses.
const QString kShowHidden = QStringLiteral("Wrenfold.settings.showHiddenFiles");
const QString kOpenInTabs = QStringLiteral("Wrenfold.settings.newWindowsOpenInTabs");

// Gives each test a fresh defaults store, an empty clipboard, a beep count of zero and recorders
// in place of paste and transfer. A command's effect is then read from three places: the pane, the
// calls list and the number of beeps, a beep being how a command refuses.
class PaneCommandsTest : public ::testing::Test
{
protected:
    // Stands in for the person's settings, so a toggled setting never reaches a real store.
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    // What the recorders were asked to do, in order. The files themselves stay where they are.
    QStringList calls;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        platform::resetBeepCount();
        WindowOpenerBridge::shared().resetForTesting();
        QGuiApplication::clipboard()->clear();
        FileOperations::setPasteForTesting([this](FileClipboard *clipboard, const QUrl &folder, platform::UndoManager *) {
            calls << QStringLiteral("paste %1 into %2").arg(names(clipboard->urls()), folder.fileName());
        });
        // The kind of transfer is not looked at and the word "move" is fixed, so an entry does not
        // tell a copy from a move.
        FileOperations::setTransferForTesting([this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *,
                                                     FileTransferKind) {
            calls << QStringLiteral("move %1 into %2").arg(names(urls), folder.fileName());
        });
    }
    void TearDown() override
    {
        FileOperations::setPasteForTesting({});
        FileOperations::setTransferForTesting({});
        // Work left in the pools and the event queue is finished while the temp tree and the
        // defaults store still exist.
        drainPools();
        runQueuedCalls();
        QGuiApplication::clipboard()->clear();
        WindowOpenerBridge::shared().resetForTesting();
        // Comes last because the work run above may still read settings, and must come before the
        // member store is destroyed.
        platform::DefaultsStore::setShared(nullptr);
    }

    // The names are sorted because selections are sets without a fixed order: b.txt and a.txt in
    // either order give "a.txt,b.txt".
    static QString names(const QList<QUrl> &urls)
    {
        QStringList list;
        for (const QUrl &url : urls)
            list << url.fileName();
        list.sort();
        return list.join(u',');
    }

    /// A window state on "start" (a.txt, b.txt, sub/) whose pane has listed it.
    std::unique_ptr<AppState> loadedState()
    {
        tree.file(QStringLiteral("start/a.txt"), "a");
        tree.file(QStringLiteral("start/b.txt"), "b");
        tree.file(QStringLiteral("start/sub/c.txt"), "c");
        auto state = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start"))));
        BrowserState *pane = state->activeBrowser();
        pane->reload();
        // Three rows are a.txt, b.txt and sub; c.txt lies one level down and does not count.
        // Without the wait a command could act on a list that is still empty. An ASSERT is not
        // possible in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 3; }));
        return state;
    }
    // Only builds the address. It also takes deeper paths such as "sub/c.txt" and names that do
    // not exist yet.
    QUrl startFile(const QString &name) { return local(tree.path() + QStringLiteral("/start/") + name); }
};

// ---- Selection and clipboard ------------------------------------------------------------------

TEST_F(PaneCommandsTest, SelectAllCutAndCopy)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    FileClipboard &clipboard = FileClipboard::shared();
    const CommandContext context(state.get());

    context.perform(CommandID::selectAll);
    EXPECT_EQ(pane->selection(), (QSet<QUrl>{startFile("a.txt"), startFile("b.txt"), startFile("sub")}));

    context.perform(CommandID::copy);
    EXPECT_EQ(clipboard.currentMode(), FileClipboard::Mode::copy);
    EXPECT_EQ(names(clipboard.urls()), "a.txt,b.txt,sub");
    EXPECT_EQ(platform::beepCount(), 0);

    // Nothing selected: a beep, and the clipboard keeps what it had.
    context.perform(CommandID::deselectAll);
    EXPECT_TRUE(pane->selection().isEmpty());
    // The mode must still be copy even after the refused cut, which shows that a refusal leaves
    // both the list and the mode alone. One beep each makes two.
    for (const CommandID command : {CommandID::cut, CommandID::copy}) {
        context.perform(command);
        EXPECT_EQ(clipboard.currentMode(), FileClipboard::Mode::copy);
        EXPECT_EQ(names(clipboard.urls()), "a.txt,b.txt,sub");
    }
    EXPECT_EQ(platform::beepCount(), 2);

    pane->setSelection({startFile("a.txt")});
    context.perform(CommandID::cut);
    EXPECT_TRUE(clipboard.isCut(startFile("a.txt")));
    // The new cut replaces the earlier list of three instead of adding to it.
    EXPECT_FALSE(clipboard.isCut(startFile("b.txt")));

    // Without a window state they beep too.
    CommandContext(nullptr).perform(CommandID::copy);
    EXPECT_EQ(platform::beepCount(), 3);
    EXPECT_TRUE(clipboard.isCut(startFile("a.txt")));
}

TEST_F(PaneCommandsTest, SelectAllTakesUnfoldedRowsToo)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    // The test needs the list view, whose folders can be unfolded in place.
    pane->chooseViewMode(ViewMode::list);
    for (const FileItem &item : pane->items()) {
        if (item.url == startFile("sub"))
            pane->unfold(item, false);
    }
    // The three rows plus c.txt make four. The content of sub arrives after a delay, and selecting
    // sooner would miss it.
    ASSERT_TRUE(waitUntil([&] { return pane->visibleItems().size() == 4; }));
    CommandContext(state.get()).perform(CommandID::selectAll);
    EXPECT_EQ(pane->selection(),
              (QSet<QUrl>{startFile("a.txt"), startFile("b.txt"), startFile("sub"), startFile("sub/c.txt")}));
}

TEST_F(PaneCommandsTest, TheClipboardTakesFileURLsOfOthersAndEndsItsOwnListForGood)
{
    FileClipboard &clipboard = FileClipboard::shared();
    const QUrl a = local(tree.file(QStringLiteral("a.txt"), "a"));

    // Another application's text is nothing to paste; its local file URLs are.
    QGuiApplication::clipboard()->setText(QStringLiteral("just words"));
    EXPECT_FALSE(clipboard.hasContent());
    // The clipboard takes ownership of this object in setMimeData, so it is not deleted here.
    auto *data = new QMimeData;
    data->setUrls({a, QUrl(QStringLiteral("https://example.org/x"))});
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(clipboard.hasContent());
    // The web address in the same list is dropped and the local file is kept.
    EXPECT_EQ(clipboard.urls(), QList<QUrl>{a});
    // localURLs() holds only what this app itself cut or copied, so another application's files
    // appear in urls() but not here.
    EXPECT_TRUE(clipboard.localURLs().isEmpty());

    // The app's own list, then emptied: its copy on the system clipboard is not pasted again.
    clipboard.cut({a});
    EXPECT_EQ(clipboard.localURLs(), QList<QUrl>{a});
    int changes = 0;
    const QMetaObject::Connection counting = QObject::connect(&clipboard, &FileClipboard::changed, [&] { ++changes; });
    // Setting the list it already has must not signal a change; only the emptying below counts,
    // which makes one in all.
    clipboard.setLocalURLs({a});
    EXPECT_EQ(changes, 0);
    clipboard.setLocalURLs({});
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(clipboard.hasContent());
    EXPECT_FALSE(clipboard.isCut(a));
    // The clipboard object outlives the test while the lambda writes to a local counter, so the
    // connection has to be cut.
    QObject::disconnect(counting);
}

TEST_F(PaneCommandsTest, PasteAndMoveItemsHere)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    FileClipboard &clipboard = FileClipboard::shared();
    const CommandContext context(state.get());

    // Nothing usable on the clipboard: paste as file makes nothing of no data, and beeps.
    QGuiApplication::clipboard()->clear();
    context.perform(CommandID::paste);
    // Paste may do its work in a queued call, so that has to run before the beep can be counted.
    runQueuedCalls();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(calls.isEmpty());

    context.perform(CommandID::moveHere);
    EXPECT_EQ(platform::beepCount(), 2);

    // Text on the clipboard becomes a new file in the pane's folder, never a file paste.
    QGuiApplication::clipboard()->setText(QStringLiteral("some words"));
    context.perform(CommandID::paste);
    // a.txt, b.txt and the new file make three; sub is a folder and is left out by the filter.
    EXPECT_TRUE(waitUntil([&] {
        return QDir(tree.path() + QStringLiteral("/start")).entryList(QDir::Files).size() == 3;
    }));
    // Still the two beeps from the empty clipboard, as the counter is not reset within this test.
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_TRUE(calls.isEmpty());

    // Files on the clipboard: one paste into the pane's folder, inside one activity group.
    clipboard.copy({startFile("a.txt"), startFile("b.txt")});
    bool grouped = false;
    // Takes the place of the fixture's recorder. Whether a group is open has to be read inside the
    // call, since the group may be closed again once the command is done.
    FileOperations::setPasteForTesting([&](FileClipboard *, const QUrl &folder, platform::UndoManager *) {
        grouped = ActivityLog::isGrouping();
        calls << QStringLiteral("paste into ") + folder.fileName();
    });
    context.perform(CommandID::paste);
    EXPECT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{"paste into start"});
    EXPECT_TRUE(grouped);

    // Move Items Here: the move, then the clipboard's own list is emptied.
    calls.clear();
    // The pane leaves the files' own folder first, so the move has a different target: sub, with
    // c.txt as its one row.
    pane->navigate(startFile("sub"));
    EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 1; }));
    clipboard.cut({startFile("a.txt")});
    context.perform(CommandID::moveHere);
    // The list is emptied after the move, so once it is empty the recorded call must be there too.
    EXPECT_TRUE(waitUntil([&] { return clipboard.localURLs().isEmpty(); }));
    EXPECT_EQ(calls, QStringList{"move a.txt into sub"});
    EXPECT_EQ(platform::beepCount(), 2);

    // Without a window state both beep.
    clipboard.copy({startFile("b.txt")});
    CommandContext(nullptr).perform(CommandID::paste);
    CommandContext(nullptr).perform(CommandID::moveHere);
    // Two earlier beeps and one for each of these commands.
    EXPECT_EQ(platform::beepCount(), 4);
}

TEST_F(PaneCommandsTest, PasteIntoAnArchiveBeepsAndAServerMoveEmptiesTheListOnlyWhenAllMoved)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    FileClipboard &clipboard = FileClipboard::shared();
    const CommandContext context(state.get());

    // Inside an archive: a beep, even with files on the clipboard.
    clipboard.copy({startFile("a.txt")});
    // The file holds a single letter and is no real archive. An address inside it is enough for
    // paste to refuse.
    pane->navigate(ArchiveBrowser::entryURL(local(tree.file(QStringLiteral("start/z.zip"), "z")), QStringLiteral("inner")));
    context.perform(CommandID::paste);
    runQueuedCalls();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(calls.isEmpty());

    // Cut in the other pane's folder, moved here to a server.
    state->setPaneLayout(PaneLayout::row2, {local(tree.path() + QStringLiteral("/start"))});
    const QUrl server(QStringLiteral("sftp://me@host/srv"));
    // The active pane is asked for again because the layout has just changed.
    pane = state->activeBrowser();
    pane->navigate(server);
    bool moveAll = false;
    QList<RemoteOperations::Call> moves;
    // Only moves are noted and answered. For any other operation the empty optional means that the
    // script has no answer of its own.
    RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
        if (call.operation != QLatin1String("move"))
            return std::nullopt;
        moves << call;
        return moveAll;
    });
    // The failing round comes first and must leave the two cut files on the list. The second round
    // cuts them again and must empty it.
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "every item moved" : "some left behind");
        moveAll = all;
        clipboard.cut({startFile("a.txt"), startFile("b.txt")});
        context.perform(CommandID::moveHere);
        // The list of moves is not cleared between the rounds, so the first waits for one call and
        // the second for two.
        ASSERT_TRUE(waitUntil([&] { return moves.size() == (all ? 2 : 1); }));
        // The result of the move is dealt with in queued calls, and the clipboard list may only be
        // checked after them.
        runQueuedCalls();
        EXPECT_EQ(moves.last().target, server);
        EXPECT_EQ(moves.last().pane, pane);
        EXPECT_EQ(moves.last().source, state->otherPaneBrowser()) << "the pane the items came from refreshes";
        EXPECT_EQ(clipboard.localURLs().isEmpty(), all);
    }
    // The script refers to locals of this test and TearDown does not remove it.
    RemoteOperations::setScriptForTesting({});
}

TEST_F(PaneCommandsTest, CopyToTheOtherPaneBeepsWhenNothingWent)
{
    const std::unique_ptr<AppState> state = loadedState();
    state->setPaneLayout(PaneLayout::row2, {startFile("sub")});
    BrowserState *pane = state->activeBrowser();
    const CommandContext context(state.get());
    pane->setSelection({});
    context.perform(CommandID::copyToOtherPane);
    // The beep may come late, as the command learns only at the end that nothing was copied.
    EXPECT_TRUE(waitUntil([&] { return platform::beepCount() == 1; }));
    pane->setSelection({startFile("a.txt")});
    context.perform(CommandID::moveToOtherPane);
    EXPECT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{"move a.txt into sub"});
    // Gives a wrong late beep the chance to arrive before the count is checked again.
    drainPools();
    runQueuedCalls();
    EXPECT_EQ(platform::beepCount(), 1);
}

// ---- Undo, other file commands -----------------------------------------------------------------

class PageHooks : public ActivityPageHooks
{
public:
    // What the page replies: true means it has done the undo, false passes the command on to the
    // window's own stack.
    bool answer = true;
    int asked = 0;
    // The same reply for redo, kept apart so that a test can refuse one and not the other.
    bool redoAnswer = true;
    int redosAsked = 0;
    bool undoSelected() override
    {
        ++asked;
        return answer;
    }
    bool redoLastUndone() override
    {
        ++redosAsked;
        return redoAnswer;
    }
};

TEST_F(PaneCommandsTest, UndoAsksTheActivityPageFirst)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    PageHooks hooks;
    pane->setActivityPage(&hooks);
    // The hooks speak for the activity page, so the pane has to show that page before they are
    // asked.
    pane->navigate(ActivityLog::activityURL(pane->currentURL()));
    runQueuedCalls();
    const CommandContext context(state.get());

    context.perform(CommandID::undo);
    EXPECT_EQ(hooks.asked, 1);
    EXPECT_EQ(platform::beepCount(), 0);
    // Redo, after the page's undo, is the page's too, as its toast's Redo is.
    context.perform(CommandID::redo);
    EXPECT_EQ(hooks.redosAsked, 1);
    EXPECT_EQ(hooks.asked, 1) << "a redo asks no undo";
    EXPECT_EQ(platform::beepCount(), 0);

    // The page had nothing, nor has the window's own stack: refused as an empty Undo is.
    hooks.answer = false;
    hooks.redoAnswer = false;
    context.perform(CommandID::undo);
    // The page is still asked first, and only after its refusal does the empty window stack cause
    // the beep.
    EXPECT_EQ(hooks.asked, 2);
    EXPECT_EQ(platform::beepCount(), 1);
    context.perform(CommandID::redo);
    EXPECT_EQ(hooks.redosAsked, 2);
    EXPECT_EQ(platform::beepCount(), 2);
    // The hooks are declared after the state and so are destroyed before it; the pane must let go
    // of the pointer first.
    pane->setActivityPage(nullptr);
}

TEST_F(PaneCommandsTest, UndoAndRedoUseTheWindowsOwnManagerAndReload)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    QWidget window;
    window.show();
    window.activateWindow();
    // Activation is up to the window system and takes a moment. The test ends here if it does not
    // come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // windowHandle() is null until the widget has a native window, so the widget must be shown
    // before it is registered.
    WindowEntry *entry = WindowRegistry::shared().registerWindow(window.windowHandle(), state.get());
    const CommandContext context(state.get());

    context.perform(CommandID::undo);
    context.perform(CommandID::redo);
    EXPECT_EQ(platform::beepCount(), 2) << "nothing to undo or redo";

    // A step whose undo registers its redo.
    platform::UndoManager &undoManager = state->undoManager();
    int undone = 0;
    int redone = 0;
    // The inner registration happens while the undo runs, and that is what makes it the redo step.
    undoManager.registerUndo(&window, [&] {
        ++undone;
        undoManager.registerUndo(&window, [&] { ++redone; });
    });
    runQueuedCalls();
    // The spy is set up only now, so the loads made while the state was prepared are not counted.
    QSignalSpy loads(pane, &BrowserState::isLoadingChanged);
    context.perform(CommandID::undo);
    EXPECT_EQ(undone, 1);
    EXPECT_FALSE(loads.isEmpty()) << "the pane reloads";
    runQueuedCalls();
    context.perform(CommandID::redo);
    EXPECT_EQ(redone, 1);
    // Still the two beeps from the empty stack at the start: neither the undo nor the redo was
    // refused.
    EXPECT_EQ(platform::beepCount(), 2);
    // The registry is shared and would otherwise keep an entry for a window and a state that end
    // with this test.
    WindowRegistry::shared().unregister(entry->id());
}

TEST_F(PaneCommandsTest, WithoutAWindowStateUndoAndRedoActOnTheKeyDrawerPanel)
{
    // Declared first and so destroyed last, after the Drawer whose steps are registered on it.
    QObject target; // of the Drawer's undo steps
    DrawerService::resetSharedForTesting();
    // Held by pointer so that the guard below can destroy it at the right moment, between the
    // uninstall and the reset of the service.
    auto drawn = std::make_unique<DrawerPanelWindows>(DrawerService::shared());
    DrawerPanelWindows &windows = *drawn;
    DrawerService::installWindows(drawn.get());
    // The panel goes before the Drawer it serves.
    const auto uninstall = qScopeGuard([&drawn] {
        DrawerService::installWindows(nullptr);
        drawn.reset();
        DrawerService::resetSharedForTesting();
    });
    const CommandContext noWindow(nullptr);

    // No panel yet, nor any other stack: nothing happens, not even a refusal.
    noWindow.perform(CommandID::undo);
    // Having no stack at all is silent, while an existing but empty stack beeps, as the later
    // steps show.
    EXPECT_EQ(platform::beepCount(), 0);

    windows.showPanel(QRect(100, 100, 360, 400), false, true);
    // The panel gets the keyboard when the window system grants it, hence the long limit of 20 s.
    // Undo without a state reaches the Drawer only while the panel has it.
    ASSERT_TRUE(waitUntil([&] { return windows.panelHasKeyboard(); }, 20000)) << "the panel is the key window";
    platform::UndoManager *drawerUndo = windows.undoManager();
    ASSERT_TRUE(drawerUndo);
    int undone = 0;
    int redone = 0;
    drawerUndo->registerUndo(&target, [&] {
        ++undone;
        drawerUndo->registerUndo(&target, [&] { ++redone; });
    });
    runQueuedCalls();

    // A browser window's state keeps to its own stack, even while the panel has the keyboard.
    const std::unique_ptr<AppState> state = loadedState();
    CommandContext(state.get()).perform(CommandID::undo);
    // The Drawer's step was ready to run, so a count of zero proves that the command never looked
    // at the panel's stack.
    EXPECT_EQ(undone, 0);
    EXPECT_EQ(platform::beepCount(), 1) << "the window's own stack is empty";

    noWindow.perform(CommandID::undo);
    EXPECT_EQ(undone, 1);
    runQueuedCalls();
    noWindow.perform(CommandID::redo);
    EXPECT_EQ(redone, 1);
    noWindow.perform(CommandID::redo);
    EXPECT_EQ(platform::beepCount(), 2) << "nothing more to redo";

    // Another window takes the keyboard: the panel's stack is no longer meant.
    drawerUndo->registerUndo(&target, [&] { ++undone; });
    runQueuedCalls();
    // Without a step that could be undone, the check after the next undo would prove nothing.
    ASSERT_TRUE(drawerUndo->canUndo());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The other window being active is not enough; the panel itself must have noticed that it lost
    // the keyboard.
    ASSERT_TRUE(waitUntil([&] { return !windows.panelHasKeyboard(); }, 20000));
    noWindow.perform(CommandID::undo);
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(drawerUndo->canUndo()) << "the Drawer's step stays";
    // No stack is meant any more, so this is silent again and the count stays at two.
    EXPECT_EQ(platform::beepCount(), 2);
}

TEST_F(PaneCommandsTest, ShowActivityToggleHiddenFilesAndReload)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    const CommandContext context(state.get());
    const QUrl start = pane->currentURL();

    struct Case {
        const char *name;
        QSet<QUrl> selection;
        QString expected; // the folder whose page opens; empty: a beep
    };
    // Only a single selected folder leads to its own page. One file, or more than one item, leads
    // to the page of the folder the pane shows.
    const Case cases[] = {
        {"two folders selected: the pane's folder", {startFile("sub"), startFile("a.txt")}, start.toLocalFile()},
        {"one file: its folder", {startFile("a.txt")}, start.toLocalFile()},
        {"one folder: that folder", {startFile("sub")}, startFile("sub").toLocalFile()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the pane on an activity page, so each one starts again from the
        // folder.
        pane->navigate(start);
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->currentURL() == start; }));
        pane->setSelection(c.selection);
        context.perform(CommandID::showActivity);
        // The page's path is the fixed prefix followed by the full folder path: a folder
        // /t/start/sub gives /__wrenfold__/Activity/t/start/sub.
        EXPECT_EQ(pane->currentURL().toLocalFile(), QStringLiteral("/__wrenfold__/Activity") + c.expected);
    }
    EXPECT_EQ(platform::beepCount(), 0);
    // Recents is a page and not a folder on disk, so with nothing selected there is no folder
    // whose activity could be shown.
    pane->navigate(virtualPageURL(QLatin1StringView("Recents")));
    pane->setSelection({});
    context.perform(CommandID::showActivity);
    EXPECT_EQ(platform::beepCount(), 1);

    // Show Hidden Files flips the setting, also without a window; twice gives it back.
    EXPECT_EQ(defaults.boolValue(kShowHidden), std::nullopt);
    context.perform(CommandID::toggleHiddenFiles);
    EXPECT_EQ(defaults.boolValue(kShowHidden), true);
    CommandContext(nullptr).perform(CommandID::toggleHiddenFiles);
    EXPECT_EQ(defaults.boolValue(kShowHidden), false);
}

TEST_F(PaneCommandsTest, CompressExtractAndSendAsLink)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    tree.file(QStringLiteral("start/A.TGZ"), "t");
    tree.file(QStringLiteral("start/c.Zip"), "z");
    pane->reload();
    // The three items of the fixture and the two archives make five rows.
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 5; }));
    ArchiveService::setStartCompressingForTesting([this](const QList<QUrl> &urls, ArchiveService::Format format, BrowserState *) {
        calls << QStringLiteral("compress %1 as %2").arg(names(urls), format == ArchiveService::Format::zip ? QStringLiteral("zip") : QStringLiteral("?"));
    });
    ArchiveService::setStartExtractingForTesting([this](const QUrl &archive, BrowserState *) {
        calls << QStringLiteral("extract ") + archive.fileName();
    });
    ShareLinkService::shared().setOfferShareForTesting([this](const QList<QUrl> &urls, BrowserState *) {
        calls << QStringLiteral("share ") + names(urls);
    });
    struct Case {
        const char *name;
        CommandID command;
        QStringList selection;
        QStringList calls; // none: a beep
        // Only the last three cases set this to false; the others run with the window state.
        bool window = true;
    };
    // Compress and send pass the whole selection in one call, while extract makes a call for each
    // archive and skips other files: A.TGZ with a.txt gives one call, A.TGZ with c.Zip gives two.
    const Case cases[] = {
        {"compress the selection as zip", CommandID::compress, {"a.txt", "sub"}, {"compress a.txt,sub as zip"}},
        {"compress nothing", CommandID::compress, {}, {}},
        {"extract in any letter case, archives only", CommandID::extract, {"A.TGZ", "a.txt"}, {"extract A.TGZ"}},
        {"extract each archive", CommandID::extract, {"A.TGZ", "c.Zip"}, {"extract A.TGZ", "extract c.Zip"}},
        {"extract no archive", CommandID::extract, {"a.txt"}, {}},
        {"extract nothing", CommandID::extract, {}, {}},
        {"send as link", CommandID::shareLink, {"a.txt", "b.txt"}, {"share a.txt,b.txt"}},
        {"send nothing", CommandID::shareLink, {}, {}},
        {"compress without a window", CommandID::compress, {"a.txt"}, {}, false},
        {"extract without a window", CommandID::extract, {"A.TGZ"}, {}, false},
        {"send without a window", CommandID::shareLink, {"a.txt"}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        platform::resetBeepCount();
        QSet<QUrl> selection;
        for (const QString &name : c.selection)
            selection.insert(startFile(name));
        pane->setSelection(selection);
        CommandContext(c.window ? state.get() : nullptr).perform(c.command);
        // The selection is a set, so the archives can come in any order; sorting makes the
        // comparison steady.
        QStringList sorted = calls;
        sorted.sort();
        EXPECT_EQ(sorted, c.calls);
        // A case that expects no call expects exactly one beep, and one that expects calls expects
        // none.
        EXPECT_EQ(platform::beepCount(), c.calls.isEmpty() ? 1 : 0);
    }
    // These three recorders hold the fixture and TearDown does not reset them, so it has to be
    // done here.
    ArchiveService::setStartCompressingForTesting({});
    ArchiveService::setStartExtractingForTesting({});
    ShareLinkService::shared().setOfferShareForTesting({});
}

TEST(ArchiveExtensions, OneListForExtractAndBrowsing)
{
    // The order is compared as well, so any change to the list must be repeated here.
    EXPECT_EQ(ArchiveService::archiveExtensions(),
              (QStringList{"zip", "7z", "rar", "tar", "gz", "tgz", "bz2", "tbz", "tbz2", "xz", "txz", "z", "cpio",
                           "xar", "pax", "jar", "war", "cbz", "cbr", "iso", "ipa", "zst", "tzst"}));
    // Only the part after the last dot counts, in any letter case: "b.tar.GZ" is an archive
    // because of "gz".
    for (const char *name : {"a.TGZ", "b.tar.GZ", "c.Z", "d.ipa", "e.CbR"})
        EXPECT_TRUE(ArchiveService::hasArchiveExtension(local(QStringLiteral("/x/") + QLatin1String(name)))) << name;
    // ".zip" is a hidden file's name and not an ending, "zip" has no dot, "a.zipx" only begins
    // like a known ending, and "a." has an empty one.
    for (const char *name : {".zip", "zip", "a.zipx", "a.txt", "a."})
        EXPECT_FALSE(ArchiveService::hasArchiveExtension(local(QStringLiteral("/x/") + QLatin1String(name)))) << name;
}

// ---- Go ----------------------------------------------------------------------------------------

TEST_F(PaneCommandsTest, GoCommands)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    const CommandContext context(state.get());
    struct Case {
        CommandID command;
        QString path; // empty: a beep
    };
    // Home, Desktop, Documents and Downloads are asked from Qt here too, so the cases hold for
    // whatever home folder the tests run in. The last two commands have no place to go and must
    // refuse.
    const Case cases[] = {
        {CommandID::goHome, QDir::homePath()},
        {CommandID::goDesktop, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)},
        {CommandID::goDocuments, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
        {CommandID::goDownloads, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)},
        {CommandID::goApplications, QStringLiteral("/usr/share/applications")},
        {CommandID::goRecents, QStringLiteral("/__wrenfold__/Recents")},
        {CommandID::goFreeUpSpace, QStringLiteral("/__wrenfold__/Free Up Space")},
        {CommandID::goUtilities, {}},
        {CommandID::goICloudDrive, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.command).toStdString());
        platform::resetBeepCount();
        // Kept so that a refused command can be shown to leave the pane where it was.
        const QUrl before = pane->currentURL();
        context.perform(c.command);
        if (c.path.isEmpty()) {
            EXPECT_EQ(platform::beepCount(), 1);
            EXPECT_EQ(pane->currentURL(), before);
        } else {
            EXPECT_EQ(platform::beepCount(), 0);
            // The trailing slash is removed because the expected paths are written without one.
            EXPECT_EQ(pane->currentURL().adjusted(QUrl::StripTrailingSlash).toLocalFile(), c.path);
        }
    }
    platform::resetBeepCount();
    CommandContext(nullptr).perform(CommandID::goICloudDrive);
    EXPECT_EQ(platform::beepCount(), 1);
}

TEST_F(PaneCommandsTest, DesktopIsThePersonsXDGFolder)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    const QString desktop = QDir::homePath() + QStringLiteral("/Schreibtisch");
    QDir().mkpath(desktop);
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
    // The test writes this file and removes it later, so it must not run over one that is already
    // there.
    ASSERT_FALSE(QFile::exists(dirs));
    QFile file(dirs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The format of the XDG user directories file: the path is quoted and starts from $HOME.
    file.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // Closing writes out the buffer, so that the readers below see the whole line.
    file.close();
    // The tool is not installed everywhere. Where it is, it confirms that the file is well formed
    // and names the same folder.
    if (hasProgram(QStringLiteral("xdg-user-dir"))) {
        const ProcessResult said = run(QStringLiteral("xdg-user-dir"), {QStringLiteral("DESKTOP")});
        EXPECT_EQ(QString::fromUtf8(said.out).trimmed(), desktop);
    }
    CommandContext(state.get()).perform(CommandID::goDesktop);
    // Removed before the results are checked, so that the changed Desktop does not carry over into
    // other tests.
    QFile::remove(dirs);
    EXPECT_EQ(pane->currentURL().adjusted(QUrl::StripTrailingSlash).toLocalFile(), desktop);
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(PaneCommandsTest, EnclosingFolderInNewWindow)
{
    const std::unique_ptr<AppState> state = loadedState();
    BrowserState *pane = state->activeBrowser();
    const CommandContext context(state.get());
    QList<std::optional<QUrl>> opened;
    // The recorder writes to a local list; TearDown resets the bridge that holds it.
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl> url) { opened << url; });

    context.perform(CommandID::goUpInNewWindow);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first()->adjusted(QUrl::StripTrailingSlash), local(tree.path()));

    // With this setting the same command adds a tab to the window, so the list of opened windows
    // stays at one.
    defaults.setBool(kOpenInTabs, true);
    const qsizetype tabs = state->tabs().size();
    context.perform(CommandID::goUpInNewWindow);
    EXPECT_EQ(state->tabs().size(), tabs + 1);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(platform::beepCount(), 0);

    // The root folder has nothing above it. The active pane is asked for again because a tab has
    // been added since the start.
    state->activeBrowser()->navigate(local(QStringLiteral("/")));
    EXPECT_TRUE(waitUntil([&] { return !state->activeBrowser()->canGoUp(); }));
    context.perform(CommandID::goUpInNewWindow);
    EXPECT_EQ(platform::beepCount(), 1);
    Q_UNUSED(pane);
}

} // namespace
} // namespace wf::test
