#include "app/AppDelegate.h"

namespace wf {

namespace {
bool g_relaunched = false;
}

AppDelegate &AppDelegate::shared()
{
    static AppDelegate *delegate = new AppDelegate; // lives as long as the process
    return *delegate;
}

QDateTime AppDelegate::launchDate()
{
    static const QDateTime date = QDateTime::currentDateTimeUtc();
    return date;
}

bool AppDelegate::relaunchedForAppManagement()
{
    return g_relaunched;
}

void AppDelegate::setRelaunchedForAppManagement(bool relaunched)
{
    g_relaunched = relaunched;
}

} // namespace wf
