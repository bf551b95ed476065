#include "window/widgets/ContextMenuRows.h"

#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using Row = FileContextMenuRow;

constexpr int kRowHeight = 26;
constexpr qreal kInset = 4;     // the hover highlight's inset from the surface's edge
constexpr qreal kPadding = 8;   // the content's inset inside the highlight
constexpr int kIcon = 14;
constexpr qreal kIconGap = 8;
constexpr int kDot = 14;
constexpr qreal kDotSpacing = 10;

QFont rowFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(13);
    return font;
}

void paintHighlight(QPainter &painter, const QRectF &rect, bool hovered)
{
    if (!hovered)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.08));
    const QRectF highlight = rect.adjusted(kInset, 0, -kInset, 0);
    painter.drawRoundedRect(highlight, 6, 6);
}

/// Icon and title from the leading edge; the end of the title.
qreal paintLabel(QPainter &painter, const QWidget &row, const QString &symbol, const IconImage &custom,
                 const QString &title, const QColor &color)
{
    const qreal midY = row.height() / 2.0;
    qreal x = kInset + kPadding;
    const QRectF icon(x, midY - kIcon / 2.0, kIcon, kIcon);
    if (!custom.image.isNull()) {
        const QSizeF size = custom.image.deviceIndependentSize();
        painter.drawImage(QRectF(icon.center() - QPointF(size.width(), size.height()) / 2, size), custom.image);
    } else if (custom.isFile()) {
        // An application's icon file, drawn at the symbol's size.
        painter.drawPixmap(icon.toRect(), custom.toIcon().pixmap(QSize(kIcon, kIcon), row.devicePixelRatioF()));
    } else if (!symbol.isEmpty()) {
        painter.drawPixmap(icon.topLeft(), symbolPixmap(symbol, kIcon, color, row.devicePixelRatioF()));
    }
    x += kIcon + kIconGap;
    painter.setFont(rowFont(row.font()));
    painter.setPen(color);
    const QRectF text(x, 0, row.width() - x - kInset - kPadding, row.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    return x + QFontMetricsF(painter.font()).horizontalAdvance(title);
}

/// A popup of our own: frameless, on top, its corners see-through where the platform allows.
QWidget *makePopup(QWidget *content)
{
    auto *popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(popup);
    layout->addWidget(content);
    return popup;
}

class MenuSeparator : public QWidget
{
public:
    explicit MenuSeparator(const QString &id, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(id);
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(kPadding, 0, width() - 2 * kPadding, 0.5),
                         ControlColors::withOpacity(ControlColors::separator(), 0.55));
    }
};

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

// ---- ContextMenuRow ----------------------------------------------------------------------------

ContextMenuRow::ContextMenuRow(Row::Action action, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    setObjectName(m_action.id);
    setAccessibleName(m_action.title);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kRowHeight);
}

QSize ContextMenuRow::sizeHint() const
{
    const QFontMetricsF metrics(rowFont(font()));
    qreal width = 2 * (kInset + kPadding) + kIcon + kIconGap + metrics.horizontalAdvance(m_action.title);
    if (!m_action.shortcut.isEmpty())
        width += 16 + metrics.horizontalAdvance(m_action.shortcut);
    return QSize(int(std::ceil(width)), kRowHeight);
}

void ContextMenuRow::trigger()
{
    // A copy: the handler may close the menu that holds this row.
    const std::function<void()> handler = m_action.handler;
    if (handler)
        handler();
}

void ContextMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHighlight(painter, rect(), m_hovered || m_action.highlight);
    const QColor color = m_action.role == Row::Action::Role::destructive ? ControlColors::systemRed()
                                                                          : ControlColors::primary();
    paintLabel(painter, *this, m_action.symbol, m_action.customIcon, m_action.title, color);
    if (!m_action.shortcut.isEmpty()) {
        painter.setPen(ControlColors::secondary());
        painter.drawText(QRectF(0, 0, width() - kInset - kPadding, height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_action.shortcut);
    }
}

void ContextMenuRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    Q_EMIT hovered();
    QWidget::enterEvent(event);
}

void ContextMenuRow::leaveEvent(QEvent *event)
{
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
    setFixedHeight(kRowHeight);
}

ContextMenuSubmenuRow::~ContextMenuSubmenuRow()
{
    closeFlyout();
}

QSize ContextMenuSubmenuRow::sizeHint() const
{
    const QFontMetricsF metrics(rowFont(font()));
    const qreal width = 2 * (kInset + kPadding) + kIcon + kIconGap + metrics.horizontalAdvance(m_submenu.title) + 24;
    return QSize(int(std::ceil(width)), kRowHeight);
}

void ContextMenuSubmenuRow::openFlyout()
{
    closeFlyout();
    QList<Row> rows;
    const QList<Row::SubmenuItem> items = m_submenu.buildItems ? m_submenu.buildItems() : QList<Row::SubmenuItem>();
    for (const Row::SubmenuItem &item : items)
        std::visit([&](const auto &value) { rows.append(Row{value}); }, item);
    QWidget *popup = makePopup(makeMenuContent(rows, 220, 12));
    popup->setObjectName(m_submenu.id + QStringLiteral(".flyout"));
    popup->adjustSize();
    // Beside the row, on the side with room, its first row level with this one.
    const QPoint topRight = mapToGlobal(QPoint(width(), -4));
    QRect frame(topRight, popup->size());
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        if (frame.right() > available.right())
            frame.moveRight(mapToGlobal(QPoint(0, 0)).x());
        frame.moveBottom(std::min(frame.bottom(), available.bottom()));
        frame.moveLeft(std::max(frame.left(), available.left()));
        frame.moveTop(std::max(frame.top(), available.top()));
    }
    popup->move(frame.topLeft());
    popup->show();
    m_flyout = popup;
}

