#include "sidebar/SidebarColumnRules.h"

#include "model/MountTable.h"
#include "sidebar/SidebarOrderStore.h"

namespace wf {

QStringList sidebarSectionIDs(const QList<SidebarSection> &visibleSections, bool browseVisible, const QStringList &storedOrder)
{
    QStringList present;
    for (const SidebarSection &section : visibleSections) {
        if (!section.items.isEmpty() && !present.contains(section.id))
            present << section.id;
    }
    if (browseVisible)
        present << QStringLiteral("browse");
    return SidebarOrderStore::arrangeSectionIDs(present, storedOrder);
}

bool isActiveSidebarItem(const SidebarItem &item, const std::optional<QString> &selectedID, const QUrl &location)
{
    if (selectedID)
        return *selectedID == item.id;
    if (item.url == location)
        return true;
    return item.url == networkPageURL() && isNetworkPageLocation(location);
}

bool isStaleSidebarSelection(const std::optional<QString> &selectedID, const QList<SidebarItem> &shownItems, const QUrl &location)
{
    if (!selectedID)
        return false;
    const auto found = std::find_if(shownItems.cbegin(), shownItems.cend(),
                                    [&selectedID](const SidebarItem &item) { return item.id == *selectedID; });
    return found != shownItems.cend() && found->url != location;
}

SidebarFadeBands sidebarFadeBands(double topBar, double foot)
{
    constexpr double kUnder = 28, kFade = 34;
    return {std::max(0.0, topBar - kUnder), topBar > 0 ? kFade : 0.0, foot > 0 ? kFade : 0.0, std::max(0.0, foot - kUnder)};
}

SidebarFadeBands clearedUnderFootControl(SidebarFadeBands bands, double covered, double clear)
{
    bands.bottomHidden = std::max(bands.bottomHidden, covered);
    bands.bottomFade = std::min(bands.bottomFade, std::max(0.0, clear - bands.bottomHidden));
    return bands;
}

} // namespace wf
