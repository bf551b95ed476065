#pragma once

#include "browser/PaneHost.h"
#include "platform/UndoManager.h"
#include "model/ViewMode.h"
#include "remote/ServerConnectRequest.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "window/LayoutMode.h"
#include "window/PaneLayout.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QTimer;

namespace wf {

class BrowserState;
class PaneSlot;
namespace platform {
class DefaultsStore;
}
class TabGroupStore;
class TreeStore;

/// The state of one browser window: its tabs and split panes, the pane layout and focus, the
/// sidebar and preview geometry, the requests that open sheets, and the workspace it shows.
/// The window owns it; the window registry holds it weakly. It owns every pane it makes.
///
/// Setters compare first: an equal value is stored without a signal. The fields marked
/// "every assignment" signal on every write. GUI thread only.
class AppState : public PaneHost
{
    Q_OBJECT
public:
    /// Two panes being compared, by index.
    struct ComparisonPair {
        int left = 0;
        int right = 0;
        friend bool operator==(const ComparisonPair &, const ComparisonPair &) = default;
    };
    // TODO(stand-in): the request records' contents and operations (window requests and sheets,
    // tab groups in a window); each is a request with an identity so far
    struct TabGroupEditorTarget {
        QUuid id;
        friend bool operator==(const TabGroupEditorTarget &, const TabGroupEditorTarget &) = default;
    };
    struct OrganizeRequest {
        QUuid id;
        friend bool operator==(const OrganizeRequest &, const OrganizeRequest &) = default;
    };
    struct WorkspaceSheetRequest {
        QUuid id;
        friend bool operator==(const WorkspaceSheetRequest &, const WorkspaceSheetRequest &) = default;
    };
    struct WorkspaceToast {
        enum class Kind { saved, updated, opened };
        QUuid id;
        Kind kind = Kind::saved;
        QString text;
        friend bool operator==(const WorkspaceToast &, const WorkspaceToast &) = default;
    };
    using ConfigurePane = std::function<void(BrowserState *)>;

    /// Builds the window's state: pinned tabs, then one tab at `url` (the start folder when
    /// none), one pane showing the active tab, then a workspace left pending for it.
    explicit AppState(const std::optional<QUrl> &url = std::nullopt, QObject *parent = nullptr);
    ~AppState() override;

    /// Whether some window holds the tab session. Process-wide.
    static bool sessionClaimed;

    // ---- Tabs -----------------------------------------------------------------------------

    QList<BrowserState *> tabs() const override { return m_tabs; }
    /// Every assignment signals; the tab groups are put in order after it.
    void setTabs(const QList<BrowserState *> &tabs);
    QUuid activeTabID() const override { return m_activeTabID; }
    /// Every assignment, equal or not, puts the active tab in pane 0 and unfolds its group.
    void setActiveTabID(const QUuid &id);
    /// The tab whose id is activeTabID, else the first; none without tabs.
    BrowserState *activeTab() const;
    /// The tabs, in order, that are neither pinned nor the tab `id`.
    QList<BrowserState *> closableTabsOtherThan(const QUuid &id) const;
    /// The unpinned tabs after the tab `id`, in order; empty when no tab has that id.
    QList<BrowserState *> closableTabsRightOf(const QUuid &id) const;
    TabGroupStore *groupStore() const { return m_groupStore; }
    const std::optional<TabGroupEditorTarget> &tabGroupEditor() const { return m_tabGroupEditor; }
    void setTabGroupEditor(const std::optional<TabGroupEditorTarget> &target);

    // ---- Sidebar, preview and layout geometry ---------------------------------------------

