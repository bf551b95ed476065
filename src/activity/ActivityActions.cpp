#include "activity/ActivityActions.h"

#include "platform/Beep.h"

#include <QtCore/QMutex>

namespace wf::ActivityActions {

namespace {

QMutex testingLock;
std::function<Availability(const ActivityEntry &)> &testingAvailability()
{
    static std::function<Availability(const ActivityEntry &)> installed;
    return installed;
}

} // namespace

Availability availability(const ActivityEntry &entry)
{
    std::function<Availability(const ActivityEntry &)> installed;
    {
        const QMutexLocker locked(&testingLock);
        installed = testingAvailability();
    }
    if (installed)
        return installed(entry);
    return Availability::nothingDone;
}

void setAvailabilityForTesting(std::function<Availability(const ActivityEntry &)> availability)
{
    const QMutexLocker locked(&testingLock);
    testingAvailability() = std::move(availability);
}

void reveal(const ActivityEntry &)
{
    platform::beep();
}

int undo(const ActivityEntry &, const QSet<QString> &)
{
    return 0;
}

} // namespace wf::ActivityActions
