/*
 * Holds one pending settings request for the whole process and signals when a different value,
 * empty included, replaces it.
 */
#include "settings/SettingsRouter.h"

namespace wf {

SettingsRouter &SettingsRouter::shared()
{
    static auto *router = new SettingsRouter;
    return *router;
}

void SettingsRouter::setRequested(std::optional<SettingsSection> section)
{
    if (section == m_requested)
        return;
    m_requested = section;
    Q_EMIT requestedChanged();
}

} // namespace wf
