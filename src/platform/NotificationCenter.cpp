/*
 * Matches posted notifications against a mutex-guarded observer list and runs the handlers on the
 * center's own thread. post() calls deliver() directly on that thread and queues it from others.
 * deliver() picks its targets under the lock and releases it before each handler, so a handler can
 * call back into the center.
 */
#include "NotificationCenter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

namespace wf::platform {

NotificationCenter::NotificationCenter(QObject *parent) : QObject(parent) { }

NotificationCenter &NotificationCenter::shared()
{
    static NotificationCenter *center = [] {
        auto *c = new NotificationCenter;
        // The first call may come from another thread, while queued posts run on the thread the
        // center belongs to.
        if (QCoreApplication::instance())
            c->moveToThread(QCoreApplication::instance()->thread());
        return c;
    }();
    return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QString &name, QObject *context,
                                                               Handler handler, const QVariant &object)
{
    QMutexLocker lock(&m_mutex);
    const ObserverId id = m_nextId++;
    // hasContext tells an observer added without a context from one whose context has died, as the
    // QPointer is null in both cases.
    m_observers.push_back(Observer{id, name, object, QPointer<QObject>(context), context != nullptr,
                                   std::make_shared<Handler>(std::move(handler))});
    if (context) {
        // Direct, so the entry goes while the context is being destroyed, on whichever thread does
        // it, without waiting for an event loop.
        connect(context, &QObject::destroyed, this, [this, id] { removeObserver(id); },
                Qt::DirectConnection);
    }
    return id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_observers, [id](const Observer &o) { return o.id == id; });
}

void NotificationCenter::removeObservers(QObject *context)
{
    QMutexLocker lock(&m_mutex);
    std::erase_if(m_observers, [context](const Observer &o) { return o.context == context; });
}

int NotificationCenter::observerCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_observers.size());
}

void NotificationCenter::post(const Notification &notification)
{
    if (QThread::currentThread() == thread()) {
        deliver(notification);
        return;
    }
    // Captured by value: the caller's notification may be gone when the queued call runs.
    QMetaObject::invokeMethod(this, [this, notification] { deliver(notification); }, Qt::QueuedConnection);
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Snapshot first: a handler may add or remove observers, or post again.
    std::vector<std::pair<ObserverId, std::shared_ptr<Handler>>> targets;
    {
        QMutexLocker lock(&m_mutex);
        for (const Observer &o : m_observers) {
            if (!o.name.isEmpty() && o.name != notification.name)
                continue;
            if (o.object.isValid() && o.object != notification.object)
                continue;
            if (o.hasContext && !o.context)
                continue;
            // Sharing the handler keeps it alive even if it removes its own observer while
            // running.
            targets.emplace_back(o.id, o.handler);
        }
    }
    for (const auto &[id, handler] : targets) {
        {
            // Skip observers removed by an earlier handler of this same delivery.
            QMutexLocker lock(&m_mutex);
            // Looked up again by id, which is never reused, so a newer observer cannot pass for a
            // removed one.
            const bool alive = std::any_of(m_observers.begin(), m_observers.end(), [id = id](const Observer &o) {
                return o.id == id && (!o.hasContext || o.context);
            });
            if (!alive)
                continue;
        }
        (*handler)(notification);
    }
}

} // namespace wf::platform
