#include "window/widgets/TabPill.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "sidebar/TagsService.h"
#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/GlassChip.h"
#include "views/SymbolPixmap.h"
#include "window/TabLocationIcon.h"
#include "window/TabStripGeometry.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/TabGroupPopovers.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr qreal kLeading = 12;
constexpr qreal kTrailing = 7;
constexpr qreal kPinnedTrailing = 12;
constexpr qreal kVertical = 8;
constexpr qreal kSpacing = 6;
constexpr qreal kMark = 18;
constexpr qreal kIcon = 16;
constexpr qreal kClose = 16;

QColor tagColorOf(TagsService::Color color)
{
    return ThemeService::tagColor(FileContextMenuModel::TagColor(int(color)));
}

} // namespace

TabPill::TabPill(AppState &app, BrowserState &tab, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_tab(tab)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_closeFade = new QVariantAnimation(this);
    m_closeFade->setDuration(120);
    m_closeFade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_closeFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_closeOpacity = value.toReal();
        update();
    });
    connect(&tab, &BrowserState::currentURLChanged, this, &TabPill::refresh);
    connect(&tab, &BrowserState::isPinnedChanged, this, &TabPill::refresh);
    connect(&tab, &BrowserState::tabColorChanged, this, &TabPill::refresh);
    connect(&app, &PaneHost::tabsChanged, this, &TabPill::updateCloseVisibility);
    m_closeOpacity = showsCloseButton() ? 1 : 0;
    // The new-group popover hangs off the pill while the window's editor names this tab.
    m_newGroupPopover = new TabGroupPopoverBinding(app, AppState::TabGroupEditorTarget::forNewGroup(tab.id()), *this,
                                                   [this]() -> QWidget * { return new TabGroupNewPopover(m_app, m_tab); });
}

QWidget *TabPill::newGroupPopover() const
{
    return m_newGroupPopover->popover();
}

void TabPill::refresh()
{
    updateGeometry();
    updateCloseVisibility();
    update();
}

void TabPill::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    refresh();
}

void TabPill::setGroupColor(const std::optional<QColor> &color)
{
    m_groupColor = color;
    update();
}

void TabPill::setDropTargeted(bool targeted)
{
    m_dropTargeted = targeted;
    update();
}

bool TabPill::showsCloseButton() const
{
    return (m_hovered || m_active) && m_app.tabs().size() > 1 && !m_tab.isPinned();
}

double TabPill::chipTint() const
{
    if (m_active)
        return 0.18;
    if (m_hovered)
        return 0.08;
    return m_tab.tabColor() ? 0.055 : 0;
}

void TabPill::updateCloseVisibility()
{
    const qreal target = showsCloseButton() ? 1 : 0;
    if (m_closeFade->endValue().isValid() && m_closeFade->endValue().toReal() == target
        && m_closeFade->state() == QAbstractAnimation::Running)
        return;
    if (m_closeOpacity == target)
        return;
    m_closeFade->stop();
    m_closeFade->setStartValue(m_closeOpacity);
    m_closeFade->setEndValue(target);
    m_closeFade->start();
}

QString TabPill::title() const
{
    return locationTitle(m_tab.currentURL());
}

QFont TabPill::titleFont() const
{
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(m_active ? QFont::DemiBold : QFont::Medium);
    return font;
}

qreal TabPill::minWidth() const
{
    return m_tab.isPinned() ? kPinnedMinWidth : kMinWidth;
}

qreal TabPill::idealWidth() const
{
    const bool pinned = m_tab.isPinned();
    // The row: [mark] icon title, then a flexible space and (unpinned) the close cross.
    qreal width = kLeading + (pinned ? kMark + kSpacing : 0) + kIcon + kSpacing
        + QFontMetricsF(titleFont()).horizontalAdvance(title()) + kSpacing;
    width += pinned ? kPinnedTrailing : kSpacing + kClose + kTrailing;
    return width;
}

QSize TabPill::sizeHint() const
{
    const qreal row = std::max({kIcon, m_tab.isPinned() ? kMark : 0, QFontMetricsF(titleFont()).height()});
    const HuggingWidth hugging{.min = minWidth(), .max = kMaxWidth};
    return QSize(int(hugging.width(idealWidth())), int(std::ceil(row + 2 * kVertical)));
}

QSize TabPill::minimumSizeHint() const
{
    return QSize(int(minWidth()), sizeHint().height());
}

QRectF TabPill::closeRect() const
{
    if (m_tab.isPinned())
        return {};
    return QRectF(width() - kTrailing - kClose, (height() - kClose) / 2.0, kClose, kClose);
}

void TabPill::close()
{
    m_app.closeTab(m_tab.id());
}

void TabPill::showContextMenu()
{
    // Read at once: the pointer may move on while the menu is built.
    const QPoint at = QCursor::pos();
    ContextMenuPanel::shared().show(ContextMenuPanel::TabMenu{m_tab.id(), &m_app, [this] { return tearOff(); }}, at);
}

void TabPill::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    updateCloseVisibility();
    update();
    QWidget::enterEvent(event);
}

