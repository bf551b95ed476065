// The toolbar's item buttons on real panes in a window: Organize and its rules, the terminal
// item, the Shelf badge, sharing the selection in display order and the command items.

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "browser/PaneTestSupport.h"
#include "browser/WindowRegistry.h"
#include "drawer/ShelfService.h"
#include "model/MountTable.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "rules/FolderRulesService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleIconButton.h"
#include "window/widgets/CompareToolbarButton.h"
#include "window/widgets/ToolbarUtilityIcon.h"

#include "support/RuleRecords.h"
#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Item = ToolbarItemID;

CapsuleIconButton *button(ToolbarUtilityIcon &icon)
{
    return qobject_cast<CapsuleIconButton *>(icon.control());
}

class ToolbarUtilityIconTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        mounts = std::make_unique<MountTable>(tree.file(
            QStringLiteral("mountinfo"), "28 1 0:28 / / rw - ext4 /dev/vda rw\n100 28 0:100 / " + tree.dir(QStringLiteral("nfs")).toUtf8()
                                             + " rw - nfs4 nas:/export rw\n"));
        MountTable::setShared(mounts.get());
    }
    void TearDown() override
    {
        FileOperations::setOpenInTerminalForTesting({});
        ShelfService::shared().clear();
        ShelfService::shared().setExpanded(false);
        MountTable::setShared(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaneTest::TearDown();
    }

    TempTree tree;
    std::unique_ptr<MountTable> mounts;
};

TEST_F(ToolbarUtilityIconTest, OrganizeCountsTheFoldersRulesAndOpensTheRightTab)
{
    const QUrl folder = local(tree.dir(QStringLiteral("inbox")));
    AppState app(folder);
    BrowserState pane(folder);
    ToolbarUtilityIcon icon(Item::organize, &pane, &app);
    EXPECT_TRUE(button(icon)->isEnabled());
    EXPECT_EQ(icon.badgeCount(), 0);
    EXPECT_EQ(button(icon)->toolTip(), QStringLiteral("Organize This Folder…"));
    button(icon)->click();
    ASSERT_TRUE(app.pendingOrganize());
    EXPECT_EQ(app.pendingOrganize()->initialTab, AppState::OrganizeRequest::Tab::organize);
    EXPECT_EQ(app.pendingOrganize()->parent, folder);
    EXPECT_EQ(app.pendingOrganize()->state, &pane);
    EXPECT_FALSE(app.pendingOrganize()->rulesRoute);
    const QUuid first = app.pendingOrganize()->id;

    addRules(folder, 3);
    ToolbarUtilityIcon ruled(Item::organize, &pane, &app);
    EXPECT_EQ(ruled.badgeCount(), 3);
    // The count lies over the button's top trailing corner and takes no room of the row: the
    // item is as large as its neighbours and stays level with them.
    EXPECT_EQ(ruled.sizeHint(), button(ruled)->sizeHint());
    EXPECT_EQ(button(ruled)->pos(), QPoint(0, 0));
    ruled.resize(ruled.sizeHint());
    const QImage drawn = ruled.grab().toImage();
    const QColor corner = drawn.pixelColor(drawn.width() - 5, 3);
    EXPECT_LT(std::abs(corner.hue() - ControlColors::selection().hue()), 12) << "the badge shows at the corner";
    EXPECT_GT(corner.saturation(), 100);
    EXPECT_EQ(button(ruled)->toolTip(), QStringLiteral("This folder keeps itself tidy. See its rules."));
    button(ruled)->click();
    EXPECT_EQ(app.pendingOrganize()->initialTab, AppState::OrganizeRequest::Tab::rules);
    EXPECT_NE(app.pendingOrganize()->id, first) << "a fresh request";

    BrowserState recents(RecentsCache::pageURL());
    ToolbarUtilityIcon onRecents(Item::organize, &recents, &app);
    EXPECT_FALSE(button(onRecents)->isEnabled());
}

TEST_F(ToolbarUtilityIconTest, TheTerminalItemTakesNoRoomAwayFromLocalFolders)
{
    AppState app(local(tree.dir(QStringLiteral("work"))));
    const std::pair<QUrl, bool> absent[] = {
        {QUrl(QStringLiteral("sftp://h/x")), true},
        {QUrl(QStringLiteral("wrenfold-device://phone1/DCIM")), true},
        {local(tree.dir(QStringLiteral("nfs/dir"))), true},
        {local(tree(QStringLiteral("work"))), false},
    };
    for (const auto &[url, gone] : absent) {
        BrowserState pane(url);
        ToolbarUtilityIcon icon(Item::openTerminal, &pane, &app);
        EXPECT_EQ(icon.isVisibleTo(nullptr), !gone) << qPrintable(url.toString());
    }
    BrowserState home(StartPage::pageURL());
    ToolbarUtilityIcon onHome(Item::openTerminal, &home, &app);
    EXPECT_FALSE(button(onHome)->isEnabled());

    QList<QUrl> opened;
    FileOperations::setOpenInTerminalForTesting([&](const QUrl &url) { opened << url; });
    BrowserState pane(local(tree(QStringLiteral("work"))));
    ToolbarUtilityIcon icon(Item::openTerminal, &pane, &app);
    EXPECT_EQ(button(icon)->toolTip(), QStringLiteral("Open in Terminal"));
    button(icon)->click();
    EXPECT_EQ(opened, QList<QUrl>{local(tree(QStringLiteral("work")))});
}

