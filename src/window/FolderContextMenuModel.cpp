/*
 * Builds the menu for a folder's empty space: a bar of quick actions, then the view, create and
 * utility sections. The constructor classifies the pane's location once, and those flags decide
 * which rows exist. Most rows go through the row and acting lambdas, which wrap a handler so that
 * it closes the menu first and then acts on the pane if it still lives. Submenus keep functions
 * and build their items on opening, so their marks show the pane's state at that moment. The
 * static functions do the pasting and the folder's Get Info.
 */
#include "window/FolderContextMenuModel.h"

#include "activity/ActivityLog.h"
#include "window/WindowActions.h"
#include "settings/CommandID.h"
#include "window/CommandReadiness.h"
#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "model/locations/VirtualLocations.h"
#include "model/FileItemReader.h"
#include "model/SortKey.h"
#include "model/ViewMode.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/TrashLocations.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/TrashEmptying.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "sidebar/SmartFolder.h"
#include "window/PaneSlot.h"
#include "ui/WindowMotion.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

using Row = FileContextMenuRow;
using Action = Row::Action;
using QuickAction = FileContextMenuModel::QuickAction;

// Marks for choices in force, drawn in the place of a row's shortcut.
const QString kCheck = QStringLiteral("\u2713");
const QString kUp = QStringLiteral("\u2191");
const QString kDown = QStringLiteral("\u2193");

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("FolderContextMenuModel", text, comment);
}

// An absent key counts as off.
bool settingOn(const char *key)
{
    return platform::DefaultsStore::shared().boolValue(QString::fromLatin1(key)).value_or(false);
}

QString sortSymbol(SortKey key)
{
    switch (key) {
    case SortKey::name:
        return QStringLiteral("textformat");
    case SortKey::size:
        return QStringLiteral("ruler");
    case SortKey::modified:
        return QStringLiteral("pencil");
    case SortKey::dateAdded:
        return QStringLiteral("calendar.badge.plus");
    case SortKey::lastOpened:
        return QStringLiteral("clock.arrow.circlepath");
    case SortKey::kind:
        return QStringLiteral("tag");
    default:
        // Other keys have no symbol, and their rows carry an empty one.
        return QString();
    }
}

/// The slot showing this pane, else the window's focused one.
PaneSlot *slotOf(WindowActions *app, const BrowserState *pane)
{
    // A handler may run after its window is gone, so a null window gives a null slot, which
    // callers test for.
    if (!app)
        return nullptr;
    for (PaneSlot *slot : app->panes()) {
        if (slot->browser() == pane)
            return slot;
    }
    return app->focusedPane();
}

// The parameters are taken by value because they must outlast the caller while the coroutine is
// suspended. The pane is a QPointer since it can be closed while a long paste runs.
QCoro::Task<> pasteClipboard(QPointer<BrowserState> pane, QUrl folder)
{
    // Fetched before the first suspension, while the pane is known to be there or not; without a
    // pane the paste gets no undo manager.
    platform::UndoManager *undo = pane ? pane->keyWindowUndoManager() : nullptr;
    // Named, not temporaries of the co_await: GCC 12 destroys those twice.
    std::function<QCoro::Task<>()> body = [folder, undo]() -> QCoro::Task<> {
        QCoro::Task<QList<QUrl>> pasting = FileOperations::paste(&FileClipboard::shared(), folder, undo);
        co_await std::move(pasting);
    };
    QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
    co_await std::move(grouped);
    // Reached once the paste is over, so the listing is read again with the new files in it. A
    // pane closed in the meantime is skipped.
    if (pane)
        pane->reload();
}

} // namespace

