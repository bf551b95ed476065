// The workspace a window shows: applying one, capturing the window, writing it back (by hand or
// after a run of changes), opening and closing workspaces, and the servers a workspace hides.

#include "app/AppState.h"

#include "browser/BrowserState.h"
#include "browser/GivenLocation.h"
#include "browser/WindowRegistry.h"
#include "activity/ActivityLog.h"
#include "model/locations/RemoteUrl.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/UserFolders.h"
#include "settings/ShortcutSettings.h"
#include "ui/IslandNoticeService.h"
#include "workspaces/WorkspaceAvailability.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceOutline.h"
#include "platform/TextEquality.h"
#include "model/locations/ServerStore.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarMetrics.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarVisibilityStore.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"
#include "window/ToolbarLayoutStore.h"
#include "ui/WindowMotion.h"

#include <QtCore/QTimer>
#include <QtGui/QWindow>

#include <algorithm>

namespace wf {

using namespace std::chrono_literals;
using Workspace = WorkspacesService::Workspace;

namespace {

std::optional<std::chrono::milliseconds> g_syncDelayForTesting;

template<typename E>
std::optional<E> named(const std::optional<QString> &name)
{
    return name ? fromRawValue<E>(*name) : std::nullopt;
}

} // namespace

// Declared with the sidebar's metrics; the toolbar's store lies above the sidebar, so the body
// lives here, beside the capture that uses it.
WorkspaceLayoutSnapshot workspaceLayoutSnapshot(const PinnedItemsService &pins, const SidebarOrderStore &order,
                                                const ToolbarLayoutStore &toolbar)
{
    WorkspaceLayoutSnapshot snapshot;
    for (const QUrl &url : pins.items())
        snapshot.favorites << savedLocationString(url);
    snapshot.sectionOrder = order.order();
    snapshot.toolbarItems = toolbar.visibleItemNames();
    return snapshot;
}

QString AppState::WorkspaceToast::text() const
{
    switch (kind.which) {
    case Kind::Case::openedWindow:
        if (const std::optional<QString> keys = cycleKeys())
            //: What assistive tools read of the notice after a workspace opened in a new window; %1 is its name, %2 the keys of Next Window
            return tr("“%1” opened in a new window, %2 to cycle").arg(kind.name, *keys);
        //: What assistive tools read of the notice after a workspace opened in a new window; %1 is its name
        return tr("“%1” opened in a new window").arg(kind.name);
    case Kind::Case::created:
        //: What assistive tools read of the notice after creating a workspace from folders; %1 is its name
        return tr("Created “%1”. Open it from Workspaces in the tab bar").arg(kind.name);
    }
    return kind.name;
}

std::optional<QString> AppState::WorkspaceToast::cycleKeys()
{
    const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(CommandID::nextWindow);
    if (!binding || binding->key.isEmpty())
        return std::nullopt;
    return binding->displayParts().join(QLatin1Char('+'));
}

// ---- Applying ------------------------------------------------------------------------------------

bool AppState::isWorkspaceLocation(const QUrl &url)
{
    // Decided from the text alone: a folder that is gone opens as missing rather than being
    // dropped, and a folder on a dead share is never looked at here.
    return url.isLocalFile() || ActivityLog::isActivityURL(url) || isInAppRemote(url);
}

bool AppState::applyWorkspaceFolders(const Workspace &workspace)
{
    QList<QUrl> folders;
    for (const QString &text : workspace.urls) {
        const std::optional<QUrl> url = savedLocation(text);
        if (url && isWorkspaceLocation(*url))
            folders << *url;
    }
    // A workspace none of whose tabs opens would leave the window with nothing of its own.
    if (folders.isEmpty())
        return false;

    const std::optional<ViewMode> viewMode = named<ViewMode>(workspace.viewMode);
    const std::optional<SortKey> sortKey = named<SortKey>(workspace.sortKey);

    QList<BrowserState *> opened;
    for (const QUrl &folder : std::as_const(folders)) {
        auto *tab = new BrowserState(folder, this);
        setGivenLocation(tab, folder);
        applyWorkspaceView(tab, viewMode, sortKey, workspace);
        attachTab(tab);
        opened << tab;
    }
    QList<BrowserState *> pinned;
    QList<BrowserState *> closing;
    for (BrowserState *tab : std::as_const(m_tabs))
        (tab->isPinned() ? pinned : closing) << tab;
    setTabs(pinned + opened);
    // The index counts among the tabs that open.
    const qsizetype active = std::clamp<qint64>(workspace.activeIndex, 0, opened.size() - 1);
    setActiveTabID(opened.at(active)->id());
    dropTabs(closing);

    std::optional<PaneLayout> layout = named<PaneLayout>(workspace.paneLayout);
    QStringList paneTexts;
    if (layout) {
        paneTexts = workspace.paneURLs.value_or(QStringList());
    } else if (workspace.secondaryURL) {
        layout = PaneLayout::row2;
        paneTexts = {*workspace.secondaryURL};
    } else {
        layout = PaneLayout::single;
    }
    // A pane whose text does not read shows the first tab's folder, as the previews say.
    QList<QUrl> paneFolders;
    for (const QString &text : std::as_const(paneTexts)) {
        const std::optional<QUrl> url = savedLocation(text);
        paneFolders << (url && isWorkspaceLocation(*url) ? *url : folders.first());
    }
    const QPointer<AppState> self(this);
    resetToSinglePane();
    setPaneLayout(*layout, paneFolders, [self, viewMode, sortKey, workspace](BrowserState *pane) {
        setGivenLocation(pane, pane->currentURL());
        if (self)
            self->applyWorkspaceView(pane, viewMode, sortKey, workspace);
    });
    m_workspaceAsApplied = workspace;
    return true;
}

void AppState::applyWorkspace(const Workspace &workspace)
{
    // A stored arrangement takes its place at once, whoever asked for it.
    const WindowMotion::Scope jumping(false);
    if (!applyWorkspaceFolders(workspace)) {
        platform::beep();
        return;
    }
    if (workspace.favorites) {
        QList<QUrl> items;
        for (const QString &text : *workspace.favorites) {
            if (const std::optional<QUrl> url = savedLocation(text))
                items << *url;
        }
        PinnedItemsService::shared().setItems(items);
    }
    if (workspace.sectionOrder)
        SidebarOrderStore::shared().setOrder(*workspace.sectionOrder);
    if (workspace.toolbarItems) {
        QList<ToolbarItemID> items;
        for (const QString &name : *workspace.toolbarItems) {
            if (const std::optional<ToolbarItemID> item = fromRawValue<ToolbarItemID>(name))
                items << *item;
        }
        ToolbarLayoutStore::shared().setItems(items);
    }
    SidebarVisibilityStore::shared().applyWorkspace(workspace.sidebarHidden, workspace.placesOrder);
    platform::DefaultsStore::shared().setString(QLatin1StringView(kLayoutOwnerKey), workspace.id);
    if (workspace.collapsedSections)
        setCollapsedSidebarSections(QSet<QString>(workspace.collapsedSections->begin(), workspace.collapsedSections->end()));
    setActiveWorkspaceID(workspace.id);
    applyWorkspaceServerVisibility();
    WorkspacesService::shared().markUsed(workspace.id);
    syncSession();
    checkWorkspaceFolders(workspace);
}

void AppState::checkWorkspaceFolders(const Workspace &workspace)
{
    const WorkspaceOutline outline(workspace);
    QList<QUrl> urls;
    for (const WorkspaceOutline::Entry &entry : outline.entries())
        urls << entry.url;
    const QPointer<AppState> self(this);
    platform::whenFinished(WorkspaceAvailability::problems(urls), this, [self, outline, name = workspace.name](const QHash<QUrl, WorkspaceAvailability::Problem> &problems) {
        if (!self || problems.isEmpty())
            return;
        QStringList lines;
        QSet<QUrl> told;
        for (const WorkspaceOutline::Entry &entry : outline.entries()) {
            const auto found = problems.constFind(entry.url);
            if (found == problems.constEnd() || told.contains(entry.url))
                continue;
            told << entry.url;
            const WorkspaceLocation location(entry.url, platform::homeFolderPath());
            lines << QStringLiteral("“%1”: %2").arg(location.name, found->message());
        }
        IslandNoticeService::Notice notice;
        notice.id = QUuid::createUuid();
        notice.tone = IslandNoticeService::Tone::warning;
        notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
        notice.title = told.size() == 1
            //: Notice after opening a workspace; %1 is the workspace's name
            ? tr("1 folder of “%1” isn’t available").arg(name)
            //: Notice after opening a workspace; %1 is how many folders, %2 the workspace's name
            : tr("%1 folders of “%2” aren’t available").arg(told.size()).arg(name);
        notice.subtitle = lines.join(QStringLiteral(" · "));
        //: Button of the notice of a workspace's unavailable folders: opens the workspace manager
        notice.primary = IslandNoticeService::Action{tr("Manage…"), [self] {
            if (self)
                self->setShowWorkspaceManager(true);
        }};
        notice.autoDismiss = 8;
        notice.state = self->activeTab();
        IslandNoticeService::shared().show(notice);
    });
}

void AppState::applyWorkspaceView(BrowserState *browser, std::optional<ViewMode> viewMode, std::optional<SortKey> sortKey,
                                  const Workspace &workspace)
{
    if (workspace.keepsView() && browser->showsFolderView()) {
        // A new pane met its folder's stored view when it was made; the workspace's view is to
        // be its own view, not one that leaving the folder would drop.
        browser->setShowsFolderView(false);
        browser->setAmbientView(std::nullopt);
    }
    browser->setViewMode(viewMode.value_or(initialViewMode()));
    if (sortKey)
        browser->setSortKey(*sortKey);
    if (workspace.sortAscending)
        browser->setSortAscending(*workspace.sortAscending);
    if (workspace.keepsView()) {
        browser->setSecondarySortKey(named<SortKey>(workspace.secondarySortKey));
        browser->setSecondarySortAscending(workspace.secondarySortAscending.value_or(true));
    }
    if (workspace.showsPreview)
        browser->applySavedShowPreview(*workspace.showsPreview);
    if (workspace.previewWidth)
        browser->setPreviewWidth(std::clamp(*workspace.previewWidth, 240.0, 1200.0));
    if (!workspace.keepsView())
        browser->applyFolderView();
}

// ---- Opening and closing -------------------------------------------------------------------------

void AppState::openWorkspace(const Workspace &workspace, bool inNewWindow)
{
    if (m_activeWorkspaceID == workspace.id)
        return;
    const WindowEntry *elsewhere = WindowRegistry::shared().entryForWorkspaceID(workspace.id);
    // A window that shows no workspace is the person's own: the workspace gets a window of its own.
    if (!m_activeWorkspaceID || inNewWindow || elsewhere) {
        WindowOpenerBridge::shared().openWorkspace(workspace.id);
        if (!elsewhere) {
            setWorkspaceToast(WorkspaceToast{QUuid::createUuid(),
                                             WorkspaceToast::Kind::openedWindow(workspace.name, workspace.color, workspace.symbol)});
        }
        return;
    }
    if (workspaceSyncTask)
        workspaceSyncTask->stop();
    if (const std::optional<Workspace> shown = activeWorkspace(); shown && shown->autoSync)
        syncActiveWorkspace(*shown);
    applyWorkspace(workspace);
}

void AppState::closeWorkspace()
{
    if (!m_activeWorkspaceID)
        return;
    if (workspaceSyncTask)
        workspaceSyncTask->stop();
    if (const std::optional<Workspace> shown = activeWorkspace(); shown && shown->autoSync)
        syncActiveWorkspace(*shown);
    if (const WindowEntry *entry = WindowRegistry::shared().entryFor(this)) {
        // The normal close of the window, which the window itself may still refuse.
        if (QWindow *window = entry->window())
            window->close();
    }
}

// ---- Capturing and writing back ------------------------------------------------------------------

AppState::WorkspaceContents AppState::captureWorkspaceContents(bool includeView) const
{
    WorkspaceContents contents;
    std::tie(contents.urls, contents.activeIndex) = sessionTabs();

    WorkspaceLayoutSnapshot layout =
        workspaceLayoutSnapshot(PinnedItemsService::shared(), SidebarOrderStore::shared(), ToolbarLayoutStore::shared());
    contents.favorites = std::move(layout.favorites);
    contents.sectionOrder = std::move(layout.sectionOrder);
    contents.toolbarItems = std::move(layout.toolbarItems);

    for (qsizetype i = 1; i < m_panes.size(); ++i) {
        if (const BrowserState *browser = m_panes.at(i)->browser())
            contents.paneURLs << savedLocationString(browser->currentURL());
    }
    if (!contents.paneURLs.isEmpty())
        contents.secondaryURL = contents.paneURLs.first();
    contents.paneLayout = rawValue(m_paneLayout);

    if (const std::optional<Workspace> shown = activeWorkspace())
        contents.hiddenServers = shown->hiddenServers.value_or(QStringList());
    contents.collapsedSections = QStringList(m_collapsedSidebarSections.begin(), m_collapsedSidebarSections.end());
    contents.collapsedSections.sort();
    const SidebarVisibilityStore &visibility = SidebarVisibilityStore::shared();
    contents.sidebarHidden = visibility.workspaceHiddenKeys();
    contents.placesOrder = visibility.placesOrder();

    if (const BrowserState *tab = activeTab()) {
        contents.showsPreview = tab->ambientShowPreview();
        contents.previewWidth = tab->previewWidth();
        if (includeView) {
            // The tab's own view, not a folder's stored view in force over it.
            const BrowserState::ViewSettings view = tab->ambientViewSettings();
            contents.viewMode = rawValue(view.view);
            contents.sortKey = rawValue(view.sort);
            contents.sortAscending = view.ascending;
            if (view.then)
                contents.secondarySortKey = rawValue(*view.then);
            contents.secondarySortAscending = view.thenAscending;
        }
    }
    return contents;
}

void AppState::syncActiveWorkspace(const Workspace &workspace)
{
    const WorkspaceContents contents = captureWorkspaceContents(workspace.keepsView());
    // Only pinned tabs: writing would empty the workspace.
    if (contents.urls.isEmpty())
        return;
    Workspace written = workspace;
    written.urls = contents.urls;
    written.activeIndex = contents.activeIndex;
    written.secondaryURL = contents.secondaryURL;
    written.paneLayout = contents.paneLayout;
    written.paneURLs = contents.paneURLs;
    // The arrangements are app-wide: only the workspace that put them in force may take them.
    const std::optional<QString> owner =
        platform::DefaultsStore::shared().stringValue(QLatin1StringView(kLayoutOwnerKey));
    if (owner && platform::textEquals(*owner, workspace.id)) {
        written.favorites = contents.favorites;
        written.sectionOrder = contents.sectionOrder;
        written.toolbarItems = contents.toolbarItems;
        written.sidebarHidden = contents.sidebarHidden;
        written.placesOrder = contents.placesOrder;
    }
    written.collapsedSections = contents.collapsedSections;
    written.showsPreview = contents.showsPreview;
    written.previewWidth = contents.previewWidth;
    if (workspace.keepsView()) {
        written.viewMode = contents.viewMode;
        written.sortKey = contents.sortKey;
        written.sortAscending = contents.sortAscending;
        written.secondarySortKey = contents.secondarySortKey;
        written.secondarySortAscending = contents.secondarySortAscending;
    }
    written.savedAt = QDateTime::currentDateTimeUtc();
    // Remembered first: the store's change signal must not read this write as someone else's.
    m_workspaceAsApplied = written;
    WorkspacesService::shared().replace(written);
}

namespace {

bool sameTabsPanesAndView(const Workspace &a, const Workspace &b)
{
    return a.urls == b.urls && a.activeIndex == b.activeIndex && a.secondaryURL == b.secondaryURL
        && a.paneLayout == b.paneLayout && a.paneURLs == b.paneURLs && a.viewMode == b.viewMode && a.sortKey == b.sortKey
        && a.sortAscending == b.sortAscending && a.secondarySortKey == b.secondarySortKey
        && a.secondarySortAscending == b.secondarySortAscending;
}

} // namespace

void AppState::followWorkspaceChange()
{
    const std::optional<Workspace> current = activeWorkspace();
    if (!current || !m_workspaceAsApplied || m_workspaceAsApplied->id != current->id
        || sameTabsPanesAndView(*m_workspaceAsApplied, *current))
        return;
    if (!current->autoSync)
        return;
    // A write pending from before would put the old tabs back.
    if (workspaceSyncTask)
        workspaceSyncTask->stop();
    if (applyWorkspaceFolders(*current))
        syncSession();
}

std::chrono::milliseconds AppState::workspaceSyncDelay()
{
    return g_syncDelayForTesting.value_or(1500ms);
}

void AppState::setWorkspaceSyncDelayForTesting(std::optional<std::chrono::milliseconds> delay)
{
    g_syncDelayForTesting = delay;
}

void AppState::scheduleWorkspaceSync()
{
    const std::optional<Workspace> shown = activeWorkspace();
    if (!shown || !shown->autoSync)
        return;
    if (workspaceSyncTask) {
        workspaceSyncTask->stop();
        workspaceSyncTask->deleteLater();
    }
    // Owned by this state, so it dies with the window.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    workspaceSyncTask = timer;
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        if (workspaceSyncTask != timer)
            return;
        workspaceSyncTask = nullptr;
        // Looked up again: the workspace may have been deleted or stopped syncing meanwhile.
        if (const std::optional<Workspace> current = activeWorkspace(); current && current->autoSync)
            syncActiveWorkspace(*current);
    });
    timer->start(workspaceSyncDelay());
}

// ---- Servers and the fingerprint -----------------------------------------------------------------

void AppState::applyWorkspaceServerVisibility()
{
    ServerStore::ShownWorkspace shown;
    if (const std::optional<Workspace> workspace = activeWorkspace()) {
        shown.id = workspace->id;
        const QStringList hidden = workspace->hiddenServers.value_or(QStringList());
        shown.hiddenServers = QSet<QString>(hidden.begin(), hidden.end());
    }
    ServerStore &servers = ServerStore::shared();
    servers.setShownWorkspace(shown);
    servers.refreshHiddenServers();
}

QString AppState::workspaceFingerprint() const
{
    const WorkspaceContents contents = captureWorkspaceContents(true);
    QStringList lines{contents.paneLayout};
    // The tabs, a bar, then the folders of panes 2 to N.
    lines << contents.urls << QStringLiteral("|") << contents.paneURLs;
    lines << contents.viewMode.value_or(QString()) << contents.sortKey.value_or(QString());
    lines << (contents.sortAscending.value_or(true) ? QStringLiteral("true") : QStringLiteral("false"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace wf
