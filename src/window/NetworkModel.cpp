#include "window/NetworkModel.h"

#include "window/WindowActions.h"
#include "browser/BrowserState.h"
#include "browser/SettledFuture.h"
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/NetworkPageLocation.h"
#include "network/NetworkPageStatus.h"
#include "network/ReachabilityProbes.h"
#include "network/SmbShareListing.h"
#include "operations/FileOperations.h"
#include "platform/Delay.h"
#include "platform/Paths.h"
#include "platform/ShareNameBook.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerPasswordStore.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <algorithm>

namespace wf {

namespace {

/// The host a saved SMB server is reached by on the page: a port other than SMB's own stays
/// on it, so a server on another port is its own computer.
QString savedHost(const RemoteConnection &server)
{
    if (!server.port || *server.port == ReachabilityProbes::kSmbPort)
        return server.host;
    const QString host = server.host.contains(u':') && !server.host.startsWith(u'[') ? u'[' + server.host + u']' : server.host;
    return host + u':' + QString::number(*server.port);
}

std::optional<RemoteConnection> savedServerWithID(const QString &id)
{
    for (const RemoteConnection &server : ServerStore::shared().connections()) {
        if (server.id() == id)
            return server;
    }
    return std::nullopt;
}

/// The sign-in of a computer: what was typed for it, else its first saved share's user with
/// the keyring's password. Reads no model, so a connect can go on without one.
QCoro::Task<NetworkModel::SignIn> signInOf(NetworkComputer computer, std::optional<NetworkModel::Credentials> typed,
                                            NetworkModel::Hooks hooks)
{
    if (typed)
        co_return NetworkModel::SignIn{typed->user, typed->password};
    const auto saved = std::ranges::find_if(computer.shares, [](const NetworkShareEntry &share) { return share.savedID.has_value(); });
    if (saved == computer.shares.end())
        co_return NetworkModel::SignIn{};
    const std::optional<RemoteConnection> server = savedServerWithID(*saved->savedID);
    if (!server || !server->user || server->user->isEmpty())
        co_return NetworkModel::SignIn{};
    QCoro::Task<std::optional<QString>> reading = hooks.password(server->id());
    const std::optional<QString> password = co_await std::move(reading);
    co_return NetworkModel::SignIn{server->user, password};
}

/// A share of a computer as the page connects it: smb, the resolved host and its port, the
/// share as the path.
RemoteConnection shareConnection(const QString &resolvedHost, const QString &share, std::optional<QString> user)
{
    const HostPort split = SmbTools::splitHostPort(resolvedHost);
    RemoteConnection connection;
    connection.scheme = RemoteScheme::smb;
    connection.host = split.host;
    connection.port = split.port;
    connection.user = std::move(user);
    connection.path = u'/' + share;
    return connection;
}

} // namespace

NetworkModel::Hooks NetworkModel::liveHooks()
{
    Hooks hooks;
    hooks.hosts = [] { return BonjourBrowser::shared().hosts(); };
    hooks.startBrowsing = [] { BonjourBrowser::shared().start(); };
    hooks.stopBrowsing = [] { BonjourBrowser::shared().stop(); };
    hooks.scan = [] { BonjourBrowser::shared().scan(); };
    hooks.discoveryRunning = [] { return BonjourBrowser::shared().discoveryRunning(); };
    hooks.resolveHost = [](QString name) { return SmbShareListing::resolveSMBHost(std::move(name), &BonjourBrowser::shared()); };
    hooks.listShares = [](QString host, QString user, QString password) {
        return SmbShareListing::listSMBShares(std::move(host), std::move(user), std::move(password), &BonjourBrowser::shared());
    };
    hooks.answers = [](QString host, int port) { return ReachabilityProbes::answers(std::move(host), port); };
    hooks.mountedShares = [] { return networkMountedShares(); };
    hooks.connect = [](RemoteConnection connection, QString password, std::function<void(const QUrl &)> show) {
        return RemoteSessionRegistry::shared().connect(std::move(connection), std::move(password), std::move(show));
    };
    hooks.eject = [](QUrl volume) { return FileOperations::eject(std::move(volume)); };
    hooks.password = [](QString serverID) -> QCoro::Task<std::optional<QString>> {
        // The keyring may wait for an unlock prompt: awaited, never read on the GUI thread.
        const std::optional<std::optional<QString>> read = co_await settled(ServerPasswordStore::shared().password(serverID));
        co_return read.value_or(std::nullopt);
    };
    return hooks;
}

NetworkModel::NetworkModel(Source source, QObject *parent) : NetworkModel(source, liveHooks(), platform::TimeSource::system(), parent) {}

NetworkModel::NetworkModel(Source source, Hooks hooks, std::shared_ptr<platform::TimeSource> time, QObject *parent)
    : QObject(parent), m_source(source), m_hooks(std::move(hooks)), m_time(std::move(time))
{
    rebuild();
}

NetworkModel::~NetworkModel() = default;

QString NetworkModel::busyKey(const QString &computerID, const QString &shareName)
{
    return computerID + u'|' + shareName.toLower();
}

void NetworkModel::setComputers(QList<NetworkComputer> computers)
{
    if (computers == m_computers)
        return;
    m_computers = std::move(computers);
    Q_EMIT computersChanged();
}

void NetworkModel::setIsFirstSearch(bool value)
{
    if (std::exchange(m_isFirstSearch, value) != value)
        Q_EMIT isFirstSearchChanged();
}

void NetworkModel::setSignIn(std::optional<NetworkComputer> computer)
{
    if (!computer)
        m_signInShare.reset();
    if (computer == m_signIn)
        return;
    m_signIn = std::move(computer);
    Q_EMIT signInChanged();
}

void NetworkModel::insert(QSet<QString> &set, const QString &id, void (NetworkModel::*changed)())
{
    set.insert(id);
    Q_EMIT(this->*changed)();
}

void NetworkModel::remove(QSet<QString> &set, const QString &id, void (NetworkModel::*changed)())
{
    set.remove(id);
    Q_EMIT(this->*changed)();
}

void NetworkModel::removeNeedsSignIn(const QString &id)
{
    remove(m_needsSignIn, id, &NetworkModel::needsSignInChanged);
}

void NetworkModel::requestComputer(const std::optional<QString> &host)
{
    const std::optional<QString> usable = host && NetworkDirectory::isUsableName(*host) ? host : std::nullopt;
    if (std::exchange(m_requested, usable) != usable)
        rebuild();
}

void NetworkModel::setDemoComputers(const QList<NetworkComputer> &computers)
{
    m_demo = computers;
    rebuild();
}

void NetworkModel::start()
{
    if (std::exchange(m_started, true))
        return;
    if (m_source == Source::live) {
        m_hooks.startBrowsing();
        refresh();
    }
    endFirstSearchLater();
}

QCoro::Task<> NetworkModel::endFirstSearchLater()
{
    QPointer<NetworkModel> self(this);
    QCoro::Task<> waiting = platform::delay(m_time, kFirstSearch);
    co_await std::move(waiting);
    if (self)
        self->setIsFirstSearch(false);
}

void NetworkModel::rebuild()
{
    if (m_source != Source::live) {
        setComputers(m_source == Source::demo ? m_demo : QList<NetworkComputer>());
        return;
    }
    NetworkDirectory::Input input;
    input.mounted = m_mounted;
    const ServerStore &store = ServerStore::shared();
    for (const RemoteConnection &server : store.connections()) {
        if (server.scheme != RemoteScheme::smb || store.hiddenIDs().contains(server.id()))
            continue;
        const bool namesShare = !server.path.split(u'/', Qt::SkipEmptyParts).isEmpty();
        input.saved.push_back({server.id(), savedHost(server), namesShare ? server.shareName() : QString()});
    }
    for (const NetworkHost &host : m_hooks.hosts())
        input.nearby.push_back({host.name, host.smbHost});
    input.unreachable = m_unreachable;
    input.listed = m_listed;
    for (const QString &key : std::as_const(m_busy)) {
        const QString id = key.section(u'|', 0, 0, QString::SectionSkipEmpty);
        if (!id.isEmpty())
            input.connecting.insert(id);
    }
    QList<NetworkComputer> computers = NetworkDirectory::computers(input);
    if (m_requested && !computerForPageName(computers, *m_requested)) {
        input.nearby.push_back({*m_requested, *m_requested});
        computers = NetworkDirectory::computers(input);
    }
    const bool listsAny = !computers.isEmpty();
    setComputers(std::move(computers));
    // Published from a queued call, so the status never changes inside the rebuild that counted.
    const std::optional<int> connected = listsAny ? std::optional<int>(mountedShareCount()) : std::nullopt;
    QMetaObject::invokeMethod(&NetworkPageStatus::shared(), [connected] { NetworkPageStatus::shared().setConnected(connected); },
                              Qt::QueuedConnection);
    if (listsAny)
        setIsFirstSearch(false);
}

QCoro::Task<> NetworkModel::refresh()
{
    if (m_source != Source::live)
        co_return;
    const quint64 number = ++m_refreshesStarted;
    QPointer<NetworkModel> self(this);
    const std::function<std::vector<NetworkDirectory::Mounted>()> read = m_hooks.mountedShares;
    QFuture<std::vector<NetworkDirectory::Mounted>> reading =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [read] { return read(); });
    const std::optional<std::vector<NetworkDirectory::Mounted>> mounted = co_await settled(reading);
    // A refresh that a newer one, or an eject, overtook would put back what is gone.
    if (!self || !mounted || number <= self->m_refreshApplied)
        co_return;
    self->m_refreshApplied = number;
    self->m_mounted = *mounted;
    self->rebuild();
    self->probeComputers();
}

