#include "sidebar/widgets/SidebarRowMenus.h"

#include "app/AppState.h"
#include "model/locations/LocationPredicates.h"
#include "platform/Paths.h"
#include "remote/widgets/ServerRowMenu.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SmartFoldersService.h"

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

} // namespace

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
    if (menu->actions().isEmpty())
        return nullptr;
    return menu;
}

} // namespace wf
