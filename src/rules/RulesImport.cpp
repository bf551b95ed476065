#include "rules/RulesImport.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/StandInCalls.h"

namespace wf {

WF_DEFINE_LOG(lcRulesImport, "rules")

void importRulesFile(const QUrl &url)
{
    const QString path = platform::displayText(platform::localPathOrEmpty(url));
    platform::StandInCalls::record(QStringLiteral("importRulesFile(%1)").arg(path));
    qCInfo(lcRulesImport).noquote() << "importing rules file" << path;
}

} // namespace wf
