#include "window/CommandReadiness.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "browser/EjectableVolume.h"
#include "browser/InspectorBridge.h"
#include "model/MountTable.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/TrashLocations.h"
#include "model/locations/VirtualLocations.h"
#include "platform/WindowSystem.h"
#include "window/WindowActions.h"

#include <QtCore/QSet>

namespace wf {

namespace {

QSet<CommandID> &builtCommands()
{
    static QSet<CommandID> commands;
    return commands;
}

QSet<Offer> &builtOffers()
{
    static QSet<Offer> offers;
    return offers;
}

/// Whether the pane shows one folder of its own that new or pasted items can go into: not a
/// page (the start page, Recents, Favorites, tags, Network, Activity, Links You Sent, Free Up
/// Space), not the Trash, not a search's results from all over.
bool holdsAFolder(const BrowserState *pane)
{
    if (!pane || pane->isSearching())
        return false;
    const QUrl &url = pane->currentURL();
    if (isInAppRemote(url))
        return true;
    if (isVirtualLocation(url) || isNetworkPageLocation(url))
        return false;
    return !isTrashFolder(url) && !isInsideTrash(url);
}

} // namespace

void setBuiltForTesting(CommandID command, bool built)
{
    built ? void(builtCommands().insert(command)) : void(builtCommands().remove(command));
}

void setBuiltForTesting(Offer offer, bool built)
{
    built ? void(builtOffers().insert(offer)) : void(builtOffers().remove(offer));
}

std::optional<QString> missingFeature(CommandID command, const WindowActions *state)
{
    if (builtCommands().contains(command))
        return std::nullopt;
    const BrowserState *pane = state ? state->activeBrowser() : nullptr;
    switch (command) {
    case CommandID::quickLook:
        if (!InspectorBridge::hasQuickLookPresenter())
            return QStringLiteral("the Quick Look panel");
        return std::nullopt;
    case CommandID::getInfo:
        // The Activity page's Get Info shows its own detail panel.
        if (!InspectorBridge::hasPropertiesPresenter() && !(pane && ActivityLog::isActivityURL(pane->currentURL())))
            return QStringLiteral("the Get Info window");
        return std::nullopt;
    case CommandID::eject:
        // Built; only a removable volume can go.
        if (!pane || !ejectableVolume(pane->currentURL()))
            return QStringLiteral("a removable volume at the location");
        return std::nullopt;
    case CommandID::extract:
        if (!ArchiveService::canStartExtracting())
            return QStringLiteral("extracting (the archive reader)");
        return std::nullopt;
    case CommandID::compress:
        if (!ArchiveService::canStartCompressing())
            return QStringLiteral("compressing (the archive writer)");
        return std::nullopt;
    case CommandID::goICloudDrive:
        if (!ICloudStatusService::showsICloudDrive() || ICloudStatusService::iCloudDriveRootPath().isEmpty())
            return QStringLiteral("a synced cloud folder");
        return std::nullopt;
    case CommandID::newFolder:
    case CommandID::newFile:
    case CommandID::newFolderWithSelection:
    case CommandID::paste:
    case CommandID::moveHere:
        // Without a window the asker acts on a pane of its own, which knows its folder.
        if (state && !holdsAFolder(pane))
            return QStringLiteral("a folder of its own at the location");
        return std::nullopt;
    case CommandID::togglePreview:
        // Nothing to show it in without a pane.
        if (!pane)
            return QStringLiteral("a pane");
        return std::nullopt;
    case CommandID::toggleDrawerButton:
        // Native Wayland lets no program put a window at a screen edge.
        if (!platform::canPlaceWindows())
            return QStringLiteral("the Drawer's button (it needs X11)");
        return std::nullopt;
    // Linux has neither: these stay disabled for good.
    case CommandID::airDrop: return QStringLiteral("nearby sharing (no Linux counterpart)");
    case CommandID::goUtilities: return QStringLiteral("a Utilities folder (no Linux counterpart)");
    default:
        return std::nullopt;
    }
}

bool isReady(CommandID command, const WindowActions *state)
{
    return !missingFeature(command, state);
}

std::optional<QString> missingFeature(Offer offer)
{
    if (builtOffers().contains(offer))
        return std::nullopt;
    switch (offer) {
    case Offer::organize: return std::nullopt; // built
    case Offer::shelf: return std::nullopt;    // built
    }
    return std::nullopt;
}

bool isReady(Offer offer)
{
    return !missingFeature(offer);
}

std::optional<QString> missingSettingsWindow()
{
    return std::nullopt;
}

} // namespace wf
