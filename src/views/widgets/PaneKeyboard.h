#pragma once

class QWidget;

namespace wf {

class AppState;
class BrowserState;

/// Registers `view` (a QWidget implementing PaneFileView) once for the lifetime of the view:
/// when "Wrenfold.paneFocused" names its pane while the view is in a window, the view claims
/// the keyboard on the next turn of the event loop (claimPaneKeyboard() with 10 attempts, forced).
/// GUI thread.
void installPaneFocusObserver(QWidget *view);

/// Gives `view` the keyboard focus, unless the person is typing elsewhere in its window.
/// Without a window yet the claim retries 50 ms later, `attempts` more times. It gives up when
/// the view already has the focus, when its window's active pane is not `state`, or when the
/// current focus widget is not free (isFreeResponder()); with `force`, another file view's
/// focus is taken over. Both are held weakly.
void claimPaneKeyboard(QWidget *view, int attempts, BrowserState *state, bool force);

/// The dynamic property of a widget that walks rows of its own with the keyboard (the
/// sidebar's stop): set true, the widget counts as a control for isFreeResponder().
inline constexpr char kHoldsKeyboardProperty[] = "wf.holdsKeyboard";

/// Whether the focus may be taken from `responder` in `window`: true for none, for the window
/// itself and for widgets of another window; false for text entry, controls (item views
/// included, and widgets holding kHoldsKeyboardProperty) and keyboard-owning views such as
/// the terminal. GUI thread.
bool isFreeResponder(QWidget *responder, QWidget *window);

/// Gives the keyboard to the file view of `app`'s active pane in `window` (the pane the person
/// was in), else, while the pane shows a page or an empty state, to its content
/// (BrowserView::keyboardTarget()); answers whether it did. Whatever closes over the panes (a
/// card of the island, a page, a sheet) hands the focus back this way, so that it never falls to
/// the next pane in the focus chain.
bool focusActivePane(QWidget *window, AppState *app);

/// How many times a claim waited for its view to reach a window, since the process started.
int paneKeyboardClaimRetriesForTesting();

} // namespace wf
