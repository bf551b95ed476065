#pragma once

#include "devices/LockdownClient.h"
#include "platform/CameraDevice.h"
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

class DevicePhotosSession;

/// Finds the phones and tablets on the cable and keeps MobileDeviceService's records current:
/// a thread ("usbmuxd listen") follows the daemon's attach and detach events, a device's facts
/// come from lockdown when it attaches, and its storage and battery every 60 s (and at once once
/// a person answered "Trust" on it). Lost daemon connections are tried again every 5 s, for
/// ever. Records change only through MobileDeviceService::update(). GUI thread; the blocking
/// work runs on the listener thread and the shared pools.
///
/// Its camera side gives every device one photo session for the run, registered in the
/// session registry under "wrenfold-device://<udid>", and hands each session the camera whose
/// USB serial matches its UDID: cameras are looked for at start, 1 s after every attach or
/// detach, and every 2 s for up to 30 s after a device attached without one (the phone's PTP
/// interface comes a moment after the cable). A camera seen before its device waits in
/// pendingCameras(). A detach never closes or forgets a session.
class MobileDeviceDiscovery : public QObject
{
    Q_OBJECT
public:
    static MobileDeviceDiscovery &shared();
    /// Makes MobileDeviceService::start() start this discovery (AppMain at start; tests).
    static void installServiceHooks();

    /// Starts listening, once.
    void start();

    /// The photo session of a device (letter case ignored), or none before its first attach.
    std::shared_ptr<DevicePhotosSession> photosSession(const QString &udid) const;
    /// Cameras that came before their device.
    QList<platform::CameraInfo> pendingCameras() const;
    /// Whether a camera's USB serial names the device: equal, letter case ignored, or the same
    /// first and last 8 characters (a UDID may carry a hyphen its serial lacks). Pure.
    static bool cameraMatches(const QString &serialNumber, const QString &udid);
    /// Closes every photo session (at quit).
    void closeSessions();
    /// Where cameras are looked for: libgphoto2 unless a test scripts one. Before start().
    void setCameraBrowserForTesting(std::shared_ptr<platform::CameraBrowser> browser);
    /// How many camera scans finished (tests).
    int cameraScans() const { return m_scans; }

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
    void scanCameras();
    void scanned(const QList<platform::CameraInfo> &cameras);
    void scanSoon();
    void scheduleCameraWait();
    void cameraAdded(const std::shared_ptr<platform::CameraDevice> &camera);
    void cameraGone(const platform::CameraInfo &camera);
    void prepareSession(const QString &udid);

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

    std::shared_ptr<platform::CameraBrowser> m_browser;
    std::map<QString, std::shared_ptr<DevicePhotosSession>> m_sessions; // by UDID in lower case
    QList<std::shared_ptr<platform::CameraDevice>> m_pendingCameras;
    QList<platform::CameraInfo> m_lastScan;
    QHash<QString, std::chrono::nanoseconds> m_attachedAt; // by UDID in lower case
    std::unique_ptr<platform::Timer> m_scanSoon;
    std::unique_ptr<platform::Timer> m_cameraWait;
    bool m_scanning = false;
    bool m_scanAgain = false;
    int m_scans = 0;
};

} // namespace wf
