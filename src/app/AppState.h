#pragma once

#include "platform/UndoManager.h"
#include "model/SortKey.h"
#include "model/ViewMode.h"
#include "remote/ServerConnectRequest.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "window/LayoutMode.h"
#include "browser/PaneLayout.h"
#include "model/TagColor.h"
#include "window/TabGroups.h"
#include "window/WindowActions.h"
#include "workspaces/WorkspaceContents.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace wf {

class BrowserState;
class PaneSlot;
struct TabSession;
namespace platform {
class DefaultsStore;
}
struct TabGroup;
class TabGroupStore;
class TreeStore;

/// The state of one browser window: its tabs and split panes, the pane layout and focus, the
/// sidebar and preview geometry, the requests that open sheets, and the workspace it shows.
/// The window owns it; the window registry holds it weakly. It owns every pane it makes.
///
/// Setters compare first: an equal value is stored without a signal. The fields marked
/// "every assignment" signal on every write. GUI thread only.
class AppState : public WindowActions
{
    Q_OBJECT
public:
    /// Two panes being compared, by index.
    struct ComparisonPair {
        int left = 0;
        int right = 0;
        friend bool operator==(const ComparisonPair &, const ComparisonPair &) = default;
    };
    /// A request for the workspace editor: edit `editing`, or save a new workspace from this
    /// window or, with `fromFolders`, from chosen folders.
    struct WorkspaceSheetRequest {
        QUuid id;
        std::optional<WorkspacesService::Workspace> editing{};
        bool fromFolders = false;
        friend bool operator==(const WorkspaceSheetRequest &, const WorkspaceSheetRequest &) = default;
    };
    /// A short notice about a workspace. Two notices are equal when their ids and kinds are.
    struct WorkspaceToast {
        struct Kind {
            enum class Case { openedWindow, created };
            Case which = Case::openedWindow;
            QString name{};
            WorkspaceColor color = WorkspaceColor::blue;
            WorkspaceSymbol symbol = WorkspaceSymbol::stack;
            /// The workspace was opened in a window of its own.
            static Kind openedWindow(const QString &name, WorkspaceColor color, WorkspaceSymbol symbol)
            {
                return {Case::openedWindow, name, color, symbol};
            }
            /// A workspace was just made from the window.
            static Kind created(const QString &name, WorkspaceColor color, WorkspaceSymbol symbol)
            {
                return {Case::created, name, color, symbol};
            }
            friend bool operator==(const Kind &, const Kind &) = default;
        };
        QUuid id;
        Kind kind{};
        /// What the notice says, in one sentence, as assistive tools read it.
        QString text() const;
        /// The keys that cycle through the windows, as the notice of a workspace opened in a new
        /// window shows them ("Ctrl+`"): the binding in force of Next Window; none when unbound.
        static std::optional<QString> cycleKeys();
        friend bool operator==(const WorkspaceToast &, const WorkspaceToast &) = default;
    };
    using WorkspaceContents = wf::WorkspaceContents;
    using ConfigurePane = std::function<void(BrowserState *)>;

    /// Builds the window's state: pinned tabs, then one tab at `url` (the start folder when
    /// none), one pane showing the active tab, then a workspace left pending for it. The tab
    /// groups come from `groupStore` (not owned), TabGroupStore::shared() when none is given.
    explicit AppState(const std::optional<QUrl> &url = std::nullopt, QObject *parent = nullptr,
                      TabGroupStore *groupStore = nullptr);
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
    QList<BrowserState *> closableTabsOtherThan(const QUuid &id) const override;
    /// The unpinned tabs after the tab `id`, in order; empty when no tab has that id.
    QList<BrowserState *> closableTabsRightOf(const QUuid &id) const override;
    TabGroupStore *groupStore() const override { return m_groupStore; }
    const std::optional<TabGroupEditorTarget> &tabGroupEditor() const { return m_tabGroupEditor; }
    void setTabGroupEditor(const std::optional<TabGroupEditorTarget> &target) override;

    // ---- Tab operations -------------------------------------------------------------------
    // Each keeps pinned tabs first and ungrouped, every group's tabs together and at least one
    // tab; one whose tab or group is unknown, or whose conditions fail, changes nothing and
    // records no session.

