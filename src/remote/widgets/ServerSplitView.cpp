#include "remote/widgets/ServerSplitView.h"

#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "platform/DefaultsStore.h"
#include "remote/ServerSplitLayout.h"
#include "remote/widgets/ServerSplitSide.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/EasedFade.h"
#include "ui/widgets/ResizeDragStrip.h"
#include "window/widgets/ActivePaneOutline.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>

#include <cmath>

namespace wf {

namespace {
/// The middle divider's strip, over the line and 4.5 px of each side.
constexpr int kStripWidth = 10;
constexpr int kOutlineFadeMs = 150;
} // namespace

ServerSplitView::ServerSplitView(BrowserState *server, std::shared_ptr<BrowserState> local, QWidget *parent)
    : QWidget(parent)
    , m_server(server)
    , m_local(std::move(local))
    , m_localSide(new ServerSplitSide(m_local.get(), true, this))
    , m_serverSide(new ServerSplitSide(server, false, this))
    , m_line(new Divider(Qt::Vertical, this))
    , m_strip(new ResizeDragStrip(ResizeDragStrip::Axis::horizontal, {}, {}, this))
    , m_outline(new ActivePaneOutline(this))
    // Read once: a server pane opened later starts from the last stored share.
    , m_split(ServerSplitLayout::storedSplit(platform::DefaultsStore::shared()))
{
    setObjectName(QStringLiteral("serverSplitView"));
    m_strip->setObjectName(QStringLiteral("server.split.divider"));
    m_strip->setAccessibleName(tr("Resize the two sides", "server split: the divider between the local side and the server"));
    m_strip->setOnChanged([this](qreal distance) { dividerMoved(distance); });
    m_strip->setOnEnded([this] { dividerReleased(); });
    auto *fade = new QGraphicsOpacityEffect(m_outline);
    fade->setOpacity(1);
    m_outline->setGraphicsEffect(fade);
    if (m_server)
        connect(m_server.data(), &BrowserState::serverSideChanged, this, &ServerSplitView::sideChanged);
    placeOutline();
}

ServerSplitView::~ServerSplitView()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

BrowserView *ServerSplitView::serverView() const
{
    return m_serverSide->view();
}

BrowserView *ServerSplitView::localView() const
{
    return m_localSide->view();
}

double ServerSplitView::leftWidth() const
{
    return ServerSplitLayout::splitWidths(width(), m_split).left;
}

void ServerSplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void ServerSplitView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The sensor hears presses before any widget, and only while the sides can be pressed.
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void ServerSplitView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
}

bool ServerSplitView::eventFilter(QObject *watched, QEvent *event)
{
    // Never consumed: the press or the focus goes on to where it was going.
    if (event->type() == QEvent::MouseButtonPress) {
        // A press comes to the window's handle, then to the widget under it and each one it is
        // passed on to: any of them in this window counts, and a second time changes nothing.
        auto *widget = qobject_cast<QWidget *>(watched);
        auto *handle = qobject_cast<QWindow *>(watched);
        if ((widget && widget->window() == window()) || (handle && handle == window()->windowHandle())) {
            const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
            // The divider lies over both sides' edges and belongs to neither.
            if (m_strip->isVisible() && m_strip->rect().contains(m_strip->mapFromGlobal(global.toPoint())))
                return QWidget::eventFilter(watched, event);
            for (bool localSide : {true, false}) {
                ServerSplitSide *column = side(localSide);
                if (column->isVisible() && column->rect().contains(column->mapFromGlobal(global.toPoint())))
                    activate(localSide);
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            for (bool localSide : {true, false}) {
                if (side(localSide)->isAncestorOf(widget))
                    activate(localSide);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ServerSplitView::activate(bool localSide)
{
    if (!m_server)
        return;
    const BrowserState::ServerSide wanted = localSide ? BrowserState::ServerSide::local : BrowserState::ServerSide::server;
    if (m_server->serverSide() != wanted)
        m_server->setServerSide(wanted);
}

void ServerSplitView::layOut()
{
    const double w = width();
    const int h = height();
    const ServerSplitLayout::Widths widths = ServerSplitLayout::splitWidths(w, m_split);
    const int left = int(std::lround(widths.left));
    m_localSide->setGeometry(0, 0, left, h);
    m_line->setGeometry(left, 0, int(ServerSplitLayout::kDividerWidth), h);
    const int rightX = left + int(ServerSplitLayout::kDividerWidth);
    m_serverSide->setGeometry(rightX, 0, std::max(0, width() - rightX), h);
    m_strip->setGeometry(left - (kStripWidth - int(ServerSplitLayout::kDividerWidth)) / 2, 0, kStripWidth, h);
    m_strip->raise();
    placeOutline();
}

void ServerSplitView::sideChanged()
{
    placeOutline();
    // Next Pane in a window of this split alone: the keyboard follows the side.
    const bool localActive = m_server && m_server->serverSide() == BrowserState::ServerSide::local;
    QWidget *focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && !side(localActive)->isAncestorOf(focused)) {
        if (QWidget *target = side(localActive)->view()->keyboardTarget())
            target->setFocus(Qt::OtherFocusReason);
    }
}

void ServerSplitView::placeOutline()
{
    const bool localActive = m_server && m_server->serverSide() == BrowserState::ServerSide::local;
    const QRect target = side(localActive)->geometry();
    auto *fade = static_cast<QGraphicsOpacityEffect *>(m_outline->graphicsEffect());
    const bool moved = m_outlineOnLocal && *m_outlineOnLocal != localActive;
    m_outlineOnLocal = localActive;
    // Only a change of side fades: a resize or a divider drag moves the ring as it is.
    if (moved && m_outline->isVisible() && isVisible()) {
        // The ring leaves one side and comes in on the other.
        auto *in = new EasedFade(kOutlineFadeMs, m_outline);
        connect(in, &QVariantAnimation::valueChanged, m_outline, [fade, in] { fade->setOpacity(in->value()); });
        fade->setOpacity(0);
        in->runTowards(true);
        connect(in, &QVariantAnimation::finished, in, [fade, in] {
            fade->setOpacity(1);
            in->deleteLater();
        });
    }
    m_outline->setGeometry(target);
    m_outline->raise();
    m_strip->raise();
}

void ServerSplitView::dividerMoved(double distance)
{
    const double w = width();
    if (!m_dragStart)
        m_dragStart = leftWidth();
    const double left = ServerSplitLayout::draggedLeft(*m_dragStart, distance, w);
    m_split = ServerSplitLayout::splitOf(left, w);
    layOut();
}

void ServerSplitView::dividerReleased()
{
    // A click without a move stores the share in force too.
    m_dragStart.reset();
    ServerSplitLayout::saveSplit(platform::DefaultsStore::shared(), leftWidth(), width());
}

} // namespace wf
