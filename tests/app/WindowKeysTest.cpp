// The keyboard reaching every part of a real browser window: each key, pressed on the focused
// window as a person presses it, from where the person stands, against what it does. Tab and
// Shift+Tab between the parts, F6 between panes and the sidebar, the sidebar's rows and their
// menus, the keys that move the pane on the start page, the Activity page and in an empty
// folder, F10, Ctrl+L and Escape in the address field; and the middle click that opens a
// folder in a new tab from each place that shows folders.

#include "activity/widgets/ActivityView.h"
#include "activity/ActivityLog.h"
#include "app/WindowTabsObserver.h"
#include "app/AppState.h"
#include "app/widgets/AppMenuBar.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/PaneContent.h"
#include "browser/widgets/BrowserView.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "model/MountTable.h"
#include "inspect/widgets/PreviewPanel.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/FolderTreeModel.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/StartPage.h"
#include "sidebar/widgets/SidebarKeyboard.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarTree.h"
#include "sidebar/widgets/SidebarView.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/MarqueeTableView.h"
#include "views/widgets/PaneFileView.h"
#include "window/BreadcrumbModel.h"
#include "window/PaneSlot.h"
#include "window/widgets/AddressChips.h"
#include "window/widgets/AddressEditorRow.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/KeyboardFocusRing.h"
#include "window/widgets/PaneView.h"
#include "window/widgets/ToolbarHistoryButton.h"
#include "window/widgets/TopToolbar.h"

#include "support/BrowserWindows.h"
#include "support/PaneWidgets.h"
#include "support/TestSupport.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

std::string describe(const QWidget *widget)
{
    if (!widget)
        return "nothing";
    QStringList chain;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        chain.prepend(QString::fromLatin1(w->metaObject()->className()) + u'(' + w->objectName() + u')');
    return chain.join(QStringLiteral(" > ")).toStdString();
}

class WindowKeysTest : public BrowserWindowsTest
{
protected:
    TempTree tree;
    QString files;
    QString sub;
    QString empty;
    QString other;
    WrenfoldWindow *window = nullptr;
    AppState *state = nullptr;
    // As the app has it: the hidden-files key reloads every pane.
    std::optional<WindowTabsObserver> settingsObserver;

    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        settingsObserver.emplace(defaults);
        tree.file(QStringLiteral("files/a.txt"), "a");
        tree.file(QStringLiteral("files/b.txt"), "b");
        tree.file(QStringLiteral("files/Sub/inner.txt"), "i");
        tree.file(QStringLiteral("files/.hidden.txt"), "h");
        tree.file(QStringLiteral("other/c.txt"), "c");
        tree.dir(QStringLiteral("files/empty"));
        files = platform::canonicalPath(tree(QStringLiteral("files")));
        sub = files + QStringLiteral("/Sub");
        empty = files + QStringLiteral("/empty");
        other = platform::canonicalPath(tree(QStringLiteral("other")));
        window = WindowOpener::openBrowser(platform::fileUrl(files));
        windows << window;
        window->resize(1200, 700);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        state = window->appState();
    }
    void TearDown() override
    {
        drainPools();
        BrowserWindowsTest::TearDown();
    }

    BrowserState *pane(int index = 0) const { return state->panes().at(index)->browser(); }
    ContentView *content() const { return window->contentView(); }
    SidebarKeyboard *sidebar() const { return content()->sidebar()->keyboardStop(); }
    Breadcrumb *addressBar() const { return content()->toolbar()->addressBar(); }
    QLineEdit *field() const { return addressBar()->editorRow()->field(); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    static QString home() { return platform::canonicalPath(platform::homeFolderPath()); }

    PreviewPanel *previewPanel() const
    {
        for (PaneView *view : window->findChildren<PaneView *>()) {
            if (view->state() == pane() && view->sidePreview())
                return view->sidePreview();
        }
        return nullptr;
    }
    QWidget *fileView(int index = 0) const { return paneFileView(window, pane(index)); }
    BrowserView *contentOf(int index = 0) const { return paneContentView(window, pane(index)); }
    bool focusInPane(int index = 0) const
    {
        const BrowserView *view = contentOf(index);
        return focused() && view && (focused() == view || view->isAncestorOf(focused()));
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
    }
    void middleClick(QWidget *widget, QPoint at)
    {
        QTest::mouseClick(window->windowHandle(), Qt::MiddleButton, Qt::NoModifier, widget->mapTo(window, at));
    }

    /// One tab, one pane, at `url` in `mode`, shown, the keyboard in its content.
    void standAt(const QUrl &url, ViewMode mode = ViewMode::list, const std::optional<QUrl> &cameFrom = std::nullopt)
    {
        if (state->panes().size() > 1)
            state->setPaneLayout(PaneLayout::single);
        const QList<BrowserState *> tabs = state->tabs();
        if (tabs.size() > 1)
            state->closeTabs(tabs.mid(1), tabs.front()->id());
        state->selectTabAt(0);
        if (addressBar()->model()->editing())
            addressBar()->model()->cancelEditing();
        if (cameFrom)
            pane()->navigate(*cameFrom, true, false);
        pane()->setShowPreview(false);
        pane()->navigate(url, true, false);
        pane()->setViewMode(mode);
        ASSERT_TRUE(waitUntil([&] {
            return contentOf() && !pane()->isLoading() && contentOf()->content() == PaneContentChoice::choose(*pane()).content;
        }, 20000));
        const bool listing = PaneContentChoice::choose(*pane()).content == PaneContent::listing;
        if (listing) {
            ASSERT_TRUE(waitUntil([&] { return fileView() != nullptr; }, 20000));
        }
        if (!window->isActiveWindow()) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        }
        // The Activity page builds its list once the history has been read; the keyboard goes
        // to what it built.
        if (const auto *activity = contentOf()->findChild<ActivityView *>()) {
            ASSERT_TRUE(waitUntil([&] { return activity->model() && !activity->model()->isReloading(); }, 20000));
        }
        QWidget *target = contentOf()->keyboardTarget();
        target->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return focused() == target; })) << describe(focused());
        platform::resetBeepCount();
    }

    /// Moves the sidebar's cursor with Up or Down until it stands on `key`.
    void walkSidebarTo(const QString &key)
    {
        const QList<SidebarKeyboard::Entry> entries = sidebar()->entries();
        const auto indexOf = [&](const QString &wanted) {
            return std::find_if(entries.begin(), entries.end(), [&](const auto &entry) { return entry.key == wanted; }) - entries.begin();
        };
        ASSERT_LT(indexOf(key), entries.size()) << key.toStdString();
        for (qsizetype step = 0; step < entries.size() && sidebar()->current()->key != key; ++step)
            press(indexOf(sidebar()->current()->key) < indexOf(key) ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(sidebar()->current()->key, key);
    }

    /// The titles of the menu `open` shows, then the menu closes; the menu's own title in
    /// `title`.
    QStringList menuShownBy(const std::function<void()> &open, QString *title = nullptr)
    {
        QStringList titles;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Closed before the platform made it the focus window, the menu's late activation
            // would leave no window active.
            if (menu && menu->windowHandle() && QGuiApplication::focusWindow() == menu->windowHandle()) {
                for (const QAction *action : menu->actions())
                    titles << action->text();
                if (title)
                    *title = menu->title();
                menu->close();
                watch.stop();
            }
        });
        watch.start();
        open();
        waitUntil([&] { return !watch.isActive(); }, 20000);
        // The window is active again once the menu has gone.
        EXPECT_TRUE(waitUntil([&] { return !QApplication::activePopupWidget() && window->isActiveWindow(); }));
        return titles;
    }
};

