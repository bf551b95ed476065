#include "platform/StandInCalls.h"

#include <QtCore/QMutex>

namespace wf::platform {

namespace {
QMutex g_mutex;
QStringList g_calls;
} // namespace

void StandInCalls::record(const QString &call)
{
    const QMutexLocker lock(&g_mutex);
    g_calls.append(call);
}

QStringList StandInCalls::takeForTesting()
{
    const QMutexLocker lock(&g_mutex);
    return std::exchange(g_calls, {});
}

} // namespace wf::platform
