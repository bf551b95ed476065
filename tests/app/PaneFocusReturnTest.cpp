// When something that lay over the panes goes (the island's conflict card, the question before
// deleting for good, the Activity page), the keyboard goes back to the pane the person was in,
// never to the next pane of the focus chain, so that the next Ctrl+V pastes where they were.

#include "app/AppState.h"
#include "app/widgets/CommandContext.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/widgets/BrowserView.h"
#include "operations/FileClipboard.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/TransferConflictCard.h"
#include "platform/Paths.h"
#include "ui/widgets/IslandPromptCard.h"
#include "views/widgets/PaneFileView.h"
#include "window/PaneSlot.h"

#include "support/BrowserWindows.h"
#include "support/PaneWidgets.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// Lets the queued calls of the GUI thread run (focus moves land a turn later).
void runQueuedCalls()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class PaneFocusReturn : public BrowserWindowsTest
{
protected:
    TempTree tree;
    QString left;
    QString right;
    WrenfoldWindow *window = nullptr;
    AppState *state = nullptr;

    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        tree.file(QStringLiteral("Left/a.txt"), "a");
        tree.file(QStringLiteral("Left/same.txt"), "left");
        tree.file(QStringLiteral("Right/same.txt"), "right");
        tree.file(QStringLiteral("Right/doomed.txt"), "d");
        tree.file(QStringLiteral("Right/keep.txt"), "k");
        left = platform::canonicalPath(tree.dir(QStringLiteral("Left")));
        right = platform::canonicalPath(tree.dir(QStringLiteral("Right")));
        window = WindowOpener::openBrowser(platform::fileUrl(left));
        windows << window;
        window->resize(1200, 700);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        state = window->appState();
        state->setPaneLayout(PaneLayout::row2, {platform::fileUrl(right)});
        ASSERT_EQ(state->panes().size(), 2);
        ASSERT_TRUE(waitUntil([&] { return table(0) && table(1); }, 20000)) << "both lists shown";
        state->focusPane(1, true);
        // On a busy machine the window can still be handing the keyboard to its first control
        // (the Workspaces chip) as the panes are built: the start of every case is the right
        // pane's list holding the keyboard, so it is given there again until it stays.
        ASSERT_TRUE(waitUntil([&] {
            if (QApplication::focusWidget() != table(1) && table(1))
                table(1)->setFocus(Qt::OtherFocusReason);
            return QApplication::focusWidget() == table(1);
        }, 20000)) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    }
    void TearDown() override
    {
        FileClipboard::shared().setLocalURLs({});
        drainPools();
        BrowserWindowsTest::TearDown();
    }

    BrowserState *pane(int index) const { return state->panes().at(index)->browser(); }

    /// The shown file view of pane `index` that takes the keyboard, or none.
    QWidget *table(int index) const { return paneFileView(window, pane(index)); }
    BrowserView *contentOf(int index) const { return paneContentView(window, pane(index)); }

    /// Whether the keyboard is in pane `index`: its list, or the pane's content while it shows
    /// no list.
    bool focusIsIn(int index) const
    {
        QWidget *focused = QApplication::focusWidget();
        const BrowserView *view = contentOf(index);
        return focused && view && (focused == view || view->isAncestorOf(focused));
    }

    /// Clicks `widget` through the window, as a person would: the window sees the press first.
    void click(QWidget *widget)
    {
        const QPoint at = widget->mapTo(window, widget->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }

    template<typename Card>
    QAbstractButton *cardButton(const char *name) const
    {
        for (Card *card : window->findChildren<Card *>()) {
            if (!card->isVisibleTo(window))
                continue;
            if (auto *button = card->template findChild<QAbstractButton *>(QLatin1String(name)); button && button->isVisibleTo(window))
                return button;
        }
        return nullptr;
    }

    /// The right pane keeps the keyboard, and its list has it once it shows.
    void expectRightKept(const char *after)
    {
        SCOPED_TRACE(after);
        EXPECT_EQ(state->focusedPaneIndex(), 1);
        EXPECT_TRUE(waitUntil([&] { return table(1) && QApplication::focusWidget() == table(1); }))
            << "the focus is on " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        EXPECT_FALSE(focusIsIn(0));
    }
};

TEST_F(PaneFocusReturn, EachClosingLeavesTheKeyboardInTheRightPaneAndCtrlVPastesThere)
{
    // The Activity page comes over the right pane's list, and goes again.
    CommandContext(state).perform(CommandID::showActivity);
    ASSERT_TRUE(waitUntil([&] { return contentOf(1) && contentOf(1)->content() == PaneContent::activity; }));
    runQueuedCalls();
    EXPECT_EQ(state->focusedPaneIndex(), 1);
    EXPECT_TRUE(focusIsIn(1)) << "the page took the right pane's place, and the keyboard stays there: "
                              << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << " "
                              << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "");
    pane(1)->goBack();
    ASSERT_TRUE(waitUntil([&] { return contentOf(1) && contentOf(1)->content() == PaneContent::listing; }));
    expectRightKept("the Activity page");

    // Deleting for good asks on the island first; answered there, the card goes.
    pane(1)->setSelection({platform::fileUrl(right + QStringLiteral("/doomed.txt"))});
    CommandContext(state).perform(CommandID::deleteImmediately);
    ASSERT_TRUE(waitUntil([&] { return cardButton<IslandPromptCard>("primary") != nullptr; }));
    click(cardButton<IslandPromptCard>("primary"));
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(right + QStringLiteral("/doomed.txt")); }));
    expectRightKept("the question before deleting for good");

    // A paste meets a name that is taken: the conflict card asks, and Keep Both answers.
    FileClipboard::shared().copy({platform::fileUrl(left + QStringLiteral("/same.txt"))});
    CommandContext(state).perform(CommandID::paste);
    ASSERT_TRUE(waitUntil([&] { return cardButton<TransferConflictCard>("keepBoth") != nullptr; }, 10000));
    click(cardButton<TransferConflictCard>("keepBoth"));
    ASSERT_TRUE(waitUntil([&] { return QDir(right).entryList(QDir::Files).size() == 3; }, 10000))
        << QDir(right).entryList(QDir::Files).join(u',').toStdString();
    expectRightKept("the conflict card");

    // The next Ctrl+V lands in the right pane's folder.
    FileClipboard::shared().copy({platform::fileUrl(left + QStringLiteral("/a.txt"))});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(right + QStringLiteral("/a.txt")); }, 10000));
    EXPECT_EQ(QDir(left).entryList(QDir::Files), (QStringList{QStringLiteral("a.txt"), QStringLiteral("same.txt")}));
}

} // namespace
} // namespace wf::test
