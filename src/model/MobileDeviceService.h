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

/// The phones and tablets connected now. GUI thread only; devicesChanged() is emitted when the
/// list changes, so whoever reads device(withID) redraws on it.
// TODO(stand-in): device discovery and pairing; until they exist no device is connected, and
// tests set the list with setDevices().
class MobileDeviceService : public QObject
{
    Q_OBJECT
public:
    static MobileDeviceService &shared();

    QList<MobileDevice> devices() const { return m_devices; }
    /// The connected device with that identifier, or nothing. Letter case does not count: an
    /// identifier read from a location's host comes in lower case.
    std::optional<MobileDevice> device(const QString &id) const;

    /// Posted (no object) whenever the list of devices changed.
    static constexpr char kDevicesDidChange[] = "Wrenfold.devicesDidChange";

    /// Replaces the list; a change emits devicesChanged() and posts kDevicesDidChange.
    void setDevices(const QList<MobileDevice> &devices);

    /// The photos location of the connected device that typed text names: the device's name
    /// (any case), optionally followed by "/" and "Photos" (localized, or "photos" in any
    /// case), blanks around it ignored ("Ann's phone", "ann's PHONE/Photos/"). The first
    /// connected device in the list that fits wins; nothing when none does. GUI thread (the
    /// section's name is localized).
    std::optional<QUrl> photosURL(const QString &typedText) const;

    /// The open photo session of the device with that identifier, or none.
    // TODO(stand-in): the devices' photo sessions; none is ever open, and tests script one
    // with setPhotosSessionsForTesting().
    std::shared_ptr<DevicePhotosSession> photosSession(const QString &deviceId) const;
    void setPhotosSessionsForTesting(std::function<std::shared_ptr<DevicePhotosSession>(const QString &)> sessions);

    /// Starts listening for phones and tablets. The call is only recorded until discovery exists.
    void start();

Q_SIGNALS:
    void devicesChanged();

private:
    MobileDeviceService() = default;

    QList<MobileDevice> m_devices;
    std::function<std::shared_ptr<DevicePhotosSession>(const QString &)> m_scriptedSessions;
};

} // namespace wf
