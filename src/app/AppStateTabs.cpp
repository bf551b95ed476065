// The tabs of a window and their groups.

#include "app/AppState.h"

#include "browser/BrowserState.h"
#include "window/PinnedTabsStore.h"
#include "window/TabGroupStore.h"

#include <QtCore/QSet>

#include <algorithm>

namespace wf {

namespace {

// Keeps a window's tab list in order while tabs open, close, move, get pinned or join groups. A
// change is built on a copy of m_tabs and handed whole to setTabs, after which the active ID is
// set, removed tabs are released and the session is synced. Group membership comes from the group
// store, looked up by a tab's current URL; the tab itself only carries the resulting group ID.
// assignTabGroup refreshes that ID after navigation, and normalizeTabGroups clears stale IDs and
// reorders the list by group. Pinned tabs lead the list and belong to no group.
TabGroups::GroupIDs groupIDs(const QList<BrowserState *> &tabs)
{
    TabGroups::GroupIDs ids;
    ids.reserve(tabs.size());
    for (const BrowserState *tab : tabs)
        ids << tab->groupID();
    return ids;
}

} // namespace

// ---- Helpers -----------------------------------------------------------------------------------

BrowserState *AppState::tabWithID(const QUuid &id) const
{
    const int index = indexOfTab(id);
    return index < 0 ? nullptr : m_tabs.at(index);
}

// Gives -1 for an ID that names no tab; callers test for a negative index before using it.
int AppState::indexOfTab(const QUuid &id) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i)->id() == id)
            return i;
    }
    return -1;
}

// The tab is wired up but not yet in m_tabs, so the caller has to place it with setTabs.
BrowserState *AppState::makeStartTab()
{
    BrowserState *tab = makePane(defaultStartURL(), this);
    attachTab(tab);
    return tab;
}

// Call this after setTabs has taken the tabs out: one still in m_tabs is skipped and stays alive.
void AppState::dropTabs(const QList<BrowserState *> &tabs)
{
    for (BrowserState *tab : tabs) {
        if (m_tabs.contains(tab))
            continue;
        // A closed tab must not regroup or record the window from a load still finishing.
        tab->setOnNavigate({});
        // Only a tab this state owns is deleted, and only once control is back in the event loop,
        // so callers further up the stack can still use the pointer.
        if (tab->parent() == this)
            tab->deleteLater();
    }
}

// Edits a copy of the stored list and writes the whole list back. An ID that matches no group
// leaves the contents as they were, though setGroups still runs.
void AppState::updateGroup(const QUuid &groupID, const std::function<void(TabGroup &)> &change)
{
    QList<TabGroup> groups = m_groupStore->groups();
    for (TabGroup &group : groups) {
        if (group.id == groupID)
            change(group);
    }
    m_groupStore->setGroups(groups);
}

void AppState::regroupAllTabs()
{
    // The loop needs its own copy, because assignTabGroup can replace m_tabs through setTabs while
    // it runs.
    const QList<BrowserState *> tabs = m_tabs;
    for (BrowserState *tab : tabs)
        assignTabGroup(tab);
    normalizeTabGroups();
    syncSession();
}

// ---- Opening, selecting and closing ------------------------------------------------------------

void AppState::attachTab(BrowserState *tab)
{
    tab->setHost(this);
    const QPointer<BrowserState> weakTab(tab);
    const QPointer<AppState> self(this);
    // The callback can fire after either object is gone, so it holds weak pointers to both. The
    // group is settled before the sync, so that the sync sees the final order.
    tab->setOnNavigate([weakTab, self] {
        if (self && weakTab)
            self->assignTabGroup(weakTab);
        if (self)
            self->syncSession();
    });
    // The session keeps each tab's view, and a workspace that keeps one follows it.
    for (auto changed : {&BrowserState::viewModeChanged, &BrowserState::sortKeyChanged, &BrowserState::sortAscendingChanged,
                         &BrowserState::secondarySortKeyChanged, &BrowserState::secondarySortAscendingChanged})
        connect(tab, changed, this, &AppState::syncSession, Qt::UniqueConnection);
    // For a tab not yet in m_tabs this only sets the group ID; its place is found when the caller
    // adds it.
    assignTabGroup(tab);
}

