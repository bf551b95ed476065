#include "network/BonjourBrowser.h"

#include "network/AvahiBus.h"
#include "network/BonjourResolver.h"
#include "platform/Collation.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/TimeSource.h"

#include <QtCore/QPointer>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusServiceWatcher>

#include <algorithm>

namespace wf {

WF_DEFINE_LOG(lcBonjour, "discovery")

namespace {

// Messages of browsers whose path is not known yet (older daemons), kept until it is.
constexpr std::size_t kMaxEarlyMessages = 4096;

QString browseType(bool smb)
{
    return smb ? QStringLiteral("_smb._tcp") : QStringLiteral("_afpovertcp._tcp");
}

bool isUsableName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.toUtf8().size() > 255)
        return false;
    return std::ranges::none_of(name, [](QChar c) { return c.category() == QChar::Other_Control; });
}

void sortByName(QList<NetworkHost> &hosts)
{
    std::ranges::stable_sort(hosts, [](const NetworkHost &a, const NetworkHost &b) {
        return platform::localizedStandardCompare(a.name, b.name) < 0;
    });
}

QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

QJsonObject NetworkHost::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("smb"), smb},
                       {QStringLiteral("afp"), afp},
                       {QStringLiteral("smbHost"), optionalText(smbHost)},
                       {QStringLiteral("address"), optionalText(address)}};
}

NetworkHost NetworkHost::fromJson(const QJsonObject &object)
{
    return NetworkHost{object.value(QStringLiteral("name")).toString(), object.value(QStringLiteral("smb")).toBool(),
                       object.value(QStringLiteral("afp")).toBool(), optionalText(object.value(QStringLiteral("smbHost"))),
                       optionalText(object.value(QStringLiteral("address")))};
}

BonjourBrowser::BonjourBrowser(QObject *parent) : BonjourBrowser(Options(), parent) { }

BonjourBrowser::BonjourBrowser(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (!m_options.time)
        m_options.time = platform::TimeSource::system();
}

BonjourBrowser::~BonjourBrowser()
{
    if (m_scanCancel)
        m_scanCancel->cancel();
}

BonjourBrowser &BonjourBrowser::shared()
{
    static BonjourBrowser *browser = new BonjourBrowser;
    return *browser;
}

void BonjourBrowser::start()
{
    ++m_viewers;
    if (m_browsing)
        return;
    m_browsing = true;
    startDaemonBrowsing();
    if (!m_lastScan || m_options.time->now() - *m_lastScan >= kScanAge)
        scan();
}

void BonjourBrowser::stop()
{
    if (m_viewers > 0)
        --m_viewers;
    if (m_viewers > 0 || !m_browsing)
        return;
    m_browsing = false;
    ++m_generation;
    QDBusConnection bus = Avahi::systemBus();
    for (const Browser &browser : m_browsers) {
        bus.asyncCall(QDBusMessage::createMethodCall(Avahi::kService, browser.path, Avahi::kBrowserInterface,
                                                     QStringLiteral("Free")));
    }
    m_browsers.clear();
    m_early.clear();
    if (m_scanCancel)
        m_scanCancel->cancel();
}

void BonjourBrowser::scan()
{
    if (m_scanning)
        return;
    m_scanning = true;
    platform::CancelToken cancel;
    m_scanCancel = cancel;
    Q_EMIT scanningChanged();
    runScan(cancel);
}

std::optional<QString> BonjourBrowser::resolvedHost(const QString &name) const
{
    const auto found = m_resolved.constFind(name.toLower());
    return found == m_resolved.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

std::optional<QString> BonjourBrowser::resolvedAddress(const QString &name) const
{
    const auto found = m_addresses.constFind(name.toLower());
    return found == m_addresses.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

void BonjourBrowser::startDaemonBrowsing()
{
    QDBusConnection bus = Avahi::systemBus();
    if (!bus.isConnected()) {
        setDiscoveryRunning(false);
        return;
    }
    if (m_watchedAddress != bus.name()) {
        // Every browser's signals, whatever its path, from before its path is known: a daemon
        // without the prepared browsers may report items before the reply that names it.
        m_watchedAddress = bus.name();
        for (const char *signal : {"ItemNew", "ItemRemove", "AllForNow", "Failure"}) {
            bus.connect(Avahi::kService, QString(), Avahi::kBrowserInterface, QString::fromLatin1(signal), this,
                        SLOT(receiveSignal(QDBusMessage)));
        }
        delete m_watcher;
        m_watcher = new QDBusServiceWatcher(Avahi::kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            setDiscoveryRunning(true);
            if (m_browsing && m_browsers.empty())
                startDaemonBrowsing();
        });
        connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            // The daemon's browsers went with it; the names stay until browsing starts anew.
            setDiscoveryRunning(false);
            m_browsers.clear();
            m_early.clear();
            ++m_generation;
        });
    }
    const bool running = bus.interface() && bus.interface()->isServiceRegistered(Avahi::kService);
    setDiscoveryRunning(running);
    if (!running)
        return;
    prepareBrowser(Kind::smb, m_generation);
    prepareBrowser(Kind::afp, m_generation);
}

