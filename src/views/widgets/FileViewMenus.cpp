/*
 * Shows a pane's item and folder menus in the one shared context-menu panel and yields the
 * selection pill's actions while that panel is hidden. Unless the caller passes a point, a menu
 * opens at one held point shared by the whole program, with the pointer as fallback; MenuPoint
 * sets that point for its own lifetime.
 */
#include "views/widgets/FileViewMenus.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "settings/ActionPillSetting.h"
#include "window/FileContextMenuModel.h"
#include "window/FolderContextMenuModel.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtGui/QCursor>

#include <utility>

namespace wf::FileViewMenus {

namespace {

AppState *windowOf(BrowserState *state)
{
    return state ? qobject_cast<AppState *>(state->host()) : nullptr;
}

std::optional<QPoint> &heldPoint()
{
    static std::optional<QPoint> point;
    return point;
}

QPoint menuPoint()
{
    return heldPoint().value_or(QCursor::pos());
}

} // namespace

// The exchange stores the new point and keeps the previous one, so nested guards hand back the
// outer point as long as they end in reverse order.
MenuPoint::MenuPoint(QPoint at)
    : m_before(std::exchange(heldPoint(), at))
{
}

MenuPoint::~MenuPoint()
{
    heldPoint() = m_before;
}

void showItemMenu(BrowserState *state, const FileItem &item)
{
    if (!state)
        return;
    // A click inside a selection of several items keeps all of them; the selection is settled
    // before the menu model is built.
    if (!state->selection().contains(item.url))
        state->setSelection({item.url});
    showItemMenuAt(state, item, menuPoint());
}

void showItemMenuAt(BrowserState *state, const FileItem &item, QPoint at)
{
    if (!state)
        return;
    ContextMenuPanel::shared().show(FileContextMenuModel(item, state, windowOf(state), FileContextMenuModel::windowOpener(),
                                                         [] { ContextMenuPanel::shared().dismiss(); }),
                                    at);
}

void showFolderMenu(BrowserState *state)
{
    if (!state)
        return;
    FolderContextMenuModel menu{state, windowOf(state), [] { ContextMenuPanel::shared().dismiss(); }};
    ContextMenuPanel::shared().show(menu, menuPoint());
}

std::optional<QList<SelectionPillAction>> pillActions(BrowserState *state)
{
    if (!actionPillEnabled())
        return std::nullopt;
    // The panel pointer is tested first because it can be null.
    if (const QWidget *panel = ContextMenuPanel::shared().panel(); panel && panel->isVisible())
        return std::nullopt;
    return SelectionActionPill::buildActions(state, windowOf(state));
}

} // namespace wf::FileViewMenus
