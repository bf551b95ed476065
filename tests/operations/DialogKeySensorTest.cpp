#include "operations/widgets/DialogKeySensor.h"

#include "support/TestSupport.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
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

/// A window that counts the key presses reaching it: those the sensor let through.
class KeyCountingWindow : public QWidget
{
public:
    int reached = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++reached;
        QWidget::keyPressEvent(event);
    }
};

/// A window holding a card with a sensor that counts what it runs.
struct CardWindow {
    KeyCountingWindow window;
    QWidget *card = new QWidget(&window);
    int escapes = 0;
    int returns = 0;

    explicit CardWindow(bool withReturn = true)
    {
        new DialogKeySensor(card, [this] { ++escapes; }, withReturn ? std::function<void()>([this] { ++returns; }) : nullptr);
        window.show();
    }
};

TEST(DialogKeySensor, PlainEscapeAndReturnOnlyInItsOwnWindow)
{
    CardWindow a;
    CardWindow b;
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        int escapes;
        int returns;
        bool swallowed;
    };
    const Case cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false, 1, 0, true},
        {"Shift+Escape", Qt::Key_Escape, Qt::ShiftModifier, false, 0, 0, false},
        {"Return", Qt::Key_Return, Qt::NoModifier, false, 0, 1, true},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, 0, 0, false},
        {"Meta+Return", Qt::Key_Return, Qt::MetaModifier, false, 0, 0, false},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 0, 1, true},
        {"a repeated Return", Qt::Key_Return, Qt::NoModifier, true, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        a.escapes = a.returns = b.escapes = b.returns = a.window.reached = 0;
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString(), c.repeat);
        QCoreApplication::sendEvent(a.window.windowHandle(), &event);
        EXPECT_EQ(a.escapes, c.escapes);
        EXPECT_EQ(a.returns, c.returns);
        EXPECT_EQ(a.window.reached == 0, c.swallowed);
        EXPECT_EQ(b.escapes + b.returns, 0) << "the other window's card answered";
    }

    // A held Return: the first press answers, the repeats pass on.
    a.returns = 0;
    press(&a.window, Qt::Key_Return);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(a.window.windowHandle(), &repeat);
    }
    EXPECT_EQ(a.returns, 1);

    // A focused text field takes both keys.
    auto *field = new QLineEdit(&a.window);
    field->show();
    field->setFocus();
    a.escapes = a.returns = 0;
    press(&a.window, Qt::Key_Return);
    press(&a.window, Qt::Key_Escape);
    EXPECT_EQ(a.escapes + a.returns, 0);
}

TEST(DialogKeySensor, WithoutOnReturnReturnPassesButEscapeIsStillSwallowed)
{
    CardWindow card(false);
    press(&card.window, Qt::Key_Escape);
    EXPECT_EQ(card.window.reached, 0) << "Escape reached the window behind the card";
    press(&card.window, Qt::Key_Return);
    EXPECT_EQ(card.window.reached, 1) << "Return was held back without a handler for it";
}

TEST(DialogKeySensor, AWindowShortcutOnEscapeWaitsWhileTheCardIsOpen)
{
    CardWindow card;
    auto *action = new QAction(&card.window);
    action->setShortcut(Qt::Key_Escape);
    card.window.addAction(action);
    int fired = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++fired; });
    card.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card.window));

    QTest::keyClick(card.window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(card.escapes, 1);
    EXPECT_EQ(fired, 0) << "the window's shortcut took the card's key";

    delete card.card;
    QTest::keyClick(card.window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(fired, 1) << "the shortcut works again once the card is gone";
}

} // namespace
} // namespace wf::test
