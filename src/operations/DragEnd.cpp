// The end of a drag that began in the app (declared in PendingDrop.h).

#include "operations/PendingDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "drawer/DrawerService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDrag>
#include <QtGui/QPixmap>

namespace wf {

namespace {

int g_dragEnds = 0;

// Swallows the deferred deletion of a drag's source and of what holds it while the drag runs,
// and deletes them later once it is over.
class DeletionHold : public QObject
{
public:
    explicit DeletionHold(QObject *source)
        : m_source(source)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~DeletionHold() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (const QPointer<QObject> &held : std::as_const(m_held)) {
            if (held)
                held->deleteLater();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::DeferredDelete || !holds(watched))
            return false;
        m_held.append(watched);
        return true;
    }

private:
    bool holds(const QObject *watched) const
    {
        for (const QObject *object = m_source; object; object = object->parent()) {
            if (object == watched)
                return true;
        }
        return false;
    }

    QPointer<QObject> m_source;
    QList<QPointer<QObject>> m_held;
};

} // namespace

int dragEndCountForTesting()
{
    return g_dragEnds;
}

Qt::DropAction runViewDrag(QObject *source, QMimeData *data, const QPixmap &pixmap, QPoint hotSpot, Qt::DropActions supported,
                           Qt::DropAction fallback)
{
    Qt::DropAction action = Qt::IgnoreAction;
    bool outside = true;
    {
        const DeletionHold hold(source);
        auto *drag = new QDrag(QCoreApplication::instance());
        drag->setMimeData(data);
        if (!pixmap.isNull()) {
            drag->setPixmap(pixmap);
            drag->setHotSpot(hotSpot);
        }
        const QPointer<QDrag> running(drag);
        // Returns once the drag is over, dropped or not; Qt deletes the drag later, so its
        // target can still be read.
        action = drag->exec(supported, fallback);
        outside = !running || running->target() == nullptr;
    }
    handleDragEnded(action, outside);
    return action;
}

void handleDragEnded(Qt::DropAction action, bool droppedOutside)
{
    ++g_dragEnds;
    ArchiveEntryPromise::setDragInProgress(false);
    // Refused, or taken by one of our own windows: nothing went to another application.
    if (action == Qt::IgnoreAction || !droppedOutside)
        return;
    DrawerService::shared().noteDragOut();
}

} // namespace wf
