#include "views/FileGridSectionHeader.h"

#include "model/SystemColors.h"
#include "ui/ThemeService.h"
#include "views/GridOptions.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>

namespace wf {

namespace {

constexpr double kLeading = 24;
constexpr double kBottom = 6;
constexpr double kGap = 6;
constexpr double kChevron = 10;

QFont titleFont()
{
    return GridOptions::gridFont(12, QFont::DemiBold);
}

QFont countFont()
{
    return GridOptions::gridFont(11, QFont::Normal);
}

} // namespace

FileGridSectionHeader::Frames FileGridSectionHeader::layout(const QRectF &rect) const
{
    Frames frames;
    if (!kind)
        return frames;
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF countMetrics(countFont());
    const bool counted = showCounts && !countText.isEmpty();
    const double descent = std::max(titleMetrics.descent(), counted ? countMetrics.descent() : 0.0);
    frames.baseline = rect.bottom() - kBottom - descent;
    const QString text = title(*kind);
    const double titleTop = frames.baseline - titleMetrics.ascent();
    const double x = rect.left() + kLeading;
    const double titleCentre = titleTop + titleMetrics.height() / 2;
    frames.chevron = QRectF(x, titleCentre - kChevron / 2, kChevron, kChevron);
    frames.title = QRectF(frames.chevron.right() + kGap, titleTop, titleMetrics.horizontalAdvance(text), titleMetrics.height());
    if (counted)
        frames.count = QRectF(frames.title.right() + kGap, frames.baseline - countMetrics.ascent(),
                              countMetrics.horizontalAdvance(countText), countMetrics.height());
    return frames;
}

void FileGridSectionHeader::paint(QPainter &painter, const QRectF &rect) const
{
    if (!kind)
        return;
    const Frames frames = layout(rect);
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    const ColorScheme scheme = ThemeService::shared().colorScheme();
    const QColor secondary = theme ? theme->textSecondary : SystemColors::textSecondary.in(scheme);
    const QColor tertiary = theme ? theme->textTertiary : SystemColors::textTertiary.in(scheme);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPixmap chevron = symbolPixmap(collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), int(kChevron),
                                         tertiary, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    painter.drawPixmap(frames.chevron, chevron, QRectF(chevron.rect()));
    painter.setFont(titleFont());
    painter.setPen(secondary);
    painter.drawText(QPointF(frames.title.left(), frames.baseline), title(*kind));
    if (!frames.count.isEmpty()) {
        painter.setFont(countFont());
        painter.setPen(tertiary);
        painter.drawText(QPointF(frames.count.left(), frames.baseline), countText);
    }
    painter.restore();
}

} // namespace wf
