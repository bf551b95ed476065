// The pane's observation rule: one change signal per property, emitted on a change only,
// except for the families announced on every write; hooks acting only on a change; counters
// stepping by one. And the five settings a new pane reads.

#include "PaneTestSupport.h"

#include "browser/PreviewSettings.h"
#include "search/SearchWalkMemory.h"
#include "sidebar/TreeStore.h"
#include "window/FileContextMenuModel.h"

#include <QtTest/QSignalSpy>

#include <cmath>
#include <limits>

using namespace wf;
using namespace wf::test;

namespace {

// One row of the table: a signal and two writes. The test runs writeValue twice and then
// writeOther, so the running signal count has to read 1, then 1 + signalsForEqualWrite, then 2 +
// signalsForEqualWrite.
struct ObservationCase {
    const char *family;
    // The listed signals take no arguments, so one member pointer type fits properties of every
    // value type.
    void (BrowserState::*signal)();
    std::function<void(BrowserState &)> writeValue;   ///< writes a value the pane does not hold yet
    std::function<void(BrowserState &)> writeOther;   ///< writes a different value
    int signalsForEqualWrite;                         ///< what writing writeValue again announces
};

} // namespace

class PaneObservation : public PaneTest
{
};

TEST_F(PaneObservation, EachFamilyAnnouncesChangesAndOnlyReferencesAnnounceEqualWrites)
{
    // The host, the owner and the tasks are made once, before the loop, and so outlive each pane
    // that is given a pointer to them.
    PaneHost host;
    RecordingPane owner(local(QStringLiteral("/srv")));
    // Both tasks have an empty body. The task row expects one signal when second replaces first,
    // so two tasks must compare as different even when they do the same work.
    const PaneTask first = PaneTask::start(&owner, [](const PaneTask &) {});
    const PaneTask second = PaneTask::start(&owner, [](const PaneTask &) {});
    // NaN is not equal to itself, so a write of it counts as a change each time. Its row therefore
    // expects 1 for the equal write, although plain numbers expect 0: the counts run 1, 2, 3.
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The first value of a row must differ from what a new pane holds, or the first write would
    // announce nothing: previewWidth starts at 288 with nothing stored, so 300 is a change. The
    // second value only has to differ from the first, which is why treeWidth may go back to its
    // initial 230 after NaN.
    const ObservationCase cases[] = {
        {"Bool", &BrowserState::showsDiskMapChanged, [](BrowserState &p) { p.setShowsDiskMap(true); },
         [](BrowserState &p) { p.setShowsDiskMap(false); }, 0},
        {"enumeration", &BrowserState::viewModeChanged, [](BrowserState &p) { p.setViewMode(ViewMode::list); },
         [](BrowserState &p) { p.setViewMode(ViewMode::gallery); }, 0},
        {"optional enumeration", &BrowserState::tabColorChanged,
         [](BrowserState &p) { p.setTabColor(TagColor::red); },
         [](BrowserState &p) { p.setTabColor(std::nullopt); }, 0},
        {"Int", &BrowserState::searchTotalChanged, [](BrowserState &p) { p.setSearchTotal(12); },
         [](BrowserState &p) { p.setSearchTotal(13); }, 0},
        {"CGFloat", &BrowserState::previewWidthChanged, [](BrowserState &p) { p.setPreviewWidth(300); },
         [](BrowserState &p) { p.setPreviewWidth(301); }, 0},
        {"CGFloat, not a number", &BrowserState::treeWidthChanged, [nan](BrowserState &p) { p.setTreeWidth(nan); },
         [](BrowserState &p) { p.setTreeWidth(230); }, 1},
        {"String", &BrowserState::searchQueryChanged, [](BrowserState &p) { p.setSearchQuery(QStringLiteral("report")); },
         [](BrowserState &p) { p.setSearchQuery(QString()); }, 0},
        {"optional String", &BrowserState::loadErrorChanged, [](BrowserState &p) { p.setLoadError(QStringLiteral("gone")); },
         [](BrowserState &p) { p.setLoadError(std::nullopt); }, 0},
        {"URL, optional value", &BrowserState::revealTargetChanged,
         [](BrowserState &p) { p.setRevealTarget(local(QStringLiteral("/srv/a"))); },
         [](BrowserState &p) { p.setRevealTarget(local(QStringLiteral("/srv/b"))); }, 0},
        {"record", &BrowserState::mailFilterChanged,
         [](BrowserState &p) { p.setMailFilter({QStringLiteral("acct"), std::nullopt}); },
         [](BrowserState &p) { p.setMailFilter({QStringLiteral("acct"), QStringLiteral("a@b.c")}); }, 0},
        {"set", &BrowserState::selectionChanged,
         [](BrowserState &p) { p.setSelection({local(QStringLiteral("/srv/a")), local(QStringLiteral("/srv/b"))}); },
         [](BrowserState &p) { p.setSelection({local(QStringLiteral("/srv/a"))}); }, 0},
        {"task", &BrowserState::loadTaskChanged, [first](BrowserState &p) { p.setLoadTask(first); },
         [second](BrowserState &p) { p.setLoadTask(second); }, 0},
        {"weak reference", &BrowserState::hostChanged, [&host](BrowserState &p) { p.setHost(&host); },
         [](BrowserState &p) { p.setHost(nullptr); }, 1},
        {"weak pane", &BrowserState::serverOwnerChanged, [&owner](BrowserState &p) { p.setServerOwner(&owner); },
         [](BrowserState &p) { p.setServerOwner(nullptr); }, 1},
        {"owning reference", &BrowserState::treeChanged,
         [tree = std::make_shared<TreeStore>()](BrowserState &p) { p.setTree(tree); },
         [](BrowserState &p) { p.setTree(nullptr); }, 1},
        {"callback", &BrowserState::onNavigateChanged, [](BrowserState &p) { p.setOnNavigate([] {}); },
         [](BrowserState &p) { p.setOnNavigate({}); }, 1},
    };
    for (const ObservationCase &c : cases) {
        // A fresh pane for each row keeps the writes of one family from changing the starting
        // value of the next. The spy attaches after construction, so the initial reads are not
        // counted.
        RecordingPane pane(local(QStringLiteral("/srv/x")));
        QSignalSpy spy(&pane, c.signal);
        c.writeValue(pane);
        EXPECT_EQ(spy.count(), 1) << c.family << ": first write";
        c.writeValue(pane);
        EXPECT_EQ(spy.count(), 1 + c.signalsForEqualWrite) << c.family << ": equal write";
        c.writeOther(pane);
        // The count is cumulative: the Int row ends at 2 (for 12 and 13), the callback row at 3.
        EXPECT_EQ(spy.count(), 2 + c.signalsForEqualWrite) << c.family << ": different write";
    }
}

