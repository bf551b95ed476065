#include "settings/CustomizationsLayout.h"

namespace wf::CustomizationsLayout {

bool canReset(const QStringList &visible, const QStringList &defaults)
{
    return visible != defaults;
}

QStringList offered(const QStringList &names, const std::function<bool(const QString &)> &isAvailable)
{
    QStringList kept;
    for (const QString &name : names) {
        if (isAvailable(name))
            kept.append(name);
    }
    return kept;
}

} // namespace wf::CustomizationsLayout
