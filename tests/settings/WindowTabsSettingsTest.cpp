// The General page's Window & Tabs rows beside two real browser windows: each change shows in
// both at once, whether made on the page or elsewhere; tab groups, the default view, folder
// sizes and the terminal menu.

#include "settings/widgets/WindowTabsSection.h"

#include "app/AppState.h"
#include "app/WindowTabsObserver.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "diskspace/FolderSizeCache.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "settings/widgets/GeneralSettings.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"
#include "terminal/widgets/DevToolsSettings.h"
#include "ui/widgets/CapsuleSegments.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/ListView.h"
#include "views/widgets/ContextMenuTableView.h"
#include "window/FolderMenuRules.h"
#include "window/TabGroupStore.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/TopToolbar.h"

#include "support/BrowserWindows.h"
#include "support/ControlNames.h"
#include "support/RecordingApps.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace wf::test {
namespace {

// Turns the plain names in the test tables into the QString that the settings store and findChild
// take. The names are ASCII, so Latin-1 reads them unchanged.
QString key(const char *name) { return QString::fromLatin1(name); }

// Keeps a small folder tree, an observer over the test's settings store and at most one settings
// page. The tests open windows and show the page themselves, so each can store settings before
// either exists.
class WindowTabsSettingsTest : public BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        // Made before a test opens a window or shows the rows, so it is in place when the first
        // setting changes.
        observer = std::make_unique<WindowTabsObserver>(defaults);
        // Each file has a use: a.txt is what the tests select, the two dot files give both the
        // root and sub something that only shows with hidden files on, and the 5000 bytes in sub
        // give that folder a size to show.
        tree.file(QStringLiteral("a.txt"), "a");
        tree.file(QStringLiteral(".dotfile"), "h");
        tree.file(QStringLiteral("sub/inner.bin"), QByteArray(5000, 'x'));
        tree.file(QStringLiteral("sub/.dotfile"), "h");
    }
    void TearDown() override
    {
        // The page has no parent, so it is deleted here, before the base class tears down and
        // before the observer goes. A test that never showed the rows leaves the pointer null, and
        // deleting null does nothing.
        delete page.data();
        BrowserWindowsTest::TearDown();
        observer.reset();
    }

    /// The rows on a page of their own.
    QList<SettingsRow *> showRows()
    {
        // Call showRows once in a test: `page` holds one page, and TearDown deletes the one it
        // holds.
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        const QList<SettingsRow *> rows = makeWindowTabsRows(page);
        for (SettingsRow *row : rows)
            layout->addWidget(row);
        page->resize(620, 1600);
        // Shown for real, because one test clicks the segments with the mouse at their centre.
        page->show();
        return rows;
    }
    WrenfoldWindow *openWindow()
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(tree.path()));
        windows << window;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // Finds a switch by its object name, which for many rows is the setting's full key and for
    // some a shorter name. Gives null when no switch has that name, so check a new name with
    // ASSERT before using it.
    SettingsToggle *toggle(const QString &name) const { return page->findChild<SettingsToggle *>(name); }
    // An empty folder never counts as loaded, so use this only for folders that hold something to
    // list.
    static bool loaded(const BrowserState *tab) { return !tab->isLoading() && !tab->items().isEmpty(); }
    static bool lists(const BrowserState *tab, const QString &name)
    {
        return std::ranges::any_of(tab->items(), [&](const FileItem &item) { return item.name == name; });
    }

    TempTree tree;
    std::unique_ptr<WindowTabsObserver> observer;
    // Becomes null by itself when the page is deleted, so TearDown cannot delete it twice.
    QPointer<QWidget> page;
};

