#include "operations/widgets/DialogKeySensor.h"

#include "support/TestSupport.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {
namespace {

/// Delivers a key press to a window as the window system does: to the window first.
bool press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    event.ignore();
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    return event.isAccepted();
}

TEST(DialogKeySensor, ItFollowsItsAnchorFromWindowToWindowAndLetsGoWhenItGoes)
{
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    auto *anchor = new QWidget(&first);
    int escapes = 0;
    int returns = 0;
    auto *sensor = new DialogKeySensor(anchor, [&] { ++escapes; }, [&] { ++returns; });
    anchor->show();
    EXPECT_EQ(sensor->watchedWindow(), first.windowHandle());

    press(&first, Qt::Key_Return);
    press(&second, Qt::Key_Return);
    EXPECT_EQ(returns, 1) << "only its own window's keys";

    anchor->setParent(&second);
    anchor->show();
    EXPECT_EQ(sensor->watchedWindow(), second.windowHandle());
    press(&first, Qt::Key_Escape);
    press(&second, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1) << "it moved with its anchor";

    anchor->hide();
    press(&second, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1) << "a hidden card answers nothing";
    anchor->show();

    // A rich text editor takes text too.
    auto *editor = new QTextEdit(&second);
    editor->show();
    editor->setFocus();
    press(&second, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    editor->setReadOnly(true);
    press(&second, Qt::Key_Return);
    EXPECT_EQ(returns, 2) << "a read-only editor takes no text input";

    delete anchor; // the sensor goes with it, and its filter with the sensor
    press(&second, Qt::Key_Return);
    press(&second, Qt::Key_Escape);
    EXPECT_EQ(returns, 2);
    EXPECT_EQ(escapes, 1);
}

TEST(DialogKeySensor, OtherKeysPassOn)
{
    QWidget window;
    auto *anchor = new QWidget(&window);
    int handled = 0;
    new DialogKeySensor(anchor, [&] { ++handled; }, [&] { ++handled; });
    window.show();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_A, Qt::Key_Tab, Qt::Key_Backspace})
        press(&window, key);
    EXPECT_EQ(handled, 0);
}

} // namespace
} // namespace wf::test
