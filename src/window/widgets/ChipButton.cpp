/*
 * Paints a push button as a rounded chip holding a row of symbols and texts, and sizes and
 * hit-tests it to match. The pieces come from face(), which is asked afresh for each measurement
 * and each paint, so sizeHint() and paintEvent() must step through them with the same widths,
 * spacing and side padding. The hover flag set by the enter and leave events only changes the
 * background. A round variant is offered through paintRound() and hitsCircle(), which share
 * circle()'s centre and diameter.
 */
#include "window/widgets/ChipButton.h"

#include "ui/ControlColors.h"
#include "ui/widgets/GlassChip.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace wf {

namespace {
constexpr double kPieceSpacing = 6;
}

void chipBackground(QPainter &painter, const QRectF &rect, bool flat, bool hovered)
{
    if (!flat) {
        GlassChip{hovered ? 0.14 : 0.1}.paint(painter, rect);
        return;
    }
    // A flat chip at rest draws nothing, so whatever lies behind it shows through.
    if (!hovered)
        return;
    // The callers go on drawing with the same painter, so its pen, brush and hints are put back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.08));
    const qreal radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

double ChipPiece::width() const
{
    // A piece with a symbol counts as a square of its size, and its text is ignored.
    return symbol.isEmpty() ? QFontMetricsF(font).horizontalAdvance(text) : size;
}

ChipButton::ChipButton(bool flat, QWidget *parent)
    : QAbstractButton(parent)
    , m_flat(flat)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipButton::sizeHint() const
{
    double width = 0;
    const QList<ChipPiece> pieces = face();
    for (const ChipPiece &piece : pieces)
        width += piece.width();
    // Gaps lie only between pieces: widths 16 and 40 with a side padding of 10 give 56 + 6 + 20 =
    // 82. The signed maximum keeps an empty face from subtracting a gap.
    width += kPieceSpacing * std::max<qsizetype>(0, pieces.size() - 1) + 2 * sidePadding();
    return {int(std::ceil(width)), chipHeight()};
}

QRectF ChipButton::capsule() const
{
    const QSizeF size = sizeHint();
    // Never larger than the widget: a hint of 82 x 24 in a widget of 100 x 30 puts the capsule at
    // (9, 3).
    QRectF shape(QPointF(0, 0), QSizeF(std::min<qreal>(size.width(), width()), std::min<qreal>(size.height(), height())));
    shape.moveCenter(QRectF(rect()).center());
    return shape;
}

QRectF ChipButton::circle() const
{
    QRectF shape(0, 0, chipHeight(), chipHeight());
    shape.moveCenter(QRectF(rect()).center());
    return shape;
}

void ChipButton::paintRound()
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = circle();
    paintBackground(painter, shape);
    // Needs a face with at least one piece; only the first is drawn, as a symbol.
    const ChipPiece symbol = face().constFirst();
    painter.drawPixmap(QPointF(shape.center().x() - symbol.size / 2.0, shape.center().y() - symbol.size / 2.0),
                       symbolPixmap(symbol.symbol, symbol.size, symbol.color, devicePixelRatioF()));
}

bool ChipButton::hitsCircle(const QPoint &pos) const
{
    const qreal radius = chipHeight() / 2.0;
    // Measured from the pixel's centre, hence the half pixel.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void ChipButton::paintBackground(QPainter &painter, const QRectF &shape) const
{
    chipBackground(painter, shape, m_flat, m_hovered);
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsule();
    paintBackground(painter, shape);
    const QList<ChipPiece> pieces = face();
    double x = shape.left() + sidePadding();
    const double ratio = devicePixelRatioF();
    for (const ChipPiece &piece : pieces) {
        const double w = piece.width();
        if (piece.symbol.isEmpty()) {
            painter.setPen(piece.color);
            painter.setFont(piece.font);
            // The spare pixel keeps rounding from clipping the last glyph.
            painter.drawText(QRectF(x, shape.top(), w + 1, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, piece.text);
        } else {
            const QPixmap glyph = symbolPixmap(piece.symbol, piece.size, piece.color, ratio);
            painter.drawPixmap(QPointF(x, shape.center().y() - piece.size / 2.0), glyph);
        }
        x += w + kPieceSpacing;
    }
}

void ChipButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool ChipButton::hitButton(const QPoint &pos) const
{
    const QRectF shape = capsule();
    const qreal radius = shape.height() / 2;
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    // Clicks in the widget's corners, outside the rounded ends, do not press the button.
    return path.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

} // namespace wf
