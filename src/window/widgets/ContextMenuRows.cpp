#include "window/widgets/ContextMenuRows.h"

#include "model/RawValue.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/MenuPopupWindow.h"
#include "window/widgets/SubmenuPanel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVariantAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace wf {

namespace {

using Row = FileContextMenuRow;
using namespace MenuMetrics;

QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

/// The height of a row's content: its title line, or the icon column where that is taller.
int contentHeight(const QFont &title, bool customImage)
{
    const int line = int(std::ceil(QFontMetricsF(title).height()));
    return std::max(line, customImage ? kIconColumn : 16);
}

/// A row's symbol centred on `centre`. The themes draw their symbols in a 16 px square with a
/// margin and in one thin weight, so a 13 px rendition leaves some 10 px of faint ink: the
/// symbol is drawn at 16 px, as large as the type beside it, with its strokes thickened.
void paintRowSymbol(QPainter &painter, const QWidget &row, const QString &symbol, QPointF centre, const QColor &color)
{
    constexpr int kDrawn = 16;
    painter.drawPixmap(QPointF(centre.x() - kDrawn / 2.0, centre.y() - kDrawn / 2.0), symbolPixmap(symbol, kDrawn, color, row.devicePixelRatioF(), true));
}

void paintHoverFill(QPainter &painter, const QWidget &row)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::selection());
    painter.drawRoundedRect(QRectF(row.rect()).adjusted(kHoverInset, 0, -kHoverInset, 0), kHoverRadius, kHoverRadius);
}

/// The icon column from the leading padding: an image of the row's own, fitted and never
/// recoloured, else the symbol in `color`.
void paintIcon(QPainter &painter, const QWidget &row, const QString &symbol, const IconImage &custom, const QColor &color)
{
    const QRectF column(kHorizontalPadding, (row.height() - kIconColumn) / 2.0, kIconColumn, kIconColumn);
    if (!custom.isNull()) {
        painter.drawPixmap(column.toRect(), custom.toIcon().pixmap(QSize(kIconColumn, kIconColumn), row.devicePixelRatioF()));
        return;
    }
    if (symbol.isEmpty())
        return;
    paintRowSymbol(painter, row, symbol, column.center(), color);
}

/// The frame of the menu on screen, as the flyout places itself beside it.
QRect menuFrame()
{
    auto *window = qobject_cast<MenuPopupWindow *>(ContextMenuPanel::shared().panel());
    return window ? window->contentFrame() : QRect();
}

} // namespace

// ---- MenuSurface --------------------------------------------------------------------------------

MenuSurface::MenuSurface(qreal cornerRadius, QWidget *parent)
    : FloatingSurface(AnyInsettableShape::roundedRectangle(cornerRadius), parent)
{
    followTheme(this);
}

QColor MenuSurface::fillColor() const
{
    // Under the system look a menu is the menu material, drawn flat, not a floating panel's.
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    QColor fill = colors ? colors->floating : SurfaceBackground::systemMaterial(SurfaceBackground::Kind::floating);
    fill.setAlpha(255);
    return fill;
}

QColor MenuSurface::borderColor() const
{
    return ControlColors::withOpacity(ControlColors::primary(), 0.1);
}

// ---- Hover ------------------------------------------------------------------------------------

namespace {
QPointer<QWidget> &hoveredRow()
{
    static QPointer<QWidget> row;
    return row;
}
} // namespace

void noteMenuHover(QWidget *row, bool inside)
{
    QPointer<QWidget> &current = hoveredRow();
    if (!inside) {
        if (current == row)
            current = nullptr;
        return;
    }
    if (current == row)
        return;
    QPointer<QWidget> previous = current;
    current = row;
    if (previous) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(previous, &leave);
    }
    // The pointer takes over from the keyboard: one highlight in a menu.
    if (MenuKeyboard *keyboard = MenuKeyboard::of(row)) {
        for (MenuItemView *item : keyboard->items()) {
            if (QWidget *other = widgetOf(item); other != row && item->isMenuHighlighted())
                item->setMenuHighlighted(false);
        }
    }
}

void noteMenuKeyboardHighlight(QWidget *row)
{
    hoveredRow() = row;
}

