#pragma once

#include <QtGui/QAccessible>

class QWidget;

namespace wf {

/// Makes assistive tools see the shared controls as the design has them: a capsule segment
/// as a button whose value is its badge count, a collapsible section's header as one button
/// with the section's label whose press toggles it, a divider as a separator; a scroll area's
/// viewport never reports the focus its scroll area holds. Installed once;
/// the controls call it when they are made. GUI thread.
void installControlAccessibility();

/// Makes assistive tools read `widget` in `role` (a holder they would take for a filler, say),
/// also when they asked for it before. A checkable button keeps its checked state and press.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

} // namespace wf