// ---- Tab, Shift+Tab and F6 between the window's parts -------------------------------------------

TEST_F(WindowKeysTest, TabAndF6MoveBetweenTheWindowsParts)
{
    enum class Start { list, sidebar, field };
    enum class Lands { sidebar, field, crumb, toolbar, paneControl, list, list2, pane2, preview };
    struct Case {
        const char *name;
        Start from;
        int key;
        Qt::KeyboardModifiers modifiers;
        Lands lands;
        bool twoPanes = false;
        bool preview = false;
    };
    const Case cases[] = {
        {"Tab leaves the list, past the last part to the first", Start::list, Qt::Key_Tab, Qt::NoModifier, Lands::sidebar},
        {"Tab from the sidebar reaches the address, where Return edits it", Start::sidebar, Qt::Key_Tab, Qt::NoModifier, Lands::field},
        {"Tab from the address capsule goes along its crumbs", Start::sidebar, Qt::Key_Tab, Qt::NoModifier, Lands::crumb},
        {"Tab from the address goes to the toolbar", Start::field, Qt::Key_Tab, Qt::NoModifier, Lands::toolbar},
        {"Shift+Tab from the list goes back to the pane's filters", Start::list, Qt::Key_Backtab, Qt::ShiftModifier, Lands::paneControl},
        {"Shift+Tab from the address goes to the sidebar", Start::field, Qt::Key_Backtab, Qt::ShiftModifier, Lands::sidebar},
        {"Shift+Tab from the sidebar wraps to the list", Start::sidebar, Qt::Key_Backtab, Qt::ShiftModifier, Lands::list},
        {"F6 from the list goes to the sidebar", Start::list, Qt::Key_F6, Qt::NoModifier, Lands::sidebar},
        {"F6 from the sidebar goes to the list", Start::sidebar, Qt::Key_F6, Qt::NoModifier, Lands::list},
        {"F6 from the address goes to the pane", Start::field, Qt::Key_F6, Qt::NoModifier, Lands::list},
        {"F6 goes from pane to pane", Start::list, Qt::Key_F6, Qt::NoModifier, Lands::list2, true},
        {"Shift+F6 from the sidebar goes to the last pane", Start::sidebar, Qt::Key_F6, Qt::ShiftModifier, Lands::list2, true},
        {"Tab from one pane goes into the next", Start::list, Qt::Key_Tab, Qt::NoModifier, Lands::pane2, true},
        {"Tab from the list goes into its preview", Start::list, Qt::Key_Tab, Qt::NoModifier, Lands::preview, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standAt(platform::fileUrl(files));
        if (c.twoPanes) {
            state->setPaneLayout(PaneLayout::row2, {platform::fileUrl(other)});
            ASSERT_TRUE(waitUntil([&] { return fileView(0) && fileView(1); }, 20000));
            state->focusPane(0, true);
            fileView(0)->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(waitUntil([&] { return focused() == fileView(0); })) << describe(focused());
        }
        if (c.preview) {
            pane()->setShowPreview(true);
            pane()->setSelection({platform::fileUrl(files + QStringLiteral("/a.txt"))});
            // The preview shows the file, with its buttons.
            ASSERT_TRUE(waitUntil([&] {
                return previewPanel() && previewPanel()->isVisibleTo(window) && previewPanel()->shownItem()
                    && previewPanel()->quickLookButton() && previewPanel()->quickLookButton()->isVisibleTo(window);
            }, 20000));
            fileView(0)->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(waitUntil([&] { return focused() == fileView(0); })) << describe(focused());
        }
        switch (c.from) {
        case Start::list:
            break;
        case Start::sidebar:
            sidebar()->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(waitUntil([&] { return focused() == sidebar(); }));
            break;
        case Start::field:
            press(Qt::Key_L, Qt::ControlModifier);
            ASSERT_TRUE(waitUntil([&] { return focused() == field(); }));
            break;
        }
        press(c.key, c.modifiers);
        switch (c.lands) {
        case Lands::sidebar:
            EXPECT_TRUE(waitUntil([&] { return focused() == sidebar(); })) << describe(focused());
            break;
        case Lands::field:
            if (c.from == Start::sidebar) {
                ASSERT_TRUE(waitUntil([&] { return focused() == addressBar(); })) << describe(focused());
                EXPECT_FALSE(addressBar()->model()->editing());
                press(Qt::Key_Return);
            }
            ASSERT_TRUE(waitUntil([&] { return focused() == field(); })) << describe(focused());
            EXPECT_TRUE(addressBar()->model()->editing());
            EXPECT_EQ(field()->selectedText(), field()->text()) << "typing replaces the location";
            break;
        case Lands::crumb:
            ASSERT_TRUE(waitUntil([&] { return focused() == addressBar(); })) << describe(focused());
            press(Qt::Key_Tab);
            // A crumb, or the chevron beside it that lists its subfolders.
            EXPECT_TRUE(waitUntil([&] {
                const QWidget *crumbs = addressBar()->findChild<QWidget *>(QStringLiteral("breadcrumb.crumbs"));
                return focused() && crumbs && crumbs->isAncestorOf(focused());
            })) << describe(focused());
            EXPECT_FALSE(addressBar()->model()->editing());
            break;
        case Lands::toolbar:
            EXPECT_TRUE(waitUntil([&] {
                return focused() && content()->toolbar()->isAncestorOf(focused()) && !addressBar()->isAncestorOf(focused());
            })) << describe(focused());
            EXPECT_TRUE(waitUntil([&] { return !addressBar()->model()->editing(); })) << "leaving the field ends editing";
            EXPECT_EQ(content()->focusRing()->target(), focused()) << "the button, which draws no focus, gets the ring";
            break;
        case Lands::paneControl:
            EXPECT_TRUE(waitUntil([&] { return focusInPane() && focused() != fileView(0); })) << describe(focused());
            break;
        case Lands::list:
            EXPECT_TRUE(waitUntil([&] { return focused() == fileView(0); })) << describe(focused());
            EXPECT_EQ(content()->focusRing()->target(), nullptr) << "the list shows its own focus";
            break;
        case Lands::pane2:
            EXPECT_TRUE(waitUntil([&] { return focusInPane(1); })) << describe(focused());
            EXPECT_EQ(state->focusedPaneIndex(), 1) << "the pane given the keyboard is the focused pane";
            break;
        case Lands::preview:
            EXPECT_TRUE(waitUntil([&] { return focused() && previewPanel()->isAncestorOf(focused()); })) << describe(focused());
            if (QAccessibleInterface *stop = focused() ? QAccessible::queryAccessibleInterface(focused()) : nullptr) {
                EXPECT_FALSE(stop->text(QAccessible::Name).isEmpty()) << "the preview's stop is named: " << describe(focused());
            }
            break;
        case Lands::list2:
            EXPECT_TRUE(waitUntil([&] { return focused() == fileView(1); })) << describe(focused());
            EXPECT_EQ(state->focusedPaneIndex(), 1) << "the pane given the keyboard is the focused pane";
            break;
        }
    }
}

// ---- The sidebar --------------------------------------------------------------------------------

TEST_F(WindowKeysTest, TheSidebarsRowsAreWalkedOpenedAndOfferTheirMenus)
{
    standAt(platform::fileUrl(files));
    // The folder tree fills in after the window shows: its home line, then what its listing
    // finds. The walk below is read against the rows as they stand once it has.
    const auto treeSettled = [&] {
        SidebarTree *folders = content()->sidebar()->tree();
        if (!folders || !folders->isVisibleTo(window))
            return false;
        const FolderTreeModel &model = folders->folderModel();
        bool homeShown = false;
        for (QModelIndex line = model.index(0, 0); line.isValid(); line = folders->indexBelow(line)) {
            if (model.isLoadingRow(line))
                return false;
            homeShown = homeShown || model.url(line) == platform::fileUrl(home());
        }
        return homeShown;
    };
    ASSERT_TRUE(waitUntil(treeSettled, 20000));
    press(Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return focused() == sidebar(); }));
    EXPECT_EQ(sidebar()->accessibleName(), QStringLiteral("Sidebar"));
    const std::optional<SidebarKeyboard::Entry> first = sidebar()->current();
    ASSERT_TRUE(first);
    // The ring is placed on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return !sidebar()->ringRect().isEmpty(); })) << "the cursor shows";

    const QList<SidebarKeyboard::Entry> entries = sidebar()->entries();
    const auto at = [&](const QString &key) {
        return std::find_if(entries.begin(), entries.end(), [&](const auto &entry) { return entry.key == key; }) - entries.begin();
    };
    ASSERT_LT(at(QStringLiteral("row:places:home")), entries.size());
    const auto currentKey = [&] {
        const std::optional<SidebarKeyboard::Entry> entry = sidebar()->current();
        return entry ? entry->key : QStringLiteral("(no row)");
    };
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Down moves to the next row", Qt::Key_Down, Qt::NoModifier,
         [&] { EXPECT_EQ(currentKey(), entries.at(std::min(at(first->key) + 1, entries.size() - 1)).key); }},
        {"Up moves back", Qt::Key_Up, Qt::NoModifier, [&] { EXPECT_EQ(currentKey(), first->key); }},
        {"End goes to the bottom", Qt::Key_End, Qt::NoModifier, [&] {
             EXPECT_EQ(currentKey(), entries.back().key);
             const QScrollArea *scroller = content()->sidebar()->scrollArea();
             const QPointer<QWidget> last = entries.back().widget;
             ASSERT_TRUE(last);
             const auto aroundLast = [&] {
                 return last && sidebar()->ringRect().contains(QRect(last->mapTo(scroller->widget(), QPoint()), last->size()));
             };
             EXPECT_TRUE(waitUntil(aroundLast)) << "around the last row";
             const QRect shown(scroller->widget()->mapFrom(scroller->viewport(), QPoint()), scroller->viewport()->size());
             EXPECT_TRUE(shown.contains(sidebar()->ringRect().center())) << "scrolled into view";
         }},
        {"Home goes to the top", Qt::Key_Home, Qt::NoModifier, [&] {
             EXPECT_EQ(currentKey(), entries.front().key);
             // On a section header, the header's button is the one focused object, not the
             // list around it.
             ASSERT_EQ(entries.front().kind, SidebarKeyboard::Entry::Kind::header);
             QAccessibleInterface *header = QAccessible::queryAccessibleInterface(entries.front().widget.data());
             ASSERT_TRUE(header);
             EXPECT_EQ(header->role(), QAccessible::Button);
             EXPECT_TRUE(header->state().focused);
             EXPECT_FALSE(header->text(QAccessible::Name).isEmpty());
             EXPECT_FALSE(QAccessible::queryAccessibleInterface(sidebar())->state().focused);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        press(c.key, c.modifiers);
        c.check();
    }
    // Down to the home folder's row: Return opens it, as a click does.
    walkSidebarTo(QStringLiteral("row:places:home"));
    EXPECT_EQ(focused(), sidebar());
    for (const auto &[name, key, modifiers] : {std::tuple{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
                                               std::tuple{"the Menu key", Qt::Key_Menu, Qt::NoModifier}}) {
        SCOPED_TRACE(name);
        QString title;
        EXPECT_EQ(menuShownBy([&] { press(key, modifiers); }, &title),
                  (QStringList{QStringLiteral("Open"), QStringLiteral("Open in New Tab"), QStringLiteral("Copy Path"), QStringLiteral("Get Info")}));
        // A screen reader announces the menu by its row.
        const auto *homeRow = qobject_cast<SidebarRow *>(sidebar()->current()->widget.data());
        ASSERT_TRUE(homeRow);
        EXPECT_EQ(title, homeRow->item().name);
    }
    // A line of the folder tree offers the tree's own menu, with the same items.
    const auto line = std::ranges::find_if(entries, [](const auto &entry) { return entry.kind == SidebarKeyboard::Entry::Kind::line; });
    ASSERT_NE(line, entries.end()) << "the folder tree shows its lines";
    walkSidebarTo(line->key);
    const QStringList lineMenu = menuShownBy([&] { press(Qt::Key_Menu); });
    for (const char *title : {"Open", "Open in New Tab", "Copy Path", "Get Info"})
        EXPECT_TRUE(lineMenu.contains(QLatin1String(title))) << title << " in " << lineMenu.join(u',').toStdString();
    walkSidebarTo(QStringLiteral("row:places:home"));
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return pane()->currentURL() == platform::fileUrl(home()); }))
        << pane()->currentURL().toString().toStdString();

    // Assistive technology reads each row by its name, as a list item.
    const QList<SidebarRow *> rows = content()->sidebar()->findChildren<SidebarRow *>();
    ASSERT_FALSE(rows.isEmpty());
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(rows.front());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), rows.front()->item().name);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sidebar())->role(), QAccessible::List);
}

