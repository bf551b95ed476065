#include "app/CoworkToolFamilies.h"

#include "platform/StandInCalls.h"

namespace wf {

void installCoworkTools()
{
    installCoworkViewTools();
    installCoworkFileTools();
    installCoworkWorkspaceTools();
    installCoworkRuleTools();
    installCoworkServerTools();
    installCoworkLinkTools();
}

void installCoworkStandIns(CoworkFamily family, const char *familyName)
{
    for (const CoworkToolSpec &tool : CoworkTools::table()) {
        if (tool.family != family)
            continue;
        const QString name = QLatin1StringView(tool.name);
        const QString call = QLatin1StringView(familyName) + QStringLiteral("::") + name;
        const CoworkError notYet{QStringLiteral("Wrenfold cannot do that yet.")};
        if (tool.changes) {
            CoworkTools::install(
                name,
                [call, notYet](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkExpected<CoworkChange>> {
                    platform::StandInCalls::record(call);
                    co_return std::unexpected(notYet);
                },
                [](CoworkChange, CoworkCall) -> QCoro::Task<CoworkResult> {
                    co_return std::unexpected(CoworkError{QStringLiteral("Wrenfold cannot do that yet.")});
                });
        } else {
            CoworkTools::install(name, [call, notYet](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkResult> {
                platform::StandInCalls::record(call);
                co_return std::unexpected(notYet);
            });
        }
    }
}

} // namespace wf
