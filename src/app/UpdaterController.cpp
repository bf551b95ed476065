#include "app/UpdaterController.h"

namespace wf {

UpdaterController &UpdaterController::shared()
{
    static UpdaterController controller;
    return controller;
}

void UpdaterController::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
}

} // namespace wf