void BonjourBrowser::setDiscoveryRunning(bool running)
{
    if (std::exchange(m_discoveryRunning, running) != running)
        Q_EMIT discoveryRunningChanged();
}

void BonjourBrowser::prepareBrowser(Kind kind, int generation)
{
    makeBrowser(kind, generation, true);
}

void BonjourBrowser::makeBrowser(Kind kind, int generation, bool prepared)
{
    // A prepared browser (Server2) reports nothing before its Start, so no item is lost; an
    // older daemon's browser starts at once, and its early signals wait in m_early.
    QDBusMessage call = prepared ? QDBusMessage::createMethodCall(Avahi::kService, QStringLiteral("/"), Avahi::kServer2Interface,
                                                                  QStringLiteral("ServiceBrowserPrepare"))
                                 : QDBusMessage::createMethodCall(Avahi::kService, QStringLiteral("/"), Avahi::kServerInterface,
                                                                  QStringLiteral("ServiceBrowserNew"));
    call.setArguments({Avahi::kUnspecified, Avahi::kUnspecified, browseType(kind == Kind::smb), QStringLiteral("local"), 0u});
    auto *watcher = new QDBusPendingCallWatcher(Avahi::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, kind, generation, prepared] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        QDBusConnection bus = Avahi::systemBus();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            const QDBusError::ErrorType error = QDBusError(reply).type();
            if (prepared && generation == m_generation && (error == QDBusError::UnknownMethod || error == QDBusError::UnknownInterface))
                makeBrowser(kind, generation, false);
            else
                qCInfo(lcBonjour) << "cannot browse the local network:" << reply.errorMessage();
            return;
        }
        const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (path.isEmpty())
            return;
        if (generation != m_generation) {
            bus.asyncCall(QDBusMessage::createMethodCall(Avahi::kService, path, Avahi::kBrowserInterface, QStringLiteral("Free")));
            return;
        }
        adoptBrowser(kind, path, !prepared);
        if (prepared)
            bus.asyncCall(QDBusMessage::createMethodCall(Avahi::kService, path, Avahi::kBrowserInterface, QStringLiteral("Start")));
    });
}

void BonjourBrowser::adoptBrowser(Kind kind, const QString &path, bool replay)
{
    m_browsers.push_back(Browser{kind, path, {}, false});
    if (!replay)
        return;
    std::vector<QDBusMessage> mine;
    std::erase_if(m_early, [&](const QDBusMessage &message) {
        if (message.path() != path)
            return false;
        mine.push_back(message);
        return true;
    });
    for (const QDBusMessage &message : mine) {
        const auto browser = std::ranges::find(m_browsers, path, &Browser::path);
        if (browser == m_browsers.end())
            return;
        handle(*browser, message);
    }
}

void BonjourBrowser::receiveSignal(const QDBusMessage &message)
{
    if (!m_browsing)
        return;
    const auto browser = std::ranges::find(m_browsers, message.path(), &Browser::path);
    if (browser != m_browsers.end()) {
        handle(*browser, message);
        return;
    }
    if (m_early.size() >= kMaxEarlyMessages)
        m_early.erase(m_early.begin());
    m_early.push_back(message);
}

void BonjourBrowser::handle(Browser &browser, const QDBusMessage &message)
{
    const QString member = message.member();
    if (member == u"AllForNow") {
        resultsChanged(browser, QString());
        return;
    }
    if (member == u"Failure") {
        qCInfo(lcBonjour) << "the local network browser failed";
        return;
    }
    // (interface, protocol, name, type, domain, flags)
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 5 || arguments[2].metaType().id() != QMetaType::QString)
        return;
    const QString name = arguments[2].toString();
    const std::pair<int, int> carrier{arguments[0].toInt(), arguments[1].toInt()};
    if (member == u"ItemNew") {
        if (!isUsableName(name))
            return;
        auto found = browser.carriers.find(name);
        if (found == browser.carriers.end()) {
            if (browser.carriers.size() >= kMaxNames) {
                if (!browser.warnedFull)
                    qCWarning(lcBonjour) << "more than" << kMaxNames << "servers announced; the others are left out";
                browser.warnedFull = true;
                return;
            }
            found = browser.carriers.insert(name, {});
        }
        if (found->contains(carrier))
            return;
        found->insert(carrier);
    } else if (member == u"ItemRemove") {
        const auto found = browser.carriers.find(name);
        if (found == browser.carriers.end() || !found->remove(carrier))
            return;
        if (found->isEmpty())
            browser.carriers.erase(found);
    } else {
        return;
    }
    resultsChanged(browser, QString());
}