void AppState::addTab(const QUrl &url)
{
    BrowserState *tab = makePane(url.isEmpty() ? defaultStartURL() : url, this);
    attachTab(tab);
    // Normalisation moves a tab that joined a group to just after the group's other tabs.
    setTabs(m_tabs + QList<BrowserState *>{tab});
    // Set after the list, so that the active ID names a tab the window already holds.
    setActiveTabID(tab->id());
    syncSession();
}

void AppState::selectTab(const QUuid &id)
{
    if (indexOfTab(id) < 0)
        return;
    setActiveTabID(id);
    syncSession();
}

void AppState::selectTabAt(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    setActiveTabID(m_tabs.at(index)->id());
    syncSession();
}

void AppState::selectNextTab()
{
    const int i = indexOfTab(m_activeTabID);
    const int n = int(m_tabs.size());
    if (i < 0 || n < 2)
        return;
    // Wraps at the end: with 3 tabs, index 2 gives (2 + 1) % 3 = 0.
    selectTabAt((i + 1) % n);
}

void AppState::selectPreviousTab()
{
    const int i = indexOfTab(m_activeTabID);
    const int n = int(m_tabs.size());
    if (i < 0 || n < 2)
        return;
    // Adding n keeps the remainder from going negative: with 3 tabs, index 0 gives (0 - 1 + 3) % 3
    // = 2, where -1 % 3 would be -1 and selectTabAt would ignore it.
    selectTabAt((i - 1 + n) % n);
}

void AppState::closeTab(const QUuid &id)
{
    const int r = indexOfTab(id);
    // An unknown ID, a pinned tab and the only tab are all left alone.
    if (r < 0 || m_tabs.at(r)->isPinned() || m_tabs.size() < 2)
        return;
    BrowserState *closing = m_tabs.at(r);
    const bool wasActive = id == m_activeTabID;
    QList<BrowserState *> tabs = m_tabs;
    tabs.removeAt(r);
    setTabs(tabs);
    // The left neighbour takes over: closing index 2 selects index 1, and closing index 0 selects
    // the new first tab.
    if (wasActive)
        setActiveTabID(m_tabs.at(std::max(r - 1, 0))->id());
    dropTabs({closing});
    syncSession();
}

// Closes several tabs in one change of the list. The kept ID matters only if the active tab is
// among those closed; otherwise the selection stays.
void AppState::closeTabs(const QList<BrowserState *> &tabs, const QUuid &keeping)
{
    QSet<QUuid> ids;
    for (const BrowserState *tab : tabs)
        ids.insert(tab->id());
    QList<BrowserState *> remaining;
    QList<BrowserState *> closing;
    for (BrowserState *tab : std::as_const(m_tabs)) {
        // Pinned tabs are never closed, and neither is the last tab.
        if (ids.contains(tab->id()) && !tab->isPinned())
            closing << tab;
        else
            remaining << tab;
    }
    // When the request covers every tab and none is pinned, nothing closes at all; a caller that
    // wants them all gone must add another tab first, as closeTabGroup does.
    if (closing.isEmpty() || remaining.isEmpty())
        return;
    const bool activeClosed = std::ranges::any_of(closing, [&](const BrowserState *tab) { return tab->id() == m_activeTabID; });
    setTabs(remaining);
    if (activeClosed) {
        // A kept id that names no tab left would leave the window without an active tab.
        setActiveTabID(indexOfTab(keeping) >= 0 ? keeping : m_tabs.first()->id());
    }
    dropTabs(closing);
    syncSession();
}

void AppState::closeOtherTabs(const QUuid &keeping)
{
    closeTabs(closableTabsOtherThan(keeping), keeping);
}

void AppState::closeAllTabs()
{
    // Made before the others go and not yet in m_tabs, so the loop below cannot count it among the
    // closing tabs, and the window has a tab to show even with none pinned.
    BrowserState *fresh = makeStartTab();
    QList<BrowserState *> kept;
    QList<BrowserState *> closing;
    for (BrowserState *tab : std::as_const(m_tabs))
        (tab->isPinned() ? kept : closing) << tab;
    setTabs(kept + QList<BrowserState *>{fresh});
    setActiveTabID(fresh->id());
    dropTabs(closing);
    syncSession();
}

// ---- Pins, colours and moves -------------------------------------------------------------------

