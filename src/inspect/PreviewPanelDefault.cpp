/*
 * Settles the side preview's starting state from traces of earlier use, and records that it has
 * done so.
 */
#include "inspect/PreviewPanelDefault.h"

#include "platform/DefaultsStore.h"

namespace wf {

void decidePreviewPanelDefault(platform::DefaultsStore &defaults)
{
    const QString decidedKey = QStringLiteral("Wrenfold.settings.showPreviewPanel.defaultDecided.v1");
    if (defaults.boolValue(decidedKey).value_or(false))
        return;
    // Recorded before the other checks, so a new person is marked too. Otherwise, once they
    // finished onboarding, the next call would take them for an earlier user and switch the
    // preview on.
    defaults.setBool(decidedKey, true);
    const QString showKey = QStringLiteral("Wrenfold.settings.showPreviewPanel");
    if (defaults.contains(showKey))
        return;
    const bool onboarded = defaults.boolValue(QStringLiteral("onboarding.completed.v1")).value_or(false);
    const bool hadSession = defaults.dataValue(QStringLiteral("Wrenfold.tabSession.v1")).has_value();
    if (onboarded || hadSession)
        defaults.setBool(showKey, true);
}

} // namespace wf
