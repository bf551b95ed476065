#pragma once

#include "network/NetworkDirectory.h"

#include <QtCore/QPointer>

class QMenu;

namespace wf {

class AppState;
class NetworkModel;

/// What a share's tile and row do, built from the share, its computer, the page's model and
/// the window: open or connect, eject, edit the saved server, and forget it; and the menu that
/// offers them (the same as context menu and as "…" menu). GUI thread.
struct NetworkShareParts {
    NetworkShareEntry share;
    NetworkComputer computer;
    QPointer<NetworkModel> model;
    QPointer<AppState> app;

    /// Whether the share connects now: a click then does nothing.
    bool isBusy() const;
    void openOrConnect() const;
    void eject() const;
    /// Opens the server sheet on the saved server, in edit mode.
    void edit() const;
    void forgetSaved() const;
    /// Whether the saved server behind the share still exists.
    bool canEdit() const;

    /// "Open" or "Connect", "Eject" when mounted, then for a saved share a separator, "Edit…"
    /// while its server exists and "Remove from Saved".
    void fillMenu(QMenu &menu) const;
};

} // namespace wf
