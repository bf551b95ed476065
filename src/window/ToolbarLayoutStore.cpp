#include "window/ToolbarLayoutStore.h"

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"

namespace wf {

namespace {

const QString kMergedKeyString = QLatin1String(ToolbarLayoutStore::kHeaderActionsMergedKey);

} // namespace

ToolbarLayoutStore::ToolbarLayoutStore(platform::DefaultsStore *defaults, QObject *parent)
    : LayoutListStore(defaults, QLatin1String(kKey), parent)
{
    m_visibleItems = defaultItems();
    if (!m_defaults)
        return;
    const std::optional<QStringList> stored = readNames();
    if (!stored) {
        m_defaults->setBool(kMergedKeyString, true);
        return;
    }
    m_visibleItems = itemsNamed(*stored);
    if (m_defaults->boolValue(kMergedKeyString) == true)
        return;
    // Lists stored before New Folder, New File, Share and Organize moved from the pane header
    // into the toolbar would otherwise lose them.
    QList<ToolbarItemID> merged;
    for (const ToolbarItemID action : headerActions()) {
        if (!m_visibleItems.contains(action))
            merged.append(action);
    }
    m_visibleItems = merged + m_visibleItems;
    writeNames(visibleItemNames());
    m_defaults->setBool(kMergedKeyString, true);
}

ToolbarLayoutStore &ToolbarLayoutStore::shared()
{
    return storeOverSharedDefaults<ToolbarLayoutStore>(&platform::DefaultsStore::shared);
}

QList<ToolbarItemID> ToolbarLayoutStore::headerActions()
{
    return {ToolbarItemID::newFolder, ToolbarItemID::newFile, ToolbarItemID::share, ToolbarItemID::organize};
}

QList<ToolbarItemID> ToolbarLayoutStore::defaultItems()
{
    return headerActions() << ToolbarItemID::preview;
}

void ToolbarLayoutStore::setItems(const QList<ToolbarItemID> &items)
{
    const QList<ToolbarItemID> before = m_visibleItems;
    setVisibleItems(items);
    if (m_visibleItems != before)
        save();
}

} // namespace wf
