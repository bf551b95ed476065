#pragma once

class QListView;

namespace wf {

/// Makes a screen reader read `view` (a one-column list) as a list of its rows, named by each
/// row's accessible text (its display text when it has none), in which exactly one object is
/// focused while the list has the keyboard: its current row, or the list itself while no row is
/// current. Qt's own list reports the list and its current row focused at once. The list keeps
/// a table interface, so a row can be selected through it. Call before anything asks for the
/// view's interface. GUI thread.
void readListAsRows(QListView *view);

} // namespace wf
