#include "settings/FolderHandler.h"

#include "platform/StandInCalls.h"

namespace wf {

FolderHandler &FolderHandler::shared()
{
    static FolderHandler instance;
    return instance;
}

void FolderHandler::restoreAtLaunch()
{
    platform::StandInCalls::record(QStringLiteral("FolderHandler::restoreAtLaunch()"));
}

} // namespace wf
