#include "rules/widgets/SheetReturnKey.h"

#include "platform/Beep.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QRadioButton>

namespace wf {

SheetReturn sheetReturn(QWidget *sheet, QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!returnKey || (event->modifiers() & ~Qt::KeypadModifier))
        return SheetReturn::other;
    auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    if (!button || !sheet->isAncestorOf(button) || !button->isVisible())
        return SheetReturn::forDefault;
    // A check box, a radio button or a toggle is Space's to change: Return on it is the
    // sheet's default, never a tick a keyboard user did not ask for.
    if (button->isCheckable() || qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return SheetReturn::forDefault;
    if (button->isEnabled())
        button->click();
    else
        platform::beep();
    return SheetReturn::pressedFocused;
}

} // namespace wf
