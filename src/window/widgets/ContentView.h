#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class ActiveTabLocation;
class AppState;
class BottomIslandRow;
class Divider;
class PaneView;
class SidebarResizeHandle;
class SidebarView;
class StatusBar;
class TopToolbar;

/// The content of a browser window, laid out with explicit geometry under the window
/// manager's title bar: the title row over the main column with a divider under it, the
/// docked sidebar reaching from the top to the bottom beside them, the panes and the status
/// bar. The title row is raised above the sidebar. Everything in it lies on the window's
/// backdrop. GUI thread only.
// TODO(stand-in): the sidebar rail and floating sidebar, split panes, comparison, Shelf rail,
// bottom island and sheets
class ContentView : public QWidget
{
    Q_OBJECT
public:
    /// Below this main-column width the title row does not merge with the toolbar.
    static constexpr int mergedRowMinimumWidth = 380;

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
    SidebarView *sidebar() const { return m_sidebar; }
    SidebarResizeHandle *sidebarHandle() const { return m_handle; }
    PaneView *paneView() const { return m_pane; }
    StatusBar *statusBar() const { return m_statusBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    /// Which title row the window state and the main column's width ask for.
    enum class TitleRowKind { merged, tabBar, mini };
    TitleRowKind wantedTitleRow() const;
    bool wantsSidebar() const;
    void buildTitleRow();
    void refreshLayout();
    void showFocusedPane();
    void copyForceCompact();
    /// The window's workspace colour over the title row.
    void applyTint();
    void layOut();

    QPointer<AppState> m_app;
    ActiveTabLocation *m_activeTab;
    bool m_forceCompact = false;
    double m_titleRowHeight = 52;
    bool m_roomForMergedRow = true;
    std::optional<TitleRowKind> m_titleRowKind;
    QWidget *m_titleRow = nullptr;
    TopToolbar *m_toolbar = nullptr;
    Divider *m_divider;
    SidebarView *m_sidebar;
    SidebarResizeHandle *m_handle;
    PaneView *m_pane;
    StatusBar *m_statusBar;
    BottomIslandRow *m_islandRow;
    QList<QMetaObject::Connection> m_tabWatches;
};

} // namespace wf
