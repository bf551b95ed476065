#include "workspaces/widgets/WorkspaceMenuRow.h"

#include <cmath>

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kOutside = 5; ///< the row's margin inside the menu
constexpr int kInside = 10;
constexpr int kSymbol = 12;
constexpr int kSymbolWidth = 18;
constexpr int kSpacing = 8;
constexpr int kCheck = 11;
constexpr QSize kButton{22, 18};

} // namespace

WorkspaceMenuRow::WorkspaceMenuRow(const QString &symbol, std::optional<QColor> tint, const QString &title, bool checked,
                                   std::function<void()> openInNewWindow, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_tint(tint)
    , m_title(title)
    , m_checked(checked)
    , m_openInNewWindow(checked ? std::function<void()>() : std::move(openInNewWindow))
    , m_action(std::move(action))
    , m_workspace(checked || bool(m_openInNewWindow))
{
    setAccessibleName(title);
    setFixedHeight(QFontMetrics(controlFont(13)).height() + 10);
    setMouseTracking(true);
    followTheme(this);
}

QAbstractButton *WorkspaceMenuRow::newWindowButton() const
{
    return m_button && m_button->isVisible() ? m_button : nullptr;
}

void WorkspaceMenuRow::showButton()
{
    const bool wanted = m_openInNewWindow && isHovered();
    if (wanted && !m_button) {
        m_button = new SymbolButton(QStringLiteral("macwindow.badge.plus"), 12, kButton.width(), this);
        m_button->setFixedSize(kButton);
        //: Button on a workspace row of the workspace menu
        m_button->setToolTip(tr("Open in New Window"));
        m_button->setAccessibleName(m_button->toolTip());
        connect(m_button, &QAbstractButton::clicked, this, [this] { triggerInNewWindow(); });
    }
    if (m_button) {
        m_button->move(width() - kOutside - kInside - kButton.width(), (height() - kButton.height()) / 2);
        m_button->setVisible(wanted);
    }
    update();
}

void WorkspaceMenuRow::setHighlighted(bool highlighted)
{
    // One highlight: the keys moving on from the row under the pointer take its hover away.
    const bool unhovered = !highlighted && std::exchange(m_hovered, false);
    if (m_highlighted == highlighted && !unhovered)
        return;
    m_highlighted = highlighted;
    showButton();
}

std::optional<bool> WorkspaceMenuRow::menuItemChecked() const
{
    return m_workspace ? std::optional(m_checked) : std::nullopt;
}

void WorkspaceMenuRow::trigger()
{
    // Run from a copy: what the action sets off may rebuild the menu and take this row away.
    if (const std::function<void()> action = m_action)
        action();
}

bool WorkspaceMenuRow::triggerInNewWindow()
{
    const std::function<void()> open = m_openInNewWindow;
    if (!open)
        return false;
    open();
    return true;
}

void WorkspaceMenuRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    showButton();
    Q_EMIT hovered();
    QWidget::enterEvent(event);
}

void WorkspaceMenuRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    showButton();
    Q_EMIT unhovered();
    QWidget::leaveEvent(event);
}

void WorkspaceMenuRow::mouseMoveEvent(QMouseEvent *event)
{
    // Back under the pointer after the keys moved the highlight away.
    if (!m_hovered) {
        m_hovered = true;
        showButton();
        Q_EMIT hovered();
    }
    QWidget::mouseMoveEvent(event);
}

void WorkspaceMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        trigger();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

int WorkspaceMenuRow::widthShowingAll() const
{
    const double title = QFontMetricsF(controlFont(13)).horizontalAdvance(m_title);
    const int trailing = m_checked ? kCheck + 8 : m_openInNewWindow ? kButton.width() + 8 : 0;
    return 2 * (kOutside + kInside) + kSymbolWidth + kSpacing + trailing + int(std::ceil(title));
}

void WorkspaceMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = devicePixelRatioF();
    const QColor text = ControlColors::primary();
    const QRectF box = QRectF(rect()).adjusted(kOutside, 0, -kOutside, 0);
    if (isHovered()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(text, 0.08));
        painter.drawRoundedRect(box, 6, 6);
    }
    double x = box.left() + kInside;
    const double middle = box.center().y();
    painter.drawPixmap(QPointF(x + (kSymbolWidth - kSymbol) / 2.0, middle - kSymbol / 2.0),
                       symbolPixmap(m_symbol, kSymbol, m_tint.value_or(text), ratio));
    x += kSymbolWidth + kSpacing;
    double end = box.right() - kInside;
    if (m_checked) {
        end -= kCheck;
        painter.drawPixmap(QPointF(end, middle - kCheck / 2.0),
                           symbolPixmap(QStringLiteral("checkmark"), kCheck, ControlColors::secondary(), ratio));
        end -= 8;
    } else if (m_openInNewWindow) {
        end -= kButton.width() + 8;
    }
    const QFont font = controlFont(13);
    painter.setFont(font);
    painter.setPen(text);
    const QRectF titleBox(x, box.top(), std::max(0.0, end - x), box.height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, titleBox.width()));
}

} // namespace wf
