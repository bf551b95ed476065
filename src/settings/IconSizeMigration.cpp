#include "settings/IconSizeMigration.h"

#include "platform/DefaultsStore.h"

namespace wf {

void migrateIconSizeSetting(platform::DefaultsStore &defaults)
{
    const QString scaleKey = QStringLiteral("Wrenfold.settings.iconScale");
    if (defaults.contains(scaleKey))
        return;
    const std::optional<QString> size = defaults.stringValue(QStringLiteral("Wrenfold.settings.iconSize"));
    if (!size)
        return;
    if (*size == u"small")
        defaults.setDouble(scaleKey, 48.0);
    else if (*size == u"medium")
        defaults.setDouble(scaleKey, 72.0);
    else if (*size == u"large")
        defaults.setDouble(scaleKey, 112.0);
}

} // namespace wf
