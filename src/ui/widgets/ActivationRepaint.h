#pragma once

class QAbstractItemView;
class QEvent;

namespace wf {

/// Whether `event`, reaching `view`'s viewport, is the window's activation or deactivation
/// while nothing the view draws depends on it. An item view repaints its whole viewport for
/// both, and everything lying over it with it (a pane's loading placeholder, the onboarding
/// over the window); our views draw only their selected items differently in an inactive
/// window, so with nothing selected (or, `selectionMatters` false, ever) the repaint shows
/// what is already there. The view then hands the event past QAbstractItemView's handling.
bool activationRepaintsNothing(const QAbstractItemView &view, const QEvent &event, bool selectionMatters = true);

} // namespace wf
