#include "window/widgets/FolderAncestorMenu.h"

#include "browser/BrowserState.h"
#include "model/icons/FileIcons.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"

#include <QtGui/QCursor>
#include <QtWidgets/QMenu>

#include <memory>

namespace wf {

namespace {

std::unique_ptr<FolderAncestorMenu> &kept()
{
    static std::unique_ptr<FolderAncestorMenu> menu;
    return menu;
}

} // namespace

QIcon FolderAncestorMenu::icon(const QUrl &url)
{
    const QUrl key = platform::canonicalUrl(url);
    if (const std::optional<IconImage> cached = FileIcons::cachedIcon(key))
        return cached->toIcon();
    const FileIcons::MadeIcon made = FileIcons::makeIcon(key, false, std::nullopt);
    if (made.cacheable)
        FileIcons::storeIcon(made.icon, key);
    return made.icon.toIcon();
}

QString FolderAncestorMenu::title(const QUrl &url)
{
    const QString name = localizedName(url);
    if (!name.isEmpty())
        return name;
    return platform::displayText(platform::lastPathComponent(platform::urlPath(url)));
}

FolderAncestorMenu::FolderAncestorMenu(const QList<QUrl> &folders, BrowserState *state)
    : m_state(state)
    , m_menu(new QMenu)
{
    m_menu->setObjectName(QStringLiteral("folderAncestorMenu"));
    for (const QUrl &url : folders) {
        QAction *item = m_menu->addAction(icon(url), title(url));
        connect(item, &QAction::triggered, this, [this, url] { pick(url); });
    }
}

void FolderAncestorMenu::popUp(const QList<QUrl> &folders, BrowserState *state)
{
    std::unique_ptr<FolderAncestorMenu> &slot = kept();
    if (slot) {
        // The old menu may be the one whose item runs this; let it finish first.
        slot->m_menu->deleteLater();
        slot.release()->deleteLater();
    }
    slot.reset(new FolderAncestorMenu(folders, state));
    if (!folders.isEmpty())
        slot->m_menu->popup(QCursor::pos());
}

QMenu *FolderAncestorMenu::current()
{
    return kept() ? kept()->m_menu : nullptr;
}

void FolderAncestorMenu::pick(const QUrl &url)
{
    if (m_state)
        m_state->navigate(url, true, false);
}

} // namespace wf
