#pragma once

#include "drawer/DrawerScreens.h"

#include <QtCore/QRect>

#include <functional>
#include <optional>

namespace wf {

namespace platform {
class UndoManager;
}

/// The Drawer's windows as its service drives them: the panel, the button at the screen edge
/// and the hint beside it. The UI installs one at start (DrawerService::installWindows());
/// tests install a recorder. Frames are in screen coordinates, device-independent pixels.
/// GUI thread.
class DrawerWindows
{
public:
    virtual ~DrawerWindows() = default;

    /// Whether windows can be put at a screen edge and kept above others (false on native
    /// Wayland, where the panel is an ordinary window the compositor places, and no button).
    virtual bool canPlaceWindows() const = 0;

    // ---- The panel -----------------------------------------------------------------------------

    /// Gives the panel `frame`, shows it fully visible and taking the mouse, raised, and slides
    /// its content in from `leftEdge` or the right one. With `takesKeyboard` the panel is
    /// made key; without, it shows without taking the keys from the program in front.
    virtual void showPanel(const QRect &frame, bool leftEdge, bool takesKeyboard) = 0;
    /// Takes the mouse again and slides the content out; then runs `completion` unless a newer
    /// slide began meanwhile.
    virtual void slidePanelOut(bool leftEdge, std::function<void()> completion) = 0;
    /// Withdraws the panel and resets its content; only while the Drawer is closed.
    virtual void orderPanelOutIfClosed() = 0;
    /// Moves the panel to `frame` over a short animation, then runs `completion`; at once when
    /// it is already there.
    virtual void animatePanelTo(const QRect &frame, std::function<void()> completion) = 0;
    /// Gives the panel `frame` at once.
    virtual void setPanelFrame(const QRect &frame) = 0;
    /// Fades the content away and lets the pointer through, for a drop on what lies beneath.
    virtual void fadePanelOut() = 0;
    /// Takes the pointer again and fades back in; with `makeKey` the panel takes the keyboard.
    virtual void restorePanel(bool makeKey) = 0;
    /// Gives the panel the keyboard.
    virtual void makePanelKey() = 0;
    /// Whether the panel window exists, is shown, and has the keyboard.
    virtual bool hasPanel() const = 0;
    virtual bool panelHasKeyboard() const = 0;
    /// The panel's frame; none before it exists.
    virtual std::optional<QRect> panelFrame() const = 0;
    /// The panel's undo manager, made with the panel; none before.
    virtual platform::UndoManager *undoManager() const = 0;
    /// Quick Look is about to preview a file of the Drawer: its window is to lie above the panel.
    virtual void previewWillShow() {}
    /// The shared Drawer they serve is about to go, while it still stands (a test makes the
    /// next one): what was made for it goes with it, and the next windows serve the next one.
    virtual void sharedDrawerEnding() {}

    // ---- The button and its hint ---------------------------------------------------------------

    /// Shows the button window at `frame`, above other windows and without taking the focus.
    virtual void showRail(const QRect &frame) = 0;
    /// Withdraws the button window (it is kept for later).
    virtual void hideRail() = 0;
    /// The button window's frame while it shows; none otherwise.
    virtual std::optional<QRect> railFrame() const = 0;
    /// Shows the hint beside the button window's `frame`, towards the screen from `leftEdge`
    /// or the right one.
    virtual void showHint(const QRect &beside, bool leftEdge) = 0;
    virtual void hideHint() = 0;
};

} // namespace wf
