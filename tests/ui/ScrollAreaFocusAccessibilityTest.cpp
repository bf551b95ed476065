// A scroll area that has the keyboard is the one object a screen reader hears focused: its
// viewport, whose focus proxy it is, never reports the focus too.

#include "ui/widgets/ControlAccessibility.h"

#include "support/TestSupport.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace wf;

namespace {

/// The objects below `node` that report the focus and show, as "Role name" lines.
QStringList focusedBelow(QAccessibleInterface *node, int depth = 0)
{
    QStringList found;
    if (!node || depth > 40)
        return found;
    const QAccessible::State state = node->state();
    if (state.focused && !state.invisible)
        found << QString::number(node->role()) + u' ' + node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        found << focusedBelow(node->child(i), depth + 1);
    return found;
}

TEST(ScrollAreaFocusAccessibility, TheScrollAreaWithTheKeyboardIsTheOneFocusedObject)
{
    installControlAccessibility();
    struct Case {
        const char *name;
        std::function<QAbstractScrollArea *()> make;
    };
    const Case cases[] = {
        {"a plain text view", [] { return new QPlainTextEdit(QStringLiteral("first line\nsecond line")); }},
        {"a rich text view", [] { return new QTextEdit(QStringLiteral("text")); }},
        {"a scroll area that takes Tab", [] {
             auto *area = new QScrollArea;
             area->setWidget(new QWidget);
             area->setFocusPolicy(Qt::TabFocus);
             return area;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->addWidget(new QPushButton(QStringLiteral("Before")));
        QAbstractScrollArea *area = c.make();
        area->setAccessibleName(QStringLiteral("Area"));
        column->addWidget(area);
        window.resize(300, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
        window.activateWindow();
        area->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(wf::test::waitUntil([&] { return area->hasFocus(); }, 30000));
        const QStringList focused = focusedBelow(QAccessible::queryAccessibleInterface(&window));
        ASSERT_EQ(focused.size(), 1) << focused.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(focused.constFirst().endsWith(QStringLiteral(" Area"))) << focused.constFirst().toStdString();
    }
}

} // namespace