    /// Activates the tab at `index`; an index outside the tabs changes nothing.
    void selectTabAt(int index);
    /// The neighbouring tab, wrapping; nothing with fewer than two tabs.
    void selectNextTab();
    void selectPreviousTab();
    /// Closes one unpinned tab, never the only one; the active tab's left neighbour (or the
    /// new first tab) takes over when the active tab closes.
    void closeTab(const QUuid &id) override;
    /// Closes the unpinned tabs of `tabs`; when the active tab was among them, `keeping` becomes
    /// active.
    void closeTabs(const QList<BrowserState *> &tabs, const QUuid &keeping) override;
    void closeOtherTabs(const QUuid &keeping);
    /// Keeps the pinned tabs and replaces every other by one new tab at the start folder.
    void closeAllTabs() override;
    /// Makes the tab the last pinned tab and records its location and colour.
    void pinTab(const QUuid &id) override;
    /// Removes the record of the location it was pinned at, wherever it shows now.
    void unpinTab(const QUuid &id) override;
    void orderPinnedTabsFirst();
    /// Also kept for the location of a pinned tab.
    void setTabColor(const std::optional<TagColor> &color, const QUuid &id) override;
    /// The positions the tab may move within: its group, or its run of ungrouped tabs after
    /// the pinned ones. None for an unknown or pinned tab.
    std::optional<TabGroups::ClosedRange> moveRange(const QUuid &tabID) const;
    /// Moves the tab to `index`, clamped to its move range.
    void moveTab(const QUuid &id, int index);

    // ---- Tab groups -----------------------------------------------------------------------

    /// Gives the tab the group its folder belongs to, moving it next to the group's other tabs.
    void assignTabGroup(BrowserState *tab);
    /// Clears group ids that are stale or on pinned tabs, then puts each group's tabs together.
    void normalizeTabGroups();
    /// Unfolds the collapsed group of the active tab.
    void expandActiveTabGroup();
    std::optional<TabGroup> tabGroup(const std::optional<QUuid> &id) const;
    /// The group's tabs, in tab order.
    QList<BrowserState *> tabsInGroup(const QUuid &groupID) const;
    /// A new group holding the tab's folder; its id, or none when the tab cannot be grouped.
    std::optional<QUuid> createTabGroup(const QString &name, TagColor color, const QUuid &fromTab);
    /// Gives the tab's folder to the group: every tab of the window there joins it.
    void addTabToGroup(const QUuid &tabID, const QUuid &groupID) override;
    /// Takes the tab's folder out of its group: every tab of the window there leaves it.
    void removeTabFromGroup(const QUuid &tabID) override;
    void updateTabGroup(const QUuid &groupID, const QString &name, TagColor color);
    /// Collapsing the active tab's group activates another visible tab first, and is refused
    /// when there is none.
    void setTabGroupCollapsed(const QUuid &groupID, bool collapsed);
    /// Deletes the group; its tabs stay open.
    void ungroupTabGroup(const QUuid &groupID);
    /// Closes this window's tabs of the group; the group stays stored.
    void closeTabGroup(const QUuid &groupID);

    // ---- Sidebar, preview and layout geometry ---------------------------------------------

