/*
 * Turns left-button drags on the Drawer's handles into changes of its place, width and height
 * limit. A press records the starting pointer position and geometry, each move works out the new
 * value from that record rather than from the previous move, and the release drops the record
 * together with the drag cursor. Results go to the shared DrawerService, while the move and width
 * handles also place the window themselves. Where the app may not place windows, those two hand
 * the gesture to the compositor on press; no record is made, so later moves do nothing here.
 */
#include "drawer/widgets/DrawerHandles.h"

#include "drawer/DrawerLayout.h"
#include "drawer/DrawerService.h"
#include "platform/WindowSystem.h"
#include "ui/ControlColors.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>

namespace wf {

DrawerOverrideCursor::DrawerOverrideCursor(Qt::CursorShape shape)
{
    // The stack is application-wide, so every push needs its pop, or the whole app would keep this
    // cursor.
    QGuiApplication::setOverrideCursor(QCursor(shape));
}

DrawerOverrideCursor::~DrawerOverrideCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

// ---- Moving -----------------------------------------------------------------------------------

DrawerMoveHandle::DrawerMoveHandle(DrawerService &drawer, QWidget *parent)
    : QWidget(parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.moveHandle"));
}

void DrawerMoveHandle::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !window()) {
        event->ignore();
        return;
    }
    event->accept();
    if (!platform::canPlaceWindows()) {
        if (QWindow *handle = window()->windowHandle())
            handle->startSystemMove();
        return;
    }
    // Without a pinned top the drag starts from the stack's top.
    m_grab = Grab{event->globalPosition(), window()->pos(), m_drawer.pinnedTop().value_or(m_drawer.stackTop)};
    // emplace() first destroys a cursor still held, so a repeated press does not leave two on the
    // stack.
    m_cursor.emplace(Qt::ClosedHandCursor);
}

void DrawerMoveHandle::drag(QMouseEvent *event)
{
    if (!m_grab || !window()) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF p = event->globalPosition();
    // Pressed at x 500 with the window at 100, a pointer at 530 puts the window at 530 + 100 - 500
    // = 130. Its y stays as it was; vertical travel goes to the pinned top instead.
    window()->move(int(std::lround(p.x() + m_grab->origin.x() - m_grab->mouse.x())), m_grab->origin.y());
    m_drawer.setPinnedTop(DrawerLayout::draggedTop(m_grab->startTop, p.y() - m_grab->mouse.y(), window()->height()));
}

void DrawerMoveHandle::release(QMouseEvent *event)
{
    // Another button's release leaves a running drag alone.
    if (event->button() != Qt::LeftButton || !m_grab) {
        event->ignore();
        return;
    }
    event->accept();
    m_cursor.reset();
    m_grab.reset();
}

DrawerGrabber::DrawerGrabber(DrawerService &drawer, QWidget *parent)
    : DrawerMoveHandle(drawer, parent)
{
    setObjectName(QStringLiteral("drawer.grabber"));
    setFixedSize(kSize);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::OpenHandCursor);
    //: Drawer: tooltip of the handle that moves the pinned Drawer
    setToolTip(tr("Drag to move the Drawer"));
    setAccessibleName(toolTip());
}

void DrawerGrabber::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    DrawerMoveHandle::enterEvent(event);
}

void DrawerGrabber::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    DrawerMoveHandle::leaveEvent(event);
}

void DrawerGrabber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::secondary(), m_hovered || isDragging() ? 1.0 : 0.6));
    // Centred: in the 160 × 18 area the capsule starts at (52, 6). The radius of 3 is half its
    // height, which rounds the ends fully.
    const QRectF capsule((width() - 56) / 2.0, (height() - 6) / 2.0, 56, 6);
    painter.drawRoundedRect(capsule, 3, 3);
}

// ---- Width ------------------------------------------------------------------------------------

DrawerWidthHandle::DrawerWidthHandle(DrawerService &drawer, QWidget *parent)
    : QWidget(parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.widthHandle"));
    setCursor(Qt::SizeHorCursor);
}

void DrawerWidthHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !window()) {
        event->ignore();
        return;
    }
    event->accept();
    const bool rightEdge = m_drawer.edge() == DrawerService::Edge::right;
    if (!platform::canPlaceWindows()) {
        // The compositor sizes the window within the column's limits; the width is read back.
        QWidget *panel = window();
        panel->setMinimumWidth(int(DrawerLayout::kMinimumWidth + 2 * DrawerLayout::kPadding));
        panel->setMaximumWidth(int(DrawerLayout::kMaximumWidth + 2 * DrawerLayout::kPadding));
        if (QWindow *handle = panel->windowHandle()) {
            // The filter stays on after this gesture, so later resizes of the panel are read back
            // too.
            if (!m_systemResize) {
                panel->installEventFilter(this);
                m_systemResize = true;
            }
            // The side that moves is the one away from the screen edge.
            handle->startSystemResize(rightEdge ? Qt::LeftEdge : Qt::RightEdge);
        }
        return;
    }
    m_grab = Grab{event->globalPosition().x(), m_drawer.width(), window()->geometry()};
    m_cursor.emplace(Qt::SizeHorCursor);
}

void DrawerWidthHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_grab || !window())
        return;
    const bool rightEdge = m_drawer.edge() == DrawerService::Edge::right;
    const double width = DrawerLayout::draggedWidth(m_grab->width, event->globalPosition().x() - m_grab->mouseX, rightEdge);
    m_drawer.setWidth(width);
    const int windowWidth = int(width + 2 * DrawerLayout::kPadding);
    const QRect &was = m_grab->frame;
    // At the right edge the window's right side must stay put: from x 1000 and width 440, a new
    // window width of 490 gives x 950.
    const int x = rightEdge ? was.x() + was.width() - windowWidth : was.x();
    const QRect frame(x, was.y(), windowWidth, was.height());
    window()->setGeometry(frame);
    if (m_drawer.isPinned())
        m_drawer.pinnedFrame = QRectF(frame);
}

void DrawerWidthHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_grab.reset();
    m_cursor.reset();
}

bool DrawerWidthHandle::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes: the event still goes on to the panel.
    if (m_systemResize && watched == window() && event->type() == QEvent::Resize) {
        const double width = window()->width() - 2 * DrawerLayout::kPadding;
        // A window 455 wide gives a column of 415; one of 700 gives 660, which is held to 560.
        m_drawer.setWidth(std::clamp(std::round(width), DrawerLayout::kMinimumWidth, DrawerLayout::kMaximumWidth));
        if (m_drawer.isPinned())
            m_drawer.pinnedFrame = QRectF(window()->geometry());
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Height -----------------------------------------------------------------------------------

DrawerHeightHandle::DrawerHeightHandle(DrawerService &drawer, QWidget *parent)
    : QWidget(parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.heightHandle"));
    setCursor(Qt::SizeVerCursor);
}

void DrawerHeightHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const double stack = m_drawer.stackHeight;
    // A limit above the stack's height has no visible effect, so the drag starts from the smaller:
    // with a stack of 500 and a limit of 800 it starts at 500, not after 300 of dead travel.
    const double start = m_drawer.maxHeight() ? std::min(stack, *m_drawer.maxHeight()) : stack;
    m_grab = Grab{event->globalPosition().y(), start};
    m_cursor.emplace(Qt::SizeVerCursor);
}

void DrawerHeightHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_grab || !window())
        return;
    // Uses the whole travel since the press, so a value held at a bound does not shift the moves
    // that follow.
    m_drawer.setMaxHeight(DrawerLayout::draggedHeightLimit(m_grab->startHeight, event->globalPosition().y() - m_grab->mouseY,
                                                           m_drawer.pinnedTop(), window()->height()));
}

void DrawerHeightHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_grab.reset();
    m_cursor.reset();
}

} // namespace wf