void ContextMenuSubmenuRow::closeFlyout()
{
    if (m_flyout)
        m_flyout->close();
    m_flyout = nullptr;
}

void ContextMenuSubmenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHighlight(painter, rect(), m_hovered || m_flyout);
    paintLabel(painter, *this, m_submenu.symbol, {}, m_submenu.title, ControlColors::primary());
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), 10, ControlColors::secondary(), devicePixelRatioF());
    painter.drawPixmap(QPointF(width() - kInset - kPadding - 10, height() / 2.0 - 5), chevron);
}

void ContextMenuSubmenuRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    Q_EMIT hovered();
    if (!m_flyout)
        openFlyout();
    QWidget::enterEvent(event);
}

void ContextMenuSubmenuRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ContextMenuSubmenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        openFlyout();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- ContextMenuTagsRow ------------------------------------------------------------------------

ContextMenuTagsRow::ContextMenuTagsRow(Row::TagsRow row, bool showHeader, QWidget *parent)
    : QWidget(parent)
    , m_row(std::move(row))
    , m_showHeader(showHeader)
{
    setObjectName(QStringLiteral("tags"));
    setMouseTracking(true);
}

qreal ContextMenuTagsRow::dotsTop() const
{
    return m_showHeader ? 8 + QFontMetricsF(rowFont(font())).height() + 10 : 8;
}

QSize ContextMenuTagsRow::sizeHint() const
{
    const int count = int(m_row.colors.size());
    const qreal width = 28 + count * (kDot + 4) + std::max(0, count - 1) * kDotSpacing;
    return QSize(int(std::ceil(width)), int(std::ceil(dotsTop() + kDot + 4 + 8)));
}

QRectF ContextMenuTagsRow::dotRect(int index) const
{
    // Each dot sits in a 2 px ring's room.
    return QRectF(14 + 2 + index * (kDot + 4 + kDotSpacing), dotsTop() + 2, kDot, kDot);
}

int ContextMenuTagsRow::dotAt(const QPointF &point) const
{
    for (int i = 0; i < m_row.colors.size(); ++i) {
        if (dotRect(i).adjusted(-2, -2, 2, 2).contains(point))
            return i;
    }
    return -1;
}

void ContextMenuTagsRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_showHeader) {
        painter.setFont(rowFont(font()));
        painter.setPen(ControlColors::secondary());
        painter.drawText(QRectF(14, 8, width() - 28, dotsTop() - 18), Qt::AlignLeft | Qt::AlignVCenter, tr("Tags"));
    }
    for (int i = 0; i < m_row.colors.size(); ++i) {
        const TagColor color = m_row.colors[i];
        const QColor tint = ThemeService::tagColor(color);
        const QRectF dot = dotRect(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(i == m_hoveredDot ? tint.lighter(112) : tint);
        painter.drawEllipse(dot);
        if (m_row.active.contains(color)) {
            painter.setPen(QPen(tint, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(dot.adjusted(-2.5, -2.5, 2.5, 2.5));
        }
    }
}

void ContextMenuTagsRow::mouseMoveEvent(QMouseEvent *event)
{
    const int dot = dotAt(event->position());
    if (dot != m_hoveredDot) {
        m_hoveredDot = dot;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ContextMenuTagsRow::leaveEvent(QEvent *event)
{
    m_hoveredDot = -1;
    update();
    QWidget::leaveEvent(event);
}

void ContextMenuTagsRow::mouseReleaseEvent(QMouseEvent *event)
{
    const int dot = dotAt(event->position());
    if (event->button() != Qt::LeftButton || dot < 0 || !m_row.toggle) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const auto toggle = m_row.toggle;
    toggle(m_row.colors[dot]);
}

bool ContextMenuTagsRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int dot = dotAt(help->pos());
        if (dot >= 0)
            QToolTip::showText(help->globalPos(), tagColorTitle(m_row.colors[dot]), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- The stack ---------------------------------------------------------------------------------

MenuSurface *makeMenuContent(const QList<Row> &rows, int width, qreal cornerRadius, QWidget *parent)
{
    auto *surface = new MenuSurface(cornerRadius, parent);
    surface->setFixedWidth(width);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(1);
    QList<ContextMenuSubmenuRow *> submenus;
    QList<QWidget *> rowWidgets;
    for (const Row &row : rows) {
        QWidget *widget = std::visit(
            [&](const auto &value) -> QWidget * {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, Row::Action>)
                    return new ContextMenuRow(value, surface);
                else if constexpr (std::is_same_v<T, Row::Separator>)
                    return new MenuSeparator(value.id, surface);
                else if constexpr (std::is_same_v<T, Row::Submenu>)
                    return new ContextMenuSubmenuRow(value, surface);
                else
                    return new ContextMenuTagsRow(value, false, surface);
            },
            row.content);
        if (auto *submenu = qobject_cast<ContextMenuSubmenuRow *>(widget))
            submenus << submenu;
        rowWidgets << widget;
        layout->addWidget(widget);
    }
    // Moving onto another row closes the flyouts of the others.
    for (QWidget *widget : std::as_const(rowWidgets)) {
        const auto closeOthers = [submenus, widget] {
            for (ContextMenuSubmenuRow *submenu : submenus) {
                if (submenu != widget)
                    submenu->closeFlyout();
            }
        };
        if (auto *action = qobject_cast<ContextMenuRow *>(widget))
            QObject::connect(action, &ContextMenuRow::hovered, surface, closeOthers);
        else if (auto *submenu = qobject_cast<ContextMenuSubmenuRow *>(widget))
            QObject::connect(submenu, &ContextMenuSubmenuRow::hovered, surface, closeOthers);
    }
    return surface;
}

} // namespace wf
