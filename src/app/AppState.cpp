#include "app/AppState.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/PreviewSettings.h"
#include "browser/WindowRegistry.h"
#include "network/VolumeRoot.h"
#include "operations/FileOperations.h"
#include "operations/TransferLedger.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "remote/RemoteOperations.h"
#include "remote/RemoteUrl.h"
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
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <algorithm>

namespace wf {

bool AppState::sessionClaimed = false;

namespace {

const QString kCompactSidebarDockedKey = QStringLiteral("Wrenfold.settings.compactSidebarDocked");
const QString kStartPageSentinel = QStringLiteral("__wrenfold.startPage");


/// Stores `value` and emits `changed` only when it differs.
template<typename T, typename Signal>
void assign(AppState *self, T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(self->*changed)();
}

} // namespace

AppState::AppState(const std::optional<QUrl> &url, QObject *parent, TabGroupStore *groupStore)
    : PaneHost(parent)
    , m_groupStore(groupStore ? groupStore : &TabGroupStore::shared())
    , m_collapsedSidebarSections(storedCollapsedSidebarSections())
    , m_sidebarWidth(storedSidebarWidth(platform::DefaultsStore::shared()))
    , m_previewWidth(storedPreviewWidth(platform::DefaultsStore::shared()))
    , m_galleryInfoWidth(storedGalleryInfoWidth(platform::DefaultsStore::shared()))
    , m_compactSidebarDocked(platform::DefaultsStore::shared().boolValue(kCompactSidebarDockedKey).value_or(false))
    , m_treeStore(new TreeStore(this))
{
    // Pinned tabs come first, in stored order.
    QList<BrowserState *> pinned;
    const QList<PinnedTabsStore::Entry> entries = PinnedTabsStore::shared().entries();
    for (const PinnedTabsStore::Entry &entry : entries) {
        const std::optional<QUrl> pinnedURL = savedLocation(entry.urlString);
        if (!pinnedURL)
            continue;
        BrowserState *tab = makePane(*pinnedURL, this);
        tab->setIsPinned(true);
        tab->setTabColor(entry.colorRaw ? fromRawValue<FileContextMenuModel::TagColor>(*entry.colorRaw) : std::nullopt);
        tab->setPinnedKey(entry.urlString);
        pinned << tab;
    }

    // TODO(stand-in): the session claim and restore (window accessor, layout geometry and
    // session restore); without it the window opens one tab at its folder.
    QList<BrowserState *> opened;
    opened << makePane(url.value_or(defaultStartURL()), this);
    // A pinned tab is never the active tab right after construction.
    m_activeTabID = opened.first()->id();

    m_tabs = pinned + opened;
    for (BrowserState *tab : std::as_const(m_tabs))
        attachTab(tab);
    normalizeTabGroups();
    expandActiveTabGroup();
    m_panes = {makeSlot(activeTab(), true)};

    const QPointer<AppState> self(this);
    m_sidebarLayoutObserver = platform::NotificationCenter::shared().addObserver(
        QStringLiteral("Wrenfold.sidebarLayoutDidChange"), this, [self](const platform::Notification &) {
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->scheduleWorkspaceSync();
            });
        });

    // A workspace left for the next window is taken even when no workspace has it any more.
    if (const std::optional<QString> pending = WindowOpenerBridge::shared().takePendingWorkspaceID()) {
        if (WorkspacesService::shared().workspace(*pending))
            applyWorkspace(*pending);
    }
    // TODO(stand-in): the launch workspace of the window that claimed the session
}

AppState::~AppState()
{
    platform::NotificationCenter::shared().removeObserver(m_sidebarLayoutObserver);
}

double AppState::storedSidebarWidth(const platform::DefaultsStore &defaults)
{
    Q_UNUSED(defaults);
    return 220;
}

double AppState::storedGalleryInfoWidth(const platform::DefaultsStore &defaults)
{
    Q_UNUSED(defaults);
    return 300;
}

QSet<QString> AppState::storedCollapsedSidebarSections()
{
    return {};
}

BrowserState *AppState::makePane(const QUrl &url, QObject *owner)
{
    auto *pane = new BrowserState(url, owner);
    pane->setViewMode(initialViewMode());
    pane->applyFolderView();
    return pane;
}

PaneSlot *AppState::makeSlot(BrowserState *browser, bool focused)
{
    auto *slot = new PaneSlot(browser, this);
    slot->setFocused(focused);
    return slot;
}