// All rows share one pane. Since each counter must still read 0 when its turn comes, a bump that
// also stepped a counter further down the table would fail there.
TEST_F(PaneObservation, CountersStepByOneAndAnnounceEveryStep)
{
    RecordingPane pane(local(QStringLiteral("/srv")));
    // Ties a bump to the getter and the signal that belong to it. A new counter needs only one
    // more row, with all three taken from the same property.
    struct Counter {
        const char *name;
        void (BrowserState::*bump)();
        int (BrowserState::*read)() const;
        void (BrowserState::*signal)();
    };
    const Counter counters[] = {
        {"refreshToken", &BrowserState::bumpRefreshToken, &BrowserState::refreshToken, &BrowserState::refreshTokenChanged},
        {"folderSizesRevision", &BrowserState::bumpFolderSizesRevision, &BrowserState::folderSizesRevision, &BrowserState::folderSizesRevisionChanged},
        {"searchFocusToken", &BrowserState::bumpSearchFocusToken, &BrowserState::searchFocusToken, &BrowserState::searchFocusTokenChanged},
        {"addressEditToken", &BrowserState::bumpAddressEditToken, &BrowserState::addressEditToken, &BrowserState::addressEditTokenChanged},
        {"itemsRevision", &BrowserState::bumpItemsRevision, &BrowserState::itemsRevision, &BrowserState::itemsRevisionChanged},
        {"outlineRevision", &BrowserState::bumpOutlineRevision, &BrowserState::outlineRevision, &BrowserState::outlineRevisionChanged},
        {"cloudSyncArrivals", &BrowserState::bumpCloudSyncArrivals, &BrowserState::cloudSyncArrivals, &BrowserState::cloudSyncArrivalsChanged},
    };
    for (const Counter &c : counters) {
        QSignalSpy spy(&pane, c.signal);
        EXPECT_EQ((pane.*c.read)(), 0) << c.name;
        (pane.*c.bump)();
        (pane.*c.bump)();
        (pane.*c.bump)();
        EXPECT_EQ((pane.*c.read)(), 3) << c.name;
        // Three bumps in a row must give three signals; they may not be merged into one.
        EXPECT_EQ(spy.count(), 3) << c.name;
    }
}

