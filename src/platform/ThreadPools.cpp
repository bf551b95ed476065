#include "ThreadPools.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>

#include <algorithm>

namespace wf::platform::ThreadPools {

namespace {
QThreadPool *makePool(const char *name, QThread::Priority priority, int maxThreads)
{
    auto *pool = new QThreadPool;
    pool->setObjectName(QLatin1String(name));
    pool->setThreadPriority(priority);
    pool->setMaxThreadCount(maxThreads);
    pool->setExpiryTimeout(30000);
    return pool;
}
} // namespace

QThreadPool *userInitiated()
{
    static QThreadPool *pool = makePool("userInitiated", QThread::NormalPriority,
                                        qMax(4, QThread::idealThreadCount()));
    return pool;
}

QThreadPool *utility()
{
    // Its work waits on the disk far more than on a processor: a two-core machine still
    // measures four folders at once, as the folder sizes ask.
    static QThreadPool *pool = makePool("utility", QThread::LowPriority, qMax(4, QThread::idealThreadCount()));
    return pool;
}

void finishBeforeExit(std::chrono::milliseconds deadline)
{
    const QDeadlineTimer until(deadline);
    for (QThreadPool *pool : {userInitiated(), utility()})
        pool->waitForDone(int(std::max<qint64>(0, until.remainingTime())));
}

} // namespace wf::platform::ThreadPools