TEST_F(WindowKeysTest, AMenuOpenWhileTheSidebarIsRebuiltIsSafe)
{
    // A store the sidebar follows may change while a row's menu is open (a volume mounted, the
    // sections loaded at start-up): the rows and the tree are made anew under the menu.
    struct Case {
        const char *name;
        std::function<QString()> entry;
        bool staysOpen; // else it goes with the tree it was made for
    };
    const Case cases[] = {
        {"a Places row's menu stays and still acts", [] { return QStringLiteral("row:places:home"); }, true},
        {"a tree line's menu goes with its tree",
         [&] {
             const QList<SidebarKeyboard::Entry> entries = sidebar()->entries();
             const auto line = std::ranges::find_if(entries, [](const auto &e) { return e.kind == SidebarKeyboard::Entry::Kind::line; });
             return line == entries.end() ? QString() : line->key;
         },
         false},
    };
    const QStringList order = SidebarOrderStore::shared().order();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standAt(platform::fileUrl(files));
        press(Qt::Key_F6);
        ASSERT_TRUE(waitUntil([&] { return focused() == sidebar(); }));
        walkSidebarTo(c.entry());
        const QPointer<QWidget> part = sidebar()->current()->widget;
        bool rebuilt = false;
        bool acted = false;
        QPointer<QMenu> shown;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!rebuilt) {
                if (menu && menu->windowHandle() && QGuiApplication::focusWindow() == menu->windowHandle()) {
                    shown = menu;
                    SidebarOrderStore::shared().moveSection(QStringLiteral("tags"), QStringLiteral("favorites"), false);
                    rebuilt = true;
                }
                return;
            }
            if (part)
                return;
            // The old rows are gone.
            if (menu && menu == shown.data()) {
                const QList<QAction *> actions = menu->actions();
                const auto newTab = std::ranges::find_if(actions, [](const QAction *a) { return a->text() == QLatin1String("Open in New Tab"); });
                if (newTab != actions.end()) {
                    (*newTab)->activate(QAction::Trigger);
                    acted = true;
                }
                menu->close();
            }
            watch.stop();
        });
        watch.start();
        press(Qt::Key_Menu);
        // A busy machine can take seconds to open the menu and to build the rows anew.
        EXPECT_TRUE(waitUntil([&] { return !watch.isActive(); }, 30000));
        watch.stop();
        SidebarOrderStore::shared().setOrder(order);
        EXPECT_TRUE(rebuilt);
        EXPECT_EQ(acted, c.staysOpen);
        if (c.staysOpen) {
            EXPECT_TRUE(waitUntil([&] { return state->tabs().size() == 2; }, 30000));
            EXPECT_EQ(state->tabs().last()->currentURL(), platform::fileUrl(home()));
        }
        EXPECT_TRUE(waitUntil([&] { return !QApplication::activePopupWidget() && window->isActiveWindow(); }, 30000));
        // The sidebar still walks its new rows.
        sidebar()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return focused() == sidebar(); }));
        walkSidebarTo(QStringLiteral("row:places:home"));
    }
}

