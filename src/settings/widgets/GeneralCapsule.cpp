#include "settings/widgets/GeneralCapsule.h"

#include "settings/widgets/SettingsStyle.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMenu>

namespace wf {

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 4;
constexpr int kGap = 6;
constexpr int kChevron = 8;
constexpr qreal kRadius = 5;

} // namespace

GeneralCapsule::GeneralCapsule(QWidget *parent)
    : QPushButton(parent), m_menu(new QMenu(this))
{
    setMenu(m_menu);
    setFocusPolicy(Qt::StrongFocus);
    setFlat(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont GeneralCapsule::labelFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

void GeneralCapsule::setLabel(const QString &label, const QString &spoken)
{
    m_label = label;
    m_spoken = spoken.isEmpty() ? label : spoken;
    updateAccessibleName();
    updateGeometry();
    update();
}

void GeneralCapsule::setAccessibleTitle(const QString &title)
{
    m_title = title;
    updateAccessibleName();
}

void GeneralCapsule::setMaximumTextWidth(int width)
{
    m_maximumTextWidth = width;
    updateGeometry();
    update();
}

void GeneralCapsule::updateAccessibleName()
{
    setAccessibleName(m_title.isEmpty() ? m_spoken : m_title + QStringLiteral(": ") + m_spoken);
}

QString GeneralCapsule::shownText() const
{
    const QFontMetrics metrics(labelFont());
    if (m_maximumTextWidth <= 0 || metrics.horizontalAdvance(m_label) <= m_maximumTextWidth)
        return m_label;
    return metrics.elidedText(m_label, Qt::ElideMiddle, m_maximumTextWidth);
}

QSize GeneralCapsule::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    const int text = metrics.horizontalAdvance(shownText());
    return {kPadX + text + kGap + kChevron + kPadX, kPadY + std::max(metrics.height(), kChevron) + kPadY};
}

void GeneralCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, kRadius, kRadius);
    painter.fillPath(path, ThemeService::controlStyle());
    painter.setPen(QPen(ControlColors::withOpacity(ThemeService::separatorColor(), 0.5), 0.5));
    painter.drawPath(path);

    const QRectF inner = QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    painter.setFont(labelFont());
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : ControlColors::tertiary());
    const QRectF textRect(inner.left(), inner.top(), inner.width() - kGap - kChevron, inner.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
    const QRectF chevron(inner.right() - kChevron, inner.top(), kChevron, inner.height());
    SettingsStyle::drawSymbol(painter, chevron, QStringLiteral("chevron.up.chevron.down"), kChevron, ControlColors::tertiary());

    if (showsFocusRing()) {
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }
}

void GeneralCapsule::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(event);
    update();
}

void GeneralCapsule::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QPushButton::focusOutEvent(event);
    update();
}

} // namespace wf
