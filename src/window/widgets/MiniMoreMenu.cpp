/*
 * Fills the More menu from scratch for one window and one pane. Items that act on the window or
 * pane hold guarded pointers and do nothing once their target is gone, while the folder items keep
 * a copy of the URL. Enabled states and titles are worked out during the fill, so the caller has
 * to run it before each opening.
 */
#include "window/widgets/MiniMoreMenu.h"

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "model/SortKey.h"
#include "operations/FileOperations.h"
#include "views/SymbolPixmap.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"
#include "window/widgets/MiniBarButton.h"
#include "window/widgets/SortMenuItems.h"
#include "ui/WindowMotion.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

QIcon menuSymbol(const QString &symbol)
{
    return MiniBarGlyph::menuIcon(symbol);
}

} // namespace

void MiniMoreMenu::fill(QMenu *menu, AppState *app, BrowserState *state)
{
    // Removes the items of the last opening, which would otherwise pile up. Without a state the
    // menu then stays empty.
    menu->clear();
    if (!state)
        return;
    QPointer<AppState> window(app);
    QPointer<BrowserState> pane(state);
    // Copied once, so Show in File Manager, Open Terminal Here and Copy Path keep to the folder
    // shown at filling time, even if the pane moves on before the click.
    const QUrl url = state->currentURL();
    // A command's item, greyed where the window's own would be.
    const auto commandItem = [menu, window](const QString &symbol, const QString &title, CommandID id) {
        QAction *action = menu->addAction(menuSymbol(symbol), title);
        // Decided now and not updated while the menu is open. The click builds a new
        // CommandContext, after checking that the window still exists.
        action->setEnabled(CommandContext(window).isEnabled(id));
        QObject::connect(action, &QAction::triggered, menu, [window, id] {
            if (window)
                CommandContext(window).perform(id);
        });
    };

    QObject::connect(menu->addAction(menuSymbol(QStringLiteral("arrow.clockwise")), QObject::tr("Reload")), &QAction::triggered,
                     menu, [pane] {
                         if (pane)
                             pane->reload();
                     });
    commandItem(QStringLiteral("info.circle"), QObject::tr("Get Info"), CommandID::getInfo);
    menu->addSeparator();
    SortMenuItems::fill(menu->addMenu(QObject::tr("Sort By")), state, SortKeys::folderCases());
    commandItem(QStringLiteral("eye"), QObject::tr("Show Hidden Files"), CommandID::toggleHiddenFiles);
    menu->addSeparator();
    // This item and the terminal one are left out, not greyed, where the rules do not offer them.
    // Copy Path is added in every case, so the group between the separators is never empty.
    if (FolderMenuRules::offersFileManager(url)) {
        QAction *reveal = menu->addAction(menuSymbol(QStringLiteral("arrow.up.forward.app")), QObject::tr("Show in File Manager"));
        QObject::connect(reveal, &QAction::triggered, menu, [url] { FileManagerReveal::showItems({url}); });
    }
    if (FolderMenuRules::offersTerminal(url)) {
        QAction *terminal = menu->addAction(menuSymbol(QStringLiteral("terminal")), QObject::tr("Open Terminal Here"));
        QObject::connect(terminal, &QAction::triggered, menu, [url] { FileOperations::openInTerminal(url); });
    }
    QAction *copyPath = menu->addAction(menuSymbol(QStringLiteral("doc.on.clipboard")), QObject::tr("Copy Path"));
    QObject::connect(copyPath, &QAction::triggered, menu, [url] {
        QGuiApplication::clipboard()->setText(FolderMenuRules::copyablePath(url));
    });
    menu->addSeparator();
    // Without a window this counts as hidden, so the item reads Show Sidebar When Wider and a
    // click on it does nothing.
    const bool sidebar = app && app->sidebarVisible();
    QAction *sidebarItem = menu->addAction(menuSymbol(QStringLiteral("sidebar.left")),
                                           sidebar ? QObject::tr("Hide Sidebar When Wider") : QObject::tr("Show Sidebar When Wider"));
    QObject::connect(sidebarItem, &QAction::triggered, menu, [window] {
        if (window) {
            // Has to be alive during the call below; it ends with this block.
            const WindowMotion::Scope moving;
            // Reads the visibility again instead of using the value from the fill, so the click
            // flips whatever holds at that moment.
            window->setSidebarVisible(!window->sidebarVisible());
        }
    });
}

} // namespace wf
