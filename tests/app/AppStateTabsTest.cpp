/*
 * Exercises a window's tab list, its tab groups and the pinned-tabs store, mainly through tables:
 * a short text such as "^p a b*" opens a window, one operation runs, and tabs, groups, pins and
 * the number of session syncs are compared with expected texts. Groups are tied to folders, so a
 * tab belongs to a group because of where it is, and navigating can move it in or out. Windows
 * share the fixture's group store unless they are given another one. The same invariant check
 * follows each table row and each step of a long random run.
 */
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"
#include "window/TabGroupStore.h"

#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>

#include <memory>
#include <random>

namespace wf::test {
namespace {

using Color = TagColor;

// The folder that opens when no other is given; the fixture points it at "start", which is why
// that name turns up in expected results.
const QString kStartFolderKey = QStringLiteral("Wrenfold.settings.defaultStartFolder");
// An absent value means that groups are on, so the tests return to the default by removing the
// key.
const QString kTabGroupsKey = QStringLiteral("Wrenfold.settings.tabGroups");

// A group to create. The folders are plain names inside the temporary tree and become folder keys
// only in addGroups.
struct GroupSpec {
    const char *name;
    QStringList folders;
};

using Operation = std::function<void(AppState &)>;

// One table row. The three expected texts use the formats of describe, describeGroups and
// describePins.
struct Case {
    const char *name;
    QList<GroupSpec> groups;
    const char *tabs;
    Operation setup; ///< before the counted operation
    Operation operation;
    const char *expectedTabs;
    const char *expectedGroups;
    const char *expectedPins;
    // The exact number of syncs the operation may cause. A 0 states that the session is not
    // written, as for a refused or empty operation, and a 1 that one action does not write it
    // twice.
    int syncs;
};

class AppStateTabsTest : public ::testing::Test
{
protected:
    // Declared first and therefore destroyed last, because members go in reverse order and the
    // objects below may read settings.
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    TabGroupStore store;
    // Held through pointers so that the references returned by window() stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<AppState>> windows;

    void SetUp() override
    {
        // Installed before anything reads a setting, so the tests neither see nor change the
        // settings of the person running them.
        platform::DefaultsStore::setShared(&defaults);
        defaults.setString(kStartFolderKey, tree.dir(QStringLiteral("start")));
        PinnedTabsStore::shared().setEntries({});
    }
    void TearDown() override
    {
        // The windows go first, so that none is left to react when the pins are emptied.
        windows.clear();
        PinnedTabsStore::shared().setEntries({});
        runQueuedCalls();
        // Closed tabs are released with deleteLater, and such deletions wait for an event loop.
        // They are carried out here, while the settings store is still installed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Comes last, since a queued call or a destructor above may still read settings, and the
        // shared pointer must not outlive `defaults`.
        platform::DefaultsStore::setShared(nullptr);
    }

    // The same name gives the same address each time, which is how two tabs, or a tab and a group,
    // come to be on one folder.
    QUrl at(const QString &name) { return local(tree.dir(name)); }

    /// Adds groups to `groups` (this fixture's store when none), each with the named folders.
    void addGroups(const QList<GroupSpec> &specs, TabGroupStore *groups = nullptr)
    {
        TabGroupStore &target = groups ? *groups : store;
        // The present groups are kept: the list is copied, extended and stored back in one call,
        // so a second use adds to the first.
        QList<TabGroup> list = target.groups();
        for (const GroupSpec &spec : specs) {
            QStringList keys;
            for (const QString &folder : spec.folders)
                keys << TabGroupStore::folderKey(at(folder));
            // New groups are blue and expanded with a fresh id. Rows that pass Color::blue to
            // updateTabGroup rely on this, because then only the name can differ.
            list << TabGroup{QUuid::createUuid(), QString::fromUtf8(spec.name), Color::blue, false, keys};
        }
        target.setGroups(list);
    }
    QUuid groupID(const char *name, TabGroupStore *groups = nullptr) const
    {
        // Returns the first group with that name, and a null id when there is none, so group names
        // should be unique within a test.
        for (const TabGroup &group : (groups ? *groups : store).groups()) {
            if (group.name == QString::fromUtf8(name))
                return group.id;
        }
        return {};
    }

    /// A window with tabs on the named folders, in order. "^" before a name pins the tab (the
    /// pin store opens pinned tabs first), "*" after it makes it active (else the last is).
    AppState &window(const QString &spec, TabGroupStore *groups = nullptr)
    {
        // Turns the text into an open window. At least one name must be unpinned, because the
        // first unpinned folder is handed to the AppState constructor.
        const QStringList words = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<PinnedTabsStore::Entry> pins;
        QList<QString> folders;
        int active = -1;
        for (QString word : words) {
            const bool pinned = word.startsWith(QLatin1Char('^'));
            if (word.endsWith(QLatin1Char('*'))) {
                word.chop(1);
                // The position the tab will have, counting pinned tabs first: for "^p a b* c" one
                // pin and one folder precede b, so it is 2. Pinned names therefore have to come
                // before the others in the text.
                active = int(pins.size() + folders.size());
            }
            if (pinned)
                pins << PinnedTabsStore::Entry{savedLocationString(at(word.mid(1))), std::nullopt};
            else
                folders << word;
        }
        // Replaces the stored pins before the window is built, because the window reads them when
        // it opens.
        PinnedTabsStore::shared().setEntries(pins);
        auto state = std::make_unique<AppState>(at(folders.first()), nullptr, groups ? groups : &store);
        // Each addTab activates its tab, which is why the last one ends up active when no star is
        // given. Groups may already reorder tabs here: with a in a group, "a b a c" opens as a a b
        // c.
        for (const QString &folder : folders.mid(1))
            state->addTab(at(folder));
        // The star picks a position in the finished list, not a name. In "a b a c*" that is
        // position 3, still c after the two a tabs were brought together.
        if (active >= 0)
            state->selectTab(state->tabs().at(active)->id());
        windows.push_back(std::move(state));
        return *windows.back();
    }