void highlightMenuRow(QWidget *row, bool &hovered, bool highlighted)
{
    if (highlighted == hovered)
        return;
    if (!highlighted) {
        // It leaves as the pointer leaves it, with all that goes with that.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        return;
    }
    noteMenuKeyboardHighlight(row);
    hovered = true;
    row->update();
}

namespace {

/// A row the keyboard no longer highlights leaves as the pointer does.
void sendLeave(QWidget *row)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
}

} // namespace

void hoverOnMove(QWidget *row, bool hovered, QMouseEvent *event)
{
    if (hovered)
        return;
    QEnterEvent enter(event->position(), event->scenePosition(), event->globalPosition());
    QCoreApplication::sendEvent(row, &enter);
}

// ---- Flyouts ------------------------------------------------------------------------------------

std::optional<QRect> flyoutAnchor(const QWidget *widget)
{
    if (!widget || widget->geometry().isEmpty())
        return std::nullopt;
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

void openFlyout(const QWidget *from, const std::function<QList<Row::SubmenuItem>()> &buildItems, const QString &id,
                bool preferLeft)
{
    if (!ContextMenuPanel::shared().isShowing())
        return;
    SubmenuPanel &flyout = SubmenuPanel::shared();
    const bool shown = flyout.panel() && flyout.panel()->isVisible() && flyout.currentID() == id;
    // An open flyout is not rebuilt: only moved to the anchor.
    const QList<Row::SubmenuItem> items = shown || !buildItems ? QList<Row::SubmenuItem>() : buildItems();
    flyout.show(items, flyoutAnchor(from), id, preferLeft, menuFrame(), const_cast<QWidget *>(from));
}

bool openFlyoutFromKeyboard(const QWidget *from, const std::function<QList<Row::SubmenuItem>()> &buildItems,
                            const QString &id, bool preferLeft)
{
    openFlyout(from, buildItems, id, preferLeft);
    SubmenuPanel &flyout = SubmenuPanel::shared();
    if (!flyout.panel() || flyout.currentID() != id)
        return false;
    if (MenuKeyboard *keyboard = MenuKeyboard::of(flyout.panel())) {
        const QList<MenuItemView *> items = keyboard->items();
        const auto first = std::ranges::find_if(items, [](MenuItemView *item) { return widgetOf(item)->isEnabled(); });
        keyboard->setCurrent(first != items.end() ? *first : nullptr);
    }
    return true;
}

void followFlyout(const QWidget *from, const QString &id)
{
    SubmenuPanel &flyout = SubmenuPanel::shared();
    if (!flyout.panel() || !flyout.panel()->isVisible() || flyout.currentID() != id || !ContextMenuPanel::shared().panel())
        return;
    if (const std::optional<QRect> anchor = flyoutAnchor(from))
        flyout.reposition(anchor, menuFrame());
}

// ---- ContextMenuRow ----------------------------------------------------------------------------

ContextMenuRow::ContextMenuRow(Row::Action action, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    setObjectName(m_action.id);
    setAccessibleName(m_action.title);
    setAttribute(Qt::WA_Hover);
    setProperty("menuRow", true);
    setMouseTracking(true);
    setEnabled(m_action.enabled);
    setFixedHeight(2 * 6 + contentHeight(titleFont(), !m_action.customIcon.isNull()));
}

QFont ContextMenuRow::titleFont() const
{
    return pixelFont(font(), kTitlePixels, m_action.highlight ? QFont::DemiBold : QFont::Normal);
}

QSize ContextMenuRow::sizeHint() const
{
    qreal width = 2 * kHorizontalPadding + kIconColumn + kIconGap + QFontMetricsF(titleFont()).horizontalAdvance(m_action.title);
    if (!m_action.shortcut.isEmpty())
        width += kShortcutGap + QFontMetricsF(pixelFont(font(), kShortcutPixels)).horizontalAdvance(m_action.shortcut);
    return QSize(int(std::ceil(width)), height());
}

void ContextMenuRow::trigger()
{
    if (!isEnabled())
        return;
    // A copy: the handler may close the menu that holds this row.
    const std::function<void()> handler = m_action.handler;
    if (handler)
        handler();
}

void ContextMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool destructive = m_action.role == Row::Action::Role::destructive;
    QColor title = destructive ? ControlColors::systemRed() : ControlColors::primary();
    QColor icon = destructive ? ControlColors::systemRed() : ControlColors::secondary();
    QColor shortcut = ControlColors::secondary();
    if (!isEnabled()) {
        title = ControlColors::withOpacity(title, kDisabledOpacity);
        icon = ControlColors::withOpacity(icon, kDisabledOpacity);
        shortcut = ControlColors::withOpacity(shortcut, kDisabledOpacity);
    } else if (m_hovered) {
        paintHoverFill(painter, *this);
        title = icon = ControlColors::onAccent();
        shortcut = ControlColors::withOpacity(ControlColors::onAccent(), 0.85);
    }
    paintIcon(painter, *this, m_action.symbol, m_action.customIcon, icon);

    const qreal textLeft = kHorizontalPadding + kIconColumn + kIconGap;
    qreal textRight = width() - kHorizontalPadding;
    if (!m_action.shortcut.isEmpty()) {
        const QFont font = pixelFont(this->font(), kShortcutPixels);
        painter.setFont(font);
        painter.setPen(shortcut);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(m_action.shortcut);
        painter.drawText(QRectF(textRight - advance, 0, advance, height()), Qt::AlignRight | Qt::AlignVCenter,
                         m_action.shortcut);
        textRight -= advance + kShortcutGap;
    }
    const QFont font = titleFont();
    painter.setFont(font);
    painter.setPen(title);
    const QString shown = QFontMetricsF(font).elidedText(m_action.title, Qt::ElideRight, std::max<qreal>(0, textRight - textLeft));
    painter.drawText(QRectF(textLeft, 0, std::max<qreal>(0, textRight - textLeft), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void ContextMenuRow::setMenuHighlighted(bool highlighted)
{
    highlightMenuRow(this, m_hovered, highlighted);
}

void ContextMenuRow::enterEvent(QEnterEvent *event)
{
    noteMenuHover(this, true);
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ContextMenuRow::mouseMoveEvent(QMouseEvent *event)
{
    hoverOnMove(this, m_hovered, event);
    QWidget::mouseMoveEvent(event);
}

void ContextMenuRow::leaveEvent(QEvent *event)
{
    noteMenuHover(this, false);
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ContextMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        trigger();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- ContextMenuSubmenuRow ---------------------------------------------------------------------

ContextMenuSubmenuRow::ContextMenuSubmenuRow(Row::Submenu submenu, QWidget *parent)
    : QWidget(parent)
    , m_submenu(std::move(submenu))
{
    setObjectName(m_submenu.id);
    setAccessibleName(m_submenu.title);
    setAttribute(Qt::WA_Hover);
    setProperty("menuRow", true);
    setMouseTracking(true);
    setEnabled(m_submenu.enabled);
    setFixedHeight(2 * 7 + contentHeight(pixelFont(font(), kTitlePixels), false));
}

QSize ContextMenuSubmenuRow::sizeHint() const
{
    const qreal width = 2 * kHorizontalPadding + kIconColumn + kIconGap
        + QFontMetricsF(pixelFont(font(), kTitlePixels)).horizontalAdvance(m_submenu.title) + kShortcutGap + 9;
    return QSize(int(std::ceil(width)), height());
}

void ContextMenuSubmenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor title = ControlColors::primary();
    QColor icon = ControlColors::secondary();
    QColor chevron = ControlColors::secondary();
    if (!isEnabled()) {
        title = ControlColors::withOpacity(title, kDisabledOpacity);
        icon = chevron = ControlColors::withOpacity(icon, kDisabledOpacity);
    } else if (m_hovered) {
        paintHoverFill(painter, *this);
        title = icon = ControlColors::onAccent();
        chevron = ControlColors::withOpacity(ControlColors::onAccent(), 0.85);
    }
    paintIcon(painter, *this, m_submenu.symbol, {}, icon);
    constexpr int kChevron = 9;
    const qreal chevronLeft = width() - kHorizontalPadding - kChevron;
    painter.drawPixmap(QPointF(chevronLeft, (height() - kChevron) / 2.0),
                       symbolPixmap(QStringLiteral("chevron.right"), kChevron, chevron, devicePixelRatioF()));
    const qreal textLeft = kHorizontalPadding + kIconColumn + kIconGap;
    const qreal textWidth = std::max<qreal>(0, chevronLeft - kShortcutGap - textLeft);
    const QFont font = pixelFont(this->font(), kTitlePixels);
    painter.setFont(font);
    painter.setPen(title);
    painter.drawText(QRectF(textLeft, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(m_submenu.title, Qt::ElideRight, textWidth));
}

void ContextMenuSubmenuRow::setMenuHighlighted(bool highlighted)
{
    // Unlike the pointer, the keys open the flyout only when asked to.
    highlightMenuRow(this, m_hovered, highlighted);
}

bool ContextMenuSubmenuRow::openSubmenu()
{
    return isEnabled() && openFlyoutFromKeyboard(this, m_submenu.buildItems, m_submenu.id, false);
}

void ContextMenuSubmenuRow::enterEvent(QEnterEvent *event)
{
    noteMenuHover(this, true);
    m_hovered = true;
    update();
    if (isEnabled())
        openFlyout(this, m_submenu.buildItems, m_submenu.id, false);
    QWidget::enterEvent(event);
}

void ContextMenuSubmenuRow::mouseMoveEvent(QMouseEvent *event)
{
    hoverOnMove(this, m_hovered, event);
    QWidget::mouseMoveEvent(event);
}

void ContextMenuSubmenuRow::leaveEvent(QEvent *event)
{
    noteMenuHover(this, false);
    m_hovered = false;
    update();
    // The pointer may be on its way into the flyout.
    if (SubmenuPanel::shared().currentID() == m_submenu.id)
        SubmenuPanel::shared().scheduleHide();
    QWidget::leaveEvent(event);
}

void ContextMenuSubmenuRow::moveEvent(QMoveEvent *event)
{
    followFlyout(this, m_submenu.id);
    QWidget::moveEvent(event);
}

void ContextMenuSubmenuRow::resizeEvent(QResizeEvent *event)
{
    followFlyout(this, m_submenu.id);
    QWidget::resizeEvent(event);
}

// ---- TagDot ------------------------------------------------------------------------------------

TagDot::TagDot(TagColor color, bool active, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_active(active)
{
    setObjectName(rawValue(color));
    setFixedSize(kFrame, kFrame);
    setAttribute(Qt::WA_Hover);
    setToolTip(tagColorTitle(color));
    setAccessibleName(tagColorTitle(color));
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(100);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toReal();
        update();
    });
}

void TagDot::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void TagDot::scaleTo(qreal target)
{
    m_animation->stop();
    m_animation->setStartValue(m_scale);
    m_animation->setEndValue(target);
    m_animation->start();
}

void TagDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center(width() / 2.0, height() / 2.0);
    painter.translate(center);
    painter.scale(m_scale, m_scale);
    const qreal radius = kDiameter / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeService::tagColor(m_color));
    painter.drawEllipse(QPointF(), radius, radius);
    if (!m_active)
        return;
    constexpr qreal kRing = 1.3;
    painter.setPen(QPen(ControlColors::withOpacity(Qt::white, 0.9), kRing));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(), radius - kRing / 2, radius - kRing / 2);
    constexpr int kCheck = 12;
    const qreal ratio = devicePixelRatioF();
    const QPointF checkAt(-kCheck / 2.0, -kCheck / 2.0);
    painter.setOpacity(0.35);
    painter.drawPixmap(checkAt + QPointF(0, 0.5), symbolPixmap(QStringLiteral("checkmark"), kCheck, Qt::black, ratio));
    painter.setOpacity(1);
    painter.drawPixmap(checkAt, symbolPixmap(QStringLiteral("checkmark"), kCheck, Qt::white, ratio));
}

QString TagDot::menuItemText() const
{
    return tagColorTitle(m_color);
}

void TagDot::setMenuHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    if (!highlighted) {
        sendLeave(this);
        return;
    }
    noteMenuKeyboardHighlight(this);
    m_highlighted = true;
    scaleTo(1.12);
}