// ---- Field setters -----------------------------------------------------------------------------

void AppState::setTabs(const QList<BrowserState *> &tabs)
{
    m_tabs = tabs;
    Q_EMIT tabsChanged();
    normalizeTabGroups();
}

void AppState::setActiveTabID(const QUuid &id)
{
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

void AppState::setSidebarDraft(const std::optional<SidebarLayoutDraft> &draft)
{
    m_sidebarDraft = draft;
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
}

void AppState::reevaluateCompactSidebar()
{
    if (!m_forceCompactLayout && m_layoutMode == LayoutMode::regular)
        setCompactSidebarRevealed(false);
}

void AppState::setCompactSidebarDocked(bool docked)
{
    assign(this, m_compactSidebarDocked, docked, &AppState::compactSidebarDockedChanged);
    platform::DefaultsStore::shared().setBool(kCompactSidebarDockedKey, docked);
}

void AppState::setCompactSidebarRevealed(bool revealed)
{
    assign(this, m_compactSidebarRevealed, revealed, &AppState::compactSidebarRevealedChanged);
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

void AppState::setOwnsSession(bool owns)
{
    assign(this, m_ownsSession, owns, &AppState::ownsSessionChanged);
}

std::optional<WorkspacesService::Workspace> AppState::activeWorkspace() const
{
    // TODO(stand-in): the workspaces of a window (workspaces in a window, workspace contents and
    // window requests); looked up among the saved ones
    if (!m_activeWorkspaceID)
        return std::nullopt;
    return WorkspacesService::shared().workspace(*m_activeWorkspaceID);
}

void AppState::setActiveWorkspaceID(const std::optional<QString> &id)
{
    assign(this, m_activeWorkspaceID, id, &AppState::activeWorkspaceIDChanged);
}

void AppState::setWorkspaceSheet(const std::optional<WorkspaceSheetRequest> &request)
{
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
    BrowserState *browser = m_panes.isEmpty() ? activeTab() : focusedPane()->browser();
    if (browser && browser->serverCompanion() && browser->serverSide() == BrowserState::ServerSide::local)
        return browser->serverCompanion().get();
    return browser;
}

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
    if (m_panes.size() > count)
        setPanes(m_panes.mid(0, count));
    while (m_panes.size() < count) {
        const qsizetype k = m_panes.size();
        QUrl folder;
        if (k - 1 < folders.size()) {
            folder = folders.at(k - 1);
        } else {
            BrowserState *focused = focusedPane()->browser();
            if (focused->serverCompanion() && focused->serverSide() == BrowserState::ServerSide::local)
                focused = focused->serverCompanion().get();
            folder = focused->currentURL();
        }
        // The slot owns the pane it was opened for.
        auto *slot = makeSlot(nullptr, false);
        BrowserState *browser = makePane(folder, slot);
        if (configure)
            configure(browser);
        attachTab(browser);
        slot->setBrowser(browser);
        setPanes(m_panes + QList<PaneSlot *>{slot});
    }
    if (m_focusedPaneIndex >= count) {
        setFocusedPaneIndex(0);
        m_panes.first()->setFocused(true);
    }
    if (m_comparison && (m_comparison->left >= count || m_comparison->right >= count))
        setComparison(std::nullopt);
    setPaneLayoutValue(layout);
    syncSession();
}

void AppState::choosePaneCount(int count)
{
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
    if (m_panes.isEmpty())
        return;
    if (BrowserState *tab = activeTab())
        m_panes.first()->setBrowser(tab);
}

void AppState::focusPane(int index, bool notify)
{
    if (index < 0 || index >= m_panes.size() || index == m_focusedPaneIndex)
        return;
    if (m_focusedPaneIndex >= 0 && m_focusedPaneIndex < m_panes.size())
        m_panes.at(m_focusedPaneIndex)->setFocused(false);
    m_panes.at(index)->setFocused(true);
    setFocusedPaneIndex(index);
    setFocusedPaneBrowser(m_panes.size() >= 2 ? m_panes.at(index)->browser() : nullptr);
    if (notify) {
        platform::NotificationCenter::shared().post(QString(kPaneFocused), QVariant::fromValue<QObject *>(activeBrowser()));
    }
}

void AppState::focusPaneShowing(BrowserState *browser)
{
    if (m_panes.size() < 2 || !browser)
        return;
    BrowserState *target = browser->serverOwner() ? browser->serverOwner() : browser;
    for (int i = 0; i < m_panes.size(); ++i) {
        BrowserState *shown = m_panes.at(i)->browser();
        if (shown == target || shown == browser) {
            focusPane(i, false);
            return;
        }
    }
}

void AppState::focusNextPane(bool forward)
{
    const int count = int(m_panes.size());
    if (count < 2)
        return;
    const int index = forward ? (m_focusedPaneIndex + 1) % count : (m_focusedPaneIndex + count - 1) % count;
    focusPane(index, true);
}

BrowserState *AppState::otherPaneBrowser() const
{
    const int count = int(m_panes.size());
    if (count < 2)
        return nullptr;
    return m_panes.at((m_focusedPaneIndex + 1) % count)->browser();
}

bool AppState::canTransferBetweenPanes() const
{
    const BrowserState *other = otherPaneBrowser();
    const BrowserState *active = activeBrowser();
    if (!other || !active)
        return false;
    const QString startPage = StartPage::pageURL().path();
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
    if (m_paneLayout == PaneLayout::single)
        setPaneLayout(PaneLayout::row2);
    if (!canTransferBetweenPanes())
        return;
    setComparison(ComparisonPair{m_focusedPaneIndex, int((m_focusedPaneIndex + 1) % m_panes.size())});
}

QCoro::Task<bool> AppState::transferSelectionToOtherPane(bool move, platform::UndoManager *undoManager)
{
    const QPointer<BrowserState> other = otherPaneBrowser();
    if (!other)
        co_return false;
    const QPointer<BrowserState> source = activeBrowser();
    if (!source)
        co_return false;
    const QList<QUrl> urls = source->selection().values();
    if (urls.isEmpty())
        co_return false;
    const QUrl destination = other->currentURL();

    if (RemoteOperations::involvesInAppServer(destination, urls)) {
        if (move) {
            QCoro::Task<QList<QUrl>> moving = RemoteOperations::move(urls, destination, other, source);
            co_await std::move(moving);
        } else {
            RemoteOperations::PastePlan plan;
            plan.ledger = std::make_shared<TransferLedger>();
            QCoro::Task<> copying = RemoteOperations::transfer(urls, destination, other, plan);
            co_await std::move(copying);
        }
        if (other)
            other->reload();
        co_return true;
    }

    const QPointer<platform::UndoManager> undo(undoManager);
    QCoro::Task<> grouped = ActivityLog::grouping([=]() -> QCoro::Task<> {
        if (move) {
            QCoro::Task<int> moving = FileOperations::transfer(urls, destination, undo.data(), FileTransferKind::copy);
            co_await std::move(moving);
            if (other)
                other->reload();
            if (source)
                source->reload();
        } else {
            QCoro::Task<> copying = FileOperations::copy(urls, destination, undo.data());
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
        if (*stored == kStartPageSentinel)
            return StartPage::pageURL();
        // A file counts too: the pane then reports that it cannot list it.
        if (QFileInfo::exists(*stored))
            return platform::fileUrl(*stored);
    }
    return platform::fileUrl(platform::homeFolderPath());
}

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
    if (legacy && !anyUsable) {
        resetToSinglePane();
        return;
    }
    QList<QUrl> urls;
    for (const std::optional<QUrl> &url : std::as_const(usable))
        urls << url.value_or(defaultStartURL());
    resetToSinglePane();
    setPaneLayout(layout, urls, configure);
}

void AppState::resetToSinglePane()
{
    setComparison(std::nullopt);
    setFocusedPaneIndex(0);
    setPanes({makeSlot(activeTab(), true)});
    setPaneLayoutValue(PaneLayout::single);
}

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
    if (const WindowEntry *entry = registry.entryFor(this))
        registry.activate(entry->id(), m_activeTabID);
}

platform::UndoManager *AppState::keyWindowUndoManager() const
{
    const QWindow *focused = QGuiApplication::focusWindow();
    // A dialog of a browser window counts as that window.
    while (focused && focused->transientParent())
        focused = focused->transientParent();
    if (!focused)
        return nullptr;
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        if (entry->window() == focused) {
            if (auto *state = qobject_cast<AppState *>(entry->appState()))
                return &state->undoManager();
        }
    }
    return nullptr;
}

} // namespace wf
