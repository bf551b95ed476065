/*
 * Fills the toolbar's More menu from the state of the pane, the window, the shelf and the toolbar
 * layout at that moment. fillMenu() collects these facts, MoreMenuContent turns them into rows,
 * and the loop makes a separator, a submenu or an action of each. What an action does is chosen
 * here, by the row's kind and, for a toolbar item, by the item. Handlers that need the pane or
 * window hold guarded pointers, as either can go before a row is triggered.
 */
#include "window/widgets/MoreMenuButton.h"

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "browser/BrowserState.h"
#include "browser/PaneLayout.h"
#include "drawer/ShelfService.h"
#include "model/SortKey.h"
#include "operations/FileOperations.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"
#include "window/MoreMenuContent.h"
#include "window/PaneLayoutGlyph.h"
#include "window/ToolbarLayoutStore.h"
#include "window/widgets/MiniBarButton.h"
#include "window/widgets/PaneLayoutPickerButton.h"
#include "window/widgets/SortMenuItems.h"
#include "window/widgets/ToolbarRoundButtons.h"
#include "window/widgets/ToolbarUtilityIcon.h"
#include "ui/WindowMotion.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

using Item = ToolbarItemID;

/// The Pane Layout submenu: the twelve layouts, a check on the window's own.
void fillLayouts(QMenu *menu, QWidget *button, AppState *app)
{
    QPointer<AppState> window(app);
    QPointer<QWidget> from(button);
    for (const PaneLayout layout : allCases<PaneLayout>()) {
        QAction *row = menu->addAction(PaneLayoutGlyph::menuImage(layout), paneLayouts::title(layout));
        row->setCheckable(true);
        row->setChecked(app && app->paneLayout() == layout);
        QObject::connect(row, &QAction::triggered, menu, [window, from, layout] {
            if (!window)
                return;
            // As the picker does: the panes cross-fade into the new arrangement.
            PaneLayoutPickerButton::crossFadePanes(from, [window, layout] {
                // Checked again, since crossFadePanes() receives the change as a callable and the
                // window may have gone by the time it runs.
                if (window)
                    window->setPaneLayout(layout);
            });
        });
    }
}

} // namespace

MoreMenuButton::MoreMenuButton(BrowserState *state, AppState *app, QWidget *parent)
    : CapsuleIconButton(QStringLiteral("ellipsis"), parent)
    , m_state(state)
    , m_app(app)
{
    setObjectName(QStringLiteral("toolbar.more"));
    //: Toolbar button that opens the menu of hidden items and folder actions
    setToolTip(tr("More"));
    setAccessibleName(tr("More"));
    m_menu = attachButtonMenu(this, [this](QMenu *menu) { fillMenu(menu); });
}

void MoreMenuButton::fillMenu(QMenu *menu)
{
    menu->clear();
    BrowserState *state = m_state.data();
    // Fixed for this opening: the file manager, terminal and copy rows use this URL even if the
    // pane moves on, while reload acts on wherever the pane then is. Without a pane the URL is
    // empty and both offers below are false.
    const QUrl url = state ? state->currentURL() : QUrl();
    MoreMenuContent::Facts facts;
    facts.hidden = ToolbarLayoutStore::shared().hiddenItems();
    facts.look = ToolbarUtilityIcon::factsOf(state, m_app);
    facts.shelfCount = int(ShelfService::shared().items().size());
    facts.offersFileManager = state && FolderMenuRules::offersFileManager(url);
    facts.offersTerminal = state && FolderMenuRules::offersTerminal(url);

    QPointer<BrowserState> pane(state);
    QPointer<AppState> window(m_app);
    for (const MoreMenuRow &row : MoreMenuContent::rows(facts)) {
        if (row.kind == MoreMenuRow::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        const QIcon icon = row.symbol.isEmpty() ? QIcon() : MiniBarGlyph::menuIcon(row.symbol);
        if (row.submenu) {
            QMenu *sub = menu->addMenu(icon, row.title);
            sub->setEnabled(row.enabled);
            // Sort and filter are named; any other submenu row gets the pane layouts, so a new
            // kind of submenu needs its own branch before the last.
            if (row.item == Item::sort)
                SortMenuItems::fill(sub, state, SortKeys::folderCases());
            else if (row.item == Item::filter)
                fillKindFilterMenu(sub, state);
            else
                fillLayouts(sub, this, m_app);
            continue;
        }
        QAction *action = menu->addAction(icon, row.title);
        action->setEnabled(row.enabled);
        // Each kind that reaches the switch has to set this: triggering a row with an empty
        // std::function would throw std::bad_function_call.
        std::function<void()> act;
        switch (row.kind) {
        case MoreMenuRow::Kind::reload:
            act = [pane] {
                if (pane)
                    pane->reload();
            };
            break;
        case MoreMenuRow::Kind::showInFileManager:
            act = [url] { FileManagerReveal::showItems({url}); };
            break;
        case MoreMenuRow::Kind::openTerminal:
            act = [url] { FileOperations::openInTerminal(url); };
            break;
        case MoreMenuRow::Kind::copyPath:
            act = [url] { QGuiApplication::clipboard()->setText(FolderMenuRules::copyablePath(url)); };
            break;
        case MoreMenuRow::Kind::item:
            // The item is copied because `row` refers into the list made for this loop, which is
            // gone when the action is triggered.
            act = [pane, window, item = row.item] {
                switch (item) {
                case Item::share:
                    ToolbarUtilityIcon::shareSelection(pane);
                    return;
                case Item::preview:
                    if (pane) {
                        // Lives until the closing brace, so the preview changes inside the scope.
                        const WindowMotion::Scope moving;
                        pane->setShowPreview(!pane->showPreview());
                    }
                    return;
                case Item::compare:
                    if (window)
                        window->toggleComparison();
                    return;
                case Item::shelf:
                    // The rail's own edge transition animates the change.
                    ShelfService::shared().setExpanded(!ShelfService::shared().isExpanded());
                    return;
                default:
                    // Items without a case above go through their command; one that has none does
                    // nothing.
                    if (const std::optional<CommandID> id = command(item))
                        CommandContext(window).perform(*id);
                    return;
                }
            };
            break;
        // Already handled at the top of the loop; listed to complete the switch.
        case MoreMenuRow::Kind::separator:
            break;
        }
        connect(action, &QAction::triggered, menu, act);
    }
}

} // namespace wf