void AppState::pinTab(const QUuid &id)
{
    BrowserState *tab = tabWithID(id);
    if (!tab || tab->isPinned())
        return;
    tab->setIsPinned(true);
    // Remembers the location at the time of pinning. unpinTab and setTabColor find the store's
    // entry by this key, since the tab may navigate away.
    tab->setPinnedKey(savedLocationString(tab->currentURL()));
    PinnedTabsStore::shared().pin(tab->currentURL(), tab->tabColor());
    // Normalisation takes the tab out of its group.
    orderPinnedTabsFirst();
    syncSession();
}

void AppState::unpinTab(const QUuid &id)
{
    BrowserState *tab = tabWithID(id);
    if (!tab || !tab->isPinned())
        return;
    // The entry is the one of the folder it was pinned at, wherever the tab went since.
    if (const std::optional<QUrl> pinnedAt = savedLocation(tab->pinnedKey().value_or(QString())))
        PinnedTabsStore::shared().unpin(*pinnedAt);
    tab->setIsPinned(false);
    // Cleared only after the store entry has been looked up through it.
    tab->setPinnedKey(std::nullopt);
    orderPinnedTabsFirst();
    // Has to follow the unpinning, because a pinned tab is never given a group.
    assignTabGroup(tab);
    syncSession();
}

// Both halves keep their relative order: with P and Q pinned, a, P, b, Q becomes P, Q, a, b.
void AppState::orderPinnedTabsFirst()
{
    QList<BrowserState *> pinned;
    QList<BrowserState *> others;
    for (BrowserState *tab : std::as_const(m_tabs))
        (tab->isPinned() ? pinned : others) << tab;
    setTabs(pinned + others);
}

void AppState::setTabColor(const std::optional<TagColor> &color, const QUuid &id)
{
    BrowserState *tab = tabWithID(id);
    if (!tab)
        return;
    tab->setTabColor(color);
    // An unpinned tab keeps the colour on itself alone; a pinned one also updates its store entry.
    if (!tab->isPinned())
        return;
    if (const std::optional<QUrl> pinnedAt = savedLocation(tab->pinnedKey().value_or(QString())))
        PinnedTabsStore::shared().setColor(color, *pinnedAt);
}

// The positions a tab may be moved to, both ends included, or nothing for an unknown or pinned
// tab. moveTab clamps to this.
std::optional<TabGroups::ClosedRange> AppState::moveRange(const QUuid &tabID) const
{
    const int i = indexOfTab(tabID);
    if (i < 0 || m_tabs.at(i)->isPinned())
        return std::nullopt;
    const auto firstUnpinned = std::ranges::find_if(m_tabs, [](const BrowserState *tab) { return !tab->isPinned(); });
    // Pinned tabs come first, so the index of the first unpinned tab is also their count: with two
    // pinned, the floor is 2.
    const int floor = firstUnpinned == m_tabs.end() ? 0 : int(firstUnpinned - m_tabs.begin());
    return TabGroups::run(i, groupIDs(m_tabs), floor);
}

void AppState::moveTab(const QUuid &id, int index)
{
    const std::optional<TabGroups::ClosedRange> range = moveRange(id);
    if (!range)
        return;
    const int from = indexOfTab(id);
    // A drop outside the range lands on its nearest end: with a range of 2 to 4, index 7 becomes
    // 4. If that is where the tab already is, neither the list nor the session is touched.
    const int target = std::clamp(index, range->lower, range->upper);
    if (target == from)
        return;
    QList<BrowserState *> tabs = m_tabs;
    tabs.move(from, target);
    setTabs(tabs);
    syncSession();
}

// ---- Tab groups --------------------------------------------------------------------------------

