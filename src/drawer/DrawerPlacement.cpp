#include "drawer/DrawerPlacement.h"

#include <algorithm>
#include <cmath>

namespace wf::drawerPlacement {

namespace {

/// What the window adds around the content on each side.
constexpr int kPanelMargin = 20;
/// Padding around the round button, and the slim tab's frame.
constexpr int kButtonPadding = 20;
constexpr QSize kSlimWindow(190, 92);
/// How much of a window must lie on a screen to count as shown there.
constexpr int kEnough = 120;
/// How far the hint reaches over the button window's clear padding.
constexpr int kHintOverlap = 22;

int rounded(double value)
{
    return int(std::lround(value));
}

/// The visible frame's bottom edge (one past its last row).
double bottomEdge(const QRect &frame)
{
    return double(frame.y()) + frame.height();
}

} // namespace

int panelWidth(double contentWidth)
{
    return rounded(contentWidth) + 2 * kPanelMargin;
}

QRect dockedFrame(const QRect &visibleFrame, double contentWidth, Side side)
{
    const int width = panelWidth(contentWidth);
    const int x = side == Side::left ? visibleFrame.x() : visibleFrame.x() + visibleFrame.width() - width;
    return QRect(x, visibleFrame.y(), width, visibleFrame.height());
}

QSize buttonWindowSize(bool slim, double buttonSize)
{
    if (slim)
        return kSlimWindow;
    const int side = rounded(buttonSize) + 2 * kButtonPadding;
    return QSize(side, side);
}

QRect buttonFrame(const QRect &visibleFrame, Side side, bool slim, double buttonSize, std::optional<double> position)
{
    const QSize size = buttonWindowSize(slim, buttonSize);
    const int x = side == Side::left ? visibleFrame.x() : visibleFrame.x() + visibleFrame.width() - size.width();
    double centre = visibleFrame.y() + visibleFrame.height() / 2.0;
    if (position) {
        const double half = (size.height() - 2 * kButtonPadding) * 0.5;
        centre = bottomEdge(visibleFrame) - visibleFrame.height() * *position;
        // Lowered first, then raised: a frame shorter than the button keeps it at the top.
        centre = std::min(centre, bottomEdge(visibleFrame) - half);
        centre = std::max(centre, visibleFrame.y() + half);
    }
    return QRect(x, rounded(centre - size.height() / 2.0), size.width(), size.height());
}

double railAnchor(const QRect &visibleFrame, const QRect &button)
{
    return (button.y() + button.height() / 2.0) - visibleFrame.y() - 20;
}

bool showsEnough(const QRectF &frame, const QList<DrawerScreen> &screens)
{
    return std::any_of(screens.cbegin(), screens.cend(), [&](const DrawerScreen &screen) {
        const QRectF common = frame.intersected(QRectF(screen.visibleFrame));
        return common.width() >= kEnough && common.height() >= kEnough;
    });
}

double buttonPositionFor(double centreY, const QRect &visibleFrame)
{
    if (visibleFrame.height() <= 0)
        return 0.5;
    return std::clamp((bottomEdge(visibleFrame) - centreY) / visibleFrame.height(), 0.0, 1.0);
}

double draggedCentre(double pointerY, double grabPointerY, double grabCentreY)
{
    return grabCentreY + (pointerY - grabPointerY);
}

QPoint hintOrigin(const QRect &button, const QSize &hint, Side side)
{
    const int x = side == Side::right ? button.x() + kHintOverlap - hint.width()
                                      : button.x() + button.width() - kHintOverlap;
    const int y = rounded(button.y() + button.height() / 2.0 - hint.height() / 2.0);
    return QPoint(x, y);
}

} // namespace wf::drawerPlacement
