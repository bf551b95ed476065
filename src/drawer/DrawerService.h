#pragma once

#include <QtCore/QObject>

namespace wf {

/// The Drawer: a panel that slides in from a screen edge, and its button there (the rail).
/// GUI thread only.
// TODO(stand-in): the panel, its modules, its monitors (start()) and the rail's window; only
// the rail's setting is here, and turning it on does not yet remember the key window's screen.
class DrawerService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showsRail READ showsRail NOTIFY showsRailChanged)

public:
    static DrawerService &shared();

    /// Whether the Drawer's button shows at the screen edge: the stored Bool
    /// "Wrenfold.settings.drawer.showsRail", false when absent or of another type.
    bool showsRail() const;

    /// Flips showsRail and stores it.
    void toggleRail();

    /// Starts the Drawer's monitors. The call is only recorded until they exist.
    void start();

Q_SIGNALS:
    void showsRailChanged(bool showsRail);
};

} // namespace wf
