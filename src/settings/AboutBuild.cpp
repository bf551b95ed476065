#include "settings/AboutBuild.h"

#include "settings/AboutBuild.generated.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSysInfo>

namespace wf {

AboutBuild AboutBuild::current()
{
    return {QCoreApplication::applicationVersion(), QStringLiteral(WF_BUILD_NUMBER).trimmed(),
            QSysInfo::buildCpuArchitecture(), QStringLiteral(WF_LICENSE_NAME).trimmed()};
}

QString AboutBuild::shortVersion() const
{
    return version.isEmpty() ? QStringLiteral("0.1.0") : version;
}

QString AboutBuild::versionLine() const
{
    const QString number = build.isEmpty() ? QStringLiteral("1") : build;
    QString line = QStringLiteral("Version %1 (build %2)").arg(shortVersion(), number);
    if (!architecture.isEmpty())
        line += QStringLiteral(" · ") + architecture;
    return line;
}

} // namespace wf
