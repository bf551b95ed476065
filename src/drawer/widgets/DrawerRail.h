#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QMenu;
#include <QtCore/QVariantAnimation>

namespace wf {

class DrawerService;
class SolidSurface;

/// The Drawer's button as a person presses it: the round button with the app's icon, or the
/// slim tab at the very edge. A click (less than 3 px of movement) opens the Drawer on the
/// button's screen; a drag of 3 px or more moves the button along the edge; the right button
/// opens the menu of edges and styles; hovering goes to the service; files dropped on it go
/// on the Shelf. For screen readers one button, "drawer.edgeButton", whose press opens the
/// Drawer. GUI thread.
class DrawerRailControl : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DrawerRailControl(DrawerService &service, QWidget *parent = nullptr);

    /// "Show the Drawer (%1 in any app)" with the hotkey, where there is one and hotkeys work;
    /// else "Show the Drawer".
    static QString label();
    /// The menu of the right button: the edges, the styles and "Remove Drawer".
    QMenu *makeMenu(QWidget *parent);
    /// Whether a move of the button is under way.
    bool isMoving() const { return m_grab.has_value(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void openDrawer();
    void endMove();

    DrawerService &m_service;
    std::optional<QPoint> m_pressedAt;
    /// The pointer's and the button's centre's heights when the move began.
    std::optional<std::pair<double, double>> m_grab;
};

/// The content of the button's window: the control on its surface, the Shelf's count badge,
/// and their shrinking away while the Drawer is open. Lays itself out from the service's style,
/// size and edge. GUI thread.
class DrawerRailView : public QWidget
{
    Q_OBJECT
public:
    explicit DrawerRailView(DrawerService &service, QWidget *parent = nullptr);

    DrawerRailControl *control() const { return m_control; }
    /// The badge while the Shelf holds items; its text is the count.
    QLabel *badge() const { return m_badge; }
    /// How large the control is drawn (1; 1.15 under a file drag; 0.5 while the Drawer is open)
    /// and how opaque, once the running animation ends.
    double scale() const { return m_scale; }
    double opacity() const { return m_opacity; }
    bool isDropTargeted() const { return m_dropTargeted; }
    /// Whether the slim tab shows the icon and "Drawer" (under a file drag).
    bool slimOpened() const;
    /// What of the window takes clicks: the control and its badge; nothing while the Drawer is
    /// open.
    QRegion interactiveRegion() const;

    /// Called whenever the interactive region changes.
    std::function<void()> regionChanged;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void animateTo(double scale, double opacity);
    void setDropTargeted(bool targeted);
    void updateBadge();
    QRect controlRect(double scale) const;

    DrawerService &m_service;
    SolidSurface *m_circle = nullptr;
    SolidSurface *m_tab = nullptr;
    DrawerRailControl *m_control = nullptr;
    QLabel *m_badge = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QPointer<QVariantAnimation> m_animation;
    double m_scale = 1;
    double m_opacity = 1;
    /// The scale drawn now, while an animation runs.
    double m_drawnScale = 1;
    bool m_dropTargeted = false;
};

/// The window of the Drawer's button at the screen edge: frameless, above other windows (a dock
/// on X11), on every desktop, never taking the focus. Placed by the service; withdrawn only
/// when the button is turned off. Clicks land only on the visible control. GUI thread.
class DrawerRailPanel : public QWidget
{
    Q_OBJECT
public:
    explicit DrawerRailPanel(DrawerService &service, QWidget *parent = nullptr);

    DrawerRailView *view() const { return m_view; }
    void updateShape();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DrawerService &m_service;
    DrawerRailView *m_view = nullptr;
    bool m_composited = false;
};

/// The hint beside the round button: what a click and the right button do. A tool-tip window
/// that takes no clicks and no focus; it fades in, and a hide withdraws it only if nothing
/// showed it again meanwhile. GUI thread.
class DrawerRailHint : public QWidget
{
    Q_OBJECT
public:
    explicit DrawerRailHint(QWidget *parent = nullptr);

    /// Places the hint beside the button window's `beside` frame, towards the screen from the
    /// left or the right edge, and fades it in.
    void showBeside(const QRect &beside, bool leftEdge);
    /// Fades it out; withdrawn at the end unless shown again.
    void fadeAway();
    /// The texts of its two rows.
    static QString clickText();
    /// The fade's running animation, if any (tests wait for it).
    bool isFading() const { return m_fade != nullptr; }

private:
    void fadeTo(double opacity, std::function<void()> done);

    QPointer<QVariantAnimation> m_fade;
    QLabel *m_click = nullptr;
    bool m_composited = false;
};

} // namespace wf
