/*
 * Connects a pane to Quick Look through callbacks, so the coordinator can query the selection and
 * watch it change.
 */
#include "browser/QuickLookFollowing.h"

#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"

namespace wf {

QuickLookCoordinator::FollowedPane quickLookFollowedPane(BrowserState *state)
{
    QuickLookCoordinator::FollowedPane pane;
    pane.pane = state;
    // The callbacks may outlive the pane, so they capture a weak pointer: afterwards the selection
    // reads as empty and watching yields an unconnected handle.
    QPointer<BrowserState> guarded(state);
    pane.selectedURLs = [guarded] { return guarded ? FileItem::urls(guarded->selectedItems()) : QList<QUrl>(); };
    pane.watchSelection = [guarded](QObject *context, std::function<void()> changed) {
        if (!guarded)
            return QMetaObject::Connection();
        // The connection also ends when `context` is destroyed.
        return QObject::connect(guarded.data(), &BrowserState::selectionChanged, context, [changed] { changed(); });
    };
    return pane;
}

void installQuickLookBridge()
{
    InspectorBridge::setQuickLookPresenter([](const QList<QUrl> &urls, BrowserState *following) {
        if (following)
            QuickLookCoordinator::shared().show(urls, quickLookFollowedPane(following));
        else
            QuickLookCoordinator::shared().show(urls);
    });
}

} // namespace wf
