// The toolbar's More menu: which rows it shows for the hidden items and the location, what
// they do, and that its Reload row takes no key away from the menu bar's.

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/PaneTestSupport.h"
#include "drawer/ShelfService.h"
#include "model/locations/LocationNames.h"
#include "operations/FileClipboard.h"
#include "sidebar/StartPage.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"
#include "window/MoreMenuContent.h"
#include "window/ToolbarLayoutStore.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/MoreMenuButton.h"

#include "support/BrowserWindows.h"
#include "support/PrivateBus.h"
#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtDBus/QDBusConnectionInterface>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <iostream>

namespace wf::test {
namespace {

using Item = ToolbarItemID;

/// Every catalogue item but `hidden` shown in the toolbar.
void hide(const QList<Item> &hidden)
{
    // The list keeps allCases order and is the complement of `hidden`, so an empty argument shows
    // the whole catalogue.
    QList<Item> shown;
    for (const Item item : allCases<Item>()) {
        if (!hidden.contains(item))
            shown << item;
    }
    // The store is shared by the process, and setItems replaces the whole layout. Each call
    // therefore starts afresh instead of adding to what an earlier call hid.
    ToolbarLayoutStore::shared().setItems(shown);
}

/// The menu as text: "-" for a separator, " >" after a submenu, " (off)" after a disabled row.
QStringList rows(MoreMenuButton &button)
{
    // The menu is never popped up in these tests. Emitting the signal by hand stands in for
    // opening it, so the rows read below reflect the state of this moment.
    Q_EMIT button.menu()->aboutToShow();
    QStringList all;
    for (QAction *action : button.menu()->actions()) {
        if (action->isSeparator()) {
            all << QStringLiteral("-");
            continue;
        }
        // The submenu mark comes before the disabled mark, so a disabled submenu reads "Sort By >
        // (off)". The expected rows in the table below depend on that order.
        all << action->text() + (action->menu() ? QStringLiteral(" >") : QString())
                   + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return all;
}

// Finds a row by its exact text after "opening" the menu, or returns null. The text includes the
// shortcut part and any count, so a title that changes with state has to be asked for by its
// current form: "Shelf (2)", not "Shelf".
QAction *row(MoreMenuButton &button, const QString &text)
{
    Q_EMIT button.menu()->aboutToShow();
    for (QAction *action : button.menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// In a QMenu, what follows the tab is drawn in the shortcut column and registers no key. The row
// can thus show Ctrl+R while the key itself stays with the menu bar.
const QString kReload = QStringLiteral("Reload\tCtrl+R");

class MoreMenuTest : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        // Written after the base has set up `defaults` and before a test body builds its AppState.
        // The tests count on the window starting with the folder they pass in.
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    }
    void TearDown() override
    {
        // The connection override, the shelf and the theme are held in process-wide state that
        // outlives the fixture, so a test that changed them would otherwise leak into the next
        // one.
        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        ShelfService::shared().clear();
        ShelfService::shared().setExpanded(false);
        ThemeService::shared().apply(std::nullopt);
        // Delivers pending deleteLater calls while the base fixture is still set up; after
        // PaneTest::TearDown the dying widgets could reach for state that is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaneTest::TearDown();
    }

    TempTree tree;
};

// Each case compares the complete row list, so an extra, absent or reordered row fails, not just a
// wrong title.
TEST_F(MoreMenuTest, RowsFollowTheHiddenItemsAndTheLocation)
{
    tree.file(QStringLiteral("work/a.txt"), "a");
    const QUrl work = local(tree(QStringLiteral("work")));
    const QUrl file = local(tree(QStringLiteral("work/a.txt")));
    const QUrl sftp(QStringLiteral("sftp://nas.local/srv/www"));
    const QUrl recents = virtualPageURL(QLatin1StringView("Recents"));
    PrivateBus bus;
    struct Case {
        const char *name;
        QList<Item> hidden;
        QUrl location;
        // Selects work/a.txt whatever the location is. The start page case sets it too and still
        // expects Move to Trash, Rename and Get Info to be off.
        bool selected;
        bool setting;
        bool ownBusName; ///< this process holds the file manager's name
        QStringList rows;
    };
    const QString terminal = QStringLiteral("Open Terminal Here");
    const QString copyPath = QStringLiteral("Copy Path");
    const QString reveal = QStringLiteral("Show in File Manager");
    // The order of `hidden` has no effect: copy before compare still yields Compare Folders first.
    // Share is left out entirely without a selection, while Copy stays as a disabled row. Reload
    // and Copy Path end every list; the terminal row is absent for the start page, sftp and
    // Recents. The file manager row needs the setting, a local folder and a name owner other than
    // this process.
    const Case cases[] = {
        {"all visible", {}, work, false, false, false, {kReload, terminal, copyPath}},
        {"compare and copy hidden", {Item::copy, Item::compare}, work, false, false, false,
         {"Compare Folders (off)", "-", "Copy (off)", "-", kReload, terminal, copyPath}},
        {"share alone, nothing selected", {Item::share}, work, false, false, false, {"-", kReload, terminal, copyPath}},
        {"share alone, a file selected", {Item::share}, work, true, false, false, {"Share", "-", kReload, terminal, copyPath}},
        {"items no group takes", {Item::paste, Item::newFolder, Item::newFile, Item::organize, Item::openTerminal, Item::airDrop},
         work, false, false, false, {kReload, terminal, copyPath}},
        {"the start page", {Item::sort, Item::filter, Item::moveToTrash, Item::rename, Item::getInfo}, StartPage::pageURL(), true,
         false, false,
         {"Sort By > (off)", "Filter > (off)", "-", "Move to Trash (off)", "Rename (off)", "Get Info (off)", "-", kReload, copyPath}},
        // The Shelf, Compress and Extract are built.
        {"a selection on a folder", {Item::moveToTrash, Item::preview, Item::split, Item::shelf, Item::compress, Item::extract},
         work, true, false, false,
         {"Show Preview", "Pane Layout >", "Shelf", "-", "Move to Trash", "Compress", "Extract", "-", kReload,
          terminal, copyPath}},
        {"the setting on", {}, work, false, true, false, {kReload, reveal, terminal, copyPath}},
        {"an sftp folder", {}, sftp, false, true, false, {kReload, copyPath}},
        {"Recents with the setting on", {}, recents, false, true, false, {kReload, copyPath}},
        {"our own process holds the name", {}, work, false, true, true, {kReload, terminal, copyPath}},
    };
    // One AppState serves every case and stays at `work`. The location under test comes from the
    // pane built inside the loop.
    AppState app(work);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty address means no private bus is running. `continue` gives up this one case,
        // where GTEST_SKIP would leave the whole test and lose the others.
        if (c.ownBusName && bus.address().isEmpty()) {
            std::cout << "skipped " << c.name << ": no dbus-daemon to run a private bus\n";
            continue;
        }
        hide(c.hidden);
        // Written for every case, on or off, so that a true from one case does not carry into the
        // next.
        defaults.setBool(QString::fromLatin1(FolderMenuRules::kShowFileManagerKey), c.setting);
        // Declared outside the `if` because the same connection is needed again after the check,
        // to give the name back.
        QDBusConnection own(QString{});
        if (c.ownBusName) {
            own = bus.connect(QStringLiteral("app"));
            // The name has to be owned before the menu is opened, since the case expects that
            // ownership to take the file manager row away.
            ASSERT_TRUE(own.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
            FileManagerReveal::setConnectionForTesting(own);
        }
        // Declared before the button, which holds a pointer to it, so the button is destroyed
        // first at the end of each round.
        BrowserState pane(c.location);
        if (c.selected)
            pane.setSelection({file});
        MoreMenuButton button(&pane, &app);
        EXPECT_EQ(rows(button), c.rows);
        // Undone inside the loop, so a case added after this one would not find the name still
        // owned. Disconnecting also frees the connection name "app" for another connect.
        if (c.ownBusName) {
            own.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
            FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
            QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        }
    }
}

TEST_F(MoreMenuTest, TheButtonAndItsGroups)
{
    AppState app(local(tree.dir(QStringLiteral("w"))));
    BrowserState pane(local(tree(QStringLiteral("w"))));
    MoreMenuButton button(&pane, &app);
    EXPECT_EQ(button.objectName(), QStringLiteral("toolbar.more"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("More"));
    EXPECT_EQ(button.symbol(), QStringLiteral("ellipsis"));
    EXPECT_EQ(button.size(), QSize(36, 36));
    // The tint at rest; the picture test below expects 0.14 under the pointer.
    EXPECT_EQ(button.chipTint(), 0.1);

    // Every item that can be hidden belongs to at most one group, in catalogue order.
    QList<Item> grouped;
    for (const QList<Item> &group : MoreMenuContent::groups())
        grouped << group;
    // Sorting goes by the enum's values, so an item or a group out of catalogue order makes the
    // two lists differ.
    QList<Item> sorted = grouped;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(grouped, sorted);
    // Changes whenever an item joins or leaves a group. Items such as paste, newFolder and airDrop
    // are in none, as the row table shows.
    EXPECT_EQ(grouped.size(), 17);
    // A count of zero drops the brackets.
    EXPECT_EQ(MoreMenuContent::shelfTitle(0), QStringLiteral("Shelf"));
    EXPECT_EQ(MoreMenuContent::shelfTitle(2), QStringLiteral("Shelf (2)"));
}

TEST_F(MoreMenuTest, RowsAct)
{
    tree.file(QStringLiteral("desk/one.txt"), "1");
    tree.file(QStringLiteral("desk/two.txt"), "2");
    const QUrl desk = local(tree(QStringLiteral("desk")));
    AppState app(desk);
    BrowserState *pane = app.activeBrowser();
    ASSERT_TRUE(pane);
    // The pane is brought to rest with both files listed, so the reload counted further down does
    // not mix with the first listing.
    pane->reload();
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() == 2; }));
    // These four are the hidden items whose rows are triggered below. Copy Path and Reload need no
    // hiding: the row table has them with everything visible.
    hide({Item::copy, Item::split, Item::shelf, Item::preview});
    MoreMenuButton button(pane, &app);

