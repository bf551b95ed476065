#include "app/UpdaterController.h"

namespace wf {

UpdaterController &UpdaterController::shared()
{
    static UpdaterController controller;
    return controller;
}

void UpdaterController::checkForUpdates()
{
    // Nothing can start a check until the updater exists; canCheckForUpdates() says so.
}

} // namespace wf