/// The text of the Size cell of the row named `name` in the window's list, or none.
std::optional<QString> sizeCell(WrenfoldWindow *window, const QString &name)
{
    // The front tab's list: the other tabs keep theirs hidden.
    ListView *list = nullptr;
    // Keeps the last visible list it meets. In grid mode no list is visible, `list` stays null and
    // the answer is none.
    for (ListView *candidate : window->findChildren<ListView *>()) {
        if (candidate->isVisible())
            list = candidate;
    }
    if (!list || !list->table()->model())
        return std::nullopt;
    QAbstractItemModel *model = list->table()->model();
    int sizeColumn = -1;
    for (int column = 0; column < model->columnCount(); ++column) {
        // The column is found by its heading, so the lookup does not depend on where Size stands
        // among the columns.
        if (model->headerData(column, Qt::Horizontal).toString() == u"Size")
            sizeColumn = column;
    }
    if (sizeColumn < 0)
        return std::nullopt;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Column 0 holds the name. A row that is not listed yet ends in none, which callers must
        // keep apart from a cell that shows a dash.
        if (model->index(row, 0).data().toString() == name)
            return model->index(row, sizeColumn).data().toString();
    }
    return std::nullopt;
}

// Runs each setting through the same four changes: switched on the page, switched back, written
// elsewhere, written back. Both windows must follow each time, and for the writes from elsewhere
// the switch on the page must follow too.
TEST_F(WindowTabsSettingsTest, EachChangeShowsAtOnceInEveryOpenWindowFromThePageOrFromElsewhere)
{
    WrenfoldWindow *first = openWindow();
    WrenfoldWindow *second = openWindow();
    const QList<WrenfoldWindow *> both{first, second};
    // A second tab, so that "every tab" means more than the one in front.
    first->appState()->addTab(platform::fileUrl(tree.path() + QStringLiteral("/sub")));
    // Puts the tab at the tree's root in front again. The cases select a.txt and read the size of
    // sub in the active tab, and both lie in the root.
    first->appState()->selectTabAt(0);
    for (WrenfoldWindow *window : both)
        ASSERT_TRUE(waitUntil([&] { return loaded(window->appState()->activeTab()); }, 20000));
    showRows();

    const QUrl fileA = platform::fileUrl(tree.path() + QStringLiteral("/a.txt"));
    // Captured by the file manager case, which asks the menu rules about this folder and ignores
    // the window it is given.
    const QUrl folder = platform::fileUrl(tree.path());
    // Whether the window shows the effect; none while it cannot tell yet.
    using Shows = std::function<std::optional<bool>(WrenfoldWindow *)>;
    // One setting and how to see it. `effectOn` is needed because some effects are something going
    // away: for showPathBar it is false, so the bar is gone when false is stored, and the switch
    // is then expected to be off.
    struct Case {
        const char *name;
        const char *key;
        bool effectOn;  ///< the stored value that shows the effect
        ViewMode mode;  ///< what the windows show meanwhile
        Shows shows;    ///< whether the window shows the effect
        // Left empty, the test writes the key straight to the settings store. Give a function when
        // the program changes the setting through its own code.
        std::function<void(bool)> setElsewhere = {};
    };
    const QList<Case> cases{
        {"the path bar goes", "Wrenfold.settings.showPathBar", false, ViewMode::grid,
         [](WrenfoldWindow *w) {
             const auto *toolbar = w->findChild<TopToolbar *>();
             return toolbar && !toolbar->addressBar();
         }},
        {"the quick action bar goes from a selection", "Wrenfold.settings.showActionPill", false, ViewMode::grid,
         [](WrenfoldWindow *w) {
             const QList<FileCollectionView *> views = w->findChildren<FileCollectionView *>();
             // The any_of comes first because all_of is true for an empty range: with no visible
             // view, the bar would otherwise seem to be gone. Hidden views are passed over in the
             // second check.
             return std::ranges::any_of(views, [](const FileCollectionView *view) { return view->isVisible(); })
                 && std::ranges::all_of(views, [](const FileCollectionView *view) { return !view->isVisible() || !view->pillActions(); });
         }},
        {"every tab lists its dot file", "Wrenfold.settings.showHiddenFiles", true, ViewMode::list,
         [](WrenfoldWindow *w) {
             const QList<BrowserState *> tabs = w->appState()->allBrowsers();
             // The first window has a second tab at sub, which passes through its own dot file. A
             // tab that is still loading does not count as showing the effect.
             return std::ranges::all_of(tabs, [](const BrowserState *tab) {
                 return !tab->isLoading() && lists(tab, QStringLiteral(".dotfile"));
             });
         }},
        {"every tab shows its preview", "Wrenfold.settings.showPreviewPanel", true, ViewMode::list,
         [](WrenfoldWindow *w) {
             const QList<BrowserState *> tabs = w->appState()->allBrowsers();
             return std::ranges::all_of(tabs, [](const BrowserState *tab) { return tab->showPreview(); });
         }},
        {"file manager actions are offered", "Wrenfold.settings.showFinderActions", true, ViewMode::list,
         [folder](WrenfoldWindow *) { return FolderMenuRules::offersFileManager(folder); }},
        {"the sidebar becomes the rail", "Wrenfold.settings.forceCompactLayout", true, ViewMode::list,
         [](WrenfoldWindow *w) { return w->contentView()->forceCompact(); }},
        {"folders show their sizes", "Wrenfold.settings.calculateFolderSizes", true, ViewMode::list,
         [](WrenfoldWindow *w) {
             const std::optional<QString> cell = sizeCell(w, QStringLiteral("sub"));
             // Three answers: no cell yet gives none, a dash gives false, any other text gives
             // true. None equals neither true nor false, so the waits below go on until the row is
             // there, whichever answer they want.
             return cell ? std::optional(*cell != u"—") : std::nullopt;
         },
         // As the list's column menu switches it.
         [](bool on) { FolderSizeCache::shared().setCalculatesFolderSizes(on); }},
    };
    // Each case leaves its setting at the value without the effect, so one case does not change
    // what the windows show in the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (WrenfoldWindow *window : both) {
            BrowserState *tab = window->appState()->activeTab();
            // Set anew for each case, since the Size column needs the list and the first two cases
            // look at the grid.
            tab->setViewMode(c.mode);
            // The quick action bar belongs to a selection, so without a selected file its case
            // could not show the bar before the change.
            tab->setSelection({fileA});
        }
        SettingsToggle *control = toggle(key(c.key));
        ASSERT_TRUE(control);
        // The effect must be absent first, or the checks after the click would pass without any
        // change having happened. This also ties each case to the setting's starting value.
        for (WrenfoldWindow *window : both)
            ASSERT_TRUE(waitUntil([&] { return c.shows(window) == false; }, 20000)) << "not before the change";

        // On the page.
        control->click();
        for (WrenfoldWindow *window : both)
            EXPECT_TRUE(waitUntil([&] { return c.shows(window) == true; }, 20000)) << "after the switch";
        control->click();
        for (WrenfoldWindow *window : both)
            EXPECT_TRUE(waitUntil([&] { return c.shows(window) == false; }, 20000)) << "after the switch back";

        // Elsewhere, as the View menu writes it: the same, and the switch follows.
        const auto setElsewhere = [&](bool value) {
            // An empty std::function converts to false, so only the folder sizes case takes this
            // branch and the others write to the store.
            if (c.setElsewhere)
                c.setElsewhere(value);
            else
                defaults.setBool(key(c.key), value);
        };
        // The second click left the opposite value, so this is a real change. With showPathBar the
        // store goes from true to false here and back to true below.
        setElsewhere(c.effectOn);
        // Checked without waiting: the switch must already have followed when the write returns.
        // The windows get time, as they may have to reload.
        EXPECT_EQ(control->isChecked(), c.effectOn);
        for (WrenfoldWindow *window : both)
            EXPECT_TRUE(waitUntil([&] { return c.shows(window) == true; }, 20000)) << "after the change elsewhere";
        setElsewhere(!c.effectOn);
        EXPECT_EQ(control->isChecked(), !c.effectOn);
        for (WrenfoldWindow *window : both)
            EXPECT_TRUE(waitUntil([&] { return c.shows(window) == false; }, 20000)) << "after the change back elsewhere";
    }
}

