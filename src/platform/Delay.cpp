#include "Delay.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

namespace wf::platform {

QCoro::Task<> delay(std::shared_ptr<TimeSource> time, std::chrono::nanoseconds duration)
{
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    promise.start();
    const std::unique_ptr<Timer> timer = time->makeTimer();
    timer->start(duration, [&promise] { promise.finish(); });
    co_await done;
}

} // namespace wf::platform
