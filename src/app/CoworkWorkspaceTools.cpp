#include "app/CoworkToolFamilies.h"


namespace wf {

void installCoworkWorkspaceTools()
{
    // TODO(stand-in): the workspace tools; every one answers that Wrenfold cannot do that yet.
    installCoworkStandIns(CoworkFamily::workspace, "CoworkWorkspaceTools");
}

} // namespace wf