// Two windows share one group, and the second also has a pinned tab at the same folder. Switching
// the setting off must clear the tabs but keep the groups, so that switching it on can put the
// unpinned tab of each window back.
TEST_F(WindowTabsSettingsTest, TabGroupsOffCloseTheEditorUngroupAndWriteBothSessionsAndOnRegroupsUnpinnedTabs)
{
    const QString grouped = tree.dir(QStringLiteral("grouped"));
    tree.file(QStringLiteral("grouped/g.txt"));
    WrenfoldWindow *first = openWindow();
    WrenfoldWindow *second = openWindow();
    const QList<AppState *> states{first->appState(), second->appState()};
    for (AppState *state : states) {
        state->addTab(platform::fileUrl(grouped));
        ASSERT_TRUE(waitUntil([&] { return state->tabs().size() == 2; }, 20000));
    }
    // One group over the folder, made from the first window; the second's tab joins it too.
    BrowserState *firstGrouped = states.at(0)->tabs().at(1);
    const std::optional<QUuid> group = states.at(0)->createTabGroup(QStringLiteral("Work"), TagColor::blue, firstGrouped->id());
    ASSERT_TRUE(group);
    // No group is named here: the tab is at the group's folder, and the count below checks that it
    // received the same id as the first window's tab.
    states.at(1)->assignTabGroup(states.at(1)->tabs().at(1));
    // A pinned tab at the same folder in the second window stays without a group.
    states.at(1)->addTab(platform::fileUrl(grouped));
    ASSERT_TRUE(waitUntil([&] { return states.at(1)->tabs().size() == 3; }, 20000));
    // Held as a pointer, so the checks after pinning do not depend on where the tab then stands in
    // the list.
    BrowserState *pinned = states.at(1)->tabs().at(2);
    states.at(1)->pinTab(pinned->id());
    for (AppState *state : states)
        ASSERT_EQ(std::ranges::count_if(state->tabs(), [&](const BrowserState *t) { return t->groupID() == group; }), 1);
    EXPECT_FALSE(pinned->groupID());
    // Opened only so that the switch has an editor to close.
    states.at(0)->setTabGroupEditor(AppState::TabGroupEditorTarget{AppState::TabGroupEditorTarget::Kind::edit, *group});
    const QList<TabGroup> storedGroups = TabGroupStore::shared().groups();
    // Read after the setup, which may itself write sessions, so that the counts compared later
    // start from here.
    const int syncsFirst = states.at(0)->sessionSyncCountForTesting();
    const int syncsSecond = states.at(1)->sessionSyncCountForTesting();
    showRows();

    // This switch's object name is shorter than the key it writes, which the next line reads under
    // its full name.
    toggle(QStringLiteral("settings.tabGroups"))->click();
    EXPECT_EQ(defaults.boolValue(QStringLiteral("Wrenfold.settings.tabGroups")), false);
    EXPECT_FALSE(states.at(0)->tabGroupEditor()) << "the editor closes";
    for (AppState *state : states)
        EXPECT_TRUE(std::ranges::none_of(state->tabs(), [](const BrowserState *t) { return t->groupID().has_value(); }));
    // At least one more session write in each window is asked for, not an exact number.
    EXPECT_GT(states.at(0)->sessionSyncCountForTesting(), syncsFirst);
    EXPECT_GT(states.at(1)->sessionSyncCountForTesting(), syncsSecond);
    // The kept groups are what makes regrouping possible: the check after switching on looks for
    // the same group id as before.
    EXPECT_EQ(TabGroupStore::shared().groups(), storedGroups) << "the groups themselves stay";

    // From elsewhere, as another page writes it: unpinned tabs join their group again.
    defaults.setBool(QStringLiteral("Wrenfold.settings.tabGroups"), true);
    EXPECT_TRUE(toggle(QStringLiteral("settings.tabGroups"))->isChecked());
    // No wait here either: the tabs must have their group again as soon as the write returns.
    for (AppState *state : states)
        EXPECT_EQ(std::ranges::count_if(state->tabs(), [&](const BrowserState *t) { return t->groupID() == group; }), 1);
    EXPECT_FALSE(pinned->groupID()) << "a pinned tab stays without a group";
    EXPECT_TRUE(pinned->isPinned());
}

