#include "rules/FolderRulesHistory.h"

#include "platform/StandInCalls.h"

namespace wf {

FolderRulesHistory &FolderRulesHistory::shared()
{
    static FolderRulesHistory instance;
    return instance;
}

void FolderRulesHistory::reload()
{
    platform::StandInCalls::record(QStringLiteral("FolderRulesHistory::reload()"));
}

} // namespace wf