void BonjourBrowser::resultsChanged(Browser &browser, const QString &)
{
    QSet<QString> names;
    for (auto it = browser.carriers.cbegin(); it != browser.carriers.cend(); ++it)
        names.insert(it.key());
    (browser.kind == Kind::smb ? m_smbNames : m_afpNames) = names;
    for (const QString &name : std::as_const(names)) {
        const QString key = name.toLower();
        if (m_resolved.contains(key) || m_resolving.contains(key))
            continue;
        m_resolving.insert(key);
        m_queue.push_back(Pending{name, browser.kind, QStringLiteral("local")});
    }
    pumpResolutions();
    rebuild();
}

void BonjourBrowser::pumpResolutions()
{
    while (m_resolutionsOut < kMaxResolutions && !m_queue.empty()) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_resolutionsOut;
        resolveOne(std::move(next));
    }
}

QCoro::Task<> BonjourBrowser::resolveOne(Pending pending)
{
    QPointer<BonjourBrowser> self(this);
    const QString type = browseType(pending.kind == Kind::smb) + u'.';
    const QString domain = pending.domain + u'.';
    QCoro::Task<std::optional<Resolved>> resolving = BonjourResolver::resolve(pending.name, type, domain, m_options.resolveLimit);
    const std::optional<Resolved> answer = co_await std::move(resolving);
    if (!self)
        co_return;
    --m_resolutionsOut;
    const QString key = pending.name.toLower();
    m_resolving.remove(key);
    if (answer) {
        m_resolved.insert(key, answer->hostName);
        if (!answer->address.isEmpty())
            m_addresses.insert(key, answer->address);
        rebuild();
    }
    pumpResolutions();
}

QCoro::Task<QList<ReachabilityProbes::ScannedHost>> BonjourBrowser::startScan(const platform::CancelToken &cancel)
{
    return m_options.scan ? m_options.scan(cancel) : ReachabilityProbes::scanLocalSubnet(cancel);
}

QCoro::Task<> BonjourBrowser::runScan(platform::CancelToken cancel)
{
    QPointer<BonjourBrowser> self(this);
    QCoro::Task<QList<ReachabilityProbes::ScannedHost>> scanning = startScan(cancel);
    const QList<ReachabilityProbes::ScannedHost> found = co_await std::move(scanning);
    if (!self)
        co_return;
    if (m_scanCancel && *m_scanCancel == cancel) {
        m_scanCancel.reset();
        m_scanning = false;
        Q_EMIT scanningChanged();
    }
    if (cancel.isCancelled())
        co_return;
    m_lastScan = m_options.time->now();
    m_scanHosts.clear();
    for (const ReachabilityProbes::ScannedHost &host : found)
        m_scanHosts.append(NetworkHost{host.name, true, false, std::nullopt, host.address});
    rebuild();
}

void BonjourBrowser::rebuild()
{
    QList<NetworkHost> announced;
    QSet<QString> taken;
    for (const QSet<QString> *names : {&m_smbNames, &m_afpNames}) {
        for (const QString &name : *names) {
            if (names == &m_afpNames && m_smbNames.contains(name))
                continue;
            taken.insert(name.toLower());
            announced.append(NetworkHost{name, m_smbNames.contains(name), m_afpNames.contains(name), resolvedHost(name),
                                         resolvedAddress(name)});
        }
    }
    // Set order is arbitrary: a fixed first order keeps names the collation calls equal in place.
    std::ranges::sort(announced, {}, &NetworkHost::name);
    sortByName(announced);
    QList<NetworkHost> scanned;
    for (const NetworkHost &host : std::as_const(m_scanHosts)) {
        if (!taken.contains(host.name.toLower()))
            scanned.append(host);
    }
    sortByName(scanned);
    announced.append(scanned);
    if (announced == m_hosts)
        return;
    m_hosts = std::move(announced);
    Q_EMIT hostsChanged();
    platform::NotificationCenter::shared().post(kHostsDidChange);
}

} // namespace wf
