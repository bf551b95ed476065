/*
 * Finds the widget with the keyboard focus in the active window and lets it take a command before
 * the file views do. A KeyboardOwningView may take any command, while text fields are offered just
 * the five that editOf() translates. Both entry points return true when the command has been dealt
 * with, and the caller must then stop.
 */
#include "app/widgets/FirstResponder.h"

#include "app/KeyboardOwningView.h"

#include <QtGui/QTextCursor>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace wf {

namespace {

enum class Edit { cut, copy, paste, selectAll, deleteBackward };

std::optional<Edit> editOf(CommandID command)
{
    switch (command) {
    case CommandID::cut: return Edit::cut;
    case CommandID::copy: return Edit::copy;
    case CommandID::paste: return Edit::paste;
    case CommandID::selectAll: return Edit::selectAll;
    // The same command that trashes files in a file view deletes backward in a text field.
    case CommandID::moveToTrash: return Edit::deleteBackward;
    default: return std::nullopt;
    }
}

// QLineEdit, QTextEdit and QPlainTextEdit share these members without a common base that has
// them. Changes to a read-only field are left out; the field still owns the chord.
template<typename Field>
void perform(Field &field, Edit edit)
{
    // A read-only field leaves paste and delete undone, yet forwardToFirstResponder() still
    // returns true, so the command never reaches the files behind it.
    const bool writable = !field.isReadOnly();
    switch (edit) {
    case Edit::cut:
        if (writable)
            field.cut();
        else
            field.copy();
        break;
    case Edit::copy: field.copy(); break;
    case Edit::paste:
        if (writable)
            field.paste();
        break;
    case Edit::selectAll: field.selectAll(); break;
    case Edit::deleteBackward:
        if (!writable)
            break;
        // Decided at compile time, since QLineEdit has no textCursor() and the two editors have no
        // backspace().
        if constexpr (std::is_same_v<Field, QLineEdit>) {
            field.backspace();
        } else {
            QTextCursor cursor = field.textCursor();
            cursor.deletePreviousChar(); // the selection when there is one
            field.setTextCursor(cursor);
        }
        break;
    }
}

QLineEdit *lineEditOf(QWidget *widget)
{
    if (auto *field = qobject_cast<QLineEdit *>(widget))
        return field;
    // Editable combo boxes and spin boxes hold the focus themselves on behalf of their inner line
    // edit, so that has to be looked up.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget))
        return spin->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

} // namespace

QWidget *FirstResponder::focusWidget()
{
    QWidget *window = QApplication::activeWindow();
    return window ? window->focusWidget() : nullptr;
}

bool FirstResponder::offerToKeyboardOwningView(CommandID command)
{
    // The cast gives null for a null widget too, so without focus the answer is false.
    auto *view = dynamic_cast<KeyboardOwningView *>(focusWidget());
    return view && view->handleCommand(command);
}

bool FirstResponder::forwardToFirstResponder(CommandID command)
{
    const std::optional<Edit> edit = editOf(command);
    QWidget *widget = focusWidget();
    if (!edit || !widget)
        return false;
    if (QLineEdit *field = lineEditOf(widget)) {
        perform(*field, *edit);
        return true;
    }
    if (auto *text = qobject_cast<QTextEdit *>(widget)) {
        perform(*text, *edit);
        return true;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        perform(*plain, *edit);
        return true;
    }
    return false;
}

} // namespace wf
