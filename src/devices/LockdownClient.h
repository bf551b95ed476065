#pragma once

#include "devices/UsbmuxClient.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <expected>
#include <memory>
#include <optional>

struct idevice_private;
struct lockdownd_client_private;

namespace wf {

/// Why lockdown, the phone's own configuration service, did not answer. No text for the person:
/// callers log `description()`; the device service reads `trustMissing()`.
struct LockdownError {
    enum class Kind {
        tls,           ///< the encrypted session could not be set up or broke; `status` says how
        refused,       ///< the device would not start a session; `text` is its word for why
        badPairRecord, ///< the pair record lacks the host's identity; nothing was sent
        closed,        ///< the device went away, or closed the connection
        usbmux,        ///< the daemon failed first; `usbmux` says how
    };

    Kind kind = Kind::closed;
    int status = 0;
    QString text;
    UsbmuxError usbmux;

    static LockdownError tls(int status) { return {Kind::tls, status, {}, {}}; }
    static LockdownError refused(const QString &word) { return {Kind::refused, 0, word, {}}; }
    static LockdownError badPairRecord() { return {Kind::badPairRecord, 0, {}, {}}; }
    static LockdownError closed() { return {Kind::closed, 0, {}, {}}; }
    static LockdownError fromUsbmux(const UsbmuxError &error) { return {Kind::usbmux, 0, {}, error}; }

    /// The device is passcode-locked or does not trust this computer (yet).
    bool trustMissing() const;
    QString description() const;

    friend bool operator==(const LockdownError &, const LockdownError &) = default;
};

namespace LockdownClient {

/// What a device says of itself without a session.
struct BasicInfo {
    QString name = QStringLiteral("iPhone");
    QString productType;    ///< a model identifier such as "iPhone14,2"
    QString productVersion; ///< the OS version
    QString deviceClass = QStringLiteral("iPhone");

    friend bool operator==(const BasicInfo &, const BasicInfo &) = default;
};

/// The device's name, model, OS version and class, read on one connection without a session; a
/// value that is not text keeps its default. Blocks; never on the GUI thread.
std::expected<BasicInfo, LockdownError> basicInfo(const QString &udid);

} // namespace LockdownClient

/// Bytes of a device's storage.
struct DeviceDiskUsage {
    qint64 capacity = 0;
    qint64 free = 0;
    friend bool operator==(const DeviceDiskUsage &, const DeviceDiskUsage &) = default;
};

struct DeviceBattery {
    int percent = 0;
    bool charging = false;
    friend bool operator==(const DeviceBattery &, const DeviceBattery &) = default;
};

/// One open, encrypted lockdown session, opened with the host identity of the device's pair
/// record. It exists only when fully open; releasing it ends the session and its tunnel. Used
/// by one thread from opening to release; every call blocks.
///
/// The TLS is libimobiledevice's: it presents the pair record's identity from memory, so no
/// copy of the key is ever written. The device's certificate is not checked against the
/// record's (the library does not show it); the session only reads storage and battery figures.
class LockdownSession {
public:
    static std::expected<std::unique_ptr<LockdownSession>, LockdownError> open(const QString &udid,
                                                                               const QVariantMap &pairRecord);
    ~LockdownSession();
    LockdownSession(const LockdownSession &) = delete;
    LockdownSession &operator=(const LockdownSession &) = delete;

    /// The value of `key` in `domain` (either may be empty), or none when the device has none.
    std::expected<std::optional<QVariant>, LockdownError> getValue(const QString &domain, const QString &key);
    std::expected<std::optional<DeviceDiskUsage>, LockdownError> diskUsage();
    std::expected<std::optional<DeviceBattery>, LockdownError> battery();

    /// The figures of the "com.apple.disk_usage" domain; none when it gives no capacity or no
    /// free space. Pure.
    static std::optional<DeviceDiskUsage> diskUsageFrom(const QVariant &domain);
    /// The figures of the "com.apple.mobile.battery" domain; none for a device without one. Pure.
    static std::optional<DeviceBattery> batteryFrom(const QVariant &domain);

private:
    LockdownSession(idevice_private *device, lockdownd_client_private *client);

    idevice_private *m_device;
    lockdownd_client_private *m_client;
};

} // namespace wf