// The last picked view wins over the default when a new tab starts, so a new default would have no
// effect while it is stored. The test follows the stored pick through showing the page, clicking
// the selected segment and clicking another one.
TEST_F(WindowTabsSettingsTest, ANewDefaultViewRemovesTheLastPickedOneAndOnlyAChangeDoes)
{
    // Stored before the window and the page exist, while no default view is stored. The page
    // therefore shows grid as the default although new tabs start as list.
    defaults.setString(QStringLiteral("Wrenfold.settings.lastViewMode"), QStringLiteral("list"));
    WrenfoldWindow *window = openWindow();
    showRows();
    auto *segments = page->findChild<CapsuleSegments *>(QStringLiteral("Wrenfold.settings.defaultViewMode"));
    ASSERT_TRUE(segments);
    EXPECT_EQ(segments->selection(), QStringLiteral("grid"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.lastViewMode")), QStringLiteral("list")) << "showing removes nothing";
    EXPECT_EQ(AppState::initialViewMode(), ViewMode::list);

    // The selected segment again: nothing is removed.
    QWidget *icons = segments->segments().at(0);
    QTest::mouseClick(icons, Qt::LeftButton, {}, icons->rect().center());
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.lastViewMode")), QStringLiteral("list"));

    // Segment 0 is grid, which was already selected; segment 2 is columns and so a real change.
    QWidget *columns = segments->segments().at(2);
    QTest::mouseClick(columns, Qt::LeftButton, {}, columns->rect().center());
    ASSERT_TRUE(waitUntil([&] { return defaults.stringValue(QStringLiteral("Wrenfold.settings.defaultViewMode")) == u"columns"; }, 20000));
    // The value must be gone, not just empty, so the store is asked for a valid value and not for
    // a text.
    EXPECT_FALSE(defaults.value(QStringLiteral("Wrenfold.settings.lastViewMode")).isValid());
    window->appState()->addTab(platform::fileUrl(tree.path()));
    EXPECT_EQ(window->appState()->tabs().last()->viewMode(), ViewMode::columns) << "the next new tab";

    // A stored text that names no view shows Icons.
    defaults.setString(QStringLiteral("Wrenfold.settings.defaultViewMode"), QStringLiteral("tiles"));
    EXPECT_EQ(segments->selection(), QStringLiteral("grid"));
    EXPECT_EQ(AppState::initialViewMode(), ViewMode::grid);
}

// Counts the notifications through a fixed sequence: on from the page gives 1, on again from the
// cache stays at 1, off from the page gives 2.
TEST_F(WindowTabsSettingsTest, FolderSizesTellThePanesOncePerRealChange)
{
    showRows();
    int posted = 0;
    QObject context;
    platform::NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.folderSizesSettingChanged"), &context,
                                                       [&posted](const platform::Notification &) { ++posted; });
    SettingsToggle *control = toggle(QStringLiteral("Wrenfold.settings.calculateFolderSizes"));
    ASSERT_TRUE(control);
    EXPECT_FALSE(control->isChecked());
    control->click();
    EXPECT_EQ(defaults.boolValue(QStringLiteral("Wrenfold.settings.calculateFolderSizes")), true);
    EXPECT_EQ(posted, 1);
    // Goes through the cache's own setter, which is the way the list's column menu changes it,
    // with the value the click has just stored.
    FolderSizeCache::shared().setCalculatesFolderSizes(true);
    EXPECT_EQ(posted, 1) << "the same value tells nobody";
    control->click();
    EXPECT_EQ(defaults.boolValue(QStringLiteral("Wrenfold.settings.calculateFolderSizes")), false);
    EXPECT_EQ(posted, 2);
}

TEST_F(WindowTabsSettingsTest, TheMenusShowTheReadersFallbackAndWriteOnlyOnAPick)
{
    // Differs from the valid text only in its first letter, which shows that the match is
    // case-sensitive: it counts as unknown and the reader falls back to asking.
    defaults.setString(QStringLiteral("Wrenfold.settings.copyCollisionBehavior"), QStringLiteral("KeepBoth"));
    defaults.setString(QStringLiteral("Wrenfold.settings.copyVerification"), QStringLiteral("sometimes"));
    showRows();
    auto *collisions = page->findChild<QComboBox *>(QStringLiteral("Wrenfold.settings.copyCollisionBehavior"));
    auto *verification = page->findChild<QComboBox *>(QStringLiteral("Wrenfold.settings.copyVerification"));
    // Nothing is stored for this one, so it shows the choice used for a missing value, while the
    // other two show the one used for an unknown text.
    auto *checksum = page->findChild<QComboBox *>(QStringLiteral("Wrenfold.settings.cardOffload.checksum"));
    ASSERT_TRUE(collisions && verification && checksum);
    EXPECT_EQ(collisions->currentText(), QStringLiteral("Ask what to do"));
    EXPECT_EQ(CopyCollisionBehavior::current(), CopyCollisionBehavior::ask);
    EXPECT_EQ(verification->currentText(), QStringLiteral("External drives and network"));
    EXPECT_EQ(checksum->currentText(), QStringLiteral("xxHash64"));
    // The menu shows the fallback but leaves the unknown text in the store; only a pick replaces
    // it.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.copyCollisionBehavior")), QStringLiteral("KeepBoth"));

    QStringList texts;
    for (int i = 0; i < collisions->count(); ++i)
        texts << collisions->itemText(i);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Keep both (rename to “copy”)"), QStringLiteral("Ask what to do")}));
    // Emits the menu's signal as a user's pick would. It does not move the menu's current entry,
    // so the row must take its choice from the index passed along: 0 is the first text above and
    // stores keepBoth.
    collisions->activated(0);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.copyCollisionBehavior")), QStringLiteral("keepBoth"));
    EXPECT_EQ(CopyCollisionBehavior::current(), CopyCollisionBehavior::keepBoth);
    checksum->activated(2);
    EXPECT_EQ(defaults.stringValue(QStringLiteral("Wrenfold.settings.cardOffload.checksum")), QStringLiteral("sha1"));
}

TEST_F(WindowTabsSettingsTest, TheRowsStandInOrderOnTheGeneralPageAndEveryControlIsNamed)
{
    const QList<SettingsRow *> rows = showRows();
    // Fatal, because the checks below read rows by index. A new row changes this number, the
    // titles and perhaps the indexes 3 and 6.
    ASSERT_EQ(rows.size(), 18);
    QStringList titles;
    for (SettingsRow *row : rows)
        titles << row->title();
    EXPECT_EQ(titles, (QStringList{"Default view", "Remember each folder’s view", "Tab groups",
                                   "Open folders in tabs instead of new windows", "Show path bar", "Quick action bar",
                                   "Show hidden files", "Show preview panel", "Autoplay videos in preview",
                                   "Show file manager actions", "Icon-only sidebar", "Show image previews", "Show folder sizes",
                                   "When copying over existing files", "Verify copies", "Copy check for video editors",
                                   "Show address-bar tips", "Terminal"}));
    EXPECT_TRUE(rows.first()->isFirst());
    // Together with the check above: the first row is marked as first, and no other row is.
    EXPECT_EQ(std::ranges::count_if(rows, [](const SettingsRow *row) { return row->isFirst(); }), 1);
    EXPECT_EQ(rows.at(6)->subtitle(), QStringLiteral("Files whose names start with a dot."));
    EXPECT_FALSE(rows.at(3)->subtitle());
    // These three carry the shorter object names, without the prefix of the others.
    for (const char *id : {"settings.rememberFolderViews", "settings.tabGroups", "settings.foldersInTabs"})
        EXPECT_TRUE(toggle(key(id))) << id;
    // At least one named control for each of the 18 rows; a row may have more, as the segments do.
    EXPECT_GE(expectEveryControlNamed(page), 18);
    EXPECT_EQ(toggle(QStringLiteral("Wrenfold.settings.showHiddenFiles"))->accessibleName(), QStringLiteral("Show hidden files"));

    // On the page, between Startup and Drawer.
    GeneralSettings general;
    general.resize(620, 4000);
    general.show();
    const auto labelAt = [&](const QString &title) -> int {
        for (const SettingsGroupLabel *label : general.findChildren<SettingsGroupLabel *>()) {
            if (label->title() == title)
                return label->mapTo(&general, QPoint()).y();
        }
        return -1;
    };
    EXPECT_GT(labelAt(QStringLiteral("Window & Tabs")), labelAt(QStringLiteral("Startup")));
    EXPECT_LT(labelAt(QStringLiteral("Window & Tabs")), labelAt(QStringLiteral("Drawer")));
    EXPECT_TRUE(general.row(QStringLiteral("Show path bar")));
}

// --- the terminal menu -------------------------------------------------------------------------

class WindowTabsTerminalTest : public RecordingApps
{
protected:
    /// A terminal found by its category under its own name, whose program records its runs.
    void installTerminal(const QString &desktopId, const QString &name)
    {
        const QString program = recorder(desktopId);
        // Written under the test's own data folder. The program stands in quotes in Exec, so a
        // path with spaces stays one argument, and the TerminalEmulator category is what marks the
        // entry as a terminal.
        tree.file(QStringLiteral("data/applications/") + desktopId,
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\"\nCategories=System;TerminalEmulator;\n")
                      .arg(name, program)
                      .toUtf8());
        // The order matters: the application list is read again first, so that the terminal scan
        // after it finds the new entry. The wait keeps the test from building a menu before the
        // scan ends.
        platform::MimeApplications::shared().reload();
        const QFuture<void> scan = DevApps::refreshTerminals();
        ASSERT_TRUE(waitUntil([&] { return scan.isFinished(); }, 20000));
    }
    static QStringList texts(const QComboBox *menu)
    {
        QStringList shown;
        for (int i = 0; i < menu->count(); ++i)
            shown << menu->itemText(i);
        return shown;
    }
};

