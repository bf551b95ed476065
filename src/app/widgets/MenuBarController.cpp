#include "app/widgets/MenuBarController.h"

#include "platform/StandInCalls.h"

namespace wf {

MenuBarController &MenuBarController::shared()
{
    static MenuBarController instance;
    return instance;
}

void MenuBarController::update()
{
    platform::StandInCalls::record(QStringLiteral("MenuBarController::update()"));
}

} // namespace wf
