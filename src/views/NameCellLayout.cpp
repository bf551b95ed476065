#include "NameCellLayout.h"

#include <QtGui/QFontMetricsF>

#include <cmath>

namespace wf {

double NameCellLayout::lineHeight(const std::optional<QFont> &font)
{
    if (!font)
        return 16;
    const QFontMetricsF metrics(*font);
    return std::ceil(metrics.ascent() + metrics.descent() + 4);
}

NameCellLayout NameCellLayout::compute(const Input &in)
{
    const double w = in.cellSize.width();
    const double h = in.cellSize.height();
    NameCellLayout out;

    const double iconX = in.outline ? kIndent * (in.outline->depth + 1) + kMargin : kMargin;
    out.icon = QRectF(iconX, (h - in.iconSize) / 2, in.iconSize, in.iconSize);
    if (in.outline && in.outline->isExpanded)
        out.disclosure = QRectF(iconX - kIndent, (h - kDisclosure) / 2, kDisclosure, kDisclosure);
    if (in.gitDot) {
        const double d = std::max(in.iconSize * 0.4, 7.0);
        out.gitDot = QRectF(out.icon.right() - d, out.icon.bottom() - d, d, d);
    }

    // Decorations stack from the right edge leftwards.
    double right = w - kMargin;
    if (in.cloudBadge) {
        out.cloudBadge = QRectF(right - kBadge, (h - kBadge) / 2, kBadge, kBadge);
        right -= kBadge + kGap;
    }
    if (in.tagCount > 0) {
        const double t = tagDotsWidth(in.tagCount);
        out.tagDots = QRectF(right - t, (h - kTagDot) / 2, t, kTagDot);
        right -= t + kGap;
    }
    if (in.busyBar) {
        out.busyBar = QRectF(right - kBusyWidth, (h - kBusyHeight) / 2, kBusyWidth, kBusyHeight);
        right -= kBusyWidth + kGap;
    }

    const double textX = out.icon.right() + 8;
    const double available = std::max(right - textX, 0.0);
    const double line = lineHeight(in.font);
    if (in.openingSpinner) {
        const double measured = in.font ? std::ceil(QFontMetricsF(*in.font).horizontalAdvance(in.name)) : 0;
        const double nameWidth = std::max(std::min(measured, available - (kSpinner + kGap)), 0.0);
        out.name = QRectF(textX, (h - line) / 2, nameWidth, line);
        out.openingSpinner = QRectF(out.name.right() + kGap, (h - kSpinner) / 2, kSpinner, kSpinner);
    } else {
        out.name = QRectF(textX, (h - line) / 2, available, line);
    }
    if (in.renaming)
        out.renameHost = QRectF(textX, (h - kRenameHeight) / 2, available, kRenameHeight);
    return out;
}

} // namespace wf