// ---- Keys that move the pane wherever its content is --------------------------------------------

TEST_F(WindowKeysTest, ThePaneGoesBackUpAndHomeOnPagesAndInAnEmptyFolder)
{
    struct Place {
        const char *name;
        QUrl url;
        PaneContent content;
    };
    const Place places[] = {
        {"the start page", StartPage::pageURL(), PaneContent::startPage},
        {"the Activity page", ActivityLog::activityURL(), PaneContent::activity},
        {"an empty folder", platform::fileUrl(empty), PaneContent::folderEmpty},
    };
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<QUrl(const Place &)> landsAt;
        bool onlyInFolders = false;
    };
    const QUrl before = platform::fileUrl(other);
    const Case cases[] = {
        {"Alt+Left goes back", Qt::Key_Left, Qt::AltModifier, [&](const Place &) { return before; }},
        {"Backspace goes back", Qt::Key_Backspace, Qt::NoModifier, [&](const Place &) { return before; }},
        {"Alt+Home goes home", Qt::Key_Home, Qt::AltModifier,
         [&](const Place &) { return platform::fileUrl(home()); }},
        {"Alt+Up goes to the folder above", Qt::Key_Up, Qt::AltModifier, [&](const Place &) { return platform::fileUrl(files); },
         true},
    };
    for (const Place &place : places) {
        for (const Case &c : cases) {
            if (c.onlyInFolders && !place.url.path().startsWith(files))
                continue;
            SCOPED_TRACE(std::string(place.name) + ": " + c.name);
            standAt(place.url, ViewMode::list, before);
            ASSERT_EQ(contentOf()->content(), place.content);
            press(c.key, c.modifiers);
            EXPECT_TRUE(waitUntil([&] { return pane()->currentURL() == c.landsAt(place); }))
                << pane()->currentURL().toString().toStdString();
            EXPECT_EQ(platform::beepCount(), 0);
        }
        // Alt+Right goes forward again, to the page.
        SCOPED_TRACE(std::string(place.name) + ": Alt+Right goes forward");
        standAt(place.url, ViewMode::list, before);
        press(Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([&] { return pane()->currentURL() == before; }));
        ASSERT_TRUE(waitUntil([&] { return focusInPane(); })) << describe(focused());
        press(Qt::Key_Right, Qt::AltModifier);
        EXPECT_TRUE(waitUntil([&] { return pane()->currentURL() == place.url; }));
    }
}

