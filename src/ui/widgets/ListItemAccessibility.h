#pragma once

class QWidget;

namespace wf {

/// Makes assistive tools read every widget of the class `className` (its meta-object name,
/// "wf::ShelfRow") as a selectable list item, selected while `isSelected` answers true; its
/// name and description are the widget's accessible ones. The first call for a class wins.
/// GUI thread.
void installListItemAccessibility(const char *className, bool (*isSelected)(const QWidget *widget));

} // namespace wf
