/*
 * Decides what the folder gear offers and carries out two of its items. place() reduces a URL to
 * three flags, and the rules work on those flags and the terminal setting alone:
 * offersTerminalPanel() feeds gearShown(), and both feed items(), so the gear and its menu agree.
 * The actions hand their result to the window or to a pane slot.
 */
#include "window/FolderActions.h"

#include "window/WindowActions.h"
#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "rules/FolderRulesService.h"
#include "window/PaneSlot.h"
#include "ui/WindowMotion.h"

namespace wf::FolderActions {

Place place(const QUrl &url)
{
    // Positional: the order must match the fields of Place.
    return {isVirtualLocation(url), ICloudStatusService::isCloudLocation(url), isRemoteOrNetworkMount(url)};
}

bool embeddedTerminalOn()
{
    return platform::DefaultsStore::shared().boolValue(QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal")).value_or(false);
}

bool offersTerminalPanel(const Place &place, bool embeddedTerminal)
{
    return !place.isVirtual && !place.isRemote && embeddedTerminal;
}

bool gearShown(const Place &place, bool embeddedTerminal)
{
    if (place.isVirtual)
        return false;
    // A local cloud folder with the setting on still shows the gear, with terminalPanel as its
    // only item.
    return !place.isCloud || offersTerminalPanel(place, embeddedTerminal);
}

QList<Item> items(const Place &place, bool embeddedTerminal)
{
    QList<Item> shown;
    // Virtual places end here, so the tests below need not ask about them.
    if (!gearShown(place, embeddedTerminal))
        return shown;
    if (!place.isCloud)
        shown << Item::organize;
    if (offersTerminalPanel(place, embeddedTerminal))
        shown << Item::terminalPanel;
    // A remote folder that is not in the cloud is left with organize alone.
    if (!place.isCloud && !place.isRemote)
        shown << Item::openInTerminal;
    return shown;
}

PaneSlot *terminalSlot(const WindowActions &app, const BrowserState *pane)
{
    for (PaneSlot *slot : app.panes()) {
        if (slot->browser() == pane)
            return slot;
    }
    // May be null; toggleTerminalPanel() tests for it.
    return app.focusedPane();
}

void organize(WindowActions &app, BrowserState &pane)
{
    const QUrl folder = pane.currentURL();
    WindowActions::OrganizeRequest request;
    request.id = QUuid::createUuid();
    request.items = pane.items();
    request.parent = folder;
    request.state = &pane;
    request.initialTab = FolderRulesService::shared().rulesApplyingTo(folder).isEmpty() ? WindowActions::OrganizeRequest::Tab::organize
                                                                            : WindowActions::OrganizeRequest::Tab::rules;
    app.setPendingOrganize(request);
}

void toggleTerminalPanel(WindowActions &app, const BrowserState &pane)
{
    PaneSlot *slot = terminalSlot(app, &pane);
    if (!slot)
        return;
    // Changes one field of the slot's present dock and sets the whole back, which keeps the
    // others.
    TerminalDock dock = slot->terminal();
    dock.isVisible = !dock.isVisible;
    // Lives to the end of the function, so setTerminal() runs within the scope.
    const WindowMotion::Scope moving;
    slot->setTerminal(dock);
}

} // namespace wf::FolderActions