void TabPill::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_closeHovered = false;
    updateCloseVisibility();
    update();
    QWidget::leaveEvent(event);
}

void TabPill::mouseMoveEvent(QMouseEvent *event)
{
    const bool over = showsCloseButton() && closeRect().contains(event->position());
    if (over != m_closeHovered) {
        m_closeHovered = over;
        setToolTip(over ? tr("Close Tab") : QString());
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void TabPill::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        showContextMenu();
        event->accept();
        return;
    }
    m_closePressed = event->button() == Qt::LeftButton && showsCloseButton()
        && closeRect().contains(event->position());
    if (m_closePressed) {
        event->accept();
        return;
    }
    // The tab bar's tap sees the rest.
    event->ignore();
}

void TabPill::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_closePressed && event->button() == Qt::LeftButton) {
        m_closePressed = false;
        if (showsCloseButton() && closeRect().contains(event->position()))
            close();
        event->accept();
        return;
    }
    event->ignore();
}

void TabPill::paintOutline(QPainter &painter, const QRectF &chip) const
{
    qreal lineWidth = 0;
    QBrush brush;
    if (m_dropTargeted) {
        lineWidth = 1.5;
        brush = ControlColors::accent();
    } else if (m_active) {
        lineWidth = TabPillOutline::width(devicePixelRatioF());
        const QList<QColor> stops = TabPillOutline::stops(ControlColors::accent(),
                                                          ControlColors::scheme() == ColorScheme::dark);
        QLinearGradient gradient(chip.topLeft(), chip.topRight());
        for (qsizetype i = 0; i < stops.size(); ++i)
            gradient.setColorAt(stops.size() > 1 ? qreal(i) / qreal(stops.size() - 1) : 0, stops[i]);
        brush = gradient;
    } else {
        return;
    }
    // A border inside the capsule's edge.
    const QRectF inner = chip.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    painter.setPen(QPen(brush, lineWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal radius = inner.height() / 2;
    painter.drawRoundedRect(inner, radius, radius);
}

void TabPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = rect();
    const bool pinned = m_tab.isPinned();
    const std::optional<QColor> tabColor = m_tab.tabColor()
        ? std::optional<QColor>(ThemeService::tagColor(*m_tab.tabColor())) : std::nullopt;
    GlassChip{.tint = chipTint(), .color = tabColor, .glass = !m_active}.paint(painter, chip);
    paintOutline(painter, chip);

    const qreal ratio = devicePixelRatioF();
    const qreal midY = height() / 2.0;
    qreal x = kLeading;
    if (pinned) {
        const QRectF mark(x, midY - kMark / 2, kMark, kMark);
        const QColor fill = tabColor ? ControlColors::withOpacity(*tabColor, 0.3)
                                     : ControlColors::withOpacity(ControlColors::primary(), 0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(mark);
        const QColor glyph = tabColor ? *tabColor : ControlColors::secondary();
        const QPixmap pin = symbolPixmap(QStringLiteral("pin.fill"), 9, glyph, ratio);
        painter.drawPixmap(QPointF(mark.center().x() - 4.5 + 0.25, mark.center().y() - 4.5 + 0.5), pin);
        x += kMark + kSpacing;
    }

    const TabLocationIcon icon = TabLocationIcon::forUrl(m_tab.currentURL());
    const QRectF iconFrame(x, midY - kIcon / 2, kIcon, kIcon);
    if (icon.tagName) {
        const TagsService::Tag tag(*icon.tagName);
        const QColor color = tag.color ? tagColorOf(*tag.color) : ControlColors::secondary();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(iconFrame.center().x() - icon.points / 2.0,
                                   iconFrame.center().y() - icon.points / 2.0, icon.points, icon.points));
    } else {
        const QColor glyph = m_groupColor ? *m_groupColor : ControlColors::accent();
        const QPixmap pixmap = symbolPixmap(icon.symbol, icon.points, glyph, ratio);
        painter.drawPixmap(QPointF(iconFrame.center().x() - icon.points / 2.0,
                                   iconFrame.center().y() - icon.points / 2.0), pixmap);
    }
    x += kIcon + kSpacing;

    const QColor text = m_active ? ControlColors::primary() : ControlColors::secondary();
    const qreal titleEnd = pinned ? width() - kPinnedTrailing : closeRect().left() - kSpacing;
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(text);
    const QString elided = QFontMetricsF(font).elidedText(title(), Qt::ElideRight, std::max<qreal>(0, titleEnd - x - kSpacing));
    painter.drawText(QRectF(x, 0, std::max<qreal>(0, titleEnd - x), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);

    if (!pinned && m_closeOpacity > 0) {
        const QRectF frame = closeRect();
        painter.setOpacity(m_closeOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(text, m_closeHovered ? 0.22 : 0.12));
        painter.drawEllipse(frame);
        QPen pen(ControlColors::withOpacity(text, m_closeHovered ? 1 : 0.8), 1.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(CloseCross::path(frame));
        painter.setOpacity(1);
    }
}

} // namespace wf
