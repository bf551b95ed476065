// The keys a pane's file views leave to the window's commands: the shortcut handler, the
// function-key map, and both reached by real key presses in the list's table.

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "app/CommandButton.h"
#include "settings/HabitKeys.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "browser/PaneTestSupport.h"
#include "browser/WindowRegistry.h"
#include "browser/widgets/BrowserView.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "settings/ShortcutSettings.h"
#include "share/ShareLinkService.h"
#include "views/widgets/MarqueeTableView.h"
#include "window/PaneSlot.h"

#include "support/KeyboardShortcutTesting.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace wf::test {
namespace {

using Binding = KeyboardShortcutBinding;
using FunctionKeys = ShortcutSettings::FunctionKeyMap;
using SpecialKey = Binding::SpecialKey;
constexpr int ctrl = Binding::control, shift = Binding::shift, alt = Binding::alt, meta = Binding::meta;

const QString kShowHidden = QStringLiteral("Wrenfold.settings.showHiddenFiles");

class PaneKeysTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    std::unique_ptr<AppState> state;
    int quickLooks = 0;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        // One window's state at a time: no window reopens what an earlier one left.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        InspectorBridge::setQuickLookPresenter([this](const QList<QUrl> &, BrowserState *) { ++quickLooks; });
        tree.file(QStringLiteral("start/a.txt"), "a");
        tree.file(QStringLiteral("start/b.txt"), "b");
        begin();
    }
    void TearDown() override
    {
        state.reset();
        InspectorBridge::setQuickLookPresenter({});
        ShortcutSettings::shared().resetForTesting();
        WindowOpenerBridge::shared().resetForTesting();
        drainPools();
        runQueuedCalls();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// A fresh start for one case: no shortcut settings, no beeps, hidden files off, and a
    /// window whose single pane lists "start" (a.txt, b.txt) with a.txt selected.
    void begin()
    {
        platform::resetBeepCount();
        defaults.remove(kShowHidden);
        ShortcutSettings::shared().resetForTesting();
        WindowOpenerBridge::shared().resetForTesting();
        WindowOpenerBridge::shared().setOpenWindow([](std::optional<QUrl>) {});
        state.reset();
        state = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start"))));
        BrowserState *pane = state->activeBrowser();
        pane->reload();
        const qsizetype entries = QDir(tree.dir(QStringLiteral("start"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == entries; }));
        pane->setSelection({local(tree(QStringLiteral("start/a.txt")))});
    }

    void threePanes()
    {
        state->setPaneLayout(PaneLayout::row3, {local(tree.dir(QStringLiteral("b"))), local(tree.dir(QStringLiteral("c")))});
        state->focusPane(0, true);
    }

    /// What the commands under test leave behind, read from the window and its first pane.
    struct Effects {
        bool hidden = false;
        int find = 0;
        int goToFolder = 0;
        int focusedPane = 0;
        bool renaming = false;
        int quickLooks = 0;
        int beeps = 0;
    };
    Effects effects(BrowserState &pane) const
    {
        return {defaults.boolValue(kShowHidden).value_or(false), pane.searchFocusToken(), pane.addressEditToken(),
                state->focusedPaneIndex(), pane.renamingURL().has_value(), quickLooks, platform::beepCount()};
    }
    /// The one change between two readings, as a word ("" for none).
    static QString change(const Effects &before, const Effects &after)
    {
        QStringList changes;
        if (after.hidden != before.hidden)
            changes << QStringLiteral("hidden");
        if (after.find != before.find)
            changes << QStringLiteral("find");
        if (after.goToFolder != before.goToFolder)
            changes << QStringLiteral("goToFolder");
        if (after.focusedPane != before.focusedPane)
            changes << QStringLiteral("pane %1").arg(after.focusedPane);
        if (after.renaming != before.renaming)
            changes << QStringLiteral("rename");
        if (after.quickLooks != before.quickLooks)
            changes << QStringLiteral("quickLook");
        if (after.beeps != before.beeps)
            changes << QStringLiteral("beep");
        return changes.join(u',');
    }
};