TEST_F(ToolbarUtilityIconTest, TheShelfShowsItsCountAndWhetherItIsOpen)
{
    AppState app(local(tree.dir(QStringLiteral("work"))));
    BrowserState pane(local(tree(QStringLiteral("work"))));
    ToolbarUtilityIcon icon(Item::shelf, &pane, &app);
    EXPECT_EQ(icon.badgeCount(), 0);
    ASSERT_TRUE(shelve({local(tree.file(QStringLiteral("a.txt"), "a")), local(tree.file(QStringLiteral("b.txt"), "b"))}));
    EXPECT_EQ(icon.badgeCount(), 2);
    EXPECT_FALSE(button(icon)->isActive());
    button(icon)->click();
    EXPECT_TRUE(ShelfService::shared().isExpanded());
    EXPECT_TRUE(button(icon)->isActive());
    EXPECT_EQ(button(icon)->toolTip(), QStringLiteral("Shelf"));

    // The compare item is the Compare button itself.
    ToolbarUtilityIcon compare(Item::compare, &pane, &app);
    EXPECT_TRUE(qobject_cast<CompareToolbarButton *>(compare.control()));
    // AirDrop has nothing to send to here: no room, whatever a stored list says.
    ToolbarUtilityIcon airDrop(Item::airDrop, &pane, &app);
    EXPECT_FALSE(airDrop.isVisibleTo(nullptr));
}

TEST_F(ToolbarUtilityIconTest, ShareSendsTheSelectionInDisplayOrder)
{
    const QString bin = tree.dir(QStringLiteral("bin"));
    const QString recorded = tree(QStringLiteral("recorded.txt"));
    const QString mailer = tree.file(QStringLiteral("bin/xdg-email"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + recorded.toUtf8() + ".part\" && mv \"" + recorded.toUtf8() + ".part\" \"" + recorded.toUtf8() + "\"\n");
    QFile::setPermissions(mailer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    tree.file(QStringLiteral("docs/b.txt"), "b");
    tree.file(QStringLiteral("docs/a.txt"), "a");
    AppState app(local(tree(QStringLiteral("docs"))));
    BrowserState pane(local(tree(QStringLiteral("docs"))));
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading() && pane.items().size() == 2; }));
    // The menu opens in the key window: a registered browser window with the focus.
    QWidget window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && QGuiApplication::focusWindow() == window.windowHandle(); }, 20000));
    WindowEntry *entry = WindowRegistry::shared().registerWindow(window.windowHandle(), &app);
    const auto unregister = qScopeGuard([entry] { WindowRegistry::shared().unregister(entry->id()); });
    ToolbarUtilityIcon icon(Item::share, &pane, &app);
    EXPECT_FALSE(button(icon)->isEnabled()) << "nothing selected";
    pane.setSelection({local(tree(QStringLiteral("docs/b.txt")))});
    pane.setSelection({local(tree(QStringLiteral("docs/b.txt"))), local(tree(QStringLiteral("docs/a.txt")))});
    ASSERT_TRUE(button(icon)->isEnabled());

    // Without xdg-email there is nothing to offer: one beep.
    qputenv("PATH", QFile::encodeName(tree.dir(QStringLiteral("empty"))));
    platform::resetBeepCount();
    button(icon)->click();
    EXPECT_EQ(platform::beepCount(), 1);

    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    button(icon)->click();
    QMenu *menu = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<QMenu *>(widget); found && found->isVisible())
            menu = found;
    }
    ASSERT_TRUE(menu) << "the share menu opens";
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Email…"));
    menu->actions().first()->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(recorded); }));
    QFile file(recorded);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("--attach"), platform::canonicalPath(tree(QStringLiteral("docs/a.txt"))),
                           QStringLiteral("--attach"), platform::canonicalPath(tree(QStringLiteral("docs/b.txt")))}));
}

