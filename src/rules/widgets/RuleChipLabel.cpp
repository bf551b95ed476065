/*
 * Draws the rule editor's chips as buttons that size themselves to their content. The base class
 * handles focus, keys and the focus ring, and calls paintChip() for the inside. The two text chips
 * describe their content as a Row, which both sizeHint() and paintChip() build from the same
 * values, so a piece added to one has to be added to the other. The round chip has a fixed size
 * and centres a single symbol.
 */
#include "rules/widgets/RuleChipLabel.h"

#include "model/SystemColors.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 5;
constexpr int kSpacing = 5;
constexpr int kSymbolPoints = 10;
constexpr int kChevronPoints = 8;
constexpr int kDot = 8;

QFont chipFont(QFont font)
{
    // Comes to 9.375 pt. A point size can be fractional, while setPixelSize() takes only whole
    // pixels.
    font.setPointSizeF(12.5 * 0.75); // 12.5 px at the usual 96 dpi
    font.setWeight(QFont::Medium);
    return font;
}

// The pieces of a chip from left to right, each with its width.
struct Row {
    bool symbol = false;
    bool dot = false;
    int textWidth = 0;
    bool chevron = false;

    // Sums the pieces present and puts one gap between neighbours: a symbol, a 40 px text and a
    // chevron give 10 + 40 + 8 + 2 * 5 = 68.
    int width() const
    {
        int total = 0;
        int parts = 0;
        const auto add = [&](bool present, int w) {
            if (!present)
                return;
            total += w;
            ++parts;
        };
        add(symbol, kSymbolPoints);
        add(dot, kDot);
        // The text counts even when it is empty, so there is at least one part and the gap count
        // below cannot go negative.
        add(true, textWidth);
        add(chevron, kChevronPoints);
        return total + (parts - 1) * kSpacing;
    }
};

// The capsule's size without the focus ring's margin, which the callers add: a 68 px row becomes
// 88 px wide.
QSize chipSize(const QFontMetrics &metrics, const Row &row)
{
    return {row.width() + 2 * kPadX, std::max(metrics.height(), kSymbolPoints) + 2 * kPadY};
}

void drawSymbol(QPainter &painter, const QString &name, int points, const QColor &color, double x, const QRectF &rect,
                double ratio, bool bold)
{
    const QPixmap pixmap = symbolPixmap(name, points, color, ratio, bold);
    // Pixmap heights are in device pixels, so the ratio brings them back to widget units for
    // centring.
    const double h = pixmap.height() / ratio;
    painter.drawPixmap(QPointF(x, rect.center().y() - h / 2), pixmap);
}

