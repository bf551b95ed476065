// The selection pill's actions with their runs: what each button of each kind of place does.
// Which buttons a place gets is the core's (window/SelectionActionPill.cpp).

#include "window/SelectionActionPill.h"

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "operations/DevicePhotos.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/SharePicker.h"
#include "operations/PutBack.h"
#include "platform/Beep.h"
#include "operations/RemoteOperations.h"
#include "window/FileContextMenuModel.h"
#include "window/PillLayoutStore.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

using Behaviour = SelectionActionPill::Behaviour;

SelectionActionPill::ActionsSource &actionsSource()
{
    static SelectionActionPill::ActionsSource source;
    return source;
}

QList<QUrl> urlsOf(const QList<FileItem> &items)
{
    QList<QUrl> urls;
    urls.reserve(items.size());
    for (const FileItem &item : items)
        urls << item.url;
    return urls;
}

/// Runs `work` at the next turn of the GUI thread, so that what it shows comes after the press
/// that asked for it has been handled; the work holds the pane weakly and checks it after each
/// wait.
template<typename Work>
void later(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

/// Puts the items back, sounds the refusal when none came back, and reloads the pane in every
/// case while it lives.
QCoro::Task<> putBackAndReload(QList<QUrl> urls, QPointer<BrowserState> pane)
{
    QCoro::Task<int> putting = putBack(std::move(urls), pane ? pane->keyWindowUndoManager() : nullptr);
    const int cameBack = co_await std::move(putting);
    if (cameBack == 0)
        platform::beep();
    if (pane)
        pane->reload();
}

/// The file menu of the first selected item as the view shows it, opened where the pointer is
/// now, at the next turn; nothing without a selection.
void showMoreMenu(const QPointer<BrowserState> &pane, const QPointer<AppState> &window)
{
    if (!pane)
        return;
    const QList<FileItem> selected = pane->selectedItems();
    if (selected.isEmpty())
        return;
    // The menu opens at the pointer, not at the pill, read at the press.
    const QPoint at = QCursor::pos();
    FileContextMenuModel menu(selected.first(), pane, window, FileContextMenuModel::windowOpener(),
                              [] { ContextMenuPanel::shared().dismiss(); });
    QTimer::singleShot(0, QCoreApplication::instance(), [menu = std::move(menu), pane, at] {
        if (pane)
            ContextMenuPanel::shared().show(menu, at);
    });
}

std::function<void()> runOf(const SelectionActionPill::Entry &entry, QPointer<BrowserState> pane, QPointer<AppState> window)
{
    const auto selected = [pane] { return pane ? pane->selectedItems() : QList<FileItem>(); };
    switch (entry.behaviour) {
    case Behaviour::command:
        return [window, command = entry.command] {
            if (command)
                CommandContext(window).perform(*command);
        };
    case Behaviour::putBack:
        return [pane, selected] {
            const QList<QUrl> urls = urlsOf(selected());
            later([urls, pane] { putBackAndReload(urls, pane); });
        };
    case Behaviour::deleteForGood:
        return [pane, selected] { FileContextMenuModel::confirmAndDeleteImmediately(urlsOf(selected()), pane); };
    case Behaviour::deviceDownload:
        return [pane, selected] {
            const QList<FileItem> items = selected();
            if (items.isEmpty()) {
                platform::beep();
                return;
            }
            later([items, pane] { copyDeviceItemsToDownloads(items, pane); });
        };
    case Behaviour::deviceShelf:
        return [selected] {
            const QList<FileItem> items = selected();
            if (items.isEmpty()) {
                platform::beep();
                return;
            }
            later([items] { addDeviceItemsToShelf(items); });
        };
    case Behaviour::deviceDelete:
        return [pane, selected] { deleteDevicePhotos(selected(), pane); };
    case Behaviour::remoteOpen:
        return [pane, selected] {
            const QList<FileItem> items = selected();
            if (!items.isEmpty())
                RemoteOperations::openIfRemote(items.first(), pane);
        };
    case Behaviour::remoteDownload:
        return [selected] {
            // One download per file; a folder has no single download and is left out quietly.
            for (const FileItem &item : selected()) {
                if (!item.isDirectory)
                    later([item] { RemoteOperations::downloadToDownloads(item); });
            }
        };
    case Behaviour::remoteRename:
        return [pane, selected] {
            const QList<FileItem> items = selected();
            if (items.size() != 1 || !pane) {
                platform::beep();
                return;
            }
            pane->setRenamingURL(items.first().url);
        };
    case Behaviour::remoteDelete:
        return [pane, selected] {
            const QList<FileItem> items = selected();
            if (items.isEmpty())
                return;
            // Not confirmed: the server side asks first, since a server has no Trash.
            later([items, pane] { RemoteOperations::deleteItems(items, false, pane); });
        };
    case Behaviour::share:
        return [selected] { SharePicker::show(urlsOf(selected())); };
    case Behaviour::shelf:
        return [selected] { ShelfService::shared().add(urlsOf(selected())); };
    case Behaviour::more:
        return [pane, window] { showMoreMenu(pane, window); };
    }
    return {};
}

} // namespace

void SelectionActionPill::setActionsSourceForTesting(ActionsSource source)
{
    actionsSource() = std::move(source);
}

std::optional<QList<SelectionPillAction>> SelectionActionPill::buildActions(BrowserState *state, WindowActions *app)
{
    if (actionsSource())
        return actionsSource()(state, app);
    if (!state)
        return std::nullopt;
    const QPointer<BrowserState> pane(state);
    // The commands carry out against the app's window state, which the pill's core knows only
    // by its actions.
    const QPointer<AppState> window(qobject_cast<AppState *>(app));
    QList<SelectionPillAction> actions;
    for (const Entry &entry : entries(context(state->currentURL()), PillLayoutStore::shared().visibleItems())) {
        SelectionPillAction action = entry.action;
        action.run = runOf(entry, pane, window);
        action.isReady = [entry, window] { return isReady(entry, window); };
        actions << action;
    }
    return actions;
}

} // namespace wf
