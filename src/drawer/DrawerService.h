#pragma once

#include <QtCore/QObject>

class QScreen;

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

    /// Whether the Drawer's panel is out.
    bool isOpen() const { return m_isOpen; }
    /// Opens the Drawer on `screen`; with none, on the screen under the pointer, else the
    /// primary one.
    // TODO(stand-in): the panel itself; open() and close() only record the call and flip isOpen.
    void open(QScreen *screen);
    /// Closes the Drawer when it is open; nothing otherwise.
    void close();

    /// Counts one drag of files out of the app that ended outside its windows. Until the
    /// Drawer has been mentioned ("Wrenfold.drawer.mentioned"), each adds one to
    /// "Wrenfold.drawer.dragsOut"; the third marks it mentioned and posts the island notice
    /// that introduces the Drawer ("Grab files without leaving the app you are in").
    // TODO(stand-in): the rail counts as not shown until the Drawer's button exists; then a
    // shown rail stops the count, and the notice offers "Keep at Edge".
    void noteDragOut();

Q_SIGNALS:
    void showsRailChanged(bool showsRail);
    void isOpenChanged(bool isOpen);

private:
    bool m_isOpen = false;
};

} // namespace wf