// ---- The shortcut handler ----------------------------------------------------------------------

TEST_F(PaneKeysTest, ShortcutHandler)
{
    enum class Window { present, none, noOpener };
    struct Case {
        const char *name;
        QList<std::pair<CommandID, Binding>> overrides;
        bool panes3;
        Binding chord;
        bool consumed;
        const char *effect;
        Window window = Window::present;
    };
    const Case cases[] = {
        {"an override runs its command", {{CommandID::toggleHiddenFiles, {"h", alt}}}, false, {"h", alt}, true, "hidden"},
        {"the default an override replaced is gone", {{CommandID::rename, {"F2", 0}}}, false, {"Return", 0}, false, ""},
        {"the override itself", {{CommandID::rename, {"F2", 0}}}, false, {"F2", 0}, true, "rename"},
        {"Return and Space are special keys", {}, false, {"Return", 0}, true, "rename"},
        {"Space", {}, false, {"Space", 0}, true, "quickLook"},
        {"Shift with Next Pane's chord goes backwards", {{CommandID::switchPane, {"F6", alt}}}, true, {"F6", alt | shift}, true, "pane 2"},
        {"Next Pane's own chord goes forwards", {{CommandID::switchPane, {"F6", alt}}}, true, {"F6", alt}, true, "pane 1"},
        {"the fallback also for a Ctrl chord", {{CommandID::switchPane, {"Tab", ctrl}}}, true, {"Tab", ctrl | shift}, true, "pane 2"},
        {"a command bound to the Shift chord wins",
         {{CommandID::switchPane, {"F6", alt}}, {CommandID::toggleHiddenFiles, {"F6", alt | shift}}}, true,
         {"F6", alt | shift}, true, "hidden"},
        {"a Ctrl chord is the menu bar's", {}, false, {"f", ctrl}, false, ""},
        {"even one the person bound", {{CommandID::toggleHiddenFiles, {"h", ctrl | alt}}}, false, {"h", ctrl | alt}, false, ""},
        {"a letter alone is the view's", {{CommandID::toggleHiddenFiles, {"h", 0}}}, false, {"h", 0}, false, ""},
        {"so is a Shift letter", {{CommandID::toggleHiddenFiles, {"h", shift}}}, false, {"h", shift}, false, ""},
        {"a letter with Meta", {{CommandID::toggleHiddenFiles, {"g", meta}}}, false, {"g", meta}, true, "hidden"},
        {"a command waiting for its feature beeps", {{CommandID::airDrop, {"g", meta}}}, false, {"g", meta}, true, "beep"},
        {"Go to Folder opens the address field", {{CommandID::goToFolder, {"g", meta}}}, false, {"g", meta}, true, "goToFolder"},
        {"no command bound", {}, false, {"q", alt}, false, ""},
        {"two commands bound alike: the first declared",
         {{CommandID::toggleHiddenFiles, {"F7", 0}}, {CommandID::rename, {"F7", 0}}}, false, {"F7", 0}, true, "rename"},
        {"an unavailable command beeps and is consumed", {{CommandID::switchPane, {"F6", alt}}}, false, {"F6", alt}, true, "beep"},
        {"no window", {{CommandID::toggleHiddenFiles, {"h", alt}}}, false, {"h", alt}, false, "", Window::none},
        {"no open-window action captured", {{CommandID::toggleHiddenFiles, {"h", alt}}}, false, {"h", alt}, false, "",
         Window::noOpener},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        for (const auto &[command, binding] : c.overrides)
            ShortcutSettings::shared().setBinding(binding, command);
        if (c.panes3)
            threePanes();
        if (c.window == Window::noOpener)
            WindowOpenerBridge::shared().resetForTesting();
        BrowserState loose(local(tree.dir(QStringLiteral("start"))));
        BrowserState &pane = c.window == Window::none ? loose : *state->activeBrowser();
        if (c.window == Window::none)
            loose.setSelection({local(tree(QStringLiteral("start/a.txt")))});
        const Effects before = effects(pane);
        EXPECT_EQ(BrowserView::handleShortcutKey(c.chord, pane), c.consumed);
        EXPECT_EQ(change(before, effects(pane)), QString::fromUtf8(c.effect));
    }
}

