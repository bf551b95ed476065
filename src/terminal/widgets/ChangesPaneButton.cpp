/*
 * Paints a flat button from a symbol, a text, a hover or press wash and a focus ring, and
 * describes it to assistive technology. The setters store what paintEvent() and the size hints
 * read; the hints and the drawing work out symbol width, padding and spacing separately, so a
 * change to one needs the same change in the other. The first button made installs the accessible
 * factory, whose interface reports the pressed and expandable states.
 */
#include "terminal/widgets/ChangesPaneButton.h"

#include "views/SymbolPixmap.h"

#include <QtGui/QAccessible>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAccessibleWidget>

namespace wf {

namespace {

class ChangesPaneButtonAccessible : public QAccessibleWidget
{
public:
    explicit ChangesPaneButtonAccessible(ChangesPaneButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *button = static_cast<const ChangesPaneButton *>(widget());
        state.pressed = button->isDown();
        if (button->isExpandable()) {
            state.expandable = true;
            state.expanded = button->isExpanded();
            state.collapsed = !button->isExpanded();
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleWidget::text(kind);
        // A name set by the owner wins; a button without one is read by its visible text.
        if (kind == QAccessible::Name && text.isEmpty())
            text = static_cast<const QAbstractButton *>(widget())->text();
        return text;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        auto *button = static_cast<QAbstractButton *>(widget());
        if (action == pressAction()) {
            if (button->isEnabled())
                button->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// Qt offers class names to its installed factories in turn; nullptr declines, so other widgets
// keep their own interfaces.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(ChangesPaneButton::staticMetaObject.className()) && object && object->isWidgetType())
        return new ChangesPaneButtonAccessible(static_cast<ChangesPaneButton *>(object));
    return nullptr;
}

} // namespace

ChangesPaneButton::ChangesPaneButton(QWidget *parent) : QAbstractButton(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Sizes and label drawing use this copy, not font(), so a later setFont() leaves the label as
    // it is until setTextFont() is called.
    m_textFont = font();
}

void ChangesPaneButton::setSymbol(const QString &symbol, int points, bool bold)
{
    m_symbol = symbol;
    m_symbolPoints = points;
    m_bold = bold;
    update();
}

void ChangesPaneButton::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    if (QAccessible::isActive()) {
        // The event names the flags that changed, not their values, and expanded and collapsed
        // flip together. The new values are read through state(), so m_expanded is set before the
        // event goes out.
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QSize ChangesPaneButton::sizeHint() const
{
    const int symbol = m_symbol.isEmpty() ? 0 : std::max(m_symbolSlot, m_symbolPoints);
    const int label = text().isEmpty() ? 0 : QFontMetrics(m_textFont).horizontalAdvance(text());
    const int gap = symbol > 0 && label > 0 ? m_spacing : 0;
    // With padding 6, an 11 wide symbol, spacing 8 and a label 40 wide, the width is 12 + 11 + 8 +
    // 40 = 71.
    return {2 * m_padding + symbol + gap + label, std::max(symbol, QFontMetrics(m_textFont).height())};
}

// The text is left out, so a layout may squeeze the button down to its symbol while paintEvent()
// elides the label.
QSize ChangesPaneButton::minimumSizeHint() const
{
    const int symbol = m_symbol.isEmpty() ? 0 : std::max(m_symbolSlot, m_symbolPoints);
    return {2 * m_padding + symbol, sizeHint().height()};
}

void ChangesPaneButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChangesPaneButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ChangesPaneButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disabled button is drawn at 30 %.
    painter.setOpacity(isEnabled() ? 1.0 : 0.3);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEnabled() && (m_hovered || isDown())) {
        QColor wash = m_color;
        wash.setAlphaF(isDown() ? 0.14 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(frame, 5, 5);
    }
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen width, so the stroke's outer edge meets the frame instead of
        // crossing it.
        painter.drawRoundedRect(frame.adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }

    const QString label = text();
    const int symbolWidth = m_symbol.isEmpty() ? 0 : std::max(m_symbolSlot, m_symbolPoints);
    int x = m_padding;
    if (label.isEmpty())
        x = (width() - symbolWidth) / 2;
    if (!m_symbol.isEmpty()) {
        const QPixmap pixmap = symbolPixmap(m_symbol, m_symbolPoints, m_color, devicePixelRatioF(), m_bold);
        // Centres the symbol in its slot: size 11 in a slot of 16 starts 2.5 to the right of x.
        const QPointF at(x + (symbolWidth - m_symbolPoints) / 2.0, (height() - m_symbolPoints) / 2.0);
        painter.drawPixmap(at, pixmap);
        x += symbolWidth + (label.isEmpty() ? 0 : m_spacing);
    }
    if (!label.isEmpty()) {
        painter.setFont(m_textFont);
        painter.setPen(m_textColor.isValid() ? m_textColor : m_color);
        const QFontMetrics metrics(m_textFont);
        // Clamped because a narrow button can leave less than nothing beside the symbol and
        // padding.
        const int room = std::max(0, width() - x - m_padding);
        const QString shown = metrics.elidedText(label, m_elideMiddle ? Qt::ElideMiddle : Qt::ElideRight, room);
        painter.drawText(QRect(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

} // namespace wf
