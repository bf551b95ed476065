#include "operations/DockProgress.h"

#include "platform/StandInCalls.h"

namespace wf {

DockProgress &DockProgress::shared()
{
    static DockProgress instance;
    return instance;
}

void DockProgress::update()
{
    platform::StandInCalls::record(QStringLiteral("DockProgress::update()"));
}

} // namespace wf
