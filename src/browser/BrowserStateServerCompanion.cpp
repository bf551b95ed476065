// A server pane and its local companion: making and dropping the companion, opening a server
// into a pane, the remembered spots, and the trees of the split.

#include "browser/BrowserState.h"

#include "browser/LocationRelations.h"
#include "browser/PreviewSettings.h"
#include "model/locations/VirtualLocations.h"
#include "model/MountTable.h"
#include "model/locations/VolumeRoot.h"
#include "network/VolumesCache.h"
#include "operations/TrashFolders.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "model/locations/RemoteUrl.h"
#include "remote/ServerViewMemory.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/TreeStore.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

QUrl homeURL()
{
    return platform::fileUrl(platform::homeFolderPath());
}

} // namespace

// Devices also count as in-app remote, so they are ruled out here: a move to a device page makes
// updateServerCompanion drop the companion like a move to a local folder.
bool BrowserState::isServerLocation(const QUrl &url)
{
    return isInAppRemote(url) && !isDeviceLocation(url);
}

// Decides whether a folder can serve as the local side. The Recents page and the home trash are
// compared as standardized paths, so another spelling of the same path is turned down as well.
// Callers fall back to the home folder on false.
bool BrowserState::isUsableLocalStart(const QUrl &url)
{
    if (!url.isLocalFile() || isVirtualLocation(url))
        return false;
    const QString path = standardizedPath(url);
    return path != standardizedPath(RecentsCache::pageURL()) && path != standardizedPath(homeTrashURL());
}

void showServerLocation(const QUrl &url, BrowserState &pane)
{
    // A companion never shows a server itself: the request goes to its owner, which opens the
    // server while the companion stays local. A pane without an owner opens the server on its own.
    if (isInAppRemote(url) && pane.host()) {
        BrowserState *server = pane.serverOwner() ? pane.serverOwner() : &pane;
        server->openServer(url);
        return;
    }
    if (pane.currentURL() == url)
        pane.reload();
    else
        pane.navigate(url, true, false);
}

void BrowserState::openServer(const QUrl &url)
{
    const QUrl asked = platform::canonicalUrl(url);
    // Must be worked out before any navigation, while m_currentURL still names the old place. A
    // move within the same server ignores the remembered spot, so exactly the asked folder opens.
    const bool sameServer = m_serverCompanion && remoteServerKey(m_currentURL) == remoteServerKey(asked);
    const std::optional<ServerViewMemory::Spot> spot =
        sameServer ? std::nullopt : ServerViewMemory::shared().spot(asked);
    // The remembered server folder counts only at or below the asked one. With /srv asked, a
    // remembered /srv/www opens /srv/www, while a remembered /home is passed over and /srv opens.
    // The spot's local folder is used in both cases.
    const QUrl target = spot && isSameOrInside(spot->server, asked) ? platform::canonicalUrl(spot->server) : asked;

    // Has to come before navigate: m_currentURL is still the local folder the pane is leaving, and
    // that folder becomes the companion's start or its fallback.
    if (!m_serverCompanion) {
        const QUrl start = isUsableLocalStart(m_currentURL) ? m_currentURL : homeURL();
        makeServerCompanion(spot ? spot->local : start, start);
    }
    setServerSide(ServerSide::server);

    if (!sameServer) {
        m_serverTreeRoot = TreeStore::canonicalURL(asked);
        // Another server's tree starts clean.
        if (m_tree && !m_tree->children().isEmpty())
            setTree(std::make_shared<TreeStore>());
    }

    if (m_currentURL == target) {
        reload();
    } else {
        navigate(target, true, false);
        // The load runs at the next turn, so it sees the fallback.
        if (target != asked)
            m_unreadableFallback = UnreadableFallback{target, asked};
    }

    // A companion just made above already stands at the remembered folder and is skipped. This
    // moves one kept from another server.
    if (BrowserState *companion = m_serverCompanion.get(); companion && spot) {
        const QUrl local = platform::canonicalUrl(spot->local);
        if (companion->m_currentURL != local) {
            // The fallback takes the companion's present folder, so it must be filled in before
            // setCurrentURL replaces it.
            companion->m_unreadableFallback = UnreadableFallback{local, companion->m_currentURL};
            companion->setCurrentURL(local);
            companion->m_selection.clear();
            Q_EMIT companion->selectionChanged();
            companion->load();
        }
    }
}

void BrowserState::updateServerCompanion(const QUrl &url)
{
    // On a server, a companion that already exists is kept as it is. Anywhere else it is dropped,
    // and the view mode and preview saved by makeServerCompanion come back.
    if (isServerLocation(url)) {
        if (m_serverCompanion)
            return;
        const std::optional<ServerViewMemory::Spot> spot = ServerViewMemory::shared().spot(url);
        // The folder the pane showed before the server stays on the local side (a typed
        // address, a link); Home only when that was no folder of this computer.
        const QUrl before = m_backStack.isEmpty() ? QUrl() : m_backStack.constLast();
        const QUrl start = isUsableLocalStart(before) ? before : homeURL();
        makeServerCompanion(spot ? spot->local : start, start);
        rememberServerSpot();
        return;
    }
    if (!m_serverCompanion)
        return;

    // The companion may be the pane whose navigation brought this pane here (it hands such
    // moves to its server pane): it stays alive until the present call has returned.
    std::shared_ptr<BrowserState> companion = std::move(m_serverCompanion);
    setServerCompanion(nullptr);
    // The empty queued call holds a reference to the companion and releases it from the event
    // loop. With no application object, the reference held here ends with this function.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [companion] { }, Qt::QueuedConnection);
    setTree(nullptr);
    setShowsTree(false);
    m_serverTreeRoot.reset();
    if (m_viewModeBeforeServer) {
        setViewMode(*m_viewModeBeforeServer);
        m_viewModeBeforeServer.reset();
    }
    // Without a saved value, the stored preview setting decides.
    setShowPreview(m_showPreviewBeforeServer.value_or(storedShowPreviewPanel(platform::DefaultsStore::shared())));
    m_showPreviewBeforeServer.reset();
}