// ---- The function-key handler ------------------------------------------------------------------

TEST_F(PaneKeysTest, FunctionKeyHandler)
{
    const FunctionKeys map{{SpecialKey::f5, CommandID::toggleHiddenFiles}, {SpecialKey::f6, CommandID::switchPane}};
    struct Case {
        const char *name;
        bool enabled;
        bool panes3;
        Binding key;
        bool ran;
        const char *effect;
    };
    const Case cases[] = {
        {"a mapped key runs its command", true, false, {"F5", 0}, true, "hidden"},
        {"the map off", false, false, {"F5", 0}, false, ""},
        {"a key not mapped", true, false, {"F9", 0}, false, ""},
        {"a modifier other than Shift", true, false, {"F5", alt}, false, ""},
        {"Shift on a key not mapped to Next Pane", true, true, {"F5", shift}, false, ""},
        {"the Next Pane key", true, true, {"F6", 0}, true, "pane 1"},
        {"Shift on the Next Pane key goes backwards", true, true, {"F6", shift}, true, "pane 2"},
        {"Shift on it with the map off", false, true, {"F6", shift}, false, ""},
        {"Shift and Alt", true, true, {"F6", shift | alt}, false, ""},
        {"a single-pane window passes the pane command on", true, false, {"F6", 0}, false, ""},
        {"backwards too", true, false, {"F6", shift}, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        test::useFunctionKeyMap(ShortcutSettings::shared(), map);
        ShortcutSettings::shared().setFunctionKeysEnabled(c.enabled);
        if (c.panes3)
            threePanes();
        BrowserState &pane = *state->activeBrowser();
        const Effects before = effects(pane);
        EXPECT_EQ(BrowserView::handlePlainKey(c.key, pane), c.ran);
        EXPECT_EQ(change(before, effects(pane)), QString::fromUtf8(c.effect));
    }
}

TEST_F(PaneKeysTest, OnlyTheShortcutHandlerAsksWhetherACommandIsAvailable)
{
    // Send as Link is unavailable where the share service refuses the region.
    ShareLinkService &share = ShareLinkService::shared();
    share.setRegionBlockedForTesting(true);
    int offers = 0;
    share.setOfferShareForTesting([&](const QList<QUrl> &, BrowserState *) { ++offers; });
    ShortcutSettings &settings = ShortcutSettings::shared();
    test::useFunctionKeyMap(settings, {{SpecialKey::f8, CommandID::shareLink}});
    settings.setFunctionKeysEnabled(true);
    BrowserState &pane = *state->activeBrowser();

    // The function key asks nothing more: the region is the command's own business.
    EXPECT_TRUE(BrowserView::handlePlainKey({QStringLiteral("F8"), 0}, pane));
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(platform::beepCount(), 0);

    // The shortcut handler asks, and the blocked region refuses it as the greyed item is.
    settings.setFunctionKeysEnabled(false);
    settings.setBinding({QStringLiteral("F8"), 0}, CommandID::shareLink);
    EXPECT_TRUE(BrowserView::handleShortcutKey({QStringLiteral("F8"), 0}, pane));
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(platform::beepCount(), 1);
    share.setOfferShareForTesting({});
    share.setRegionBlockedForTesting(false);
}

TEST_F(PaneKeysTest, TheSettingsAnswerWhatTheHandlersAsk)
{
    ShortcutSettings &settings = ShortcutSettings::shared();
    test::useFunctionKeyMap(settings, {{SpecialKey::f5, CommandID::reload}});
    QSignalSpy versions(&settings, &ShortcutSettings::versionChanged);
    test::useFunctionKeyMap(settings, {{SpecialKey::f5, CommandID::reload}});
    settings.setFunctionKeysEnabled(true);
    settings.setFunctionKeysEnabled(true);
    EXPECT_EQ(versions.size(), 1) << "a setting that changes nothing raises no version";

    EXPECT_EQ(settings.functionKeyCommand(QStringLiteral("F5"), 0), CommandID::reload);
    EXPECT_EQ(settings.functionKeyCommand(QStringLiteral("F5"), shift), std::nullopt);
    EXPECT_EQ(settings.functionKeyCommand(QStringLiteral("f5"), 0), std::nullopt) << "special keys by exact name";
    settings.setFunctionKeysEnabled(false);
    EXPECT_EQ(settings.functionKeyCommand(QStringLiteral("F5"), 0), std::nullopt);

    // Next Pane has no default: no fallback until the person binds it, and none when the
    // binding itself has Shift.
    EXPECT_EQ(settings.shiftedCommand(QStringLiteral("Tab"), ctrl | shift), std::nullopt);
    settings.setBinding({QStringLiteral("Tab"), ctrl}, CommandID::switchPane);
    EXPECT_EQ(settings.shiftedCommand(QStringLiteral("Tab"), ctrl | shift), CommandID::switchPaneBackward);
    EXPECT_EQ(settings.shiftedCommand(QStringLiteral("Tab"), ctrl), std::nullopt);
    settings.setBinding({QStringLiteral("Tab"), ctrl | shift}, CommandID::switchPane);
    EXPECT_EQ(settings.shiftedCommand(QStringLiteral("Tab"), ctrl | shift), std::nullopt);

    // A default moved by an override no longer answers.
    EXPECT_EQ(settings.commandBoundTo({QStringLiteral("Return"), 0}), CommandID::rename);
    settings.setBinding({QStringLiteral("F2"), 0}, CommandID::rename);
    EXPECT_EQ(settings.commandBoundTo({QStringLiteral("Return"), 0}), std::nullopt);
}

// ---- Real key presses in the list ----------------------------------------------------------------

TEST_F(PaneKeysTest, KeysPressedInTheListReachTheCommands)
{
    BrowserState *pane = state->activeBrowser();
    pane->chooseViewMode(ViewMode::list);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new BrowserView(pane, &window));
    // The window's own accelerator for a Ctrl chord, as the window's command actions are.
    QAction windowAction(&window);
    windowAction.setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H));
    window.addAction(&windowAction);
    int windowActions = 0;
    QObject::connect(&windowAction, &QAction::triggered, [&] { ++windowActions; });
    window.resize(600, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MarqueeTableView *table = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (table = window.findChild<MarqueeTableView *>(QStringLiteral("fileTable"))); }));
    table->setFocus();

    ShortcutSettings &settings = ShortcutSettings::shared();
    settings.setBinding({QStringLiteral("h"), alt}, CommandID::toggleHiddenFiles);
    QTest::keyClick(table, Qt::Key_H, Qt::AltModifier);
    EXPECT_EQ(defaults.boolValue(kShowHidden), true);
    QTest::keyClick(table, Qt::Key_H);
    QTest::keyClick(table, Qt::Key_H, Qt::ShiftModifier);
    EXPECT_EQ(defaults.boolValue(kShowHidden), true) << "typed letters stay the view's";

    // A Ctrl chord bound to a command is left to the window's accelerator.
    settings.setBinding({QStringLiteral("h"), ctrl | alt}, CommandID::toggleHiddenFiles);
    QTest::keyClick(table, Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(windowActions, 1);
    EXPECT_EQ(defaults.boolValue(kShowHidden), true);

    // The function-key map, after the shortcut handler left the key; it does not ask whether
    // the command is available.
    test::useFunctionKeyMap(settings, {{SpecialKey::f7, CommandID::find}});
    settings.setFunctionKeysEnabled(true);
    const int finds = pane->searchFocusToken();
    QTest::keyClick(table, Qt::Key_F7);
    EXPECT_EQ(pane->searchFocusToken(), finds + 1);
    settings.setFunctionKeysEnabled(false);
    QTest::keyClick(table, Qt::Key_F7);
    EXPECT_EQ(pane->searchFocusToken(), finds + 1);

    // Shift+Delete deletes for good: asked first, and refused here.
    int asked = 0;
    FileOperations::setConfirmDeletionForTesting([&](const QList<QUrl> &) {
        ++asked;
        return false;
    });
    QTest::keyClick(table, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([&] { return asked == 1; }));
    FileOperations::setConfirmDeletionForTesting({});
    EXPECT_EQ(platform::beepCount(), 0);
}

