#pragma once

#include "model/MobileDevice.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

class DevicePhotosSession;

/// The phones and tablets seen on the cable since launch, in the order they first came; one
/// that was unplugged stays with isConnected false. GUI thread only; devicesChanged() is emitted
/// when the list changes, so whoever reads device() redraws on it.
///
/// The service sits below the daemon's and the devices' clients: discovery (devices/
/// MobileDeviceDiscovery.h) installs itself through setHooks() at start and changes records
/// only through update().
class MobileDeviceService : public QObject
{
    Q_OBJECT
public:
    static MobileDeviceService &shared();

    /// What the floors above provide; an empty member does nothing and answers none.
    struct Hooks {
        std::function<void()> start;
        std::function<std::shared_ptr<DevicePhotosSession>(const QString &deviceId)> photosSession;
    };
    void setHooks(Hooks hooks);

    QList<MobileDevice> devices() const { return m_devices; }
    /// The device with that identifier, connected or not, or nothing. Letter case does not
    /// count: an identifier read from a location's host comes in lower case.
    std::optional<MobileDevice> device(const QString &id) const;

    /// Posted (no object) whenever the list of devices changed.
    static constexpr char kDevicesDidChange[] = "Wrenfold.devicesDidChange";

    /// Stores a record: replaces the one with the same identifier (letter case ignored) or
    /// appends it. A change emits devicesChanged() and posts kDevicesDidChange.
    void update(const MobileDevice &record);
    /// Replaces the list, with the same rule as update().
    void setDevices(const QList<MobileDevice> &devices);

    /// Asks every pane on the device to reload (tabsShouldReload()).
    void reloadTabs(const QString &udid);

    /// The photos location of the connected device that typed text names: the device's name
    /// (any case), optionally followed by "/" and "Photos" (localized, or "photos" in any
    /// case), blanks around it ignored ("Ann's phone", "ann's PHONE/Photos/"). The first
    /// connected device in the list that fits wins; nothing when none does. GUI thread (the
    /// section's name is localized).
    std::optional<QUrl> photosURL(const QString &typedText) const;

    /// The open photo session of the device with that identifier, or none.
    std::shared_ptr<DevicePhotosSession> photosSession(const QString &deviceId) const;
    void setPhotosSessionsForTesting(std::function<std::shared_ptr<DevicePhotosSession>(const QString &)> sessions);

    /// Starts listening for phones and tablets (the start hook), once; later calls do nothing.
    void start();
    /// How often start() was called (tests of the launch).
    int startCount() const { return m_startCount; }
    /// Forgets the devices, the hooks and the start (tests).
    void resetForTesting();

Q_SIGNALS:
    void devicesChanged();
    /// Every pane whose location is on the device with this UDID reloads (letter case ignored).
    void tabsShouldReload(const QString &udid);

private:
    MobileDeviceService() = default;

    QList<MobileDevice> m_devices;
    Hooks m_hooks;
    int m_startCount = 0;
    std::function<std::shared_ptr<DevicePhotosSession>(const QString &)> m_scriptedSessions;
};

} // namespace wf
