/*
 * Paints a clickable card by hand and keeps its look in flags for selection, hover and keyboard
 * focus. Event handlers change a flag and ask for a repaint, and paintEvent() reads the flags
 * back, taking the fill from backgroundColor(). Mouse and keyboard both end in the same callback,
 * which may be empty. The icon is set once at construction and again whenever the icon service
 * reports that one was applied.
 */
#include "BrandCard.h"

#include "SettingsStyle.h"
#include "app/AppIconService.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {
constexpr int kPadding = 7;
constexpr int kRadius = 8;
} // namespace

BrandCard::BrandCard(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_icon(new QLabel(this))
{
    setObjectName(QStringLiteral("settings.brandCard"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("About Wrenfold", "Settings sidebar brand card, read by screen readers"));
    setAccessibleRole(this, QAccessible::Button);

    m_icon->setFixedSize(kIconSide, kIconSide);
    // Fits the pixmap to the fixed label, so an image rendered at another pixel size still fills
    // 34 by 34.
    m_icon->setScaledContents(true);
    auto *name = new QLabel(tr("Wrenfold", "The app's name on the settings sidebar's brand card"), this);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(controlFont(13, QFont::DemiBold));
    auto *version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("version"));
    version->setFont(controlFont(11));
    SettingsStyle::makeSecondary(version);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(name);
    texts->addWidget(version);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(10);
    layout->addWidget(m_icon);
    layout->addLayout(texts);
    layout->addStretch(1);

    showIcon();
    connect(&AppIconService::shared(), &AppIconService::iconApplied, this, &BrandCard::showIcon);
}

QString BrandCard::versionText()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("0.1.0") : version);
}

void BrandCard::showIcon()
{
    AppIconService &icons = AppIconService::shared();
    m_icon->setPixmap(QPixmap::fromImage(icons.renderedImage(icons.effectiveChoice(), kIconSide)));
}

void BrandCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Selection is tested before hover, so a selected card keeps its full colour under the pointer.
QColor BrandCard::backgroundColor() const
{
    const QColor selection = ControlColors::selectionInactive();
    if (m_selected)
        return selection;
    if (m_hovered)
        return ControlColors::withOpacity(selection, 0.5);
    return Qt::transparent;
}

void BrandCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    // One pixel in on each side leaves room for the focus ring. Its 2 px pen is centred on the
    // edge, so on a card 200 wide the area runs from 1 to 199 and the ring reaches 0 and 200
    // without being clipped.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(area, kRadius, kRadius);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, kRadius, kRadius);
    }
}

void BrandCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void BrandCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void BrandCard::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    // Accepting keeps the press from travelling on to the parent widget.
    event->accept();
}

void BrandCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // the position is checked: dragging off the card and letting go cancels the tap.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && m_onTap)
        m_onTap();
}

void BrandCard::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (m_onTap)
            m_onTap();
        // Returning without the base call leaves the event accepted; unhandled keys go to QWidget,
        // which lets the parent have them.
        return;
    }
    QWidget::keyPressEvent(event);
}

void BrandCard::focusInEvent(QFocusEvent *event)
{
    // Under Qt::StrongFocus a click gives focus too, but with another reason, so the ring appears
    // only after Tab or Shift+Tab.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void BrandCard::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QWidget::focusOutEvent(event);
}

} // namespace wf
