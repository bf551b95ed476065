#include "sidebar/widgets/StartPageView.h"

#include "app/AppState.h"
#include "app/SavedServerActions.h"
#include "browser/BrowserState.h"
#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/VolumesCache.h"
#include "network/widgets/VolumesBar.h"
#include "operations/FileOperations.h"
#include "platform/FileSystemCalls.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "remote/widgets/ServersBar.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/StartPageServers.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/widgets/SidebarRowMenus.h"
#include "model/locations/RemoteConnectionSidebar.h"
#include "sidebar/widgets/ActivitySection.h"
#include "sidebar/widgets/PinnedGrid.h"
#include "sidebar/widgets/QuickAccessGrid.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CollapsibleSection.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/widgets/OverlayScrollerStyle.h"
#include "window/FileContextMenuModel.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <sys/stat.h>

namespace wf {

namespace {

/// Holds the Recent section at 280 to 480 px whatever it shows, its header at the top.
class RecentFrame : public QWidget
{
public:
    explicit RecentFrame(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("recentFrame"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QSize wanted = QWidget::sizeHint();
        return QSize(wanted.width(),
                     std::clamp(wanted.height(), StartPageView::kRecentMinimumHeight, StartPageView::kRecentMaximumHeight));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
};

/// Whether a path is a folder, links followed; false when it cannot be read. Blocks on disk.
bool isFolderOnDisk(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    if (!native)
        return false;
    const auto status = platform::FileSystemCalls::shared().statx(*native, 0, STATX_TYPE);
    return status && S_ISDIR(status->stx_mode);
}

bool onNetworkMount(const QString &path)
{
    return MountTable::shared().networkMountPointOfPath(platform::canonicalPath(path)).has_value();
}

/// The item of a URL, read on the pool for a path on a network mount; `then` runs on the GUI
/// thread while `context` lives.
void readItem(const QUrl &url, QObject *context, std::function<void(std::optional<FileItem>)> then)
{
    const std::optional<QString> path = platform::localPath(url);
    if (path && onNetworkMount(*path)) {
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return FileItemReader::fromUrl(url); }),
            context, [then = std::move(then)](const std::optional<FileItem> &item) { then(item); });
        return;
    }
    then(FileItemReader::fromUrl(url));
}

} // namespace

