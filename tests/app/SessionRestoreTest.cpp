// Which window owns the tab session, what it restores and what it writes back.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PaneTestSupport.h"
#include "browser/TabSession.h"
#include "browser/WindowRegistry.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wf::test {
namespace {

/// The folder names of the window's unpinned tabs, the active tab's, the layout, the pane
/// folders and each tab's and pane's view mode.
struct Seen {
    QStringList tabs;
    QString active;
    PaneLayout layout = PaneLayout::single;
    QStringList panes;
    QStringList tabViews;
    QStringList paneViews;
    // One comparison then covers a whole window, so a row fails if any tab, pane, layout or view
    // mode differs.
    friend bool operator==(const Seen &, const Seen &) = default;
};

// gtest finds this through the namespace of Seen and prints a failed comparison as text instead of
// raw bytes.
void PrintTo(const Seen &seen, std::ostream *os);

// Gives each test its own settings store and folder tree. Windows made in a test body are
// destroyed before TearDown runs, so the store is still installed while they go away.
class SessionRestoreTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore defaults;
    QTemporaryDir root;

    void SetUp() override
    {
        // Code under test reads the store through this shared pointer, which refers to a member of
        // the fixture and so has to be cleared again in TearDown.
        platform::DefaultsStore::setShared(&defaults);
        // A window of an earlier test may still hold it.
        AppState::sessionClaimed = false;
        // "gone" and "media/Disk" are not created: the tests use them as a deleted folder and as
        // an absent disk.
        for (const char *name : {"a", "b", "c", "d", "e", "media"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QLatin1String(name)));
    }
    void TearDown() override
    {
        // The loop walks its own copy of the list, because unregistering changes the registry.
        const QList<WindowEntry *> entries = WindowRegistry::shared().windows();
        for (const WindowEntry *entry : entries)
            WindowRegistry::shared().unregister(entry->id());
        PinnedTabsStore::shared().setEntries({});
        setMediaRoots(std::nullopt);
        // Queued calls run first, then the deferred deletions they may have caused, both while the
        // store is still set.
        runQueuedCalls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }

    // The saved form of a folder below the temporary root. The folder need not exist.
    QString at(const QString &name) const { return savedLocationString(platform::fileUrl(root.filePath(name))); }
    // Sorting is descending in each value made here, which the sort test looks for after the
    // restore.
    static TabSession::Shown shown(const char *view, const char *sort = "name", std::optional<QString> then = std::nullopt)
    {
        TabSession::Shown s;
        s.view = QLatin1String(view);
        s.sort = QLatin1String(sort);
        s.ascending = false;
        s.then = then;
        return s;
    }
    // Reads a window back as names relative to the temporary root, so expectations do not depend
    // on where it lies; a nested folder reads as "media/Disk/Photos". The window must have an
    // active tab.
    Seen seen(const AppState &state) const
    {
        const auto name = [&](const BrowserState *pane) {
            return QDir(root.path()).relativeFilePath(pane->currentURL().toLocalFile());
        };
        Seen result;
        for (const BrowserState *tab : state.tabs()) {
            result.tabs << name(tab);
            result.tabViews << rawValue(tab->viewMode());
        }
        result.active = name(state.activeTab());
        result.layout = state.paneLayout();
        for (const PaneSlot *slot : state.panes()) {
            result.panes << name(slot->browser());
            result.paneViews << rawValue(slot->browser()->viewMode());
        }
        return result;
    }
};

