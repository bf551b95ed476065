#include "inspect/widgets/FreezingPreviewContainer.h"

#include "platform/LiveResizeTracker.h"

#include <QtGui/QPainter>
#include <QtGui/QWindow>

namespace wf {

FreezingPreviewContainer::FreezingPreviewContainer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("freezingPreviewContainer"));
    platform::LiveResizeTracker &tracker = platform::LiveResizeTracker::shared();
    connect(&tracker, &platform::LiveResizeTracker::liveResizeStarted, this, &FreezingPreviewContainer::resizeStarted);
    connect(&tracker, &platform::LiveResizeTracker::liveResizeEnded, this, &FreezingPreviewContainer::resizeEnded);
}

FreezingPreviewContainer::~FreezingPreviewContainer() = default;

void FreezingPreviewContainer::setContent(QWidget *content)
{
    delete m_content;
    m_content = content;
    if (!content)
        return;
    content->setParent(this);
    if (m_frozen) {
        // New content is not shown behind an old picture: the picture goes.
        unfreeze();
    }
    content->setGeometry(rect());
    content->show();
}

QWindow *FreezingPreviewContainer::currentWindow() const
{
    const QWidget *top = window();
    return top ? top->windowHandle() : nullptr;
}

void FreezingPreviewContainer::resizeStarted(QObject *window)
{
    if (window && window == currentWindow())
        freeze();
}

void FreezingPreviewContainer::resizeEnded(QObject *window)
{
    if (m_frozen && window && (window == m_frozenIn || window == currentWindow()))
        unfreeze();
}

void FreezingPreviewContainer::freeze()
{
    if (m_frozen || !m_content)
        return;
    if (width() <= 1 || height() <= 1 || m_content->width() <= 1 || m_content->height() <= 1)
        return;
    const QPixmap picture = m_content->grab();
    if (picture.isNull())
        return;
    m_snapshot = picture;
    m_frozen = true;
    m_frozenIn = currentWindow();
    m_content->hide();
    update();
}

void FreezingPreviewContainer::unfreeze()
{
    if (!m_frozen)
        return;
    m_frozen = false;
    m_frozenIn = nullptr;
    m_snapshot = QPixmap();
    if (m_content) {
        m_content->setGeometry(rect());
        m_content->show();
    }
    update();
}

void FreezingPreviewContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // While frozen the hidden content keeps its last size: it is laid out once, when it comes back.
    if (!m_frozen && m_content)
        m_content->setGeometry(rect());
}

void FreezingPreviewContainer::paintEvent(QPaintEvent *)
{
    if (!m_frozen)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_snapshot);
}

bool FreezingPreviewContainer::event(QEvent *event)
{
    // Moved to another window: the old window's resize no longer concerns it.
    if (event->type() == QEvent::ParentChange && m_frozen && m_frozenIn != currentWindow())
        unfreeze();
    return QWidget::event(event);
}

} // namespace wf