    // Copy Path: the folder's path; on a server, the server's path.
    row(button, QStringLiteral("Copy Path"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), tree(QStringLiteral("desk")));
    BrowserState server(QUrl(QStringLiteral("sftp://nas.local/srv/www")));
    MoreMenuButton onServer(&server, &app);
    row(onServer, QStringLiteral("Copy Path"))->trigger();
    // The scheme and host are dropped. The path is already in the URL, so the test waits for no
    // listing from the server.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/srv/www"));

    // Reload: the pane reloads once.
    QSignalSpy reloads(pane, &BrowserState::refreshTokenChanged);
    row(button, kReload)->trigger();
    // Read straight after the trigger, with no wait, so the token must change within the call.
    EXPECT_EQ(reloads.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }));

    // Show Preview flips the pane's preview, and the row follows.
    row(button, QStringLiteral("Show Preview"))->trigger();
    EXPECT_TRUE(pane->showPreview());
    // Finding the row by its new title is the check itself: row() returns null if the title had
    // not followed.
    EXPECT_TRUE(row(button, QStringLiteral("Hide Preview")));

    // The Shelf, with its count: it opens.
    ASSERT_TRUE(shelve({local(tree.file(QStringLiteral("desk/one.txt"))), local(tree.file(QStringLiteral("desk/two.txt")))}));
    QAction *shelf = row(button, QStringLiteral("Shelf (2)"));
    ASSERT_TRUE(shelf);
    EXPECT_TRUE(shelf->isEnabled());
    shelf->trigger();
    EXPECT_TRUE(ShelfService::shared().isExpanded());

    // Pane Layout: the window's layout changes, and only it carries the check.
    QAction *layouts = row(button, QStringLiteral("Pane Layout"));
    ASSERT_TRUE(layouts && layouts->menu());
    QList<QAction *> choices = layouts->menu()->actions();
    // Guards the fixed positions used below, 0 for single and 5 for grid2x2.
    ASSERT_EQ(choices.size(), 12);
    EXPECT_EQ(choices.at(0)->text(), paneLayouts::title(PaneLayout::single));
    EXPECT_TRUE(choices.at(0)->isChecked());
    choices.at(5)->trigger(); // grid2x2
    EXPECT_EQ(app.paneLayout(), PaneLayout::grid2x2);
    // Fetched again because the actions read earlier describe the menu as it was opened before the
    // change.
    choices = row(button, QStringLiteral("Pane Layout"))->menu()->actions();
    QStringList checked;
    for (QAction *choice : choices) {
        if (choice->isChecked())
            checked << choice->text();
    }
    // Comparing the whole list also catches the old layout keeping its check.
    EXPECT_EQ(checked, QStringList{paneLayouts::title(PaneLayout::grid2x2)});
    app.setPaneLayout(PaneLayout::single);

    // Copy, a selection row: the selection goes onto the file clipboard.
    const QUrl one = local(tree(QStringLiteral("desk/one.txt")));
    EXPECT_FALSE(row(button, QStringLiteral("Copy"))->isEnabled()) << "nothing selected";
    pane->setSelection({one});
    // Looked up anew after selecting, so the enabled state is that of a fresh opening.
    QAction *copy = row(button, QStringLiteral("Copy"));
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(FileClipboard::shared().urls(), QList<QUrl>{one});
}

