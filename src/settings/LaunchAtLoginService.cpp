/*
 * Turns the app's login entry on or off and reports its state by handing platform::AutostartEntry
 * one file name and one marker. Writing, removal and the status query must use the same pair,
 * which ties a later call to the entry an earlier one wrote.
 */
#include "settings/LaunchAtLoginService.h"

#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

namespace wf {

WF_DEFINE_LOG(lcLaunchAtLogin, "settings")

namespace LaunchAtLoginService {

QString entryName()
{
    return QLatin1String(platform::kBundleIdentifier) + QStringLiteral(".desktop");
}

platform::AutostartEntry::Fields entryFields(const QString &executable)
{
    platform::AutostartEntry::Fields fields;
    fields.name = QStringLiteral("Wrenfold");
    fields.comment = QStringLiteral("Opens Wrenfold when you sign in");
    fields.program = executable;
    fields.icon = QLatin1String(platform::kBundleIdentifier);
    fields.marker = QLatin1String(kMarker);
    return fields;
}

void setEnabled(bool enabled)
{
    QString reason;
    // The path is taken at the moment of the call, so an entry keeps the path the executable had
    // then until setEnabled(true) runs again.
    const bool done = enabled ? platform::AutostartEntry::write(entryName(), entryFields(QCoreApplication::applicationFilePath()), &reason)
                              : platform::AutostartEntry::remove(entryName(), QLatin1String(kMarker), &reason);
    if (done)
        return;
    // The line is one argument, so a "%" in the reason stays as it is.
    const QString line = QStringLiteral("LaunchAtLoginService: ") + (enabled ? QStringLiteral("register") : QStringLiteral("unregister"))
                         + QStringLiteral(" failed: ") + reason;
    qCWarning(lcLaunchAtLogin).noquote() << line;
}

platform::AutostartEntry::Status status()
{
    return platform::AutostartEntry::status(entryName(), QLatin1String(kMarker));
}

} // namespace LaunchAtLoginService

} // namespace wf
