#include "platform/RecordedCalls.h"

#include <QtCore/QMutex>

namespace wf::platform {

namespace {
QMutex g_mutex;
QStringList g_calls;
} // namespace

void RecordedCalls::record(const QString &call)
{
    const QMutexLocker lock(&g_mutex);
    g_calls.append(call);
}

QStringList RecordedCalls::takeForTesting()
{
    const QMutexLocker lock(&g_mutex);
    return std::exchange(g_calls, {});
}

} // namespace wf::platform
