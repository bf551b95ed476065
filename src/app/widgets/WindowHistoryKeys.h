#pragma once

#include "settings/CommandID.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

class QKeyEvent;
class QWidget;

namespace wf {

class AppState;

/// The history keys of a browser window: Alt+Left and Alt+Right (unless the person's shortcuts
/// give them to another command) and Backspace go back and forward in the active pane whatever
/// control of the window has the focus: a toolbar button, a sidebar row, a page's list. A widget
/// that uses the key itself keeps it, told the way Qt's shortcuts are told: it accepts the key's
/// shortcut override (a text field with Backspace, the terminal, the file views, which go back
/// themselves). Backspace with nowhere to go back to is left to the focus widget; Alt+Left
/// there beeps. Alt+1 … Alt+9 pick a tab the same way. GUI thread only.
class WindowHistoryKeys : public QObject
{
    Q_OBJECT
public:
    /// Watches the keys that reach widgets of `window` (an application event filter that goes
    /// with the window).
    WindowHistoryKeys(QWidget *window, AppState *state);

    /// The history command `event` asks for, before anyone's claim on it: goBack or goForward.
    static std::optional<CommandID> historyCommand(const QKeyEvent &event);
    /// The tab Alt+1 … Alt+8 picks (0 … 7) and Alt+9's, the last of `tabCount`; none for
    /// another key, a tab that is not there, or a chord the person's shortcuts give a command.
    static std::optional<int> tabNumberKey(const QKeyEvent &event, int tabCount);
    /// Whether `widget` uses the key of `event` itself: it accepts the key's shortcut override.
    static bool widgetKeepsKey(QWidget *widget, const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QPointer<AppState> m_state; ///< goes before this filter when the window is deleted
};

} // namespace wf