    static QString nameOf(const BrowserState *tab)
    {
        // Addresses that are not local files are shown whole, as they need not have a folder name.
        const QUrl &url = tab->currentURL();
        return url.isLocalFile() ? platform::lastPathComponent(platform::localPathOrEmpty(url)) : url.toString();
    }
    /// "^p a(g) b*": pinned, group by name ("?" for one not stored), active.
    QString describe(const AppState &state) const
    {
        QStringList words;
        for (const BrowserState *tab : state.tabs()) {
            QString word = (tab->isPinned() ? QStringLiteral("^") : QString()) + nameOf(tab);
            // A tab keeps only the group's id, so the name is looked up through the window. An id
            // with no stored group becomes "?", which sets a stale id apart from no group; a group
            // with an empty name shows as "b()".
            if (tab->groupID()) {
                const std::optional<TabGroup> group = state.tabGroup(tab->groupID());
                word += QLatin1Char('(') + (group ? group->name : QStringLiteral("?")) + QLatin1Char(')');
            }
            // The star comes after the group, so an active tab in a group reads "a(g)*".
            if (tab->id() == state.activeTabID())
                word += QLatin1Char('*');
            words << word;
        }
        return words.join(QLatin1Char(' '));
    }
    /// "g:a,c h-:b": each group's name, "-" when collapsed, and its folders.
    QString describeGroups(const TabGroupStore *groups = nullptr) const
    {
        QStringList words;
        // Read from the store and not from the tabs, so a group without an open tab is listed as
        // well.
        for (const TabGroup &group : (groups ? *groups : store).groups()) {
            QStringList folders;
            for (const QString &key : group.folders)
                folders << platform::lastPathComponent(key);
            // A collapsed group g on folders a and b reads "g-:a,b", an expanded one "g:a,b". An
            // empty name leaves only ":b".
            words << group.name + (group.isCollapsed ? QStringLiteral("-:") : QStringLiteral(":")) + folders.join(QLatin1Char(','));
        }
        return words.join(QLatin1Char(' '));
    }
    /// "p:red q": each pin entry's folder and colour.
    static QString describePins()
    {
        QStringList words;
        // Shows what is stored and not what the tabs say. Comparing both catches a tab that is
        // pinned on screen but not saved, or the reverse.
        for (const PinnedTabsStore::Entry &entry : PinnedTabsStore::shared().entries()) {
            // The colour is added only when the entry has one, so "p" and "p:gray" are different
            // results.
            words << platform::lastPathComponent(platform::localPathOrEmpty(QUrl(entry.urlString)))
                         + (entry.colorRaw ? QLatin1Char(':') + *entry.colorRaw : QString());
        }
        return words.join(QLatin1Char(' '));
    }

    /// Runs one case in a new window, on a store holding only the case's groups.
    void check(const Case &c)
    {
        SCOPED_TRACE(c.name);
        // Windows of earlier rows stay open until TearDown and share this store, so each row
        // replaces the groups instead of counting on an empty store.
        store.setGroups({});
        // An earlier row may have switched groups off. This has to happen before the window opens,
        // or its tabs would not join their groups.
        defaults.remove(kTabGroupsKey);
        // The groups must exist before the window, as tabs are matched with them while they open.
        addGroups(c.groups);
        AppState &state = window(QString::fromUtf8(c.tabs));
        if (c.setup)
            c.setup(state);
        // Counted after the setup, so that only the syncs of the operation itself enter the
        // difference.
        const int before = state.sessionSyncCountForTesting();
        c.operation(state);
        EXPECT_EQ(describe(state), QString::fromUtf8(c.expectedTabs));
        EXPECT_EQ(describeGroups(), QString::fromUtf8(c.expectedGroups));
        EXPECT_EQ(describePins(), QString::fromUtf8(c.expectedPins));
        EXPECT_EQ(state.sessionSyncCountForTesting() - before, c.syncs);
        EXPECT_EQ(brokenInvariant(state), QString());
    }

