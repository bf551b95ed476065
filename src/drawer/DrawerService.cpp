#include "drawer/DrawerService.h"

#include "platform/DefaultsStore.h"
#include "platform/StandInCalls.h"

namespace wf {

namespace {
const QString kShowsRailKey = QStringLiteral("Wrenfold.settings.drawer.showsRail");
} // namespace

DrawerService &DrawerService::shared()
{
    static DrawerService *service = new DrawerService;
    return *service;
}

bool DrawerService::showsRail() const
{
    return platform::DefaultsStore::shared().boolValue(kShowsRailKey).value_or(false);
}

void DrawerService::toggleRail()
{
    const bool shows = !showsRail();
    platform::DefaultsStore::shared().setBool(kShowsRailKey, shows);
    Q_EMIT showsRailChanged(shows);
}

void DrawerService::start()
{
    platform::StandInCalls::record(QStringLiteral("DrawerService::start()"));
}

} // namespace wf
