#include "window/ToolbarItemLook.h"

#include "activity/ActivityLog.h"
#include "model/locations/VirtualLocations.h"
#include "diskspace/DiskSpaceService.h"
#include "share/ShareLinkService.h"
#include "sidebar/StartPage.h"

namespace wf {

namespace {

/// A command item, first rule that applies: no selection where it needs one; a special page;
/// the Mail Attachments page, where only copying, Quick Look and AirDrop make sense.
bool commandEnabled(ToolbarItemID item, const ToolbarItemLook::Facts &facts)
{
    if (const std::optional<CommandID> id = command(item); id && facts.waitingCommands.contains(*id))
        return false;
    if (needsSelection(item) && facts.selectionCount == 0)
        return false;
    if (facts.specialPage)
        return false;
    if (facts.mailAttachments)
        return item == ToolbarItemID::copy || item == ToolbarItemID::quickLook || item == ToolbarItemID::airDrop;
    return true;
}

} // namespace

bool ToolbarItemLook::isSpecialPage(const QUrl &url)
{
    const QString path = standardizedPath(url);
    for (const QUrl &page : {StartPage::pageURL(), ShareLinkService::pageURL(), DiskSpaceService::pageURL()}) {
        if (path == page.path())
            return true;
    }
    return ActivityLog::isActivityURL(url);
}

void ToolbarItemLook::fillWaiting(Facts &facts, const WindowActions *state)
{
    facts.waitingCommands.clear();
    facts.waitingOffers.clear();
    for (const ToolbarItemID item : allCases<ToolbarItemID>()) {
        if (const std::optional<CommandID> id = command(item); id && !isReady(*id, state))
            facts.waitingCommands.insert(*id);
    }
    for (const Offer offer : {Offer::shelf, Offer::organize}) {
        if (!isReady(offer))
            facts.waitingOffers.insert(offer);
    }
}

ToolbarItemLook ToolbarItemLook::of(ToolbarItemID item, const Facts &facts)
{
    ToolbarItemLook look;
    look.visible = isAvailableOnThisSystem(item);
    switch (item) {
    case ToolbarItemID::sort:
        look.enabled = !facts.specialPage;
        look.toolTip = tr("Sort");
        break;
    case ToolbarItemID::filter:
        look.enabled = !facts.specialPage;
        look.toolTip = tr("Filter");
        break;
    case ToolbarItemID::share:
        look.enabled = facts.selectionCount > 0;
        look.toolTip = tr("Share");
        break;
    case ToolbarItemID::preview:
        look.active = facts.previewShown;
        look.toolTip = facts.previewShown ? tr("Hide Preview") : tr("Show Preview");
        break;
    case ToolbarItemID::split:
        // The layout picker decides its own state and tooltip.
        break;
    case ToolbarItemID::compare:
        look.enabled = !facts.singlePane && facts.canTransferBetweenPanes;
        look.active = facts.comparing;
        look.toolTip = tr("Compare Folders");
        break;
    case ToolbarItemID::shelf:
        look.enabled = !facts.waitingOffers.contains(Offer::shelf);
        look.active = facts.shelfExpanded;
        look.toolTip = tr("Shelf");
        break;
    case ToolbarItemID::organize:
        look.enabled = !facts.virtualOrCloud && !facts.waitingOffers.contains(Offer::organize);
        look.toolTip = facts.ruleCount >= 1 ? tr("This folder keeps itself tidy. See its rules.") : tr("Organize This Folder…");
        break;
    case ToolbarItemID::openTerminal:
        look.visible = !facts.remoteOrNetworkMount;
        look.enabled = !facts.specialPage;
        look.toolTip = tr("Open in Terminal");
        break;
    default:
        look.enabled = commandEnabled(item, facts);
        look.toolTip = title(item);
        break;
    }
    return look;
}

} // namespace wf