int NetworkModel::mountedShareCount() const
{
    int count = 0;
    for (const NetworkComputer &computer : m_computers)
        count += computer.connectedCount();
    return count;
}

std::optional<NetworkComputer> NetworkModel::computer(const QString &pageName) const
{
    return computerForPageName(m_computers, pageName);
}

std::optional<NetworkComputer> NetworkModel::computerWithID(const std::optional<QString> &id) const
{
    if (!id)
        return std::nullopt;
    const auto found = std::ranges::find(m_computers, *id, &NetworkComputer::id);
    return found == m_computers.end() ? std::nullopt : std::optional<NetworkComputer>(*found);
}

QCoro::Task<NetworkModel::SignIn> NetworkModel::credentialsFor(NetworkComputer computer)
{
    const auto typed = m_credentials.constFind(computer.id);
    QCoro::Task<SignIn> reading =
        signInOf(computer, typed == m_credentials.cend() ? std::nullopt : std::optional<Credentials>(*typed), m_hooks);
    co_return co_await std::move(reading);
}

void NetworkModel::probeComputers()
{
    if (m_source != Source::live)
        return;
    const std::chrono::nanoseconds now = m_time->now();
    for (const NetworkComputer &computer : std::as_const(m_computers)) {
        if (!computer.isYours || computer.connectedCount() > 0)
            continue;
        if (const auto last = m_probed.constFind(computer.id); last != m_probed.cend() && now - *last < kProbeAge)
            continue;
        m_probed.insert(computer.id, now);
        probe(computer);
    }
}

