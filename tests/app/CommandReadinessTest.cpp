// Every command of the catalogue is either offered and does something a person can see, or is
// disabled because the feature it needs is not built yet.

#include "app/AppState.h"
#include "app/CommandReadiness.h"
#include "app/widgets/AppCommands.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "browser/PaneTestSupport.h"
#include "browser/WindowRegistry.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/UndoSentinel.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/UndoManager.h"
#include "window/PaneSlot.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <functional>
#include <iostream>
#include <map>

namespace wf::test {
namespace {

const QString kShowHidden = QStringLiteral("Wrenfold.settings.showHiddenFiles");

class CommandReadinessTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    std::unique_ptr<AppState> state;
    QStringList recorded; ///< what the stand-in recorders and openers were asked
    int loads = 0;        ///< listings the active pane started

    /// "start" (a.txt, b.txt, sub/c.txt) and an empty "other", as they were before any command
    /// made, renamed or duplicated something there.
    void makeTree()
    {
        for (const char *folder : {"start", "other"})
            QDir(tree(QString::fromLatin1(folder))).removeRecursively();
        tree.file(QStringLiteral("start/a.txt"), "a");
        tree.file(QStringLiteral("start/b.txt"), "b");
        tree.file(QStringLiteral("start/sub/c.txt"), "c");
        tree.dir(QStringLiteral("other"));
    }

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        makeTree();
        QGuiApplication::clipboard()->clear();
        WindowOpenerBridge::shared().resetForTesting();
        WindowOpenerBridge::shared().setOpenWindow([this](std::optional<QUrl> url) {
            recorded << QStringLiteral("window %1").arg(url ? url->fileName() : QStringLiteral("new"));
        });
        FileOperations::setPasteForTesting([this](FileClipboard *clipboard, const QUrl &folder, platform::UndoManager *) {
            recorded << QStringLiteral("paste %1 into %2").arg(clipboard->urls().value(0).fileName(), folder.fileName());
        });
        FileOperations::setTransferForTesting(
            [this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *, FileTransferKind kind) {
                recorded << QStringLiteral("%1 %2 into %3")
                                .arg(kind == FileTransferKind::move ? QStringLiteral("move") : QStringLiteral("copy"),
                                     urls.value(0).fileName(), folder.fileName());
            });
        FileOperations::setCopyForTesting([this](const QList<QUrl> &urls, const QUrl &folder, platform::UndoManager *) {
            recorded << QStringLiteral("copy %1 into %2").arg(urls.value(0).fileName(), folder.fileName());
        });
        FileOperations::setMoveToTrashForTesting([this](const QList<QUrl> &urls, platform::UndoManager *, const QString &) {
            recorded << QStringLiteral("trash %1").arg(urls.value(0).fileName());
        });
        FileOperations::setConfirmDeletionForTesting([this](const QList<QUrl> &urls) {
            recorded << QStringLiteral("ask to delete %1").arg(urls.value(0).fileName());
            return false;
        });
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            recorded << QStringLiteral("alert ") + alert.title;
            return int(alert.buttons.size()) - 1; // the last button: Cancel
        });
    }
    void TearDown() override
    {
        state.reset();
        FileOperations::setPasteForTesting({});
        FileOperations::setTransferForTesting({});
        FileOperations::setCopyForTesting({});
        FileOperations::setMoveToTrashForTesting({});
        FileOperations::setConfirmDeletionForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        FileClipboard::shared().setLocalURLs({});
        QGuiApplication::clipboard()->clear();
        drainPools();
        runQueuedCalls();
        WindowOpenerBridge::shared().resetForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// A window whose single pane lists "start" with a.txt selected, and a second tab.
    void begin()
    {
        state.reset();
        drainPools();
        runQueuedCalls();
        makeTree();
        recorded.clear();
        platform::resetBeepCount();
        defaults.remove(kShowHidden);
        FileClipboard::shared().setLocalURLs({});
        state = std::make_unique<AppState>(local(tree.dir(QStringLiteral("start"))));
        BrowserState *pane = state->activeBrowser();
        pane->reload();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 3; }));
        pane->setSelection({local(tree(QStringLiteral("start/a.txt")))});
        auto *second = new BrowserState(pane->currentURL(), state.get());
        state->setTabs(state->tabs() + QList<BrowserState *>{second});
        loads = 0;
        QObject::connect(pane, &BrowserState::isLoadingChanged, pane, [this, pane] { loads += pane->isLoading(); });
    }

    /// What a person could see of the window, its active pane and the services around them,
    /// one fact a line.
    QStringList seen() const
    {
        const BrowserState *pane = state->activeBrowser();
        QStringList names;
        for (const QUrl &url : pane->selection())
            names << url.fileName();
        names.sort();
        QStringList facts{
            QStringLiteral("tabs %1, active %2").arg(state->tabs().size()).arg(state->tabs().indexOf(state->activeTab())),
            QStringLiteral("layout %1, focus %2").arg(rawValue(state->paneLayout())).arg(state->focusedPaneIndex()),
            QStringLiteral("sidebar %1").arg(state->sidebarVisible()),
            QStringLiteral("connect %1, workspace %2")
                .arg(state->pendingServerConnect().has_value())
                .arg(state->workspaceSheet().has_value()),
            QStringLiteral("at %1").arg(pane->currentURL().path()),
            QStringLiteral("mode %1").arg(rawValue(pane->viewMode())),
            QStringLiteral("selected %1").arg(names.join(u',')),
            QStringLiteral("grouped %1, folders first %2").arg(pane->groupByKind()).arg(pane->keepFoldersOnTop()),
            QStringLiteral("preview %1").arg(pane->showPreview()),
            // What the toolbar's search and the mini search row follow to take the keyboard.
            QStringLiteral("search focus %1").arg(pane->searchFocusToken()),
            // What the address bar follows to open its field for a typed location.
            QStringLiteral("address editing %1").arg(pane->addressEditToken()),
            QStringLiteral("renaming %1").arg(pane->renamingURL() ? pane->renamingURL()->fileName() : QString()),
            QStringLiteral("hidden files %1").arg(defaults.boolValue(kShowHidden).value_or(false)),
            QStringLiteral("clipboard %1, cut %2")
                .arg(FileClipboard::shared().urls().value(0).fileName())
                .arg(FileClipboard::shared().isCut(FileClipboard::shared().urls().value(0))),
            QStringLiteral("loads %1").arg(loads),
            QStringLiteral("entries %1").arg(QDir(tree(QStringLiteral("start"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u',')),
        };
        facts << recorded;
        return facts;
    }
};

TEST_F(CommandReadinessTest, EveryCommandIsOfferedAndActsOrWaitsForItsFeature)
{
    // What the window needs before a command can show what it does; none for most.
    const std::map<CommandID, std::function<void(BrowserState &)>> prepare{
        // Opening a file would start another application: a folder opens in the pane.
        {CommandID::openSelection, [this](BrowserState &pane) { pane.setSelection({local(tree(QStringLiteral("start/sub")))}); }},
        {CommandID::asList, [](BrowserState &pane) { pane.chooseViewMode(ViewMode::columns); }},
        {CommandID::asGrid, [](BrowserState &pane) { pane.chooseViewMode(ViewMode::list); }},
        {CommandID::paneCount1,
         [this](BrowserState &) { state->setPaneLayout(PaneLayout::row2, {local(tree.dir(QStringLiteral("other")))}); }},
        {CommandID::goBack,
         [this](BrowserState &pane) {
             pane.navigate(local(tree.dir(QStringLiteral("other"))), true, false);
             ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.currentURL().fileName() == u"other"; }));
         }},
        {CommandID::goForward,
         [this](BrowserState &pane) {
             pane.navigate(local(tree.dir(QStringLiteral("other"))), true, false);
             ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.currentURL().fileName() == u"other"; }));
             pane.goBack();
             ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.currentURL().fileName() == u"start"; }));
         }},
        {CommandID::undo,
         [this](BrowserState &) {
             state->undoManager().registerUndo(&UndoSentinel::shared(),
                                                         [this] { recorded << QStringLiteral("undone"); });
             runQueuedCalls();
         }},
        {CommandID::redo,
         [this](BrowserState &) {
             platform::UndoManager *undo = &state->undoManager();
             undo->registerUndo(&UndoSentinel::shared(), [this, undo] {
                 undo->registerUndo(&UndoSentinel::shared(), [this] { recorded << QStringLiteral("redone"); });
             });
             runQueuedCalls();
             undo->undo();
             runQueuedCalls();
         }},
    };
    const auto severalPanes = [this] {
        state->setPaneLayout(PaneLayout::row2, {local(tree.dir(QStringLiteral("other")))});
        state->focusPane(0, true);
    };
    const QSet<CommandID> needsPanes{CommandID::copyToOtherPane, CommandID::moveToOtherPane, CommandID::switchPane,
                                     CommandID::switchPaneBackward, CommandID::cyclePaneLayout};
    // Acting on other windows: with one window there is nothing to bring forward, and the
    // download to reveal depends on the person's Downloads folder. Their effects are the
    // subject of CommandContextTest and GlobalHotkeysTest.
    const QSet<CommandID> actsOnOtherWindows{CommandID::nextWindow, CommandID::previousWindow,
                                             CommandID::globalRevealDownload};

    QStringList waiting;
    for (const CommandID command : allCases<CommandID>()) {
        SCOPED_TRACE(rawValue(command).toStdString());
        begin();
        BrowserState &pane = *state->activeBrowser();
        if (const auto found = prepare.find(command); found != prepare.end())
            found->second(pane);
        if (needsPanes.contains(command))
            severalPanes();
        if (command == CommandID::paste)
            FileClipboard::shared().copy({local(tree(QStringLiteral("start/b.txt")))});
        if (command == CommandID::moveHere)
            FileClipboard::shared().cut({local(tree(QStringLiteral("start/sub/c.txt")))});

        const CommandContext context(state.get(), [this](const QString &scene) { recorded << QStringLiteral("open ") + scene; });
        const std::optional<QString> missing = missingFeature(command, state.get());
        if (missing) {
            EXPECT_FALSE(context.isEnabled(command)) << "a command waiting for " << missing->toStdString() << " is offered";
            waiting << QStringLiteral("%1: %2").arg(rawValue(command), *missing);
            continue;
        }
        if (!context.isEnabled(command)) {
            ADD_FAILURE() << "disabled without a missing feature";
            continue;
        }
        if (actsOnOtherWindows.contains(command))
            continue;
        const QStringList before = seen();
        const int beeps = platform::beepCount();
        context.perform(command);
        EXPECT_TRUE(waitUntil([&] { return seen() != before; }, 5000)) << "an offered command changed nothing a person sees";
        EXPECT_EQ(platform::beepCount(), beeps) << "an offered command refused";
    }
    // The list that goes into the change's notes: each waiting command and what it waits for.
    std::cout << "waiting commands:\n" << waiting.join(u'\n').toStdString() << std::endl;
    EXPECT_FALSE(waiting.isEmpty());
}

