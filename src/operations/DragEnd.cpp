// The end of a drag that began in the app (declared in PendingDrop.h).

#include "operations/PendingDrop.h"

#include "archives/ArchiveEntryPromise.h"
#include "drawer/DrawerService.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QDrag>
#include <QtGui/QPixmap>

#include <utility>

namespace wf {

namespace {

int g_dragEnds = 0;

// Swallows the deferred deletion of what a drag still uses, and deletes it once the drag no
// longer does: the source of one of our own drags and everything above it until exec()
// returns, and the widget the drag is over and everything above it until the drag leaves it
// or drops there. Qt's own drag code keeps that widget as a bare pointer between events (the
// target a move, a leave or the drop goes to); a sidebar rebuilt after a mount or a pane that
// springs into a folder replaces such widgets by deleteLater() while the pointer rests on
// them, and the next event went to a deleted widget.
class DragDeletionHold : public QObject
{
public:
    static DragDeletionHold &shared()
    {
        // Made once, on the GUI thread, and kept for the application's life.
        static auto *const hold = new DragDeletionHold(QCoreApplication::instance());
        return *hold;
    }

    void holdSource(QObject *source)
    {
        m_sources.append(source);
        m_dropHeard = false;
    }

    /// Whether one of our widgets was handed the drop of the drag that ran, and the notice the
    /// island held just before, so that a refusal which told its own reason is not told again.
    struct HeardDrop {
        bool heard = false;
        QUuid noticeBefore;
    };
    HeardDrop heardDrop() const { return {m_dropHeard, m_noticeAtDrop}; }

    void releaseSource(QObject *source)
    {
        m_sources.removeOne(source);
        m_sources.removeIf([](const QPointer<QObject> &gone) { return gone.isNull(); });
        // Our drag is over: Qt sends nothing more to the widget it was over, left or not.
        if (m_sources.isEmpty())
            m_target = nullptr;
        release();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Qt keeps the deepest widget under the pointer that takes drops, and hands it the
            // event first; the same event then climbs to its parents until one takes it. A
            // parent on that climb is already kept, as everything above the target is.
            if (watched->isWidgetType() && !isAbove(watched, m_target)) {
                m_target = watched;
                release();
            }
            return false;
        case QEvent::Drop:
            // Qt hands the drop only to a widget whose last answer to a move took the drag:
            // what the pointer showed then promised that the drop would land.
            if (!m_sources.isEmpty() && watched->isWidgetType() && !m_dropHeard) {
                m_dropHeard = true;
                const std::optional<IslandNoticeService::Notice> &shown = IslandNoticeService::shared().notice();
                m_noticeAtDrop = shown ? shown->id : QUuid();
            }
            [[fallthrough]];
        case QEvent::DragLeave:
            // Qt lets go of the target once this event is handled; the deletions put off are
            // posted now and come after it.
            if (m_target && isAbove(watched, m_target)) {
                m_target = nullptr;
                release();
            }
            return false;
        case QEvent::DeferredDelete:
            if (!protects(watched))
                return false;
            if (!m_held.contains(watched))
                m_held.append(watched);
            return true;
        default:
            return false;
        }
    }

private:
    explicit DragDeletionHold(QObject *parent)
        : QObject(parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    static bool isAbove(const QObject *object, const QObject *held)
    {
        for (; held; held = held->parent()) {
            if (held == object)
                return true;
        }
        return false;
    }

    bool protects(const QObject *object) const
    {
        if (isAbove(object, m_target))
            return true;
        for (const QPointer<QObject> &source : m_sources) {
            if (isAbove(object, source))
                return true;
        }
        return false;
    }

    // Deletes later what nothing running protects any more.
    void release()
    {
        QList<QPointer<QObject>> kept;
        const QList<QPointer<QObject>> held = std::exchange(m_held, {});
        for (const QPointer<QObject> &object : held) {
            if (!object)
                continue;
            if (protects(object))
                kept.append(object);
            else
                object->deleteLater();
        }
        m_held = std::move(kept);
    }

    QList<QPointer<QObject>> m_sources;
    QPointer<QObject> m_target;
    QList<QPointer<QObject>> m_held;
    bool m_dropHeard = false;
    QUuid m_noticeAtDrop;
};

// A drop that one of our views took while the pointer moved and then refused as it was let go
// (an archive's entries between two Favorites, a row that went meanwhile): the pointer promised
// a landing, so the person hears that nothing landed, unless the refusal already said why.
void tellNothingLanded(const QUuid &noticeBefore)
{
    IslandNoticeService &island = IslandNoticeService::shared();
    if (island.notice() && island.notice()->id != noticeBefore)
        return;
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNoticeService::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle");
    notice.title = QCoreApplication::translate("DragEnd", "Nothing was dropped", "Island notice: a drag let go where nothing took it");
    notice.subtitle = QCoreApplication::translate("DragEnd", "What was under the pointer doesn’t take these items. Drop them onto a folder.",
                                                  "Island notice subtitle");
    notice.autoDismiss = 8;
    island.show(notice);
}

} // namespace

void holdDropTargetsWhileDragging()
{
    DragDeletionHold::shared();
}

int dragEndCountForTesting()
{
    return g_dragEnds;
}

Qt::DropAction runViewDrag(QObject *source, QMimeData *data, const QPixmap &pixmap, QPoint hotSpot, Qt::DropActions supported,
                           Qt::DropAction fallback)
{
    Qt::DropAction action = Qt::IgnoreAction;
    bool outside = true;
    DragDeletionHold::HeardDrop heard;
    {
        DragDeletionHold &hold = DragDeletionHold::shared();
        hold.holdSource(source);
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
        heard = hold.heardDrop();
        hold.releaseSource(source);
    }
    handleDragEnded(action, outside);
    if (action == Qt::IgnoreAction && heard.heard)
        tellNothingLanded(heard.noticeBefore);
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