QCoro::Task<> NetworkModel::probe(NetworkComputer computer)
{
    QPointer<NetworkModel> self(this);
    const Hooks hooks = m_hooks;
    QCoro::Task<QString> resolving = hooks.resolveHost(computer.host);
    const HostPort split = SmbTools::splitHostPort(co_await std::move(resolving));
    QCoro::Task<bool> asking = hooks.answers(split.host, split.port.value_or(ReachabilityProbes::kSmbPort));
    const bool answered = co_await std::move(asking);
    if (!self)
        co_return;
    if (answered)
        self->m_unreachable.remove(computer.id);
    else
        self->m_unreachable.insert(computer.id);
    self->rebuild();
}

void NetworkModel::loadShares(const NetworkComputer &computer)
{
    if (m_source != Source::live || m_listed.contains(computer.id) || m_loading.contains(computer.id)
        || computer.status.kind == NetworkComputer::Status::Kind::unavailable)
        return;
    insert(m_loading, computer.id, &NetworkModel::loadingChanged);
    listShares(computer);
}

QCoro::Task<> NetworkModel::listShares(NetworkComputer computer)
{
    QPointer<NetworkModel> self(this);
    const Hooks hooks = m_hooks;
    QCoro::Task<SignIn> reading = credentialsFor(computer);
    const SignIn signIn = co_await std::move(reading);
    QCoro::Task<std::optional<QList<NetworkShare>>> listing =
        hooks.listShares(computer.host, signIn.user.value_or(QString()), signIn.password.value_or(QString()));
    const std::optional<QList<NetworkShare>> shares = co_await std::move(listing);
    if (!self)
        co_return;
    self->remove(self->m_loading, computer.id, &NetworkModel::loadingChanged);
    if (shares && !shares->isEmpty()) {
        QStringList names;
        for (const NetworkShare &share : *shares)
            names << share.name;
        // The server's own spelling names its shares' folders once GVfs mounts them.
        platform::rememberShareNames(computer.host, names);
        self->m_listed.insert(computer.id, names);
        self->removeNeedsSignIn(computer.id);
        self->rebuild();
        co_return;
    }
    const std::optional<NetworkComputer> now = self->computerWithID(computer.id);
    if (!now || now->shares.isEmpty())
        self->insert(self->m_needsSignIn, computer.id, &NetworkModel::needsSignInChanged);
    self->rebuild();
}