// Each row is saved to the store and read back by a new window. That window is also given the
// folder "d", which must not show up unless the session itself contains it.
TEST_F(SessionRestoreTest, RestoresWhatTheOwningWindowSaved)
{
    struct Row {
        const char *name;
        // A function, so that each session is built when its row runs.
        std::function<TabSession()> session;
        Seen expected;
    };
    // Only the middle folder and the active index vary. The views stand in the order of the
    // folders, so when the middle folder is dropped its "columns" goes with it and "gallery" stays
    // with "c".
    const auto three = [&](qint64 active, const QString &second) {
        TabSession s;
        s.urls = {at("a"), second, at("c")};
        s.activeIndex = active;
        s.views = QList<TabSession::Shown>{shown("list"), shown("columns"), shown("gallery")};
        return s;
    };
    const std::vector<Row> rows = {
        {"three tabs, the second active", [&] { return three(1, at("b")); },
         {{"a", "b", "c"}, "b", PaneLayout::single, {"b"}, {"list", "columns", "gallery"}, {"columns"}}},
        // Dropped entries do not shift the saved index; it is only clamped.
        {"a deleted folder among three, index 2", [&] { return three(2, at("gone")); },
         {{"a", "c"}, "c", PaneLayout::single, {"c"}, {"list", "gallery"}, {"gallery"}}},
        {"a deleted folder among three, index 1", [&] { return three(1, at("gone")); },
         {{"a", "c"}, "c", PaneLayout::single, {"c"}, {"list", "gallery"}, {"gallery"}}},
        {"five tabs, the first deleted, index 4",
         [&] {
             // Four tabs are left, so index 4 is clamped to 3, which is "e". No views are saved,
             // and the tabs come up as grid.
             TabSession s;
             s.urls = {at("gone"), at("b"), at("c"), at("d"), at("e")};
             s.activeIndex = 4;
             return s;
         },
         {{"b", "c", "d", "e"}, "e", PaneLayout::single, {"e"}, {"grid", "grid", "grid", "grid"}, {"grid"}}},
        {"a folder on a disk that is not plugged in",
         [&] {
             // The folder is missing just as "gone" is, but it lies below a media root, so its tab
             // is kept and stays active.
             TabSession s;
             s.urls = {at("a"), at("media/Disk/Photos")};
             s.activeIndex = 1;
             return s;
         },
         {{"a", "media/Disk/Photos"}, "media/Disk/Photos", PaneLayout::single, {"media/Disk/Photos"}, {"grid", "grid"}, {"grid"}}},
        {"a second pane without a layout, split horizontally",
         [&] {
             // With only a second folder saved, the split direction picks the layout: horizontal
             // gives stack2, and the next row, which leaves it unset, gives row2. The first pane
             // shows the active tab.
             TabSession s;
             s.urls = {at("a")};
             s.secondaryURL = at("b");
             s.splitHorizontal = true;
             return s;
         },
         {{"a"}, "a", PaneLayout::stack2, {"a", "b"}, {"grid"}, {"grid", "grid"}}},
        {"a second pane without a layout or direction",
         [&] {
             TabSession s;
             s.urls = {at("a")};
             s.secondaryURL = at("b");
             return s;
         },
         {{"a"}, "a", PaneLayout::row2, {"a", "b"}, {"grid"}, {"grid", "grid"}}},
        {"a named layout with pane views",
         [&] {
             // The saved panes are the ones after the first, which belongs to the active tab. The
             // pane whose folder is gone opens the start folder "e" in grid and does not take the
             // "columns" saved for it.
             TabSession s;
             s.urls = {at("a")};
             s.setPanes(PaneLayout::row3, {at("b"), at("gone")}, {shown("list"), shown("columns")});
             return s;
         },
         {{"a"}, "a", PaneLayout::row3, {"a", "b", "e"}, {"grid"}, {"grid", "list", "grid"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        setMediaRoots(QStringList{root.filePath(QStringLiteral("media"))});
        // The start folder of a pane whose saved folder is gone.
        defaults.setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), root.filePath(QStringLiteral("e")));
        // Replaces the session of the row before, whose window is already destroyed.
        row.session().save(defaults);
        auto state = std::make_unique<AppState>(platform::fileUrl(root.filePath(QStringLiteral("d"))));
        EXPECT_TRUE(state->ownsSession());
        EXPECT_EQ(seen(*state), row.expected);
        // Destroying the window has to release the claim, or the window of the next row would not
        // own the session and would restore nothing.
        state.reset();
        EXPECT_FALSE(AppState::sessionClaimed);
    }
}

// A second sort key that repeats the first is left out, while the view, the key and the direction
// are still restored. The restore setting is not stored here, so this also relies on restoring
// being the default.
TEST_F(SessionRestoreTest, ThenSortEqualToTheSortKeyIsDropped)
{
    TabSession s;
    s.urls = {at("a")};
    s.views = QList<TabSession::Shown>{shown("list", "size", QStringLiteral("size"))};
    s.save(defaults);
    AppState state;
    const BrowserState *tab = state.activeTab();
    EXPECT_EQ(tab->viewMode(), ViewMode::list);
    EXPECT_EQ(tab->sortKey(), SortKey::size);
    EXPECT_FALSE(tab->sortAscending());
    EXPECT_EQ(tab->secondarySortKey(), std::nullopt);
}

// Follows one store through several windows. Claiming takes both a free claim flag and an empty
// window registry, so the order of closing and unregistering matters here.
TEST_F(SessionRestoreTest, OnlyTheOwnerWritesAndTheNextWindowAfterItClaimsAgain)
{
    TabSession s;
    s.urls = {at("a"), at("b")};
    s.activeIndex = 0;
    s.save(defaults);

    // Restore off: the first window still claims and writes, but opens its own folder.
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
    {
        AppState first(platform::fileUrl(root.filePath(QStringLiteral("c"))));
        EXPECT_TRUE(first.ownsSession());
        EXPECT_EQ(seen(first).tabs, QStringList{QStringLiteral("c")});
        // Replaces the saved "a" and "b" with the one tab this window has. The end of the block
        // then frees the claim for the next window.
        first.syncSession();
        EXPECT_EQ(TabSession::load(defaults)->urls, QStringList{at("c")});
    }
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), true);

    auto owner = std::make_unique<AppState>();
    // The id is kept because the entry is removed by hand further down.
    const QUuid ownerEntry = WindowRegistry::shared().registerWindow(nullptr, owner.get())->id();
    ASSERT_TRUE(owner->ownsSession());
    EXPECT_EQ(seen(*owner).tabs, QStringList{QStringLiteral("c")});

    // A second window neither restores nor writes.
    AppState second(platform::fileUrl(root.filePath(QStringLiteral("d"))));
    EXPECT_FALSE(second.ownsSession());
    EXPECT_EQ(seen(second).tabs, QStringList{QStringLiteral("d")});
    // For the owner, adding a tab writes the session; here the stored list must stay at "c".
    second.addTab(platform::fileUrl(root.filePath(QStringLiteral("e"))));
    EXPECT_EQ(TabSession::load(defaults)->urls, QStringList{at("c")});

    // The owner's changes are written; closing it gives the session up.
    owner->addTab(platform::fileUrl(root.filePath(QStringLiteral("b"))));
    EXPECT_EQ(TabSession::load(defaults)->urls, (QStringList{at("c"), at("b")}));
    // The added tab became the active one, so index 1 is stored and "b" is active again in the
    // last window.
    EXPECT_EQ(TabSession::load(defaults)->activeIndex, 1);
    // Closing gives up the claim although the object lives on; its registry entry stays until it
    // is removed below.
    owner->windowWillClose();
    EXPECT_FALSE(owner->ownsSession());
    EXPECT_FALSE(AppState::sessionClaimed);
    WindowRegistry::shared().unregister(ownerEntry);

    // The second window is still registered: a new one does not claim.
    const QUuid secondEntry = WindowRegistry::shared().registerWindow(nullptr, &second)->id();
    {
        // The claim flag is already free at this point, so the registered window alone keeps this
        // one from owning the session.
        AppState third;
        EXPECT_FALSE(third.ownsSession());
    }
    WindowRegistry::shared().unregister(secondEntry);

    // With no window registered the next window claims and reopens what the owner wrote last.
    AppState next;
    EXPECT_TRUE(next.ownsSession());
    EXPECT_EQ(seen(next).tabs, (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_EQ(seen(next).active, QStringLiteral("b"));
}

// The views of the tabs come before the slash, those of the panes after it.
void PrintTo(const Seen &seen, std::ostream *os)
{
    *os << "tabs " << seen.tabs.join(u',').toStdString() << " active " << seen.active.toStdString() << " layout "
        << rawValue(seen.layout).toStdString() << " panes " << seen.panes.join(u',').toStdString() << " views "
        << seen.tabViews.join(u',').toStdString() << " / " << seen.paneViews.join(u',').toStdString();
}

} // namespace
} // namespace wf::test

