/*
 * Holds the state of one browser window: its tabs, panes, sidebar and preview measures, and its
 * link to a workspace. Construction builds the pinned tabs, then the saved session's tabs or a
 * start folder, then the panes, and only afterwards begins to follow the active browser. Pane 0
 * shows the active tab, while further panes own browsers that are not tabs. Changes of the pane
 * layout run through setPaneLayout(), which ends in syncSession(). A static claim lets one window
 * at a time own the saved session, and only the owner writes it.
 */
#include "app/AppState.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/PreviewSettings.h"
#include "browser/TabSession.h"
#include "browser/WindowRegistry.h"
#include "drawer/DrawerService.h"
#include "model/locations/VolumeRoot.h"
#include "operations/FileOperations.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "operations/RemoteOperations.h"
#include "model/locations/RemoteUrl.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarGeometry.h"
#include "sidebar/SidebarMetrics.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "sidebar/StartPage.h"
#include "sidebar/TreeStore.h"
#include "views/FocusedPaneBrowser.h"
#include "views/ViewNotifications.h"
#include "window/FileContextMenuModel.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"
#include "window/TabGroupStore.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QFileInfo>
#include <QtGui/QFontMetricsF>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wf {

// Shared by the windows of the process: true from the moment one takes the tab session until that
// window closes or is destroyed.
bool AppState::sessionClaimed = false;

namespace {

const QString kCompactSidebarDockedKey = QStringLiteral("Wrenfold.settings.compactSidebarDocked");
const QString kStartPageSentinel = QStringLiteral("__wrenfold.startPage");


/// Stores `value` and emits `changed` only when it differs.
template<typename T, typename Signal>
void assign(AppState *self, T &field, const T &value, Signal changed)
{
    // Ending here on an equal value also keeps a slot that calls the same setter again from
    // looping.
    if (field == value)
        return;
    // Written before the signal, so a slot that asks the getter sees the new value.
    field = value;
    Q_EMIT(self->*changed)();
}

} // namespace

AppState::AppState(const std::optional<QUrl> &url, QObject *parent, TabGroupStore *groupStore)
    : WindowActions(parent)
    , m_groupStore(groupStore ? groupStore : &TabGroupStore::shared())
    , m_collapsedSidebarSections(storedCollapsedSidebarSections())
    , m_sidebarWidth(storedSidebarWidth(platform::DefaultsStore::shared()))
    , m_previewWidth(storedPreviewWidth(platform::DefaultsStore::shared()))
    , m_galleryInfoWidth(storedGalleryInfoWidth(platform::DefaultsStore::shared()))
    , m_compactSidebarDocked(platform::DefaultsStore::shared().boolValue(kCompactSidebarDockedKey).value_or(false))
    , m_treeStore(new TreeStore(&platform::DefaultsStore::shared(), this))
{
    connect(&WorkspacesService::shared(), &WorkspacesService::workspacesChanged, this, &AppState::followWorkspaceChange);
    // Pinned tabs come first, in stored order.
    QList<BrowserState *> pinned;
    const QList<PinnedTabsStore::Entry> entries = PinnedTabsStore::shared().entries();
    for (const PinnedTabsStore::Entry &entry : entries) {
        // An entry that no longer reads as a location gets no tab in this window; the store's
        // entry is left as it is.
        const std::optional<QUrl> pinnedURL = savedLocation(entry.urlString);
        if (!pinnedURL)
            continue;
        BrowserState *tab = makePane(*pinnedURL, this);
        tab->setIsPinned(true);
        // A stored colour that names no TagColor leaves the tab without one.
        tab->setTabColor(entry.colorRaw ? fromRawValue<TagColor>(*entry.colorRaw) : std::nullopt);
        // The stored text itself, not one rebuilt from the parsed URL, so it equals the entry's
        // string exactly.
        tab->setPinnedKey(entry.urlString);
        pinned << tab;
    }

    // The first window built while no window is registered owns the tab session: it alone
    // restores it, writes it back and offers the launch workspace.
    bool launchWindow = false;
    // Both tests are needed. The flag covers a window that is built but not yet registered; the
    // registry keeps a new window from taking the session over while others are still open after
    // the owner has closed.
    if (!sessionClaimed && WindowRegistry::shared().windows().isEmpty()) {
        sessionClaimed = true;
        m_ownsSession = true;
        launchWindow = true;
    }
    std::optional<TabSession> session;
    // Ownership does not depend on this setting: with restoring turned off the window still writes
    // the session in syncSession().
    if (m_ownsSession && restoreSessionEnabled())
        session = TabSession::load(platform::DefaultsStore::shared());

    QList<BrowserState *> opened;
    if (session) {
        // The index counts saved entries, not opened tabs, so urls and views stay matched when an
        // entry is skipped.
        for (qsizetype i = 0; i < session->urls.size(); ++i) {
            const std::optional<QUrl> saved = savedLocation(session->urls.at(i));
            if (!saved || !isRestorableLocation(*saved))
                continue;
            BrowserState *tab = makePane(*saved, this);
            // The views are optional and may be fewer than the URLs; a tab without one keeps what
            // makePane() gave it.
            if (session->views && i < session->views->size())
                tab->applySavedView(session->views->at(i));
            opened << tab;
        }
    }
    // Dropped entries do not shift the saved index: it is only kept within the list.
    qsizetype activeIndex = 0;
    // A filled list implies a session, so reading it is valid. With a saved index of 4 and three
    // tabs opened, the third (index 2) becomes active.
    if (!opened.isEmpty())
        activeIndex = std::clamp<qint64>(session->activeIndex, 0, opened.size() - 1);
    else
        opened << makePane(url.value_or(defaultStartURL()), this);
    // A pinned tab is never the active tab right after construction.
    m_activeTabID = opened.at(activeIndex)->id();

    // The pinned tabs go in front only now, because the restored index counts the unpinned ones
    // alone.
    m_tabs = pinned + opened;
    for (BrowserState *tab : std::as_const(m_tabs))
        attachTab(tab);
    normalizeTabGroups();
    expandActiveTabGroup();
    // The starting state is one focused pane on the active tab; a restored session replaces it
    // with its own layout.
    m_panes = {makeSlot(activeTab(), true)};
    if (session)
        restorePanes(*session);

    const QPointer<AppState> self(this);
    m_sidebarLayoutObserver = platform::NotificationCenter::shared().addObserver(
        QStringLiteral("Wrenfold.sidebarLayoutDidChange"), this, [self](const platform::Notification &) {
            // Puts the sync off to the event loop, so it runs after the sender of the notification
            // has returned. The window may be gone by then, hence the guarded pointer.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->scheduleWorkspaceSync();
            });
        });

    // A workspace left for the next window is taken even when no workspace has it any more.
    if (const std::optional<QString> pending = WindowOpenerBridge::shared().takePendingWorkspaceID()) {
        // An id that names no workspace leaves the window as built; the launch workspace is not
        // tried in its place.
        if (const std::optional<WorkspacesService::Workspace> workspace = WorkspacesService::shared().workspace(*pending))
            applyWorkspace(*workspace);
    } else if (launchWindow) {
        if (const std::optional<QString> launch = launchWorkspaceID()) {
            if (const std::optional<WorkspacesService::Workspace> workspace = WorkspacesService::shared().workspace(*launch))
                applyWorkspace(*workspace);
        }
    }

    // Connected at the end, so the building steps above do not each run followActiveBrowser(); the
    // direct call below sets up the first watches.
    for (const auto signal : {&AppState::panesChanged, &AppState::focusedPaneIndexChanged})
        connect(this, signal, this, &AppState::followActiveBrowser);
    for (const auto signal : {&PaneHost::tabsChanged, &PaneHost::activeTabIDChanged})
        connect(this, signal, this, &AppState::followActiveBrowser);
    followActiveBrowser();
}

