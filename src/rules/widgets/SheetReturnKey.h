#pragma once

class QKeyEvent;
class QWidget;

namespace wf {

/// What Return or Enter means in a sheet of the rules area, as the desktop has it: a focused
/// push button of the sheet is pressed; otherwise (no button focused, or a check box, radio
/// button or toggle, which Space changes) the sheet's default action runs.
enum class SheetReturn {
    other,          ///< not a plain Return or Enter: the sheet handles the key as it would
    pressedFocused, ///< the focused button was pressed (or refused, when disabled)
    forDefault,     ///< no button has the focus: the default action's
};

/// Reads a key press a sheet received and, for Return on a focused push button of `sheet`,
/// presses it (a disabled one refuses with a beep). GUI thread.
SheetReturn sheetReturn(QWidget *sheet, QKeyEvent *event);

} // namespace wf
