/*
 * Fills the pill's list once, at construction, from the stored names or else from the defaults.
 */
#include "window/PillLayoutStore.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"

namespace wf {

PillLayoutStore::PillLayoutStore(platform::DefaultsStore *defaults, QObject *parent)
    : LayoutListStore(defaults, QLatin1String(kKey), parent)
{
    const std::optional<QStringList> stored = readNames();
    // The test is whether a list was read, not whether it has names, so a stored empty list is not
    // replaced by the defaults.
    m_visibleItems = stored ? itemsNamed(*stored) : defaultItems();
}

PillLayoutStore &PillLayoutStore::shared()
{
    return storeOverSharedDefaults<PillLayoutStore>(&platform::DefaultsStore::shared);
}

QList<PillActionID> PillLayoutStore::defaultItems()
{
    return {PillActionID::newFolderWithSelection, PillActionID::copy, PillActionID::share, PillActionID::moveToTrash};
}

} // namespace wf
