#include "views/widgets/LiveResizeHeaderView.h"

#include "platform/LiveResizeTracker.h"
#include "platform/NotificationCenter.h"
#include "window/ResizeInFlight.h"

#include <QtGui/QResizeEvent>
#include <QtGui/QWindow>

namespace wf {

LiveResizeHeaderView::LiveResizeHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Static contents keep the old drawing pinned at the top left, so a resize itself paints
    // only what it uncovers; outside a live resize resizeEvent() asks for all of it. Set for
    // good, since Qt decides what a resize dirties before the resize event arrives.
    setAttribute(Qt::WA_StaticContents);
    viewport()->setAttribute(Qt::WA_StaticContents);
    connect(&platform::LiveResizeTracker::shared(), &platform::LiveResizeTracker::liveResizeEnded, this,
            [this](QObject *window) {
                if (window == this->window()->windowHandle())
                    liveResizeEnded();
            });
    platform::NotificationCenter::shared().addObserver(QString(kResizeInFlightDidEnd), this,
                                                       [this](const platform::Notification &) { liveResizeEnded(); });
}

bool LiveResizeHeaderView::inLiveResize() const
{
    return resizeInFlight() || platform::LiveResizeTracker::shared().isInLiveResize(window()->windowHandle());
}

void LiveResizeHeaderView::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    const QSize old = event->oldSize();
    const QSize now = event->size();
    if (!inLiveResize() || old.height() != now.height())
        viewport()->update();
    else if (now.width() > old.width())
        viewport()->update(QRect(old.width() - 1, 0, now.width() - old.width() + 1, now.height()));
}

void LiveResizeHeaderView::liveResizeEnded()
{
    viewport()->update();
}

} // namespace wf
