#pragma once

#include <QtCore/QString>

namespace wf {

/// Why a phone's or tablet's photo session could not do what it was asked. A plain value, any
/// thread; every case has a translated description, never empty.
struct DeviceError {
    enum class Kind {
        sessionFailed,    ///< the device did not open its photos; `detail` is the system's reason
        deleteNotAllowed, ///< the device keeps its photos in iCloud Photos; `detail` is its kind ("iPhone")
        locked,           ///< the device is passcode-locked
        disconnected,     ///< no session is open for the device
        readOnly,         ///< a change other than deleting was asked of the camera roll
        notFound,         ///< the item is not in the last listing
        catalogTimeout,   ///< the device never finished listing its photos
    };

    Kind kind = Kind::disconnected;
    QString detail; ///< the reason or the device kind; empty for the other cases

    static DeviceError sessionFailed(const QString &reason) { return {Kind::sessionFailed, reason}; }
    static DeviceError deleteNotAllowed(const QString &deviceKind) { return {Kind::deleteNotAllowed, deviceKind}; }
    static DeviceError locked() { return {Kind::locked, {}}; }
    static DeviceError disconnected() { return {Kind::disconnected, {}}; }
    static DeviceError readOnly() { return {Kind::readOnly, {}}; }
    static DeviceError notFound() { return {Kind::notFound, {}}; }
    static DeviceError catalogTimeout() { return {Kind::catalogTimeout, {}}; }

    /// The text the person reads, translated when it is asked for.
    QString description() const;

    friend bool operator==(const DeviceError &, const DeviceError &) = default;
};

} // namespace wf