// Draws the row's pieces from the left padding on, in `ink` (symbols in `symbolInk`).
void drawRow(QPainter &painter, const QRectF &rect, const Row &row, const QString &text, const QString &symbol,
             const std::optional<QColor> &tint, const QColor &ink, const QColor &symbolInk, double chevronOpacity,
             double ratio)
{
    double x = rect.left() + kPadX;
    if (row.symbol) {
        drawSymbol(painter, symbol, kSymbolPoints, symbolInk, x, rect, ratio, true);
        // Advances by the nominal size and not by the pixmap's real width, to stay in step with
        // Row::width().
        x += kSymbolPoints + kSpacing;
    }
    if (row.dot) {
        painter.setPen(Qt::NoPen);
        // Dereferenced without a check: a row may set `dot` only when it also passes a tint.
        painter.setBrush(*tint);
        painter.drawEllipse(QRectF(x, rect.center().y() - kDot / 2.0, kDot, kDot));
        x += kDot + kSpacing;
    }
    painter.setPen(ink);
    // The extra pixel only gives the glyphs room; x moves on by the plain text width, so the
    // chevron's place is unaffected.
    painter.drawText(QRectF(x, rect.top(), row.textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::TextSingleLine, text);
    x += row.textWidth + kSpacing;
    if (row.chevron) {
        drawSymbol(painter, QStringLiteral("chevron.down"), kChevronPoints,
                   ControlColors::withOpacity(symbolInk, chevronOpacity), x, rect, ratio, true);
    }
}

// True for focus that moves because a popup opened or closed or the window changed its activation,
// and not because the person moved it.
bool keepsLook(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

} // namespace

RuleChipBase::RuleChipBase(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

void RuleChipBase::focusInEvent(QFocusEvent *event)
{
    // The focus coming back from a popup the chip opened, or with its window, keeps the look
    // it had before.
    if (!keepsLook(event->reason())) {
        // OtherFocusReason is what setFocus() passes by default, so focus given by code shows the
        // ring as Tab does, while a mouse click does not.
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
            || event->reason() == Qt::ShortcutFocusReason || event->reason() == Qt::OtherFocusReason;
    }
    QAbstractButton::focusInEvent(event);
}

void RuleChipBase::focusOutEvent(QFocusEvent *event)
{
    // The flag survives a popup or a window switch, so focusInEvent() finds it unchanged when the
    // focus returns.
    if (!keepsLook(event->reason()))
        m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void RuleChipBase::keyPressEvent(QKeyEvent *event)
{
    // Masks out the keypad flag so that the keypad's Enter presses the chip too; Return with a
    // real modifier is left to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RuleChipBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring sits 2 px outside the capsule, so the capsule is inset by as much.
    const QRectF capsule = QRectF(rect()).adjusted(2, 2, -2, -2);
    paintChip(painter, capsule);
    if (hasFocus() && m_keyboardFocus) {
        // The ring's path runs 1 px outside the capsule, so its 2 px pen covers the space from the
        // capsule's edge to the widget's edge. The radius grows with it: a 24 px high capsule gets
        // a 26 px high ring of radius 13.
        const double radius = (capsule.height() + 2) / 2;
        painter.setPen(QPen(ControlColors::accent(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(capsule.adjusted(-1, -1, 1, 1), radius, radius);
    }
}

RuleChipLabel::RuleChipLabel(const Look &look, QWidget *parent)
    : RuleChipBase(parent)
{
    setFont(chipFont(font()));
    setLook(look);
}

void RuleChipLabel::setLook(const Look &look)
{
    m_look = look;
    // The button's own text is kept equal to the look's, as that is what screen readers read; the
    // painting uses the look.
    setText(look.text);
    // The size policy is fixed, so the layout has to ask for the new size hint or the chip would
    // keep its old width.
    updateGeometry();
    update();
}

QSize RuleChipLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A tint replaces the symbol: with both set, only the dot is measured and drawn.
    const Row row{!m_look.symbol.isEmpty() && !m_look.tint, bool(m_look.tint), metrics.horizontalAdvance(m_look.text),
                  m_look.chevron};
    // Adds back the 2 px that paintEvent() takes off each side for the ring.
    return chipSize(metrics, row) + QSize(4, 4);
}

void RuleChipLabel::paintChip(QPainter &painter, const QRectF &rect)
{
    const QColor accent = ControlColors::accent();
    const double radius = rect.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.prominent ? accent : ControlColors::withOpacity(accent, 0.13));
    painter.drawRoundedRect(rect, radius, radius);
    if (m_look.outlined) {
        painter.setPen(QPen(SystemColors::orange.in(ControlColors::scheme()), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 px pen, and the radius reduced to match, so that the line stays
        // within the capsule and follows its curve.
        painter.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    }
    const QColor ink = m_look.prominent ? QColor(Qt::white) : accent;
    const Row row{!m_look.symbol.isEmpty() && !m_look.tint, bool(m_look.tint),
                  QFontMetrics(font()).horizontalAdvance(m_look.text), m_look.chevron};
    drawRow(painter, rect, row, m_look.text, m_look.symbol, m_look.tint, ink, ink, 0.7, devicePixelRatioF());
}

RuleValueChipLabel::RuleValueChipLabel(const QString &text, const QString &symbol, bool chevron, QWidget *parent)
    : RuleChipBase(parent)
    , m_symbol(symbol)
    , m_chevron(chevron)
{
    setFont(chipFont(font()));
    setText(text);
}

void RuleValueChipLabel::setValue(const QString &text, const QString &symbol)
{
    // Stored before updateGeometry(), since the size hint depends on whether there is a symbol.
    m_symbol = symbol;
    setText(text);
    updateGeometry();
    update();
}

QSize RuleValueChipLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return chipSize(metrics, Row{!m_symbol.isEmpty(), false, metrics.horizontalAdvance(text()), m_chevron}) + QSize(4, 4);
}

void RuleValueChipLabel::paintChip(QPainter &painter, const QRectF &rect)
{
    const double radius = rect.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.07));
    painter.drawRoundedRect(rect, radius, radius);
    const Row row{!m_symbol.isEmpty(), false, QFontMetrics(font()).horizontalAdvance(text()), m_chevron};
    // No tint is passed, which is allowed because this row's `dot` is false.
    drawRow(painter, rect, row, text(), m_symbol, std::nullopt, ControlColors::primary(), ControlColors::secondary(), 1,
            devicePixelRatioF());
}

RuleRoundChip::RuleRoundChip(const QString &symbol, int points, const QString &name, QWidget *parent)
    : RuleChipBase(parent)
    , m_symbol(symbol)
    , m_points(points)
{
    // This chip has no button text, so the name has to be set explicitly for screen readers.
    setAccessibleName(name);
    setFixedSize(28, 28); // the 24 px circle and room for the focus ring
}

void RuleRoundChip::paintChip(QPainter &painter, const QRectF &rect)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.07));
    painter.drawEllipse(rect);
    const double ratio = devicePixelRatioF();
    const QPixmap pixmap = symbolPixmap(m_symbol, m_points, ControlColors::secondary(), ratio, true);
    // Converted from device pixels, or the symbol would sit off centre on a scaled display.
    const QSizeF size = QSizeF(pixmap.size()) / ratio;
    painter.drawPixmap(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2), pixmap);
}

} // namespace wf
