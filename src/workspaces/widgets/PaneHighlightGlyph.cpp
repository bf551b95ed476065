/*
 * Draws a miniature of a pane layout with at most one pane lit. The constructor fixes the widget's
 * size, and each paint computes the frames afresh with paneRects() from that size, so no geometry
 * is stored. paneRects() is static and needs no widget.
 */
#include "workspaces/widgets/PaneHighlightGlyph.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr double kInset = 0.9;
constexpr double kRadius = 2;

} // namespace

PaneHighlightGlyph::PaneHighlightGlyph(PaneLayout layout, std::optional<int> highlighted, QSize size, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_highlighted(highlighted)
{
    installWorkspaceAccessibility();
    setFixedSize(size);
    followTheme(this);
}

QList<QRectF> PaneHighlightGlyph::paneRects(PaneLayout layout, QSizeF size)
{
    QList<QRectF> frames(paneLayouts::paneCount(layout));
    paneLayouts::tree(layout).paneFrames(QRectF(0, 0, 1, 1), frames);
    for (QRectF &frame : frames) {
        // Scales fractions to pixels, then insets each side. In a 40 by 20 drawing a left half (0,
        // 0, 0.5, 1) becomes 20 by 20, then 18.2 by 18.2 at (0.9, 0.9); two neighbours end up 1.8
        // apart.
        frame = QRectF(frame.x() * size.width(), frame.y() * size.height(), frame.width() * size.width(),
                       frame.height() * size.height())
                    .adjusted(kInset, kInset, -kInset, -kInset);
    }
    return frames;
}

void PaneHighlightGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ControlColors::accent();
    const QColor text = ControlColors::primary();
    const QList<QRectF> rects = paneRects(m_layout, size());
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // An index that matches no pane, a negative one included, simply lights none, so no range
        // check is needed.
        const bool lit = m_highlighted && *m_highlighted == i;
        painter.setBrush(lit ? ControlColors::withOpacity(accent, 0.35) : ControlColors::withOpacity(text, 0.06));
        painter.setPen(QPen(lit ? accent : ControlColors::withOpacity(text, 0.55), 1));
        painter.drawRoundedRect(rects.at(i), kRadius, kRadius);
    }
}

} // namespace wf
