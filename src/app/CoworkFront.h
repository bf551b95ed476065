#pragma once

#include "connector/CoworkTools.h"

#include <QtCore/QString>

class QWindow;

namespace wf {

class AppState;
class BrowserState;
namespace platform {
class UndoManager;
}

/// The window the assistant's tools act on: the open browser window registered earliest,
/// not the one focused last, so that a person working in a second window is not disturbed.
/// Each call reads the registry afresh, since a window may close while a tool waits. GUI
/// thread.
class CoworkFront
{
public:
    /// The front window's state, or none.
    static AppState *appState();
    /// The front window, or none.
    static QWindow *window();
    /// The front window's active pane, or none.
    static BrowserState *pane();
    /// The front window's active pane, or "Wrenfold has no window open.".
    static CoworkExpected<BrowserState *> requirePane();
    /// The undo manager a changing tool registers with: the key window's, else the front
    /// window's; none when neither exists.
    static platform::UndoManager *undoManager();
    /// The folder the front pane shows, for a tool whose folder argument is left out: its
    /// path, unchecked (a virtual page gives its own path); "No folder is open in Wrenfold;
    /// say which one with a path." without a window or for a server or phone.
    static CoworkExpected<QString> frontFolder();
};

} // namespace wf
