/*
 * Arranges the toolbar of the active pane in one or two rows. bind() replaces the widgets and
 * connections that belong to a pane, while the sidebar buttons, terminal indicator, new tab button
 * and workspace chip are made once and only placed anew. ToolbarLayoutRules turns the bar's width
 * and inputs() into m_layout, and arrange() fills the rows from it. Changes to the search meet in
 * engagementChanged(), which decides between the round button and the pill, so code that touches
 * the search flags has to end there or in arrange().
 */
#include "window/widgets/TopToolbar.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "platform/DefaultsStore.h"
#include "search/SearchOptions.h"
#include "sidebar/widgets/SidebarDockButton.h"
#include "ui/widgets/GlassChip.h"
#include "window/PaneSlot.h"
#include "window/ToolbarLayoutStore.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/CompareToolbarButton.h"
#include "window/widgets/ToolbarHistoryButton.h"
#include "window/widgets/LayoutCrossFade.h"
#include "window/widgets/MoreMenuButton.h"
#include "window/widgets/NewTabButton.h"
#include "window/widgets/PaneLayoutPickerButton.h"
#include "window/widgets/ScrollingUtilityIcons.h"
#include "window/widgets/SearchPill.h"
#include "window/widgets/TerminalLinkIndicator.h"
#include "window/widgets/ToolbarRoundButtons.h"
#include "window/widgets/ToolbarSegments.h"
#include "window/widgets/ToolbarUtilityIcon.h"
#include "workspaces/widgets/WorkspaceChip.h"
#include "ui/widgets/RetireWidget.h"
#include "ui/WindowMotion.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace wf {

namespace {

const QString kShowPathBar = QStringLiteral("Wrenfold.settings.showPathBar");

/// Back, start and forward, 2 px apart, padded 3 on the faint chip.
class HistoryGroup : public QWidget
{
public:
    explicit HistoryGroup(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("toolbar.history"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(3, 3, 3, 3);
        row->setSpacing(2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        GlassChip{.tint = 0.1}.paint(painter, rect());
    }
};

/// Empties `layout`, nested layouts included, leaving its widgets alive.
void clearLayout(QLayout *layout)
{
    // takeAt() hands the item over, so each has to be deleted here. Deleting a widget's item
    // leaves the widget alone.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *nested = item->layout()) {
            clearLayout(nested);
            // A nested layout is its own layout item, so this frees `item` too and the loop must
            // skip the delete below.
            delete nested;
            continue;
        }
        delete item;
    }
}

} // namespace

TopToolbar::TopToolbar(AppState *app, bool titleAccessories, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_titleAccessories(titleAccessories)
{
    setObjectName(QStringLiteral("topToolbar"));
    setMinimumHeight(minimumRowHeight);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    rows->setSpacing(6);
    m_row1 = new QHBoxLayout;
    m_row1->setSpacing(8);
    rows->addLayout(m_row1);
    // The second row is a widget of its own, so that arrange() can hide it whole and the outer
    // layout then gives it no height.
    m_second = new QWidget(this);
    m_second->setObjectName(QStringLiteral("toolbar.secondRow"));
    m_row2 = new QHBoxLayout(m_second);
    m_row2->setContentsMargins(0, 0, 0, 0);
    m_row2->setSpacing(8);
    rows->addWidget(m_second);

    m_collapse = new SidebarDockButton(SidebarDockButton::Role::collapse, [this] {
        if (!m_app)
            return;
        // A pending reveal is cancelled and the floating sidebar hides, then the sidebar
        // undocks; the window content animates both.
        const WindowMotion::Scope moving;
        m_app->hideCompactSidebarNow();
        m_app->setCompactSidebarDocked(false);
    }, this);
    m_showSidebar = new SidebarDockButton(SidebarDockButton::Role::show, [this] {
        if (m_app) {
            const WindowMotion::Scope moving;
            m_app->setSidebarVisible(true);
        }
    }, this);
    m_indicator = new TerminalLinkIndicator(app, this);
    // Without title accessories m_newTab and m_chip stay null, and arrange() passes over them.
    if (titleAccessories) {
        if (app)
            m_newTab = new NewTabButton(*app, true, this);
        m_chip = new WorkspaceChip(app, this);
        m_chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The filter learns the chip's width from its resize events, as the layout rules need it.
        m_chip->installEventFilter(this);
    }

    if (app) {
        connect(app, &AppState::activeBrowserChanged, this, &TopToolbar::followActiveBrowser);
        for (const auto signal : {&AppState::forceCompactLayoutChanged, &AppState::layoutModeChanged, &AppState::compactSidebarDockedChanged,
                                  &AppState::sidebarVisibleChanged})
            connect(app, signal, this, &TopToolbar::refreshCollapseButton);
    }
    // The order matters: the rules count the icons of the new strip. arrange() is called even so,
    // because updateLayout() returns early when the state stays the same and the new strip would
    // then be in neither row.
    connect(&ToolbarLayoutStore::shared(), &ToolbarLayoutStore::visibleItemsChanged, this, [this] {
        rebuildStrip();
        updateLayout(m_barWidth);
        arrange();
    });
    // The address bar is made only in bind(), so the same pane is bound again when the setting
    // changes. This folds an expanded search as well.
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == kShowPathBar)
            bind(m_state);
    });
    // With no pane, bind() still makes the history group, the search button and the More button,
    // so the bar is never empty.
    bind(app ? app->activeBrowser() : nullptr);
    refreshCollapseButton();
}

