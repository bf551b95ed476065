// Undo in a window of two panes, driven by the keys a person presses: Edit › Undo names the
// step it would run, and Ctrl+Z undoes the newest step of the window, whichever pane made it.

#include "app/AppState.h"
#include "app/widgets/AppMenuBar.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "operations/FileClipboard.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "platform/Paths.h"
#include "platform/Trash.h"
#include "window/PaneSlot.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace wf::test {
namespace {

class UndoAcrossPanes : public BrowserWindowsTest
{
protected:
    void TearDown() override
    {
        FileClipboard::shared().setLocalURLs({});
        drainPools();
        BrowserWindowsTest::TearDown();
    }
};

TEST_F(UndoAcrossPanes, CtrlZUndoesThePasteInTheRightPaneAndTheRenameInTheLeftStays)
{
    QDir(homeTrash().root()).removeRecursively();
    TempTree tree;
    const QString left = platform::canonicalPath(tree.dir(QStringLiteral("left")));
    const QString right = platform::canonicalPath(tree.dir(QStringLiteral("right")));
    tree.file(QStringLiteral("left/a.txt"), "a\n");
    tree.file(QStringLiteral("left/c.txt"), "c\n");

    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(left));
    windows << window;
    AppState *state = window->appState();
    state->choosePaneCount(2);
    ASSERT_EQ(state->panes().size(), 2);
    BrowserState *leftPane = state->panes().at(0)->browser();
    BrowserState *rightPane = state->panes().at(1)->browser();
    rightPane->navigate(platform::fileUrl(right));
    ASSERT_TRUE(waitUntil([&] { return !leftPane->isLoading() && !leftPane->items().isEmpty() && !rightPane->isLoading(); }, 10000));
    window->activateWindow();
    window->windowHandle()->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));

    AppMenuBar *bar = window->findChild<AppMenuBar *>();
    ASSERT_NE(bar, nullptr);
    QAction *undoItem = bar->itemAction(QStringLiteral("edit.undo"));
    QAction *redoItem = bar->itemAction(QStringLiteral("edit.redo"));
    ASSERT_TRUE(undoItem && redoItem);
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(undoItem->isEnabled()) << "nothing to undo yet";
    EXPECT_FALSE(redoItem->isEnabled());

    // Rename in the left pane, as the field in place commits it.
    state->setFocusedPaneIndex(0);
    const auto a = std::find_if(leftPane->items().cbegin(), leftPane->items().cend(),
                                [](const FileItem &item) { return item.name == u"a.txt"; });
    ASSERT_NE(a, leftPane->items().cend());
    leftPane->commitInlineRename(*a, QStringLiteral("b.txt"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(left + QStringLiteral("/b.txt")) && undoItem->text() == u"Undo Rename"; }, 10000));

    // Paste into the right pane with Ctrl+V.
    FileClipboard::shared().copy({platform::fileUrl(left + QStringLiteral("/c.txt"))});
    state->setFocusedPaneIndex(1);
    QApplication::processEvents();
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(right + QStringLiteral("/c.txt")) && undoItem->text() == u"Undo Paste"; }, 30000))
        << undoItem->text().toStdString();

    QStringList titlesBeforeUndo;
    titlesBeforeUndo << undoItem->text();
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(right + QStringLiteral("/c.txt")) && redoItem->text() == u"Redo Paste"; }, 10000));
    EXPECT_TRUE(QFileInfo::exists(left + QStringLiteral("/b.txt"))) << "the rename in the other pane stays";
    EXPECT_FALSE(QFileInfo::exists(left + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFileInfo::exists(left + QStringLiteral("/c.txt"))) << "the source of the paste is untouched";
    EXPECT_EQ(QDir(homeTrash().root() + QStringLiteral("/files")).entryList(QDir::Files), QStringList{"c.txt"})
        << "the pasted copy waits in the Trash";

    titlesBeforeUndo << undoItem->text();
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(left + QStringLiteral("/a.txt")); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return redoItem->text() == u"Redo Rename"; }));
    EXPECT_EQ(titlesBeforeUndo, (QStringList{"Undo Paste", "Undo Rename"}));
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(undoItem->isEnabled());
    EXPECT_TRUE(redoItem->isEnabled());
}

} // namespace
} // namespace wf::test
