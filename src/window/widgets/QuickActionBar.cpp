/*
 * Builds, paints and runs a menu's row of quick actions. The bar makes one button per action and
 * hands it a copy. A button keeps one highlight flag, m_hovered, which painting reads and which
 * stands for pointer and keyboard alike. Mouse release and keyboard activation both end in
 * click(), which opens the flyout or runs the handler. Opening the flyout and following it on a
 * move or resize must use the same string, the one from flyoutID().
 */
#include "window/widgets/QuickActionBar.h"

#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"
#include "window/widgets/ContextMenuRows.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

using QuickAction = FileContextMenuModel::QuickAction;

constexpr int kSymbol = 16;
constexpr int kSymbolFrame = 20;
constexpr int kTitleLine = 14;
constexpr int kLineGap = 4;
constexpr int kChevron = 7;
constexpr int kChevronGap = 2;
constexpr int kPadding = 10;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

QuickActionButton::QuickActionButton(QuickAction action, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    // The initialiser has moved the `action` argument away, so the body reads m_action.
    setObjectName(flyoutID());
    setAccessibleName(menuItemText());
    if (!m_action.help.isEmpty())
        setToolTip(m_action.help);
    setAttribute(Qt::WA_Hover);
    setProperty("menuRow", true);
    // Without tracking, move events arrive only while a mouse button is held, and hoverOnMove()
    // would miss plain moves.
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setEnabled(m_action.enabled);
}

QString QuickActionButton::flyoutID() const
{
    return QStringLiteral("quick-") + rawValue(m_action.id);
}

void QuickActionButton::click()
{
    // Keyboard activation calls this directly, past Qt's filter for mouse events on disabled
    // widgets, so the state is tested here.
    if (!isEnabled())
        return;
    // Submenu items win: when an action has both, its handler does not run.
    if (m_action.submenuItems) {
        openFlyout(this, m_action.submenuItems, flyoutID(), true);
        return;
    }
    // A copy: the handler may close the menu that holds this button.
    if (const std::function<void()> handler = m_action.handler)
        handler();
}

void QuickActionButton::setMenuHighlighted(bool highlighted)
{
    highlightMenuRow(this, m_hovered, highlighted);
}

bool QuickActionButton::openSubmenu()
{
    return hasFlyout() && openFlyoutFromKeyboard(this, m_action.submenuItems, flyoutID(), true);
}

void QuickActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::secondary(), 0.12));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    QColor color = m_action.role == QuickAction::Role::destructive ? ControlColors::systemRed() : ControlColors::primary();
    if (!isEnabled())
        color = ControlColors::withOpacity(color, MenuMetrics::kDisabledOpacity);
    // The 20 + 4 + 14 column is 38 px, so in a 50 px button it starts at 6: the symbol is drawn at
    // y 8 and the title line at 30.
    const int contentTop = (height() - (kSymbolFrame + kLineGap + kTitleLine)) / 2;
    const qreal ratio = devicePixelRatioF();
    painter.drawPixmap(QPointF((width() - kSymbol) / 2.0, contentTop + (kSymbolFrame - kSymbol) / 2.0),
                       symbolPixmap(m_action.symbol, kSymbol, color, ratio));

    const QFont font = titleFont(this->font());
    const QFontMetricsF metrics(font);
    const qreal chevron = hasFlyout() ? kChevronGap + kChevron : 0;
    // Title and chevron are centred as one group. At 80 px wide with a 40 px title, the chevron
    // part is 9, available is 67, left is 15.5 and the chevron starts at 57.5. The clamp keeps a
    // very narrow button from eliding to a negative width.
    const qreal available = std::max<qreal>(0, width() - 4 - chevron);
    const QString title = metrics.elidedText(m_action.title, Qt::ElideRight, available);
    const qreal titleWidth = metrics.horizontalAdvance(title);
    const qreal left = (width() - titleWidth - chevron) / 2;
    const qreal lineTop = contentTop + kSymbolFrame + kLineGap;
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(left, lineTop, titleWidth + 1, kTitleLine), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     title);
    if (hasFlyout()) {
        painter.drawPixmap(QPointF(left + titleWidth + kChevronGap, lineTop + (kTitleLine - kChevron) / 2.0),
                           symbolPixmap(QStringLiteral("chevron.down"), kChevron, ControlColors::withOpacity(color, 0.6), ratio));
    }
}

void QuickActionButton::enterEvent(QEnterEvent *event)
{
    noteMenuHover(this, true);
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void QuickActionButton::leaveEvent(QEvent *event)
{
    // The button's flyout stays: it goes with the menu, another flyout, or the pointer leaving it.
    noteMenuHover(this, false);
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void QuickActionButton::mouseMoveEvent(QMouseEvent *event)
{
    hoverOnMove(this, m_hovered, event);
    QWidget::mouseMoveEvent(event);
}

void QuickActionButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // Dragging off the button before letting go cancels the click. The event is accepted first,
    // and nothing touches the button after click() returns.
    if (event->button() == Qt::LeftButton && QRectF(rect()).contains(at)) {
        event->accept();
        click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void QuickActionButton::moveEvent(QMoveEvent *event)
{
    followFlyout(this, flyoutID());
    QWidget::moveEvent(event);
}

void QuickActionButton::resizeEvent(QResizeEvent *event)
{
    followFlyout(this, flyoutID());
    QWidget::resizeEvent(event);
}

QuickActionBar::QuickActionBar(const QList<QuickAction> &actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quickActionBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadding, 0, kPadding, kPadding);
    layout->setSpacing(0);
    // The buttons are children of the bar and are deleted with it; m_buttons only points at them.
    // Three actions in a 200 px bar get (200 − 20) / 3 = 60 px each.
    for (const QuickAction &action : actions) {
        auto *button = new QuickActionButton(action, this);
        layout->addWidget(button, 1);
        m_buttons << button;
    }
}

} // namespace wf
