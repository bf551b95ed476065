// A field's clear button has a name a screen reader reads.

#include "ui/widgets/ClearButton.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

TEST(ClearButton, TheFieldsClearButtonIsNamed)
{
    QLineEdit field;
    enableNamedClearButton(&field);
    // Qt shows the clear button only while the field holds text.
    field.setText(QStringLiteral("downloads"));
    field.show();
    // The button is a child that Qt creates, so it has to be found by type. The check for exactly
    // one makes first() below both valid and unambiguous.
    const QList<QToolButton *> buttons = field.findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 1) << "Qt's clear button";
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(buttons.first());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Clear"));
}

} // namespace
} // namespace wf::test
