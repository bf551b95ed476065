#pragma once

#include "settings/CommandID.h"

#include <QtCore/QString>

#include <optional>

namespace wf {

class WindowActions;

/// The one place that says which commands wait for a feature not built yet, and what that
/// feature is. A waiting command is disabled everywhere (its menu item greyed with its shortcut
/// still shown, its keys beeping); the change that builds the feature removes its row here.
/// Reads only the window state (its layout mode, the active pane's location) and which panels
/// the UI installed. GUI thread only.
///
/// Returns the missing feature in a few words, or none when the command can be offered.
std::optional<QString> missingFeature(CommandID command, const WindowActions *state);

/// Whether nothing holds the command back: !missingFeature(command, state).
bool isReady(CommandID command, const WindowActions *state);

/// What the surfaces offer beside the catalogue's commands (context menus, the selection pill,
/// the toolbar, the gallery's and the compact info bar's buttons) that waits for a feature of
/// its own. Every surface that shows one asks missingFeature() of it, as of a command.
enum class Offer {
    shelf,       ///< adding to the Shelf and opening it
    organize,    ///< the organize sheet: "Organize This Folder…", "Organize into Folders…"
};

/// The missing feature of `offer`, as for a command; none once it is built.
std::optional<QString> missingFeature(Offer offer);
bool isReady(Offer offer);

/// Tests of what a waiting command or offer does once its feature is built: missingFeature()
/// answers none for it while `built` holds, and follows the table again once it is false.
void setBuiltForTesting(CommandID command, bool built);
void setBuiltForTesting(Offer offer, bool built);

/// The Settings… item of the menu bar and the status-area menu, which is no command of the
/// catalogue: the missing settings window, or none once it exists.
std::optional<QString> missingSettingsWindow();

} // namespace wf