void TagDot::enterEvent(QEnterEvent *event)
{
    noteMenuHover(this, true);
    m_highlighted = true;
    scaleTo(1.12);
    QWidget::enterEvent(event);
}

void TagDot::leaveEvent(QEvent *event)
{
    noteMenuHover(this, false);
    m_highlighted = false;
    scaleTo(1);
    QWidget::leaveEvent(event);
}

bool TagDot::hits(const QPointF &parentPoint) const
{
    const QPointF offset = parentPoint - QRectF(geometry()).center();
    return std::hypot(offset.x(), offset.y()) <= kFrame / 2.0;
}

void TagDot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !hits(mapToParent(event->position()))) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    Q_EMIT tapped();
}

// ---- ContextMenuTagsRow ------------------------------------------------------------------------

ContextMenuTagsRow::ContextMenuTagsRow(Row::TagsRow row, bool showHeader, QWidget *parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_showHeader(showHeader)
{
    setObjectName(QStringLiteral("tags"));
    for (const TagColor color : m_row.colors) {
        auto *dot = new TagDot(color, m_row.active.contains(color), this);
        connect(dot, &TagDot::tapped, this, [this, dot] {
            // The dot says at once what the tap does; then the model applies it.
            const TagColor tapped = dot->color();
            if (m_row.active.removeAll(tapped) == 0)
                m_row.active.append(tapped);
            dot->setActive(m_row.active.contains(tapped));
            if (const auto toggle = m_row.toggle)
                toggle(tapped);
        });
        m_dots << dot;
    }
    setFixedHeight(dotsTop() + TagDot::kFrame + 8);
    layoutDots();
}

int ContextMenuTagsRow::dotsTop() const
{
    if (!m_showHeader)
        return 8;
    const int header = contentHeight(pixelFont(font(), kTitlePixels), false);
    return 8 + header + 10;
}

QSize ContextMenuTagsRow::sizeHint() const
{
    const int count = int(m_dots.size());
    return QSize(2 * kHorizontalPadding + count * TagDot::kFrame, height());
}

void ContextMenuTagsRow::layoutDots()
{
    const int count = int(m_dots.size());
    if (count == 0)
        return;
    const qreal span = width() - 2 * kHorizontalPadding - TagDot::kFrame;
    for (int i = 0; i < count; ++i) {
        const qreal x = kHorizontalPadding + (count > 1 ? span * i / (count - 1) : 0);
        m_dots[i]->move(int(std::lround(x)), dotsTop());
    }
}

void ContextMenuTagsRow::resizeEvent(QResizeEvent *event)
{
    layoutDots();
    QWidget::resizeEvent(event);
}

void ContextMenuTagsRow::mouseReleaseEvent(QMouseEvent *event)
{
    const auto dot = std::ranges::find_if(m_dots, [event](const TagDot *dot) { return dot->hits(event->position()); });
    if (event->button() != Qt::LeftButton || dot == m_dots.end()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    Q_EMIT (*dot)->tapped();
}

QRectF ContextMenuTagsRow::dotRect(int index) const
{
    if (index < 0 || index >= m_dots.size())
        return {};
    const QRectF frame = m_dots[index]->geometry();
    const qreal inset = (TagDot::kFrame - TagDot::kDiameter) / 2.0;
    return frame.adjusted(inset, inset, -inset, -inset);
}

void ContextMenuTagsRow::paintEvent(QPaintEvent *)
{
    if (!m_showHeader)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int line = contentHeight(pixelFont(font(), kTitlePixels), false);
    const QRectF column(kHorizontalPadding, 8 + (line - kIconColumn) / 2.0, kIconColumn, kIconColumn);
    paintRowSymbol(painter, *this, QStringLiteral("tag"), column.center(), ControlColors::secondary());
    painter.setFont(pixelFont(font(), kTitlePixels));
    painter.setPen(ControlColors::primary());
    const qreal textLeft = kHorizontalPadding + kIconColumn + kIconGap;
    //: Context menu: the header of the row of colour tags
    painter.drawText(QRectF(textLeft, 8, width() - textLeft - kHorizontalPadding, line), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Tags"));
}

// ---- ContextMenuHeader -------------------------------------------------------------------------

namespace {
constexpr int kHeaderIcon = 36;
constexpr int kHeaderPaddingV = 12;
constexpr int kHeaderGap = 12;
constexpr int kHeaderLineGap = 2;
} // namespace

ContextMenuHeader::ContextMenuHeader(IconImage icon, QString title, QString subtitle, QWidget *parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
{
    setObjectName(QStringLiteral("contextMenuHeader"));
    setAccessibleName(m_title);
    const qreal lines = QFontMetricsF(titleFont()).height() + kHeaderLineGap + QFontMetricsF(subtitleFont()).height();
    setFixedHeight(2 * kHeaderPaddingV + int(std::ceil(std::max<qreal>(kHeaderIcon, lines))));
}

QFont ContextMenuHeader::titleFont() const
{
    return pixelFont(font(), 13, QFont::DemiBold);
}

QFont ContextMenuHeader::subtitleFont() const
{
    return pixelFont(font(), 11);
}

qreal ContextMenuHeader::textWidth() const
{
    return std::max<qreal>(0, width() - (kHorizontalPadding + kHeaderIcon + kHeaderGap) - kHorizontalPadding);
}

QSize ContextMenuHeader::sizeHint() const
{
    // Text is drawn on whole pixels: a pixel more keeps a subtitle that just fits from its cut.
    const qreal subtitle = std::ceil(QFontMetricsF(subtitleFont()).horizontalAdvance(m_subtitle)) + 1;
    return QSize(int(kHorizontalPadding + kHeaderIcon + kHeaderGap + subtitle + kHorizontalPadding), height());
}

QString ContextMenuHeader::shownSubtitle() const
{
    return QFontMetricsF(subtitleFont()).elidedText(m_subtitle, Qt::ElideRight, textWidth());
}

void ContextMenuHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect iconRect(kHorizontalPadding, (height() - kHeaderIcon) / 2, kHeaderIcon, kHeaderIcon);
    if (!m_icon.isNull()) {
        const QPixmap pixmap = m_icon.toIcon().pixmap(iconRect.size(), devicePixelRatioF());
        // Fitted: the aspect ratio kept, centred in the square.
        QSizeF size = pixmap.deviceIndependentSize();
        size.scale(QSizeF(iconRect.size()), Qt::KeepAspectRatio);
        painter.drawPixmap(QRectF(QPointF(iconRect.center()) + QPointF(0.5, 0.5) - QPointF(size.width(), size.height()) / 2, size),
                           pixmap, QRectF(pixmap.rect()));
    }
    const qreal left = kHorizontalPadding + kHeaderIcon + kHeaderGap;
    const qreal width = textWidth();
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    const qreal lines = titleMetrics.height() + kHeaderLineGap + subtitleMetrics.height();
    const qreal top = (height() - lines) / 2;
    painter.setFont(titleFont());
    painter.setPen(ControlColors::primary());
    painter.drawText(QRectF(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     titleMetrics.elidedText(m_title, Qt::ElideMiddle, width));
    painter.setFont(subtitleFont());
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRectF(left, top + titleMetrics.height() + kHeaderLineGap, width, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     shownSubtitle());
}

// ---- Separators and stacks ---------------------------------------------------------------------

MenuSeparator::MenuSeparator(const QString &id, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(id);
    setFixedHeight(1);
}

void MenuSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRectF(8, 0, width() - 16, 0.5), ControlColors::withOpacity(ControlColors::separator(), 0.55));
}

QWidget *makeRowView(const Row &row, bool tagsHeader, QWidget *parent)
{
    return std::visit(
        [&](const auto &value) -> QWidget * {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Row::Action>)
                return new ContextMenuRow(value, parent);
            else if constexpr (std::is_same_v<T, Row::Separator>)
                return new MenuSeparator(value.id, parent);
            else if constexpr (std::is_same_v<T, Row::Submenu>)
                return new ContextMenuSubmenuRow(value, parent);
            else
                return new ContextMenuTagsRow(value, tagsHeader, parent);
        },
        row.content);
}

MenuSurface *makeMenuContent(const QList<Row> &rows, int width, qreal cornerRadius, QWidget *parent)
{
    auto *surface = new MenuSurface(cornerRadius, parent);
    surface->setFixedWidth(width);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(1);
    for (const Row &row : rows)
        layout->addWidget(makeRowView(row, false, surface));
    surface->adjustSize();
    return surface;
}

} // namespace wf
