/*
 * Works out popup positions from plain rectangles: availableScreenArea() finds the area, and
 * popupFrame() picks a side of the anchor and lets keptWithin() push the result inside.
 */
#include "ui/PopupPlacement.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>

namespace wf {

QRect keptWithin(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    QRect kept = frame;
    // Right and bottom go first so that left and top win: in an area from 0 to 99, a frame 120
    // wide ends at -20, then returns to 0.
    kept.moveRight(std::min(kept.right(), available.right()));
    kept.moveBottom(std::min(kept.bottom(), available.bottom()));
    kept.moveLeft(std::max(kept.left(), available.left()));
    kept.moveTop(std::max(kept.top(), available.top()));
    return kept;
}

QRect popupFrame(const QRect &anchor, const QSize &size, int gap, PopupAlignment alignment, const QRect &available)
{
    const int left = alignment == PopupAlignment::leading ? anchor.left() : anchor.left() + (anchor.width() - size.width()) / 2;
    // QRect's bottom() is the last row inside, hence the 1: an anchor at 100, 20 high, with gap 4
    // puts the popup at 124.
    QRect frame(QPoint(left, anchor.bottom() + 1 + gap), size);
    if (!available.isEmpty() && frame.bottom() > available.bottom()) {
        const QRect above = frame.translated(0, anchor.top() - gap - size.height() - frame.top());
        if (above.top() >= available.top())
            frame = above;
    }
    return keptWithin(frame, available);
}

QRect availableScreenArea(const QRect &anchor, const QScreen *fallback)
{
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = fallback;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace wf