// Rebuilds the watches from the current panes each time, since slots, their browsers and a server
// pane's companion can all have been replaced since the last run. It is itself the slot of these
// watches.
void AppState::followActiveBrowser()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_activeBrowserWatches))
        disconnect(watch);
    m_activeBrowserWatches.clear();
    // Every pane is watched, not just the focused one, so a new browser in whichever slot has the
    // focus is noticed.
    for (PaneSlot *slot : std::as_const(m_panes))
        m_activeBrowserWatches << connect(slot, &PaneSlot::browserChanged, this, &AppState::followActiveBrowser);
    // A server pane answers its local companion while it shows its local side.
    if (BrowserState *shown = m_panes.isEmpty() ? activeTab() : focusedPane()->browser()) {
        m_activeBrowserWatches << connect(shown, &BrowserState::serverCompanionChanged, this, &AppState::followActiveBrowser);
        m_activeBrowserWatches << connect(shown, &BrowserState::serverSideChanged, this, &AppState::followActiveBrowser);
    }
    // Asked after the watches are renewed, so they are up to date even when the active browser is
    // the same and the function ends early.
    BrowserState *active = activeBrowser();
    // One action can trigger this several times, for example a tab switch through both the id and
    // the slot. Comparing with the browser announced last keeps repeats silent.
    if (active == m_lastActiveBrowser.data())
        return;
    m_lastActiveBrowser = active;
    Q_EMIT activeBrowserChanged();
}

void AppState::restorePanes(const TabSession &session)
{
    // A layout name that is not known is treated like a missing one and sends the session down the
    // older path below.
    std::optional<PaneLayout> layout = session.paneLayout ? fromRawValue<PaneLayout>(*session.paneLayout) : std::nullopt;
    // Sessions from before layouts were named describe at most a second pane.
    const bool legacy = !layout;
    QStringList folders;
    if (layout) {
        // Missing folders give an empty list; setPaneLayout() then fills the further panes with
        // the focused pane's folder.
        folders = session.paneURLs.value_or(QStringList());
    } else if (session.secondaryURL) {
        layout = session.splitHorizontal ? PaneLayout::stack2 : PaneLayout::row2;
        folders = {*session.secondaryURL};
    } else {
        layout = PaneLayout::single;
    }
    // Also run for a single pane, where it resets the window to pane 0.
    applyPaneFolders(*layout, folders, legacy, {});
    if (!session.paneViews)
        return;
    // Folder i belongs to pane i + 1, as pane 0 is the active tab. The bound on the panes matters
    // when an older session had no usable folder and only one pane is left.
    for (qsizetype i = 0; i < folders.size() && i + 1 < m_panes.size() && i < session.paneViews->size(); ++i) {
        // The same test as in applyPaneFolders(): a pane that got the start folder instead of its
        // saved one must not take over the saved view.
        const std::optional<QUrl> saved = savedLocation(folders.at(i));
        if (saved && isRestorableLocation(*saved))
            m_panes.at(i + 1)->browser()->applySavedView(session.paneViews->at(i));
    }
}

bool AppState::restoreSessionEnabled()
{
    // On unless a stored value says otherwise.
    return platform::DefaultsStore::shared().boolValue(QStringLiteral("Wrenfold.settings.restoreSession")).value_or(true);
}