namespace wf::test {
namespace {

// Runs without the fixture, so it installs the store and resets the shared state itself.
TEST(LaunchSettingsTest, WidthsViewModeAndSectionsReadAsStored)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    // The lower limit is measured at run time, so the rows use the variable. The two checks make
    // sure that a stored 10 lies below it and that it does not exceed the upper limit of 400.
    const double minimum = AppState::measuredMinimumSidebarWidth();
    EXPECT_GT(minimum, 100);
    EXPECT_LE(minimum, 400);
    struct Row {
        const char *key;
        QVariant stored; ///< invalid: absent
        double expected;
    };
    // Sidebar and gallery info widths are held to their limits, so 1000 reads as 400 and 100 as
    // 260. Preview widths come back whole: 500.5 reads as 501. A number stored as text counts as
    // absent and gives the default.
    const std::vector<Row> rows = {
        {"Wrenfold.settings.sidebar.width", 1000.0, 400},
        {"Wrenfold.settings.sidebar.width", 10.0, minimum},
        {"Wrenfold.settings.sidebar.width", QStringLiteral("300"), AppState::defaultSidebarWidth()},
        {"Wrenfold.settings.sidebar.width", QVariant(), AppState::defaultSidebarWidth()},
        {"Wrenfold.settings.preview.width", 500.5, 501},
        {"Wrenfold.settings.preview.width", 239.5, 240},
        {"Wrenfold.settings.preview.width", 1200.4, 1200},
        {"Wrenfold.settings.preview.width", QVariant(), 288},
        {"Wrenfold.settings.galleryInfo.width", 100.0, 260},
        {"Wrenfold.settings.galleryInfo.width", 999.0, 480},
        {"Wrenfold.settings.galleryInfo.width", QVariant(), 300},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + row.stored.toString().toStdString());
        const QString key = QLatin1String(row.key);
        // Without this a row with nothing stored would read the value of the row before.
        defaults.remove(key);
        // Keeps the stored type, since text and number are read differently.
        if (row.stored.typeId() == QMetaType::Double)
            defaults.setDouble(key, row.stored.toDouble());
        else if (row.stored.isValid())
            defaults.setString(key, row.stored.toString());
        // What a new window takes.
        AppState state;
        // The third part of the key, such as "sidebar" in "Wrenfold.settings.sidebar.width", picks
        // the getter.
        const QString name = key.section(u'.', 2, 2);
        const double read = name == u"sidebar" ? state.sidebarWidth() : name == u"preview" ? state.previewWidth() : state.galleryInfoWidth();
        EXPECT_EQ(read, row.expected);
    }