void AppState::assignTabGroup(BrowserState *tab)
{
    // Stays empty, which takes the tab out of any group, when groups are off, the tab is pinned,
    // its location cannot be grouped or no group holds it.
    std::optional<QUuid> target;
    if (tabGroupsEnabled() && !tab->isPinned() && isGroupableLocation(tab->currentURL())) {
        if (const std::optional<TabGroup> group = m_groupStore->group(tab->currentURL()))
            target = group->id;
    }
    if (tab->groupID() == target)
        return;
    tab->setGroupID(target);
    const int k = int(m_tabs.indexOf(tab));
    if (k < 0)
        return; // placed by the normalisation that runs when it is added
    if (target) {
        int last = -1;
        for (int j = int(m_tabs.size()) - 1; j >= 0; --j) {
            // The tab itself already carries the target ID by now, so it has to be left out of the
            // search.
            if (j != k && m_tabs.at(j)->groupID() == target) {
                last = j;
                break;
            }
        }
        if (last >= 0) {
            // Directly after the group's last other tab.
            QList<BrowserState *> tabs = m_tabs;
            tabs.removeAt(k);
            // Removing the tab shifts later ones down by one. From k = 4 with last = 1 nothing
            // before it moves, so it goes in at 2; from k = 0 with last = 3 that last tab slides
            // to 2, so the slot after it is 3.
            tabs.insert(k > last ? last + 1 : last, tab);
            setTabs(tabs);
            expandActiveTabGroup();
            return;
        }
    }
    // Reached when the tab left its group or is the first open tab of its new one, so there is no
    // other member to stand beside.
    normalizeTabGroups();
    expandActiveTabGroup();
}

void AppState::normalizeTabGroups()
{
    if (std::ranges::none_of(m_tabs, [](const BrowserState *tab) { return tab->groupID().has_value(); }))
        return;
    QSet<QUuid> stored;
    for (const TabGroup &group : m_groupStore->groups())
        stored.insert(group.id);
    // Drops IDs that may not stand: those on pinned tabs and those of groups no longer in the
    // store. This must precede the ordering, which reads the IDs.
    for (BrowserState *tab : std::as_const(m_tabs)) {
        if (tab->groupID() && (tab->isPinned() || !stored.contains(*tab->groupID())))
            tab->setGroupID(std::nullopt);
    }
    // Holds the old indices in their new sequence.
    const QList<int> order = TabGroups::groupedOrder(groupIDs(m_tabs));
    QList<BrowserState *> tabs;
    tabs.reserve(order.size());
    for (const int i : order)
        tabs << m_tabs.at(i);
    // The assignment normalises once more and finds the order kept.
    if (tabs != m_tabs)
        setTabs(tabs);
}

// Collapsing hides a group's tabs, so the active tab's group is opened whenever that tab lands in
// a collapsed one.
void AppState::expandActiveTabGroup()
{
    const BrowserState *active = tabWithID(m_activeTabID);
    if (!active || !active->groupID())
        return;
    const std::optional<TabGroup> group = tabGroup(active->groupID());
    if (group && group->isCollapsed)
        updateGroup(group->id, [](TabGroup &g) { g.isCollapsed = false; });
}

// Returns a copy; changing it does not reach the store, which is what updateGroup is for.
std::optional<TabGroup> AppState::tabGroup(const std::optional<QUuid> &id) const
{
    if (!id)
        return std::nullopt;
    for (const TabGroup &group : m_groupStore->groups()) {
        if (group.id == *id)
            return group;
    }
    return std::nullopt;
}

QList<BrowserState *> AppState::tabsInGroup(const QUuid &groupID) const
{
    QList<BrowserState *> members;
    for (BrowserState *tab : m_tabs) {
        if (tab->groupID() == groupID)
            members << tab;
    }
    return members;
}

std::optional<QUuid> AppState::createTabGroup(const QString &name, TagColor color, const QUuid &fromTab)
{
    const BrowserState *tab = tabWithID(fromTab);
    if (!tabGroupsEnabled() || !tab || tab->isPinned() || !isGroupableLocation(tab->currentURL()))
        return std::nullopt;
    const TabGroup group{QUuid::createUuid(), name.trimmed(), color, false, {}};
    // The group is stored before the folder is assigned to its ID.
    m_groupStore->setGroups(m_groupStore->groups() + QList<TabGroup>{group});
    // A group whose only folder this was is left empty and goes.
    m_groupStore->assign(tab->currentURL(), group.id);
    // The assignment is recorded by folder, not by tab, so other tabs showing the same folder may
    // have to move as well.
    regroupAllTabs();
    return group.id;
}

void AppState::addTabToGroup(const QUuid &tabID, const QUuid &groupID)
{
    const BrowserState *tab = tabWithID(tabID);
    if (!tabGroupsEnabled() || !tabGroup(groupID) || !tab || tab->isPinned() || tab->groupID() == groupID
        || !isGroupableLocation(tab->currentURL()))
        return;
    m_groupStore->assign(tab->currentURL(), groupID);
    regroupAllTabs();
}

