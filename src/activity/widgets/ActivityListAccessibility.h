#pragma once

namespace wf {

class ActivityListView;

/// How a screen reader reads the Activity page's list: as the "Activity" list whose children,
/// in order, are its items (list items named by their text; an unfolded row's detail named by
/// what it lists and holding its files), each row holding its painted buttons (Show, Retry,
/// Undo, Undo All) as buttons whose press is their click, a row that folds expandable with a
/// Toggle action. Children are made when asked for and kept until the list is built again.
/// GUI thread.
namespace ActivityListAccessibility {

/// Installs the interfaces once; the list calls it when it is made.
void install();
/// The list was built again: the children made so far go, and a reset is announced.
void reset(ActivityListView *view);
/// The selected row moved (the keys move it, not the list's current index): focus is
/// announced on its child while the list has the keyboard.
void selectionMoved(ActivityListView *view);

} // namespace ActivityListAccessibility

} // namespace wf
