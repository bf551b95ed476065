/*
 * Draws a tab group's label and turns mouse input into calls on AppState, keeping no fold or
 * editor state of its own. A left click goes through QAbstractButton's clicked signal, while a
 * right press sets the window's editor target, which the popover binding watches. New data comes
 * in through setGroup(), and sizeHint() and paintEvent() both work from that copy and must add up
 * the same widths.
 */
#include "window/widgets/TabGroupChip.h"

#include "app/AppState.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "window/FileContextMenuRow.h"
#include "window/widgets/TabGroupPopovers.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr qreal kDot = 8;
constexpr qreal kSpacing = 6;
constexpr qreal kDotOverlap = 3;
constexpr int kHeight = 28;

// Used for both measuring and painting, so the hinted width fits the drawn name.
QFont nameFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

} // namespace

// The click handler reads m_group when it fires, so it follows later setGroup() calls. The
// binding's target keeps the id given here, so a chip must stay with one group.
TabGroupChip::TabGroupChip(AppState &app, const TabGroup &group, int count, QWidget *parent)
    : QAbstractButton(parent)
    , m_app(app)
    , m_group(group)
    , m_count(std::max(0, count))
{
    setObjectName(QStringLiteral("tabs.group.label"));
    setFocusPolicy(Qt::NoFocus);
    setGroup(group, count);
    connect(this, &QAbstractButton::clicked, this,
            [this] { m_app.setTabGroupCollapsed(m_group.id, !m_group.isCollapsed); });
    // The edit popover hangs off the chip while the window's editor names this group.
    m_editPopover = new TabGroupPopoverBinding(app, AppState::TabGroupEditorTarget::forGroup(group.id), *this,
                                               [this]() -> QWidget * { return new TabGroupEditPopover(m_app, m_group); });
}

QWidget *TabGroupChip::editPopover() const
{
    return m_editPopover->popover();
}

// A new name or dot count changes the width, hence updateGeometry(); a new colour needs only the
// repaint.
void TabGroupChip::setGroup(const TabGroup &group, int count)
{
    m_group = group;
    m_count = std::max(0, count);
    setAccessibleName(group.name.isEmpty() ? tagColorTitle(group.color) : group.name);
    setToolTip(group.isCollapsed ? tr("Show the tabs in this group") : tr("Hide the tabs in this group"));
    updateGeometry();
    update();
}

int TabGroupChip::dotCount() const
{
    return m_group.isCollapsed ? std::min(m_count, 3) : 0;
}

// An unnamed collapsed group of five tabs gets 8 for the dot, then 6 + 3 * 8 - 2 * 3 = 24, so 32
// in all.
QSize TabGroupChip::sizeHint() const
{
    qreal width = m_group.name.isEmpty() ? kDot
                                          : QFontMetricsF(nameFont(font())).horizontalAdvance(m_group.name);
    if (const int dots = dotCount())
        width += kSpacing + dots * kDot - (dots - 1) * kDotOverlap;
    return QSize(int(std::ceil(width)), kHeight);
}

void TabGroupChip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        m_app.setTabGroupEditor(AppState::TabGroupEditorTarget::forGroup(m_group.id));
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void TabGroupChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = ThemeService::tagColor(m_group.color);
    const qreal midY = height() / 2.0;
    qreal x = 0;
    if (m_group.name.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QRectF(x, midY - kDot / 2, kDot, kDot));
        x += kDot;
    } else {
        const QFont font = nameFont(this->font());
        painter.setFont(font);
        painter.setPen(tint);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(m_group.name);
        // The rectangle is one wider than the text, but x moves on by the bare measure, as in
        // sizeHint().
        painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_group.name);
        x += textWidth;
    }
    const int dots = dotCount();
    if (dots > 0) {
        x += kSpacing;
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < dots; ++i) {
            // The last dot at full strength, the ones under it faded.
            painter.setBrush(i == dots - 1 ? tint : ControlColors::withOpacity(tint, 0.55));
            // Dots step by 8 - 3 = 5, so three start at 0, 5 and 10, each drawn over the one
            // before.
            painter.drawEllipse(QRectF(x + i * (kDot - kDotOverlap), midY - kDot / 2, kDot, kDot));
        }
    }
}

} // namespace wf
