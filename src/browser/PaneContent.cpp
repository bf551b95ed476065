/*
 * Decides what a pane shows by a chain of tests in which the first that holds returns. It goes
 * from special pages through the state of a phone and of the load to the listing, and then picks
 * the message that explains an empty one. The order carries meaning: later tests rely on earlier
 * ones having failed.
 */
#include "browser/PaneContent.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "model/MobileDeviceService.h"
#include "diskspace/DiskSpaceService.h"
#include "model/mail/MailAttachmentsService.h"
#include "model/MountTable.h"
#include "operations/TrashFolders.h"
#include "model/locations/RemoteUrl.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "model/TagsService.h"

namespace wf {

namespace {

bool samePath(const QUrl &url, const QUrl &page)
{
    // Schemes are not compared here, only standardized paths; isLocalPage() demands a file URL as
    // well.
    return standardizedPath(url) == standardizedPath(page);
}

bool isLocalPage(const QUrl &url, const char *path)
{
    return url.isLocalFile() && standardizedPath(url) == QLatin1StringView(path);
}

} // namespace

bool PaneContentChoice::isHomePage(const QUrl &url)
{
    return samePath(url, StartPage::pageURL());
}

bool PaneContentChoice::isFreeUpSpacePage(const QUrl &url)
{
    return samePath(url, DiskSpaceService::pageURL());
}

bool PaneContentChoice::isTrash(const QUrl &url)
{
    return samePath(url, homeTrashURL());
}

bool PaneContentChoice::isPhoneLocation(const QUrl &url)
{
    return url.scheme() == QLatin1StringView(kDeviceScheme) && !url.host().isEmpty();
}

PaneContentChoice PaneContentChoice::choose(BrowserState &state)
{
    const QUrl &url = state.currentURL();
    const bool searching = state.isSearching();
    // A search on Home falls through, so that its results or their absence can show. The Shared
    // and Network pages have no such exception and stay up during a search.
    if (isHomePage(url) && !searching)
        return {PaneContent::startPage};
    if (samePath(url, ShareLinkService::pageURL()))
        return {PaneContent::sharedLinks};
    if (isFreeUpSpacePage(url) && !searching)
        return {PaneContent::freeUpSpace};
    if (ActivityLog::isActivityURL(url) && !searching)
        return {PaneContent::activity};
    if (isNetworkPageLocation(url))
        return {PaneContent::network};
    // A device that is both disconnected and locked shows as disconnected. One that is ready, or
    // not found, goes on to the load tests below.
    if (isPhoneLocation(url)) {
        // Asked afresh on every choice: a phone unplugged meanwhile is simply not found.
        if (const std::optional<MobileDevice> device = MobileDeviceService::shared().device(url.host())) {
            if (!device->isConnected)
                return {PaneContent::deviceDisconnected, device};
            if (device->isLocked)
                return {PaneContent::deviceLocked, device};
        }
    }
    // A load that runs while items are already listed does not count, so a reload need not blank
    // the pane.
    if (state.isLoading() && state.items().isEmpty())
        return {PaneContent::loading};
    // Tested before the listing, so an error shows even when there are still items to display.
    if (state.loadError())
        return {PaneContent::loadError};
    // The filtered items decide here, unlike the loading test above: a folder with ten items that
    // are all filtered out goes on to the messages for an empty pane.
    if (!state.filteredItems().isEmpty())
        return {PaneContent::listing};
    // Before a search's first answer the filtered listing says nothing of what it will find:
    // "No results" would flash for the moment the search takes.
    if (state.awaitsSearchAnswer())
        return {PaneContent::loading};
    if (!state.searchQuery().isEmpty())
        return {PaneContent::noResultsForQuery};
    // The query is empty by now, so this search has filters only. Large files passes on to the
    // location tests, and in an ordinary folder ends at folderEmpty.
    if (searching && !state.isLargeFiles())
        return {PaneContent::noResultsWhileSearching};
    if (TagsService::tagName(url))
        return {PaneContent::tagEmpty};
    if (isLocalPage(url, MailAttachmentsService::kPagePath))
        return {PaneContent::mailAttachmentsEmpty};
    if (isLocalPage(url, kTagsPagePath))
        return {PaneContent::allTagsEmpty};
    if (samePath(url, RecentsCache::pageURL()))
        return {PaneContent::recentsEmpty};
    if (samePath(url, PinnedItemsService::pageURL()))
        return {PaneContent::favoritesEmpty};
    if (isTrash(url))
        return {PaneContent::trashEmpty};
    return {PaneContent::folderEmpty};
}

bool PaneContentChoice::catchesKeys(BrowserState &state)
{
    const QUrl &url = state.currentURL();
    // The search state is not consulted, so these pages answer false even while a search runs on
    // them.
    if (isHomePage(url) || isFreeUpSpacePage(url) || ActivityLog::isActivityURL(url))
        return false;
    return state.loadError() || state.filteredItems().isEmpty();
}

} // namespace wf