// ---- The desktop's habit keys ----------------------------------------------------------------------

/// A list view of the window's active pane in a shown window, its table focused.
class HabitKeysTest : public PaneKeysTest
{
protected:
    std::unique_ptr<QWidget> window;
    /// The list's table. The pane's view replaces its content when what it shows changes (an
    /// empty folder's page, another view mode), so the table is held weakly and found again.
    QPointer<MarqueeTableView> table;
    QList<QList<QUrl>> trashed;

    void SetUp() override
    {
        PaneKeysTest::SetUp();
        // Not empty, so that the pane shows it in the same list and not on the empty page.
        tree.file(QStringLiteral("start/sub/c.txt"), "c");
        FileOperations::setMoveToTrashForTesting(
            [this](const QList<QUrl> &urls, platform::UndoManager *, const QString &) { trashed << urls; });
    }
    void TearDown() override
    {
        window.reset();
        FileOperations::setMoveToTrashForTesting({});
        PaneKeysTest::TearDown();
    }

    /// begin(), then the pane (a.txt, b.txt, sub) in a list in a shown window.
    void show()
    {
        window.reset();
        begin();
        trashed.clear();
        BrowserState *pane = state->activeBrowser();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 3; }));
        pane->setSelection({local(tree(QStringLiteral("start/a.txt")))});
        pane->chooseViewMode(ViewMode::list);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new BrowserView(pane, window.get()));
        window->resize(600, 400);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(findTable());
        ASSERT_TRUE(waitUntil([&] { return table->model() && table->model()->rowCount() == 3; }));
        table->setFocus();
    }
    /// Waits for the list's table on screen and holds it in `table`.
    bool findTable()
    {
        return waitUntil([&] {
            table.clear();
            for (MarqueeTableView *each : window->findChildren<MarqueeTableView *>(QStringLiteral("fileTable")))
                if (each->isVisible())
                    table = each;
            return !table.isNull();
        });
    }

    /// The folder the pane shows, relative to the tree ("start", "start/sub", "" for the tree,
    /// "~" for the home folder).
    QString where() const
    {
        const QString path = platform::localPathOrEmpty(state->activeBrowser()->currentURL());
        if (path == QDir::homePath())
            return QStringLiteral("~");
        return path == tree.path() ? QString() : path.mid(tree.path().size() + 1);
    }
    /// The names of the table's selected rows as selected(), or "?" when its current row (where
    /// Home, End and the arrows start) is not one of them.
    QString tableSelected() const
    {
        const QAbstractItemModel *model = table->model();
        const QItemSelectionModel *rows = table->selectionModel();
        int nameColumn = 0;
        while (nameColumn < model->columnCount() && model->headerData(nameColumn, Qt::Horizontal) != QStringLiteral("Name"))
            ++nameColumn;
        QStringList names;
        for (const QModelIndex &row : rows->selectedRows(nameColumn))
            names << row.data().toString();
        names.sort();
        if (!names.isEmpty() && !rows->isRowSelected(rows->currentIndex().row(), {}))
            return QStringLiteral("?");
        return names.join(u',');
    }
    /// The selected names, sorted and joined by ",".
    QString selected() const
    {
        QStringList names;
        for (const QUrl &url : state->activeBrowser()->selection())
            names << url.fileName();
        names.sort();
        return names.join(u',');
    }
};

