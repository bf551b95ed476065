#pragma once

#include <QtCore/QString>

namespace wf {

/// A connected phone or tablet.
// TODO(stand-in): the device's further fields come with the phones and tablets.
struct MobileDevice {
    /// The kind of device, which picks its symbol.
    enum class Class { iPhone, iPad, iPod };

    QString id;   ///< the identifier its locations carry as their host
    QString name; ///< the name the person gave the device
    bool isConnected = true; ///< false while the device is known but unplugged or out of reach
    bool isLocked = false;   ///< the device is locked, so its files cannot be read
    Class deviceClass = Class::iPhone;

    friend bool operator==(const MobileDevice &, const MobileDevice &) = default;
};

} // namespace wf
