/*
 * Lays a self-painted scroll bar over a scroll area and keeps it in step with the area's own bar,
 * which stays hidden but still holds the real range and value. Signals carry range, page step and
 * value to the overlay, and the value back when the overlay is dragged. The event filter tracks
 * hovering and a timer tracks the time after a scroll; update() turns these two flags into
 * visibility, while place() sets the geometry.
 */
#include "sidebar/widgets/OverlayScrollers.h"

#include "platform/TimeSource.h"
#include "ui/ControlColors.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionSlider>

namespace wf {

namespace {

// Shared by all scrollers and null until a test installs a clock. The constructor reads it once,
// so existing scrollers keep the clock they have.
std::shared_ptr<platform::TimeSource> &installedClock()
{
    static std::shared_ptr<platform::TimeSource> clock;
    return clock;
}

/// A bar that draws only its handle: a rounded, half-transparent pill.
class OverlayBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    // The base class paint is not called, so no track or arrows appear. The style is asked just
    // for the handle's place.
    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), 0.35));
        // Inset by 1 px on each side: a handle 6 px wide gives a pill 4 px wide with a corner
        // radius of 2.
        const QRectF pill = QRectF(handle).adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(pill, pill.width() / 2, pill.width() / 2);
    }
};

} // namespace

OverlayScrollers::OverlayScrollers(QScrollArea *area)
    : QObject(area)
    , m_area(area)
    , m_bar(new OverlayBar(Qt::Vertical, area))
    , m_clock(installedClock() ? installedClock() : platform::TimeSource::system())
    , m_linger(m_clock->makeTimer())
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bar->setObjectName(QStringLiteral("overlayScroller"));
    m_bar->setAttribute(Qt::WA_NoSystemBackground);
    m_bar->hide();
    QScrollBar *own = area->verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, m_bar, &QScrollBar::setRange);
    connect(own, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    // This closes a loop with the connection above. It ends by itself, because a scroll bar emits
    // valueChanged only when its value really changes.
    connect(m_bar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    connect(own, &QScrollBar::valueChanged, this, [this] {
        // A scroll shows the bar for a while.
        m_lingering = true;
        m_linger->start(kAfterScroll, [this] {
            m_lingering = false;
            update();
        });
        update();
    });
    // The connections carry later changes only, so the range and page step the area already has
    // are copied here.
    m_bar->setRange(own->minimum(), own->maximum());
    m_bar->setPageStep(own->pageStep());
    // The page step has no change signal of its own, so a range change is the cue to read it
    // again.
    connect(own, &QScrollBar::rangeChanged, this, [this, own] { m_bar->setPageStep(own->pageStep()); });
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    m_bar->installEventFilter(this);
    place();
}

OverlayScrollers::~OverlayScrollers() = default;

void OverlayScrollers::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    installedClock() = std::move(source);
}

bool OverlayScrollers::isShown() const
{
    // Asks about visibility relative to the area, so the answer does not depend on whether the
    // window itself is on screen.
    return m_bar->isVisibleTo(m_area);
}

bool OverlayScrollers::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        m_hovered = true;
        update();
        break;
    case QEvent::Leave:
        // Leaving the viewport for the bar itself: the bar's own Enter follows at once.
        m_hovered = false;
        update();
        break;
    case QEvent::Resize:
    case QEvent::Show:
        place();
        break;
    default: break;
    }
    // The events are only observed; returning true would keep them from the area, its viewport and
    // the bar.
    return false;
}

void OverlayScrollers::place()
{
    if (!m_area)
        return;
    const QRect viewport = m_area->viewport()->geometry();
    // QRect::right() is left + width - 1, hence the + 1: a viewport 200 px wide at x = 0 puts the
    // 6 px bar at x = 194.
    m_bar->setGeometry(viewport.right() + 1 - kWidth, viewport.top(), kWidth, viewport.height());
    m_bar->raise();
}

void OverlayScrollers::update()
{
    const bool scrollable = m_bar->maximum() > m_bar->minimum();
    m_bar->setVisible(scrollable && (m_hovered || m_lingering));
    if (m_bar->isVisible())
        m_bar->raise();
}

} // namespace wf