// ---- The history keys, wherever the focus is ---------------------------------------------------

TEST_F(WindowKeysTest, TheHistoryKeysActWhateverWasClickedAndThePageTakesTheKeyboard)
{
    const auto sidebarRow = [&](const char *id) {
        return [this, id]() -> QWidget * {
            for (SidebarRow *row : content()->sidebar()->findChildren<SidebarRow *>()) {
                if (row->item().id == QLatin1String(id) && row->isVisibleTo(window))
                    return row;
            }
            return nullptr;
        };
    };
    struct Click {
        const char *name;
        std::function<QWidget *()> target;
        QUrl shows;
    };
    const Click clicks[] = {
        {"the toolbar's Home button", [&]() -> QWidget * { return content()->toolbar()->startButton(); }, StartPage::pageURL()},
        {"the sidebar's Activity row", sidebarRow("activity"), ActivityLog::activityURL()},
        {"the sidebar's All Favorites row", sidebarRow("pinned"), PinnedItemsService::pageURL()},
        {"the sidebar's Network row", sidebarRow("network"), networkPageURL()},
        {"the sidebar's home folder", sidebarRow("home"), platform::fileUrl(home())},
    };
    struct Key {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {"Alt+Left", Qt::Key_Left, Qt::AltModifier},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    };
    const QUrl before = platform::fileUrl(files);
    for (const Click &click : clicks) {
        for (const Key &key : keys) {
            SCOPED_TRACE(std::string(click.name) + ", then " + key.name);
            standAt(before, ViewMode::list, platform::fileUrl(other));
            QWidget *target = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (target = click.target()) != nullptr; }, 20000));
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, target->mapTo(window, target->rect().center()));
            ASSERT_TRUE(waitUntil([&] {
                return pane()->currentURL() == click.shows && contentOf() && contentOf()->content() == PaneContentChoice::choose(*pane()).content;
            }, 20000)) << pane()->currentURL().toString().toStdString();
            // What the page shows has the keyboard, as a folder's list has.
            EXPECT_TRUE(waitUntil([&] { return focusInPane() && focused() != contentOf(); }, 20000))
                << describe(focused()) << (window->isActiveWindow() ? "" : ", the window inactive");
            press(key.key, key.modifiers);
            EXPECT_TRUE(waitUntil([&] { return pane()->currentURL() == before; }, 20000))
                << pane()->currentURL().toString().toStdString();
            // And forward again, from where the keyboard is now.
            press(Qt::Key_Right, Qt::AltModifier);
            EXPECT_TRUE(waitUntil([&] { return pane()->currentURL() == click.shows; }, 20000))
                << pane()->currentURL().toString().toStdString();
            EXPECT_EQ(platform::beepCount(), 0);
        }
    }
}

