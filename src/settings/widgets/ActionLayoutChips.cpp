#include "ActionLayoutChips.h"

#include "SettingsStyle.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>

namespace wf {

namespace {

constexpr int kHoverMilliseconds = 120;

QColor mix(const QColor &from, const QColor &to, qreal amount)
{
    const auto channel = [&](float a, float b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

QVariantAnimation *easeOut(QObject *owner, int milliseconds, std::function<void(qreal)> step)
{
    auto *animation = new QVariantAnimation(owner);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [step = std::move(step)](const QVariant &value) { step(value.toReal()); });
    return animation;
}

void runTo(QVariantAnimation *animation, qreal from, qreal to)
{
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

void drawFocusRing(QPainter &painter, const QRectF &shape, qreal radius)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.9), 2));
    painter.drawRoundedRect(shape.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
}

} // namespace

// ---- InsertionBar --------------------------------------------------------------------------

InsertionBar::InsertionBar(QWidget *parent)
    : QWidget(parent), m_animation(easeOut(this, kHoverMilliseconds, [this](qreal amount) {
          m_amount = amount;
          update();
      }))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kWidth, kHeight);
}

void InsertionBar::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    runTo(m_animation, m_amount, active ? 1.0 : 0.0);
}

void InsertionBar::paintEvent(QPaintEvent *)
{
    if (m_amount <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = kWidth * m_amount;
    const QRectF capsule((kWidth - width) / 2, 0, width, kHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::accent(), m_amount));
    painter.drawRoundedRect(capsule, width / 2, width / 2);
}

// ---- ActionLayoutChip ----------------------------------------------------------------------

ActionLayoutChip::ActionLayoutChip(const QString &id, const QString &symbol, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_id(id), m_symbol(symbol), m_label(label),
      m_hotAnimation(easeOut(this, kHoverMilliseconds, [this](qreal amount) {
          m_hot = amount;
          update();
      }))
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::OpenHandCursor);
    followTheme(this);
}

void ActionLayoutChip::setHovering(bool hovering)
{
    hovering = hovering && reactsToPointer();
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    runTo(m_hotAnimation, m_hot, hovering ? 1.0 : 0.0);
}

void ActionLayoutChip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && reactsToPointer() && hitButton(event->position().toPoint()))
        m_pressedAt = event->position().toPoint();
    event->accept();
}

void ActionLayoutChip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressedAt || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - *m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressedAt.reset();
    auto *data = new QMimeData;
    data->setText(m_id);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->setHotSpot(event->position().toPoint());
    const std::function<void(bool)> dragging = onDragging;
    if (dragging)
        dragging(true);
    QPointer<ActionLayoutChip> self(this);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (dragging)
        dragging(false);
    if (self)
        self->setHovering(self->underMouse());
}

void ActionLayoutChip::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressedAt.reset();
    event->accept();
}

void ActionLayoutChip::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu
                         || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && onMenu) {
        onMenu(this, mapToGlobal(rect().center()));
        return;
    }
    if (onKey && onKey(this, event))
        return;
    // Space and Return would click; the editor alone decides what the keys do.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ActionLayoutChip::contextMenuEvent(QContextMenuEvent *event)
{
    if (onMenu)
        onMenu(this, event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(rect().center()));
}

