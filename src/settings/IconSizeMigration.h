#pragma once

namespace wf {

namespace platform {
class DefaultsStore;
}

/// Turns the old three-step icon size into the icon scale once: with no
/// "Wrenfold.settings.iconScale" and "Wrenfold.settings.iconSize" holding "small", "medium" or
/// "large", stores 48, 72 or 112 as the scale; otherwise changes nothing.
void migrateIconSizeSetting(platform::DefaultsStore &defaults);

} // namespace wf
