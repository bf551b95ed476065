#include "settings/ActionPillSetting.h"

#include "platform/DefaultsStore.h"

namespace wf {

bool actionPillEnabled()
{
    return platform::DefaultsStore::shared().boolValue(QString::fromLatin1(kShowActionPillKey)).value_or(true);
}

} // namespace wf