// Start may be a remembered folder that can no longer be read; fallback is the folder to show
// then. Both panes get trees of their own, and this pane's view mode and preview are saved before
// the split changes them.
void BrowserState::makeServerCompanion(const QUrl &start, const QUrl &fallback)
{
    auto companion = std::make_shared<BrowserState>(start);
    companion->setTree(std::make_shared<TreeStore>());
    companion->setShowsTree(serverTreeShown(true));
    companion->setTreeWidth(serverTreeWidth(true));
    setTree(std::make_shared<TreeStore>());
    setShowsTree(serverTreeShown(false));
    setTreeWidth(serverTreeWidth(false));
    // No fallback is set when the companion already stands on that folder, since it would lead
    // back to the same place.
    if (companion->m_currentURL != platform::canonicalUrl(fallback))
        companion->m_unreadableFallback = UnreadableFallback{companion->m_currentURL, platform::canonicalUrl(fallback)};
    companion->setServerOwner(this);
    companion->setHost(host());
    companion->setViewMode(ViewMode::list);
    companion->setShowPreview(false);
    setServerCompanion(companion);

    // Must be read before the next two lines, which clear the folder-view flag and switch to list.
    // If a folder's own view shows list over an ambient columns mode, columns is saved and later
    // restored.
    m_viewModeBeforeServer = ambientViewSettings().view;
    m_showsFolderView = false;
    setViewMode(ViewMode::list);
    m_showPreviewBeforeServer = m_showPreview;
    setShowPreview(false);
    setServerSide(ServerSide::server);
}

// Works from either side, because the owner alone holds both halves of the pair. Nothing is stored
// unless the owner stands on a remote location and has a companion.
void BrowserState::rememberServerSpot()
{
    BrowserState *owner = serverOwner() ? serverOwner() : this;
    if (!owner->m_serverCompanion || !isInAppRemote(owner->m_currentURL))
        return;
    ServerViewMemory::shared().remember(owner->m_currentURL, owner->m_serverCompanion->m_currentURL);
}

void BrowserState::toggleServerTree()
{
    BrowserState *owner = serverOwner() ? serverOwner() : this;
    if (!owner->m_serverCompanion)
        return;
    m_showsTree = !m_showsTree;
    Q_EMIT showsTreeChanged();
    // The flag tells the sides apart: true stores the companion's choice, false the server pane's,
    // matching what makeServerCompanion reads back.
    saveServerTreeShown(m_showsTree, serverOwner() != nullptr);
}

QUrl BrowserState::serverTreeTop() const
{
    if (isInAppRemote(m_currentURL)) {
        // With a root of /srv, /srv/www gives /srv, while /etc lies outside it and gives the
        // server's top folder.
        if (m_serverTreeRoot && isSameOrInside(m_currentURL, *m_serverTreeRoot))
            return *m_serverTreeRoot;
        QUrl top = m_currentURL;
        top.setPath(QStringLiteral("/"));
        top.setQuery(QString());
        top.setFragment(QString());
        if (!top.isValid() || top.host().isEmpty())
            return m_currentURL;
        return TreeStore::canonicalURL(top);
    }
    const QString path = standardizedPath(m_currentURL);
    const QString home = platform::homeFolderPath();
    // Home is tested before the volumes, so a folder inside it gets the home folder as its top
    // even when home lies on a separate volume.
    if (platform::isSameOrInside(path, home))
        return TreeStore::canonicalURL(platform::fileUrl(home));
    if (const std::optional<VolumeRoot> volume = volumeRoot(path))
        return TreeStore::canonicalURL(platform::fileUrl(volume->path));
    return TreeStore::canonicalURL(platform::fileUrl(QStringLiteral("/")));
}

QList<QUrl> BrowserState::serverTreeRoots() const
{
    // A pane on a server has a single root. A local pane lists home first, then the volumes, then
    // its own top if that is still absent.
    if (!m_currentURL.isLocalFile())
        return {serverTreeTop()};
    QList<QUrl> roots{TreeStore::canonicalURL(homeURL())};
    const QStringList networkMounts = MountTable::shared().networkMountPoints(false);
    const auto onNetworkMount = [&](const QString &path) {
        return std::any_of(networkMounts.cbegin(), networkMounts.cend(),
                           [&](const QString &mount) { return platform::isSameOrInside(path, mount); });
    };
    for (const VolumesCache::Volume &volume : VolumesCache::shared().volumes()) {
        if (standardizedPath(volume.url) == QLatin1String("/"))
            continue;
        // Network mounts are left out of the volume list; one can still appear through the top
        // added below, while the pane stands on it.
        if (volume.url.isLocalFile() && onNetworkMount(MountTable::normalizedPath(platform::localPathOrEmpty(volume.url))))
            continue;
        const QUrl root = TreeStore::canonicalURL(volume.url);
        if (!roots.contains(root))
            roots.append(root);
    }
    const QUrl top = serverTreeTop();
    if (!roots.contains(top))
        roots.append(top);
    return roots;
}

void BrowserState::applySavedShowPreview(bool value)
{
    // During a split the live preview stays untouched and the value waits until the companion is
    // dropped. A companion ignores the call.
    if (m_serverCompanion)
        m_showPreviewBeforeServer = value;
    else if (!serverOwner())
        setShowPreview(value);
}

} // namespace wf