TEST_F(WindowKeysTest, TabReachesEveryPageAndTheHistoryKeysActFromEveryPart)
{
    const QUrl pages[] = {StartPage::pageURL(), ActivityLog::activityURL(), PinnedItemsService::pageURL(), networkPageURL()};
    for (const QUrl &page : pages) {
        SCOPED_TRACE(page.toString().toStdString());
        standAt(page, ViewMode::list, platform::fileUrl(files));
        // From the sidebar, Tab goes round the window's parts and into the page.
        sidebar()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return focused() == sidebar(); }));
        bool reached = false;
        for (int stop = 0; stop < 60 && !reached; ++stop) {
            press(Qt::Key_Tab);
            reached = focusInPane();
        }
        EXPECT_TRUE(reached) << describe(focused());
        // Alt+Left from a toolbar button and from the sidebar goes back; Backspace too.
        struct Where {
            const char *name;
            std::function<QWidget *()> widget;
        };
        const Where places[] = {
            {"the toolbar's Home button", [&]() -> QWidget * { return content()->toolbar()->startButton(); }},
            {"the sidebar", [&]() -> QWidget * { return sidebar(); }},
            {"the address capsule", [&]() -> QWidget * { return addressBar(); }},
        };
        for (const Where &where : places) {
            for (const auto &[name, key, modifiers] : {std::tuple{"Alt+Left", Qt::Key_Left, Qt::AltModifier},
                                                       std::tuple{"Backspace", Qt::Key_Backspace, Qt::NoModifier}}) {
                SCOPED_TRACE(std::string(where.name) + ": " + name);
                standAt(page, ViewMode::list, platform::fileUrl(files));
                QWidget *widget = where.widget();
                widget->setFocus(Qt::OtherFocusReason);
                ASSERT_TRUE(waitUntil([&] { return focused() == widget; })) << describe(focused());
                press(key, modifiers);
                EXPECT_TRUE(waitUntil([&] { return pane()->currentURL() == platform::fileUrl(files); }, 20000))
                    << pane()->currentURL().toString().toStdString();
            }
        }
    }
    // A text field keeps Backspace: it edits the text, the pane stays.
    standAt(platform::fileUrl(sub), ViewMode::list, platform::fileUrl(files));
    press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return focused() == field(); }));
    press(Qt::Key_End);
    const QString typed = field()->text();
    press(Qt::Key_Backspace);
    EXPECT_EQ(field()->text(), typed.chopped(1));
    EXPECT_EQ(pane()->currentURL(), platform::fileUrl(sub));
}

TEST_F(WindowKeysTest, TheOpenShelfKeepsItsBackspaceAndEscapeClosesIt)
{
    standAt(platform::fileUrl(files), ViewMode::list, platform::fileUrl(other));
    ShelfService &shelf = ShelfService::shared();
    const auto restore = qScopeGuard([&] { shelf.clear(); });
    shelf.setPosition(ShelfService::Position::floating);
    shelf.setItemsForTesting({ShelfService::Item::make(platform::fileUrl(files + QStringLiteral("/a.txt"))),
                              ShelfService::Item::make(platform::fileUrl(files + QStringLiteral("/b.txt")))});
    shelf.setExpanded(true);
    ShelfCard *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = window->findChild<ShelfCard *>();
        return card && card->isVisibleTo(window) && card->tiles()->isVisibleTo(window);
    }, 20000));
    ShelfTileView *tiles = card->tiles();
    tiles->setFocus(Qt::TabFocusReason);
    tiles->setCurrentIndex(tiles->model()->index(0, 0));
    ASSERT_TRUE(waitUntil([&] { return focused() == tiles; })) << describe(focused());

    // Backspace on a tile takes it off the Shelf; the pane stays where it is.
    press(Qt::Key_Backspace);
    EXPECT_TRUE(waitUntil([&] { return shelf.items().size() == 1; })) << shelf.items().size();
    EXPECT_EQ(pane()->currentURL(), platform::fileUrl(files));

    // Escape closes the card, and the keyboard goes back to the list.
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !shelf.isExpanded(); }));
    EXPECT_TRUE(waitUntil([&] { return focused() == fileView(); })) << describe(focused());
    EXPECT_EQ(shelf.items().size(), 1) << "closing keeps what it holds";
}