void FolderContextMenuModel::paste(const QPointer<BrowserState> &pane, const QUrl &folder)
{
    // The app's file clipboard goes first. Only when it is empty is the system clipboard's
    // content, such as copied text or an image, offered to the pane to be saved as a file.
    if (FileClipboard::shared().hasContent()) {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        pasteClipboard(pane, folder);
        return;
    }
    platform::UndoManager *undo = pane ? pane->keyWindowUndoManager() : nullptr;
    // Beeps when there is no pane or when the pane declines the data.
    if (!pane || !pane->pasteAsFile(folder, QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), undo))
        platform::beep();
}

void FolderContextMenuModel::showFolderInfo(const QUrl &folder, const QString &name)
{
    // Must come before the mount test: isRemoteOrNetworkMount() is true for servers and devices
    // too and would send them to the disk reader.
    if (isInAppRemote(folder)) {
        // A server's or a phone's folder: the disk has nothing to say about it.
        FileItem item;
        item.url = folder;
        item.name = name;
        item.isDirectory = true;
        item.utType = QStringLiteral("inode/directory");
        InspectorBridge::showProperties(item);
        return;
    }
    if (isRemoteOrNetworkMount(folder)) {
        // Reading from a network mount can block for long, so it runs on a worker pool and the
        // properties open when the result is back. The application is the context object, not the
        // pane, so closing the pane does not cancel it.
        QFuture<std::optional<FileItem>> reading = platform::ThreadPools::run(
            platform::ThreadPools::userInitiated(), [folder] { return FileItemReader::fromUrl(folder); });
        platform::whenFinished(reading, QCoreApplication::instance(), [](const std::optional<FileItem> &item) {
            if (item)
                InspectorBridge::showProperties(*item);
        });
        return;
    }
    // A local folder is read right here. As in the branch above, a failed read shows nothing.
    if (const std::optional<FileItem> item = FileItemReader::fromUrl(folder))
        InspectorBridge::showProperties(*item);
}

