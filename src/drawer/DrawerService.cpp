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

void DrawerService::open(QScreen *screen)
{
    platform::StandInCalls::record(screen ? QStringLiteral("DrawerService::open(screen)") : QStringLiteral("DrawerService::open()"));
    if (m_isOpen)
        return;
    m_isOpen = true;
    Q_EMIT isOpenChanged(true);
}

void DrawerService::close()
{
    platform::StandInCalls::record(QStringLiteral("DrawerService::close()"));
    if (!m_isOpen)
        return;
    m_isOpen = false;
    Q_EMIT isOpenChanged(false);
}

} // namespace wf