TopToolbar::~TopToolbar() = default;

BrowserState *TopToolbar::state() const
{
    return m_state;
}

ToolbarLayoutRules::Inputs TopToolbar::inputs() const
{
    ToolbarLayoutRules::Inputs in;
    // The path bar shows unless the setting was stored as false.
    in.showPathBar = platform::DefaultsStore::shared().boolValue(kShowPathBar).value_or(true);
    in.networkPage = m_state && isNetworkPageLocation(m_state->currentURL());
    in.itemCount = m_strip ? int(m_strip->icons().size()) : 0;
    in.titleAccessories = m_titleAccessories;
    in.chipWidth = m_chipWidth;
    in.searchEngaged = searchEngaged();
    return in;
}

// With no pane only the user's own expanding counts; with one, the query, the options and the open
// options panel have their say too.
bool TopToolbar::searchEngaged() const
{
    if (!m_state)
        return m_searchExpanded;
    return ToolbarLayoutRules::searchEngaged(m_searchExpanded, m_state->searchQuery(), m_state->searchOptions(),
                                             m_state->showSearchOptions());
}

void TopToolbar::updateLayout(double width)
{
    const ToolbarLayoutRules::State next = ToolbarLayoutRules::updateLayout(m_layout, width, inputs());
    if (next == m_layout)
        return;
    // Only these three flags change which widgets stand where. While they hold, a new icon budget
    // needs no more than a new maximum width for the strip, so dragging the window's edge doesn't
    // refill the rows at every step.
    const bool form = next.twoRow != m_layout.twoRow || next.compact != m_layout.compact || next.chipIconOnly != m_layout.chipIconOnly;
    m_layout = next;
    if (form)
        arrange();
    else if (m_strip && m_layout.twoRow)
        m_strip->setMaxWidth(m_layout.iconBudget);
}

void TopToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The rules work with the width inside the side margins.
    m_barWidth = width() - 2 * horizontalPadding;
    updateLayout(m_barWidth);
}