TEST_F(PaneObservation, LocationAndPreviewHooksCallTheNavigationCallbackOnChangesOnly)
{
    RecordingPane pane(local(QStringLiteral("/srv/a")));
    int navigations = 0;
    pane.setOnNavigate([&] { ++navigations; });
    QSignalSpy locationSpy(&pane, &BrowserState::currentURLChanged);

    // Both writes name the folder the pane already shows. The second has a "./" step and a
    // trailing slash, so the comparison has to work on the canonical form, not on the text of the
    // URL.
    pane.setCurrentURL(local(QStringLiteral("/srv/a")));
    pane.setCurrentURL(QUrl(QStringLiteral("file:///srv/./a/")));
    EXPECT_EQ(locationSpy.count(), 0) << "the same folder, however written";
    EXPECT_EQ(navigations, 0);
    EXPECT_EQ(pane.count(QStringLiteral("rememberServerSpot")), 0);

    pane.setCurrentURL(local(QStringLiteral("/srv/b")));
    EXPECT_EQ(locationSpy.count(), 1);
    EXPECT_EQ(navigations, 1);
    // The whole list is compared, so this also shows that the two equal writes and the change
    // recorded no other call.
    EXPECT_EQ(pane.calls, QStringList{QStringLiteral("rememberServerSpot")}) << "after the callback";

    // The starting value is read rather than assumed, so the steps below hold whichever way the
    // preview setting stands.
    const bool shown = pane.showPreview();
    pane.setShowPreview(shown);
    EXPECT_EQ(navigations, 1) << "an equal preview write";
    pane.setShowPreview(!shown);
    EXPECT_EQ(navigations, 2);
    // The same value again, this time after a real change: the count stays at 2.
    pane.setShowPreview(!shown);
    EXPECT_EQ(navigations, 2);

    // The next write goes from !shown back to shown, a real change, so the hook does run and must
    // cope with an empty callback.
    pane.setOnNavigate({});
    pane.setShowPreview(shown); // no callback set: nothing to call, nothing breaks
    EXPECT_EQ(navigations, 2);
}

TEST_F(PaneObservation, ANewPaneHoldsTheDefaultsOfAnEmptyPane)
{
    // The trailing slash is there on purpose: the constructor has to canonicalise the URL just as
    // a later write does.
    RecordingPane pane(QUrl(QStringLiteral("file:///srv/a/b/")));
    EXPECT_EQ(pane.currentURL(), local(QStringLiteral("/srv/a/b"))) << "made canonical";
    EXPECT_FALSE(pane.id().isNull());
    EXPECT_EQ(pane.viewMode(), ViewMode::grid);
    EXPECT_EQ(pane.sortKey(), SortKey::name);
    EXPECT_TRUE(pane.sortAscending());
    EXPECT_EQ(pane.secondarySortKey(), std::nullopt) << "none, not its first case";
    EXPECT_EQ(pane.tabColor(), std::nullopt) << "none, not red";
    EXPECT_EQ(pane.kindFilter(), KindFilter::all);
    EXPECT_EQ(pane.availableFilters(), QList<KindFilter>{KindFilter::all});
    EXPECT_EQ(pane.serverSide(), BrowserState::ServerSide::server);
    EXPECT_EQ(pane.treeWidth(), 230);
    EXPECT_TRUE(pane.searchesPage());
    EXPECT_EQ(pane.searchOptions(), SearchOptions());
    // False only if both halves of the search memory are unset.
    EXPECT_FALSE(pane.searchMemory().local || pane.searchMemory().server);
    EXPECT_FALSE(pane.loadTask().has_value());
    EXPECT_TRUE(pane.calls.isEmpty()) << "a new pane does not load";
    // Runs what the constructor may have posted for later, so a load that was merely deferred
    // would show up in calls too.
    runQueuedCalls();
    EXPECT_TRUE(pane.calls.isEmpty());
}

