#include "terminal/widgets/TerminalPanel.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ResizeDragStrip.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/PaneSlot.h"

#include <QtGui/QPainter>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace wf {

TerminalPanel::TerminalPanel(AppState *app, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_state(state)
    , m_edge(new ResizeDragStrip(ResizeDragStrip::Axis::vertical, {}, {}, this))
{
    setObjectName(QStringLiteral("terminalPanel"));
    m_edge->setObjectName(QStringLiteral("terminalResizeEdge"));
    m_edge->setOnChanged([this](qreal distance) { dragged(distance); });
    m_edge->setOnEnded([this] { m_heightAtDragStart.reset(); });

    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("terminalClose"));
    close->setAutoRaise(true);
    close->setIcon(QIcon::fromTheme(QStringLiteral("window-close-symbolic")));
    close->setToolTip(tr("Close Terminal"));
    close->setFixedSize(22, 22);
    connect(close, &QToolButton::clicked, this, [this] {
        if (PaneSlot *slot = dockSlot()) {
            TerminalDock dock = slot->terminal();
            dock.isVisible = false; // the height stays for the next time it is shown
            slot->setTerminal(dock);
        }
    });
    m_close = close;
    followTheme(this);
}

PaneSlot *TerminalPanel::dockSlot() const
{
    if (!m_app || !m_state)
        return nullptr;
    for (PaneSlot *slot : m_app->panes()) {
        if (slot->browser() == m_state)
            return slot;
    }
    return nullptr;
}

double TerminalPanel::panelHeight() const
{
    const PaneSlot *slot = dockSlot();
    return slot ? slot->terminal().height : defaultHeight;
}

void TerminalPanel::dragged(qreal distance)
{
    PaneSlot *slot = dockSlot();
    if (!slot)
        return;
    if (!m_heightAtDragStart)
        m_heightAtDragStart = slot->terminal().height;
    TerminalDock dock = slot->terminal();
    // Up is a negative distance and makes the panel taller.
    dock.height = std::clamp(*m_heightAtDragStart - distance, minimumHeight, maximumHeight);
    slot->setTerminal(dock);
}

void TerminalPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeService::contentColor());
    painter.fillRect(QRect(0, 0, width(), 1), ThemeService::separatorColor());
}

void TerminalPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_edge->setGeometry(0, 0, width(), edgeHeight);
    m_close->move(width() - m_close->width() - 8, edgeHeight + 2);
    m_edge->raise();
}

} // namespace wf
