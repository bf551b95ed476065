// The folder gear of the chips bar: where it shows and which items it offers, and what each
// item does to the window's state, the pane's terminal panel and the terminal application.
#include "window/widgets/FolderActionsMenu.h"

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "model/FileItem.h"
#include "model/MountTable.h"
#include "model/cloud/CloudProvidersService.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "window/FolderActions.h"
#include "window/PaneSlot.h"

#include "support/RuleRecords.h"
#include "support/TestSupport.h"
#include "support/WindowStateTest.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// The setting behind the panel item. Most tests write it before the window and the gear exist. One
// writes it while a gear is alive, to see the button react.
const QString kTerminalKey = QStringLiteral("Wrenfold.settings.devtools.embeddedTerminal");

// Keeps the menu's order, so that one comparison checks wording, order and count together.
QStringList texts(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out << action->text();
    return out;
}

// Searches by object name because the panel item's text changes between Show and Hide. Returns
// null when the item is not in the menu, so a caller that uses the result directly relies on the
// item being offered there.
QAction *itemNamed(QMenu *menu, const QString &name)
{
    for (QAction *action : menu->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// Gives each test a made-up mount table and cloud root inside the temporary tree, so that local,
// network and cloud folders can be told apart without real mounts. The table is owned here and
// lent out as a raw pointer, so it has to be withdrawn before the member is destroyed.
class FolderActionsMenuTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        // Two mounts: ext4 at the root and nfs4 at the tree's nfs folder. A path such as
        // nfs/projects lies under both, and the deeper mount is the one that makes it a network
        // share. The tree's other folders fall to the root entry.
        mounts = std::make_unique<MountTable>(tree.file(
            QStringLiteral("mountinfo"), "28 1 0:28 / / rw - ext4 /dev/vda rw\n100 28 0:100 / " + tree.dir(QStringLiteral("nfs")).toUtf8()
                                             + " rw - nfs4 nas:/export rw\n"));
        MountTable::setShared(mounts.get());
        // Canonical like the URLs from at(), so the root and the folders below it are spelled
        // alike even if the temporary directory is reached through a symbolic link.
        CloudProvidersService::setCloudStorageRootForTesting(platform::canonicalPath(tree.dir(QStringLiteral("CloudStorage"))));
    }
    void TearDown() override
    {
        // The hook set by the terminal test refers to a local list of that test, so it must not
        // outlast it.
        FileOperations::setOpenInTerminalForTesting({});
        CloudProvidersService::setCloudStorageRootForTesting({});
        // Withdrawn while the table still exists: the member itself is destroyed only after
        // TearDown().
        MountTable::setShared(nullptr);
        WindowStateTest::TearDown();
    }
    // The canonical form lets tests compare this URL directly with the one a menu item hands on.
    QUrl at(const QString &relative) { return platform::fileUrl(platform::canonicalPath(tree.dir(relative))); }

    std::unique_ptr<MountTable> mounts;
};

