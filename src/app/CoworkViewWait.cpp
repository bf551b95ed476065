/*
 * Suspends on a promise that either a passing re-check or the timer finishes, whichever comes
 * first; the caller is not told which.
 */
#include "app/CoworkViewWait.h"

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPromise>

#include <QCoro/QCoroFuture>

namespace wf {

QCoro::Task<> coworkAwait(std::function<bool()> ready, std::function<void(QObject *context, std::function<void()> check)> watch,
                          std::shared_ptr<platform::TimeSource> time, std::chrono::nanoseconds cap)
{
    if (ready())
        co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Both a signal and the timer can get here, so only the first one finishes the promise and
    // later ones do nothing.
    const auto settle = [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    };
    // Owns the connections: they end with this wait.
    QObject watches;
    watch(&watches, [ready, settle] {
        if (ready())
            settle();
    });
    const std::unique_ptr<platform::Timer> timer = time->makeTimer();
    timer->start(cap, settle);
    QFuture<void> done = promise->future();
    co_await done;
}

} // namespace wf
