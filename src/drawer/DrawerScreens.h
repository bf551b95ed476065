#pragma once

#include <QtCore/QList>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace wf {

/// One screen as the Drawer places things on it. Geometry is Qt's: device-independent pixels,
/// origin at the top left of the virtual desktop, y downward.
struct DrawerScreen {
    QString name;        ///< the screen's identity (QScreen::name())
    QRect frame;         ///< the whole screen
    QRect visibleFrame;  ///< without panels and docks (QScreen::availableGeometry())

    friend bool operator==(const DrawerScreen &, const DrawerScreen &) = default;
};

/// What the Drawer asks of the window system about screens and the pointer, behind an
/// interface so that placement can be tested on screens a test makes up. GUI thread.
class DrawerScreens
{
public:
    virtual ~DrawerScreens() = default;

    /// The attached screens, the primary one first.
    virtual QList<DrawerScreen> screens() const = 0;
    /// Where the pointer is, in the screens' coordinates.
    virtual QPoint pointer() const = 0;
    /// Whether a mouse button is held down, also one pressed in another application where the
    /// window system tells.
    virtual bool isButtonDown() const = 0;
    /// The name of the screen of the window that has the keyboard focus; none when no window
    /// of the app has it.
    virtual std::optional<QString> focusWindowScreen() const = 0;

    /// The screens of QGuiApplication, QCursor's position and platform::pointerButtonsDown().
    static std::shared_ptr<DrawerScreens> system();
};

/// Screens and a pointer a test sets by hand.
class FixedDrawerScreens final : public DrawerScreens
{
public:
    QList<DrawerScreen> list;
    QPoint at;
    bool buttonDown = false;
    std::optional<QString> focusScreen;

    QList<DrawerScreen> screens() const override { return list; }
    QPoint pointer() const override { return at; }
    bool isButtonDown() const override { return buttonDown; }
    std::optional<QString> focusWindowScreen() const override { return focusScreen; }
};

} // namespace wf