TEST_F(WindowTabsTerminalTest, TheMenuListsTheInstalledTerminalsKeepsAMissingChoiceAndIsTheOneEveryReaderUses)
{
    installTerminal(QStringLiteral("org.kde.konsole.desktop"), QStringLiteral("Konsole"));
    installTerminal(QStringLiteral("kitty.desktop"), QStringLiteral("kitty"));
    const QString terminalKey = key(TerminalApp::kSettingKey);
    // `stored` without a value means the key is removed before the menu is built, not that an
    // empty text is stored.
    struct Case {
        const char *name;
        std::optional<QString> stored;
        QStringList shown;
        QString selected;
    };
    const QList<Case> cases{
        {"nothing chosen", std::nullopt, {"Default Terminal", "Konsole", "kitty"}, "Default Terminal"},
        {"an installed one", QStringLiteral("kitty.desktop"), {"Default Terminal", "Konsole", "kitty"}, "kitty"},
        {"one not installed now", QStringLiteral("org.gnome.Terminal.desktop"),
         {"Default Terminal", "Konsole", "kitty", "org.gnome.Terminal.desktop (not installed)"},
         "org.gnome.Terminal.desktop (not installed)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            defaults.setString(terminalKey, *c.stored);
        else
            defaults.remove(terminalKey);
        // Shown twice: neither showing writes.
        for (int shown = 0; shown < 2; ++shown) {
            // A new host each time, so the second menu is built from whatever the first one left
            // in the store.
            QWidget host;
            makeWindowTabsRows(&host);
            auto *menu = host.findChild<QComboBox *>(terminalKey);
            ASSERT_TRUE(menu);
            EXPECT_EQ(texts(menu), c.shown);
            EXPECT_EQ(menu->currentText(), c.selected);
            // Compares the optional values, so in the first case the key must still be absent
            // after showing.
            EXPECT_EQ(defaults.stringValue(terminalKey), c.stored);
        }
    }

    // A pick here is the Dev Tools page's choice too, and what Open in Terminal starts.
    QWidget host;
    // The last case left the terminal that is not installed in the store, so this menu starts with
    // four entries.
    makeWindowTabsRows(&host);
    auto *menu = host.findChild<QComboBox *>(terminalKey);
    // The index is looked up by the name shown, while the store must receive the desktop id, as
    // the next line checks.
    menu->activated(menu->findText(QStringLiteral("kitty")));
    EXPECT_EQ(defaults.stringValue(terminalKey), QStringLiteral("kitty.desktop"));
    EXPECT_EQ(texts(menu), (QStringList{"Default Terminal", "Konsole", "kitty"})) << "the missing one goes once another is picked";
    // Built after the pick, so it has to read the choice from the same key.
    DevToolsSettings devTools;
    EXPECT_EQ(devTools.terminalPicker()->currentText(), QStringLiteral("kitty"));
    const QString folder = tree.dir(QStringLiteral("work"));
    ASSERT_TRUE(finish(FileOperations::openTerminal(QUrl::fromLocalFile(folder))));
    EXPECT_FALSE(recorded(QStringLiteral("kitty.desktop")).isEmpty());
    // The whole record is one entry, so Konsole did not run beside kitty.
    EXPECT_EQ(everythingRecorded(), QStringList{QStringLiteral("kitty.desktop")});
}

} // namespace
} // namespace wf::test
