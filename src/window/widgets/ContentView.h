#pragma once

#include "window/LayoutMode.h"
#include "window/widgets/PaneArrangementMotion.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class ActivePaneLocation;
class AppState;
class ComparisonView;
class BottomIslandRow;
class TopIsland;
class Divider;
class EdgeTransition;
class KeyboardFocusRing;
class MultiPaneSplitView;
class PaneView;
class ShelfRail;
class SidebarRailView;
class SidebarResizeHandle;
class SidebarView;
class StatusBar;
class TopToolbar;
class WindowSheets;
class WorkspaceToastView;

/// The content of a browser window, laid out with explicit geometry under the window
/// manager's title bar: the title row over the main column with a divider under it, the
/// sidebar at the leading edge (docked and reaching from the top to the bottom, folded to a
/// rail under the title row, or floating over the panes while revealed), the panes' area and
/// the status bar. The title row is raised above the docked sidebar. Over the panes lie the
/// Shelf rail, the floating sidebar and the bottom island row (notices, prompts and transfers
/// of this window), the top island (app-wide banners) over the top of the panes, over
/// everything the workspace toast; these are raised
/// children sized to what they show, so clicks beside them reach the panes. The sidebar, rail,
/// floating sidebar and Shelf rail move in from their edge with a fade, or jump when the
/// window's layout mode changes with them or a stored arrangement is applied (WindowMotion).
/// A command's change of the pane count or layout moves the panes to their new places
/// (PaneArrangementMotion) while they stand there at once. Everything in it lies on the window's backdrop. It
/// opens the window's sheets (WindowSheets). GUI thread only.
class ContentView : public QWidget
{
    Q_OBJECT
public:
    /// Below this main-column width the title row does not merge with the toolbar.
    static constexpr int mergedRowMinimumWidth = 380;
    /// Between the comparison's two lists.
    static constexpr double comparisonGutter = 64;
    /// Between the workspace toast and the bottom of the window.
    static constexpr int toastBottomPadding = 28;

    explicit ContentView(AppState *app, QWidget *parent = nullptr);

    AppState *app() const;
    /// "Wrenfold.settings.forceCompactLayout", copied into the window state when the view is
    /// built and whenever the setting changes.
    bool forceCompact() const { return m_forceCompact; }
    /// The active tab's location as text.
    QString locationText() const;

    /// The title row's rendered height, rounded; 52 until it is laid out.
    double titleRowHeight() const { return m_titleRowHeight; }
    /// Whether the main column is wide enough for the merged title row; true until laid out.
    bool roomForMergedRow() const { return m_roomForMergedRow; }

    /// The widget holding the title row and the toolbar row below it, when there is one.
    QWidget *titleRow() const { return m_titleRow; }
    TopToolbar *toolbar() const { return m_toolbar; }
    /// The docked sidebar.
    SidebarView *sidebar() const { return m_sidebar; }
    SidebarResizeHandle *sidebarHandle() const { return m_handle; }
    SidebarRailView *sidebarRail() const { return m_rail; }
    /// The sidebar over the panes in the compact layouts; none until it is first revealed.
    SidebarView *floatingSidebar() const { return m_floating; }
    /// The single pane's view; it shows nothing while the panes' area is split or compared.
    PaneView *paneView() const { return m_pane; }
    MultiPaneSplitView *splitView() const;
    ComparisonView *comparisonView() const;
    /// The widget that holds the panes' area now: the comparison, the split view or the pane.
    QWidget *paneArea() const;
    StatusBar *statusBar() const { return m_statusBar; }
    ShelfRail *shelfRail() const { return m_shelfRail; }
    /// The workspace toast shown, not one that is leaving.
    WorkspaceToastView *workspaceToast() const;
    WindowSheets *sheets() const { return m_sheets; }
    /// The ring around what the keyboard moved to.
    KeyboardFocusRing *focusRing() const { return m_focusRing; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    /// Tab and Shift+Tab walk the window's parts in order (WindowFocusCycle::moveTab()).
    bool focusNextPrevChild(bool next) override;
    /// F6 and Shift+F6, when what has the keyboard left them: the next pane or the sidebar.
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// Which title row the window state and the main column's width ask for.
    enum class TitleRowKind { merged, tabBar, mini };
    /// What the panes' area shows, first match: a comparison, the split panes, one pane.
    enum class PaneAreaKind { comparison, split, single };
    TitleRowKind wantedTitleRow() const;
    bool compactLayout() const;
    void buildTitleRow();
    void buildPaneArea();
    void refreshLayout();
    void showFocusedPane();
    /// Where the panes are shown now, with their pictures, keyed by their slots.
    QList<PaneArrangementMotion::Pane> shownPanes() const;
    /// The panes' new places are laid out: their move runs to them.
    void panesArrived();
    void copyForceCompact();
    /// The window's workspace colour over the title row.
    void applyTint();
    void showToast();
    /// The title row's height as its content asks for it now.
    int wantedTitleHeight() const;
    void layOut();
    /// Makes the floating sidebar and its move, the first time it is revealed: most windows
    /// never reveal it, and its rows would read their icons and folders at every launch.
    void makeFloatingSidebar();

    QPointer<AppState> m_app;
    ActivePaneLocation *m_activePane;
    bool m_forceCompact = false;
    double m_titleRowHeight = 52;
    bool m_roomForMergedRow = true;
    /// Whether the window holding the view has been shown (see layOut()).
    bool m_windowShown = false;
    std::optional<TitleRowKind> m_titleRowKind;
    QWidget *m_titleRow = nullptr;
    TopToolbar *m_toolbar = nullptr;
    Divider *m_divider;
    SidebarView *m_sidebar;
    EdgeTransition *m_sidebarMove;
    SidebarResizeHandle *m_handle;
    SidebarRailView *m_rail;
    EdgeTransition *m_railMove;
    Divider *m_railDivider;
    SidebarView *m_floating = nullptr;
    EdgeTransition *m_floatingMove = nullptr;
    QWidget *m_floatingShadow;
    PaneView *m_pane;
    std::optional<PaneAreaKind> m_paneAreaKind;
    QPointer<MultiPaneSplitView> m_split;
    QPointer<ComparisonView> m_comparison;
    StatusBar *m_statusBar;
    ShelfRail *m_shelfRail;
    EdgeTransition *m_shelfRailMove;
    QPointer<WorkspaceToastView> m_toast;
    QPointer<EdgeTransition> m_toastMove;
    WindowSheets *m_sheets;
    /// The mode and drag collapse of the last layout: a change of either moves nothing.
    std::optional<LayoutMode> m_laidOutMode;
    bool m_laidOutCollapsed = false;
    bool m_layingOut = false;
    BottomIslandRow *m_islandRow;
    TopIsland *m_topIsland;
    KeyboardFocusRing *m_focusRing;
    QList<QMetaObject::Connection> m_tabWatches;
};

} // namespace wf
