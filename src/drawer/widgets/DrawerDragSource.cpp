#include "drawer/widgets/DrawerDragSource.h"

#include "drawer/DrawerService.h"
#include "drawer/ShelfService.h"
#include "operations/PendingDrop.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>

namespace wf {

namespace {

DrawerDragSource::DragRunner &dragRunner()
{
    static DrawerDragSource::DragRunner runner;
    return runner;
}

} // namespace

void DrawerDragSource::setDragRunnerForTesting(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

DrawerDragSource::DrawerDragSource(DrawerService &drawer, QWidget *parent)
    : QWidget(parent)
    , m_drawer(drawer)
{
    setObjectName(QStringLiteral("drawer.dragSource"));
    // The row beneath keeps its hover look and its accessible object; this only takes presses.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

bool DrawerDragSource::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DrawerDragSource::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_gesture.press(event->scenePosition());
    event->accept();
}

void DrawerDragSource::mouseMoveEvent(QMouseEvent *event)
{
    if (m_gesture.move(event->scenePosition(), !m_urls.isEmpty()) != DrawerDragGesture::Outcome::startDrag)
        return;
    runDrag(m_drawer, this, m_urls);
}

void DrawerDragSource::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_gesture.release() == DrawerDragGesture::Outcome::click && m_onClick) {
        // The click may rebuild the card and so delete this source: run a copy.
        const std::function<void()> onClick = m_onClick;
        onClick();
    }
}

Qt::DropAction DrawerDragSource::runDrag(DrawerService &drawer, QWidget *source, const QList<QUrl> &given)
{
    if (given.isEmpty())
        return Qt::IgnoreAction;
    const QList<QUrl> urls = given; // the row may go while the drag runs
    auto *data = new QMimeData;
    data->setUrls(urls);
    PendingDrop::writeInAppActions(*data, Qt::CopyAction | Qt::MoveAction);
    // Qt owns the drag once it runs: the other side may still ask for the data afterwards.
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(DrawerDrag::picture(urls, source->devicePixelRatioF()));
    drag->setHotSpot(DrawerDrag::kHotSpot);
    QPointer<DrawerService> service(&drawer);
    drawer.beginDrag();
    // Other applications are offered Copy, Move and Link; the app's own views read the in-app
    // actions written above.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const Qt::DropAction action = dragRunner() ? dragRunner()(*drag, offered, Qt::CopyAction) : drag->exec(offered, Qt::CopyAction);
    if (service)
        service->endDrag(action != Qt::IgnoreAction);
    if (action == Qt::MoveAction) {
        // Each file's watch is a task of its own, so that the end of the drag waits for none.
        for (const QUrl &url : urls)
            ShelfService::shared().removeWhenGone(url);
    }
    return action;
}

} // namespace wf
