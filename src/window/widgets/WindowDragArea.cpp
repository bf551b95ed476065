/*
 * An event filter that turns left-button gestures on one widget into window actions. A press arms
 * the drag by storing its position, a move far enough hands the window to the system, and a
 * release or double click disarms it. The double click goes to handleDoubleClick(), which
 * remembers the frame it replaces so that a later one can bring it back.
 */
#include "window/widgets/WindowDragArea.h"

#include "platform/DefaultsStore.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>

namespace wf {

// The area is also the parent, so the filter is destroyed with it and the reference stays valid.
WindowDragArea::WindowDragArea(QWidget &area)
    : QObject(&area)
    , m_area(area)
{
    area.installEventFilter(this);
}

bool WindowDragArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_area)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        // Global coordinates keep the distance independent of where the widget sits.
        m_pressedAt = press->globalPosition().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        if (!m_pressedAt || !(move->buttons() & Qt::LeftButton))
            return false;
        // With a start distance of 10, a move by (6, 3) sums to 9 and is swallowed, while (6, 4)
        // reaches 10 and starts the drag.
        if ((move->globalPosition().toPoint() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
            return true;
        // Disarmed before the hand-over, since the system may keep the release to itself; one
        // press thus starts at most one move.
        m_pressedAt.reset();
        if (QWindow *window = m_area.window()->windowHandle())
            window->startSystemMove();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressedAt.reset();
        return false;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        m_pressedAt.reset();
        handleDoubleClick();
        return true;
    default:
        return false;
    }
}

void WindowDragArea::handleDoubleClick()
{
    QWidget *window = m_area.window();
    if (!window)
        return;
    const QString action = platform::DefaultsStore::shared().stringValue(QString::fromLatin1(kDoubleClickKey))
                               .value_or(QStringLiteral("Maximize"));
    // The comparison is case-sensitive, so "minimize" would fall through to the zoom.
    if (action == u"Minimize") {
        window->showMinimized();
        return;
    }
    if (action == u"None" || action == u"Off")
        return;
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
        return;
    }
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    const QRect current = window->frameGeometry();
    // Differences below 2 pixels count as filling the height, so 1079 against 1080 passes. A
    // window that fills it without a remembered frame goes on to the zoom below.
    if (std::abs(current.height() - visible.height()) < 2 && std::abs(current.top() - visible.top()) < 2
        && m_restoreFrame) {
        window->setGeometry(*m_restoreFrame);
        m_restoreFrame.reset();
        return;
    }
    // The frame's decorations stay outside the client area we set.
    const QRect client = window->geometry();
    m_restoreFrame = client;
    // With the frame at top 100 and height 640, the client at 130 and 600, and a screen area from
    // 0 with height 1040, top becomes 30 and height 1000, so the frame spans exactly 0 to 1040.
    const int top = visible.top() + (client.top() - current.top());
    const int height = visible.height() - (current.height() - client.height());
    window->setGeometry(QRect(client.left(), top, client.width(), height));
}

} // namespace wf
