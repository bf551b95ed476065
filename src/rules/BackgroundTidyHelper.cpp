#include "rules/BackgroundTidyHelper.h"

#include "app/AppDelegate.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TerminationSignals.h"

#include <QtCore/QCoreApplication>

#include <cstdlib>

namespace wf {

WF_DEFINE_LOG(lcTidyAgent, "tidyagent")

void BackgroundTidyHelper::runForever(int &argc, char **argv)
{
    // The launch of the app belongs to the app alone.
    AppDelegate::setBackgroundAgent(true);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Wrenfold"));
    QCoreApplication::setOrganizationName(QLatin1String(platform::kBundleIdentifier));
    platform::handleTerminationSignals([] { QCoreApplication::quit(); });
    qCInfo(lcTidyAgent) << "background tidy agent running";
    QCoreApplication::exec();
    qCInfo(lcTidyAgent) << "background tidy agent stopping";
    platform::DefaultsStore::shared().flush();
    std::exit(0);
}

} // namespace wf
