#pragma once

class QAbstractItemView;
class QWidget;

namespace wf {

/// Makes assistive tools read every widget of the class `className` (its meta-object name,
/// "wf::ShelfRow") as a selectable list item, selected while `isSelected` answers true; its
/// name and description are the widget's accessible ones. The first call for a class wins.
/// GUI thread.
void installListItemAccessibility(const char *className, bool (*isSelected)(const QWidget *widget));

/// Keeps a view's current row only while the view has the keyboard, and makes the same row
/// current again when the keyboard comes back. Assistive tools take Qt's current row for the
/// focused object whether or not its view has the keyboard; without this, once Tab has moved
/// on, the window would hold two focused objects. The selection is left as it is. A menu that
/// opens over the view keeps the row. GUI thread.
void keepCurrentRowWhileFocused(QAbstractItemView *view);

} // namespace wf
