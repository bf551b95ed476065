#include "sidebar/widgets/StartCard.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/WordElision.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAccessibleWidget>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

/// The card as one button whose name is its two lines; pressing it is the card's action.
class StartCardAccessible : public QAccessibleWidget
{
public:
    explicit StartCardAccessible(StartCard *card)
        : QAccessibleWidget(card, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            if (!card()->accessibleName().isEmpty())
                return card()->accessibleName();
            return card()->title() + QStringLiteral(", ") + card()->subtitle();
        }
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = card()->isSelected();
        return state;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            card()->performAction();
    }

private:
    StartCard *card() const { return static_cast<StartCard *>(widget()); }
};

QAccessibleInterface *startCardAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(StartCard::staticMetaObject.className()))
        return new StartCardAccessible(static_cast<StartCard *>(object));
    return nullptr;
}

void installStartCardAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(startCardAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

double blend(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

} // namespace

StartCard::StartCard(Icon icon, int iconSize, QString title, QString subtitle, bool selected,
                     std::function<void()> onSelect, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_iconSize(iconSize)
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
    , m_selected(selected)
    , m_onSelect(std::move(onSelect))
    , m_action(std::move(action))
    , m_hoverAnimation(new QVariantAnimation(this))
{
    installStartCardAccessibility();
    setObjectName(QStringLiteral("startCard"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_hoverAnimation->setDuration(kHoverMilliseconds);
    m_hoverAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toDouble();
        update();
    });
    followTheme(this);
}

void StartCard::setIcon(Icon icon)
{
    m_icon = std::move(icon);
    update();
}

void StartCard::setIconSide(int side)
{
    if (side == m_iconSize)
        return;
    m_iconSize = side;
    updateGeometry();
    update();
}

void StartCard::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
}

void StartCard::setSubtitle(const QString &subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = subtitle;
    update();
}

void StartCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QFont StartCard::titleFont() const
{
    return controlFont(13, QFont::DemiBold);
}

QFont StartCard::subtitleFont() const
{
    return controlFont(11);
}

QSize StartCard::sizeHint() const
{
    const double textHeight = QFontMetricsF(titleFont()).height() + kTextGap + QFontMetricsF(subtitleFont()).height();
    const double content = std::max<double>(m_iconSize, textHeight);
    // As wide as its title and subtitle need, so that the grid gives every card room for its
    // texts before it elides them; the grid holds the width within its columns' bounds.
    const double text = std::max(QFontMetricsF(titleFont()).horizontalAdvance(m_title), QFontMetricsF(subtitleFont()).horizontalAdvance(m_subtitle));
    const int natural = int(std::ceil(kPaddingX + m_iconSize + kIconGap + text + kPaddingX)) + 1;
    return QSize(std::max(150, natural), int(std::ceil(content + 2 * kPaddingY)));
}

QSize StartCard::minimumSizeHint() const
{
    return QSize(kPaddingX * 2 + m_iconSize, sizeHint().height());
}

QRectF StartCard::iconRect() const
{
    return QRectF(kPaddingX, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
}

void StartCard::performAction()
{
    if (m_action)
        m_action();
}

void StartCard::performSelect()
{
    if (m_onSelect)
        m_onSelect();
}

bool StartCard::onCard(const QPointF &point) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    return shape.contains(point);
}

void StartCard::paintCard(QPainter &painter) const
{
    painter.save();
    const QColor accent = ControlColors::accent();
    const double border = m_selected ? 1.5 : 1;
    const QRectF card = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    if (m_selected) {
        painter.setBrush(ControlColors::withOpacity(accent, 0.1));
        painter.setPen(QPen(accent, border));
    } else {
        painter.setBrush(ControlColors::withOpacity(ThemeService::windowStyle(), blend(0.6, 0.85, m_hover)));
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::secondary(), blend(0.32, 0.5, m_hover)), border));
    }
    painter.drawRoundedRect(card, kRadius - border / 2, kRadius - border / 2);
    painter.restore();
}

void StartCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintCard(painter);

    const QRectF square = iconRect();
    const double ratio = devicePixelRatioF();
    if (const auto *symbol = std::get_if<Symbol>(&m_icon)) {
        const int points = std::max(1, int(std::lround(m_iconSize * 0.75)));
        const QPixmap glyph = symbolPixmap(symbol->name, points, symbol->tint, ratio);
        painter.drawPixmap(QPointF(square.center().x() - points / 2.0, square.center().y() - points / 2.0), glyph);
    } else if (const auto &image = std::get<System>(m_icon).image) {
        painter.drawPixmap(square.topLeft(), cellIconPixmap(*image, m_iconSize, ratio));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::controlStyle());
        painter.drawRoundedRect(square, kPlaceholderRadius, kPlaceholderRadius);
    }

    const double textLeft = square.right() + kIconGap;
    const double textWidth = std::max(0.0, width() - textLeft - kPaddingX);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const double textHeight = titleMetrics.height() + kTextGap + subtitleMetrics.height();
    double y = (height() - textHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(ControlColors::primary());
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideMiddle, textWidth));
    y += titleMetrics.height() + kTextGap;
    painter.setFont(subtitleFont());
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRectF(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     elidedAtWordEnd(m_subtitle, subtitleMetrics, textWidth));
}

void StartCard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void StartCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void StartCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void StartCard::mousePressEvent(QMouseEvent *event)
{
    // Only the rounded card takes clicks, not the corners outside it.
    if (event->button() != Qt::LeftButton || !onCard(event->position())) {
        event->ignore();
        return;
    }
    m_pressed = true;
    event->accept();
}

void StartCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && onCard(event->position());
    m_pressed = false;
    if (click && m_onSelect)
        m_onSelect();
}

void StartCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !onCard(event->position())) {
        event->ignore();
        return;
    }
    // The second press of a double click: its release selects nothing more.
    m_pressed = false;
    performAction();
}

} // namespace wf