bool TopToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // Noted only while the chip shows its title. The narrow icon-only width would otherwise pass
    // for the titled one and make the title seem to fit where it doesn't.
    if (watched == m_chip && event->type() == QEvent::Resize && !m_layout.chipIconOnly)
        m_chipWidth = std::round(m_chip->width());
    // Escape in the search field is used up here, so the field doesn't get it as well.
    if (m_pill && watched == m_pill->field() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        handleExitCommand();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

Breadcrumb *TopToolbar::addressBar() const
{
    return qobject_cast<Breadcrumb *>(m_address);
}

void TopToolbar::followActiveBrowser()
{
    // The address bar, the search and the items belong to one pane: a new active pane gets
    // its own.
    BrowserState *active = m_app ? m_app->activeBrowser() : nullptr;
    // Binding the same pane again would throw away its open search and keyboard focus for nothing.
    if (active != m_state)
        bind(active);
}

// Takes any pane, the one already bound, or null. Old connections and widgets go first, then the
// search flags are reset, and only then is m_state changed and everything made for the new pane.
void TopToolbar::bind(BrowserState *state)
{
    // The connections are kept one by one, because the same pane may be bound again and its
    // signals would then arrive twice.
    for (const QMetaObject::Connection &watch : std::as_const(m_paneWatches))
        disconnect(watch);
    m_paneWatches.clear();
    if (m_pill)
        disconnect(m_pill, nullptr, this, nullptr); // its last focus change is not the new pane's
    for (QWidget *old : {static_cast<QWidget *>(m_history), m_address, static_cast<QWidget *>(m_searchButton),
                         static_cast<QWidget *>(m_pill), m_modeSlot, static_cast<QWidget *>(m_strip), static_cast<QWidget *>(m_more)})
        retireWidget(old);
    // Cleared before anything is made, since rebuildStrip() and rebuildModeSlot() retire what
    // these pointers hold and would otherwise retire the same widget twice.
    m_history = m_address = m_modeSlot = nullptr;
    m_back = m_forward = nullptr;
    m_start = nullptr;
    m_searchButton = nullptr;
    m_pill = nullptr;
    m_strip = nullptr;
    m_more = nullptr;
    // The menu is a member handed to each new pill, so what was open for the old pane is closed
    // first.
    m_searchMenu.close();
    m_searchExpanded = false;
    m_searchFocused = false;
    m_state = state;

    m_history = new HistoryGroup(this);
    // The three buttons are children of the group, so retiring the group takes them along.
    m_back = new ToolbarHistoryButton(ToolbarHistoryButton::Direction::back, state, m_history);
    m_start = new StartButton(state, m_history);
    m_forward = new ToolbarHistoryButton(ToolbarHistoryButton::Direction::forward, state, m_history);
    for (QWidget *button : {static_cast<QWidget *>(m_back), static_cast<QWidget *>(m_start), static_cast<QWidget *>(m_forward)})
        m_history->layout()->addWidget(button);
    if (state && platform::DefaultsStore::shared().boolValue(kShowPathBar).value_or(true))
        m_address = new Breadcrumb(state, m_app, this);
    m_searchButton = new SearchCollapsedButton(false, [this] { expandSearch(); }, this);
    if (state) {
        m_pill = new SearchPill(state, &m_searchMenu, this);
        m_pill->field()->installEventFilter(this);
        connect(m_pill, &SearchPill::focusedChanged, this, &TopToolbar::searchFocusChanged);
    }
    m_more = new MoreMenuButton(state, m_app, this);
    rebuildStrip();
    rebuildModeSlot();

    if (state) {
        m_paneWatches << connect(state, &BrowserState::currentURLChanged, this, &TopToolbar::locationChanged);
        m_paneWatches << connect(state, &BrowserState::searchFocusTokenChanged, this, &TopToolbar::expandSearch);
        for (const auto signal : {&BrowserState::searchQueryChanged, &BrowserState::searchOptionsChanged,
                                  &BrowserState::showSearchOptionsChanged})
            m_paneWatches << connect(state, signal, this, &TopToolbar::engagementChanged);
    }
    // Set directly and not through engagementChanged(), as all widgets are new and the single
    // arrange() at the end has to run whatever the outcome. The layout state is assigned the same
    // way, so that updateLayout() doesn't arrange half-way.
    m_engaged = searchEngaged();
    m_layout = ToolbarLayoutRules::updateLayout(m_layout, m_barWidth, inputs());
    refreshSearchSlot();
    arrange();
}

// The new strip stands in no row until arrange() runs, so each caller follows with it.
void TopToolbar::rebuildStrip()
{
    retireWidget(m_strip);
    m_strip = new ScrollingUtilityIcons(ToolbarLayoutStore::shared().visibleItems(), m_layout.twoRow ? m_layout.iconBudget
                                                                                                       : ToolbarLayoutRules::kUnboundedBudget,
                                        m_state, m_app, this);
}

// Leaves m_modeSlot null with no pane or on a page without such a control; arrange() then leaves
// the place out. Like the strip, a new control needs an arrange() afterwards.
void TopToolbar::rebuildModeSlot()
{
    retireWidget(m_modeSlot);
    m_modeSlot = nullptr;
    if (!m_state)
        return;
    switch (ToolbarLayoutRules::modeSlot(m_state->currentURL())) {
    case ToolbarLayoutRules::ModeSlot::freeUpSpaceSwitch:
        m_modeSlot = new FreeUpSpaceSwitch(m_state, this);
        break;
    case ToolbarLayoutRules::ModeSlot::nothing:
        break;
    case ToolbarLayoutRules::ModeSlot::viewModes:
        m_modeSlot = new ViewModeControl(m_state, this);
        break;
    }
}

void TopToolbar::refreshCollapseButton()
{
    const bool shown = m_app
                       && ToolbarLayoutRules::showsCollapseButton(m_app->forceCompactLayout(), m_app->layoutMode(),
                                                                  m_app->compactSidebarDocked(), m_app->sidebarVisible());
    const bool showSidebar = m_app && ToolbarLayoutRules::showsShowSidebarButton(m_app->layoutMode(), m_app->sidebarVisible());
    // Whether a button is in the first row now is asked of the layout itself, so no separate flag
    // can get out of step. The two conditions have to match those in arrange(); if they differed,
    // signals that change nothing would refill the rows.
    if (shown == (m_row1->indexOf(m_collapse) >= 0) && showSidebar == (m_row1->indexOf(m_showSidebar) >= 0))
        return;
    arrange();
}

void TopToolbar::refreshSearchSlot()
{
    // With no pane there is no pill, so the round button stays even when the search is marked
    // expanded.
    const bool engaged = m_engaged && m_pill;
    if (m_searchButton)
        m_searchButton->setVisible(!engaged);
    if (m_pill)
        m_pill->setVisible(engaged);
}

void TopToolbar::engagementChanged()
{
    const bool engaged = searchEngaged();
    if (engaged == m_engaged) {
        // Filters switching on or off change the pill's widest width.
        arrange();
        return;
    }
    // Stored before the rows are filled, because refreshSearchSlot() and arrange() both choose
    // between button and pill by m_engaged.
    m_engaged = engaged;
    refreshSearchSlot();
    m_layout = ToolbarLayoutRules::updateLayout(m_layout, m_barWidth, inputs());
    arrange();
}

// Reached from the round button and from the pane's focus token, also when the search is open
// already; then the rows are only arranged again and the field takes the keyboard.
void TopToolbar::expandSearch()
{
    m_searchExpanded = true;
    m_searchFocused = true;
    engagementChanged();
    // Comes last, so that the pill is in its row and visible when it takes the keyboard.
    if (m_pill)
        m_pill->takeFocus();
}

// Escape works in steps: while the search menu is below its root it only goes back there, and the
// next press clears the search.
void TopToolbar::handleExitCommand()
{
    if (m_searchMenu.popToRoot())
        return;
    resetSearch();
}

void TopToolbar::resetSearch()
{
    m_searchMenu.close();
    // Each setter may send a signal that runs engagementChanged() while the search is still marked
    // expanded. The call at the end settles the matter once the pane and both flags are cleared.
    if (m_state) {
        m_state->setSearchQuery(QString());
        if (m_state->searchOptions() != SearchOptions{})
            m_state->setSearchOptions(SearchOptions{});
        m_state->setShowSearchOptions(false);
    }
    m_searchFocused = false;
    m_searchExpanded = false;
    // Giving up the keyboard can lead into searchFocusChanged(), which by now finds an empty query
    // and cleared flags, so nothing opens again.
    if (m_pill && m_pill->isFocused())
        m_pill->field()->clearFocus();
    engagementChanged();
}

void TopToolbar::searchFocusChanged(bool focused)
{
    m_searchFocused = focused;
    if (focused || !m_state)
        return;
    // An idle search that lost the keyboard folds back into its button.
    if (m_state->searchQuery().isEmpty() && !ToolbarLayoutRules::filtersActive(m_state->searchOptions()) && !m_state->showSearchOptions()) {
        m_searchExpanded = false;
        engagementChanged();
    }
}

void TopToolbar::locationChanged()
{
    // A search with text goes on in the new place; an empty one is put away.
    if (m_state && m_state->searchQuery().isEmpty())
        resetSearch();
    // The control in the slot is kept when it still suits the new place, so moving between
    // ordinary folders neither makes a new one nor refills the rows.
    const QWidget *before = m_modeSlot;
    const bool wasSwitch = qobject_cast<const FreeUpSpaceSwitch *>(before);
    const bool wasModes = qobject_cast<const ViewModeControl *>(before);
    const ToolbarLayoutRules::ModeSlot slot = m_state ? ToolbarLayoutRules::modeSlot(m_state->currentURL()) : ToolbarLayoutRules::ModeSlot::nothing;
    const bool network = m_state && isNetworkPageLocation(m_state->currentURL());
    // The number of segments tells which set of modes the control was made with: 2 on the Network
    // page, 4 elsewhere. Going from a folder to that page finds 4 where 2 are wanted, so a new
    // control is made. The numbers have to follow the modes ViewModeControl offers.
    const bool modesFit = wasModes && int(static_cast<const ViewModeControl *>(before)->segments().size()) == (network ? 2 : 4);
    const bool same = (slot == ToolbarLayoutRules::ModeSlot::freeUpSpaceSwitch && wasSwitch)
                      || (slot == ToolbarLayoutRules::ModeSlot::viewModes && modesFit) || (slot == ToolbarLayoutRules::ModeSlot::nothing && !before);
    if (!same) {
        rebuildModeSlot();
        arrange();
    }
}

// Lists the widgets from left to right. One level of nesting is enough, as arrange() nests only
// the strip and the More button.
QList<QWidget *> TopToolbar::secondRowWidgets() const
{
    QList<QWidget *> widgets;
    if (!m_layout.twoRow)
        return widgets;
    for (int i = 0; i < m_row2->count(); ++i) {
        if (QWidget *widget = m_row2->itemAt(i)->widget())
            widgets << widget;
        else if (QLayout *nested = m_row2->itemAt(i)->layout()) {
            for (int j = 0; j < nested->count(); ++j) {
                if (QWidget *inner = nested->itemAt(j)->widget())
                    widgets << inner;
            }
        }
    }
    return widgets;
}

// Fills both rows from nothing, reading m_layout, the search flags and the window's state, so it
// can follow any change without knowing what was there before.
void TopToolbar::arrange()
{
    // In the compact two-row form an expanded search takes the second row: the icon strip, the
    // mode control and the terminal indicator give way, and only the More button and the chip stay
    // beside it.
    const bool compactSearch = m_layout.twoRow && m_layout.compact && m_searchExpanded;
    const auto change = [this, compactSearch] {
        m_compactSearch = compactSearch;
        clearLayout(m_row1);
        clearLayout(m_row2);
        // Collects what gets a place in this pass; showing and hiding below go by this list.
        QList<QWidget *> placed;
        const auto place = [&placed](QHBoxLayout *row, QWidget *widget, int stretch = 0) {
            if (!widget)
                return;
            row->addWidget(widget, stretch, Qt::AlignVCenter);
            placed << widget;
        };
        const bool collapse = m_app
                              && ToolbarLayoutRules::showsCollapseButton(m_app->forceCompactLayout(), m_app->layoutMode(),
                                                                         m_app->compactSidebarDocked(), m_app->sidebarVisible());
        if (collapse)
            place(m_row1, m_collapse);
        if (m_app && ToolbarLayoutRules::showsShowSidebarButton(m_app->layoutMode(), m_app->sidebarVisible()))
            place(m_row1, m_showSidebar);
        place(m_row1, m_history);
        // Address bar or empty stretch, something has to take the spare width, or the items after
        // it would not stay at the trailing end.
        if (m_address)
            place(m_row1, m_address, 1);
        else
            m_row1->addStretch(1);
        place(m_row1, m_newTab);

        const bool engaged = m_engaged && m_pill;
        QWidget *search = engaged ? static_cast<QWidget *>(m_pill) : m_searchButton;
        if (m_pill) {
            const bool filters = m_state && ToolbarLayoutRules::filtersActive(m_state->searchOptions());
            // A plain search is exactly 230 wide, one with filters may grow from 230 to 440, and
            // in the compact form both limits are lifted so that the pill fills the row.
            m_pill->setMinimumWidth(compactSearch ? 0 : 230);
            m_pill->setMaximumWidth(compactSearch ? QWIDGETSIZE_MAX : filters ? 440 : 230);
        }
        if (m_chip) {
            // m_layout already holds the new form here, so the resize this causes is judged by the
            // right flag in eventFilter().
            m_chip->setIconOnly(m_layout.chipIconOnly);
            m_chip->setFullHeight(m_layout.chipIconOnly ? 30 : 36);
        }
        const auto trailing = [&](QHBoxLayout *row, bool strip) {
            // A layout of its own gives these items a spacing of 4 where the row has 8.
            auto *items = new QHBoxLayout;
            items->setSpacing(4);
            if (strip && m_strip) {
                m_strip->setMaxWidth(m_layout.twoRow ? m_layout.iconBudget : ToolbarLayoutRules::kUnboundedBudget);
                items->addWidget(m_strip, 0, Qt::AlignVCenter);
                placed << m_strip;
            }
            items->addWidget(m_more, 0, Qt::AlignVCenter);
            placed << m_more;
            row->addLayout(items);
        };

        QHBoxLayout *row = m_layout.twoRow ? m_row2 : m_row1;
        if (compactSearch) {
            place(row, search, 1);
            trailing(row, false);
        } else {
            // Pushes the second row's items to the trailing end; in the first row the address bar
            // or its stretch has done so already.
            if (m_layout.twoRow)
                row->addStretch(1);
            place(row, search);
            place(row, m_modeSlot);
            place(row, m_indicator);
            trailing(row, true);
        }
        place(row, m_chip);
        m_second->setVisible(m_layout.twoRow);

        // What has no place now stays out of sight.
        for (QWidget *widget : {static_cast<QWidget *>(m_collapse), static_cast<QWidget *>(m_showSidebar), m_modeSlot,
                                static_cast<QWidget *>(m_strip),
                                static_cast<QWidget *>(m_searchButton), static_cast<QWidget *>(m_pill)}) {
            if (widget && !placed.contains(widget))
                widget->hide();
        }
        // The indicator learns only whether it has a place and is left out of the loop below, so
        // that a placed indicator isn't forced into view.
        m_indicator->setPlaced(placed.contains(m_indicator));
        // Needed for widgets hidden by an earlier pass, and for those that changed rows: the
        // second row is another parent, and a change of parent hides a widget. The search button
        // and the pill are left out, since only one of them may show.
        for (QWidget *widget : std::as_const(placed)) {
            if (widget != m_indicator && widget != m_searchButton && widget != m_pill)
                widget->show();
        }
        refreshSearchSlot();
        // Has to follow refreshSearchSlot(), which goes by m_engaged alone and may show a widget
        // that stands in no row.
        if (!placed.contains(m_searchButton) && m_searchButton)
            m_searchButton->hide();
        if (!placed.contains(m_pill) && m_pill)
            m_pill->hide();
        // The 6 is the spacing between the rows set in the constructor, and the two have to change
        // together.
        setMinimumHeight(m_layout.twoRow ? 2 * rowHeight + 6 + 2 * verticalPadding : minimumRowHeight);
    };
    // Only the compact search coming or going is faded, and only in a visible bar; other changes
    // take effect at once. The old value stays in m_compactSearch until `change` runs.
    if (compactSearch != m_compactSearch && isVisible())
        crossFadeLayout(this, this, compactSearchMilliseconds, QEasingCurve::InOutQuad, change);
    else
        change();
}

// Null while the Compare item is not in the strip. The button belongs to the current strip, so it
// should be looked up each time and not kept across a rebuildStrip().
CompareToolbarButton *TopToolbar::compareButton() const
{
    if (!m_strip)
        return nullptr;
    for (ToolbarUtilityIcon *icon : m_strip->icons()) {
        if (auto *compare = qobject_cast<CompareToolbarButton *>(icon->control()))
            return compare;
    }
    return nullptr;
}

// Found by the type of the icon's control, as above, and null when the split item is not among the
// visible ones.
PaneLayoutPickerButton *TopToolbar::paneLayoutPicker() const
{
    if (!m_strip)
        return nullptr;
    for (ToolbarUtilityIcon *icon : m_strip->icons()) {
        if (auto *picker = qobject_cast<PaneLayoutPickerButton *>(icon->control()))
            return picker;
    }
    return nullptr;
}

} // namespace wf
