// The folder-name button's menu of ancestors: titles, icons, the move it makes and a pane that
// closes while its menu is open.

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "window/widgets/FolderAncestorMenu.h"

#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Puts a small tree of nested folders and an in-memory settings store under each test. The tests
// reach the open menu through FolderAncestorMenu::current() and trigger its actions directly,
// which runs the pick without a mouse but does not close the menu; TearDown() has to do that.
class FolderAncestorMenuTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    TempTree tree;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        tree.file(QStringLiteral("outer/inner/deep/one.txt"), "1");
    }
    void TearDown() override
    {
        if (QMenu *menu = FolderAncestorMenu::current())
            menu->hide();
        // No event loop runs between tests, so deferred deletions are delivered by hand, before
        // the settings store is withdrawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
    QUrl at(const QString &relative) { return QUrl::fromLocalFile(tree.dir(relative)); }
};

TEST_F(FolderAncestorMenuTest, ListsTheFoldersInOrderWithTheirNamesAndIcons)
{
    BrowserState state(at(QStringLiteral("outer/inner/deep")));
    // The last folder, outer/gone, is never created, so its title has to come from the URL and not
    // from the disk.
    const QList<QUrl> folders = {QUrl::fromLocalFile(QStringLiteral("/")), at(QStringLiteral("outer")),
                                 at(QStringLiteral("outer/inner")),
                                 QUrl::fromLocalFile(tree.path() + QStringLiteral("/outer/gone"))};
    FolderAncestorMenu::popUp(folders, &state);
    QMenu *menu = FolderAncestorMenu::current();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("outer"));
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("inner"));
    EXPECT_EQ(menu->actions()[3]->text(), QStringLiteral("gone")) << "a name that cannot be read: the last component";
    EXPECT_FALSE(menu->actions()[0]->text().isEmpty()) << "the root has a name";
    for (QAction *action : menu->actions())
        EXPECT_FALSE(action->icon().isNull()) << qPrintable(action->text());
    EXPECT_TRUE(menu->isVisible());

    FolderAncestorMenu::popUp({at(QStringLiteral("outer"))}, &state);
    // The old pointer is only compared, not used, as the first menu may have been closed by now.
    EXPECT_NE(FolderAncestorMenu::current(), menu) << "each pop-up makes its own menu";
    EXPECT_EQ(FolderAncestorMenu::current()->actions().size(), 1);
}

TEST_F(FolderAncestorMenuTest, APickMovesThePaneWithHistory)
{
    BrowserState state(at(QStringLiteral("outer/inner")));
    // Gives the pane a current folder that differs from both menu entries.
    state.navigate(at(QStringLiteral("outer/inner/deep")));
    FolderAncestorMenu::popUp({at(QStringLiteral("outer")), at(QStringLiteral("outer/inner"))}, &state);
    FolderAncestorMenu::current()->actions().first()->trigger();
    EXPECT_EQ(state.currentURL(), at(QStringLiteral("outer")));
    ASSERT_FALSE(state.backStack().isEmpty());
    // Going back leads to deep, the folder left by the pick, and not to inner, so the pick added
    // its own step to the history.
    state.goBack();
    EXPECT_EQ(state.currentURL(), at(QStringLiteral("outer/inner/deep")));
}

TEST_F(FolderAncestorMenuTest, APaneClosedBeforeThePickIsLeftAlone)
{
    // Held by pointer so that the pane can be destroyed while its menu is still open.
    auto state = std::make_unique<BrowserState>(at(QStringLiteral("outer/inner")));
    FolderAncestorMenu::popUp({at(QStringLiteral("outer"))}, state.get());
    // Fetched before the pane goes, so that the trigger below reaches an item made for a pane that
    // no longer exists.
    QAction *item = FolderAncestorMenu::current()->actions().first();
    state.reset();
    item->trigger(); // nothing to move, nothing to crash
    SUCCEED();
}

} // namespace
} // namespace wf::test
