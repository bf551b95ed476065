#pragma once

#include "model/MobileDevice.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// The address text of a phone location ("wrenfold-device://<id>/photos" with a host): the
/// name of the device with that identifier (connected or not), or "Device" (localized) when
/// none is known, then the location's path components, "photos" read as "Photos" (localized),
/// joined by "/" ("Ana's iPhone/Photos"). Nothing for any other URL. Pure; GUI thread (the
/// texts are localized).
std::optional<QString> deviceAddressText(const QUrl &url, const QList<MobileDevice> &devices);

/// deviceAddressText() over the devices MobileDeviceService knows now. GUI thread.
std::optional<QString> deviceAddressText(const QUrl &url);

} // namespace wf
