#pragma once

#include "model/KindFilter.h"
#include "ui/widgets/CapsuleIconButton.h"

#include <QtCore/QPointer>

#include <functional>

class QActionGroup;
class QMenu;

namespace wf {

class BrowserState;

/// One row of a kind-filter menu (the toolbar's filter button, the mini layout's kind menu):
/// the kind's title, checkable in `group` (exclusive), checked while it is the pane's filter.
/// Choosing it sets the pane's kindFilter, the current one again included. GUI thread.
QAction *kindFilterRow(QMenu *menu, QActionGroup *group, BrowserState *state, KindFilter filter);
/// All eight kinds in case order, whatever the folder holds, after clearing `menu`.
void fillKindFilterMenu(QMenu *menu, BrowserState *state);

/// A menu of the toolbar button `button` that opens under it on a click, made again by `fill`
/// each time it opens.
QMenu *attachButtonMenu(CapsuleIconButton *button, std::function<void(QMenu *)> fill);

/// The toolbar's sort button: "arrow.up.arrow.down" in a 36 px round chip; it opens the sort
/// items for the folder keys, the same as the More menu's "Sort By". Object name
/// "toolbar.sort", tooltip "Sort". Disabled (45 % secondary glyph, no chip) on a special page.
/// GUI thread.
class SortIconButton : public CapsuleIconButton
{
    Q_OBJECT
public:
    SortIconButton(BrowserState *state, bool disabled, QWidget *parent = nullptr);
    QMenu *menu() const { return m_menu; }

private:
    QPointer<BrowserState> m_state;
    QMenu *m_menu;
};

/// The toolbar's filter button: "line.3.horizontal.decrease", in the accent colour while the
/// pane's kind filter is anything but All; it opens the eight kind rows. Object name
/// "toolbar.filter", tooltip "Filter". Disabled like the sort button. GUI thread.
class FilterIconButton : public CapsuleIconButton
{
    Q_OBJECT
public:
    FilterIconButton(BrowserState *state, bool disabled, QWidget *parent = nullptr);
    QMenu *menu() const { return m_menu; }

private:
    void follow();

    QPointer<BrowserState> m_state;
    QMenu *m_menu;
};

/// The collapsed search field of the toolbar: "magnifyingglass", accent while `active`, else
/// secondary, on the round chip. Object name "toolbar.search", accessible name "Search",
/// tooltip "Search (<Find's shortcut>)", "Ctrl+F" when Find has none; a rebinding of Find
/// shows at once. A click runs `action`. GUI thread.
class SearchCollapsedButton : public CapsuleIconButton
{
    Q_OBJECT
public:
    SearchCollapsedButton(bool active, std::function<void()> action, QWidget *parent = nullptr);

    /// "Search (Ctrl+F)" with the binding in force.
    static QString toolTipText();

private:
    std::function<void()> m_action;
};

} // namespace wf
