#include "window/widgets/WindowFocusCycle.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "inspect/widgets/FloatingInspector.h"
#include "inspect/widgets/PreviewPanel.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "sidebar/widgets/SidebarKeyboard.h"
#include "sidebar/widgets/SidebarRailView.h"
#include "sidebar/widgets/SidebarView.h"
#include "ui/widgets/PartMotion.h"
#include "views/widgets/PaneFileView.h"
#include "window/FocusOrder.h"
#include "window/PaneSlot.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/CompactInfoBar.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/EdgeTransition.h"
#include "window/widgets/PaneView.h"

#include <QtWidgets/QApplication>

#include <algorithm>
#include <optional>

namespace wf {

namespace {

/// The part a widget lies in: its rank in the walk, and its pane.
struct Place {
    int rank = 0;
    PaneView *pane = nullptr; ///< the pane it lies in, if any
};

constexpr int kSidebarRank = 0;
constexpr int kAddressRank = 1;
constexpr int kToolbarRank = 2;
constexpr int kFirstPaneRank = 3;
constexpr int kOtherRank = 1 << 20;

/// The position of `pane` among the window's panes; past the known ones when it shows none.
int paneIndex(const ContentView *content, const PaneView *pane)
{
    const AppState *app = content->app();
    const BrowserState *state = pane->state();
    if (app && state) {
        const QList<PaneSlot *> &slots = app->panes();
        for (int i = 0; i < slots.size(); ++i) {
            if (slots.at(i)->browser() == state)
                return i;
        }
    }
    return app ? int(app->panes().size()) : 0;
}

bool isPreview(const QWidget *widget)
{
    return qobject_cast<const PreviewPanel *>(widget) || qobject_cast<const PreviewResizeHandle *>(widget)
        || qobject_cast<const FloatingInspector *>(widget) || qobject_cast<const CompactInfoBar *>(widget);
}

Place placeOf(const ContentView *content, QWidget *widget)
{
    Place place;
    place.rank = kOtherRank;
    bool preview = false;
    for (QWidget *w = widget; w && w != content; w = w->parentWidget()) {
        if (qobject_cast<SidebarView *>(w) || qobject_cast<SidebarRailView *>(w)) {
            place.rank = kSidebarRank;
            return place;
        }
        if (qobject_cast<Breadcrumb *>(w) && content->titleRow() && content->titleRow()->isAncestorOf(w)) {
            place.rank = kAddressRank;
            return place;
        }
        if (w == content->titleRow()) {
            place.rank = kToolbarRank;
            return place;
        }
        if (isPreview(w))
            preview = true;
        if (auto *pane = qobject_cast<PaneView *>(w)) {
            place.pane = pane;
            place.rank = kFirstPaneRank + 2 * paneIndex(content, pane) + (preview ? 1 : 0);
            return place;
        }
    }
    return place;
}

/// Whether some of `widget` shows inside each of its ancestors up to its window.
bool inSight(const QWidget *widget)
{
    QRect shown = widget->rect();
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        shown = shown.translated(w->pos()) & w->parentWidget()->rect();
        if (shown.isEmpty())
            return false;
    }
    return true;
}

/// Whether `widget` lies in a part moving in (shown for the window's state, though maybe not
/// yet in sight) or out (hidden for it, though still drawn); none when it rests.
std::optional<bool> movingPart(const ContentView *content, const QWidget *widget)
{
    for (const QWidget *part = widget; part && part != content; part = part->parentWidget()) {
        if (const PartMotion *motion = PartMotion::of(part))
            return motion->entering();
        const auto *edge = part->findChild<EdgeTransition *>(QString(), Qt::FindDirectChildrenOnly);
        if (edge && (edge->isMoving() || !edge->isShown()))
            return edge->isShown();
    }
    return std::nullopt;
}

/// Whether the walk stops at `widget`.
bool isStop(const ContentView *content, QWidget *widget)
{
    if ((widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !widget->isEnabled() || widget->focusProxy()
        || !widget->isVisibleTo(content->window()) || !content->isAncestorOf(widget))
        return false;
    const std::optional<bool> entering = movingPart(content, widget);
    if (entering == false)
        return false;
    // A stop scrolled out of sight (a crumb of a long trail) is none: Tab shows where it is.
    // One in a part moving in is on its way into sight.
    if (!entering && !inSight(widget))
        return false;
    // A Miller column other than the active one is reached with the arrows.
    if (const auto *view = dynamic_cast<const PaneFileView *>(widget); view && !view->takesPaneKeyboard())
        return false;
    return true;
}

/// A widget of the walk: a stop, or the focus widget wherever it is.
struct Member {
    QWidget *widget = nullptr;
    Place place;
    bool stop = false;
};

/// The stops in walking order (FocusOrder::walkOrder()), the focus widget among them even
/// when it is none.
QList<Member> walk(ContentView *content)
{
    QWidget *window = content->window();
    QWidget *focused = window->focusWidget();
    QList<Member> members;
    QList<FocusOrder::Stop> frames;
    // The chain is the window's: a circle through every widget.
    for (QWidget *widget = window->nextInFocusChain(); widget != window; widget = widget->nextInFocusChain()) {
        const bool stop = isStop(content, widget);
        if (!stop && widget != focused)
            continue;
        const Place place = placeOf(content, widget);
        members.append({widget, place, stop});
        frames.append({place.rank, QRect(widget->mapTo(window, QPoint()), widget->size())});
    }
    QList<Member> ordered;
    for (int index : FocusOrder::walkOrder(frames))
        ordered.append(members.at(index));
    return ordered;
}

void focusInPane(ContentView *content, QWidget *target, PaneView *pane, Qt::FocusReason reason)
{
    target->setFocus(reason);
    if (AppState *app = content->app(); app && pane && pane->state())
        app->focusPaneShowing(pane->state());
}

} // namespace

bool WindowFocusCycle::moveTab(ContentView *content, bool forward)
{
    const QList<Member> order = walk(content);
    const qsizetype stops = std::count_if(order.begin(), order.end(), [](const Member &member) { return member.stop; });
    if (stops == 0)
        return false;
    QWidget *focused = content->window()->focusWidget();
    const auto here = std::find_if(order.begin(), order.end(), [&](const Member &member) { return member.widget == focused; });
    // From outside the walk, Tab starts at the first stop and Shift+Tab at the last.
    qsizetype at = here == order.end() ? (forward ? -1 : order.size()) : here - order.begin();
    const qsizetype count = order.size();
    do
        at = ((forward ? at + 1 : at - 1) % count + count) % count;
    while (!order.at(at).stop);
    const Member &target = order.at(at);
    focusInPane(content, target.widget, target.place.pane, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool WindowFocusCycle::moveBetweenPanes(ContentView *content, bool forward)
{
    // The parts F6 visits, in order: every pane shown, then the sidebar.
    struct Target {
        PaneView *pane = nullptr;
        QWidget *target = nullptr;
    };
    QList<std::pair<int, PaneView *>> panes;
    for (PaneView *pane : content->findChildren<PaneView *>()) {
        if (pane->isVisibleTo(content->window()) && pane->state())
            panes.append({paneIndex(content, pane), pane});
    }
    std::stable_sort(panes.begin(), panes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Target> parts;
    for (const auto &[index, pane] : panes) {
        QWidget *target = pane->browserView() ? pane->browserView()->keyboardTarget() : nullptr;
        if (!target) {
            for (const Member &member : walk(content)) {
                if (member.stop && member.place.pane == pane) {
                    target = member.widget;
                    break;
                }
            }
        }
        if (target)
            parts.append({pane, target});
    }
    for (SidebarView *sidebar : {content->sidebar(), content->floatingSidebar()}) {
        if (QWidget *stop = sidebar ? sidebar->keyboardStop() : nullptr; stop && stop->isVisibleTo(content->window())) {
            parts.append({nullptr, stop});
            break;
        }
    }
    if (parts.isEmpty())
        return false;

    QWidget *focused = content->window()->focusWidget();
    int at = -1;
    for (int i = 0; i < parts.size(); ++i) {
        QWidget *home = parts[i].pane ? static_cast<QWidget *>(parts[i].pane) : parts[i].target;
        if (focused && (focused == home || home->isAncestorOf(focused) || focused == parts[i].target))
            at = i;
    }
    int next = 0;
    if (at < 0) {
        // From the toolbar or the address bar: the pane the person works in.
        const BrowserState *active = content->app() ? content->app()->activeBrowser() : nullptr;
        const auto found = std::find_if(parts.begin(), parts.end(), [&](const Target &part) { return part.pane && part.pane->state() == active; });
        next = found == parts.end() ? 0 : int(found - parts.begin());
    } else {
        next = (at + (forward ? 1 : int(parts.size()) - 1)) % int(parts.size());
    }
    focusInPane(content, parts[next].target, parts[next].pane, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace wf