    bool sidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);
    const QSet<QString> &collapsedSidebarSections() const { return m_collapsedSidebarSections; }
    void setCollapsedSidebarSections(const QSet<QString> &sections);
    const std::optional<SidebarLayoutDraft> &sidebarDraft() const { return m_sidebarDraft; }
    /// Every assignment signals.
    void setSidebarDraft(const std::optional<SidebarLayoutDraft> &draft);
    std::optional<double> widthBeforeEditing; ///< not observed
    double sidebarWidth() const { return m_sidebarWidth; }
    void setSidebarWidth(double width);
    bool sidebarCollapsedByDrag() const { return m_sidebarCollapsedByDrag; }
    void setSidebarCollapsedByDrag(bool collapsed);
    double previewWidth() const { return m_previewWidth; }
    void setPreviewWidth(double width);
    double galleryInfoWidth() const { return m_galleryInfoWidth; }
    void setGalleryInfoWidth(double width);
    const std::optional<double> &previewMediaHeight() const { return m_previewMediaHeight; }
    void setPreviewMediaHeight(const std::optional<double> &height);
    LayoutMode layoutMode() const { return m_layoutMode; }
    void setLayoutMode(LayoutMode mode);
    bool miniSearchExpanded() const { return m_miniSearchExpanded; }
    void setMiniSearchExpanded(bool expanded);
    bool forceCompactLayout() const { return m_forceCompactLayout; }
    /// The compact sidebar rule runs after every assignment.
    void setForceCompactLayout(bool force);
    double windowContentWidth = 1440; ///< not observed
    bool compactSidebarDocked() const { return m_compactSidebarDocked; }
    /// Every assignment is written to "Wrenfold.settings.compactSidebarDocked".
    void setCompactSidebarDocked(bool docked);
    bool compactSidebarRevealed() const { return m_compactSidebarRevealed; }
    void setCompactSidebarRevealed(bool revealed);
    QPointer<QTimer> revealTask; ///< not observed
    const std::optional<QString> &selectedSidebarItemID() const { return m_selectedSidebarItemID; }
    void setSelectedSidebarItemID(const std::optional<QString> &id);

    // ---- Requests -------------------------------------------------------------------------

    const std::optional<ServerConnectRequest> &pendingServerConnect() const { return m_pendingServerConnect; }
    void setPendingServerConnect(const std::optional<ServerConnectRequest> &request);
    const std::optional<BatchRenameRequest> &pendingBatchRename() const { return m_pendingBatchRename; }
    /// Every assignment signals.
    void setPendingBatchRename(const std::optional<BatchRenameRequest> &request);
    const std::optional<OrganizeRequest> &pendingOrganize() const { return m_pendingOrganize; }
    /// Every assignment signals.
    void setPendingOrganize(const std::optional<OrganizeRequest> &request);

    // ---- Panes ----------------------------------------------------------------------------

    PaneLayout paneLayout() const { return m_paneLayout; }
    void setPaneLayoutValue(PaneLayout layout);
    /// Never empty once built; pane 0 shows the active tab.
    const QList<PaneSlot *> &panes() const { return m_panes; }
    /// Every assignment signals. Slots no longer listed are freed at the next turn.
    void setPanes(const QList<PaneSlot *> &panes);
    int focusedPaneIndex() const { return m_focusedPaneIndex; }
    void setFocusedPaneIndex(int index);
    const std::optional<ComparisonPair> &comparison() const { return m_comparison; }
    void setComparison(const std::optional<ComparisonPair> &pair);
    TreeStore *treeStore() const { return m_treeStore; }

    // ---- Session and workspaces -----------------------------------------------------------

    bool ownsSession() const { return m_ownsSession; }
    void setOwnsSession(bool owns);
    std::optional<QString> activeWorkspaceID() const override { return m_activeWorkspaceID; }
    void setActiveWorkspaceID(const std::optional<QString> &id);
    const std::optional<WorkspaceSheetRequest> &workspaceSheet() const { return m_workspaceSheet; }
    /// Every assignment signals.
    void setWorkspaceSheet(const std::optional<WorkspaceSheetRequest> &request);
    bool showWorkspaceManager() const { return m_showWorkspaceManager; }
    void setShowWorkspaceManager(bool show);
    const std::optional<WorkspaceToast> &workspaceToast() const { return m_workspaceToast; }
    void setWorkspaceToast(const std::optional<WorkspaceToast> &toast);
    QPointer<QTimer> workspaceSyncTask;              ///< not observed
    std::optional<QString> dismissedWorkspaceDrift; ///< not observed

