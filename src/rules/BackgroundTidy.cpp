#include "rules/BackgroundTidy.h"

#include "platform/Paths.h"
#include "platform/StandInCalls.h"

#include <QtCore/QList>

#include <utility>

namespace wf {

namespace {
QList<std::pair<QString, BackgroundTidy::Handler>> &handlers()
{
    static QList<std::pair<QString, BackgroundTidy::Handler>> list;
    return list;
}
} // namespace

QString BackgroundTidy::rulesChangedNotice()
{
    return QLatin1String(platform::kBundleIdentifier) + QStringLiteral(".folderRules.rules");
}

QString BackgroundTidy::historyChangedNotice()
{
    return QLatin1String(platform::kBundleIdentifier) + QStringLiteral(".folderRules.history");
}

void BackgroundTidy::observe(const QString &name, Handler handler)
{
    platform::StandInCalls::record(QStringLiteral("BackgroundTidy::observe(%1)").arg(name));
    handlers().append({name, std::move(handler)});
}

void BackgroundTidy::updateRegistration()
{
    platform::StandInCalls::record(QStringLiteral("BackgroundTidy::updateRegistration()"));
}

void BackgroundTidy::postForTesting(const QString &name, bool postedByThisProcess)
{
    const auto list = handlers(); // a handler may observe again
    for (const auto &[observed, handler] : list) {
        if (observed == name)
            handler(postedByThisProcess);
    }
}

void BackgroundTidy::resetForTesting()
{
    handlers().clear();
}

} // namespace wf