void NetworkModel::openOrConnect(const NetworkShareEntry &share, const NetworkComputer &computer, WindowActions &app)
{
    if (share.mountURL) {
        BrowserState *pane = app.activeBrowser();
        if (pane && pane->serverOwner())
            pane = pane->serverOwner();
        if (pane)
            pane->navigate(*share.mountURL, true, false);
        return;
    }
    const QString key = busyKey(computer.id, share.name);
    if (m_busy.contains(key))
        return;
    insert(m_busy, key, &NetworkModel::busyChanged);
    rebuild();
    connect(share, computer, key, &app);
}

namespace {

/// Mounts a share of a computer found on the network with `signIn`, handing `show` its
/// folder, and keeps the password in the keyring once the mount succeeded when `remember`.
QCoro::Task<std::expected<QUrl, RemoteError>> mountShare(QString share, NetworkComputer computer, NetworkModel::SignIn signIn,
                                                         bool remember, NetworkModel::Hooks hooks,
                                                         std::function<void(const QUrl &)> show)
{
    QCoro::Task<QString> resolving = hooks.resolveHost(computer.host);
    const QString resolved = co_await std::move(resolving);
    QCoro::Task<std::expected<QUrl, RemoteError>> connecting =
        hooks.connect(shareConnection(resolved, share, signIn.user), signIn.password.value_or(QString()), std::move(show));
    std::expected<QUrl, RemoteError> connected = co_await std::move(connecting);
    if (connected && remember && signIn.user && !signIn.user->isEmpty())
        ServerStore::shared().save(shareConnection(resolved, share, signIn.user), signIn.password, std::nullopt);
    co_return connected;
}

/// Shows a location in the pane while it lives.
std::function<void(const QUrl &)> showingIn(BrowserState *pane)
{
    return [guarded = QPointer<BrowserState>(pane)](const QUrl &location) {
        if (guarded)
            showServerLocation(location, *guarded);
    };
}

} // namespace

QCoro::Task<> NetworkModel::connect(NetworkShareEntry share, NetworkComputer computer, QString key, WindowActions *app)
{
    // Everything the connect needs is its own: the page may go while it runs.
    QPointer<NetworkModel> self(this);
    QPointer<WindowActions> window(app);
    const Hooks hooks = m_hooks;
    const auto typed = m_credentials.constFind(computer.id);
    const std::optional<Credentials> credentials = typed == m_credentials.cend() ? std::nullopt : std::optional<Credentials>(*typed);
    const auto show = showingIn(app ? app->activeBrowser() : nullptr);

    std::expected<QUrl, RemoteError> connected = std::unexpected(RemoteError::invalidURL());
    if (const std::optional<RemoteConnection> saved = share.savedID ? savedServerWithID(*share.savedID) : std::nullopt) {
        QCoro::Task<std::optional<QString>> reading = hooks.password(saved->id());
        const std::optional<QString> password = co_await std::move(reading);
        QCoro::Task<std::expected<QUrl, RemoteError>> connecting = hooks.connect(*saved, password.value_or(QString()), show);
        connected = co_await std::move(connecting);
        if (connected)
            ServerStore::shared().noteConnected(*saved);
    } else {
        QCoro::Task<SignIn> reading = signInOf(computer, credentials, hooks);
        const SignIn signIn = co_await std::move(reading);
        QCoro::Task<std::expected<QUrl, RemoteError>> mounting =
            mountShare(share.name, computer, signIn, credentials && credentials->remember, hooks, show);
        connected = co_await std::move(mounting);
    }
    if (!connected) {
        if (connected.error().kind() == RemoteError::Kind::mountServiceMissing) {
            // No name or password helps here: say what is missing instead of asking.
            IslandNoticeService::Notice notice;
            notice.id = QUuid::createUuid();
            notice.tone = IslandNoticeService::Tone::warning;
            notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
            notice.title = connected.error().description();
            notice.autoDismiss = 12;
            IslandNoticeService::shared().show(notice);
        } else if (self) {
            // The sheet's Connect mounts this share and opens it.
            self->m_signInShare = PendingShare{share, window};
            self->setSignIn(computer);
        }
    }
    if (self)
        self->finishConnect(key);
}