    // ---- Getters commands use -------------------------------------------------------------

    /// The pane commands act on: the focused pane's, else the active tab; a server pane that
    /// shows its local side answers its local companion.
    BrowserState *activeBrowser() const;
    /// The pane at focusedPaneIndex, or the last one when the index is past the end.
    PaneSlot *focusedPane() const;
    /// Every tab in order, then each pane's model that is no tab, in pane order.
    QList<BrowserState *> allBrowsers() const;

    // ---- Panes, layout and focus ----------------------------------------------------------

    /// Shrinks or grows the panes to the layout's count: new pane k opens at folders[k - 1],
    /// else at the focused pane's folder; `configure` sees each new pane's model.
    void setPaneLayout(PaneLayout layout, const QList<QUrl> &folders = {}, const ConfigurePane &configure = {});
    /// The next layout of that count when the window has it already, else its default layout.
    void choosePaneCount(int count);
    /// The next layout with as many panes as this one; every pane keeps its folder.
    void cyclePaneLayout();
    /// Puts the active tab in pane 0.
    void syncFirstPaneWithActiveTab();
    /// Focuses pane `index`; with `notify`, posts "Wrenfold.paneFocused" with activeBrowser().
    /// An invalid or already focused index changes nothing.
    void focusPane(int index, bool notify);
    /// Focuses, without a notice, the first pane showing `browser` (or its server owner).
    void focusPaneShowing(BrowserState *browser);
    void focusNextPane(bool forward);
    /// The pane after the focused one; none with a single pane.
    BrowserState *otherPaneBrowser() const;
    bool canTransferBetweenPanes() const;
    void toggleComparison();
    /// Copies or moves the active pane's selection into the other pane's folder, then reloads
    /// the panes the transfer changed. False when there is no other pane or no selection.
    QCoro::Task<bool> transferSelectionToOtherPane(bool move, platform::UndoManager *undoManager);

    // ---- Start folder and location rules --------------------------------------------------

    /// "Wrenfold.settings.defaultStartFolder" when something exists there (the start page for
    /// its sentinel), else the home folder.
    static QUrl defaultStartURL();
    /// Restores panes from saved folder strings; a legacy save with no usable folder gives a
    /// single pane.
    void applyPaneFolders(PaneLayout layout, const QStringList &folders, bool legacy, const ConfigurePane &configure = {});
    void resetToSinglePane();
    /// The view mode of every new tab or pane: the last one picked, else the default setting,
    /// else grid.
    static ViewMode initialViewMode();
    /// Whether a saved location may be reopened.
    static bool isRestorableLocation(const QUrl &url);

    // ---- Members of later parts -----------------------------------------------------------

    // TODO(stand-in): reading, rounding and clamping the stored widths and the collapsed
    // sections (window accessor, layout geometry and session restore); their defaults so far
    static double storedSidebarWidth(const platform::DefaultsStore &defaults);
    static double storedGalleryInfoWidth(const platform::DefaultsStore &defaults);
    static QSet<QString> storedCollapsedSidebarSections();

    /// Makes `tab` one of this window's panes.
    // TODO(stand-in): its navigation hook and assignTabGroup (tabs and tab groups in a window)
    void attachTab(BrowserState *tab);
    // TODO(stand-in): tab groups in a window
    void assignTabGroup(BrowserState *tab) { Q_UNUSED(tab); }
    void normalizeTabGroups() { }
    void expandActiveTabGroup() { }
    // TODO(stand-in): writing the tab session (window accessor, layout geometry and session restore)
    void syncSession() { ++m_sessionSyncs; }
    int sessionSyncCountForTesting() const { return m_sessionSyncs; }
    // TODO(stand-in): workspaces in a window, workspace contents and window requests
    void applyWorkspace(const QString &workspaceID) { Q_UNUSED(workspaceID); }
    void scheduleWorkspaceSync() { }
    // TODO(stand-in): the hidden servers of the window's workspace
    void applyWorkspaceServerVisibility() override { }

    // ---- The pane's view of its window ----------------------------------------------------

