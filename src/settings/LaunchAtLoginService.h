#pragma once

// Makes Wrenfold itself start when the person signs in, through its own XDG autostart entry.
// The "Open at login" switch stores the person's choice first and calls setEnabled() after;
// launching never calls it. (The background tidy agent has an entry of its own.)

#include "platform/AutostartEntry.h"

#include <QtCore/QString>

namespace wf {

namespace LaunchAtLoginService {

/// "Wrenfold.settings.launchAtLogin".
inline constexpr char kSettingKey[] = "Wrenfold.settings.launchAtLogin";
/// "X-Wrenfold-Login": marks the entry as ours.
inline constexpr char kMarker[] = "X-Wrenfold-Login";

/// "com.fenwickery.wrenfold.desktop".
QString entryName();
/// The entry that runs `executable` with no argument.
platform::AutostartEntry::Fields entryFields(const QString &executable);
/// Writes the entry for this executable (on) or removes ours (off). A failure logs one line,
/// "LaunchAtLoginService: register failed: " or "…unregister failed: " and the reason; it
/// never throws and changes no setting. GUI thread.
void setEnabled(bool enabled);
/// Where the entry stands now (blocks on the config folder).
platform::AutostartEntry::Status status();

} // namespace LaunchAtLoginService

} // namespace wf