QCoro::Task<std::optional<RemoteError>> NetworkModel::connectSignedIn(NetworkShareEntry share, NetworkComputer computer,
                                                                     Credentials credentials, WindowActions *app)
{
    QPointer<NetworkModel> self(this);
    const QString key = busyKey(computer.id, share.name);
    insert(m_busy, key, &NetworkModel::busyChanged);
    rebuild();
    QCoro::Task<std::expected<QUrl, RemoteError>> mounting =
        mountShare(share.name, computer, SignIn{credentials.user, credentials.password}, credentials.remember, m_hooks,
                   showingIn(app ? app->activeBrowser() : nullptr));
    const std::expected<QUrl, RemoteError> connected = co_await std::move(mounting);
    if (self) {
        // What worked is used for the computer's other shares, in memory only.
        if (connected)
            self->m_credentials.insert(computer.id, credentials);
        self->finishConnect(key);
    }
    if (connected)
        co_return std::nullopt;
    co_return connected.error();
}

void NetworkModel::finishConnect(const QString &key)
{
    remove(m_busy, key, &NetworkModel::busyChanged);
    refresh();
    rebuild();
}

QCoro::Task<> NetworkModel::eject(NetworkShareEntry share, WindowActions *app)
{
    if (!share.mountURL)
        co_return;
    const QUrl volume = *share.mountURL;
    const QString folder = MountTable::normalizedPath(platform::localPathOrEmpty(volume));
    // Tabs on the share or in it, by whole components: a share "Media 2" stays where it is.
    if (app) {
        for (BrowserState *tab : app->tabs()) {
            const std::optional<QString> location = platform::localPath(tab->currentURL());
            if (location && platform::isSameOrInside(MountTable::normalizedPath(*location), folder))
                tab->navigate(networkPageURL(), true, false);
        }
    }
    QPointer<NetworkModel> self(this);
    QCoro::Task<std::expected<void, QString>> ejecting = m_hooks.eject(volume);
    co_await std::move(ejecting); // a failure beeps by itself; the mounts are read again below
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
    if (!self)
        co_return;
    // Refreshes that began before this point read the share as mounted.
    self->m_refreshApplied = ++self->m_refreshesStarted;
    std::erase_if(self->m_mounted, [&](const NetworkDirectory::Mounted &mounted) { return mounted.url == volume; });
    self->rebuild();
    self->refresh();
}

QCoro::Task<> NetworkModel::ejectAll(NetworkComputer computer, WindowActions *app)
{
    QPointer<WindowActions> window(app);
    for (const NetworkShareEntry &share : computer.shares) {
        if (!share.mountURL)
            continue;
        QCoro::Task<> ejecting = eject(share, window.data());
        co_await std::move(ejecting);
    }
}

QCoro::Task<> NetworkModel::forgetSaved(NetworkShareEntry share)
{
    const std::optional<RemoteConnection> server = savedConnection(share);
    if (!server || !m_confirmForget)
        co_return;
    QPointer<NetworkModel> self(this);
    QCoro::Task<bool> asking = m_confirmForget(*server);
    if (!co_await std::move(asking))
        co_return;
    ServerStore::shared().remove(*server);
    if (self)
        self->rebuild();
}

} // namespace wf