std::optional<QString> AppState::launchWorkspaceID()
{
    const std::optional<QString> id = platform::DefaultsStore::shared().stringValue(QStringLiteral("Wrenfold.settings.launchWorkspaceID"));
    // An empty string means that no workspace is chosen, the same as a missing value.
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

namespace {

// Enums are stored by their raw names. The second sort key stays unset when the pane has none,
// though its direction is recorded either way.
TabSession::Shown shownOf(const BrowserState *pane)
{
    TabSession::Shown shown;
    shown.view = rawValue(pane->viewMode());
    shown.sort = rawValue(pane->sortKey());
    shown.ascending = pane->sortAscending();
    if (pane->secondarySortKey())
        shown.then = rawValue(*pane->secondarySortKey());
    shown.thenAscending = pane->secondarySortAscending();
    return shown;
}

} // namespace

// The index counts unpinned tabs only. With the tabs P (pinned), A and B and B active, the result
// is {A, B} and 1. When a pinned tab is active, the index stays 0.
std::pair<QStringList, qint64> AppState::sessionTabs() const
{
    QStringList urls;
    qint64 activeIndex = 0;
    for (const BrowserState *tab : m_tabs) {
        if (tab->isPinned())
            continue;
        if (tab->id() == m_activeTabID)
            activeIndex = urls.size();
        urls << savedLocationString(tab->currentURL());
    }
    return {urls, activeIndex};
}

// Runs for every window: the workspace sync and contentsNoted() do not depend on the session.
// Writing the session is left to its owner.
void AppState::syncSession()
{
    ++m_sessionSyncs;
    scheduleWorkspaceSync();
    Q_EMIT contentsNoted();
    if (!m_ownsSession)
        return;
    TabSession session;
    std::tie(session.urls, session.activeIndex) = sessionTabs();
    QList<TabSession::Shown> views;
    // Skips pinned tabs just as sessionTabs() does and walks in the same order, so views and URLs
    // line up by index.
    for (const BrowserState *tab : std::as_const(m_tabs)) {
        if (!tab->isPinned())
            views << shownOf(tab);
    }
    session.views = views;
    QStringList paneURLs;
    QList<TabSession::Shown> paneViews;
    // Starts at 1 because pane 0 shows the active tab, which the tab list already holds.
    for (qsizetype i = 1; i < m_panes.size(); ++i) {
        paneURLs << savedLocationString(m_panes.at(i)->browser()->currentURL());
        paneViews << shownOf(m_panes.at(i)->browser());
    }
    session.setPanes(m_paneLayout, paneURLs, paneViews);
    session.save(platform::DefaultsStore::shared());
}

AppState::~AppState()
{
    // A state that goes without its window's close still gives the session up.
    if (m_ownsSession)
        sessionClaimed = false;
    platform::NotificationCenter::shared().removeObserver(m_sidebarLayoutObserver);
}

// Sums the icon, the gaps, the widest place name and fixed margins for the chosen icon size. At
// medium that is 28 + 9 + 10 + 9 + 22 = 78 plus the name: a name 70.4 wide gives 148.4, rounded up
// to 149. Small adds 72 and large 88.
double AppState::measuredMinimumSidebarWidth()
{
    struct Metrics {
        int pixelSize, icon, gap;
    };
    Metrics m{13, 28, 9};
    switch (SidebarMetrics::shared().size()) {
    case SidebarIconSize::small: m = {11, 26, 7}; break;
    case SidebarIconSize::medium: break;
    case SidebarIconSize::large: m = {15, 34, 11}; break;
    }
    QFont font = QGuiApplication::font();
    font.setPixelSize(m.pixelSize);
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString &name : placeNamesExceptHome())
        widest = std::max(widest, metrics.horizontalAdvance(name));
    // A translation long enough to pass the widest sidebar would leave it no range.
    return std::min(std::ceil(m.icon + m.gap + widest + 10 + m.gap + 22), 400.0);
}

double AppState::defaultSidebarWidth()
{
    return defaultSidebarWidth(measuredMinimumSidebarWidth());
}