void ActionLayoutChip::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void ActionLayoutChip::leaveEvent(QEvent *event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void ActionLayoutChip::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ActionLayoutChip::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

// ---- LayoutChip ----------------------------------------------------------------------------

LayoutChip::LayoutChip(const QString &id, const QString &symbol, const QString &label, bool interactive, QWidget *parent)
    : ActionLayoutChip(id, symbol, label, parent), m_interactive(interactive), m_bar(new InsertionBar(this))
{
    setFixedSize(sizeHint());
    // The caret stands in the middle of the gap before the chip.
    m_bar->move(int(kGap / 2.0 - InsertionBar::kWidth / 2.0), (height() - InsertionBar::kHeight) / 2);
    if (!interactive) {
        setFocusPolicy(Qt::NoFocus);
        unsetCursor();
    }
}

QSize LayoutChip::sizeHint() const
{
    // Room for the gap before it and for the 1.07 growth of the hot look.
    return {kGap + kChipSize.width() + 2, kChipSize.height() + 2};
}

QRectF LayoutChip::shape() const
{
    return {qreal(kGap), 1, qreal(kChipSize.width()), qreal(kChipSize.height())};
}

bool LayoutChip::hitButton(const QPoint &pos) const
{
    QPainterPath path;
    path.addRoundedRect(shape(), 7, 7);
    return path.contains(pos);
}

void LayoutChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal hot = m_interactive ? hotAmount() : 0;
    const QRectF chip = shape();
    const qreal scale = 1 + 0.07 * hot;
    painter.translate(chip.center());
    painter.scale(scale, scale);
    painter.translate(-chip.center());

    const QColor accent = ControlColors::accent();
    const QColor restFill = ControlColors::content();
    const QColor restBorder = ControlColors::withOpacity(ThemeService::separatorColor(), 0.3);
    const QColor border = mix(restBorder, ControlColors::withOpacity(accent, 0.7), hot);
    painter.setPen(QPen(border, 0.5 + 0.5 * hot));
    painter.setBrush(mix(restFill, ControlColors::withOpacity(accent, 0.14), hot));
    const QRectF outline = chip.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(outline, 7, 7);
    SettingsStyle::drawSymbol(painter, chip, symbol(), 12, mix(ControlColors::secondary(), accent, hot));
    if (showsFocusRing())
        drawFocusRing(painter, outline, 7);
}

// ---- PoolChip ------------------------------------------------------------------------------

namespace {

constexpr int kPoolHorizontalPadding = 10;
constexpr int kPoolVerticalPadding = 7;
constexpr int kPoolSpacing = 7;
constexpr int kPoolSymbolWidth = 18;

} // namespace

PoolChip::PoolChip(const QString &id, const QString &symbol, const QString &label, QWidget *parent)
    : ActionLayoutChip(id, symbol, label, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PoolChip::sizeHint() const
{
    const QFontMetrics metrics(controlFont(12));
    const int width = 2 * kPoolHorizontalPadding + kPoolSymbolWidth + kPoolSpacing + metrics.horizontalAdvance(label())
                      + kPoolSpacing + 12;
    return {qMax(kMinimumWidth, width), 2 * kPoolVerticalPadding + qMax(metrics.height(), 16)};
}

QSize PoolChip::minimumSizeHint() const
{
    return {kMinimumWidth, sizeHint().height()};
}

void PoolChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal hot = hotAmount();
    const QColor accent = ControlColors::accent();
    const QColor text = ControlColors::primary();
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(ControlColors::withOpacity(text, 0.05 + 0.04 * hot));
    painter.setPen(QPen(mix(ControlColors::withOpacity(ThemeService::separatorColor(), 0.4),
                            ControlColors::withOpacity(accent, 0.6), hot),
                        0.5 + 0.5 * hot));
    painter.drawRoundedRect(outline, 8, 8);

    int x = kPoolHorizontalPadding;
    SettingsStyle::drawSymbol(painter, QRectF(x, 0, kPoolSymbolWidth, height()), symbol(), 12,
                              mix(ControlColors::secondary(), accent, hot));
    x += kPoolSymbolWidth + kPoolSpacing;
    const int grip = 12;
    // The grip takes its room only while it shows.
    const int gripRoom = hot > 0 ? grip + kPoolSpacing : 0;
    const QRect labelRect(x, 0, width() - x - kPoolHorizontalPadding - gripRoom, height());
    painter.setFont(controlFont(12));
    painter.setPen(text);
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(label(), Qt::ElideRight, labelRect.width()));
    if (hot > 0) {
        const QRectF gripRect(width() - kPoolHorizontalPadding - grip, 0, grip, height());
        SettingsStyle::drawSymbol(painter, gripRect, QStringLiteral("line.3.horizontal"), 9,
                                  ControlColors::withOpacity(ControlColors::tertiary(), hot));
    }
    if (showsFocusRing())
        drawFocusRing(painter, outline, 8);
}

} // namespace wf