    bool sidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);
    const QSet<QString> &collapsedSidebarSections() const { return m_collapsedSidebarSections; }
    void setCollapsedSidebarSections(const QSet<QString> &sections);
    /// The window's editing draft while the sidebar is being edited; none otherwise.
    SidebarLayoutDraft *sidebarDraft() const { return m_sidebarDraft.get(); }
    /// Takes the draft (none clears it); the one it replaces is deleted. Every assignment signals.
    void setSidebarDraft(std::unique_ptr<SidebarLayoutDraft> draft);
    std::optional<double> widthBeforeEditing; ///< not observed
    double sidebarWidth() const { return m_sidebarWidth; }
    void setSidebarWidth(double width);
    /// measuredMinimumSidebarWidth() when the window is built.
    double minimumSidebarWidth = measuredMinimumSidebarWidth(); ///< not observed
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
    /// The window's content width, from every resize of the window: keeps it and sets the
    /// layout mode for it.
    void updateWindowContentWidth(double width);
    bool compactSidebarDocked() const { return m_compactSidebarDocked; }
    /// Every assignment is written to "Wrenfold.settings.compactSidebarDocked".
    void setCompactSidebarDocked(bool docked);
    bool compactSidebarRevealed() const { return m_compactSidebarRevealed; }
    /// Shows or hides the compact sidebar 0.35 s (showing) or 0.25 s (hiding) later; a new
    /// request cancels the pending one, so a reveal reversed within the delay never shows.
    void setCompactSidebarRevealed(bool revealed);
    /// Hides the floating compact sidebar now, animated, cancelling a pending reveal or hide:
    /// for a click that puts the sidebar away (the toolbar's collapse button, the sidebar's
    /// hide button, the rail's expand button), which owes no grace to a passing pointer.
    void hideCompactSidebarNow();
    /// Whether the latest change of compactSidebarRevealed animates (0.18 s ease-in-out): the
    /// delayed reveal and hide and the forced-layout hide do; a change of layout mode does not.
    bool compactSidebarChangeAnimated() const { return m_compactSidebarChangeAnimated; }
    /// The compact sidebar rule: back in the regular layout, not forced compact, the compact
    /// sidebar is hidden and a pending reveal cancelled.
    void reevaluateCompactSidebar();
    /// The width the sidebar takes in the layout: 90 when hidden, in the mini layout or
    /// undocked in a compact one; else its width, at least 90.
    double sidebarLayoutWidth() const;
    /// Editing widens a sidebar narrower than 260 to 260 until the edit ends.
    void beginSidebarEditing();
    void endSidebarEditing(bool commit);
    /// The preview setting for every tab and pane: a tab on a server keeps it for after the
    /// server, a server's local companion is left alone, extra panes take it as a saved view.
    void setPreviewShownEverywhere(bool show);
    /// Collapses or expands one section and writes the set, sorted, as a string array.
    void setSidebarSection(const QString &id, bool collapsed);
    QPointer<QTimer> revealTask; ///< not observed
    const std::optional<QString> &selectedSidebarItemID() const { return m_selectedSidebarItemID; }
    void setSelectedSidebarItemID(const std::optional<QString> &id);

    // ---- Requests -------------------------------------------------------------------------

    const std::optional<ServerConnectRequest> &pendingServerConnect() const { return m_pendingServerConnect; }
    void setPendingServerConnect(const std::optional<ServerConnectRequest> &request) override;
    const std::optional<BatchRenameRequest> &pendingBatchRename() const { return m_pendingBatchRename; }
    /// Every assignment signals.
    void setPendingBatchRename(const std::optional<BatchRenameRequest> &request);
    const std::optional<OrganizeRequest> &pendingOrganize() const { return m_pendingOrganize; }
    /// Every assignment signals.
    void setPendingOrganize(const std::optional<OrganizeRequest> &request) override;

    // ---- Panes ----------------------------------------------------------------------------

    PaneLayout paneLayout() const { return m_paneLayout; }
    void setPaneLayoutValue(PaneLayout layout);
    /// Never empty once built; pane 0 shows the active tab.
    const QList<PaneSlot *> &panes() const override { return m_panes; }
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
    /// The saved workspace this window shows, when there is one.
    std::optional<WorkspacesService::Workspace> activeWorkspace() const;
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
    BrowserState *activeBrowser() const override;
    // activeBrowserChanged() is emitted whenever this answer changes: the focused index, the
    // panes, a slot's browser, the active tab, the tabs or a server pane's side.
    /// Whether `pane` is one of this window's tabs or shown in one of its pane slots.
    bool holdsPane(const BrowserState *pane) const override;
    BrowserState *nextPane() const override;
    /// The pane at focusedPaneIndex, or the last one when the index is past the end.
    PaneSlot *focusedPane() const override;
    /// Every tab in order, then each pane's model that is no tab, in pane order.
    QList<BrowserState *> allBrowsers() const;
    /// Whether `browser` is this very window's (by identity): one of its tabs, else the model of
    /// one of its pane slots.
    bool hosts(const BrowserState *browser) const;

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
    /// The next or previous pane; in a window whose only pane is a server split, that split's
    /// other side.
    void focusNextPane(bool forward);
    /// The pane after the focused one; in a window whose only pane is a server split, the side
    /// that is not active; none with a single pane otherwise.
    BrowserState *otherPaneBrowser() const;
    /// The server pane of a window whose only pane is a server split; none otherwise.
    BrowserState *onlyServerSplit() const;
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
    /// A workspace's tabs, panes and view, each folder opened as given; false, with nothing
    /// changed, when none of its tabs opens.
    bool applyWorkspaceFolders(const WorkspacesService::Workspace &workspace);
    /// Checks the workspace's folders off the GUI thread and posts one notice in this window
    /// for those that cannot open.
    void checkWorkspaceFolders(const WorkspacesService::Workspace &workspace);
    void resetToSinglePane();
    /// The view mode of every new tab or pane: the last one picked, else the default setting,
    /// else grid.
    static ViewMode initialViewMode();
    /// Whether a saved location may be reopened.
    static bool isRestorableLocation(const QUrl &url);

    // ---- Members of later parts -----------------------------------------------------------

    /// "Wrenfold.settings.sidebar.width" rounded and clamped to the minimum sidebar width...400,
    /// defaultSidebarWidth() when absent or not a number.
    static double storedSidebarWidth(const platform::DefaultsStore &defaults);
    /// The sidebar's width until the person drags it: the names of the built-in places, and of
    /// the standard folders the folder tree lists in the home folder (as the system names them,
    /// in the person's language), each whole at the present icon size, active or not; within
    /// measuredMinimumSidebarWidth()...400. Reads the user folders' settings file.
    static double defaultSidebarWidth();
    /// "Wrenfold.settings.galleryInfo.width" rounded and clamped to 260...480, else 300.
    static double storedGalleryInfoWidth(const platform::DefaultsStore &defaults);
    /// The narrowest sidebar that shows the built-in places' names whole, at most 400.
    static double measuredMinimumSidebarWidth();
    /// "Wrenfold.Sidebar.collapsedSections" when it holds strings (an empty list too), else the
    /// sections whose legacy "Wrenfold.Sidebar.section.<id>.collapsed" is true.
    static QSet<QString> storedCollapsedSidebarSections();

    /// Makes `tab` one of this window's panes: its host, its navigation hook (regroup, then
    /// record the session) and its group.
    void attachTab(BrowserState *tab);
    /// Schedules the workspace sync; in the window that owns the tab session, also writes its
    /// unpinned tabs, the active one, the pane layout, the extra panes and all their views.
    void syncSession();
    /// The unpinned tabs' locations and the active tab's index among them (0 when it is pinned).
    std::pair<QStringList, qint64> sessionTabs() const;
    /// "Wrenfold.settings.restoreSession", true when absent.
    static bool restoreSessionEnabled();
    /// "Wrenfold.settings.launchWorkspaceID"; an empty id counts as none.
    static std::optional<QString> launchWorkspaceID();
    int sessionSyncCountForTesting() const { return m_sessionSyncs; }
    /// The window is closing: cancels the pending workspace sync, writes an auto-syncing
    /// workspace back and gives up the tab session, so that the next window built with no
    /// window open claims it.
    void windowWillClose();

    // ---- Workspaces in the window ---------------------------------------------------------

    /// "Wrenfold.workspaces.layoutOwner": the workspace whose sidebar, toolbar and pinned items
    /// are in force for the whole app.
    static constexpr const char *kLayoutOwnerKey = "Wrenfold.workspaces.layoutOwner";
    /// Shows `workspace` here: its usable folders as new tabs behind the pinned ones (every other
    /// tab goes), its panes, its view, its sidebar and toolbar arrangement; it becomes the
    /// layout owner and this window's workspace. A workspace none of whose folders is usable
    /// changes nothing at all.
    void applyWorkspace(const WorkspacesService::Workspace &workspace);
    /// Whether a saved tab or pane text that reads as `url` opens from a workspace: any file
    /// URL (a folder that is gone opens as missing), the Activity page and in-app server and
    /// phone locations. Never reads the disk.
    static bool isWorkspaceLocation(const QUrl &url);
    /// The view of a new tab or pane: the workspace's, or the folder's own stored view when the
    /// workspace keeps none.
    void applyWorkspaceView(BrowserState *browser, std::optional<ViewMode> viewMode, std::optional<SortKey> sortKey,
                            const WorkspacesService::Workspace &workspace);
    /// Shows `workspace`: a window that shows none, or `inNewWindow`, or a workspace shown
    /// elsewhere goes to its own window (the opened-window notice here when one was opened);
    /// otherwise this window writes its own auto-syncing workspace back and applies it.
    void openWorkspace(const WorkspacesService::Workspace &workspace, bool inNewWindow);
    /// Writes an auto-syncing workspace back, then closes this window.
    void closeWorkspace();
    /// What the window shows that a workspace can hold; the view only with `includeView`.
    WorkspaceContents captureWorkspaceContents(bool includeView) const;
    /// Writes the window into `workspace` and saves. Never empties it (only pinned tabs write
    /// nothing); the sidebar, toolbar and pinned items only when it is the layout owner; a
    /// workspace deleted meanwhile is not written.
    void syncActiveWorkspace(const WorkspacesService::Workspace &workspace);
    /// The shown workspace's tabs, panes or view were changed by someone else (an edit, a
    /// repair, the settings page): an auto-saving workspace's window takes them, so that its
    /// next write does not undo them; any other window stays as it is.
    void followWorkspaceChange();
    /// Writes an auto-syncing workspace once, workspaceSyncDelay() after the last of a run of
    /// calls.
    void scheduleWorkspaceSync();
    /// 1.5 s unless a test set another.
    static std::chrono::milliseconds workspaceSyncDelay();
    static void setWorkspaceSyncDelayForTesting(std::optional<std::chrono::milliseconds> delay);
    /// Hands the workspace's id and hidden servers to the server store.
    void applyWorkspaceServerVisibility() override;
    /// The window's tabs, panes and view as one string, remembered when the person keeps a
    /// drifted workspace as saved.
    QString workspaceFingerprint() const;

    // ---- The pane's view of its window ----------------------------------------------------

    /// A new active tab at the end, or just after its group's tabs; an empty URL opens the
    /// start folder.
    void addTab(const QUrl &url) override;
    void requestBatchRename(const BatchRenameRequest &request) override { setPendingBatchRename(request); }
    void selectTab(const QUuid &id) override;
    /// Brings this window forward as the registry's activate() does, with its active tab.
    void raiseWindow() override;
    /// The undo manager of the window that has the keyboard focus: a registered browser
    /// window's, or the Drawer panel's; none for any other window, or none focused.
    platform::UndoManager *keyWindowUndoManager() const override { return keyUndoManager(); }
    static platform::UndoManager *keyUndoManager();
    platform::UndoManager *windowUndoManager() const override { return &m_undoManager; }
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
    /// The window noted a change of its tabs, panes, layout or view: the moments it also
    /// schedules its workspace's automatic save. What compares the window with its workspace
    /// looks again then.
    void contentsNoted();
    /// activeBrowser() answers another pane; emitted once per change, never for the same one.
    void activeBrowserChanged();

