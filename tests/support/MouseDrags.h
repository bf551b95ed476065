#pragma once

// Synthesized mouse drags for widget tests.

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace wf::test {

/// Presses `widget` at (3, 10), moves it by each of `moves` (from the press, sideways) and
/// releases it at the last.
inline void dragHorizontally(QWidget *widget, const QList<double> &moves)
{
    const QPointF start(3, 10);
    const auto send = [widget](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (double dx : moves)
        send(QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(moves.isEmpty() ? 0 : moves.back(), 0), Qt::NoButton);
}

} // namespace wf::test