StartPageView::StartPageView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("startPage"));
    const StartItemActions actions{
        [this](const QUrl &url) { open(url); },
        [this](const QUrl &url) { return isSelected(url); },
        [this](const QUrl &url) { select(url); },
        [this](const QUrl &url) { showContextMenu(url); },
    };
    StartItemActions volumeActions = actions;
    volumeActions.onContextMenu = {};

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    useOverlayScrollers(m_scroll);
    // No Tab stop of its own: the keyboard lands on the page's first card, and the area
    // scrolls to each control Tab reaches.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("startPageColumn"));
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(kPaddingX, kPaddingTop, kPaddingX, kPaddingBottom);
    stack->setSpacing(kSpacing);

    m_volumesBar = new VolumesBar(volumeActions);
    //: Start page: the section of this computer's mounted volumes
    m_volumes = new CollapsibleSection(QStringLiteral("volumes"), QStringLiteral("internaldrive.fill"), tr("This Computer"),
                                       0, collapsedKey(QStringLiteral("volumes")), m_volumesBar);
    m_serversBar = new ServersBar([this](const RemoteConnection &server) { selectServer(server); },
                                  [this](const RemoteConnection &server) { return connectServer(server); },
                                  [this](const RemoteConnection &server) { disconnectServer(server); });
    m_serversBar->setMenuAction([this](const RemoteConnection &server, const QPoint &at) { showServerMenu(server, at); });
    //: Start page: the section of the saved servers
    m_servers = new CollapsibleSection(QStringLiteral("servers"), QStringLiteral("network"), tr("Servers"), 0,
                                       collapsedKey(QStringLiteral("servers")), m_serversBar);
    m_quickAccess = new QuickAccessGrid(actions);
    //: Start page: the section of the six standard home folders
    m_quickAccessSection = new CollapsibleSection(QStringLiteral("quickAccess"), QStringLiteral("square.grid.2x2.fill"),
                                                  tr("Quick Access"), 6, collapsedKey(QStringLiteral("quickAccess")),
                                                  m_quickAccess);
    m_pinned = new PinnedGrid(
        actions, [](const QUrl &url) { PinnedItemsService::shared().pin(url); },
        [](const QUrl &url) { PinnedItemsService::shared().unpin(url); });
    //: Start page: the section of the pinned items
    m_pinnedSection = new CollapsibleSection(QStringLiteral("pinned"), QStringLiteral("bookmark.fill"), tr("Favorites"), 0,
                                             collapsedKey(QStringLiteral("pinned")), m_pinned);
    // The grid's drop ring lies in its own margin: its cards line up with the others'.
    m_pinnedSection->setContentOutset(PinnedGrid::kHaloInset);
    m_recent = new ActivitySection(actions);
    m_recentFrame = new RecentFrame(column);
    //: Start page: the section of the recently used items
    m_recentSection = new CollapsibleSection(QStringLiteral("recent"), QStringLiteral("clock.fill"), tr("Recent"), 0,
                                             collapsedKey(QStringLiteral("recent")), m_recent);
    auto *recentStack = new QVBoxLayout(m_recentFrame);
    recentStack->setContentsMargins(0, 0, 0, 0);
    recentStack->addWidget(m_recentSection);
    recentStack->addStretch();

    for (QWidget *section : {static_cast<QWidget *>(m_volumes), static_cast<QWidget *>(m_servers),
                             static_cast<QWidget *>(m_quickAccessSection)})
        stack->addWidget(section);
    // Favorites and Recent are always there: the ring's margin below the grid counts in their
    // gap while the grid shows.
    m_tail = new QVBoxLayout;
    m_tail->addWidget(m_pinnedSection);
    m_tail->addWidget(m_recentFrame);
    stack->addLayout(m_tail);
    m_pinned->parentWidget()->installEventFilter(this);
    updateTailSpacing();
    stack->addStretch();
    m_scroll->setWidget(column);
    // setWidget() makes the column paint the window colour; the page paints the content's.
    column->setAutoFillBackground(false);

    VolumesCache &volumes = VolumesCache::shared();
    connect(&volumes, &VolumesCache::volumesChanged, this, &StartPageView::updateVolumes);
    connect(&ServerStore::shared(), &ServerStore::connectionsChanged, this, &StartPageView::updateServers);
    connect(&ServerStore::shared(), &ServerStore::shownWorkspaceChanged, this, &StartPageView::updateServers);
    connect(&ServerStore::shared(), &ServerStore::hiddenIDsChanged, this, &StartPageView::updateServers);
    // The sections are rebuilt after mounts, unmounts and disconnects: the cards' connected
    // state may have changed.
    connect(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged, m_serversBar,
            &ServersBar::refreshConnections);
    connect(&PinnedItemsService::shared(), &PinnedItemsService::itemsChanged, this, &StartPageView::updatePinned);
    connect(&RecentsCache::shared(), &RecentsCache::itemsChanged, this, &StartPageView::updateRecent);
    connect(&RecentsCache::shared(), &RecentsCache::refreshTaskChanged, this, &StartPageView::updateRecent);
    if (state)
        connect(state, &BrowserState::selectionChanged, this, &StartPageView::refreshSelection);
    updateVolumes();
    updateServers();
    updatePinned();
    updateRecent();
    followTheme(this);
}

StartPageView::~StartPageView() = default;

QString StartPageView::collapsedKey(const QString &sectionID)
{
    return QStringLiteral("Wrenfold.StartPage.section.%1.collapsed").arg(sectionID);
}

AppState *StartPageView::app() const
{
    return m_state ? qobject_cast<AppState *>(m_state->host()) : nullptr;
}

QList<CollapsibleSection *> StartPageView::sections() const
{
    QList<CollapsibleSection *> present;
    for (CollapsibleSection *section : {m_volumes, m_servers, m_quickAccessSection, m_pinnedSection, m_recentSection}) {
        if (!section->isHidden())
            present.append(section);
    }
    return present;
}

CollapsibleSection *StartPageView::section(const QString &id) const
{
    for (CollapsibleSection *section : sections()) {
        if (section->id() == id)
            return section;
    }
    return nullptr;
}

void StartPageView::updateVolumes()
{
    const QList<VolumesCache::Volume> &volumes = VolumesCache::shared().volumes();
    m_volumesBar->setVolumes(volumes);
    m_volumes->setCount(int(volumes.size()));
    m_volumes->setHidden(volumes.isEmpty());
}

void StartPageView::updateServers()
{
    const ServerStore &store = ServerStore::shared();
    const QList<RemoteConnection> servers = visibleServers(store.connections(), store.hiddenIDs());
    m_serversBar->setServers(servers, m_selectedServerID);
    m_servers->setCount(int(servers.size()));
    m_servers->setHidden(servers.isEmpty());
}