FolderContextMenuModel::FolderContextMenuModel(BrowserState *paneState, WindowActions *window, std::function<void()> dismissAction)
    : state(paneState)
    , app(window)
    , dismiss(dismissAction ? std::move(dismissAction) : std::function<void()>([] {}))
{
    // Without a pane every section stays empty, though dismiss can already be called: the
    // initialiser puts a function that does nothing in place of an empty one.
    if (!paneState)
        return;
    folderURL = paneState->currentURL();
    folderName = platform::lastPathComponent(folderURL.path());
    if (folderName.isEmpty())
        //: Folder menu: the name of a folder whose location has none
        folderName = tr("Folder");

    const QString folderPath = platform::canonicalUrl(folderURL).path();
    // The app's pages and saved searches hold nothing to create, paste, organize or inspect. A
    // server's or a phone's folder does, though panes treat it as no local folder.
    const bool isVirtual = (isVirtualLocation(folderURL) && !isInAppRemote(folderURL))
        || folderURL.scheme() == QLatin1String(SmartFolder::kScheme);
    // Both paths go through canonicalUrl(), so that different spellings of the Trash folder
    // compare alike.
    const bool isTrash = folderPath == platform::canonicalUrl(homeTrashURL()).path();
    const bool isCloud = ICloudStatusService::isCloudLocation(folderURL);
    const bool isRemote = isRemoteOrNetworkMount(folderURL);
    // Settings are read once per menu; a change shows in the next menu built.
    const bool menuActions = settingOn("Wrenfold.settings.devtools.menuActions");
    const bool embeddedTerminal = settingOn("Wrenfold.settings.devtools.embeddedTerminal");

    // Handlers and submenus capture these locals and not the model itself, so they do not depend
    // on the model staying where it is. The QPointers turn null when the pane or the window goes
    // away.
    const QPointer<BrowserState> pane = paneState;
    const QPointer<WindowActions> appPointer = window;
    const std::function<void()> close = dismiss;
    const QUrl folder = folderURL;
    const QString name = folderName;
    // A handler that dismisses, then acts while its pane lives.
    const auto acting = [close, pane](std::function<void(BrowserState &)> act) {
        // close() runs before the test, so a pane that goes away during the closing is noticed and
        // the action is dropped.
        return [close, pane, act = std::move(act)] {
            close();
            if (pane)
                act(*pane);
        };
    };
    // By value throughout: the submenus build their items long after this constructor.
    const auto row = [acting](const char *id, QString title, const char *symbol, std::function<void(BrowserState &)> act) {
        return Action::make(QString::fromLatin1(id), std::move(title), QString::fromLatin1(symbol), acting(std::move(act)));
    };
    const auto withShortcut = [window](Action action, CommandID command) { return Action::forCommand(std::move(action), command, window); };
    const auto newFolderRow = [row, withShortcut](const char *id) {
        return withShortcut(row(id, tr("New Folder"), "folder.badge.plus", [](BrowserState &pane) { pane.newFolder(); }),
                            CommandID::newFolder);
    };
    const auto newFileRow = [row, withShortcut](const char *id) {
        return withShortcut(row(id, tr("New File"), "doc.badge.plus", [](BrowserState &pane) { pane.newEmptyFile(); }),
                            CommandID::newFile);
    };
    // The folder is fixed when the menu is built: a pane that has moved on since still pastes into
    // the folder the menu was opened for. New Folder and New File, in contrast, leave the place to
    // the pane.
    const std::function<void(BrowserState &)> pasteHere = [folder](BrowserState &pane) { paste(&pane, folder); };

    // The bar.
    const auto button = [&](QuickAction::Kind kind, QString title, const char *symbol, std::function<void()> handler) {
        QuickAction quick;
        quick.id = kind;
        quick.title = std::move(title);
        quick.symbol = QString::fromLatin1(symbol);
        quick.handler = std::move(handler);
        quickActions << quick;
    };
    if (!isVirtual) {
        // Its own handler does nothing, since the work is done by the submenu rows set on the next
        // line. last() relies on button() having just appended this entry.
        button(QuickAction::Kind::new_, tr("New"), "plus", [] {});
        quickActions.last().submenuItems = [newFolderRow, newFileRow] {
            // Ids differ from those of the create section, which offers the same two rows as
            // "new-folder" and "new-file".
            return QList<Row::SubmenuItem>{newFolderRow("new-quick-folder"), newFileRow("new-quick-file")};
        };
        button(QuickAction::Kind::paste, tr("Paste"), "document.on.clipboard", acting(pasteHere));
    }
    // Reload and Search stand outside the test above, so pages and saved searches have them too.
    button(QuickAction::Kind::refresh, tr("Reload"), "arrow.clockwise", acting([](BrowserState &pane) { pane.reload(); }));
    button(QuickAction::Kind::search, tr("Search"), "magnifyingglass",
           acting([](BrowserState &pane) { pane.bumpSearchFocusToken(); }));

    // View and sort.
    Row::Submenu view;
    view.id = QStringLiteral("view-mode");
    view.title = tr("View");
    view.symbol = QStringLiteral("rectangle.grid.2x2");
    view.buildItems = [row, pane] {
        QList<Row::SubmenuItem> items;
        for (const auto &[mode, title, symbol] : {std::tuple{ViewMode::grid, tr("as Icons"), "square.grid.2x2"},
                                                  std::tuple{ViewMode::list, tr("as List"), "list.bullet"}}) {
            // Built with an empty id because row() takes a literal; the real id is put together
            // from the mode on the next line.
            Action item = row("", title, symbol, [mode](BrowserState &pane) { pane.chooseViewMode(mode); });
            item.id = QStringLiteral("view-mode-") + rawValue(mode);
            // Always set, even to false: an empty value would say that the row is no choice at
            // all. A pane that is gone leaves both rows unchecked.
            item.checked = pane && pane->viewMode() == mode;
            if (*item.checked)
                item.shortcut = kCheck;
            items << item;
        }
        return items;
    };
    // The prefix keeps the ids of the two sort submenus apart, as both list the same keys.
    const auto sortRow = [row](SortKey key, const QString &prefix, std::function<void(BrowserState &)> act) {
        Action item = row("", title(key), "", std::move(act));
        item.id = prefix + rawValue(key);
        item.symbol = sortSymbol(key);
        return item;
    };
    Row::Submenu sortBy;
    sortBy.id = QStringLiteral("sort-by");
    sortBy.title = tr("Sort By");
    sortBy.symbol = QStringLiteral("arrow.up.arrow.down");
    sortBy.buildItems = [sortRow, pane] {
        QList<Row::SubmenuItem> items;
        for (const SortKey key : SortKeys::folderCases()) {
            Action item = sortRow(key, QStringLiteral("sort-"), [key](BrowserState &pane) { pane.chooseSort(key); });
            item.checked = pane && pane->sortKey() == key;
            // checked is true only with a live pane, so pane can be dereferenced here. Sorted by
            // size, descending, the size row carries a down arrow and the others nothing.
            if (*item.checked)
                item.shortcut = pane->sortAscending() ? kUp : kDown;
            items << item;
        }
        return items;
    };
    Row::Submenu thenBy;
    thenBy.id = QStringLiteral("then-by");
    thenBy.title = tr("Then By", "Sort menu: submenu for the second sort key that orders ties");
    thenBy.symbol = QStringLiteral("arrow.turn.down.right");
    thenBy.buildItems = [row, sortRow, pane] {
        QList<Row::SubmenuItem> items;
        Action none = row("then-none", tr("None", "Then By submenu: no second sort key"), "minus", [](BrowserState &pane) {
            // The key is cleared only when there is one, but the sort is remembered in either
            // case.
            if (pane.secondarySortKey())
                pane.setSecondarySortKey(std::nullopt);
            pane.rememberSort();
        });
        // Stands for the absence of a second key, so exactly this row or one of the keys below is
        // normally marked.
        none.checked = pane && !pane->secondarySortKey();
        if (*none.checked)
            none.shortcut = kCheck;
        items << none << Row::Separator{QStringLiteral("then-divider")};
        for (const SortKey key : SortKeys::folderCases()) {
            // Ties under the first key are equal in it, so sorting by it again would order
            // nothing. With the pane sorted by name, the list has no name row.
            if (pane && pane->sortKey() == key)
                continue;
            Action item = sortRow(key, QStringLiteral("then-"), [key](BrowserState &pane) { pane.chooseSecondarySort(key); });
            item.checked = pane && pane->secondarySortKey() == key;
            if (*item.checked)
                item.shortcut = pane->secondarySortAscending() ? kUp : kDown;
            items << item;
        }
        return items;
    };
    Action keepFolders = row("keep-folders-on-top", tr("Keep Folders on Top", "Command title: list folders before files whatever the sort"),
                             "folder", [](BrowserState &pane) { pane.toggleKeepFoldersOnTop(); });
    // A top-level row, so its mark is fixed when the menu is built, unlike the marks in the
    // submenus.
    keepFolders.checked = paneState->keepFoldersOnTop();
    if (*keepFolders.checked)
        keepFolders.shortcut = kCheck;
    // Added for every location, virtual ones included.
    viewSection << Row{view} << Row{sortBy} << Row{thenBy} << Row{keepFolders};

    // Creating.
    if (!isVirtual) {
        // Paste shares its action with the button in the bar, but only this row carries the
        // command's shortcut.
        createSection << Row{newFolderRow("new-folder")} << Row{newFileRow("new-file")}
                      << Row{withShortcut(row("paste-row", tr("Paste"), "document.on.clipboard", pasteHere), CommandID::paste)};
    }

    // Utilities.
    if (isTrash) {
        Action empty = withShortcut(row("empty-trash", tr("Empty Trash", "Folder menu in the Trash: delete everything in it"), "trash",
                                        [](BrowserState &pane) {
                                            // Asked again when the row is chosen, as the Trash may
                                            // have been emptied since the menu was built.
                                            if (pane.items().isEmpty()) {
                                                platform::beep();
                                                return;
                                            }
                                            // The task is already running when it is returned;
                                            // letting the handle go does not stop it.
                                            QCoro::Task<> emptying = emptyTrash(true, &pane);
                                            Q_UNUSED(emptying);
                                        }),
                                    CommandID::emptyTrash);
        // An empty Trash keeps the row in its standard look, and choosing it then beeps.
        if (!paneState->items().isEmpty())
            empty.role = Action::Role::destructive;
        utilitySection << Row{empty};
    }
    if (!isVirtual && !isCloud) {
        utilitySection << Row{Action::forOffer(row("organize-folder", tr("Organize This Folder…", "Folder menu: sort this folder's files into subfolders"),
                                  "square.grid.3x1.folder.badge.plus", [appPointer, folder](BrowserState &pane) {
                                      // Two lifetimes matter here: acting() has checked the pane,
                                      // and this checks the window that is to open the sheet.
                                      if (!appPointer)
                                          return;
                                      WindowActions::OrganizeRequest request;
                                      request.id = QUuid::createUuid();
                                      request.items = pane.items();
                                      request.parent = folder;
                                      request.state = &pane;
                                      // Always the organize tab, whereas the gear's
                                      // FolderActions::organize() opens the rules tab when a rule
                                      // applies.
                                      request.initialTab = WindowActions::OrganizeRequest::Tab::organize;
                                      appPointer->setPendingOrganize(request);
                                  }), Offer::organize)};
    }
    if (!isVirtual && embeddedTerminal && !isRemote) {
        // Used for the title only. Without a slot the panel counts as hidden and the row reads
        // "Show Terminal Panel".
        const PaneSlot *slot = slotOf(window, paneState);
        const bool shown = slot && slot->terminal().isVisible;
        const QString title = shown ? tr("Hide Terminal Panel", "Folder menu: hide the embedded terminal panel")
                                    : tr("Show Terminal Panel", "Folder menu: show the embedded terminal panel");
        utilitySection << Row{withShortcut(row("toggle-embedded-terminal", title, "square.bottomthird.inset.filled",
                                               [appPointer](BrowserState &pane) {
                                                   // Looks the slot up afresh and flips what it finds,
                                                   // as panes and panel may have changed since the
                                                   // title was chosen.
                                                   if (PaneSlot *slot = slotOf(appPointer, &pane)) {
                                                       TerminalDock dock = slot->terminal();
                                                       dock.isVisible = !dock.isVisible;
                                                       const WindowMotion::Scope moving;
                                                       slot->setTerminal(dock);
                                                   }
                                               }),
                                           CommandID::toggleTerminal)};
    }
    // Hangs on the menuActions setting, while the panel row above hangs on embeddedTerminal, so
    // either can show without the other.
    if (menuActions && !isVirtual && !isCloud && !isRemote) {
        utilitySection << Row{row("open-terminal", tr("Open in Terminal"), "terminal",
                                  [folder](BrowserState &) { FileOperations::openInTerminal(folder); })};
    }
    if (!isVirtual) {
        const QString path = folder.isLocalFile() ? platform::localPathOrEmpty(folder) : folder.path();
        utilitySection << Row{row("copy-folder-path", tr("Copy Path"), "document.on.clipboard",
                                  [path](BrowserState &) { FileContextMenuModel::copyText(path); })};
        // The folder's own Get Info, never the selection's: its window, but not its key.
        Action info = row("folder-properties", tr("Get Info"), "info.circle", [folder, name](BrowserState &) { showFolderInfo(folder, name); });
        // Greyed while the command is not ready in this window, the row staying in its place.
        info.enabled = isReady(CommandID::getInfo, window);
        utilitySection << Row{info};
    }
}

} // namespace wf
