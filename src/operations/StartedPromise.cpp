#include "operations/StartedPromise.h"

#include "platform/TimeSource.h"

#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtCore/QThread>

#include <QCoro/QCoroFuture>

namespace wf {

/// The one-hour timer of a promise. A QObject only so that a promise landed on another thread
/// can have it stopped and freed on the thread whose event loop runs it.
struct StartedPromise::Backstop : QObject {
    std::unique_ptr<platform::Timer> timer;
};

StartedPromise::StartedPromise() = default;

StartedPromise::~StartedPromise()
{
    // Only a promise nobody waits for any more dies outstanding.
    dispose(std::move(m_backstop));
}

std::shared_ptr<StartedPromise> StartedPromise::start(std::shared_ptr<platform::TimeSource> time)
{
    std::shared_ptr<StartedPromise> promise(new StartedPromise);
    auto backstop = std::make_unique<Backstop>();
    backstop->timer = time->makeTimer();
    // A source that never writes its file must not hold its drop for ever.
    backstop->timer->start(kGiveUpAfter, [weak = std::weak_ptr(promise)] {
        if (const std::shared_ptr<StartedPromise> outstanding = weak.lock())
            outstanding->finish({});
    });
    promise->m_backstop = std::move(backstop);
    return promise;
}

void StartedPromise::dispose(std::unique_ptr<Backstop> backstop)
{
    if (!backstop)
        return;
    if (backstop->thread() == QThread::currentThread())
        return; // freed here, timer and all
    // The timer belongs to its thread: it is stopped there, on that thread's next turn.
    Backstop *raw = backstop.release();
    QMetaObject::invokeMethod(raw, [raw] { delete raw; }, Qt::QueuedConnection);
}

void StartedPromise::finish(const QList<QUrl> &urls)
{
    std::vector<std::function<void(const QList<QUrl> &)>> waiters;
    std::unique_ptr<Backstop> backstop;
    {
        const std::lock_guard locker(m_lock);
        if (m_landed)
            return;
        m_landed = urls;
        waiters.swap(m_waiters);
        backstop = std::move(m_backstop);
    }
    dispose(std::move(backstop));
    for (const auto &waiter : waiters)
        waiter(urls);
}

void StartedPromise::whenLanded(std::function<void(const QList<QUrl> &)> waiter)
{
    std::optional<QList<QUrl>> landed;
    {
        const std::lock_guard locker(m_lock);
        if (!m_landed) {
            m_waiters.push_back(std::move(waiter));
            return;
        }
        landed = m_landed;
    }
    waiter(*landed);
}

QCoro::Task<QList<QUrl>> StartedPromise::urls()
{
    const std::shared_ptr<StartedPromise> self = shared_from_this();
    auto promise = std::make_shared<QPromise<QList<QUrl>>>();
    promise->start();
    QFuture<QList<QUrl>> landing = promise->future();
    self->whenLanded([promise](const QList<QUrl> &files) {
        promise->addResult(files);
        promise->finish();
    });
    QList<QUrl> files = co_await landing;
    co_return files;
}

std::optional<QList<QUrl>> StartedPromise::landed() const
{
    const std::lock_guard locker(m_lock);
    return m_landed;
}

QFuture<QList<QUrl>> joinLandedPromises(const StartedPromises &promises)
{
    struct Join {
        std::mutex lock;
        QList<QUrl> joined;
        qsizetype outstanding = 0;
        QPromise<QList<QUrl>> done;
    };
    auto join = std::make_shared<Join>();
    join->done.start();
    QFuture<QList<QUrl>> joined = join->done.future();
    if (promises.isEmpty()) {
        join->done.addResult(QList<QUrl>());
        join->done.finish();
        return joined;
    }
    join->outstanding = promises.size();
    for (const std::shared_ptr<StartedPromise> &promise : promises) {
        promise->whenLanded([join](const QList<QUrl> &urls) {
            QList<QUrl> all;
            {
                // Appended as they land: the join keeps the order of landing.
                const std::lock_guard locker(join->lock);
                join->joined += urls;
                if (--join->outstanding > 0)
                    return;
                all = join->joined;
            }
            join->done.addResult(all);
            join->done.finish();
        });
    }
    return joined;
}

} // namespace wf