    /// What must hold after every change; empty when it does.
    static QString brokenInvariant(const AppState &state)
    {
        // Returns the first broken rule as text, so a failed comparison with the empty string says
        // which rule it was.
        const QList<BrowserState *> tabs = state.tabs();
        if (tabs.isEmpty())
            return QStringLiteral("no tab");
        bool pinnedRun = true;
        QSet<QUuid> closedGroups;
        std::optional<QUuid> previous;
        bool activeFound = false;
        for (const BrowserState *tab : tabs) {
            activeFound = activeFound || tab->id() == state.activeTabID();
            if (tab->isPinned() && !pinnedRun)
                return QStringLiteral("a pinned tab after an unpinned one");
            // True as long as only pinned tabs have been seen. For "^p a ^q" it turns false at a,
            // and q is then reported.
            pinnedRun = tab->isPinned();
            if (tab->isPinned() && tab->groupID())
                return QStringLiteral("a pinned tab in a group");
            // Looks the id up, since ungrouping or removing a group's last folder deletes the
            // group while a tab could still hold its id.
            if (tab->groupID() && !state.tabGroup(tab->groupID()))
                return QStringLiteral("a group id that names no group");
            // Checks that a group's tabs are side by side. When the group changes from one tab to
            // the next, the one just left counts as closed; for "a(g) b c(g)", g closes at b, and
            // meeting it again at c is the error.
            if (tab->groupID() != previous) {
                if (previous)
                    closedGroups.insert(*previous);
                if (tab->groupID() && closedGroups.contains(*tab->groupID()))
                    return QStringLiteral("a group's tabs apart");
            }
            previous = tab->groupID();
        }
        if (!activeFound)
            return QStringLiteral("activeTabID names no tab");
        // The first pane is tied to the tab strip, so each change of the active tab must reach it
        // too.
        if (state.panes().first()->browser() != state.activeTab())
            return QStringLiteral("pane 0 does not show the active tab");
        return {};
    }
};

// ---- Tabs --------------------------------------------------------------------------------------

TEST_F(AppStateTabsTest, TabOperations)
{
    // Looks the tab up when the operation runs, since the ids do not exist until check() has
    // opened the window. The index refers to the order at that moment.
    const auto tab = [](AppState &state, int index) { return state.tabs().at(index)->id(); };
    // Moves are clamped, not refused. In "^p a b x c", with a and c in groups, x may only stand
    // between them, so moving it to 0 puts it at 2. With a and b in one group, moving a to 9 stops
    // at 1, the group's end. Pinned tabs form a run of their own at the front: pinning d adds it
    // after p, and unpinning puts a tab right behind the remaining pins.
    const Case cases[] = {
        {"closing the active tab at index 3 of 5 activates index 2", {}, "a b c d* e", {},
         [&](AppState &s) { s.closeTab(tab(s, 3)); }, "a b c* e", "", "", 1},
        {"closing the active first tab activates the new first", {}, "a* b c", {},
         [&](AppState &s) { s.closeTab(tab(s, 0)); }, "b* c", "", "", 1},
        {"closing an inactive tab keeps the active one", {}, "a b* c", {},
         [&](AppState &s) { s.closeTab(tab(s, 2)); }, "a b*", "", "", 1},
        {"the only tab is never closed", {}, "a", {}, [&](AppState &s) { s.closeTab(tab(s, 0)); }, "a*", "", "", 0},
        {"a pinned tab is never closed", {}, "^p a", {}, [&](AppState &s) { s.closeTab(tab(s, 0)); }, "^p a*", "", "p", 0},
        {"an unknown tab closes nothing", {}, "a b", {}, [](AppState &s) { s.closeTab(QUuid::createUuid()); }, "a b*", "", "", 0},
        {"next on the last tab wraps to a pinned first", {}, "^p a b", {}, [](AppState &s) { s.selectNextTab(); },
         "^p* a b", "", "p", 1},
        {"previous on the first tab wraps to the last", {}, "a* b c", {}, [](AppState &s) { s.selectPreviousTab(); },
         "a b c*", "", "", 1},
        {"next with one tab does nothing", {}, "a", {}, [](AppState &s) { s.selectNextTab(); }, "a*", "", "", 0},
        {"previous with one tab does nothing", {}, "a", {}, [](AppState &s) { s.selectPreviousTab(); }, "a*", "", "", 0},
        {"selecting at the tab count does nothing", {}, "a b* c", {}, [](AppState &s) { s.selectTabAt(3); }, "a b* c", "", "", 0},
        {"selecting at an index", {}, "a b c", {}, [](AppState &s) { s.selectTabAt(0); }, "a* b c", "", "", 1},
        {"close all keeps the pinned tabs and opens one at the start folder", {}, "^p ^q a b* c", {},
         [](AppState &s) { s.closeAllTabs(); }, "^p ^q start*", "", "p q", 1},
        {"close others leaves pinned tabs", {}, "^p a b* c", {}, [&](AppState &s) { s.closeOtherTabs(tab(s, 2)); },
         "^p b*", "", "p", 1},
        {"closing a list with the active tab activates the kept one", {}, "a b c*", {},
         [&](AppState &s) { s.closeTabs(s.closableTabsRightOf(tab(s, 0)), tab(s, 0)); }, "a*", "", "", 1},
        {"closing an empty list does nothing", {}, "a b*", {}, [&](AppState &s) { s.closeTabs({}, tab(s, 0)); }, "a b*", "", "", 0},
        {"pinning the fourth of five makes it the last pinned tab", {}, "^p a b c d* e", {},
         [&](AppState &s) { s.pinTab(tab(s, 4)); }, "^p ^d* a b c e", "", "p d", 1},
        {"pinning stores the colour", {}, "a b*", [&](AppState &s) { s.setTabColor(Color::red, tab(s, 1)); },
         [&](AppState &s) { s.pinTab(tab(s, 1)); }, "^b* a", "", "b:red", 1},
        {"pinning a pinned tab does nothing", {}, "^p a", {}, [&](AppState &s) { s.pinTab(tab(s, 0)); }, "^p a*", "", "p", 0},
        {"unpinning removes the entry of the folder it was pinned at", {}, "^p ^q a",
         [&](AppState &s) { s.tabs().at(0)->setCurrentURL(at(QStringLiteral("b"))); },
         [&](AppState &s) { s.unpinTab(tab(s, 0)); }, "^q b a*", "", "q", 1},
        {"unpinning an unpinned tab does nothing", {}, "a b", {}, [&](AppState &s) { s.unpinTab(tab(s, 0)); }, "a b*", "", "", 0},
        {"a pinned tab's colour is stored for its pin", {}, "^p a", {}, [&](AppState &s) { s.setTabColor(Color::gray, tab(s, 0)); },
         "^p a*", "", "p:gray", 0},
        {"an unpinned tab's colour is not stored", {}, "^p a", {}, [&](AppState &s) { s.setTabColor(Color::gray, tab(s, 1)); },
         "^p a*", "", "p", 0},
        {"a new tab goes to the end", {}, "a* b", {}, [&](AppState &s) { s.addTab(at(QStringLiteral("c"))); }, "a b c*", "", "", 1},
        {"a new tab without a folder opens the start folder", {}, "a", {}, [](AppState &s) { s.addTab(QUrl()); },
         "a start*", "", "", 1},
        {"a new tab on a group's folder goes after the group", {{"g", {"a"}}}, "a b* c", {},
         [&](AppState &s) { s.addTab(at(QStringLiteral("a"))); }, "a(g) a(g)* b c", "g:a", "", 1},
        {"moving a loose tab between two groups stops after the first group", {{"g", {"a"}}, {"h", {"c"}}}, "^p a b x c", {},
         [&](AppState &s) { s.moveTab(tab(s, 3), 0); }, "^p a(g) x b c(h)*", "g:a h:c", "p", 1},
        {"moving a loose tab stops at the pinned tabs", {}, "^p a b", {}, [&](AppState &s) { s.moveTab(tab(s, 2), 0); },
         "^p b* a", "", "p", 1},
        {"moving a grouped tab stays inside its group", {{"g", {"a", "b"}}}, "a b c", {},
         [&](AppState &s) { s.moveTab(tab(s, 0), 9); }, "b(g) a(g) c*", "g:a,b", "", 1},
        {"moving a pinned tab does nothing", {}, "^p ^q a", {}, [&](AppState &s) { s.moveTab(tab(s, 0), 1); },
         "^p ^q a*", "", "p q", 0},
        {"moving a tab onto its own place does nothing", {}, "a b", {}, [&](AppState &s) { s.moveTab(tab(s, 0), 0); },
         "a b*", "", "", 0},
    };
    for (const Case &c : cases)
        check(c);
}

TEST_F(AppStateTabsTest, ClosableTabsAndMoveRanges)
{
    // Added before the window opens, so both tabs on folder a are in g when the ranges are asked
    // for.
    addGroups({{"g", {"a"}}});
    AppState &state = window(QStringLiteral("^p a a b c"));
    const QList<BrowserState *> tabs = state.tabs();
    EXPECT_EQ(state.moveRange(tabs[0]->id()), std::nullopt) << "pinned";
    EXPECT_EQ(state.moveRange(QUuid::createUuid()), std::nullopt);
    // The strip is p, a, a, b, c. Ranges include both ends: a grouped tab may move within its
    // group at 1 and 2, and the loose b within the loose run at 3 and 4, but neither may cross
    // into the other's part.
    EXPECT_EQ(state.moveRange(tabs[2]->id()), (TabGroups::ClosedRange{1, 2}));
    EXPECT_EQ(state.moveRange(tabs[3]->id()), (TabGroups::ClosedRange{3, 4}));
    // The pinned tab at 0 is left out although it is another tab, because closing operations pass
    // over pinned tabs.
    EXPECT_EQ(state.closableTabsOtherThan(tabs[3]->id()), (QList<BrowserState *>{tabs[1], tabs[2], tabs[4]}));
    EXPECT_EQ(state.closableTabsRightOf(tabs[2]->id()), (QList<BrowserState *>{tabs[3], tabs[4]}));
}

TEST_F(AppStateTabsTest, ClosedTabsAreFreedAndNoLongerCallTheirWindow)
{
    AppState &state = window(QStringLiteral("a b"));
    // A QPointer turns null when the tab is deleted, which lets the test tell "closed" from
    // "freed".
    const QPointer<BrowserState> closed = state.tabs().at(1);
    state.closeTab(closed->id());
    // Closing only schedules the deletion, so code that is still using the tab while it is being
    // closed keeps a valid object.
    ASSERT_TRUE(closed);
    const int syncs = state.sessionSyncCountForTesting();
    // The tab still exists and can change its address. An unchanged sync count shows that the
    // window stopped listening to it on closing, not only on deletion.
    closed->setCurrentURL(at(QStringLiteral("c")));
    EXPECT_EQ(state.sessionSyncCountForTesting(), syncs);
    // Carries out the scheduled deletion; without this the pointer would stay set, as no event
    // loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closed);
}

// ---- Tab groups --------------------------------------------------------------------------------

TEST_F(AppStateTabsTest, TabGroupOperations)
{
    const auto tab = [](AppState &state, int index) { return state.tabs().at(index)->id(); };
    // Opening a window unfolds its active tab's group, so groups are collapsed afterwards.
    const auto collapse = [this](const char *group) {
        // Captures by value because the returned operation runs later, when the outer lambda's
        // argument is gone. The group's id is looked up only then, since check() creates the group
        // after this table is built.
        return [=, this](AppState &s) { s.setTabGroupCollapsed(groupID(group), true); };
    };
    const auto go = [&](int index, const char *folder) {
        // Sets the address directly, without navigate, so the rows see the regrouping and need not
        // wait for a folder to load.
        return [=, this](AppState &s) { s.tabs().at(index)->setCurrentURL(at(QString::fromUtf8(folder))); };
    };
    // In "b c d e a a x y z", sending z to folder a joins it to g and moves it from 8 to 6, right
    // behind the other two. Collapsing hides the group's tabs, so an active one among them must
    // hand over: to the first visible tab after the group, else to the last visible one, and with
    // none left the collapse is refused. In "a b* c" with c already hidden, collapsing b's group
    // therefore activates a.
    const Case cases[] = {
        {"normalisation gathers a group at its first tab", {}, "a b c",
         [&](AppState &s) {
             // Adds the group after the window has opened and writes the ids onto the tabs by
             // hand. This leaves a and c in g with b between them, an order that normalising then
             // has to repair.
             addGroups({{"g", {"a", "c"}}});
             s.tabs().at(0)->setGroupID(groupID("g"));
             s.tabs().at(2)->setGroupID(groupID("g"));
         },
         [](AppState &s) { s.normalizeTabGroups(); }, "a(g) c(g)* b", "g:a,c", "", 0},
        {"a tab leaving from the middle of its group ends after it", {{"g", {"a", "t", "c"}}}, "a t c*", {}, go(1, "x"),
         "a(g) c(g)* x", "g:a,t,c", "", 1},
        {"a tab entering a group from behind goes right after it", {{"g", {"a"}}}, "b c d e a a x y z", {}, go(8, "a"),
         "b c d e a(g) a(g) a(g)* x y", "g:a", "", 1},
        {"a tab entering a group from before goes right after it", {{"g", {"a"}}}, "b c d e a a x y z*", {}, go(2, "a"),
         "b c e a(g) a(g) a(g) x y z*", "g:a", "", 1},
        {"creating trims the name and takes the folder from a group it empties", {{"h", {"a"}}}, "a a b", {},
         [&](AppState &s) { EXPECT_TRUE(s.createTabGroup(QStringLiteral("  New\n"), Color::red, tab(s, 0))); },
         "a(New) a(New) b*", "New:a", "", 1},
        {"creating with an empty name", {}, "a b*", {},
         [&](AppState &s) { EXPECT_TRUE(s.createTabGroup(QStringLiteral(" "), Color::red, tab(s, 1))); }, "a b()*", ":b", "", 1},
        {"creating from a pinned tab gives none", {}, "^p a", {},
         [&](AppState &s) { EXPECT_EQ(s.createTabGroup(QStringLiteral("n"), Color::red, tab(s, 0)), std::nullopt); },
         "^p a*", "", "p", 0},
        {"creating from an unknown tab gives none", {}, "a", {},
         [&](AppState &s) { EXPECT_EQ(s.createTabGroup(QStringLiteral("n"), Color::red, QUuid::createUuid()), std::nullopt); },
         "a*", "", "", 0},
        {"adding a tab brings every tab on its folder", {{"g", {"a"}}}, "a b c b*", {},
         [&](AppState &s) { s.addTabToGroup(tab(s, 1), groupID("g")); }, "a(g) b(g) b(g)* c", "g:a,b", "", 1},
        {"adding to an unknown group does nothing", {{"g", {"a"}}}, "a b*", {},
         [&](AppState &s) { s.addTabToGroup(tab(s, 1), QUuid::createUuid()); }, "a(g) b*", "g:a", "", 0},
        {"adding a tab already in the group does nothing", {{"g", {"a"}}}, "a b*", {},
         [&](AppState &s) { s.addTabToGroup(tab(s, 0), groupID("g")); }, "a(g) b*", "g:a", "", 0},
        {"removing takes every tab on the folder out", {{"g", {"a", "b"}}}, "a b b c*", {},
         [&](AppState &s) { s.removeTabFromGroup(tab(s, 1)); }, "a(g) b b c*", "g:a", "", 1},
        {"removing a group's last folder deletes it", {{"g", {"a"}}}, "a b*", {},
         [&](AppState &s) { s.removeTabFromGroup(tab(s, 0)); }, "a b*", "", "", 1},
        {"removing a loose tab does nothing", {{"g", {"a"}}}, "a b*", {},
         [&](AppState &s) { s.removeTabFromGroup(tab(s, 1)); }, "a(g) b*", "g:a", "", 0},
        {"pinning a grouped tab takes it out of the group", {{"g", {"a"}}}, "a a b*", {},
         [&](AppState &s) { s.pinTab(tab(s, 1)); }, "^a a(g) b*", "g:a", "a", 1},
        {"unpinning puts a tab back next to its group", {{"g", {"a"}}}, "^a b a* c", {},
         [&](AppState &s) { s.unpinTab(tab(s, 0)); }, "b a(g)* a(g) c", "g:a", "", 1},
        {"renaming trims the name", {{"g", {"a"}}}, "a", {},
         [&](AppState &s) { s.updateTabGroup(groupID("g"), QStringLiteral(" Work "), Color::blue); }, "a(Work)*", "Work:a", "", 0},
        {"collapsing the active tab's group activates the first visible tab after it", {{"g", {"a"}}}, "a* a b c", {},
         [&](AppState &s) { s.setTabGroupCollapsed(groupID("g"), true); }, "a(g) a(g) b* c", "g-:a", "", 1},
        {"with nothing visible after the group, the last visible tab", {{"g", {"b"}}, {"h", {"c"}}}, "a b* c", collapse("h"),
         [&](AppState &s) { s.setTabGroupCollapsed(groupID("g"), true); }, "a* b(g) c(h)", "g-:b h-:c", "", 1},
        {"collapsing is refused when no tab stays visible", {{"g", {"a"}}, {"h", {"b"}}}, "a* b", collapse("h"),
         [&](AppState &s) { s.setTabGroupCollapsed(groupID("g"), true); }, "a(g)* b(h)", "g:a h-:b", "", 0},
        {"collapsing another group keeps the active tab", {{"g", {"a"}}}, "a b*", {},
         [&](AppState &s) { s.setTabGroupCollapsed(groupID("g"), true); }, "a(g) b*", "g-:a", "", 1},
        {"collapsing a collapsed group does nothing", {{"g", {"a"}}}, "a b*", collapse("g"),
         [&](AppState &s) { s.setTabGroupCollapsed(groupID("g"), true); }, "a(g) b*", "g-:a", "", 0},
        {"next into a collapsed group expands it", {{"g", {"b"}}}, "a* b", collapse("g"), [](AppState &s) { s.selectNextTab(); },
         "a b(g)*", "g:b", "", 1},
        {"ungrouping keeps the tabs open", {{"g", {"a"}}, {"h", {"c"}}}, "a b a c*", {},
         [&](AppState &s) { s.ungroupTabGroup(groupID("g")); }, "a a b c(h)*", "h:c", "", 1},
        {"ungrouping an unknown group does nothing", {{"g", {"a"}}}, "a b*", {},
         [](AppState &s) { s.ungroupTabGroup(QUuid::createUuid()); }, "a(g) b*", "g:a", "", 0},
        {"closing a group activates the tab after it", {{"g", {"a"}}}, "b a a* c", {},
         [&](AppState &s) { s.closeTabGroup(groupID("g")); }, "b c*", "g:a", "", 1},
        {"closing a group at the end activates the last other tab", {{"g", {"a"}}}, "b c a*", {},
         [&](AppState &s) { s.closeTabGroup(groupID("g")); }, "b c*", "g:a", "", 1},
        {"closing a group holding every tab leaves one start tab", {{"g", {"a"}}}, "a a", {},
         [&](AppState &s) { s.closeTabGroup(groupID("g")); }, "start*", "g:a", "", 1},
        {"closing a group with no tab here does nothing", {{"g", {"a"}}}, "b", {},
         [&](AppState &s) { s.closeTabGroup(groupID("g")); }, "b*", "g:a", "", 0},
        {"with groups off creating gives none", {}, "a", [this](AppState &) { defaults.setBool(kTabGroupsKey, false); },
         [&](AppState &s) { EXPECT_EQ(s.createTabGroup(QStringLiteral("n"), Color::red, tab(s, 0)), std::nullopt); },
         "a*", "", "", 0},
        {"with groups off a navigation clears the group", {{"g", {"a", "b"}}}, "a b*",
         [this](AppState &) { defaults.setBool(kTabGroupsKey, false); }, go(1, "a"), "a(g) a*", "g:a,b", "", 1},
        {"a virtual page is not grouped", {{"g", {"a"}}}, "a b*",
         [](AppState &s) { s.tabs().at(1)->setCurrentURL(QUrl(QStringLiteral("file:///__wrenfold__/Recents"))); },
         [&](AppState &s) { s.addTabToGroup(tab(s, 1), groupID("g")); }, "a(g) Recents*", "g:a", "", 0},
    };
    for (const Case &c : cases)
        check(c);
}

TEST_F(AppStateTabsTest, RenamingToTheSameTrimmedNameAndColourChangesNothing)
{
    addGroups({{"Work", {"a"}}});
    AppState &state = window(QStringLiteral("a"));
    // Starts listening after the group was added and the window opened, so only the signals of the
    // two updates are counted.
    QSignalSpy changed(&store, &TabGroupStore::groupsChanged);
    // The name is trimmed before it is compared: "  Work\t" becomes "Work", equal to the stored
    // name, and blue is the colour addGroups gave the group.
    state.updateTabGroup(groupID("Work"), QStringLiteral("  Work\t"), Color::blue);
    EXPECT_EQ(changed.size(), 0);
    state.updateTabGroup(groupID("Work"), QStringLiteral("Play"), Color::green);
    EXPECT_EQ(changed.size(), 2) << "the name, then the colour";
    EXPECT_EQ(store.groups().first().color, Color::green);
}

TEST_F(AppStateTabsTest, TheEditorTargetSignalsOnlyWhenItChanges)
{
    AppState &state = window(QStringLiteral("a"));
    QSignalSpy changed(&state, &AppState::tabGroupEditorChanged);
    // One id serves for both kinds of target below, so only the kind can make them differ.
    const QUuid id = state.activeTabID();
    using Target = AppState::TabGroupEditorTarget;
    state.setTabGroupEditor(Target::forNewGroup(id));
    // Setting an equal target again must stay silent, so two calls give one signal.
    state.setTabGroupEditor(Target::forNewGroup(id));
    EXPECT_EQ(changed.size(), 1);
    state.setTabGroupEditor(Target::forGroup(id));
    EXPECT_EQ(changed.size(), 2) << "the same id in another case is another target";
    state.setTabGroupEditor(std::nullopt);
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(AppStateTabsTest, GroupableLocations)
{
    struct Row {
        const char *url;
        bool groupable;
    };
    // The scheme alone does not decide: the app's own pages under __wrenfold__ are file addresses
    // too, yet they cannot be grouped. Among the remote schemes listed, sftp, ftp, ftps and the
    // device scheme can, while smb, webdav, davs and https cannot.
    const Row rows[] = {
        {"file:///home/u/Docs", true},
        {"file:///mnt/share/Docs", true},
        {"file:///__wrenfold__/Recents", false},
        {"file:///__wrenfold__/Home", false},
        {"sftp://host/srv", true},
        {"ftp://host/pub", true},
        {"ftps://host/pub", true},
        {"wrenfold-device://phone/DCIM", true},
        {"smb://host/share", false},
        {"webdav://host/dav", false},
        {"davs://host/dav", false},
        {"https://example.org/", false},
    };
    // Both functions used in this test are static, so no window is needed.
    for (const Row &row : rows)
        EXPECT_EQ(AppState::isGroupableLocation(QUrl(QString::fromUtf8(row.url))), row.groupable) << row.url;
    EXPECT_TRUE(AppState::tabGroupsEnabled()) << "on when absent";
    defaults.setBool(kTabGroupsKey, false);
    EXPECT_FALSE(AppState::tabGroupsEnabled());
}

// ---- Navigation and windows sharing a store ----------------------------------------------------

TEST_F(AppStateTabsTest, NavigatingIntoAGroupsFolderJoinsItAndLeavingLeavesIt)
{
    addGroups({{"g", {"a"}}});
    AppState &state = window(QStringLiteral("a b c"));
    // Held by pointer because the tab changes places: it starts at 2 and moves to 1 when it joins
    // the group.
    BrowserState *c = state.tabs().at(2);
    c->navigate(at(QStringLiteral("a")));
    EXPECT_EQ(describe(state), QStringLiteral("a(g) a(g)* b"));
    // On leaving, the tab goes to the place right after the group, so it ends up before b and not
    // back at the end where it started.
    c->navigate(at(QStringLiteral("d")));
    EXPECT_EQ(describe(state), QStringLiteral("a(g) d* b"));
    EXPECT_EQ(describeGroups(), QStringLiteral("g:a")) << "the group keeps its folder";
    // navigate starts a load that finishes later. Waiting here keeps it from still running when
    // TearDown closes the window and takes the settings away.
    waitUntil([&] { return !c->isLoading(); });
}

TEST_F(AppStateTabsTest, TwoWindowsShareOneStore)
{
    AppState &one = window(QStringLiteral("a b"));
    AppState &two = window(QStringLiteral("c"));
    // The group gets folder a from the first window's tab. The second window has no tab there yet,
    // so nothing in it can change.
    const std::optional<QUuid> group = one.createTabGroup(QStringLiteral("g"), Color::red, one.tabs().at(0)->id());
    ASSERT_TRUE(group);
    EXPECT_EQ(describe(two), QStringLiteral("c*")) << "another window regroups when its tabs change";
    two.addTab(at(QStringLiteral("d")));
    // A change of address makes the second window match its tabs with the shared store, and only
    // now does its tab join the group made in the other window.
    two.tabs().at(0)->setCurrentURL(at(QStringLiteral("a")));
    EXPECT_EQ(describe(two), QStringLiteral("a(g) d*"));

    one.addTab(at(QStringLiteral("a")));
    EXPECT_EQ(describe(one), QStringLiteral("a(g) a(g)* b"));
    // Closes the tabs but keeps the stored group, so the other window's tab still has a valid
    // group.
    one.closeTabGroup(*group);
    EXPECT_EQ(describe(one), QStringLiteral("b*"));
    EXPECT_EQ(describe(two), QStringLiteral("a(g) d*")) << "only this window's tabs close";

    // Deletes the group for both windows, but only the window that was asked cleans up its tabs.
    // The other one's tab holds an id that names nothing until normalizeTabGroups clears it.
    one.ungroupTabGroup(*group);
    EXPECT_EQ(describeGroups(), QString());
    EXPECT_TRUE(two.tabs().at(0)->groupID()) << "kept until that window normalises";
    two.normalizeTabGroups();
    EXPECT_EQ(describe(two), QStringLiteral("a d*"));
}

TEST_F(AppStateTabsTest, WindowsGivenTheirOwnStoresShareNoGroups)
{
    TabGroupStore other;
    AppState &one = window(QStringLiteral("a"));
    AppState &two = window(QStringLiteral("b"), &other);
    ASSERT_TRUE(one.createTabGroup(QStringLiteral("g"), Color::red, one.activeTabID()));
    // The folder belongs to a group in the first window's store only. This window looks in its own
    // store, finds none, and the tab stays loose.
    two.tabs().at(0)->setCurrentURL(at(QStringLiteral("a")));
    EXPECT_EQ(describe(two), QStringLiteral("a*"));
    EXPECT_TRUE(other.groups().isEmpty());
}

// ---- Invariants under random operations --------------------------------------------------------

TEST_F(AppStateTabsTest, InvariantsHoldThroughRandomOperations)
{
    // A fixed seed makes a failing run repeatable with the same standard library; how the
    // distribution turns random numbers into a range may differ between libraries.
    std::mt19937 random(52);
    // Gives 0 to n - 1 and needs n to be at least 1. The calls on the tab list meet this because a
    // window always keeps one tab, which brokenInvariant checks first.
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // Six folders for up to about ten tabs, so that several tabs often share a folder and groups
    // gain and lose tabs together.
    const QStringList folders{QStringLiteral("f0"), QStringLiteral("f1"), QStringLiteral("f2"),
                              QStringLiteral("f3"), QStringLiteral("f4"), QStringLiteral("f5")};
    AppState &state = window(QStringLiteral("f0"));
    const auto anyTab = [&] { return state.tabs().at(pick(int(state.tabs().size())))->id(); };
    const auto anyGroup = [&] {
        const QList<TabGroup> &groups = store.groups();
        // About one call in eight, and each call while there are no groups, gives an id that names
        // no group, so the handling of unknown groups is mixed in too.
        return groups.isEmpty() || pick(8) == 0 ? QUuid::createUuid() : groups.at(pick(int(groups.size()))).id;
    };
    const auto anyColor = [&] { return Color(pick(7)); };
    for (int step = 0; step < 2000; ++step) {
        const int operation = pick(15);
        switch (operation) {
        case 0:
            // Limits the tabs so that they keep getting in each other's way; in a long list random
            // operations would seldom meet.
            if (state.tabs().size() < 10)
                state.addTab(at(folders.at(pick(6))));
            break;
        case 1:
            state.closeTab(anyTab());
            break;
        case 2:
            state.selectTab(anyTab());
            break;
        case 3:
            state.pinTab(anyTab());
            break;
        case 4:
            state.unpinTab(anyTab());
            break;
        case 5:
            // In one of three cases the colour is removed instead of set.
            state.setTabColor(pick(3) ? std::optional(anyColor()) : std::nullopt, anyTab());
            break;
        case 6:
            // Targets run from -1 to 10, so positions before the first tab and past the last one
            // are tried as well as valid ones.
            state.moveTab(anyTab(), pick(12) - 1);
            break;
        case 7: {
            const QList<BrowserState *> tabs = state.tabs();
            // Changes the address of any tab, active or not, so tabs in the background join and
            // leave groups too.
            tabs.at(pick(int(tabs.size())))->setCurrentURL(at(folders.at(pick(6))));
            break;
        }
        case 8:
            // With at most three groups some tabs stay loose, so moves and closings meet both
            // kinds.
            if (store.groups().size() < 3)
                state.createTabGroup(QStringLiteral("g%1").arg(step), anyColor(), anyTab());
            break;
        case 9:
            state.addTabToGroup(anyTab(), anyGroup());
            break;
        case 10:
            state.removeTabFromGroup(anyTab());
            break;
        case 11:
            state.setTabGroupCollapsed(anyGroup(), pick(2) == 0);
            break;
        case 12:
            state.ungroupTabGroup(anyGroup());
            break;
        case 13:
            state.closeTabGroup(anyGroup());
            break;
        default:
            // Reached by one value in 15 and then split in two. Closing the other tabs thus comes
            // up only about once in 30 steps, which leaves the list time to grow again.
            pick(2) ? state.selectNextTab() : state.closeOtherTabs(anyTab());
            break;
        }
        const QString broken = brokenInvariant(state);
        // Stops at the first broken step, since later ones would only repeat its effects. Step,
        // operation and tab list in the message, together with the fixed seed, are enough to find
        // the call.
        ASSERT_EQ(broken, QString()) << "step " << step << ", operation " << operation << ": " << describe(state).toStdString();
        // The loop never returns to an event loop, so closed tabs would pile up until the end.
        // Every hundredth step frees them, which also shows that the window copes without them.
        if (step % 100 == 0)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace wf::test
