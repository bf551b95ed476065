#pragma once

#include "settings/CommandID.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

namespace wf {

class AppState;
class FileClipboard;

/// Where a command turns into an action: against the window state the caller found (menu
/// items, shortcuts, key presses in file views, toolbar buttons all build one), or against no
/// window when none is meant. A small value, copied freely; it decides nothing about which
/// window is meant. GUI thread only.
///
/// A command that cannot act gives exactly one platform::beep() and changes nothing; commands
/// raise no errors and show no messages of their own. Changes of window geometry (sidebar,
/// preview, panes, terminal panel) take effect at once; the views animate them if they wish.
class CommandContext
{
public:
    /// Opens a window of one of the app's kinds by its identifier: "browser" (a new window on
    /// the start folder) or "switcher".
    using OpenWindow = std::function<void(const QString &scene)>;

    /// The window state the command acts on; none when no browser window is meant, or once
    /// that window has gone.
    QPointer<AppState> appState;
    OpenWindow openWindow;
    FileClipboard *clipboard;

    /// With the real window opener and the app's file clipboard.
    explicit CommandContext(AppState *appState, OpenWindow openWindow = {});

    /// The context of the active window: its state when it is a browser window (or one of
    /// its dialogs), none otherwise.
    static CommandContext forActiveWindow();

    /// Carries out one command. A focused KeyboardOwningView is offered it first, then a
    /// focused text field takes cut, copy, paste, select all and delete backward; otherwise
    /// the command acts on the window, or on its active pane. Does not ask isEnabled().
    void perform(CommandID command) const;

    /// Whether the command can be used in this context: never while it waits for a feature
    /// not built yet (missingFeature()). Reads only the window state, its pane layout and
    /// whether share links are blocked in the person's region.
    bool isEnabled(CommandID command) const;

    /// Lets the focused text field of the active window carry out cut, copy, paste, selectAll
    /// or moveToTrash (delete backward) itself; true when it did.
    static bool forwardToFirstResponder(CommandID command);

private:
    /// False for a command that is not a window-level one.
    bool performWindowCommand(CommandID command) const;
    void performPaneCommand(CommandID command) const;
    void closeTab() const;
};

} // namespace wf
