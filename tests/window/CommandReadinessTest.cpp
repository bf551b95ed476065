// Every command of the catalogue is either offered and does something a person can see, or is
// disabled because the feature it needs is not built yet.

#include "drawer/DrawerService.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "archives/ArchiveJobTracker.h"
#include "archives/ArchiveService.h"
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
#include "share/ShareComposer.h"
#include "ui/IslandNoticeService.h"
#include "window/FileContextMenuModel.h"
#include "window/FolderContextMenuModel.h"
#include "window/MoreMenuContent.h"
#include "window/PaneSlot.h"
#include "window/SelectionActionPill.h"
#include "window/ToolbarItemLook.h"
#include "window/widgets/CompactInfoBar.h"
#include "window/widgets/FolderActionsMenu.h"
#include "window/widgets/MiniMoreMenu.h"
#include "window/widgets/ToolbarUtilityIcon.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMenu>

#include <functional>
#include <iostream>
#include <map>
#include <variant>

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
        // AppMain::configure in an earlier test of this executable leaves the Quick Look panel
        // and the Get Info window installed; the waiting commands are tested without them.
        InspectorBridge::setQuickLookPresenter({});
        InspectorBridge::setPropertiesPresenter({});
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
            QStringLiteral("terminal %1").arg(state->focusedPane() && state->focusedPane()->terminal().isVisible),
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
            QStringLiteral("drawer open %1, button %2").arg(DrawerService::shared().isOpen()).arg(DrawerService::shared().showsRail()),
            // Send as Link answers with a notice (signed out: the sign-in one) or its card.
            QStringLiteral("notice %1").arg(IslandNoticeService::shared().notice() ? IslandNoticeService::shared().notice()->title : QString()),
            QStringLiteral("share draft %1").arg(ShareComposer::shared().draft().has_value()),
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
        // The terminal panel comes with its setting.
        {CommandID::toggleTerminal,
         [this](BrowserState &) { defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal"), true); }},
        // Extract acts on a selected archive; what comes out shows in the folder.
        {CommandID::extract,
         [this](BrowserState &pane) {
             const QString zip = tree(QStringLiteral("start/pack.zip"));
             const ProcessResult made = run(QStringLiteral("python3"), {QStringLiteral("-c"),
                                                                        QStringLiteral("import sys, zipfile\n"
                                                                                       "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('inside.txt', b'x')\n"),
                                                                        zip});
             ASSERT_EQ(made.exitCode, 0) << made.err.constData();
             pane.reload();
             ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
             pane.setSelection({local(zip)});
         }},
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
    // Link Terminal opens Konsole or kitty, another program: TerminalSyncServiceTest drives it.
    const QSet<CommandID> actsOnOtherWindows{CommandID::nextWindow, CommandID::previousWindow,
                                             CommandID::globalRevealDownload, CommandID::linkTerminal};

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
        // A job that goes on in the background ends before the next command's folder is made.
        EXPECT_TRUE(waitUntil([] { return ArchiveJobTracker::shared().active().isEmpty(); }, 60000));
    }
    // The list that goes into the change's notes: each waiting command and what it waits for.
    std::cout << "waiting commands:\n" << waiting.join(u'\n').toStdString() << std::endl;
    EXPECT_FALSE(waiting.isEmpty());
}

