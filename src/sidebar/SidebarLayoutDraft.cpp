#include "sidebar/SidebarLayoutDraft.h"

#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarVisibilityStore.h"

namespace wf {

SidebarLayoutDraft::SidebarLayoutDraft(const SidebarVisibilityStore &visibility, const SidebarOrderStore &order,
                                       const PinnedItemsService &pinned)
    : SidebarLayoutSnapshot{order.order(),           visibility.hiddenSections(), visibility.hiddenItems(),
                            visibility.placesOrder(), visibility.tagsOrder(),      pinned.items()}
    , original(snapshot())
{
}

void SidebarLayoutDraft::commit(SidebarVisibilityStore &visibility, SidebarOrderStore &order,
                                PinnedItemsService &pinned) const
{
    if (snapshot() == original)
        return;
    if (pins != original.pins)
        pinned.setItems(pins);
    if (sectionOrder != original.sectionOrder)
        order.setOrder(sectionOrder);
    // TODO(stand-in): the draft's own wanted values of the settings-backed sections; until the
    // editor can change them the commit keeps them as they are.
    QMap<QString, bool> settingsBacked;
    for (const SidebarVisibilityStore::SettingsBackedSection &section : SidebarVisibilityStore::settingsBackedSections())
        settingsBacked.insert(QLatin1String(section.id), visibility.isSectionVisible(QLatin1String(section.id)));
    visibility.applyLayout(hiddenSections, hiddenItems, placesOrder, tagsOrder, settingsBacked);
}

} // namespace wf
