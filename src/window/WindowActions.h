#pragma once

#include "browser/PaneHost.h"
#include "model/FileItem.h"
#include "model/TagColor.h"
#include "remote/ServerConnectRequest.h"
#include "rules/FolderRule.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

class BrowserState;
class PaneSlot;
class TabGroupStore;

/// The window state as the window's menus, toolbar and address bar act on it: its tabs and
/// their groups, its pane slots, the pane commands act on, and the requests that open its
/// sheets. The app's window state implements it, so that the window's code stays below the
/// app and never needs its type. GUI thread only.
class WindowActions : public PaneHost
{
    Q_OBJECT
public:
    /// What the tab-group editor edits: a new group made from tab `id`, or group `id`.
    struct TabGroupEditorTarget {
        enum class Kind { newGroup, edit };
        Kind kind = Kind::newGroup;
        QUuid id;
        static TabGroupEditorTarget forNewGroup(const QUuid &tabID) { return {Kind::newGroup, tabID}; }
        static TabGroupEditorTarget forGroup(const QUuid &groupID) { return {Kind::edit, groupID}; }
        friend bool operator==(const TabGroupEditorTarget &, const TabGroupEditorTarget &) = default;
    };
    /// A request for the organize sheet: sort a folder's items, or manage its rules. The pane is
    /// the window's, so the request holds it weakly; a sheet whose pane is gone does nothing.
    struct OrganizeRequest {
        enum class Tab { organize, rules };
        /// The page a rules host shows in place of its list; none for the list. The editor edits
        /// `existing`, or writes a new rule starting from `prefill` (both none: a blank one).
        struct RulesRoute {
            enum class Kind { editor, history, samples };
            Kind kind = Kind::editor;
            std::optional<FolderRule> existing{};
            std::optional<FolderRule> prefill{};
            friend bool operator==(const RulesRoute &, const RulesRoute &) = default;
        };
        QUuid id;
        QList<FileItem> items{}; ///< chosen when the request was made
        QUrl parent{};           ///< the folder being organized
        QPointer<BrowserState> state{};
        Tab initialTab = Tab::organize;
        std::optional<RulesRoute> rulesRoute{};
        friend bool operator==(const OrganizeRequest &, const OrganizeRequest &) = default;
    };

    using PaneHost::PaneHost;
    ~WindowActions() override = default;

    // ---- Tabs -----------------------------------------------------------------------------
    // Each keeps pinned tabs first and ungrouped, every group's tabs together and at least one
    // tab; one whose tab or group is unknown, or whose conditions fail, changes nothing.

    /// The tabs, in order, that are neither pinned nor the tab `id`.
    virtual QList<BrowserState *> closableTabsOtherThan(const QUuid &id) const = 0;
    /// The unpinned tabs after the tab `id`, in order; empty when no tab has that id.
    virtual QList<BrowserState *> closableTabsRightOf(const QUuid &id) const = 0;
    /// Closes one unpinned tab, never the only one.
    virtual void closeTab(const QUuid &id) = 0;
    /// Closes the unpinned tabs of `tabs`; when the active tab was among them, `keeping` becomes
    /// active.
    virtual void closeTabs(const QList<BrowserState *> &tabs, const QUuid &keeping) = 0;
    /// Keeps the pinned tabs and replaces every other by one new tab at the start folder.
    virtual void closeAllTabs() = 0;
    /// Makes the tab the last pinned tab and records its location and colour.
    virtual void pinTab(const QUuid &id) = 0;
    /// Removes the record of the location it was pinned at, wherever it shows now.
    virtual void unpinTab(const QUuid &id) = 0;
    /// Also kept for the location of a pinned tab.
    virtual void setTabColor(const std::optional<TagColor> &color, const QUuid &id) = 0;

    // ---- Tab groups -----------------------------------------------------------------------

    /// "Wrenfold.settings.tabGroups"; on when absent.
    static bool tabGroupsEnabled();
    /// Whether a tab at `url` may belong to a group: a device or in-app server location, or a
    /// file URL outside the app's own pages.
    static bool isGroupableLocation(const QUrl &url);
    /// The store of the groups the window's tabs belong to (not owned).
    virtual TabGroupStore *groupStore() const = 0;
    virtual void setTabGroupEditor(const std::optional<TabGroupEditorTarget> &target) = 0;
    /// Gives the tab's folder to the group: every tab of the window there joins it.
    virtual void addTabToGroup(const QUuid &tabID, const QUuid &groupID) = 0;
    /// Takes the tab's folder out of its group: every tab of the window there leaves it.
    virtual void removeTabFromGroup(const QUuid &tabID) = 0;

    // ---- Requests -------------------------------------------------------------------------

    virtual void setPendingServerConnect(const std::optional<ServerConnectRequest> &request) = 0;
    /// Every assignment signals.
    virtual void setPendingOrganize(const std::optional<OrganizeRequest> &request) = 0;

    // ---- Panes ----------------------------------------------------------------------------

    /// Never empty once built; pane 0 shows the active tab.
    virtual const QList<PaneSlot *> &panes() const = 0;
    /// The pane at the focused index, or the last one when the index is past the end.
    virtual PaneSlot *focusedPane() const = 0;
    /// The pane commands act on: the focused pane's, else the active tab; a server pane that
    /// shows its local side answers its local companion.
    virtual BrowserState *activeBrowser() const = 0;
};

} // namespace wf
