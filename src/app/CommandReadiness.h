#pragma once

#include "app/CommandID.h"

#include <QtCore/QString>

#include <optional>

namespace wf {

class AppState;

/// The one place that says which commands wait for a feature not built yet, and what that
/// feature is. A waiting command is disabled everywhere (its menu item greyed with its shortcut
/// still shown, its keys beeping); the change that builds the feature removes its row here.
/// Reads only the window state (its layout mode, the active pane's location) and which panels
/// the UI installed. GUI thread only.
///
/// Returns the missing feature in a few words, or none when the command can be offered.
std::optional<QString> missingFeature(CommandID command, const AppState *state);

/// The Settings… item of the menu bar and the status-area menu, which is no command of the
/// catalogue: the missing settings window, or none once it exists.
std::optional<QString> missingSettingsWindow();

} // namespace wf