    // TODO(stand-in): opening a tab (tabs of a window)
    void addTab(const QUrl &url) override { Q_UNUSED(url); }
    // TODO(stand-in): switching and closing tabs (tabs of a window); they change nothing yet
    void selectNextTab() { }
    void selectPreviousTab() { }
    void closeTab(const QUuid &id) { Q_UNUSED(id); }
    void closeTabs(const QList<BrowserState *> &tabs, const QUuid &keeping) { Q_UNUSED(tabs); Q_UNUSED(keeping); }
    void closeOtherTabs(const QUuid &keeping) { Q_UNUSED(keeping); }
    void closeAllTabs() { }
    void requestBatchRename(const BatchRenameRequest &request) override { setPendingBatchRename(request); }
    // TODO(stand-in): recording the tab session (tabs of a window)
    void selectTab(const QUuid &id) override;
    /// Brings this window forward as the registry's activate() does, with its active tab.
    void raiseWindow() override;
    /// The undo manager of the registered window that has the keyboard focus.
    platform::UndoManager *keyWindowUndoManager() const override;
    /// This window's undo and redo stacks.
    platform::UndoManager &undoManager() const { return m_undoManager; }

Q_SIGNALS:
    void tabGroupEditorChanged();
    void sidebarVisibleChanged();
    void collapsedSidebarSectionsChanged();
    void sidebarDraftChanged();
    void sidebarWidthChanged();
    void sidebarCollapsedByDragChanged();
    void previewWidthChanged();
    void galleryInfoWidthChanged();
    void previewMediaHeightChanged();
    void layoutModeChanged();
    void miniSearchExpandedChanged();
    void forceCompactLayoutChanged();
    void compactSidebarDockedChanged();
    void compactSidebarRevealedChanged();
    void selectedSidebarItemIDChanged();
    void pendingServerConnectChanged();
    void pendingBatchRenameChanged();
    void pendingOrganizeChanged();
    void paneLayoutChanged();
    void panesChanged();
    void focusedPaneIndexChanged();
    void comparisonChanged();
    void ownsSessionChanged();
    void activeWorkspaceIDChanged();
    void workspaceSheetChanged();
    void showWorkspaceManagerChanged();
    void workspaceToastChanged();

private:
    BrowserState *makePane(const QUrl &url, QObject *owner);
    PaneSlot *makeSlot(BrowserState *browser, bool focused);

    QList<BrowserState *> m_tabs;
    QUuid m_activeTabID;
    TabGroupStore *m_groupStore;
    std::optional<TabGroupEditorTarget> m_tabGroupEditor;
    bool m_sidebarVisible = true;
    QSet<QString> m_collapsedSidebarSections;
    std::optional<SidebarLayoutDraft> m_sidebarDraft;
    double m_sidebarWidth;
    bool m_sidebarCollapsedByDrag = false;
    double m_previewWidth;
    double m_galleryInfoWidth;
    std::optional<double> m_previewMediaHeight;
    LayoutMode m_layoutMode = LayoutMode::regular;
    bool m_miniSearchExpanded = false;
    bool m_forceCompactLayout = false;
    bool m_compactSidebarDocked = false;
    bool m_compactSidebarRevealed = false;
    std::optional<QString> m_selectedSidebarItemID;
    std::optional<ServerConnectRequest> m_pendingServerConnect;
    std::optional<BatchRenameRequest> m_pendingBatchRename;
    std::optional<OrganizeRequest> m_pendingOrganize;
    PaneLayout m_paneLayout = PaneLayout::single;
    QList<PaneSlot *> m_panes;
    int m_focusedPaneIndex = 0;
    std::optional<ComparisonPair> m_comparison;
    TreeStore *m_treeStore;
    bool m_ownsSession = false;
    std::optional<QString> m_activeWorkspaceID;
    std::optional<WorkspaceSheetRequest> m_workspaceSheet;
    bool m_showWorkspaceManager = false;
    std::optional<WorkspaceToast> m_workspaceToast;
    quint64 m_sidebarLayoutObserver = 0;
    int m_sessionSyncs = 0;
    mutable platform::UndoManager m_undoManager;
};

} // namespace wf
