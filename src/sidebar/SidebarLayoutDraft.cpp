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
    visibility.applyLayout(hiddenSections, hiddenItems, placesOrder, tagsOrder);
}

} // namespace wf