TEST_F(HabitKeysTest, HabitKeysInTheFocusedListReachTheirCommands)
{
    BrowserState *pane = nullptr;
    int loads = 0;
    const auto go = [&](const QString &relative) {
        pane->navigate(local(tree.dir(relative)), true, false);
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && where() == relative; }));
    };
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> before;
        std::function<bool()> done; ///< what the command left behind
    };
    const Case cases[] = {
        {"Delete moves to the Trash", Qt::Key_Delete, {}, {},
         [&] { return trashed == QList<QList<QUrl>>{{local(tree(QStringLiteral("start/a.txt")))}}; }},
        {"F2 renames", Qt::Key_F2, {}, {}, [&] { return pane->renamingURL() == local(tree(QStringLiteral("start/a.txt"))); }},
        {"Alt+Up goes to the enclosing folder", Qt::Key_Up, Qt::AltModifier, {}, [&] { return where().isEmpty(); }},
        {"Alt+Left goes back", Qt::Key_Left, Qt::AltModifier, [&] { go(QStringLiteral("start/sub")); },
         [&] { return where() == QLatin1String("start"); }},
        {"Alt+Right goes forward", Qt::Key_Right, Qt::AltModifier,
         [&] {
             go(QStringLiteral("start/sub"));
             pane->goBack();
             ASSERT_TRUE(waitUntil([&] { return where() == QLatin1String("start"); }));
         },
         [&] { return where() == QLatin1String("start/sub"); }},
        {"Alt+Down opens the selection", Qt::Key_Down, Qt::AltModifier,
         [&] { pane->setSelection({local(tree(QStringLiteral("start/sub")))}); },
         [&] { return where() == QLatin1String("start/sub"); }},
        {"Alt+Home goes home", Qt::Key_Home, Qt::AltModifier, {}, [&] { return where() == QLatin1String("~"); }},
        {"F5 reads the folder again", Qt::Key_F5, {}, {}, [&] { return loads > 0; }},
        {"End selects the last row", Qt::Key_End, {}, {}, [&] { return selected() == QLatin1String("sub"); }},
        {"Home selects the first row", Qt::Key_Home, {}, [&] { pane->setSelection({local(tree(QStringLiteral("start/sub")))}); },
         [&] { return selected() == QLatin1String("a.txt"); }},
        {"Shift+End extends to the last row", Qt::Key_End, Qt::ShiftModifier, {},
         [&] { return selected() == QLatin1String("a.txt,b.txt,sub"); }},
        {"Backspace is no Delete: it goes back", Qt::Key_Backspace, {}, [&] { go(QStringLiteral("start/sub")); },
         [&] { return where() == QLatin1String("start") && trashed.isEmpty(); }},
        {"a habit key bound to another command keeps that command", Qt::Key_F5, {},
         [&] { ShortcutSettings::shared().setBinding({QStringLiteral("F5"), 0}, CommandID::toggleHiddenFiles); },
         [&] { return defaults.boolValue(kShowHidden) == true; }},
        {"the function-key map keeps its keys", Qt::Key_F2, {},
         [&] {
             test::useFunctionKeyMap(ShortcutSettings::shared(), {{SpecialKey::f2, CommandID::toggleHiddenFiles}});
             ShortcutSettings::shared().setFunctionKeysEnabled(true);
         },
         [&] { return defaults.boolValue(kShowHidden) == true && !pane->renamingURL(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show();
        pane = state->activeBrowser();
        if (c.before)
            c.before();
        ASSERT_TRUE(findTable());
        // The table takes the pane's selection on its next update, its current row with it:
        // a key that came before would start from the old row.
        ASSERT_TRUE(waitUntil([&] { return tableSelected() == selected(); }));
        loads = 0;
        QObject::connect(pane, &BrowserState::isLoadingChanged, table.data(), [&] { loads += pane->isLoading(); });
        table->setFocus();
        QTest::keyClick(table, c.key, c.modifiers);
        EXPECT_TRUE(waitUntil(c.done)) << "at " << where().toStdString() << ", selected " << selected().toStdString();
        EXPECT_EQ(platform::beepCount(), 0);
    }
}

TEST_F(HabitKeysTest, CtrlLIsASecondChordOfGoToFolderWhichWaitsForItsFeature)
{
    const auto inForce = [](CommandID command) { return ShortcutSettings::shared().binding(command); };
    EXPECT_EQ(habitAccelerators(CommandID::goToFolder, inForce), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_L)});
    EXPECT_EQ(habitCommand(QKeyCombination(Qt::ControlModifier, Qt::Key_L), inForce), CommandID::goToFolder);
    // Taken by the person for another command, the chord is that command's alone.
    ShortcutSettings::shared().setBinding({QStringLiteral("l"), ctrl}, CommandID::reload);
    EXPECT_EQ(habitAccelerators(CommandID::goToFolder, inForce), QList<QKeySequence>{});
    EXPECT_EQ(habitCommand(QKeyCombination(Qt::ControlModifier, Qt::Key_L), inForce), std::nullopt);
    // The keypad's Delete is Delete.
    EXPECT_EQ(habitCommand(QKeyCombination(Qt::KeypadModifier, Qt::Key_Delete), inForce), CommandID::moveToTrash);
    // No default shortcut of the catalogue takes a habit key: each reaches its command.
    ShortcutSettings::shared().resetForTesting();
    for (const CommandID command : allCases<CommandID>()) {
        for (const QKeyCombination chord : habitKeys(command))
            EXPECT_EQ(habitCommand(chord, ShortcutSettings::shared()), command) << QKeySequence(chord).toString().toStdString();
    }

    CommandButton button(CommandID::goToFolder, {}, [](CommandID command) { return CommandContext(nullptr).isEnabled(command); },
                         nullptr);
    EXPECT_EQ(button.shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), QKeySequence(Qt::CTRL | Qt::Key_L)}));
    EXPECT_EQ(button.shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)) << "the menu shows the command's own";
    EXPECT_FALSE(button.isEnabled());

    // Ctrl+H shows hidden files, as in the desktop's other file managers, beside the command's own.
    CommandButton hidden(CommandID::toggleHiddenFiles, {}, [](CommandID) { return true; }, nullptr);
    EXPECT_TRUE(hidden.shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_H))) << hidden.shortcuts().size();
    EXPECT_EQ(habitCommand(QKeyCombination(Qt::ControlModifier, Qt::Key_H), inForce), CommandID::toggleHiddenFiles);
}