void StartPageView::updatePinned()
{
    const QList<QUrl> &pins = PinnedItemsService::shared().items();
    m_pinned->setPinned(pins);
    m_pinnedSection->setCount(int(pins.size()));
}

void StartPageView::updateRecent()
{
    const RecentsCache &recents = RecentsCache::shared();
    m_recent->setItems(recents.items(), recents.items().isEmpty() && recents.hasRefreshTask());
    m_recentSection->setCount(int(recents.items().size()));
}

void StartPageView::refreshSelection()
{
    m_quickAccess->refreshSelection();
    m_pinned->refreshSelection();
    m_recent->refreshSelection();
    m_volumesBar->refreshSelection();
}

void StartPageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    RecentsCache::shared().refreshIfStale();
}

void StartPageView::updateTailSpacing()
{
    const bool grid = m_pinned->parentWidget()->isVisibleTo(m_pinnedSection);
    m_tail->setSpacing(grid ? kSpacing - PinnedGrid::kHaloInset : kSpacing);
}

bool StartPageView::eventFilter(QObject *watched, QEvent *event)
{
    // The section folds by hiding the frame that holds the grid.
    if (watched == m_pinned->parentWidget() && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        updateTailSpacing();
    return QWidget::eventFilter(watched, event);
}

void StartPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeService::contentColor());
}

// ---- Item actions -------------------------------------------------------------------------

void StartPageView::readFolderKind(const QUrl &url, std::function<void(bool folder)> then)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path) {
        then(false);
        return;
    }
    if (onNetworkMount(*path)) {
        // A dead share would hold the window: the answer comes from the pool.
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [p = *path] { return isFolderOnDisk(p); }),
            this, [then = std::move(then)](bool folder) { then(folder); });
        return;
    }
    then(isFolderOnDisk(*path));
}

void StartPageView::open(const QUrl &url)
{
    const QPointer<StartPageView> self(this);
    readFolderKind(url, [self, url](bool folder) {
        if (!self)
            return;
        if (folder && self->m_state)
            self->m_state->navigate(url, true, false);
        else
            FileOperations::openInWorkspace(url);
    });
}

bool StartPageView::isSelected(const QUrl &url) const
{
    return m_state && m_state->selection().contains(url);
}

void StartPageView::select(const QUrl &url)
{
    if (m_selectedServerID) {
        m_selectedServerID.reset();
        m_serversBar->setSelectedID(std::nullopt);
    }
    if (m_state)
        m_state->setSelection({url});
}

void StartPageView::showContextMenu(const QUrl &url)
{
    // Where the click was, read now: after a wait the pointer may be elsewhere.
    const QPoint at = QCursor::pos();
    const QPointer<StartPageView> self(this);
    readItem(url, this, [self, url, at](const std::optional<FileItem> &item) {
        if (!self || !item || !self->m_state)
            return;
        BrowserState *state = self->m_state;
        state->setSelection({url});
        const FileContextMenuModel menu(*item, state, self->app(), &StartPageView::openInNewWindow,
                                        [] { ContextMenuPanel::shared().dismiss(); });
        // The right press that asked is still being handled: the panel opens on the next turn.
        QTimer::singleShot(0, self, [menu, at] { ContextMenuPanel::shared().show(menu, at); });
    });
}

void StartPageView::openInNewWindow(const QUrl &url)
{
    FileContextMenuModel::windowOpener()(url);
}

// ---- Servers ------------------------------------------------------------------------------

void StartPageView::selectServer(const RemoteConnection &connection)
{
    m_selectedServerID = connection.id();
    m_serversBar->setSelectedID(m_selectedServerID);
    if (m_state)
        m_state->setSelection({});
}

QCoro::Task<> StartPageView::connectServer(RemoteConnection connection)
{
    return connectSavedServer(std::move(connection), app(), m_state);
}

void StartPageView::disconnectServer(const RemoteConnection &connection)
{
    if (AppState *window = app())
        disconnectSavedServer(connection, *window);
}

QMenu *StartPageView::showServerMenu(const RemoteConnection &connection, const QPoint &globalPos)
{
    AppState *window = app();
    if (!window)
        return nullptr;
    // The card stands for the server's sidebar row: the same menu, built afresh.
    SidebarItem item;
    item.id = QStringLiteral("server:") + connection.id();
    item.name = sidebarTitle(connection);
    item.url = sidebarURL(connection);
    std::unique_ptr<QMenu> menu = sidebarRowMenu(item, *window, this);
    if (!menu)
        return nullptr;
    QMenu *shown = menu.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->popup(globalPos);
    return shown;
}

} // namespace wf
