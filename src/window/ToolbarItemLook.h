#pragma once

#include "window/CommandReadiness.h"
#include "window/ToolbarItemID.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// How a toolbar item's button shows for a pane: whether it takes room at all, whether it is
/// enabled or shown active, and its tooltip. One pure function of the item and the facts it
/// depends on, so that tests ask it as a table; the split item's picker decides its own state
/// and is only placed. Pure.
class ToolbarItemLook
{
    Q_DECLARE_TR_FUNCTIONS(ToolbarUtilityIcon)
public:
    /// What the looks depend on.
    struct Facts {
        bool specialPage = false;      ///< isSpecialPage() of the location
        bool mailAttachments = false;  ///< the Mail Attachments page
        bool remoteOrNetworkMount = false; ///< a server, a device, a network mount
        bool virtualOrCloud = false;   ///< a page of the app's own or a synced cloud folder
        int selectionCount = 0;
        bool previewShown = false;
        bool singlePane = true;
        bool canTransferBetweenPanes = false;
        bool comparing = false;
        bool shelfExpanded = false;
        int ruleCount = 0;             ///< folder rules that apply here
        /// The items' commands and offers that wait for a feature now (missingFeature()):
        /// greyed, whatever else holds.
        QSet<CommandID> waitingCommands;
        QSet<Offer> waitingOffers;
    };

    bool visible = true;
    bool enabled = true;
    bool active = false;
    QString toolTip;

    static ToolbarItemLook of(ToolbarItemID item, const Facts &facts);

    /// The commands of the toolbar's items and the Shelf and Organize offers that
    /// missingFeature() holds back in the window `state`, for Facts. GUI thread.
    static void fillWaiting(Facts &facts, const WindowActions *state);

    /// Home, Shared and Free Up Space (their exact paths), or the Activity page and anything
    /// under it: where sort, filter, the terminal and the commands do not apply.
    static bool isSpecialPage(const QUrl &url);
};

} // namespace wf