private:
    /// defaultSidebarWidth() within the minimum already measured.
    static double defaultSidebarWidth(double minimum);
    void assignCompactSidebarRevealed(bool revealed, bool animated);
    /// The pane layout, extra panes and their views of a restored session.
    void restorePanes(const TabSession &session);
    BrowserState *makePane(const QUrl &url, QObject *owner);
    PaneSlot *makeSlot(BrowserState *browser, bool focused);
    BrowserState *tabWithID(const QUuid &id) const;
    int indexOfTab(const QUuid &id) const;
    /// A new tab at the start folder, attached.
    BrowserState *makeStartTab();
    /// Frees tabs no longer listed, once their hooks are gone.
    void dropTabs(const QList<BrowserState *> &tabs);
    void updateGroup(const QUuid &groupID, const std::function<void(TabGroup &)> &change);
    void regroupAllTabs();
    /// Watches the slots and the pane behind activeBrowser(); signals when the answer changed.
    void followActiveBrowser();

    QList<BrowserState *> m_tabs;
    QUuid m_activeTabID;
    TabGroupStore *m_groupStore;
    std::optional<TabGroupEditorTarget> m_tabGroupEditor;
    bool m_sidebarVisible = true;
    bool m_compactSidebarChangeAnimated = false;
    QSet<QString> m_collapsedSidebarSections;
    std::unique_ptr<SidebarLayoutDraft> m_sidebarDraft;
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
    /// The shown workspace as of its last apply here or this window's own write.
    std::optional<WorkspacesService::Workspace> m_workspaceAsApplied;
    std::optional<WorkspaceSheetRequest> m_workspaceSheet;
    bool m_showWorkspaceManager = false;
    std::optional<WorkspaceToast> m_workspaceToast;
    quint64 m_sidebarLayoutObserver = 0;
    /// What activeBrowser() answered last, and the watches on what may change it.
    QPointer<BrowserState> m_lastActiveBrowser;
    QList<QMetaObject::Connection> m_activeBrowserWatches;
    int m_sessionSyncs = 0;
    mutable platform::UndoManager m_undoManager;
};

} // namespace wf