double AppState::defaultSidebarWidth(double minimum)
{
    // The tree lists the home folder's folders one level below the home folder's own line; a
    // drive's row keeps room for its Eject button beside its name and its caption under it:
    // the share's server, or the free space, measured at its widest ("888.88 GB free"), since
    // it is read only once the row shows.
    QStringList ejectable;
    QStringList captions;
    // ejectable and captions grow together, one entry each per drive, so a name and its caption
    // share an index.
    for (const SidebarSection &section : SidebarSectionsCache::shared().sections()) {
        for (const SidebarItem &item : section.items) {
            if (!item.canEject)
                continue;
            ejectable << item.name;
            // The placeholder amount goes through the app's own formatter, so its unit and decimal
            // sign are those the row will show.
            captions << item.subtitle.value_or(SidebarRowMetrics::freeSpaceCaption(platform::formattedByteCount(888'880'000'000)));
        }
    }
    const double fitting = sidebarWidthFitting(builtInRowNamesExceptHome(), standardFolderNamesInHome(), 1, SidebarMetrics::shared().size(),
                                               ejectable, SidebarRowMetrics::kAccessoryWidth, captions);
    // std::clamp needs its lower bound at or below 400; measuredMinimumSidebarWidth() makes sure
    // of that by capping its result.
    return std::clamp(fitting, minimum, 400.0);
}

double AppState::storedSidebarWidth(const platform::DefaultsStore &defaults)
{
    // Both measure names in the sidebar's font: the minimum once, the default only when no
    // width is stored.
    const double minimum = measuredMinimumSidebarWidth();
    // NaN marks a missing width: unlike a number such as 0, it cannot be mistaken for a real one.
    // It has to be tested with isnan, because NaN compares unequal even to itself.
    const double stored = storedClampedWidth(defaults, QStringLiteral("Wrenfold.settings.sidebar.width"), minimum, 400,
                                             std::numeric_limits<double>::quiet_NaN());
    return std::isnan(stored) ? defaultSidebarWidth(minimum) : stored;
}

double AppState::storedGalleryInfoWidth(const platform::DefaultsStore &defaults)
{
    // Kept between 260 and 480, with 300 when nothing is stored.
    return storedClampedWidth(defaults, QStringLiteral("Wrenfold.settings.galleryInfo.width"), 260, 480, 300);
}

QSet<QString> AppState::storedCollapsedSidebarSections()
{
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    const QString key = QStringLiteral("Wrenfold.Sidebar.collapsedSections");
    // The type is checked first, so that an empty array counts as an answer: no section is
    // collapsed, and the older keys are not read.
    if (defaults.typeOf(key) == platform::DefaultsStore::Type::Array) {
        const QVariantList stored = defaults.arrayValue(key).value_or(QVariantList());
        // One entry that is not a string discards the whole array, and the older keys decide.
        const bool allStrings = std::all_of(stored.begin(), stored.end(),
                                            [](const QVariant &v) { return v.typeId() == QMetaType::QString; });
        if (allStrings) {
            QSet<QString> sections;
            for (const QVariant &value : stored)
                sections << value.toString();
            return sections;
        }
    }
    // What earlier versions kept, one key per section; only ever read.
    QSet<QString> sections;
    for (const char *id : {"favorites", "places", "cloud", "browse", "smart", "projects", "shared", "external", "servers",
                           "tags", "trash"}) {
        if (defaults.boolValue(QStringLiteral("Wrenfold.Sidebar.section.%1.collapsed").arg(QLatin1String(id))).value_or(false))
            sections << QLatin1String(id);
    }
    return sections;
}

// Makes a browser that is not yet connected to the window; the caller must pass it to attachTab().
// The owner decides its lifetime: the window for tabs, the slot for the browser of a further pane.
BrowserState *AppState::makePane(const QUrl &url, QObject *owner)
{
    auto *pane = new BrowserState(url, owner);
    pane->setViewMode(initialViewMode());
    // Comes after the general view mode, so that a view kept for this folder has the last word.
    pane->applyFolderView();
    return pane;
}

PaneSlot *AppState::makeSlot(BrowserState *browser, bool focused)
{
    // The window owns the slot until setPanes() drops it.
    auto *slot = new PaneSlot(browser, this);
    slot->setFocused(focused);
    return slot;
}

// ---- Field setters -----------------------------------------------------------------------------

void AppState::setTabs(const QList<BrowserState *> &tabs)
{
    // Announced even when the list is equal. The groups are put in order after the signal, so
    // slots of tabsChanged run before that step.
    m_tabs = tabs;
    Q_EMIT tabsChanged();
    normalizeTabGroups();
}

void AppState::setActiveTabID(const QUuid &id)
{
    // The signal goes out while pane 0 still shows the previous tab. followActiveBrowser()
    // therefore sees the new browser only on its second run, when the slot reports its change.
    assign(this, m_activeTabID, id, &AppState::activeTabIDChanged);
    syncFirstPaneWithActiveTab();
    expandActiveTabGroup();
}

BrowserState *AppState::activeTab() const
{
    for (BrowserState *tab : m_tabs) {
        if (tab->id() == m_activeTabID)
            return tab;
    }
    // An id that matches no tab falls back to the first one; null results only from an empty list.
    return m_tabs.value(0);
}

QList<BrowserState *> AppState::closableTabsOtherThan(const QUuid &id) const
{
    QList<BrowserState *> closable;
    for (BrowserState *tab : m_tabs) {
        if (!tab->isPinned() && tab->id() != id)
            closable << tab;
    }
    return closable;
}

// For the tabs A, B (pinned) and C and the id of A, this gives C. An id that is not in the list
// gives an empty list, the same as the last tab does.
QList<BrowserState *> AppState::closableTabsRightOf(const QUuid &id) const
{
    const auto at = std::ranges::find_if(m_tabs, [&](const BrowserState *tab) { return tab->id() == id; });
    QList<BrowserState *> closable;
    if (at == m_tabs.end())
        return closable;
    for (auto it = std::next(at); it != m_tabs.end(); ++it) {
        if (!(*it)->isPinned())
            closable << *it;
    }
    return closable;
}

void AppState::setTabGroupEditor(const std::optional<TabGroupEditorTarget> &target)
{
    assign(this, m_tabGroupEditor, target, &AppState::tabGroupEditorChanged);
}

void AppState::setSidebarVisible(bool visible)
{
    assign(this, m_sidebarVisible, visible, &AppState::sidebarVisibleChanged);
}

void AppState::setCollapsedSidebarSections(const QSet<QString> &sections)
{
    assign(this, m_collapsedSidebarSections, sections, &AppState::collapsedSidebarSectionsChanged);
}

void AppState::setSidebarDraft(std::unique_ptr<SidebarLayoutDraft> draft)
{
    // The old draft goes only after the change is announced: an observer may still hold it.
    const std::unique_ptr<SidebarLayoutDraft> old = std::exchange(m_sidebarDraft, std::move(draft));
    Q_EMIT sidebarDraftChanged();
}

void AppState::setSidebarWidth(double width)
{
    assign(this, m_sidebarWidth, width, &AppState::sidebarWidthChanged);
}

void AppState::setSidebarCollapsedByDrag(bool collapsed)
{
    assign(this, m_sidebarCollapsedByDrag, collapsed, &AppState::sidebarCollapsedByDragChanged);
}

void AppState::setPreviewWidth(double width)
{
    assign(this, m_previewWidth, width, &AppState::previewWidthChanged);
}

void AppState::setGalleryInfoWidth(double width)
{
    assign(this, m_galleryInfoWidth, width, &AppState::galleryInfoWidthChanged);
}

void AppState::setPreviewMediaHeight(const std::optional<double> &height)
{
    assign(this, m_previewMediaHeight, height, &AppState::previewMediaHeightChanged);
}

void AppState::setLayoutMode(LayoutMode mode)
{
    assign(this, m_layoutMode, mode, &AppState::layoutModeChanged);
}

void AppState::setMiniSearchExpanded(bool expanded)
{
    assign(this, m_miniSearchExpanded, expanded, &AppState::miniSearchExpandedChanged);
}

void AppState::setForceCompactLayout(bool force)
{
    assign(this, m_forceCompactLayout, force, &AppState::forceCompactLayoutChanged);
    // Does nothing while compact is forced; when the force ends in a regular-width window, it
    // hides a sidebar that was still revealed.
    reevaluateCompactSidebar();
}

void AppState::setCompactSidebarDocked(bool docked)
{
    assign(this, m_compactSidebarDocked, docked, &AppState::compactSidebarDockedChanged);
    // Stored for the windows built later, which read it in their constructor; windows already open
    // keep their own value.
    platform::DefaultsStore::shared().setBool(kCompactSidebarDockedKey, docked);
}

void AppState::setCompactSidebarRevealed(bool revealed)
{
    // Stopping comes before the comparison, because a call with the current value must still
    // cancel a pending change. Hidden, true at 0 ms, false at 200 ms: the 350 ms timer is stopped
    // and the sidebar stays hidden.
    if (revealTask)
        revealTask->stop();
    if (revealed == m_compactSidebarRevealed)
        return;
    // A pointer that passes over the rail and leaves again within the delay shows nothing.
    auto *task = new QTimer(this);
    task->setSingleShot(true);
    task->setInterval(revealed ? 350 : 250);
    connect(task, &QTimer::timeout, this, [this, task, revealed] {
        // Deleted later, since the timer is still sending the signal that runs this.
        task->deleteLater();
        assignCompactSidebarRevealed(revealed, true);
    });
    // Removes the previous timer, stopped above, before the pointer moves on to the new one.
    if (revealTask)
        revealTask->deleteLater();
    revealTask = task;
    task->start();
}

void AppState::hideCompactSidebarNow()
{
    // Without this, a reveal still waiting would bring the sidebar back shortly after it was
    // hidden.
    if (revealTask)
        revealTask->stop();
    assignCompactSidebarRevealed(false, true);
}

void AppState::assignCompactSidebarRevealed(bool revealed, bool animated)
{
    // Set ahead of the signal, so a slot that asks whether to animate finds the value for this
    // change.
    m_compactSidebarChangeAnimated = animated;
    assign(this, m_compactSidebarRevealed, revealed, &AppState::compactSidebarRevealedChanged);
}

void AppState::reevaluateCompactSidebar()
{
    // The revealed state has a meaning only in compact layouts, so it is left alone there and
    // cleared in the regular one.
    if (m_forceCompactLayout || m_layoutMode != LayoutMode::regular)
        return;
    hideCompactSidebarNow();
}

// The width the layout reserves, not the one that is shown: a sidebar revealed over the content
// still counts as the rail. A sidebar 240 wide gives 240 in a regular window, and 90 in a compact
// one unless it is docked there.
double AppState::sidebarLayoutWidth() const
{
    constexpr double rail = 90;
    const bool compact = m_forceCompactLayout || m_layoutMode != LayoutMode::regular;
    if (!m_sidebarVisible || m_layoutMode == LayoutMode::mini || (compact && !m_compactSidebarDocked))
        return rail;
    return std::max(m_sidebarWidth, rail);
}

void AppState::beginSidebarEditing()
{
    // A second call must not replace a draft that is being edited, nor overwrite the remembered
    // width with the widened one.
    if (m_sidebarDraft)
        return;
    // Editing needs at least 260. A sidebar of 200 is widened and the 200 remembered; one of 300
    // is left alone, and nothing is restored afterwards.
    if (m_sidebarWidth < 260) {
        widthBeforeEditing = m_sidebarWidth;
        setSidebarWidth(260);
    }
    setSidebarDraft(std::make_unique<SidebarLayoutDraft>(SidebarVisibilityStore::shared(), SidebarOrderStore::shared(),
                                                         PinnedItemsService::shared()));
}

void AppState::endSidebarEditing(bool commit)
{
    if (!m_sidebarDraft)
        return;
    // Without commit the draft is simply dropped, and the three stores are not touched.
    if (commit)
        m_sidebarDraft->commit(SidebarVisibilityStore::shared(), SidebarOrderStore::shared(), PinnedItemsService::shared());
    if (widthBeforeEditing)
        setSidebarWidth(*widthBeforeEditing);
    // Cleared so that a later edit which needs no widening does not restore a stale width.
    widthBeforeEditing.reset();
    setSidebarDraft(nullptr);
}

void AppState::setPreviewShownEverywhere(bool show)
{
    // The tabs first, then the panes that are no tab: a server pane keeps the value for after
    // the server, a server's local companion is left alone.
    for (BrowserState *browser : allBrowsers())
        browser->applySavedShowPreview(show);
}

void AppState::setSidebarSection(const QString &id, bool collapsed)
{
    // Works on a copy, so the signal goes out once, with the finished set.
    QSet<QString> sections = m_collapsedSidebarSections;
    if (collapsed)
        sections.insert(id);
    else
        sections.remove(id);
    m_collapsedSidebarSections = sections;
    Q_EMIT collapsedSidebarSectionsChanged();
    // A QSet has no fixed order; sorting makes equal sets store the same array.
    QStringList sorted(sections.begin(), sections.end());
    sorted.sort();
    // Once this array exists, storedCollapsedSidebarSections() no longer reads the older key per
    // section.
    platform::DefaultsStore::shared().set(QStringLiteral("Wrenfold.Sidebar.collapsedSections"), QVariant(sorted));
    scheduleWorkspaceSync();
}

void AppState::setSelectedSidebarItemID(const std::optional<QString> &id)
{
    assign(this, m_selectedSidebarItemID, id, &AppState::selectedSidebarItemIDChanged);
}

void AppState::setPendingServerConnect(const std::optional<ServerConnectRequest> &request)
{
    assign(this, m_pendingServerConnect, request, &AppState::pendingServerConnectChanged);
}

void AppState::setPendingBatchRename(const std::optional<BatchRenameRequest> &request)
{
    // Announced without a comparison, so asking twice for the same rename is seen as two requests.
    m_pendingBatchRename = request;
    Q_EMIT pendingBatchRenameChanged();
}

void AppState::setPendingOrganize(const std::optional<OrganizeRequest> &request)
{
    m_pendingOrganize = request;
    Q_EMIT pendingOrganizeChanged();
}

void AppState::setPaneLayoutValue(PaneLayout layout)
{
    assign(this, m_paneLayout, layout, &AppState::paneLayoutChanged);
}

void AppState::setPanes(const QList<PaneSlot *> &panes)
{
    // The new list is in place before old slots are looked at, so slots in both lists survive. A
    // browser owned by a dropped slot goes with it, while a tab shown there belongs to the window
    // and stays.
    const QList<PaneSlot *> old = std::exchange(m_panes, panes);
    for (PaneSlot *slot : old) {
        // A pane may be asking for the change from inside itself.
        if (!m_panes.contains(slot))
            slot->deleteLater();
    }
    Q_EMIT panesChanged();
}

void AppState::setFocusedPaneIndex(int index)
{
    assign(this, m_focusedPaneIndex, index, &AppState::focusedPaneIndexChanged);
}

void AppState::setComparison(const std::optional<ComparisonPair> &pair)
{
    assign(this, m_comparison, pair, &AppState::comparisonChanged);
}

// Called with the content width. It only narrows the preview: growing the window again does not
// bring the earlier width back.
void AppState::updateWindowContentWidth(double width)
{
    windowContentWidth = width;
    const LayoutMode mode = layoutModes::forContentWidth(width);
    if (mode != m_layoutMode) {
        // A change of layout mode never animates.
        setLayoutMode(mode);
        // Revealing belongs to the compact layouts, so a window that becomes regular drops it at
        // once and without animation.
        if (!m_forceCompactLayout && mode == LayoutMode::regular)
            assignCompactSidebarRevealed(false, false);
    }
    // Leaves 360 for the rest of the window, within 240 to 1200: a width of 1000 caps the preview
    // at 640, 500 at 240 and 2000 at 1200.
    const double cap = std::clamp(width - 360, 240.0, 1200.0);
    if (m_previewWidth > cap)
        setPreviewWidth(cap);
}

void AppState::windowWillClose()
{
    // A delayed sync would come too late for a closing window, so it is stopped and done directly
    // below.
    if (workspaceSyncTask)
        workspaceSyncTask->stop();
    // Only workspaces that follow their window are updated; the others keep what was saved in
    // them.
    if (const std::optional<WorkspacesService::Workspace> workspace = activeWorkspace(); workspace && workspace->autoSync)
        syncActiveWorkspace(*workspace);
    if (m_ownsSession) {
        // Given up here as well as in the flag, so that the destructor, which may run later, does
        // not release a claim another window has taken in the meantime.
        setOwnsSession(false);
        sessionClaimed = false;
    }
}

void AppState::setOwnsSession(bool owns)
{
    assign(this, m_ownsSession, owns, &AppState::ownsSessionChanged);
}

std::optional<WorkspacesService::Workspace> AppState::activeWorkspace() const
{
    if (!m_activeWorkspaceID)
        return std::nullopt;
    // Looked up afresh on each call, so an id whose workspace has been deleted gives none.
    return WorkspacesService::shared().workspace(*m_activeWorkspaceID);
}

void AppState::setActiveWorkspaceID(const std::optional<QString> &id)
{
    assign(this, m_activeWorkspaceID, id, &AppState::activeWorkspaceIDChanged);
}

void AppState::setWorkspaceSheet(const std::optional<WorkspaceSheetRequest> &request)
{
    // Sent without a comparison, so the same sheet can be requested again.
    m_workspaceSheet = request;
    Q_EMIT workspaceSheetChanged();
}

void AppState::setShowWorkspaceManager(bool show)
{
    assign(this, m_showWorkspaceManager, show, &AppState::showWorkspaceManagerChanged);
}

void AppState::setWorkspaceToast(const std::optional<WorkspaceToast> &toast)
{
    assign(this, m_workspaceToast, toast, &AppState::workspaceToastChanged);
}

// ---- Getters -----------------------------------------------------------------------------------

BrowserState *AppState::activeBrowser() const
{
    // Before the first slot exists, during construction, the active tab stands in for the focused
    // pane.
    BrowserState *browser = m_panes.isEmpty() ? activeTab() : focusedPane()->browser();
    // A pane on a server can show its local side. That side is a browser of its own, and commands
    // must act on it and not on the server pane that holds it.
    if (browser && browser->serverCompanion() && browser->serverSide() == BrowserState::ServerSide::local)
        return browser->serverCompanion().get();
    return browser;
}

BrowserState *AppState::nextPane() const
{
    if (m_panes.size() < 2)
        return nullptr;
    // The index is brought into range first. With three panes and the focus on the last, (2 + 1) %
    // 3 gives pane 0.
    const int focused = std::clamp(m_focusedPaneIndex, 0, int(m_panes.size()) - 1);
    PaneSlot *next = m_panes.at((focused + 1) % m_panes.size());
    return next ? next->browser() : nullptr;
}

// Compares tabs and the browsers set in the slots. The local companion of a server pane is
// neither, so it is not found here.
bool AppState::holdsPane(const BrowserState *pane) const
{
    if (!pane)
        return false;
    if (std::ranges::find(m_tabs, pane) != m_tabs.end())
        return true;
    return std::ranges::any_of(m_panes, [pane](const PaneSlot *slot) { return slot->browser() == pane; });
}

PaneSlot *AppState::focusedPane() const
{
    if (m_panes.isEmpty())
        return nullptr;
    // An index beyond the list gives the last pane, which covers the time between a shorter pane
    // list and the corrected index. Null means there are no panes.
    if (m_focusedPaneIndex >= 0 && m_focusedPaneIndex < m_panes.size())
        return m_panes.at(m_focusedPaneIndex);
    return m_panes.last();
}

bool AppState::hosts(const BrowserState *browser) const
{
    if (!browser)
        return false;
    if (std::ranges::find(m_tabs, browser) != m_tabs.end())
        return true;
    return std::ranges::any_of(m_panes, [browser](const PaneSlot *slot) { return slot && slot->browser() == browser; });
}

QList<BrowserState *> AppState::allBrowsers() const
{
    // Tabs first, then the browsers that exist only in a pane. Pane 0 normally shows a tab, and
    // the test below keeps it from being listed twice.
    QList<BrowserState *> all = m_tabs;
    for (const PaneSlot *slot : m_panes) {
        BrowserState *browser = slot->browser();
        if (browser && !m_tabs.contains(browser))
            all << browser;
    }
    return all;
}

// ---- Panes, layout and focus -------------------------------------------------------------------

void AppState::setPaneLayout(PaneLayout layout, const QList<QUrl> &folders, const ConfigurePane &configure)
{
    const int count = paneLayouts::paneCount(layout);
    // Panes are dropped from the end, so pane 0 and its link to the active tab survive every
    // layout.
    if (m_panes.size() > count)
        setPanes(m_panes.mid(0, count));
    while (m_panes.size() < count) {
        const qsizetype k = m_panes.size();
        QUrl folder;
        // Pane k takes folder k - 1, as pane 0 needs none. Going from one pane to three with one
        // folder, pane 1 opens that folder and pane 2 repeats the focused pane's.
        if (k - 1 < folders.size()) {
            folder = folders.at(k - 1);
        } else {
            // Follows the same rule as activeBrowser(), so a server pane on its local side passes
            // on the local folder.
            BrowserState *focused = focusedPane()->browser();
            if (focused->serverCompanion() && focused->serverSide() == BrowserState::ServerSide::local)
                focused = focused->serverCompanion().get();
            folder = focused->currentURL();
        }
        // The slot owns the pane it was opened for.
        auto *slot = makeSlot(nullptr, false);
        BrowserState *browser = makePane(folder, slot);
        // Configured before it is attached and put in the slot, so the window does not follow a
        // half-prepared browser.
        if (configure)
            configure(browser);
        attachTab(browser);
        slot->setBrowser(browser);
        // Set once per new pane. The earlier slots are all in the new list, so none of them is
        // deleted.
        setPanes(m_panes + QList<PaneSlot *>{slot});
    }
    // The focused pane was among those dropped, and its flag went with it, so pane 0 receives both
    // the index and the flag.
    if (m_focusedPaneIndex >= count) {
        setFocusedPaneIndex(0);
        m_panes.first()->setFocused(true);
    }
    // A comparison refers to panes by index and must end as soon as one of its two sides is gone.
    if (m_comparison && (m_comparison->left >= count || m_comparison->right >= count))
        setComparison(std::nullopt);
    // The layout is announced after the panes have changed, so slots of paneLayoutChanged find the
    // matching number of panes.
    setPaneLayoutValue(layout);
    syncSession();
}

void AppState::choosePaneCount(int count)
{
    // Choosing the present count again moves to the next arrangement of that many panes; another
    // count takes the layout given for it.
    const PaneLayout layout = paneLayouts::paneCount(m_paneLayout) == count ? paneLayouts::nextWithSamePaneCount(m_paneLayout)
                                                                            : paneLayouts::forPaneCount(count);
    setPaneLayout(layout);
}

void AppState::cyclePaneLayout()
{
    setPaneLayout(paneLayouts::nextWithSamePaneCount(m_paneLayout));
}

void AppState::syncFirstPaneWithActiveTab()
{
    // During construction the active tab can be set before there is a slot.
    if (m_panes.isEmpty())
        return;
    if (BrowserState *tab = activeTab())
        m_panes.first()->setBrowser(tab);
}

void AppState::focusPane(int index, bool notify)
{
    // The pane that already has the focus ends here too, so nothing is announced for it.
    if (index < 0 || index >= m_panes.size() || index == m_focusedPaneIndex)
        return;
    if (m_focusedPaneIndex >= 0 && m_focusedPaneIndex < m_panes.size())
        m_panes.at(m_focusedPaneIndex)->setFocused(false);
    m_panes.at(index)->setFocused(true);
    // Both slot flags are changed first, so slots of the index signal see exactly the new pane
    // marked.
    setFocusedPaneIndex(index);
    // A lone pane is recorded as none.
    setFocusedPaneBrowser(m_panes.size() >= 2 ? m_panes.at(index)->browser() : nullptr);
    // Posted last, because activeBrowser() depends on the index set above.
    if (notify) {
        platform::NotificationCenter::shared().post(QString(kPaneFocused), QVariant::fromValue<QObject *>(activeBrowser()));
    }
}

void AppState::focusPaneShowing(BrowserState *browser)
{
    if (m_panes.size() < 2 || !browser)
        return;
    // Slots hold the server pane, not its local companion, so a companion is looked up through its
    // owner.
    BrowserState *target = browser->serverOwner() ? browser->serverOwner() : browser;
    for (int i = 0; i < m_panes.size(); ++i) {
        BrowserState *shown = m_panes.at(i)->browser();
        if (shown == target || shown == browser) {
            // Moves the focus without the notification that focusNextPane() sends.
            focusPane(i, false);
            return;
        }
    }
}

// The server pane when it is the window's single pane, otherwise null. Its two sides then act as
// the two panes for moving the focus and for transfers.
BrowserState *AppState::onlyServerSplit() const
{
    BrowserState *browser = m_panes.isEmpty() ? activeTab() : m_panes.size() == 1 ? m_panes.first()->browser() : nullptr;
    return browser && browser->serverCompanion() ? browser : nullptr;
}

void AppState::focusNextPane(bool forward)
{
    const int count = int(m_panes.size());
    // A window whose only pane is a server split goes to its other side, either way.
    if (BrowserState *split = onlyServerSplit()) {
        split->setServerSide(split->serverSide() == BrowserState::ServerSide::local ? BrowserState::ServerSide::server
                                                                                     : BrowserState::ServerSide::local);
        return;
    }
    if (count < 2)
        return;
    // Adding count before subtracting keeps the remainder from going negative: backwards from pane
    // 0 of three is (0 + 3 - 1) % 3 = 2.
    const int index = forward ? (m_focusedPaneIndex + 1) % count : (m_focusedPaneIndex + count - 1) % count;
    focusPane(index, true);
}

BrowserState *AppState::otherPaneBrowser() const
{
    const int count = int(m_panes.size());
    // In a server split the other side is the one not shown as active: the server pane while the
    // local side is in use, the companion otherwise.
    if (BrowserState *split = onlyServerSplit())
        return split->serverSide() == BrowserState::ServerSide::local ? split : split->serverCompanion().get();
    if (count < 2)
        return nullptr;
    // With more than two panes, the other pane is the one after the focused pane, and the last
    // wraps round to pane 0.
    return m_panes.at((m_focusedPaneIndex + 1) % count)->browser();
}

bool AppState::canTransferBetweenPanes() const
{
    const BrowserState *other = otherPaneBrowser();
    const BrowserState *active = activeBrowser();
    if (!other || !active)
        return false;
    const QString startPage = StartPage::pageURL().path();
    // The start page has a local URL but is no folder to put files in, so it is ruled out before
    // the general test for local URLs. Canonical paths are compared, so another spelling of the
    // same path is caught.
    const auto usable = [&](const QUrl &url) {
        if (url.isLocalFile() && platform::canonicalPath(url.path()) == platform::canonicalPath(startPage))
            return false;
        return url.isLocalFile() || isInAppRemote(url);
    };
    return usable(active->currentURL()) && usable(other->currentURL());
}

void AppState::toggleComparison()
{
    if (m_comparison) {
        setComparison(std::nullopt);
        return;
    }
    // A comparison needs two sides, so a single pane gets a second one first. If the two then
    // cannot be compared, the added pane remains.
    if (m_paneLayout == PaneLayout::single)
        setPaneLayout(PaneLayout::row2);
    if (!canTransferBetweenPanes())
        return;
    // Pairs the focused pane with the next: focus on pane 2 of three gives 2 and 0.
    // setPaneLayout() relies on these indexes to end the comparison.
    setComparison(ComparisonPair{m_focusedPaneIndex, int((m_focusedPaneIndex + 1) % m_panes.size())});
}

QCoro::Task<bool> AppState::transferSelectionToOtherPane(bool move, platform::UndoManager *undoManager)
{
    // Held by guarded pointers, since a pane can be closed while the transfer is waiting; each is
    // tested again before its reload.
    const QPointer<BrowserState> other = otherPaneBrowser();
    if (!other)
        co_return false;
    const QPointer<BrowserState> source = activeBrowser();
    if (!source)
        co_return false;
    // Selection and destination are copied before the first wait, so selecting or navigating
    // meanwhile does not redirect the transfer.
    const QList<QUrl> urls = source->selection().values();
    if (urls.isEmpty())
        co_return false;
    const QUrl destination = other->currentURL();

    // A server on either side takes this path, which passes no undo manager, so these transfers
    // are not added to the window's undo stack.
    if (RemoteOperations::involvesInAppServer(destination, urls)) {
        if (move) {
            QCoro::Task<QList<QUrl>> moving = RemoteOperations::move(urls, destination, other, source);
            co_await std::move(moving);
        } else {
            QCoro::Task<QList<QUrl>> copying = RemoteOperations::transfer(urls, destination, other, RemoteOperations::PastePlan());
            co_await std::move(copying);
        }
        if (other)
            other->reload();
        // Says that a transfer was carried through to its end, not that every item arrived; the
        // results of the operations are not examined.
        co_return true;
    }

    // The undo manager can go away with its window during the transfer, so it is guarded like the
    // panes.
    const QPointer<platform::UndoManager> undo(undoManager);
    // The file work runs inside one activity group, so its log entries belong together.
    QCoro::Task<> grouped = ActivityLog::grouping([=]() -> QCoro::Task<> {
        if (move) {
            QCoro::Task<int> moving = FileOperations::transfer(urls, destination, undo.data(), FileTransferKind::copy);
            co_await std::move(moving);
            if (other)
                other->reload();
            if (source)
                source->reload();
        } else {
            QCoro::Task<int> copying = FileOperations::copy(urls, destination, undo.data());
            co_await std::move(copying);
            if (other)
                other->reload();
        }
    });
    co_await std::move(grouped);
    co_return true;
}

// ---- Start folder and location rules -----------------------------------------------------------

QUrl AppState::defaultStartURL()
{
    const std::optional<QString> stored =
        platform::DefaultsStore::shared().stringValue(QStringLiteral("Wrenfold.settings.defaultStartFolder"));
    if (stored && !stored->isEmpty()) {
        // The start page is stored under a marker, not a path, and must be recognised before the
        // test for an existing file.
        if (*stored == kStartPageSentinel)
            return StartPage::pageURL();
        // A file counts too: the pane then reports that it cannot list it.
        if (QFileInfo::exists(*stored))
            return platform::fileUrl(*stored);
    }
    // Reached when nothing is stored and when the stored folder no longer exists.
    return platform::fileUrl(platform::homeFolderPath());
}

// Opens the further panes for a list of saved folders. An unusable folder keeps its place and is
// replaced by the start folder, so the folders after it do not move to another pane.
void AppState::applyPaneFolders(PaneLayout layout, const QStringList &folders, bool legacy, const ConfigurePane &configure)
{
    QList<std::optional<QUrl>> usable;
    bool anyUsable = false;
    for (const QString &folder : folders) {
        std::optional<QUrl> url = savedLocation(folder);
        if (url && !isRestorableLocation(*url))
            url.reset();
        anyUsable = anyUsable || url.has_value();
        usable << url;
    }
    // An older session describes one second pane at most; without a usable folder there is no
    // reason to open it.
    if (legacy && !anyUsable) {
        resetToSinglePane();
        return;
    }
    QList<QUrl> urls;
    for (const std::optional<QUrl> &url : std::as_const(usable))
        urls << url.value_or(defaultStartURL());
    // Reset first, because setPaneLayout() keeps panes that already exist and opens folders only
    // in those it adds.
    resetToSinglePane();
    setPaneLayout(layout, urls, configure);
}

void AppState::resetToSinglePane()
{
    // The comparison and the focus index go before the panes they refer to.
    setComparison(std::nullopt);
    setFocusedPaneIndex(0);
    // A new slot replaces all the old ones. The further panes' browsers go with their slots, while
    // the active tab belongs to the window and remains.
    setPanes({makeSlot(activeTab(), true)});
    setPaneLayoutValue(PaneLayout::single);
}

// The mode used last wins over the configured default. A last mode that cannot be read gives grid
// directly and does not fall back to the default.
ViewMode AppState::initialViewMode()
{
    const platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    std::optional<QString> name = defaults.stringValue(QStringLiteral("Wrenfold.settings.lastViewMode"));
    if (!name)
        name = defaults.stringValue(QStringLiteral("Wrenfold.settings.defaultViewMode"));
    if (!name)
        return ViewMode::grid;
    return fromRawValue<ViewMode>(*name).value_or(ViewMode::grid);
}

// Decides whether a saved location may be opened again. The app's own pages, the activity page and
// servers pass without a look at the disk; an existing local file does not count unless it is a
// folder.
bool AppState::isRestorableLocation(const QUrl &url)
{
    const QString path = url.isLocalFile() ? platform::canonicalPath(url.path()) : QString();
    static const QStringList pages{QStringLiteral("/__wrenfold__/Home"), QStringLiteral("/__wrenfold__/Recents"),
                                   QStringLiteral("/__wrenfold__/Free Up Space")};
    if (url.isLocalFile() && pages.contains(path))
        return true;
    if (ActivityLog::isActivityURL(url) || isInAppRemote(url))
        return true;
    if (!url.isLocalFile())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    // A folder of a disk that is not plugged in now comes back when the disk does.
    return volumeRoot(path).has_value();
}

// ---- The pane's view of its window -------------------------------------------------------------

void AppState::raiseWindow()
{
    WindowRegistry &registry = WindowRegistry::shared();
    // A state without a registered window has nothing to raise, and the call does nothing.
    if (const WindowEntry *entry = registry.entryFor(this))
        registry.activate(entry->id(), m_activeTabID);
}

platform::UndoManager *AppState::keyUndoManager()
{
    // The window with the keyboard focus, or null while another application has it; there is then
    // no undo stack to offer.
    const QWindow *focused = QGuiApplication::focusWindow();
    // A dialog of a browser window counts as that window.
    while (focused && focused->transientParent())
        focused = focused->transientParent();
    if (!focused)
        return nullptr;
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        if (entry->window() == focused) {
            // An entry can match without its state being an AppState; the search then goes on.
            if (auto *state = qobject_cast<AppState *>(entry->appState()))
                return &state->undoManager();
        }
    }
    // The Drawer's panel is a tool window of its own, with the stack of the drops into its folder.
    return DrawerService::keyPanelUndoManager();
}

} // namespace wf