TEST_F(ToolbarUtilityIconTest, PreviewFlipsThePanesPreview)
{
    AppState app(local(tree.dir(QStringLiteral("work"))));
    BrowserState pane(local(tree(QStringLiteral("work"))));
    const bool before = pane.showPreview();
    ToolbarUtilityIcon icon(Item::preview, &pane, &app);
    EXPECT_EQ(button(icon)->toolTip(), before ? u"Hide Preview" : u"Show Preview");
    button(icon)->click();
    EXPECT_EQ(pane.showPreview(), !before);
    EXPECT_EQ(button(icon)->isActive(), !before);
    EXPECT_EQ(button(icon)->toolTip(), !before ? u"Hide Preview" : u"Show Preview");
}

TEST_F(ToolbarUtilityIconTest, CommandItemsDoTheirWorkOnTheWindowsPane)
{
    tree.file(QStringLiteral("desk/one.txt"), "1");
    tree.file(QStringLiteral("desk/two.txt"), "2");
    AppState app(local(tree(QStringLiteral("desk"))));
    BrowserState *pane = app.activeBrowser();
    ASSERT_TRUE(pane);
    const auto listed = [&](qsizetype count) {
        return waitUntil([&] { return !pane->isLoading() && pane->items().size() == count; });
    };
    pane->reload();
    ASSERT_TRUE(listed(2));

    // New Folder, with nothing selected: made and named in place.
    ToolbarUtilityIcon newFolder(Item::newFolder, pane, &app);
    ASSERT_TRUE(button(newFolder)->isEnabled());
    EXPECT_EQ(button(newFolder)->toolTip(), QStringLiteral("New Folder"));
    button(newFolder)->click();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(tree(QStringLiteral("desk/Untitled Folder"))).isDir(); }));
    ASSERT_TRUE(waitUntil([&] { return pane->renamingURL().has_value(); }));
    pane->setRenamingURL(std::nullopt);
    ASSERT_TRUE(listed(3));

    // Copy with two files: both on the file clipboard.
    const QUrl one = local(tree(QStringLiteral("desk/one.txt")));
    const QUrl two = local(tree(QStringLiteral("desk/two.txt")));
    ToolbarUtilityIcon copy(Item::copy, pane, &app);
    pane->setSelection({}); // the new folder was selected
    EXPECT_FALSE(button(copy)->isEnabled()) << "nothing selected";
    pane->setSelection({one, two});
    ASSERT_TRUE(button(copy)->isEnabled());
    button(copy)->click();
    QList<QUrl> copied = FileClipboard::shared().urls();
    std::sort(copied.begin(), copied.end());
    QList<QUrl> both{one, two};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(copied, both);

    // Move to Trash: into the sandbox's Trash.
    if (!hasProgram(QStringLiteral("trash-list")))
        GTEST_SKIP() << "trash-list (trash-cli) is not installed";
    pane->setSelection({one});
    ToolbarUtilityIcon trash(Item::moveToTrash, pane, &app);
    button(trash)->click();
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(tree(QStringLiteral("desk/one.txt"))); }));
    const ProcessResult listedTrash = run(QStringLiteral("trash-list"), {});
    EXPECT_TRUE(listedTrash.out.contains(QFile::encodeName(tree(QStringLiteral("desk/one.txt"))))) << listedTrash.out.constData();
}

TEST_F(ToolbarUtilityIconTest, PicturesOfTheItemRow)
{
    // Pictures to look at: in WF_TOOLBAR_LOOKS when it names a folder, else in the test's own.
    QString out = qEnvironmentVariable("WF_TOOLBAR_LOOKS");
    if (out.isEmpty())
        out = tree.dir(QStringLiteral("looks"));
    QDir().mkpath(out);
    tree.file(QStringLiteral("row/a.txt"), "a");
    const QUrl folder = local(tree(QStringLiteral("row")));
    addRules(folder, 2);
    ASSERT_TRUE(shelve({local(tree(QStringLiteral("row/a.txt")))}));
    const auto putBack = qScopeGuard([&] { ThemeService::shared().apply(std::nullopt); });
    AppState app(folder);
    for (const bool custom : {false, true}) {
        ThemeService::shared().apply(custom ? AppTheme::named(QStringLiteral("orchid")) : std::nullopt);
        for (const bool home : {false, true}) {
            BrowserState pane(home ? StartPage::pageURL() : folder);
            if (!home)
                pane.setSelection({local(tree(QStringLiteral("row/a.txt")))});
            QWidget row;
            row.setAutoFillBackground(true);
            auto *layout = new QHBoxLayout(&row);
            layout->setSpacing(6);
            for (const Item item : allCases<Item>())
                layout->addWidget(new ToolbarUtilityIcon(item, &pane, &app, &row));
            row.adjustSize();
            row.show();
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("items-%1-%2.png").arg(home ? u"home" : u"folder", custom ? u"custom" : u"system");
            EXPECT_TRUE(row.grab().save(out + u'/' + name));
        }
    }
}

} // namespace
} // namespace wf::test