TEST_F(HabitKeysTest, KeysTypedIntoTheRenameFieldStayTheFields)
{
    show();
    BrowserState *pane = state->activeBrowser();
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = table->findChild<QLineEdit *>();
        return field && field->isVisible() && field->hasFocus();
    }));
    field->setText(QStringLiteral("abc.txt"));
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int cursor;
    };
    const Case cases[] = {
        {"Home goes to the start of the text", Qt::Key_Home, {}, "abc.txt", 0},
        {"Delete deletes forward", Qt::Key_Delete, {}, "bc.txt", 0},
        {"End goes to the end", Qt::Key_End, {}, "bc.txt", 6},
        {"F2", Qt::Key_F2, {}, "bc.txt", 6},
        {"F5", Qt::Key_F5, {}, "bc.txt", 6},
        {"Alt+Left", Qt::Key_Left, Qt::AltModifier, "bc.txt", 6},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, "bc.txt", 6},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier, "bc.txt", 6},
        {"Alt+Home", Qt::Key_Home, Qt::AltModifier, "bc.txt", 6},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, "bc.txt", 6},
    };
    int loads = 0;
    QObject::connect(pane, &BrowserState::isLoadingChanged, field, [&] { loads += pane->isLoading(); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->cursorPosition(), c.cursor);
        EXPECT_EQ(where(), QLatin1String("start"));
        EXPECT_EQ(pane->renamingURL(), local(tree(QStringLiteral("start/a.txt"))));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(trashed.isEmpty());
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(platform::beepCount(), 0);
}

} // namespace
} // namespace wf::test
