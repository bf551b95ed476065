#pragma once

#include "devices/LockdownClient.h"
#include "devices/UsbmuxClient.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <map>
#include <memory>
#include <optional>

namespace wf::platform {
class TimeSource;
class Timer;
} // namespace wf::platform

namespace wf {

/// Finds the phones and tablets on the cable and keeps MobileDeviceService's records current:
/// a thread ("usbmuxd listen") follows the daemon's attach and detach events, a device's facts
/// come from lockdown when it attaches, and its storage and battery every 60 s (and at once once
/// a person answered "Trust" on it). Lost daemon connections are tried again every 5 s, for
/// ever. Records change only through MobileDeviceService::update(). GUI thread; the blocking
/// work runs on the listener thread and the shared pools.
class MobileDeviceDiscovery : public QObject
{
    Q_OBJECT
public:
    static MobileDeviceDiscovery &shared();
    /// Makes MobileDeviceService::start() start this discovery (AppMain at start; tests).
    static void installServiceHooks();

    /// Starts listening, once.
    void start();

    /// How often the daemon was tried so far (tests).
    int connectionAttempts() const { return m_attempts; }
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
    /// Stops listening and forgets attachments and timers; the next start() begins anew (tests).
    void resetForTesting();

    ~MobileDeviceDiscovery() override;

private:
    MobileDeviceDiscovery();

    struct Listener;
    struct Status;

    void connectOnce();
    void listenerEnded(quint64 generation);
    void listening(quint64 generation, const std::optional<QList<UsbmuxDevice>> &attachedNow);
    void attached(quint64 generation, const UsbmuxDevice &device);
    void attachCompleted(const UsbmuxDevice &device, const std::optional<LockdownClient::BasicInfo> &info);
    void detached(quint64 generation, qint64 deviceID);
    void paired(quint64 generation, qint64 deviceID);
    void markDisconnected(const QString &udid);
    void refreshStatus(const QString &udid);
    void scheduleStatus(const QString &udid);
    void applyStatus(const QString &udid, const Status &status);
    void stopListening();

    std::shared_ptr<platform::TimeSource> m_time;
    bool m_started = false;
    int m_attempts = 0;
    int m_listens = 0;
    quint64 m_generation = 0; // of the listener whose events count
    QHash<qint64, QString> m_muxIDs;
    std::map<QString, std::unique_ptr<platform::Timer>> m_statusTimers; // by UDID in lower case
    std::unique_ptr<platform::Timer> m_retry;
    std::shared_ptr<Listener> m_listener;
    QPointer<QThread> m_thread;
};

} // namespace wf