void AppState::removeTabFromGroup(const QUuid &tabID)
{
    const BrowserState *tab = tabWithID(tabID);
    if (!tab || !tab->groupID())
        return;
    // Works on the folder too: clearing only the tab's ID would not last, as the next
    // assignTabGroup would look the folder up again.
    m_groupStore->unassign(tab->currentURL());
    regroupAllTabs();
}

void AppState::updateTabGroup(const QUuid &groupID, const QString &name, TagColor color)
{
    const std::optional<TabGroup> group = tabGroup(groupID);
    if (!group)
        return;
    const QString trimmed = name.trimmed();
    // Compared after trimming, so a name that differs only in outer spaces writes nothing.
    if (group->name == trimmed && group->color == color)
        return;
    updateGroup(groupID, [&](TabGroup &g) { g.name = trimmed; });
    updateGroup(groupID, [&](TabGroup &g) { g.color = color; });
}

void AppState::setTabGroupCollapsed(const QUuid &groupID, bool collapsed)
{
    const std::optional<TabGroup> group = tabGroup(groupID);
    if (!group || group->isCollapsed == collapsed)
        return;
    const BrowserState *active = activeTab();
    if (collapsed && active && active->groupID() == groupID) {
        // The active tab is about to hide: the first visible tab after the group takes over,
        // else the last visible one; with none, the group stays open.
        QSet<QUuid> hidden{groupID};
        // Tabs in groups already collapsed cannot take over either.
        for (const TabGroup &g : m_groupStore->groups()) {
            if (g.isCollapsed)
                hidden.insert(g.id);
        }
        const auto visible = [&](int i) {
            const std::optional<QUuid> &id = m_tabs.at(i)->groupID();
            return !id || !hidden.contains(*id);
        };
        int last = -1;
        for (int i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs.at(i)->groupID() == groupID)
                last = i;
        }
        int target = -1;
        // With tabs a, G, G, C where C's group is collapsed, last is 2, index 3 is hidden, and the
        // backward search below settles on a.
        for (int i = last + 1; i < m_tabs.size() && target < 0; ++i) {
            if (visible(i))
                target = i;
        }
        for (int i = int(m_tabs.size()) - 1; i >= 0 && target < 0; --i) {
            if (visible(i))
                target = i;
        }
        // Leaves before anything is written, so the group stays open.
        if (target < 0)
            return;
        updateGroup(groupID, [](TabGroup &g) { g.isCollapsed = true; });
        setActiveTabID(m_tabs.at(target)->id());
        syncSession();
        return;
    }
    updateGroup(groupID, [&](TabGroup &g) { g.isCollapsed = collapsed; });
    syncSession();
}

void AppState::ungroupTabGroup(const QUuid &groupID)
{
    if (!tabGroup(groupID))
        return;
    QList<TabGroup> groups = m_groupStore->groups();
    groups.removeIf([&](const TabGroup &group) { return group.id == groupID; });
    m_groupStore->setGroups(groups);
    // The tabs stay open; they lose the ID because its group is no longer stored.
    normalizeTabGroups();
    syncSession();
}

void AppState::closeTabGroup(const QUuid &groupID)
{
    const QList<BrowserState *> members = tabsInGroup(groupID);
    if (members.isEmpty())
        return;
    // closeTabs refuses to empty the window, so a start tab is added first. The member list was
    // taken earlier, so the new tab is not in it even if its folder belongs to this group.
    if (members.size() == m_tabs.size())
        setTabs(m_tabs + QList<BrowserState *>{makeStartTab()});
    int last = -1;
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (members.contains(m_tabs.at(i)))
            last = i;
    }
    // The nearest tab to the right of the group is preferred, else the last one to its left: a, G,
    // G, b keeps b, and a, G, G keeps a. One always exists, because the step above adds a tab when
    // all were members.
    const BrowserState *keep = nullptr;
    for (int i = last + 1; i < m_tabs.size() && !keep; ++i) {
        if (!members.contains(m_tabs.at(i)))
            keep = m_tabs.at(i);
    }
    for (int i = int(m_tabs.size()) - 1; i >= 0 && !keep; --i) {
        if (!members.contains(m_tabs.at(i)))
            keep = m_tabs.at(i);
    }
    closeTabs(members, keep->id());
}

} // namespace wf
