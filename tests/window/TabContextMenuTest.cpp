/*
 * Tests the right-click menu of a tab, first as a list of rows and then as a window on screen.
 * Most tests build rows from a tab of the fixture's app, find a row by its id and call its
 * handler, then read the result from the app, the clipboard or a fake D-Bus service. The last two
 * drive the shared menu panel and its flyout with events. The panel, the flyout and the reveal
 * connection are shared by the whole process, so a test that touches them must leave them closed
 * or reset for the next one.
 */
#include "window/TabContextMenuView.h"

#include "platform/Beep.h"
#include "ui/ThemeService.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/ContextMenuRows.h"
#include "window/widgets/SubmenuPanel.h"

#include "TabStripFixture.h"
#include "support/FakeFileManager.h"
#include "support/PrivateBus.h"

#include <QtDBus/QDBusConnectionInterface>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

namespace wf::test {
namespace {

using Row = FileContextMenuRow;
using Color = TagColor;

// Ids in menu order. Separators are left out by default, so an expected list names just the rows a
// user can act on; pass true to check where the separators fall.
QStringList idsOf(const QList<Row> &rows, bool withSeparators = false)
{
    QStringList ids;
    for (const Row &row : rows) {
        if (withSeparators || !std::holds_alternative<Row::Separator>(row.content))
            ids << row.id();
    }
    return ids;
}

// The pointer reaches into the list passed in and is null when no row has the id. A list built
// inline, as in rowWithID(menu(0), ...), lives until the end of the full expression: long enough
// to call a handler there, but not to keep the pointer for a later statement.
const Row *rowWithID(const QList<Row> &rows, const QString &id)
{
    for (const Row &row : rows) {
        if (row.id() == id)
            return &row;
    }
    return nullptr;
}

// Adds menu helpers to the tab strip fixture and puts the process-wide menu state back after a
// test.
class TabContextMenuTest : public TabStripFixture
{
protected:
    // The fixture's own teardown comes last, because an open menu was given a raw pointer to the
    // app and has to be closed before the fixture is taken down.
    void TearDown() override
    {
        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        ContextMenuPanel::shared().dismiss();
        ContextMenuPanel::shared().clearCallsForTesting();
        TabStripFixture::TearDown();
    }
    BrowserState &tabAt(int index) { return *app->tabs().at(index); }
    // Builds the rows afresh from the tab's present state, so a test that changes the tab calls
    // this again to see the change. The dismiss callback stands in for closing the menu; by
    // default it does nothing.
    QList<Row> menu(int index, std::function<void()> dismiss = [] {})
    {
        return TabContextMenuView::rows(tabAt(index), *app, [] { return false; }, dismiss);
    }
};

TEST(TabContextMenuView, VirtualPagesHaveNoFolderOfTheirOwn)
{
    const auto file = [](const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    // The near misses mark the limits of the rule. Tags covers whatever lies below it, but
    // Tagsmith, which merely starts with the same letters, does not count. Home/../Recents still
    // resolves to a virtual page. The same path under sftp is an ordinary server folder, since the
    // scheme matters as well as the path.
    const std::pair<QUrl, bool> cases[] = {
        {file("/__wrenfold__/Home"), true},
        {file("/__wrenfold__/Recents"), true},
        {file("/__wrenfold__/Shared"), true},
        {file("/__wrenfold__/Free Up Space"), true},
        {file("/__wrenfold__/Activity"), true},
        {file("/__wrenfold__/Pinned"), true},
        {file("/__wrenfold__/Tags"), true},
        {file("/__wrenfold__/Tags/Red"), true},
        {file("/__wrenfold__/Tags/Red/deeper"), true},
        {file("/__wrenfold__/Home/../Recents"), true},
        {file("/__wrenfold__/Tagsmith"), false},
        {file("/__wrenfold__/Mail Attachments"), false},
        {file("/home/me/Home"), false},
        {QUrl(QStringLiteral("sftp://host/__wrenfold__/Tags")), false},
        {QUrl(QStringLiteral("sftp://host/home/me")), false},
        {QUrl(QStringLiteral("wrenfold-device://phone/DCIM")), false},
    };
    for (const auto &[url, virtualPage] : cases)
        EXPECT_EQ(TabContextMenuView::isVirtualPage(url), virtualPage) << qPrintable(url.toString());
}

// Runs a table of situations, each on a rebuilt fixture, and compares the complete list of row
// ids, so an extra, missing or misplaced row fails the case.
TEST_F(TabContextMenuTest, RowsAppearExactlyWhereTheyApply)
{
    PrivateBus bus;
    // arrange runs after the fixture is rebuilt and the settings are at their starting values.
    // menuOn is the tab's index once arrange is done. needsBus marks the cases that cannot be
    // judged without a private bus.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        int menuOn;
        QStringList ids;
        bool needsBus = false;
    };
    // Opens one more tab behind the first; an empty URL stands for the folder named second. The
    // path is looked up inside the returned lambda, so it comes from the fixture rebuilt for that
    // case and not from the one in place when the table was made.
    const auto second = [this](const QUrl &url) {
        return [this, url] { app->addTab(url.isEmpty() ? at(QStringLiteral("second")) : url); };
    };
    // The rows of an ordinary folder in the last of two tabs. tab.closeToRight is absent because
    // nothing lies to its right, and tab.reveal because it depends on a setting.
    const QString all = QStringLiteral("tab.pin tags tab.group tab.move tab.reload tab.copyPath tab.close tab.closeOthers tab.closeAll");
    const auto ids = [](const QString &text) { return text.split(u' '); };
    const Case cases[] = {
        {"the only tab", [] {}, 0, ids("tab.pin tags tab.group tab.reload tab.copyPath tab.closeAll")},
        {"a pinned tab", [this] {
             // A pinned tab loses the group, move and close rows. The second tab is unpinned and
             // lies to the right, so closing others, those to the right, or all still has
             // something to act on.
             app->addTab(at(QStringLiteral("second")));
             app->pinTab(tabAt(0).id());
         }, 0, ids("tab.unpin tags tab.reload tab.copyPath tab.closeOthers tab.closeToRight tab.closeAll")},
        {"all tabs pinned", [this] {
             // With both tabs pinned there is nothing the close rows may touch, so none of them is
             // offered.
             app->addTab(at(QStringLiteral("second")));
             app->pinTab(tabAt(0).id());
             app->pinTab(tabAt(1).id());
         }, 1, ids("tab.unpin tags tab.reload tab.copyPath")},
        {"Home", second(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Home"))), 1,
         ids("tab.pin tags tab.move tab.reload tab.close tab.closeOthers tab.closeAll")},
        {"Recents", second(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents"))), 1,
         ids("tab.pin tags tab.move tab.reload tab.close tab.closeOthers tab.closeAll")},
        {"Shared", second(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Shared"))), 1,
         ids("tab.pin tags tab.move tab.reload tab.close tab.closeOthers tab.closeAll")},
        {"Free Up Space", second(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Free Up Space"))), 1,
         ids("tab.pin tags tab.move tab.reload tab.close tab.closeOthers tab.closeAll")},
        {"Activity", second(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Activity"))), 1,
         ids("tab.pin tags tab.move tab.reload tab.close tab.closeOthers tab.closeAll")},
        {"Pinned", second(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Pinned"))), 1,
         ids("tab.pin tags tab.move tab.reload tab.close tab.closeOthers tab.closeAll")},
        {"a tag page", second(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Tags/Red"))), 1,
         ids("tab.pin tags tab.move tab.reload tab.close tab.closeOthers tab.closeAll")},
        {"a server folder", second(QUrl(QStringLiteral("sftp://host/home/me"))), 1, ids(all)},
        {"Finder actions off", second({}), 0,
         ids("tab.pin tags tab.group tab.move tab.reload tab.copyPath tab.close tab.closeOthers tab.closeToRight tab.closeAll")},
        {"Finder actions on", [this] {
             app->addTab(at(QStringLiteral("second")));
             // Nobody owns the file manager's name on the bus in this case, yet tab.reveal is
             // still listed: a missing file manager shows when the row is chosen, not when the
             // menu is built.
             defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), true);
         }, 1, ids("tab.pin tags tab.group tab.move tab.reload tab.reveal tab.copyPath tab.close tab.closeOthers tab.closeAll"), true},
        {"Finder actions on while this app is the file manager", [this] {
             app->addTab(at(QStringLiteral("second")));
             defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), true);
             // Looks up by name the connection opened for this case further down, the same one the
             // reveal code is given. Owning the service name there makes this app the file
             // manager, and the reveal row drops out even though the setting is on.
             QDBusConnection own = QDBusConnection(QStringLiteral("app"));
             ASSERT_TRUE(own.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
         }, 1, ids(all), true},
        {"groups off", [this] {
             app->addTab(at(QStringLiteral("second")));
             defaults.setBool(QStringLiteral("Wrenfold.settings.tabGroups"), false);
         }, 1, ids("tab.pin tags tab.move tab.reload tab.copyPath tab.close tab.closeOthers tab.closeAll")},
        {"a grouped tab", [this] {
             // A tab already in a group keeps tab.group, to move it elsewhere, and gains
             // tab.ungroup.
             app->addTab(at(QStringLiteral("second")));
             ASSERT_TRUE(app->createTabGroup(QStringLiteral("Work"), Color::green, tabAt(1).id()));
         }, 1, ids("tab.pin tags tab.group tab.ungroup tab.move tab.reload tab.copyPath tab.close tab.closeOthers tab.closeAll")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a daemon the cases that need a bus count as failures, while the others still
        // run.
        if (c.needsBus && bus.address().isEmpty()) {
            ADD_FAILURE() << "no dbus-daemon to run a private bus";
            continue;
        }
        // The framework has already called SetUp once and will call TearDown once at the end, so
        // this pair keeps the calls balanced while clearing the tabs, pins and groups of the case
        // before.
        TearDown();
        SetUp();
        // Set before arrange, which may then change one of them for its own case.
        defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), false);
        defaults.setBool(QStringLiteral("Wrenfold.settings.tabGroups"), true);
        QDBusConnection own = bus.address().isEmpty() ? QDBusConnection(QString())
                                                      : bus.connect(QStringLiteral("app"));
        // Has to follow TearDown above, which replaces this connection, and come before the rows
        // are built.
        FileManagerReveal::setConnectionForTesting(own);
        c.arrange();
        const QList<Row> rows = menu(c.menuOn);
        EXPECT_EQ(idsOf(rows), c.ids);
        // No separator without rows after it, none twice in a row.
        const QStringList all = idsOf(rows, true);
        // A separator in last place fails on the first half of the condition: with 5 rows and i at
        // 4, 4 + 1 < 5 is false, and the row past the end is never read.
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].startsWith(u"separator.")) {
                EXPECT_TRUE(i + 1 < all.size() && !all[i + 1].startsWith(u"separator.")) << qPrintable(all.join(u' '));
            }
        }
        // Gives up the service name a case may have taken and closes the connection, since the
        // next case connects under the same name.
        if (own.isConnected())
            own.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }
}

TEST_F(TabContextMenuTest, TheGroupSubmenuListsTheStoreAndMarksTheTabsGroup)
{
    app->addTab(at(QStringLiteral("second")));
    const auto work = app->createTabGroup(QStringLiteral("Work"), Color::green, tabAt(0).id());
    const auto unnamed = app->createTabGroup(QString(), Color::purple, tabAt(1).id());
    ASSERT_TRUE(work && unnamed);
    // Found through its group and not by index, so the test does not depend on where grouping
    // places the tab.
    BrowserState &second = *app->tabsInGroup(*unnamed).first();
    const QList<Row> rows = TabContextMenuView::rows(second, *app, [] { return false; }, [] {});
    const auto &submenu = std::get<Row::Submenu>(rowWithID(rows, QStringLiteral("tab.group"))->content);
    const QList<Row::SubmenuItem> items = submenu.buildItems();
    // Four items: New Group, a divider and the two groups. The test stops here on any other count,
    // because the lines below index into the list.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(std::get<Row::Action>(items[0]).id, QStringLiteral("tab.group.new"));
    EXPECT_EQ(std::get<Row::Separator>(items[1]).id, QStringLiteral("tab.group.divider"));
    const auto &first = std::get<Row::Action>(items[2]);
    const auto &last = std::get<Row::Action>(items[3]);
    EXPECT_EQ(first.id, QStringLiteral("tab.group.") + work->toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(first.title, QStringLiteral("Work"));
    EXPECT_EQ(first.shortcut, QString());
    EXPECT_EQ(last.title, QStringLiteral("Purple")) << "an unnamed group is named by its colour";
    // The tick sits in the place of the shortcut text. The menu belongs to the tab in the unnamed
    // group, so that item has it and Work does not.
    EXPECT_EQ(last.shortcut, QStringLiteral("\u2713"));
    // The dot: 18 × 18, filled 4 in from the edge with the group's colour, clear outside it.
    const QImage dot = first.customIcon.image;
    EXPECT_EQ(dot.deviceIndependentSize(), QSizeF(18, 18));
    // pixelColor counts device pixels, so the points are scaled. At ratio 2 the image is 36 wide,
    // the centre is at 18 and the dot starts at 8; 3.5 × 2 gives 7, the last clear pixel before
    // it. At ratio 1, 3.5 is cut to 3 and the dot starts at 4.
    const qreal ratio = dot.devicePixelRatio();
    EXPECT_EQ(dot.pixelColor(QPoint(9 * ratio, 9 * ratio)), ThemeService::tagColor(Color::green));
    EXPECT_EQ(dot.pixelColor(QPoint(int(3.5 * ratio), 9 * ratio)).alpha(), 0);

    // Choosing the first group moves the tab's folder into it; New Group… opens the popover.
    int dismissals = 0;
    const QList<Row::SubmenuItem> again = TabContextMenuView::groupItems(second, *app, [&] { ++dismissals; });
    std::get<Row::Action>(again[2]).handler();
    EXPECT_EQ(second.groupID(), work);
    std::get<Row::Action>(again[0]).handler();
    EXPECT_EQ(app->tabGroupEditor(), AppState::TabGroupEditorTarget::forNewGroup(second.id()));
    EXPECT_EQ(dismissals, 2);
}

// Fixes the order of the two effects by recording the tab's state at the moment of dismissal.
// Pinning must happen after the menu closes, a colour change before it.
TEST_F(TabContextMenuTest, RowsDismissFirstButTheColourRowActsFirst)
{
    app->addTab(at(QStringLiteral("second")));
    BrowserState &tab = tabAt(0);
    // Stays empty if dismissal never happens, so the comparison with false below fails in that
    // case too, not just when the tab was pinned too early.
    std::optional<bool> pinnedAtDismissal;
    QList<Row> rows = menu(0, [&] { pinnedAtDismissal = tab.isPinned(); });
    std::get<Row::Action>(rowWithID(rows, QStringLiteral("tab.pin"))->content).handler();
    EXPECT_EQ(pinnedAtDismissal, false);
    EXPECT_TRUE(tab.isPinned());

    // The outer optional tells whether dismissal happened, the inner one whether the tab had a
    // colour by then.
    std::optional<std::optional<Color>> colourAtDismissal;
    rows = menu(0, [&] { colourAtDismissal = tab.tabColor(); });
    const auto &colours = std::get<Row::TagsRow>(rowWithID(rows, QStringLiteral("tags"))->content);
    EXPECT_EQ(colours.colors, (QList{Color::red, Color::orange, Color::yellow, Color::green, Color::blue, Color::purple, Color::gray}));
    EXPECT_TRUE(colours.active.isEmpty());
    colours.toggle(Color::orange);
    EXPECT_EQ(colourAtDismissal, std::optional(std::optional(Color::orange)));
    // Built again, because the active colours are part of the rows and the old list still
    // describes the tab before the change.
    rows = menu(0);
    EXPECT_EQ(std::get<Row::TagsRow>(rowWithID(rows, QStringLiteral("tags"))->content).active, QList{Color::orange});
    std::get<Row::TagsRow>(rowWithID(rows, QStringLiteral("tags"))->content).toggle(Color::orange);
    EXPECT_EQ(tab.tabColor(), std::nullopt) << "the tab's own colour clears it";
}

TEST_F(TabContextMenuTest, CloseRowsWorkOutTheirTabsWhenChosenAndSparePinnedOnes)
{
    for (const char *name : {"b", "c", "d"})
        app->addTab(at(QString::fromLatin1(name)));
    app->pinTab(tabAt(0).id());
    // Tabs: pinned first, then b, c, d. The menu of b, then a tab added after it opened.
    BrowserState &b = tabAt(1);
    const QList<Row> rows = TabContextMenuView::rows(b, *app, [] { return false; }, [] {});
    // The rows already exist when e arrives. Choosing close to right must take c, d and e, leaving
    // 2 of 5 tabs; a list fixed when the menu was built would spare e and leave 3.
    app->addTab(at(QStringLiteral("e")));
    std::get<Row::Action>(rowWithID(rows, QStringLiteral("tab.closeToRight"))->content).handler();
    ASSERT_EQ(app->tabs().size(), 2);
    EXPECT_TRUE(tabAt(0).isPinned());
    EXPECT_EQ(tabAt(1).id(), b.id());
    EXPECT_EQ(app->activeTabID(), b.id());
    const auto &close = std::get<Row::Action>(rowWithID(rows, QStringLiteral("tab.close"))->content);
    EXPECT_EQ(close.role, Row::Action::Role::destructive);
    // Compared with the command's own text, not a literal, so a different key binding does not
    // break the test. The next check keeps two empty strings from passing as a match.
    EXPECT_EQ(close.shortcut, TabContextMenuView::shortcutText(CommandID::closeTab));
    EXPECT_FALSE(close.shortcut.isEmpty());
}

TEST_F(TabContextMenuTest, CopyPathPutsThePlainPathOnTheClipboard)
{
    // The space is percent-encoded here and must come out decoded, with scheme and host dropped.
    app->addTab(QUrl(QStringLiteral("sftp://host/home/me/some%20folder")));
    QList<Row> rows = menu(0);
    std::get<Row::Action>(rowWithID(rows, QStringLiteral("tab.copyPath"))->content).handler();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tree.dir(QStringLiteral("first")));
    rows = menu(1);
    std::get<Row::Action>(rowWithID(rows, QStringLiteral("tab.copyPath"))->content).handler();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/home/me/some folder"));
}

TEST_F(TabContextMenuTest, RevealAsksTheDesktopsFileManagerOrBeeps)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), true);
    QDBusConnection own = bus.connect(QStringLiteral("app"));
    FileManagerReveal::setConnectionForTesting(own);

    // Nobody owns the name: a beep.
    platform::resetBeepCount();
    std::get<Row::Action>(rowWithID(menu(0), QStringLiteral("tab.reveal"))->content).handler();
    // The answer comes over the bus, so the beep may arrive after the handler has returned.
    EXPECT_TRUE(waitUntil([] { return platform::beepCount() == 1; }));

    FakeFileManager fake;
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    // The object goes up before the name is taken, so that whoever finds the name owned also finds
    // something there to answer.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));
    ASSERT_TRUE(service.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
    std::get<Row::Action>(rowWithID(menu(0), QStringLiteral("tab.reveal"))->content).handler();
    ASSERT_TRUE(waitUntil([&] { return !fake.calls().isEmpty(); }));
    // The folder goes out as an encoded file URL, not as a plain path, followed by one empty
    // string.
    EXPECT_EQ(fake.calls(), (QList<QStringList>{{QString::fromUtf8(at(QStringLiteral("first")).toEncoded())}, {QString()}}));
    // Still the one beep from the first attempt: a request that was answered adds none.
    EXPECT_EQ(platform::beepCount(), 1);

    // Undone while the fake still exists, since it is a local the bus connection refers to. The
    // reveal code lets go of its connection before that one is closed.
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    service.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

TEST_F(TabContextMenuTest, ThePanelShowsTheRowsAndAChoiceClosesIt)
{
    app->addTab(at(QStringLiteral("second")));
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    panel.show(ContextMenuPanel::TabMenu{tabAt(0).id(), app.get(), [] { return false; }}, QPoint(40, 50));
    ASSERT_TRUE(panel.isShowing());
    QWidget *window = panel.panel();
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(window->width(), 232);
    EXPECT_EQ(window->pos(), QPoint(40, 50));
    // The row widgets carry the row ids as object names, which is how these tests find them.
    auto *pin = window->findChild<ContextMenuRow *>(QStringLiteral("tab.pin"));
    ASSERT_TRUE(pin);
    EXPECT_TRUE(window->findChild<ContextMenuSubmenuRow *>(QStringLiteral("tab.group")));
    EXPECT_FALSE(window->findChild<ContextMenuRow *>(QStringLiteral("tab.unpin")));

    // A colour dot: the colour is set and the panel closes.
    auto *tags = window->findChild<ContextMenuTagsRow *>(QStringLiteral("tags"));
    ASSERT_TRUE(tags);
    // Dots count from 0 in the order red, orange, yellow, green, blue, so 4 is blue.
    QTest::mouseClick(tags, Qt::LeftButton, {}, tags->dotRect(4).center().toPoint());
    EXPECT_EQ(tabAt(0).tabColor(), Color::blue);
    EXPECT_FALSE(panel.isShowing());

    // Pin, through a click on the row of a menu opened near the screen's corner.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Opened at the last pixel of the usable area, where a menu growing right and down would run
    // off the screen unless it is moved back.
    panel.show(ContextMenuPanel::TabMenu{tabAt(0).id(), app.get(), [] { return false; }}, screen.bottomRight());
    EXPECT_TRUE(screen.contains(panel.panel()->frameGeometry())) << "kept on screen";
    // Looked up again, because the colour click closed the first menu and this row belongs to a
    // new window.
    pin = panel.panel()->findChild<ContextMenuRow *>(QStringLiteral("tab.pin"));
    ASSERT_TRUE(pin);
    QTest::mouseClick(pin, Qt::LeftButton, {}, pin->rect().center());
    EXPECT_TRUE(tabAt(0).isPinned());
    EXPECT_FALSE(panel.isShowing());
    EXPECT_EQ(panel.panel(), nullptr) << "the menu's window goes with it";
}

TEST_F(TabContextMenuTest, AddToGroupOpensItsItemsInTheSharedFlyout)
{
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    panel.show(ContextMenuPanel::TabMenu{tabAt(0).id(), app.get(), [] { return false; }}, QPoint(40, 50));
    auto *group = panel.panel()->findChild<ContextMenuSubmenuRow *>(QStringLiteral("tab.group"));
    ASSERT_TRUE(group);
    const QPointF local(5, 5);
    // A made-up enter event stands in for hovering, so the real pointer need not move. The checks
    // follow without waiting, so the flyout must open while the event is being handled.
    QEnterEvent enter(local, local, group->mapToGlobal(local));
    QCoreApplication::sendEvent(group, &enter);
    EXPECT_EQ(SubmenuPanel::shared().currentID(), QStringLiteral("tab.group"));
    QWidget *flyout = SubmenuPanel::shared().panel();
    ASSERT_TRUE(flyout && flyout->isVisible());
    auto *create = flyout->findChild<ContextMenuRow *>(QStringLiteral("tab.group.new"));
    ASSERT_TRUE(create);
    // Choosing an item in the flyout must close both windows and open the group editor for the tab
    // the menu was opened on.
    create->trigger();
    EXPECT_FALSE(panel.isShowing());
    EXPECT_EQ(SubmenuPanel::shared().panel(), nullptr) << "the flyout goes with the menu";
    EXPECT_EQ(app->tabGroupEditor(), std::optional(AppState::TabGroupEditorTarget::forNewGroup(tabAt(0).id())));
}

} // namespace
} // namespace wf::test
