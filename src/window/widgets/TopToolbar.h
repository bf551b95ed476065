#pragma once

#include "window/SearchMenuModel.h"
#include "window/ToolbarLayoutRules.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QHBoxLayout;
class QAbstractButton;

namespace wf {

class AppState;
class Breadcrumb;
class BrowserState;
class CompareToolbarButton;
class ToolbarHistoryButton;
class MoreMenuButton;
class PaneLayoutPickerButton;
class ScrollingUtilityIcons;
class SearchPill;
class SidebarDockButton;
class StartButton;
class TerminalLinkIndicator;
class WorkspaceChip;

/// The window's toolbar for its active pane, with title accessories (the New Tab chip and the
/// workspace chip) when it shares the merged title row. From its width (ToolbarLayoutRules) it
/// uses one row or two, a compact search and an icon-only workspace chip, and gives the item
/// strip its budget. It owns the search's expanded and focused state: idle, the collapsed
/// button; engaged, the pill. When the window's active pane changes it makes the pane's
/// pieces again (the address bar is one pane's). GUI thread only.
class TopToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 52;
    static constexpr int rowHeight = 36;
    static constexpr int horizontalPadding = 14;
    static constexpr int verticalPadding = 8;
    static constexpr int compactSearchMilliseconds = 180;

    TopToolbar(AppState *app, bool titleAccessories, QWidget *parent = nullptr);
    ~TopToolbar() override;

    bool titleAccessories() const { return m_titleAccessories; }
    BrowserState *state() const;

    /// Runs the width rules for the content width `width` (the toolbar's less its paddings),
    /// writing only what changes, and arranges the rows again when their form changed.
    void updateLayout(double width);
    const ToolbarLayoutRules::State &layoutState() const { return m_layout; }
    double chipWidth() const { return m_chipWidth; }

    bool searchExpanded() const { return m_searchExpanded; }
    bool searchFocused() const { return m_searchFocused; }
    bool searchEngaged() const;
    SearchMenuModel *searchMenu() { return &m_searchMenu; }
    /// The collapsed search button or the pill, whichever shows.
    QAbstractButton *searchButton() const { return m_searchButton; }
    SearchPill *searchPill() const { return m_pill; }
    void expandSearch();
    /// Escape in the pill: a menu on a sub-page goes back to its root, else the search resets.
    void handleExitCommand();
    /// Closes the menu, empties the text, puts the options back to their defaults, hides the
    /// panel, and unfocuses and collapses the search.
    void resetSearch();

    SidebarDockButton *collapseButton() const { return m_collapse; }
    /// The way back to a hidden sidebar (ToolbarLayoutRules::showsShowSidebarButton()).
    SidebarDockButton *showSidebarButton() const { return m_showSidebar; }
    ToolbarHistoryButton *backButton() const { return m_back; }
    StartButton *startButton() const { return m_start; }
    ToolbarHistoryButton *forwardButton() const { return m_forward; }
    /// The address bar; none while "Wrenfold.settings.showPathBar" hides it.
    /// The active pane's address bar, made anew whenever that pane changes.
    Breadcrumb *addressBar() const;
    QWidget *modeSlot() const { return m_modeSlot; }
    TerminalLinkIndicator *terminalIndicator() const { return m_indicator; }
    ScrollingUtilityIcons *itemStrip() const { return m_strip; }
    MoreMenuButton *moreButton() const { return m_more; }
    WorkspaceChip *workspaceChip() const { return m_chip; }
    QWidget *newTabButton() const { return m_newTab; }
    /// The widgets of the second row, in order; empty in one row.
    QList<QWidget *> secondRowWidgets() const;

    /// The Compare and pane-layout item buttons, when the toolbar lists them.
    CompareToolbarButton *compareButton() const;
    PaneLayoutPickerButton *paneLayoutPicker() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ToolbarLayoutRules::Inputs inputs() const;
    void followActiveBrowser();
    void bind(BrowserState *state);
    void rebuildStrip();
    void rebuildModeSlot();
    void refreshCollapseButton();
    void refreshSearchSlot();
    void engagementChanged();
    void arrange();
    void searchFocusChanged(bool focused);
    void locationChanged();

    QPointer<AppState> m_app;
    QPointer<BrowserState> m_state;
    bool m_titleAccessories;
    ToolbarLayoutRules::State m_layout;
    double m_barWidth = 0;
    double m_chipWidth = 120;
    bool m_searchExpanded = false;
    bool m_searchFocused = false;
    bool m_engaged = false;
    bool m_compactSearch = false; ///< compact and expanded: the second row is the search's
    SearchMenuModel m_searchMenu;
    QList<QMetaObject::Connection> m_paneWatches;

    QHBoxLayout *m_row1 = nullptr;
    QHBoxLayout *m_row2 = nullptr;
    QWidget *m_second = nullptr;
    SidebarDockButton *m_collapse = nullptr;
    SidebarDockButton *m_showSidebar = nullptr;
    QWidget *m_history = nullptr;
    ToolbarHistoryButton *m_back = nullptr;
    StartButton *m_start = nullptr;
    ToolbarHistoryButton *m_forward = nullptr;
    QWidget *m_address = nullptr;
    QWidget *m_newTab = nullptr;
    QAbstractButton *m_searchButton = nullptr;
    SearchPill *m_pill = nullptr;
    QWidget *m_modeSlot = nullptr;
    TerminalLinkIndicator *m_indicator = nullptr;
    ScrollingUtilityIcons *m_strip = nullptr;
    MoreMenuButton *m_more = nullptr;
    WorkspaceChip *m_chip = nullptr;
};

} // namespace wf
