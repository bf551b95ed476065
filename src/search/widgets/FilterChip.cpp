/*
 * Paints a capsule-shaped chip and tracks whether the pointer is over it. The owner chooses the
 * selection through setSelected(), which keeps it as the button's checked state; paintEvent()
 * reads that and m_hovered to pick the fill and outline. sizeHint() and paintEvent() use the same
 * padding, gap, symbol size and font, so a layout change in one must be made in the other.
 */
#include "search/widgets/FilterChip.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace wf {

namespace {

constexpr int kPadding = 9;
constexpr int kGap = 4;
constexpr int kSymbolPixels = 10;

} // namespace

FilterChip::FilterChip(const QString &title, const QString &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    // setChecked() does nothing on a button that is not checkable, so setSelected() depends on
    // this.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(chipHeight);
    setAttribute(Qt::WA_Hover);
    followTheme(this);
}

void FilterChip::setSelected(bool selected)
{
    setChecked(selected);
    update();
}

QSize FilterChip::sizeHint() const
{
    // The fractional width, rounded up: an integer advance may fall short and elide the title.
    const QFontMetricsF metrics(controlFont(11.5, QFont::DemiBold));
    // A title 40.3 px wide gives 18 + 41 + 1 = 60 px, or 74 with a symbol; either way paintEvent()
    // has 42 px left for the label.
    int width = 2 * kPadding + int(std::ceil(metrics.horizontalAdvance(text()))) + 1;
    if (!m_symbol.isEmpty())
        width += kSymbolPixels + kGap;
    return {width, chipHeight};
}

void FilterChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px outline sharp and inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shape.height() / 2;
    const QColor text = ControlColors::primary();
    const QColor fill = isSelected() ? ControlColors::withOpacity(ControlColors::accent(), 0.22) : ControlColors::withOpacity(text, m_hovered ? 0.13 : 0.08);
    painter.setPen(isSelected() ? QPen(ControlColors::withOpacity(ControlColors::accent(), 0.8), 1) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, radius, radius);

    qreal x = kPadding;
    if (!m_symbol.isEmpty()) {
        const QPixmap glyph = symbolPixmap(m_symbol, kSymbolPixels, text, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, (chipHeight - kSymbolPixels) / 2.0), glyph);
        x += kSymbolPixels + kGap;
    }
    painter.setFont(controlFont(11.5, QFont::DemiBold));
    painter.setPen(text);
    const QRectF label(x, 0, width() - x - kPadding, chipHeight);
    // The title is elided only when a layout makes the chip narrower than its size hint.
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, painter.fontMetrics().elidedText(this->text(), Qt::ElideRight, int(label.width())));
}

void FilterChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FilterChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace wf