TEST_F(PaneObservation, ANewPaneReadsItsFiveSettingsOnce)
{
    // stored is what goes into the settings before the pane is made; the other fields are what the
    // pane must then hold.
    struct Case {
        const char *name;
        QVariantMap stored;
        bool showPreview;
        double previewWidth;
        bool groupByKind;
        bool showGroupCounts;
        bool keepFoldersOnTop;
    };
    const QString preview = QStringLiteral("Wrenfold.settings.showPreviewPanel");
    const QString width = QStringLiteral("Wrenfold.settings.preview.width");
    const QString group = QStringLiteral("Wrenfold.settings.groupByKind");
    const QString counts = QStringLiteral("Wrenfold.settings.showGroupCounts");
    const QString top = QStringLiteral("Wrenfold.settings.keepFoldersOnTop");
    // Missing values read as false, except showGroupCounts, which reads as true. The width falls
    // back to 288, is rounded to a whole number and kept within 240 to 1200. An integer is
    // accepted as a width but not as a flag, so the last row must give the same result as the
    // first.
    const Case cases[] = {
        {"nothing stored", {}, false, 288, false, true, false},
        {"everything stored", {{preview, true}, {width, 500.0}, {group, true}, {counts, false}, {top, true}}, true, 500, true, false, true},
        {"width 100 is raised to 240", {{width, 100.0}}, false, 240, false, true, false},
        {"width 5000 is lowered to 1200", {{width, 5000.0}}, false, 1200, false, true, false},
        {"width 300.5 rounds away from zero", {{width, 300.5}}, false, 301, false, true, false},
        {"width 299.4 rounds down", {{width, 299.4}}, false, 299, false, true, false},
        {"a whole-number width", {{width, qlonglong(640)}}, false, 640, false, true, false},
        {"a width stored as a string", {{width, QStringLiteral("300")}}, false, 288, false, true, false},
        {"flags of the wrong type count as missing",
         {{preview, QStringLiteral("yes")}, {group, qlonglong(1)}, {counts, QStringLiteral("no")}, {top, 1.0}}, false, 288, false, true, false},
    };
    for (const Case &c : cases) {
        // Each row gets its own empty store, so a key stored by one row cannot fill in for a
        // missing key in the next.
        platform::MemoryDefaultsStore store;
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            ASSERT_TRUE(store.set(it.key(), it.value())) << c.name;
        // Has to come before the pane is built, because the constructor reads the settings from
        // the shared store.
        platform::DefaultsStore::setShared(&store);
        RecordingPane pane(local(QStringLiteral("/srv")));
        EXPECT_EQ(pane.showPreview(), c.showPreview) << c.name;
        EXPECT_EQ(pane.previewWidth(), c.previewWidth) << c.name;
        EXPECT_EQ(pane.groupByKind(), c.groupByKind) << c.name;
        EXPECT_EQ(pane.showGroupCounts(), c.showGroupCounts) << c.name;
        EXPECT_EQ(pane.keepFoldersOnTop(), c.keepFoldersOnTop) << c.name;
        // The free function must apply the same default, bounds and rounding as the pane: a stored
        // 100 gives 240 from both.
        EXPECT_EQ(storedPreviewWidth(store), c.previewWidth) << c.name;

        // Read once: later changes of the settings leave the pane as it is.
        store.setBool(counts, !c.showGroupCounts);
        // 777 lies within the bounds and is no row's expected width, so a pane that read the
        // setting again would be noticed.
        store.setDouble(width, 777);
        EXPECT_EQ(pane.showGroupCounts(), c.showGroupCounts) << c.name;
        EXPECT_EQ(pane.previewWidth(), c.previewWidth) << c.name;
        // Puts the fixture's store back before the local one goes out of scope; otherwise the
        // shared pointer would outlive what it points to.
        platform::DefaultsStore::setShared(&defaults);
    }
}
