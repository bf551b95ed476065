/*
 * Paints a tile with a symbol above a title and fits the title's font to the tile's width. The
 * owner sets the selection through setSelected(), kept as the checked state; it changes the
 * colours and also the title's weight. titlePixels() tries sizes with fits(), and paintEvent()
 * draws at the size it returns, so both must agree on the weight, the side margin and the number
 * of lines.
 */
#include "search/widgets/KindTile.h"

#include "window/SearchMenuModel.h"
#include "search/SearchToken.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

namespace wf {

namespace {

// From the top, 7 + 18 + 5 + 24 = 54 px are used of the tile's 57.
constexpr int kSymbolPixels = 14;
constexpr int kSymbolFrame = 18;
constexpr int kTitleFrame = 24;
constexpr int kTop = 7;
constexpr int kGap = 5;
constexpr int kSide = 2;
constexpr qreal kTitlePixels = 10;
constexpr qreal kRadius = 8;

/// Whether `text` fits `lines` lines of `width` at `font`.
bool fits(const QString &text, const QFont &font, qreal width, int lines)
{
    const QFontMetricsF metrics(font);
    if (lines == 1)
        return metrics.horizontalAdvance(text) <= width;
    // The 1000 px height lets the text wrap freely, so the bounds show how tall it really gets.
    // The width is tested too, because a single word longer than the line does not wrap. The 0.5
    // absorbs rounding.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap | Qt::AlignHCenter, text);
    return bounds.width() <= width + 0.5 && bounds.height() <= lines * metrics.lineSpacing() + 0.5;
}

} // namespace

KindTile::KindTile(SearchOptions::Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setText(title(kind));
    setAccessibleName(text());
    // Without this, setChecked() would be ignored and the tile could not show a selection.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(tileHeight);
    followTheme(this);
}

QString KindTile::symbol(SearchOptions::Kind kind)
{
    return SearchMenuModel::kindSymbol(kind);
}

void KindTile::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

qreal KindTile::titlePixels() const
{
    const int lines = text().contains(u' ') ? 2 : 1;
    const qreal available = width() - 2 * kSide;
    // Tries 10, 9.5 and so on down to 6 px and takes the first size that fits; a tile 64 px wide
    // offers 60. Semi-bold letters are wider, so selecting a tile can shrink its title.
    for (qreal pixels = kTitlePixels; pixels >= kTitlePixels * 0.6; pixels -= 0.5) {
        if (fits(text(), controlFont(pixels, isSelected() ? QFont::DemiBold : QFont::Normal), available, lines))
            return pixels;
    }
    // Nothing fitted, so the smallest size is used and paintEvent() elides a one-line title.
    return kTitlePixels * 0.6;
}

QSize KindTile::sizeHint() const
{
    return {64, tileHeight};
}

QSize KindTile::minimumSizeHint() const
{
    return {40, tileHeight};
}

void KindTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor text = ControlColors::primary();
    const QColor fill = isSelected() ? ControlColors::withOpacity(ControlColors::accent(), 0.22) : ControlColors::withOpacity(text, m_hovered ? 0.09 : 0.05);
    painter.setPen(isSelected() ? QPen(ControlColors::withOpacity(ControlColors::accent(), 0.8), 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, kRadius, kRadius);

    const QColor ink = isSelected() ? text : ControlColors::secondary();
    const QPixmap glyph = symbolPixmap(symbol(m_kind), kSymbolPixels, ink, devicePixelRatioF());
    // Centring the 14 px symbol in its 18 px frame puts its top at 7 + 2 = 9.
    painter.drawPixmap(QPointF((width() - kSymbolPixels) / 2.0, kTop + (kSymbolFrame - kSymbolPixels) / 2.0), glyph);

    // The same rule as in titlePixels(); if they differed, the size would be measured for another
    // layout than the one drawn.
    const int lines = this->text().contains(u' ') ? 2 : 1;
    const QFont font = controlFont(titlePixels(), isSelected() ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF frame(kSide, kTop + kSymbolFrame + kGap, width() - 2 * kSide, kTitleFrame);
    if (lines == 1) {
        painter.drawText(frame, Qt::AlignTop | Qt::AlignHCenter,
                         painter.fontMetrics().elidedText(this->text(), Qt::ElideRight, int(frame.width())));
    } else {
        painter.drawText(frame, Qt::AlignTop | Qt::AlignHCenter | Qt::TextWordWrap, this->text());
    }
}

void KindTile::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void KindTile::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace wf