// The menu bar greys what waits and still shows its shortcut; Settings… waits for its pages.
TEST_F(CommandReadinessTest, TheMenusGreyWaitingCommandsWithTheirShortcuts)
{
    begin();
    const std::vector<AppCommands::Menu> menus = AppCommands::menus(AppCommands::Inputs::current(state.get()));
    struct Case {
        const char *id;
        bool enabled;
        QKeySequence shortcut;
    };
    const Case cases[] = {
        {"go.toFolder", true, QKeySequence(QStringLiteral("Ctrl+Shift+G"))},
        {"go.connectToServer", false, QKeySequence(QStringLiteral("Ctrl+K"))},
        {"edit.find", true, QKeySequence(QStringLiteral("Ctrl+F"))},
        {"file.getInfo", false, QKeySequence(QStringLiteral("Ctrl+I"))},
        {"file.compress", false, QKeySequence()},
        {"file.shareLink", false, QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {"file.eject", false, QKeySequence(QStringLiteral("Ctrl+E"))},
        {"file.showActivity", true, QKeySequence(QStringLiteral("Ctrl+Alt+Y"))},
        {"app.settings", false, QKeySequence(QStringLiteral("Ctrl+,"))},
        {"go.reload", true, QKeySequence(QStringLiteral("Ctrl+R"))},
        {"edit.copy", true, QKeySequence(QStringLiteral("Ctrl+C"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const AppCommands::Item *item = AppCommands::find(menus, QString::fromLatin1(c.id));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->enabled, c.enabled);
        EXPECT_EQ(item->shortcuts.value(0), c.shortcut);
    }
    // Ctrl+L reaches Go to Folder as its second chord, behind the one the menu shows.
    const AppCommands::Item *goToFolder = AppCommands::find(menus, QStringLiteral("go.toFolder"));
    EXPECT_EQ(goToFolder->shortcuts, (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+G")), QKeySequence(QStringLiteral("Ctrl+L"))}));

    // With its panel installed, Quick Look is offered; Find is offered in either layout, by the
    // toolbar's search or the mini layout's search row.
    CommandContext context(state.get());
    EXPECT_FALSE(context.isEnabled(CommandID::quickLook));
    InspectorBridge::setQuickLookPresenter([](const QList<QUrl> &, BrowserState *) {});
    EXPECT_TRUE(context.isEnabled(CommandID::quickLook));
    InspectorBridge::setQuickLookPresenter({});
    EXPECT_TRUE(context.isEnabled(CommandID::find));
    state->setLayoutMode(LayoutMode::mini);
    EXPECT_TRUE(context.isEnabled(CommandID::find));
}

} // namespace
} // namespace wf::test
