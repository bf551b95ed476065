#include "sidebar/widgets/SidebarRowMenus.h"

#include "app/AppState.h"
#include "model/locations/LocationPredicates.h"
#include "platform/Paths.h"
#include "remote/widgets/ServerRowMenu.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SmartFoldersService.h"
#include "sidebar/widgets/SidebarRailView.h"
#include "sidebar/widgets/SidebarView.h"
#include "model/locations/LocationNames.h"
#include "operations/FileOperations.h"
#include "window/FolderContextMenuModel.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

/// The folder a pinned URL stands for, or none: a link followed, except on a network mount,
/// where the folder test touches nothing.
std::optional<QUrl> pinnedFolder(const QUrl &url)
{
    QString target = platform::localPathOrEmpty(url);
    if (target.isEmpty())
        return std::nullopt;
    if (!isRemoteOrNetworkMount(url))
        target = platform::resolvingSymlinks(target);
    if (pathKindWithoutBlocking(target) != PathKindWithoutBlocking::Folder)
        return std::nullopt;
    return platform::fileUrl(target);
}

/// Rows whose menus come from elsewhere, or that stand for no place of this computer.
bool hasOwnMenu(const SidebarItem &item)
{
    for (const char *prefix : {"pin:", "smart:", "server:", "device:"}) {
        if (item.id.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

bool isAppPage(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path && (platform::canonicalPath(*path) + u'/').startsWith(QLatin1String(kVirtualPagePrefix));
}

} // namespace

std::optional<QUrl> sidebarRowNewTabLocation(const SidebarItem &item)
{
    if (item.id.startsWith(QLatin1String("pin:")))
        return pinnedFolder(item.url);
    if (hasOwnMenu(item) || !item.url.isLocalFile())
        return std::nullopt;
    if (isAppPage(item.url))
        return item.url;
    const QString path = platform::localPathOrEmpty(item.url);
    if (path.isEmpty() || pathKindWithoutBlocking(path) != PathKindWithoutBlocking::Folder)
        return std::nullopt;
    return item.url;
}

void PlaceRowActions::addActions(QMenu &menu, const SidebarItem &item, AppState &app)
{
    if (hasOwnMenu(item))
        return;
    const std::optional<QUrl> location = sidebarRowNewTabLocation(item);
    if (!location)
        return;
    const QPointer<AppState> window(&app);
    const SidebarItem row = item;
    const QUrl url = *location;
    menu.addAction(QObject::tr("Open"), &menu, [window, row] {
        if (window)
            row.open(*window);
    });
    menu.addAction(QObject::tr("Open in New Tab"), &menu, [window, url] {
        if (window)
            window->addTab(url);
    });
    if (!isAppPage(url)) {
        const QString path = platform::localPathOrEmpty(url);
        menu.addAction(QObject::tr("Copy Path"), &menu, [path] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(platform::displayText(path));
        });
        const QString name = item.name;
        menu.addAction(QObject::tr("Get Info"), &menu, [url, name] { FolderContextMenuModel::showFolderInfo(url, name); });
    }
    if (item.canEject) {
        menu.addSeparator();
        menu.addAction(QObject::tr("Eject"), &menu, [url] { FileOperations::ejectQuietly(url); });
    }
}

void FavoriteRowActions::addActions(QMenu &menu, const SidebarItem &item, AppState &app)
{
    if (!item.id.startsWith(QLatin1String("pin:")))
        return;
    const QUrl url = item.url;
    if (pinnedFolder(url)) {
        const QPointer<AppState> window(&app);
        menu.addAction(QObject::tr("Open in New Tab"), &menu, [window, url] {
            // Looked at again: the folder may have gone since the menu opened.
            if (const std::optional<QUrl> folder = pinnedFolder(url); folder && window)
                window->addTab(*folder);
        });
    }
    menu.addAction(QObject::tr("Remove from Favorites"), &menu, [url] { PinnedItemsService::shared().unpin(url); });
}

void SmartFolderRowMenu::addActions(QMenu &menu, const QUrl &url)
{
    const std::optional<SmartFolder> folder = SmartFoldersService::shared().folder(url);
    if (!folder)
        return;
    const QString id = folder->id;
    menu.addAction(QObject::tr("Delete Saved Search"), &menu, [id] { SmartFoldersService::shared().remove(id); });
}

std::unique_ptr<QMenu> sidebarRowMenu(const SidebarItem &item, AppState &app, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    SmartFolderRowMenu::addActions(*menu, item.url);
    FavoriteRowActions::addActions(*menu, item, app);
    ServerRowMenu::addActions(*menu, item, app);
    PlaceRowActions::addActions(*menu, item, app);
    if (menu->actions().isEmpty())
        return nullptr;
    // A screen reader announces the menu by the row it belongs to.
    menu->setTitle(item.name);
    menu->setAccessibleName(item.name);
    return menu;
}

void execSidebarMenu(std::unique_ptr<QMenu> menu, const QPoint &globalPos)
{
    const QPointer<QMenu> shown = menu.release();
    shown->exec(globalPos);
    delete shown.data();
}

QWidget *sidebarMenuParent(QWidget *row)
{
    for (QWidget *widget = row; widget; widget = widget->parentWidget()) {
        if (qobject_cast<SidebarView *>(widget) || qobject_cast<SidebarRailView *>(widget))
            return widget;
    }
    return row;
}

} // namespace wf
