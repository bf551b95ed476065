/*
 * Draws a loading line whose length and opacity m_line works out from the clock. A change of the
 * loading flag tells m_line when a load began or ended; tick() then repaints and picks the next
 * wake-up: after kRepaintEvery while the line moves, at a pending reveal, or none. Painting asks
 * m_line for the frame at the current instant, so it does not depend on ticks arriving punctually.
 */
#include "window/widgets/AddressBarProgress.h"

#include "browser/BrowserState.h"
#include "ui/ControlColors.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

// The timer is made from m_time, so m_time has to be declared before m_timer in the class.
AddressBarProgress::AddressBarProgress(BrowserState *state, std::shared_ptr<platform::TimeSource> time, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_time(time ? std::move(time) : platform::TimeSource::system())
    , m_timer(m_time->makeTimer())
{
    setObjectName(QStringLiteral("breadcrumb.loadingLine"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (m_state)
        connect(m_state, &BrowserState::isLoadingChanged, this, &AddressBarProgress::followLoading);
    // A load already running sends no change signal, so the flag is read once here.
    followLoading();
}

AddressBarActions::LoadLine::Frame AddressBarProgress::frame() const
{
    return m_line.frame(m_time->now());
}

bool AddressBarProgress::repainting() const
{
    return m_timer->isActive() && m_line.moving(m_time->now());
}

void AddressBarProgress::followLoading()
{
    const bool loading = m_state && m_state->isLoading();
    // Lets only real changes through, so a repeated signal does not report a second start or end
    // to m_line.
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading)
        m_line.loadStarted(m_time->now());
    else
        m_line.loadEnded(m_time->now());
    tick();
}

void AddressBarProgress::tick()
{
    update();
    const auto now = m_time->now();
    if (m_line.moving(now)) {
        m_timer->start(kRepaintEvery, [this] { tick(); });
    } else if (const std::optional<AddressBarActions::LoadLine::Clock> reveal = m_line.pendingReveal(now)) {
        // The reveal is a point in time and the timer takes a delay, hence the subtraction.
        m_timer->start(*reveal - now, [this] { tick(); });
    } else {
        m_timer->stop();
    }
}

void AddressBarProgress::paintEvent(QPaintEvent *)
{
    const AddressBarActions::LoadLine::Frame now = frame();
    if (now.opacity <= 0)
        return;
    // At progress 0.5 the line fills half of the width between the insets, from the left; a widget
    // narrower than both insets gives 0 and draws nothing.
    const qreal width = std::max<qreal>(0, this->width() - 2 * kInset) * now.progress;
    if (width <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(now.opacity);
    const QRectF line(kInset, height() - kAboveBottom - kLineHeight, width, kLineHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(line, kLineHeight / 2, kLineHeight / 2);
    painter.fillPath(capsule, ControlColors::accent());
}

} // namespace wf
