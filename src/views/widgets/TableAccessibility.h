#pragma once

class QTableView;

namespace wf {

/// How a screen reader reads the file tables (the list and each Miller column): a table whose
/// children are laid out as Qt's own tables lay them out (the corner, a row of column headers,
/// then each row led by its row header), so the focus events Qt's view sends name the right
/// cell. Unlike Qt's own cells, a cell reports itself focused only while its table has the
/// keyboard: after Tab has moved on, the window holds one focused object, not two. GUI thread.
namespace TableAccessibility {

/// Installs the interface once; the table calls it when it is made.
void install();

/// The table took the keyboard: focus is announced on its current cell, when it has one.
void focusIn(QTableView *view);

} // namespace TableAccessibility

} // namespace wf