TEST_F(FolderActionsMenuTest, WhereTheGearShowsAndWhatItOffers)
{
    const QStringList organizeAndOpen{QStringLiteral("Organize This Folder…"), QStringLiteral("Open in Terminal")};
    const QStringList all{QStringLiteral("Organize This Folder…"), QStringLiteral("Show Terminal Panel"), QStringLiteral("Open in Terminal")};
    struct Case {
        const char *name;
        QUrl url;
        bool terminalSetting;
        QStringList items; ///< empty: no gear
    };
    // The places without a gear have the setting on, so it is the place that rules the items out.
    // A cloud folder has the panel item alone: with the setting off its list is empty and the gear
    // goes too, while a local folder still keeps two items.
    const Case cases[] = {
        {"Recents", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents")), true, {}},
        {"Tags", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags")), true, {}},
        {"Mail Attachments", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments")), true, {}},
        {"an sftp folder", QUrl(QStringLiteral("sftp://ann@files.example/home/ann")), true, {}},
        {"a zip entry", ArchiveBrowser::entryURL(platform::fileUrl(platform::canonicalPath(tree.dir(QStringLiteral("z"))) + QStringLiteral("/box.zip")),
                                                 QStringLiteral("inner")), true, {}},
        {"a cloud folder, setting off", at(QStringLiteral("CloudStorage/GoogleDrive-work/Plans")), false, {}},
        {"a cloud folder, setting on", at(QStringLiteral("CloudStorage/GoogleDrive-work/Plans")), true, {QStringLiteral("Show Terminal Panel")}},
        {"a network share", at(QStringLiteral("nfs/projects")), true, {QStringLiteral("Organize This Folder…")}},
        {"a local folder, setting off", at(QStringLiteral("local")), false, organizeAndOpen},
        {"a local folder, setting on", at(QStringLiteral("local")), true, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the gear is built, as each round makes a new window, pane and gear for
        // its own place.
        defaults.setBool(kTerminalKey, c.terminalSetting);
        AppState app(c.url);
        BrowserState *pane = app.activeBrowser();
        FolderActionsMenu gear(pane, &app, true);
        EXPECT_EQ(gear.isOffered(), !c.items.isEmpty());
        // The button's own hidden state has to agree with isOffered(); the two are checked apart
        // so that one cannot drift from the other.
        EXPECT_EQ(!gear.isHidden(), !c.items.isEmpty());
        // Filled by hand, so the menu never has to open. Where no gear shows, this must leave the
        // menu empty.
        gear.fillMenu();
        EXPECT_EQ(texts(gear.menu()), c.items);
        for (QAction *action : gear.menu()->actions())
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    }
}

TEST_F(FolderActionsMenuTest, TheGearFollowsTheSettingAndTheLocation)
{
    // A cloud folder suits this test because its only item hangs on the setting: one change of the
    // setting shows or hides the whole gear.
    const QUrl cloud = at(QStringLiteral("CloudStorage/GoogleDrive-work/Plans"));
    AppState app(cloud);
    FolderActionsMenu gear(app.activeBrowser(), &app, false);
    // Nothing has written the setting yet, so an unset value must count as off.
    EXPECT_TRUE(gear.isHidden());
    // No refill and no new gear: the change of the setting alone has to reach the button.
    defaults.setBool(kTerminalKey, true);
    EXPECT_FALSE(gear.isHidden());
    // The setting stays on here, so it is the move to Recents that hides the gear.
    app.activeBrowser()->navigate(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents")), true, false);
    EXPECT_TRUE(gear.isHidden());
}

TEST_F(FolderActionsMenuTest, OrganizeOpensOnTheRulesTabOnlyWhereARuleApplies)
{
    const QUrl folder = at(QStringLiteral("local"));
    AppState app(folder);
    BrowserState *pane = app.activeBrowser();
    // The whole listing goes with the request, whatever is selected.
    FileItem one;
    one.name = QStringLiteral("a.txt");
    one.url = platform::fileUrl(tree.file(QStringLiteral("local/a.txt"), "a"));
    FileItem two = one;
    two.name = QStringLiteral("b.txt");
    two.url = platform::fileUrl(tree.file(QStringLiteral("local/b.txt"), "b"));
    pane->setItems({one, two});
    pane->setSelection({one.url});
    FolderActionsMenu gear(pane, &app, true);

    gear.fillMenu();
    EXPECT_TRUE(itemNamed(gear.menu(), QStringLiteral("folderGear.organize"))->isEnabled());
    itemNamed(gear.menu(), QStringLiteral("folderGear.organize"))->trigger();
    // Stops the test here if no request was made, since the lines below look inside it.
    ASSERT_TRUE(app.pendingOrganize());
    EXPECT_EQ(app.pendingOrganize()->initialTab, AppState::OrganizeRequest::Tab::organize);
    EXPECT_EQ(app.pendingOrganize()->items, pane->items());
    EXPECT_EQ(app.pendingOrganize()->parent, folder);
    EXPECT_EQ(app.pendingOrganize()->state.data(), pane);
    EXPECT_FALSE(app.pendingOrganize()->rulesRoute);
    // Kept to show later that a second trigger makes a new request instead of altering the first.
    const QUuid first = app.pendingOrganize()->id;

    // The gear, the pane and the folder stay the same; the added rule is what turns the opening
    // tab from organize to rules.
    addRules(folder, 1);
    gear.fillMenu();
    itemNamed(gear.menu(), QStringLiteral("folderGear.organize"))->trigger();
    EXPECT_EQ(app.pendingOrganize()->initialTab, AppState::OrganizeRequest::Tab::rules);
    EXPECT_NE(app.pendingOrganize()->id, first);
}

TEST_F(FolderActionsMenuTest, TheTerminalItemFlipsThePanelOfThePanesSlot)
{
    defaults.setBool(kTerminalKey, true);
    AppState app(at(QStringLiteral("left")));
    app.setPaneLayout(PaneLayout::row2, {at(QStringLiteral("right"))});
    ASSERT_EQ(app.panes().size(), 2);
    PaneSlot *second = app.panes().at(1);
    // A copy is changed and handed back through setTerminal(). The odd height of 321 shows whether
    // the flip leaves the other fields alone.
    TerminalDock dock = second->terminal();
    dock.height = 321;
    second->setTerminal(dock);

    // A pane held by the second slot flips that slot's panel, its height kept.
    FolderActionsMenu gear(second->browser(), &app, true);
    gear.fillMenu();
    QAction *item = itemNamed(gear.menu(), QStringLiteral("folderGear.terminalPanel"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Show Terminal Panel"));
    item->trigger();
    EXPECT_TRUE(second->terminal().isVisible);
    EXPECT_EQ(second->terminal().height, 321);
    EXPECT_FALSE(app.panes().at(0)->terminal().isVisible);
    // The text is chosen when the menu is filled, so a refill is needed to see Show become Hide.
    gear.fillMenu();
    EXPECT_EQ(itemNamed(gear.menu(), QStringLiteral("folderGear.terminalPanel"))->text(), QStringLiteral("Hide Terminal Panel"));

    // A pane held by no slot flips the focused pane's panel.
    app.focusPane(0, false);
    // Built directly, so no slot of the window holds it.
    BrowserState loose(at(QStringLiteral("loose")));
    EXPECT_EQ(FolderActions::terminalSlot(app, &loose), app.panes().at(0));
    FolderActionsMenu looseGear(&loose, &app, true);
    looseGear.fillMenu();
    itemNamed(looseGear.menu(), QStringLiteral("folderGear.terminalPanel"))->trigger();
    EXPECT_TRUE(app.panes().at(0)->terminal().isVisible);
    // Still visible from the first half of the test: the fallback flipped slot 0 and left this one
    // as it was.
    EXPECT_TRUE(second->terminal().isVisible);
}

TEST_F(FolderActionsMenuTest, OpenInTerminalHandsTheFolderOver)
{
    QList<QUrl> opened;
    // Takes the place of launching a terminal and records each folder it is given.
    FileOperations::setOpenInTerminalForTesting([&](const QUrl &url) { opened << url; });
    const QUrl folder = at(QStringLiteral("local"));
    AppState app(folder);
    FolderActionsMenu gear(app.activeBrowser(), &app, true);
    gear.fillMenu();
    itemNamed(gear.menu(), QStringLiteral("folderGear.openInTerminal"))->trigger();
    // Comparing whole lists also catches a folder handed over twice.
    EXPECT_EQ(opened, QList<QUrl>{folder});
}

// Stands on the theme fixture, as its test draws the gear and its menu instead of checking which
// items a place gets.
class FolderActionsLooksTest : public ThemeServiceTest
{
};

TEST_F(FolderActionsLooksTest, TheGearAndItsMenu)
{
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    defaults.setBool(kTerminalKey, true);
    TempTree tree;
    // The pictures go to the build directory to be looked at. The test itself checks only that
    // they could be saved.
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/folder-gear");
    QDir().mkpath(folder);
    AppState app(platform::fileUrl(tree.dir(QStringLiteral("local"))));
    QWidget backdrop;
    backdrop.setAutoFillBackground(true);
    backdrop.resize(60, 50);
    // Owned by the backdrop, which is declared after the window state and so is destroyed, gear
    // included, before it.
    auto *gear = new FolderActionsMenu(app.activeBrowser(), &app, false, &backdrop);
    gear->move(10, 10);
    gear->resize(gear->sizeHint());
    backdrop.show();
    EXPECT_TRUE(backdrop.grab().save(folder + QStringLiteral("/gear.png")));
    gear->fillMenu();
    // The menu is never popped up, so it is given its size by hand before it is drawn.
    gear->menu()->adjustSize();
    EXPECT_TRUE(gear->menu()->grab().save(folder + QStringLiteral("/gear-menu.png")));
}

} // namespace
} // namespace wf::test