// The menu bar greys what waits and still shows its shortcut.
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
        {"go.connectToServer", true, QKeySequence(QStringLiteral("Ctrl+K"))},
        {"edit.find", true, QKeySequence(QStringLiteral("Ctrl+F"))},
        {"file.getInfo", false, QKeySequence(QStringLiteral("Ctrl+I"))},
        {"file.compress", true, QKeySequence()},
        {"file.shareLink", true, QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {"file.eject", false, QKeySequence(QStringLiteral("Ctrl+E"))},
        {"file.showActivity", true, QKeySequence(QStringLiteral("Ctrl+Alt+Y"))},
        {"app.settings", true, QKeySequence(QStringLiteral("Ctrl+,"))},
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

/// What one surface offers: a command or an offer of its own, and whether it is enabled.
struct Offered {
    QString surface;
    std::variant<CommandID, Offer> what;
    QString id; ///< the row, button or item on that surface
    bool enabled = false;
};

QString nameOf(const std::variant<CommandID, Offer> &what)
{
    if (const CommandID *command = std::get_if<CommandID>(&what))
        return rawValue(*command);
    switch (std::get<Offer>(what)) {
    case Offer::shelf: return QStringLiteral("offer.shelf");
    case Offer::organize: return QStringLiteral("offer.organize");
    }
    return {};
}

/// Every place of a window that offers commands, read as a person would find them: the menu
/// bar, the keys, the file and folder menus, the toolbar and its More menu, the selection
/// pill, the folder gear, the mini layout's More menu and the compact info bar.
QList<Offered> everySurface(AppState &state, BrowserState &pane, const FileItem &clicked, const FileItem &archive)
{
    QList<Offered> offered;
    const auto add = [&](const char *surface, std::variant<CommandID, Offer> what, QString id, bool enabled) {
        offered.append({QString::fromLatin1(surface), what, std::move(id), enabled});
    };

    const std::vector<AppCommands::Menu> menus = AppCommands::menus(AppCommands::Inputs::current(&state));
    const CommandContext keys(&state);
    for (const CommandID command : allCases<CommandID>()) {
        if (const AppCommands::Item *item = AppCommands::find(menus, rawValue(command)))
            add("menu bar", command, item->id, item->enabled);
        add("keyboard", command, rawValue(command), keys.isEnabled(command));
    }

    // The file menu's rows, buttons and submenus that stand for a command or an offer.
    const QHash<QString, std::variant<CommandID, Offer>> fileRows{
        {QStringLiteral("new-folder-with-selection"), CommandID::newFolderWithSelection},
        {QStringLiteral("open"), CommandID::openSelection},
        {QStringLiteral("duplicate"), CommandID::duplicate},
        {QStringLiteral("share-link"), CommandID::shareLink},
        {QStringLiteral("compress"), CommandID::compress},
        {QStringLiteral("compress-to"), CommandID::compress},
        {QStringLiteral("extract"), CommandID::extract},
        {QStringLiteral("properties"), CommandID::getInfo},
        {QStringLiteral("organize"), Offer::organize},
        {QStringLiteral("add-to-shelf"), Offer::shelf},
    };
    for (const FileItem &item : {clicked, archive}) {
        const FileContextMenuModel menu(item, &pane, &state, {}, [] {});
        for (const QList<FileContextMenuRow> *section : {&menu.primarySection, &menu.secondarySection, &menu.utilitySection}) {
            for (const FileContextMenuRow &row : *section) {
                const auto found = fileRows.constFind(row.id());
                if (found == fileRows.cend())
                    continue;
                const bool enabled = std::visit([](const auto &content) {
                    if constexpr (requires { content.enabled; })
                        return content.enabled;
                    else
                        return true;
                }, row.content);
                add("file menu", *found, row.id(), enabled);
            }
        }
        for (const FileContextMenuModel::QuickAction &quick : menu.quickActions) {
            using Kind = FileContextMenuModel::QuickAction::Kind;
            const std::optional<std::variant<CommandID, Offer>> what =
                quick.id == Kind::cut       ? std::optional<std::variant<CommandID, Offer>>(CommandID::cut)
                : quick.id == Kind::copy    ? std::optional<std::variant<CommandID, Offer>>(CommandID::copy)
                : quick.id == Kind::delete_ ? std::optional<std::variant<CommandID, Offer>>(CommandID::moveToTrash)
                // Renaming the one item clicked is the rename in place, whatever else is selected;
                // several targets are the Rename command's batch.
                : quick.id == Kind::rename && menu.targets.size() > 1 ? std::optional<std::variant<CommandID, Offer>>(CommandID::rename)
                                                                      : std::nullopt;
            if (what)
                add("file menu bar", *what, rawValue(quick.id), quick.enabled);
        }
    }

    const QHash<QString, std::variant<CommandID, Offer>> folderRows{
        {QStringLiteral("new-folder"), CommandID::newFolder},
        {QStringLiteral("new-file"), CommandID::newFile},
        {QStringLiteral("paste-row"), CommandID::paste},
        {QStringLiteral("folder-properties"), CommandID::getInfo},
        {QStringLiteral("organize-folder"), Offer::organize},
        {QStringLiteral("toggle-embedded-terminal"), CommandID::toggleTerminal},
    };
    const FolderContextMenuModel folderMenu(&pane, &state, [] {});
    for (const QList<FileContextMenuRow> *section : {&folderMenu.viewSection, &folderMenu.createSection, &folderMenu.utilitySection}) {
        for (const FileContextMenuRow &row : *section) {
            if (const auto found = folderRows.constFind(row.id()); found != folderRows.cend())
                add("folder menu", *found, row.id(), std::get<FileContextMenuRow::Action>(row.content).enabled);
        }
    }

    // The toolbar's items, and the same items hidden into its More menu.
    const ToolbarItemLook::Facts facts = ToolbarUtilityIcon::factsOf(&pane, &state);
    MoreMenuContent::Facts more;
    more.look = facts;
    for (const ToolbarItemID item : allCases<ToolbarItemID>()) {
        const std::optional<std::variant<CommandID, Offer>> what =
            command(item)                        ? std::optional<std::variant<CommandID, Offer>>(*command(item))
            : item == ToolbarItemID::shelf       ? std::optional<std::variant<CommandID, Offer>>(Offer::shelf)
            : item == ToolbarItemID::organize    ? std::optional<std::variant<CommandID, Offer>>(Offer::organize)
                                                 : std::nullopt;
        if (!what || !isAvailableOnThisSystem(item))
            continue;
        add("toolbar", *what, rawValue(item), ToolbarItemLook::of(item, facts).enabled);
        more.hidden = {item};
        for (const MoreMenuRow &row : MoreMenuContent::rows(more)) {
            if (row.kind == MoreMenuRow::Kind::item && row.item == item)
                add("More menu", *what, rawValue(item), row.enabled);
        }
    }

    // The pill, with every action it can carry.
    constexpr auto pillActions = allCases<PillActionID>();
    for (const SelectionActionPill::Entry &entry :
         SelectionActionPill::entries(SelectionActionPill::Context::local, QList<PillActionID>(pillActions.begin(), pillActions.end()))) {
        const bool enabled = SelectionActionPill::isReady(entry, &state);
        if (entry.command)
            add("pill", *entry.command, entry.action.id, enabled);
        else if (entry.behaviour == SelectionActionPill::Behaviour::shelf)
            add("pill", Offer::shelf, entry.action.id, enabled);
    }
    // The actions the pill is built with for the person's own list.
    const std::optional<QList<SelectionPillAction>> built = SelectionActionPill::buildActions(&pane, &state);
    for (const SelectionPillAction &action : built.value_or(QList<SelectionPillAction>())) {
        const std::optional<PillActionID> id = fromRawValue<PillActionID>(action.id);
        if (!id)
            continue;
        if (const std::optional<CommandID> command = SelectionActionPill::command(*id))
            add("pill as built", *command, action.id, action.enabled());
        else if (*id == PillActionID::shelf)
            add("pill as built", Offer::shelf, action.id, action.enabled());
    }

    FolderActionsMenu gear(&pane, &state, false);
    gear.fillMenu();
    for (QAction *action : gear.menu()->actions()) {
        if (action->objectName() == u"folderGear.organize")
            add("folder gear", Offer::organize, action->objectName(), action->isEnabled());
        else if (action->objectName() == u"folderGear.terminalPanel")
            add("folder gear", CommandID::toggleTerminal, action->objectName(), action->isEnabled());
    }

    QMenu mini;
    MiniMoreMenu::fill(&mini, &state, &pane);
    for (QAction *action : mini.actions()) {
        if (action->text() == u"Get Info")
            add("mini More menu", CommandID::getInfo, action->text(), action->isEnabled());
        else if (action->text() == u"Show Hidden Files")
            add("mini More menu", CommandID::toggleHiddenFiles, action->text(), action->isEnabled());
    }

    CompactInfoBar info(&pane);
    for (QAbstractButton *button : info.findChildren<QAbstractButton *>()) {
        if (button->objectName() == u"compactInfo.eye")
            add("compact info bar", CommandID::quickLook, button->objectName(), button->isEnabled());
        else if (button->objectName() == u"compactInfo.tray.and.arrow.down")
            add("compact info bar", Offer::shelf, button->objectName(), button->isEnabled());
        else if (button->objectName() == u"compactInfo.info.circle")
            add("compact info bar", CommandID::getInfo, button->objectName(), button->isEnabled());
    }
    return offered;
}

// Every surface that offers a command asks the one readiness: a command or offer whose feature
// is not built is greyed on each, and one that is ready is offered on each (but where the
// surface's own rule of the moment says no, named below). Installing a feature's part enables
// it everywhere at once; Rename of several selected items is offered everywhere as of one.
TEST_F(CommandReadinessTest, EverySurfaceOffersACommandExactlyWhenItIsReady)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal"), true);
    // What a surface turns down for a rule of its own in this window, whatever the readiness.
    const QSet<QString> ownRules{
        QStringLiteral("menu bar/go.back"), QStringLiteral("menu bar/go.forward"), // no history yet
        QStringLiteral("menu bar/edit.undo"), QStringLiteral("menu bar/edit.redo"), // nothing done yet
        QStringLiteral("menu bar/edit.copyToOtherPane"), QStringLiteral("menu bar/edit.moveToOtherPane"),
        QStringLiteral("menu bar/view.switchPane"), QStringLiteral("menu bar/view.switchPaneBackward"),
        QStringLiteral("menu bar/view.cyclePaneLayout"), // one pane
        QStringLiteral("keyboard/edit.copyToOtherPane"), QStringLiteral("keyboard/edit.moveToOtherPane"),
        QStringLiteral("keyboard/view.switchPane"), QStringLiteral("keyboard/view.switchPaneBackward"),
        QStringLiteral("keyboard/view.cyclePaneLayout"),
        QStringLiteral("menu bar/file.closeOtherTabs"), // the active tab is the first of two
    };
    struct Case {
        const char *name;
        std::function<void()> prepare;
        QSet<QString> ready;   ///< commands and offers that must be ready in this case
        QSet<QString> waiting; ///< and those that must wait
    };
    const Case cases[] = {
        {"as built", [] {},
         {QStringLiteral("file.rename"), QStringLiteral("edit.copy"), QStringLiteral("offer.organize"), QStringLiteral("file.compress"),
          QStringLiteral("file.extract"), QStringLiteral("terminal.togglePanel"), QStringLiteral("offer.shelf"),
          QStringLiteral("file.shareLink")},
         {QStringLiteral("file.quickLook"), QStringLiteral("file.getInfo")}},
        {"with the inspector's panels and the archive writer installed",
         [] {
             InspectorBridge::setQuickLookPresenter([](const QList<QUrl> &, BrowserState *) {});
             InspectorBridge::setPropertiesPresenter([](const FileItem &) {});
             ArchiveService::setStartCompressingForTesting([](const QList<QUrl> &, ArchiveService::Format, BrowserState *) {});
             ArchiveService::setStartExtractingForTesting([](const QUrl &, BrowserState *) {});
         },
         {QStringLiteral("file.quickLook"), QStringLiteral("file.getInfo"), QStringLiteral("file.compress"),
          QStringLiteral("file.extract"), QStringLiteral("file.shareLink")},
         {}},
        {"with two items selected",
         [this] {
             state->activeBrowser()->setSelection({local(tree(QStringLiteral("start/a.txt"))), local(tree(QStringLiteral("start/b.txt")))});
         },
         {QStringLiteral("edit.copy"), QStringLiteral("file.rename"), QStringLiteral("offer.shelf")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        // Whatever an earlier test of this process left installed.
        InspectorBridge::setQuickLookPresenter({});
        InspectorBridge::setPropertiesPresenter({});
        c.prepare();
        BrowserState &pane = *state->activeBrowser();
        const QUrl a = local(tree(QStringLiteral("start/a.txt")));
        const auto listed = std::ranges::find_if(pane.items(), [&](const FileItem &item) { return item.url == a; });
        ASSERT_NE(listed, pane.items().cend());
        const FileItem clicked = *listed;
        const FileItem archive = FileItem::placeholderFor(local(tree(QStringLiteral("start")) + QStringLiteral("/pack.zip")));

        QMap<QString, QStringList> surfacesOf; // what, to the surfaces that offer it
        for (const Offered &o : everySurface(*state, pane, clicked, archive)) {
            const QString what = nameOf(o.what);
            const bool ready = std::holds_alternative<CommandID>(o.what) ? isReady(std::get<CommandID>(o.what), state.get())
                                                                          : isReady(std::get<Offer>(o.what));
            surfacesOf[what] << o.surface;
            const QString key = o.surface + u'/' + o.id;
            if (!ready)
                EXPECT_FALSE(o.enabled) << qPrintable(key) << " offers " << qPrintable(what) << ", which waits for its feature";
            else if (!ownRules.contains(key)) {
                EXPECT_TRUE(o.enabled) << qPrintable(key) << " greys " << qPrintable(what) << ", which is ready";
            }
        }
        for (const QString &what : c.ready) {
            EXPECT_TRUE(what.startsWith(u"offer.") ? isReady(what == u"offer.shelf" ? Offer::shelf : Offer::organize)
                                                    : isReady(*fromRawValue<CommandID>(what), state.get()))
                << qPrintable(what);
        }
        for (const QString &what : c.waiting) {
            if (what.startsWith(u"offer."))
                continue;
            EXPECT_FALSE(isReady(*fromRawValue<CommandID>(what), state.get())) << qPrintable(what);
        }
        // Every command is offered by the menu bar or the keys at least; the waiting ones named
        // here are offered where a person meets them.
        for (const CommandID command : allCases<CommandID>())
            EXPECT_TRUE(surfacesOf.value(rawValue(command)).contains(QStringLiteral("keyboard"))) << qPrintable(rawValue(command));
        EXPECT_GE(surfacesOf.value(QStringLiteral("offer.shelf")).size(), 5) << surfacesOf.value(QStringLiteral("offer.shelf")).join(u',').toStdString();
        EXPECT_GE(surfacesOf.value(QStringLiteral("offer.organize")).size(), 3) << surfacesOf.value(QStringLiteral("offer.organize")).join(u',').toStdString();
        EXPECT_GE(surfacesOf.value(QStringLiteral("file.compress")).size(), 6) << surfacesOf.value(QStringLiteral("file.compress")).join(u',').toStdString();

        InspectorBridge::setQuickLookPresenter({});
        InspectorBridge::setPropertiesPresenter({});
        ArchiveService::setStartCompressingForTesting({});
        ArchiveService::setStartExtractingForTesting({});
    }
}

// New Folder, New File and pasting act on the folder a pane shows: a page of its own, the Trash
// and a search's results hold none, and there every surface offers them disabled.
TEST_F(CommandReadinessTest, MakingAndPastingWaitForAFolderOfTheirOwn)
{
    begin();
    BrowserState *pane = state->activeBrowser();
    QDir().mkpath(homeTrashURL().toLocalFile());
    struct Case {
        const char *name;
        QUrl url;
        bool searching;
        bool enabled;
    };
    const Case cases[] = {
        {"a folder", local(tree(QStringLiteral("start"))), false, true},
        {"its search results", local(tree(QStringLiteral("start"))), true, false},
        {"Network", networkPageURL(), false, false},
        {"Recents", RecentsCache::pageURL(), false, false},
        {"All Favorites", PinnedItemsService::pageURL(), false, false},
        {"Home", StartPage::pageURL(), false, false},
        {"Free Up Space", DiskSpaceService::pageURL(), false, false},
        {"the Trash", homeTrashURL(), false, false},
    };
    const CommandID commands[] = {CommandID::newFolder, CommandID::newFile, CommandID::newFolderWithSelection, CommandID::paste,
                                  CommandID::moveHere};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane->navigate(c.url, true, false);
        pane->setIsSearching(c.searching);
        const CommandContext context(state.get());
        ToolbarItemLook::Facts facts;
        ToolbarItemLook::fillWaiting(facts, state.get());
        for (const CommandID command : commands) {
            SCOPED_TRACE(rawValue(command).toStdString());
            EXPECT_EQ(isReady(command, state.get()), c.enabled);
            EXPECT_EQ(context.isEnabled(command), c.enabled) << "keys";
            // The toolbar has no items of its own for the other two.
            if (command != CommandID::newFolderWithSelection && command != CommandID::moveHere) {
                EXPECT_EQ(!facts.waitingCommands.contains(command), c.enabled) << "toolbar";
            }
        }
        pane->setIsSearching(false);
    }
}

} // namespace
} // namespace wf::test
