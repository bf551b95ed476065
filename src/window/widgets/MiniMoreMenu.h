#pragma once

#include <QtCore/QPointer>

class QMenu;

namespace wf {

class AppState;
class BrowserState;

/// The "More" menu that ends both mini bars, built afresh each time it opens so that the
/// setting and the location are read then. GUI thread.
struct MiniMoreMenu {
    /// Clears `menu` and fills it for the pane `state` of the window `app`.
    static void fill(QMenu *menu, AppState *app, BrowserState *state);
    /// Whether "Open Terminal Here" is offered at `url`: an ordinary folder on this machine.
    static bool offersTerminal(const QUrl &url);
};

} // namespace wf
