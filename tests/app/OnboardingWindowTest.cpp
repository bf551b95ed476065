// The onboarding over a real browser window: nothing typed reaches the files beneath it, and the
// keyboard goes back to the active pane when it is completed.

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "ui/OnboardingState.h"
#include "ui/widgets/OnboardingView.h"
#include "views/widgets/PaneFileView.h"
#include "window/widgets/ContentView.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class OnboardingWindowTest : public BrowserWindowsTest
{
protected:
    OnboardingState *before = nullptr;
    std::unique_ptr<OnboardingState> state;

    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        before = &OnboardingState::shared();
        state = std::make_unique<OnboardingState>(defaults);
        OnboardingState::setShared(state.get());
    }
    void TearDown() override
    {
        BrowserWindowsTest::TearDown();
        OnboardingState::setShared(before);
    }
};

TEST_F(OnboardingWindowTest, KeysNeverReachTheFilesBeneathAndComeBackToThePaneAfterwards)
{
    TempTree tree;
    const QString file = tree.file(QStringLiteral("folder/keep-this-file.txt"), "contents");
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(tree(QStringLiteral("folder"))));
    windows << window;
    ASSERT_TRUE(window);
    auto *overlay = window->findChild<OnboardingView *>();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->geometry(), window->rect());
    if (auto *bar = window->findChild<QMenuBar *>()) {
        EXPECT_TRUE(overlay->geometry().contains(bar->geometry())) << "the menus lie beneath it too";
    }

    BrowserState *pane = window->appState()->activeTab();
    ASSERT_TRUE(waitUntil([&] { return pane->items().size() == 1; }));
    pane->setSelection({platform::fileUrl(file)});
    QWindow *handle = window->windowHandle();
    ASSERT_TRUE(handle);
    const QPoint paneCentre = window->contentView()->mapTo(window, window->contentView()->rect().center());

    // What would trash, delete or open the selection, or open a tab, typed at the window and
    // clicked on the list.
    QTest::mouseClick(handle, Qt::LeftButton, {}, paneCentre);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Delete, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Delete, Qt::ShiftModifier | Qt::ControlModifier},
        {Qt::Key_Return, Qt::NoModifier},      {Qt::Key_T, Qt::ControlModifier},  {Qt::Key_Backspace, Qt::ControlModifier},
    };
    for (const auto &[key, modifiers] : keys)
        QTest::keyClick(handle, key, modifiers);
    // Straight at the file view too, as if it had kept the focus.
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (dynamic_cast<PaneFileView *>(widget))
            QTest::keyClick(widget, Qt::Key_Delete, Qt::ControlModifier);
    }
    // Quitting is the one chord that still goes through: it touches no file. The menu's own
    // Quit is cut off from the real quit and counted instead.
    QAction *quit = nullptr;
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            quit = action;
    }
    ASSERT_TRUE(quit) << "the window's Quit";
    QObject::disconnect(quit, &QAction::triggered, nullptr, nullptr);
    int quits = 0;
    QObject::connect(quit, &QAction::triggered, window, [&] { ++quits; });
    QTest::keyClick(handle, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    drainPools();
    QApplication::processEvents();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(window->appState()->tabs().size(), 1);
    EXPECT_EQ(pane->currentURL(), platform::fileUrl(tree(QStringLiteral("folder"))));

    state->complete();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window->findChild<OnboardingView *>());
    QWidget *focus = window->focusWidget();
    const auto *fileView = dynamic_cast<PaneFileView *>(focus);
    ASSERT_TRUE(fileView) << (focus ? focus->metaObject()->className() : "no focus");
    EXPECT_EQ(fileView->paneState(), window->appState()->activeBrowser()) << "the active pane has the keyboard again";
    QTest::keyClick(handle, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return window->appState()->tabs().size() == 2; })) << "the window's keys work again";
}

TEST_F(OnboardingWindowTest, EscapeClosesTheSheetAndReturnPressesContinue)
{
    TempTree tree;
    struct Case {
        const char *name;
        int key;
        int page;       // the page shown afterwards
        bool completed;
    };
    const Case cases[] = {
        {"Return goes on to the next page", Qt::Key_Return, 1, false},
        {"Enter too", Qt::Key_Enter, 2, false},
        {"Escape closes the sheet", Qt::Key_Escape, 2, true},
    };
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(tree.dir(QStringLiteral("folder"))));
    windows << window;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QPointer<OnboardingView> overlay = window->findChild<OnboardingView *>();
    ASSERT_TRUE(overlay);
    ASSERT_EQ(overlay->index(), 0);
    ASSERT_TRUE(waitUntil([&] { return overlay->hasFocus(); }));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(window->windowHandle(), Qt::Key(c.key));
        EXPECT_EQ(state->isCompleted(), c.completed);
        if (!c.completed) {
            EXPECT_EQ(overlay->index(), c.page);
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(overlay) << "the sheet is gone";
}

} // namespace
} // namespace wf::test
