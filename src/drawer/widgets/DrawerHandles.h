#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <optional>

class QVariantAnimation;

namespace wf {

class DrawerService;

/// Holds one cursor on the application's override-cursor stack for its life: pushed when
/// made, popped exactly once when it goes. GUI thread.
class DrawerOverrideCursor
{
public:
    explicit DrawerOverrideCursor(Qt::CursorShape shape);
    ~DrawerOverrideCursor();
    DrawerOverrideCursor(const DrawerOverrideCursor &) = delete;
    DrawerOverrideCursor &operator=(const DrawerOverrideCursor &) = delete;
};

/// Moves the pinned Drawer: a drag moves its window sideways only, and moves the column up
/// or down inside it (`pinnedTop`, kept to 20…max(H − 160, 20)). Where the app may not place
/// windows (native Wayland) the compositor moves the window and the column stays. The closed
/// hand shows while dragging. The pointer is read in global coordinates, so the window
/// moving under it does not disturb the drag. Transparent: it draws nothing. GUI thread.
class DrawerMoveHandle : public QWidget
{
    Q_OBJECT
public:
    DrawerMoveHandle(DrawerService &drawer, QWidget *parent);

    bool isDragging() const { return m_grab.has_value(); }

    /// The gesture, for a widget that lies over the handle and passes its presses on (the path
    /// bar's crumb row). Each accepts the event it uses.
    void press(QMouseEvent *event);
    void drag(QMouseEvent *event);
    void release(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override { press(event); }
    void mouseMoveEvent(QMouseEvent *event) override { drag(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { release(event); }

private:
    struct Grab {
        QPointF mouse;
        QPoint origin;
        double startTop = 0;
    };
    DrawerService &m_drawer;
    std::optional<Grab> m_grab;
    std::optional<DrawerOverrideCursor> m_cursor;
};

/// The visible move handle above the pinned Drawer's column: a 56 × 6 capsule in a 160 × 18
/// area at 0.6, or fully drawn while hovered, with the open hand and the tooltip "Drag to move
/// the Drawer". The whole area moves the Drawer (DrawerMoveHandle). GUI thread.
class DrawerGrabber : public DrawerMoveHandle
{
    Q_OBJECT
public:
    static constexpr QSize kSize{160, 18};

    DrawerGrabber(DrawerService &drawer, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override { return kSize; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hovered = false;
};

/// The strip over the column's side away from the screen edge: dragging it away from the edge
/// widens the column (300…560), and the window becomes the width and 40 wide, its screen-edge
/// side kept; while pinned that frame is kept as `pinnedFrame`. Where the app may not place
/// windows the compositor resizes the window within 340…600 and the width is read back. The
/// left-right cursor shows while hovered and while dragging. GUI thread.
class DrawerWidthHandle : public QWidget
{
    Q_OBJECT
public:
    DrawerWidthHandle(DrawerService &drawer, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Grab {
        double mouseX = 0;
        double width = 0;
        QRect frame;
    };
    DrawerService &m_drawer;
    std::optional<Grab> m_grab;
    std::optional<DrawerOverrideCursor> m_cursor;
    bool m_systemResize = false;
};

/// The strip over the column's bottom: dragging it sets the column's height limit
/// (`maxHeight`), twice the movement while the column is centred, never below 220 nor taller
/// than the window allows. The up-down cursor shows while hovered and while dragging.
/// GUI thread.
class DrawerHeightHandle : public QWidget
{
    Q_OBJECT
public:
    DrawerHeightHandle(DrawerService &drawer, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Grab {
        double mouseY = 0;
        double startHeight = 0;
    };
    DrawerService &m_drawer;
    std::optional<Grab> m_grab;
    std::optional<DrawerOverrideCursor> m_cursor;
};

} // namespace wf