// ---- The menu bar and the address field ------------------------------------------------------

TEST_F(WindowKeysTest, F10CtrlLAndEscape)
{
    // F10 opens the menu bar's first menu.
    standAt(platform::fileUrl(files));
    QString menu;
    EXPECT_FALSE(menuShownBy([&] { press(Qt::Key_F10); }, &menu).isEmpty());
    EXPECT_EQ(menu, window->menuBar()->actions().value(0)->text());
    EXPECT_EQ(QString(menu).remove(u'&'), QStringLiteral("File"));

    // Ctrl+L on the start page selects "Home", so that typing replaces it; again after Escape.
    standAt(StartPage::pageURL());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first Ctrl+L" : "Ctrl+L after Escape");
        press(Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return focused() == field() && field()->selectedText() == QStringLiteral("Home"); }))
            << field()->text().toStdString() << " / " << field()->selectedText().toStdString();
        press(Qt::Key_D);
        EXPECT_EQ(field()->text(), QStringLiteral("d"));
        // Escape gives the keyboard back to the pane, which shows no file view here.
        press(Qt::Key_Escape);
        EXPECT_FALSE(addressBar()->model()->editing());
        EXPECT_TRUE(waitUntil([&] { return focusInPane(); })) << describe(focused());
    }
    // Ctrl+L while editing selects the whole text again.
    press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return focused() == field(); }));
    press(Qt::Key_X);
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return field()->selectedText() == field()->text(); }));

    // In a folder Escape gives the keyboard back to the list.
    standAt(platform::fileUrl(files));
    press(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return focused() == field(); }));
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return focused() == fileView(); })) << describe(focused());
}

// ---- Keys that work wherever the pane stands ---------------------------------------------------

TEST_F(WindowKeysTest, TheWindowsKeysWorkOnEveryKindOfContent)
{
    const QString hiddenKey = QStringLiteral("Wrenfold.settings.showHiddenFiles");
    const auto showsHidden = [&] { return defaults.boolValue(hiddenKey).value_or(false); };
    const auto listsHiddenFile = [&] {
        return std::ranges::any_of(pane()->items(), [](const FileItem &item) { return item.name == QLatin1String(".hidden.txt"); });
    };
    struct Place {
        const char *name;
        QUrl url;
        ViewMode mode;
        PaneContent content;
        QString location; // the address field's text after Ctrl+L
        bool folder;
    };
    const Place places[] = {
        {"a folder's list", platform::fileUrl(files), ViewMode::list, PaneContent::listing, files, true},
        {"a folder's grid", platform::fileUrl(files), ViewMode::grid, PaneContent::listing, files, true},
        {"an empty folder", platform::fileUrl(empty), ViewMode::list, PaneContent::folderEmpty, empty, true},
        {"the start page", StartPage::pageURL(), ViewMode::list, PaneContent::startPage, QStringLiteral("Home"), false},
        {"the Activity page", ActivityLog::activityURL(), ViewMode::list, PaneContent::activity, QString(), false},
    };
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(const Place &)> check;
        bool onlyInFolders = false;
    };
    const Case cases[] = {
        {"Ctrl+H shows hidden files, once per press", Qt::Key_H, Qt::ControlModifier,
         [&](const Place &place) {
             EXPECT_TRUE(showsHidden());
             if (place.content == PaneContent::listing) {
                 EXPECT_TRUE(waitUntil([&] { return listsHiddenFile(); }, 20000)) << "the listing shows them";
             }
             press(Qt::Key_H, Qt::ControlModifier);
             EXPECT_FALSE(showsHidden()) << "and hides them again";
             if (place.content == PaneContent::listing) {
                 EXPECT_TRUE(waitUntil([&] { return !listsHiddenFile(); }, 20000));
             }
         }},
        {"Ctrl+Shift+. does the same", Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier,
         [&](const Place &) {
             EXPECT_TRUE(showsHidden());
             press(Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
             EXPECT_FALSE(showsHidden());
         }},
        {"F10 opens the menu bar's File menu", Qt::Key_F10, Qt::NoModifier, {}},
        {"Ctrl+L selects the whole location, Escape gives the keyboard back to the pane", Qt::Key_L, Qt::ControlModifier,
         [&](const Place &place) {
             ASSERT_TRUE(waitUntil([&] { return focused() == field(); })) << describe(focused());
             EXPECT_TRUE(addressBar()->model()->editing());
             if (!place.location.isEmpty()) {
                 EXPECT_EQ(field()->text(), place.location);
             }
             EXPECT_EQ(field()->selectedText(), field()->text()) << "typing replaces it";
             press(Qt::Key_Escape);
             EXPECT_FALSE(addressBar()->model()->editing());
             EXPECT_EQ(pane()->currentURL(), place.url) << "Escape goes nowhere";
         }},
        {"Ctrl+Alt+Y shows the folder's activity", Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier,
         [&](const Place &place) {
             EXPECT_TRUE(waitUntil([&] { return pane()->currentURL() == ActivityLog::activityURL(place.url); }))
                 << pane()->currentURL().toString().toStdString();
         },
         true},
    };
    for (const Place &place : places) {
        for (const Case &c : cases) {
            if (c.onlyInFolders && !place.folder)
                continue;
            SCOPED_TRACE(std::string(place.name) + ": " + c.name);
            defaults.setBool(hiddenKey, false);
            standAt(place.url, place.mode);
            ASSERT_EQ(contentOf()->content(), place.content);
            if (c.key == Qt::Key_F10) {
                QString menu;
                EXPECT_FALSE(menuShownBy([&] { press(c.key, c.modifiers); }, &menu).isEmpty());
                EXPECT_EQ(QString(menu).remove(u'&'), QStringLiteral("File"));
            } else {
                press(c.key, c.modifiers);
                c.check(place);
            }
            if (!c.onlyInFolders) {
                EXPECT_TRUE(waitUntil([&] { return focusInPane(); })) << "the keyboard stays in the pane: " << describe(focused());
            }
            EXPECT_EQ(platform::beepCount(), 0);
        }
    }
}

