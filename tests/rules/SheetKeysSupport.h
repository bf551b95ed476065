#pragma once

// Typing into the sheets of the rules area as the person does: focus where they put it, and a
// key to the focused widget, which hands what it does not take on to its sheet.

#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace wf::test {

/// Gives `widget` the keyboard focus in its active window.
inline bool focusOn(QWidget *widget)
{
    if (!widget)
        return false;
    widget->window()->activateWindow();
    widget->setFocus(Qt::TabFocusReason);
    return waitUntil([&] { return QApplication::focusWidget() == widget; }, 20000);
}

/// Takes the focus away from whatever in `sheet` has it (its window stays active).
inline void focusNoButton(QWidget *sheet)
{
    if (QWidget *focused = QApplication::focusWidget(); focused && sheet->isAncestorOf(focused))
        focused->clearFocus();
}

/// The key to the focused widget of `sheet`, else to the sheet.
inline void typeKey(QWidget *sheet, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused && (focused == sheet || sheet->isAncestorOf(focused)) ? focused : sheet, key, modifiers);
}

} // namespace wf::test
