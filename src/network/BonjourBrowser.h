#pragma once

#include "network/ReachabilityProbes.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QDBusMessage;
class QDBusServiceWatcher;

namespace wf {

namespace platform {
class TimeSource;
}

/// One file server of the local network: announced (SMB, AFP or both under one name) or
/// found by the subnet scan (SMB, under its NetBIOS name, never resolved).
struct NetworkHost
{
    QString name;
    bool smb = false;
    bool afp = false;
    std::optional<QString> smbHost;
    std::optional<QString> address;

    friend bool operator==(const NetworkHost &, const NetworkHost &) = default;
    QJsonObject toJson() const;
    static NetworkHost fromJson(const QJsonObject &object);
};

/// The file servers of the local network, announced through the discovery daemon (Avahi) or
/// found by a scan of the private /24, as one sorted list. Browsing runs while viewers are
/// above 0. GUI thread.
class BonjourBrowser : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kScanAge{30};
    /// Names kept per service type; beyond that, new names are ignored.
    static constexpr int kMaxNames = 512;
    static constexpr int kMaxResolutions = 8;
    static inline const QString kHostsDidChange = QStringLiteral("wrenfoldNetworkHostsDidChange");

    /// What a test replaces: the clock, the scan and the resolver's limit.
    struct Options
    {
        std::shared_ptr<platform::TimeSource> time;
        std::function<QCoro::Task<QList<ReachabilityProbes::ScannedHost>>(platform::CancelToken)> scan;
        std::chrono::milliseconds resolveLimit{3500};
    };

    explicit BonjourBrowser(QObject *parent = nullptr);
    explicit BonjourBrowser(Options options, QObject *parent = nullptr);
    ~BonjourBrowser() override;

    static BonjourBrowser &shared();

    const QList<NetworkHost> &hosts() const { return m_hosts; }
    bool scanning() const { return m_scanning; }

    /// Adds a viewer; starts browsing when it is off, and then scans when the last finished
    /// scan is 30 s old or there was none.
    void start();
    /// Removes a viewer (never below 0); the last one stops browsing and cancels a scan. The
    /// tables stay, so the list shows the last known servers when browsing starts again.
    void stop();
    /// Starts a subnet scan unless one runs.
    void scan();
    /// The host resolved for an announced name (any case), or nothing.
    std::optional<QString> resolvedHost(const QString &name) const;
    /// The address resolved with it, or nothing.
    std::optional<QString> resolvedAddress(const QString &name) const;

    int viewers() const { return m_viewers; }
    /// Whether browsing runs (viewers above 0), with or without the daemon.
    bool browsing() const { return m_browsing; }
    /// Whether the discovery daemon was on the system bus when last looked for (at the start of
    /// browsing and whenever it came or went): without it only the scan finds computers.
    bool discoveryRunning() const { return m_discoveryRunning; }

Q_SIGNALS:
    void hostsChanged();
    void scanningChanged();
    void discoveryRunningChanged();

private Q_SLOTS:
    void receiveSignal(const QDBusMessage &message);

private:
    enum class Kind { smb, afp };
    struct Browser
    {
        Kind kind;
        QString path;
        // Per name, the (interface, protocol) pairs that carry it.
        QHash<QString, QSet<std::pair<int, int>>> carriers;
        bool warnedFull = false;
    };
    struct Pending
    {
        QString name;
        Kind kind;
        QString domain;
    };

    void startDaemonBrowsing();
    void prepareBrowser(Kind kind, int generation);
    void makeBrowser(Kind kind, int generation, bool prepared);
    void adoptBrowser(Kind kind, const QString &path, bool replay);
    void handle(Browser &browser, const QDBusMessage &message);
    void resultsChanged(Browser &browser, const QString &domain);
    void pumpResolutions();
    QCoro::Task<> resolveOne(Pending pending);
    QCoro::Task<QList<ReachabilityProbes::ScannedHost>> startScan(const platform::CancelToken &cancel);
    QCoro::Task<> runScan(platform::CancelToken cancel);
    void rebuild();

    Options m_options;
    QList<NetworkHost> m_hosts;
    bool m_scanning = false;
    bool m_discoveryRunning = true; ///< until looked for: no warning before anyone knows
    void setDiscoveryRunning(bool running);
    bool m_browsing = false;
    int m_viewers = 0;
    int m_generation = 0;
    bool m_subscribed = false;
    std::vector<Browser> m_browsers;
    std::vector<QDBusMessage> m_early;
    QSet<QString> m_smbNames;
    QSet<QString> m_afpNames;
    QList<NetworkHost> m_scanHosts;
    std::optional<platform::CancelToken> m_scanCancel;
    std::optional<std::chrono::nanoseconds> m_lastScan;
    QHash<QString, QString> m_resolved;
    QHash<QString, QString> m_addresses;
    QSet<QString> m_resolving;
    std::deque<Pending> m_queue;
    int m_resolutionsOut = 0;
    QDBusServiceWatcher *m_watcher = nullptr;
    QString m_watchedAddress;
};

} // namespace wf