class MoreMenuWindowTest : public BrowserWindowsTest
{
};

// Qt treats a key claimed by two enabled shortcuts in one window as ambiguous and triggers
// neither. A More menu that registered Ctrl+R would therefore show up here as a count of 0, not 2.
TEST_F(MoreMenuWindowTest, CtrlRReloadsOnceWithTheMenuBuilt)
{
    TempTree tree;
    tree.file(QStringLiteral("w/a.txt"), "a");
    WrenfoldWindow *window = WindowOpener::openBrowser(local(tree(QStringLiteral("w"))));
    windows << window;
    window->resize(1000, 600);
    window->activateWindow();
    // Window shortcuts fire only in the active window, so the key press must wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    AppState *app = window->appState();
    BrowserState *pane = app->activeBrowser();
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
    auto *button = new MoreMenuButton(pane, app, window->contentView());
    // Opens the menu once so that its Reload action exists when the key arrives; an unfilled menu
    // would prove nothing.
    Q_EMIT button->menu()->aboutToShow();
    ASSERT_FALSE(button->menu()->actions().isEmpty());

    QSignalSpy reloads(pane, &BrowserState::refreshTokenChanged);
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(reloads.count(), 1) << "the menu bar's Reload, and nothing else";
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
}

TEST_F(MoreMenuTest, PicturesOfTheMoreButton)
{
    // Pictures to look at: in WF_TOOLBAR_LOOKS when it names a folder, else in the test's own.
    QString out = qEnvironmentVariable("WF_TOOLBAR_LOOKS");
    if (out.isEmpty())
        out = tree.dir(QStringLiteral("looks"));
    QDir().mkpath(out);
    AppState app(local(tree.dir(QStringLiteral("w"))));
    BrowserState pane(local(tree(QStringLiteral("w"))));
    for (const bool custom : {false, true}) {
        ThemeService::shared().apply(custom ? AppTheme::named(QStringLiteral("orchid")) : std::nullopt);
        QWidget row;
        row.setAutoFillBackground(true);
        auto *button = new MoreMenuButton(&pane, &app, &row);
        button->move(6, 6);
        // The 36 px button at (6, 6) leaves an even 6 px margin: 6 + 36 + 6 = 48.
        row.resize(48, 48);
        row.show();
        QCoreApplication::processEvents();
        // Puts the button into its resting state explicitly, in case the platform's pointer
        // happens to lie over the window. sendEvent is synchronous, so the tint can be read on the
        // next line.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        EXPECT_EQ(button->chipTint(), 0.1);
        EXPECT_TRUE(row.grab().save(out + QStringLiteral("/more-%1.png").arg(custom ? u"custom" : u"system")));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(button, &enter);
        EXPECT_EQ(button->chipTint(), 0.14);
        EXPECT_TRUE(row.grab().save(out + QStringLiteral("/more-hovered-%1.png").arg(custom ? u"custom" : u"system")));
    }
}

} // namespace
} // namespace wf::test
