// The keys every tabbed program walks its tabs with: Ctrl+Tab and Ctrl+PageDown forward,
// Ctrl+Shift+Tab and Ctrl+PageUp back, wrapping at either end, and Alt+1 … Alt+9 straight to a
// tab (9 the last), whichever control of the window has the keyboard.

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class TabKeys : public BrowserWindowsTest
{
};

TEST_F(TabKeys, WalkAndPickTabsFromAnyControl)
{
    TempTree tree;
    QStringList folders;
    for (const char *name : {"One", "Two", "Three"}) {
        tree.file(QString::fromLatin1(name) + QStringLiteral("/a.txt"), "a");
        folders << platform::canonicalPath(tree(QString::fromLatin1(name)));
    }
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(folders[0]));
    windows << window;
    window->resize(1100, 700);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    AppState *state = window->appState();
    state->addTab(platform::fileUrl(folders[1]));
    state->addTab(platform::fileUrl(folders[2]));
    ASSERT_TRUE(waitUntil([&] { return state->tabs().size() == 3; }, 20000));
    const auto active = [&] { return int(state->tabs().indexOf(state->activeTab())); };

    struct Case {
        int from;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        int to;
    };
    const Case cases[] = {
        {0, Qt::ControlModifier, Qt::Key_Tab, 1},
        {2, Qt::ControlModifier, Qt::Key_Tab, 0},
        {1, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, 0},
        {0, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, 2},
        {0, Qt::ControlModifier, Qt::Key_PageDown, 1},
        {2, Qt::ControlModifier, Qt::Key_PageDown, 0},
        {0, Qt::ControlModifier, Qt::Key_PageUp, 2},
        {0, Qt::AltModifier, Qt::Key_2, 1},
        {1, Qt::AltModifier, Qt::Key_3, 2},
        {2, Qt::AltModifier, Qt::Key_1, 0},
        {0, Qt::AltModifier, Qt::Key_9, 2},
        {1, Qt::AltModifier, Qt::Key_5, 1}, // no fifth tab: nothing happens
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString());
        state->selectTabAt(c.from);
        ASSERT_TRUE(waitUntil([&] { return active() == c.from; }));
        // Through the window, as the desktop delivers keys: shortcuts take their chords there.
        QTest::keyClick(window->windowHandle(), c.key, c.modifiers);
        EXPECT_TRUE(waitUntil([&] { return active() == c.to; }, 5000)) << "at " << active();
        // The keyboard stays in the window, on a control the reader can name.
        QWidget *after = QApplication::focusWidget();
        ASSERT_TRUE(after);
        EXPECT_EQ(after->window(), window);
    }
}

} // namespace
} // namespace wf::test