// ---- A middle click on a folder ----------------------------------------------------------------

TEST_F(WindowKeysTest, AMiddleClickOpensAFolderInANewTab)
{
    struct Case {
        const char *name;
        ViewMode mode;
        std::function<std::pair<QWidget *, QPoint>()> where;
        QString opens;
    };
    const auto listRow = [&]() -> std::pair<QWidget *, QPoint> {
        for (auto *table : window->findChildren<MarqueeTableView *>()) {
            if (!table->isVisibleTo(window) || !table->folderURL || !table->model())
                continue;
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                if (table->folderURL(row) == platform::fileUrl(sub))
                    return {table->viewport(), table->visualRect(table->model()->index(row, 0)).center()};
            }
        }
        return {nullptr, {}};
    };
    const auto gridTile = [&]() -> std::pair<QWidget *, QPoint> {
        auto *grid = window->findChild<BackgroundContextCollectionView *>();
        if (!grid || !grid->folderURL)
            return {nullptr, {}};
        for (int item = 0; item < 10; ++item) {
            if (grid->folderURL({0, item}) == platform::fileUrl(sub)) {
                grid->scrollTo(grid->indexOf({0, item}));
                return {grid->viewport(), grid->visualRect(grid->indexOf({0, item})).center()};
            }
        }
        return {nullptr, {}};
    };
    const auto sidebarRow = [&]() -> std::pair<QWidget *, QPoint> {
        for (SidebarRow *row : content()->sidebar()->findChildren<SidebarRow *>()) {
            if (row->item().id == QLatin1String("home") && row->isVisibleTo(window))
                return {row, row->rect().center()};
        }
        return {nullptr, {}};
    };
    const auto treeLine = [&]() -> std::pair<QWidget *, QPoint> {
        SidebarTree *folders = content()->sidebar()->tree();
        if (!folders || !folders->isVisibleTo(window))
            return {nullptr, {}};
        const FolderTreeModel &model = folders->folderModel();
        for (QModelIndex line = model.index(0, 0); line.isValid(); line = folders->indexBelow(line)) {
            if (!model.isLoadingRow(line) && model.url(line) == platform::fileUrl(home()))
                return {folders->viewport(), folders->visualRect(line).center()};
        }
        return {nullptr, {}};
    };
    const auto crumb = [&]() -> std::pair<QWidget *, QPoint> {
        for (RowChip *chip : addressBar()->findChildren<RowChip *>()) {
            if (chip->piece().url == platform::fileUrl(files) && chip->isVisibleTo(window))
                return {chip, chip->rect().center()};
        }
        return {nullptr, {}};
    };
    const Case cases[] = {
        {"a folder's row in the list", ViewMode::list, listRow, sub},
        {"a folder's tile in the grid", ViewMode::grid, gridTile, sub},
        {"a folder's row in a column", ViewMode::columns, listRow, sub},
        {"a place in the sidebar", ViewMode::list, sidebarRow, home()},
        {"a line of the sidebar's folder tree", ViewMode::list, treeLine, home()},
        {"a crumb of the address", ViewMode::list, crumb, files},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standAt(platform::fileUrl(c.opens == files ? sub : files), c.mode);
        const QUrl here = pane()->currentURL();
        const QSet<QUrl> selected = pane()->selection();
        std::pair<QWidget *, QPoint> target;
        ASSERT_TRUE(waitUntil([&] { return (target = c.where()).first != nullptr; }, 20000));
        middleClick(target.first, target.second);
        ASSERT_TRUE(waitUntil([&] { return state->tabs().size() == 2; }));
        EXPECT_EQ(state->tabs().last()->currentURL(), platform::fileUrl(c.opens));
        EXPECT_EQ(state->tabs().first()->currentURL(), here) << "the pane clicked in stays";
        EXPECT_EQ(state->tabs().first()->selection(), selected) << "nothing was selected";
    }
}

} // namespace
} // namespace wf::test