    defaults.setString(QStringLiteral("Wrenfold.settings.defaultViewMode"), QStringLiteral("gallery"));
    defaults.setString(QStringLiteral("Wrenfold.settings.lastViewMode"), QStringLiteral("list"));
    EXPECT_EQ(AppState::initialViewMode(), ViewMode::list);
    // An unknown last mode falls back to grid, not to the stored default "gallery".
    defaults.setString(QStringLiteral("Wrenfold.settings.lastViewMode"), QStringLiteral("tiles"));
    EXPECT_EQ(AppState::initialViewMode(), ViewMode::grid);

    // Without a stored list the separate flags count, and only those that are true.
    defaults.setBool(QStringLiteral("Wrenfold.Sidebar.section.tags.collapsed"), true);
    defaults.setBool(QStringLiteral("Wrenfold.Sidebar.section.trash.collapsed"), false);
    EXPECT_EQ(AppState::storedCollapsedSidebarSections(), QSet<QString>{QStringLiteral("tags")});
    // A stored list wins even when empty: the tags flag is still true, yet nothing is collapsed.
    defaults.set(QStringLiteral("Wrenfold.Sidebar.collapsedSections"), QVariantList{});
    EXPECT_EQ(AppState::storedCollapsedSidebarSections(), QSet<QString>{});
    defaults.set(QStringLiteral("Wrenfold.Sidebar.collapsedSections"), QVariantList{QStringLiteral("places")});
    EXPECT_EQ(AppState::storedCollapsedSidebarSections(), QSet<QString>{QStringLiteral("places")});

    AppState::sessionClaimed = false;
    // The store is a local variable, so the shared pointer must not outlive it.
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf::test
