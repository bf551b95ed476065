// The sidebar's built-in places, its order, visibility and pinned items, and the editing draft
// that copies them and writes back what changed.

#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarMetrics.h"
#include "sidebar/SidebarStoredLists.h"
#include "sidebar/SidebarVisibilityStore.h"

#include "share/ShareLinkService.h"

#include "platform/DefaultsStore.h"

#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include "support/SidebarRecords.h"
#include "support/TestSupport.h"
#include "sidebar/LayoutNotices.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace wf::test {
namespace {

// Keeps the order of the rows, so comparing the result checks both which rows are there and how
// they are arranged.
QStringList ids(const QList<SidebarItem> &items)
{
    QStringList list;
    for (const SidebarItem &item : items)
        list << item.id;
    return list;
}

// Shorthand for the expected values: order and repeats are kept, which the cases about repeated
// ids rely on.
QStringList list(std::initializer_list<const char *> ids)
{
    QStringList result;
    for (const char *id : ids)
        result << QLatin1String(id);
    return result;
}

QSet<QString> set(std::initializer_list<const char *> ids)
{
    // The named local matters: both iterators must come from the same list, and two calls to
    // list() would give two. Repeated ids collapse in the set.
    const QStringList l = list(ids);
    return QSet<QString>(l.begin(), l.end());
}

/// Settings in memory; the shared pinned items back to none after each test.
class SidebarLayoutTest : public ::testing::Test
{
protected:
    // GoogleTest makes a new fixture object for each test, so each one starts with empty settings.
    // The shared pointer set below refers to this member and does not own it.
    platform::MemoryDefaultsStore defaults;
    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        // The pins are cleared while the settings are still installed. The shared pointer is then
        // taken back before the member it points to is destroyed.
        PinnedItemsService::shared().setItems({});
        platform::DefaultsStore::setShared(nullptr);
    }
    // Reads a string list from this test's settings; an empty optional when the key holds none.
    std::optional<QStringList> stored(const char *key) const { return storedStringList(defaults, QLatin1String(key)); }
};

TEST_F(SidebarLayoutTest, PlacesAreHomeThenTheUserFoldersWhereUserDirsPutsThem)
{
    TempTree tree;
    const QString home = tree.dir(QStringLiteral("home"));
    const QString config = tree.dir(QStringLiteral("config"));
    tree.file(QStringLiteral("config/user-dirs.dirs"),
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
              "XDG_DOWNLOAD_DIR=\"" + tree(QStringLiteral("elsewhere/dl")).toUtf8() + "\"\n"
              "XDG_MUSIC_DIR=\"$HOME/\"\n");
    // Of the home subfolders just Pictures is made. Desktop, Documents and Downloads are expected
    // below although their folders do not exist, while Videos is left out for that reason.
    tree.dir(QStringLiteral("home/Pictures"));
    ScopedEnvironment env;
    // Both variables have to be set before placeItems() is called: the first decides what "$HOME"
    // in the file stands for, the second where the file is looked for.
    env.set("HOME", home);
    env.set("XDG_CONFIG_HOME", config);

    struct Row {
        const char *id;
        const char *name; ///< the row's name, whatever the folder on disk is called
        QString path;
    };
    // Music is named as the home folder and Videos does not exist: neither has a row, while
    // Desktop, Documents and Downloads always have one.
    const Row rows[] = {
        {"desktop", "Desktop", home + QStringLiteral("/Schreibtisch")},
        {"documents", "Documents", home + QStringLiteral("/Documents")}, // not named: the default
        {"downloads", "Downloads", tree(QStringLiteral("elsewhere/dl"))},
        {"pictures", "Pictures", home + QStringLiteral("/Pictures")},
    };
    const QList<SidebarItem> places = placeItems();
    // Four rows from the table plus home, network and trash: seven places.
    ASSERT_EQ(places.size(), std::size(rows) + 3);

    // Home comes first, named by the account as `id -un` names it.
    const ProcessResult id = run(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_EQ(id.exitCode, 0);
    EXPECT_EQ(places.at(0).id, QStringLiteral("home"));
    // The command ends its output with a newline, which trimmed() removes before the comparison.
    EXPECT_EQ(places.at(0).name, QString::fromLocal8Bit(id.out.trimmed()));
    EXPECT_EQ(places.at(0).url, platform::fileUrl(home));

    QStringList namesButHome;
    for (size_t i = 0; i < std::size(rows); ++i) {
        // The table leaves home out, so its row i is place i + 1.
        const SidebarItem &place = places.at(qsizetype(i) + 1);
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(place.id, QLatin1String(rows[i].id));
        EXPECT_EQ(place.name, QLatin1String(rows[i].name));
        EXPECT_EQ(place.url, platform::fileUrl(rows[i].path));
        namesButHome << place.name;
    }
    // Position 0 is home and 1 to 4 are the table's rows, so mid(5) is what remains: network and
    // trash, in that order.
    EXPECT_EQ(ids(places.mid(qsizetype(std::size(rows)) + 1)), (QStringList{QStringLiteral("network"), QStringLiteral("trash")}));
    namesButHome << places.at(places.size() - 2).name << places.last().name;
    // The names must come in the order of the rows, with home left out, since the user's account
    // name stands there.
    EXPECT_EQ(placeNamesExceptHome(), namesButHome);

    // The default Places order names every place this desktop may show, whether shown now or not.
    QStringList expectedOrder = ids(places);
    // Each id goes in before the last two, with the size read anew each time. The four therefore
    // keep their order and end up between pictures and network, while trash stays last.
    for (const char *more : {"music", "videos", "mailAttachments", "applications"})
        expectedOrder.insert(expectedOrder.size() - 2, QLatin1String(more));
    // So far the list runs downloads, pictures, music, videos. Moving pictures from position 4 to
    // music's position 5 gives downloads, music, pictures, videos.
    expectedOrder.move(expectedOrder.indexOf(QStringLiteral("pictures")), expectedOrder.indexOf(QStringLiteral("music")));
    EXPECT_EQ(SidebarVisibilityStore::defaultPlacesOrder(), expectedOrder);
}

TEST_F(SidebarLayoutTest, PinnedItemsAreCanonicalAndAnnounceChanges)
{
    // Notices and signals are both counted from before the first setItems(), so the counts below
    // are running totals and not counts per call.
    LayoutNotices notices;
    TempTree tree;
    const QString a = tree.dir(QStringLiteral("a")), b = tree.dir(QStringLiteral("b"));
    PinnedItemsService &pinned = PinnedItemsService::shared();
    QSignalSpy paths(&pinned, &PinnedItemsService::pinnedPathsChanged);
    // Canonical forms, in the order given, a repeat dropped.
    pinned.setItems({QUrl::fromLocalFile(b + QStringLiteral("/")), QUrl::fromLocalFile(a + QStringLiteral("/../a")),
                     platform::fileUrl(b)});
    // Three URLs go in and two come out: "b/" loses its slash, "a/../a" becomes a, and the last b
    // repeats the first. Order follows the first appearance.
    EXPECT_EQ(pinned.items(), (QList<QUrl>{platform::fileUrl(b), platform::fileUrl(a)}));
    EXPECT_EQ(pinned.pinnedPaths(), (QSet<QString>{a, b}));
    EXPECT_EQ(paths.count(), 1);
    EXPECT_EQ(notices.count, 1);
    // Equal to the canonical items already held, so nothing is announced although the call is
    // made.
    pinned.setItems({platform::fileUrl(b), platform::fileUrl(a)});
    EXPECT_EQ(notices.count, 1) << "the same items again";
    // Reordered: the same paths, so only the items changed.
    pinned.setItems({platform::fileUrl(a), platform::fileUrl(b)});
    EXPECT_EQ(pinned.items().first(), platform::fileUrl(a));
    // The paths form a set, which a new order leaves equal. Code that listens for paths is not
    // woken, while the notice about the layout does go out.
    EXPECT_EQ(paths.count(), 1);
    EXPECT_EQ(notices.count, 2);
}

// ---- Section order -------------------------------------------------------------------------

TEST_F(SidebarLayoutTest, SectionOrderIsStoredAndMovedAsAWhole)
{
    const QStringList known = SidebarOrderStore::knownSections();
    // The order of this table matters beyond the default: sections missing from a stored order are
    // placed by it.
    EXPECT_EQ(known, list({"favorites", "places", "cloud", "browse", "smart", "projects", "shared", "external", "servers", "tags"}));
    // The count in posts stands for two things: how many notices the action sends and, when above
    // zero, that the order was written to the settings.
    struct Case {
        const char *name;
        std::optional<QVariant> storedBefore;
        std::function<void(SidebarOrderStore &)> act;
        QStringList expected;
        int posts;
    };
    // The stored favorites, places, tags is completed with the sections it lacks, and tags is then
    // put before places. The move therefore writes all ten ids although three were stored.
    const QStringList tagsBeforePlaces =
        list({"favorites", "tags", "places", "cloud", "browse", "smart", "projects", "shared", "external", "servers"});
    // A stored list is handed out as it is, unknown ids and repeats included, while setOrder()
    // drops an unknown id before writing. The two also differ on no change: setOrder() with an
    // equal order stays silent, but a move between two different sections writes and announces
    // even when the result is the same.
    const Case cases[] = {
        {"first launch", std::nullopt, [](SidebarOrderStore &) {}, known, 0},
        {"a stored value that is no string array", QVariantList{1, 2}, [](SidebarOrderStore &) {}, known, 0},
        {"stored as it is, a repeat and an unknown id included", QStringList{"tags", "x", "tags"}, [](SidebarOrderStore &) {},
         list({"tags", "x", "tags"}), 0},
        {"setOrder equal", std::nullopt, [&](SidebarOrderStore &o) { o.setOrder(known); }, known, 0},
        {"setOrder with an unknown id", std::nullopt,
         [](SidebarOrderStore &o) { o.setOrder(list({"tags", "x", "favorites"})); }, list({"tags", "favorites"}), 1},
        {"tags moved before places", QStringList{"favorites", "places", "tags"},
         [](SidebarOrderStore &o) { o.moveSection(QStringLiteral("tags"), QStringLiteral("places"), false); },
         tagsBeforePlaces, 1},
        {"a move onto itself", QStringList{"favorites", "places"},
         [](SidebarOrderStore &o) { o.moveSection(QStringLiteral("places"), QStringLiteral("places"), true); },
         list({"favorites", "places"}), 0},
        {"a move that changes nothing still writes", std::nullopt,
         [](SidebarOrderStore &o) { o.moveSection(QStringLiteral("places"), QStringLiteral("cloud"), false); }, known, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A store of its own for each case, so that what one case writes cannot reach the next.
        platform::MemoryDefaultsStore store;
        if (c.storedBefore)
            store.set(QLatin1String(SidebarOrderStore::kDefaultsKey), *c.storedBefore);
        // Made after the stored value is in place, because the cases are about what an order finds
        // at its start.
        SidebarOrderStore order(&store);
        LayoutNotices notices;
        c.act(order);
        EXPECT_EQ(order.order(), c.expected);
        EXPECT_EQ(notices.count, c.posts);
        // Written exactly when announced; a value never written stays as it was.
        if (c.posts > 0)
            EXPECT_EQ(storedStringList(store, QLatin1String(SidebarOrderStore::kDefaultsKey)), order.order());
        else
            EXPECT_EQ(store.value(QLatin1String(SidebarOrderStore::kDefaultsKey)),
                      c.storedBefore ? *platform::DefaultsStore::normalized(*c.storedBefore) : QVariant());
    }
}

TEST(SidebarSectionOrder, ArrangingAndReorderingArePure)
{
    struct Arrange {
        const char *name;
        QStringList present, stored, expected;
    };
    // In the first case places follows favorites, cloud follows places and browse follows cloud,
    // each behind its nearest predecessor in the table that is present. Favorites has no
    // predecessor, so when it is not stored it goes to the front, and ids outside the table come
    // last in the order they were given.
    const Arrange arrangements[] = {
        {"stored first, missing after their predecessors", list({"favorites", "places", "cloud", "browse", "tags"}),
         list({"tags", "favorites"}), list({"tags", "favorites", "places", "cloud", "browse"})},
        {"an absent stored id drops out", list({"favorites", "smart"}), list({"places", "favorites"}),
         list({"favorites", "smart"})},
        {"unknown present ids come last", list({"x", "favorites", "y", "tags"}), list({"tags"}),
         list({"favorites", "tags", "x", "y"})},
        {"a present favorites not stored goes first", list({"places", "favorites"}), list({"places"}),
         list({"favorites", "places"})},
        {"a stored order naming none of them", list({"tags", "cloud", "favorites"}), list({"x"}),
         list({"favorites", "cloud", "tags"})},
        {"a repeated stored id is shown once", list({"places", "tags"}), list({"places", "places", "tags"}),
         list({"places", "tags"})},
    };
    for (const Arrange &a : arrangements)
        EXPECT_EQ(SidebarOrderStore::arrangeSectionIDs(a.present, a.stored), a.expected) << a.name;

    // Reordering completes the order and keeps a later repeat of the moved id.
    EXPECT_EQ(SidebarOrderStore::reorderedSections(list({"tags", "places", "tags"}), QStringLiteral("tags"),
                                                   QStringLiteral("favorites"), true),
              list({"places", "tags", "favorites", "tags", "cloud", "browse", "smart", "projects", "shared", "external",
                    "servers"}));
    // Here the missing sections are appended in table order, unlike in arrangeSectionIDs(), which
    // slots them in after their predecessors. The unknown x and y are added at the end, with x
    // before y.
    EXPECT_EQ(SidebarOrderStore::reorderedSections(list({"places"}), QStringLiteral("x"), QStringLiteral("y"), false),
              list({"places", "favorites", "cloud", "browse", "smart", "projects", "shared", "external", "servers", "tags",
                    "x", "y"}))
        << "ids outside the table are kept";
    // A move onto itself returns the list exactly as given, without completing it.
    EXPECT_EQ(SidebarOrderStore::reorderedSections(list({"b", "a"}), QStringLiteral("a"), QStringLiteral("a"), false),
              list({"b", "a"}));
}

// ---- Visibility and row order --------------------------------------------------------------

SidebarItem item(const char *id)
{
    // The id doubles as the name and the URL stays empty: filtering and ordering go by id, so the
    // rest does not matter here.
    return sidebarItem(QLatin1String(id), QLatin1String(id), QUrl());
}

// "newplace" is not in the default Places order and stands before trash on purpose, so that a test
// can see where a row unknown to the order ends up.
QList<SidebarSection> builtSections()
{
    return {
        {QStringLiteral("places"), QStringLiteral("Places"),
         {item("home"), item("desktop"), item("newplace"), item("trash")}},
        {QStringLiteral("smart"), QStringLiteral("Saved Searches"), {item("smart:a")}},
        {QStringLiteral("tags"), QStringLiteral("Tags"), {item("tag:red"), item("tag:blue"), item("tag:all")}},
    };
}

// Tells a section that is missing, which gives the one entry "<absent>", from one that is present
// with no rows, which gives an empty list.
QStringList shownRows(const QList<SidebarSection> &sections, const char *id)
{
    for (const SidebarSection &section : sections) {
        if (section.id == QLatin1String(id))
            return ids(section.items);
    }
    return {QStringLiteral("<absent>")};
}

// Each case prepares the settings, makes a store on them, acts and checks. The common part at the
// end then confirms what reached the settings: everything after a save, and none of the four
// layout keys otherwise.
TEST_F(SidebarLayoutTest, VisibilityFiltersAndOrdersRowsAndWritesOnlyOnSave)
{
    // Counts the calls of the two callbacks given to the store. They are kept apart because a
    // change can be announced without a rebuild.
    struct Recorder {
        int rebuilds = 0;
        int notices = 0;
    };
    struct Case {
        const char *name;
        std::function<void(platform::MemoryDefaultsStore &)> before;
        std::function<void(SidebarVisibilityStore &)> act;
        std::function<void(const SidebarVisibilityStore &, const Recorder &, const platform::MemoryDefaultsStore &)> check;
        bool saved;
    };
    const auto none = [](platform::MemoryDefaultsStore &) {};
    // Builds a case from a stored value and the visibility expected from it. The value and the
    // flag are captured by copy, because the functions run long after this call has returned.
    const auto servers = [](std::optional<QVariant> value, bool visible) -> Case {
        return {"servers setting", [value](platform::MemoryDefaultsStore &s) {
                    if (value)
                        s.set(QLatin1String(kShowServersInSidebarKey), *value);
                },
                [](SidebarVisibilityStore &) {},
                [visible](const SidebarVisibilityStore &v, const Recorder &, const platform::MemoryDefaultsStore &) {
                    // Servers is governed by its own setting: it can be invisible while the set of
                    // hidden sections stays empty. A stored text such as "no" is not a boolean, so
                    // the default, visible, applies.
                    EXPECT_EQ(v.isSectionVisible(QStringLiteral("servers")), visible);
                    EXPECT_TRUE(v.hiddenSections().isEmpty());
                    EXPECT_TRUE(v.isSectionVisible(QStringLiteral("places")));
                },
                false};
    };
    const Case cases[] = {
        {"first launch: nothing hidden, the default Places order, a new place last", none, [](SidebarVisibilityStore &) {},
         [](const SidebarVisibilityStore &v, const Recorder &, const platform::MemoryDefaultsStore &) {
             EXPECT_EQ(v.placesOrder(), SidebarVisibilityStore::defaultPlacesOrder());
             const QList<SidebarSection> shown = v.visibleSections(builtSections());
             // The rows are built as home, desktop, newplace, trash. The three that the order
             // names come first, and newplace follows them.
             EXPECT_EQ(shownRows(shown, "places"), list({"home", "desktop", "trash", "newplace"}));
             EXPECT_EQ(shownRows(shown, "tags"), list({"tag:red", "tag:blue", "tag:all"}));
         },
         false},
        {"an id listed twice counts at its first place", none,
         [](SidebarVisibilityStore &v) { v.setPlacesOrder(list({"trash", "home", "trash"})); },
         [](const SidebarVisibilityStore &v, const Recorder &, const platform::MemoryDefaultsStore &) {
             // With the order trash, home, trash the second trash is ignored. Desktop and newplace
             // are not named, so they follow in the order they were built.
             EXPECT_EQ(shownRows(v.visibleSections(builtSections()), "places"), list({"trash", "home", "desktop", "newplace"}));
         },
         false},
        {"hiding places; a section whose rows are all hidden stays", none,
         [](SidebarVisibilityStore &v) {
             // The setters change the store in memory; without a save the four keys stay absent,
             // which the end of the loop checks.
             v.setHiddenSections(set({"places"}));
             v.setHiddenItems(set({"smart:a", "tag:blue"}));
             v.setTagsOrder(list({"tag:all"}));
         },
         [](const SidebarVisibilityStore &v, const Recorder &, const platform::MemoryDefaultsStore &) {
             const QList<SidebarSection> shown = v.visibleSections(builtSections());
             EXPECT_EQ(shownRows(shown, "places"), list({"<absent>"}));
             EXPECT_EQ(shownRows(shown, "smart"), QStringList());
             // Blue is hidden and the order names just tag:all, so that comes first and red
             // follows as an unnamed row.
             EXPECT_EQ(shownRows(shown, "tags"), list({"tag:all", "tag:red"}));
             EXPECT_FALSE(v.isSectionVisible(QStringLiteral("places")));
         },
         false},
        servers(std::nullopt, true),
        servers(QVariant(false), false),
        servers(QVariant(QStringLiteral("no")), true),
        {"applyLayout without shared when it was false",
         [](platform::MemoryDefaultsStore &s) { s.setBool(QLatin1String(ShareLinkService::kShowInSidebarKey), false); },
         [](SidebarVisibilityStore &v) {
             // The last argument names servers but not shared. Shared then counts as shown, so its
             // stored false has to turn into true.
             v.applyLayout(set({"tags"}), set({"home"}), list({"trash"}), std::nullopt, {{QStringLiteral("servers"), true}});
         },
         [](const SidebarVisibilityStore &v, const Recorder &r, const platform::MemoryDefaultsStore &s) {
             EXPECT_EQ(s.boolValue(QLatin1String(ShareLinkService::kShowInSidebarKey)), true);
             // Servers was never stored and counts as visible by default, so asking for true
             // changes nothing and the key stays absent.
             EXPECT_FALSE(s.contains(QLatin1String(kShowServersInSidebarKey))) << "unchanged: not written";
             // Several parts changed in this one call, yet the revision goes up by one and each
             // callback runs once.
             EXPECT_EQ(v.revision(), 1);
             EXPECT_EQ(r.rebuilds, 1);
             EXPECT_EQ(r.notices, 1);
         },
         true},
        {"applyLayout with nothing changed: saved and announced, no rebuild", none,
         [](SidebarVisibilityStore &v) {
             // These are the values a new store starts with, so the revision stays at 0 and
             // nothing is rebuilt. The call still saves and still sends its notice.
             v.applyLayout({}, {}, SidebarVisibilityStore::defaultPlacesOrder(), QStringList(), {});
         },
         [](const SidebarVisibilityStore &v, const Recorder &r, const platform::MemoryDefaultsStore &) {
             EXPECT_EQ(v.revision(), 0);
             EXPECT_EQ(r.rebuilds, 0);
             EXPECT_EQ(r.notices, 1);
         },
         true},
        {"applyWorkspace with [] shows everything", none,
         [](SidebarVisibilityStore &v) {
             v.setHiddenSections(set({"tags"}));
             v.setHiddenItems(set({"home"}));
             // An empty list and no list differ: the empty list clears both hidden sets, while the
             // empty optional in the second place leaves the Places order alone.
             v.applyWorkspace(QStringList(), std::nullopt);
         },
         [](const SidebarVisibilityStore &v, const Recorder &r, const platform::MemoryDefaultsStore &) {
             EXPECT_TRUE(v.hiddenSections().isEmpty());
             EXPECT_TRUE(v.hiddenItems().isEmpty());
             EXPECT_EQ(r.notices, 1);
             EXPECT_EQ(r.rebuilds, 0);
         },
         true},
        {"applyWorkspace with nothing changes and saves nothing", none,
         [](SidebarVisibilityStore &v) {
             v.setHiddenSections(set({"tags"}));
             v.applyWorkspace(std::nullopt, std::nullopt);
         },
         [](const SidebarVisibilityStore &v, const Recorder &r, const platform::MemoryDefaultsStore &) {
             EXPECT_EQ(v.hiddenSections(), set({"tags"}));
             // Zero also shows that setHiddenSections() on its own sends no notice.
             EXPECT_EQ(r.notices, 0);
         },
         false},
        {"workspace keys are sorted: items before sections", none,
         [](SidebarVisibilityStore &v) {
             v.applyWorkspace(list({"section:tags", "item:music", "other:x", "section:cloud"}), list({"home"}));
         },
         [](const SidebarVisibilityStore &v, const Recorder &, const platform::MemoryDefaultsStore &) {
             // Sorting goes by the whole key, prefix included, so "item:music" comes before both
             // sections and cloud before tags. "other:x" has neither known prefix and is dropped.
             EXPECT_EQ(v.workspaceHiddenKeys(), list({"item:music", "section:cloud", "section:tags"}));
             EXPECT_EQ(v.placesOrder(), list({"home"}));
         },
         true},
        {"saving twice writes identical sorted arrays", none,
         [](SidebarVisibilityStore &v) {
             v.setHiddenItems(set({"zeta", "alpha", "Beta", "tag:red"}));
             v.save();
         },
         [](const SidebarVisibilityStore &v, const Recorder &r, const platform::MemoryDefaultsStore &s) {
             const QVariant first = s.value(QLatin1String(SidebarVisibilityStore::kHiddenItemsKey));
             // The check receives a const reference, but the object behind it is the non-const
             // local of the loop below, so casting the const away and calling save() is allowed.
             const_cast<SidebarVisibilityStore &>(v).save();
             EXPECT_EQ(s.value(QLatin1String(SidebarVisibilityStore::kHiddenItemsKey)), first);
             EXPECT_EQ(storedStringList(s, QLatin1String(SidebarVisibilityStore::kHiddenItemsKey)),
                       list({"Beta", "alpha", "tag:red", "zeta"}));
             // One notice from the save in the action and one from the save just above: saving
             // announces even when the content is the same.
             EXPECT_EQ(r.notices, 2);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore store;
        // Runs before the store is made, so the case's settings are already there when it reads
        // them.
        c.before(store);
        SidebarOrderStore order(&store);
        Recorder recorder;
        // The callbacks hold the recorder by reference, so it is declared first and outlives the
        // store.
        SidebarVisibilityStore visibility(&store, &order, [&] { ++recorder.rebuilds; }, [&] { ++recorder.notices; });
        c.act(visibility);
        c.check(visibility, recorder, store);
        // The stored keys hold the fields once saved, and nothing before.
        using V = SidebarVisibilityStore;
        if (c.saved) {
            const QStringList hiddenSections = storedStringList(store, QLatin1String(V::kHiddenSectionsKey)).value_or(QStringList());
            const QStringList hiddenItems = storedStringList(store, QLatin1String(V::kHiddenItemsKey)).value_or(QStringList());
            // The settings hold arrays and the store holds sets, so both sides are compared as
            // sets. A key without a list reads as nothing hidden.
            EXPECT_EQ(QSet<QString>(hiddenSections.begin(), hiddenSections.end()), visibility.hiddenSections());
            EXPECT_EQ(QSet<QString>(hiddenItems.begin(), hiddenItems.end()), visibility.hiddenItems());
            EXPECT_EQ(storedStringList(store, QLatin1String(V::kPlacesOrderKey)), visibility.placesOrder());
            EXPECT_EQ(storedStringList(store, QLatin1String(V::kTagsOrderKey)), visibility.tagsOrder());
            // A store made afterwards reads them back.
            SidebarVisibilityStore again(&store, &order, [] {}, [] {});
            EXPECT_EQ(again.hiddenItems(), visibility.hiddenItems());
            EXPECT_EQ(again.placesOrder(), visibility.placesOrder());
        } else {
            for (const char *key : {V::kHiddenSectionsKey, V::kHiddenItemsKey, V::kPlacesOrderKey, V::kTagsOrderKey})
                EXPECT_FALSE(store.contains(QLatin1String(key))) << key;
        }
    }
}

// ---- Editing draft -------------------------------------------------------------------------

TEST_F(SidebarLayoutTest, DraftCommitsWhatDiffersFromWhereItStarted)
{
    TempTree tree;
    const QUrl a = platform::fileUrl(tree.dir(QStringLiteral("a"))), b = platform::fileUrl(tree.dir(QStringLiteral("b")));
    // The three flags say which parts commit() is expected to write. In this table a change of the
    // pins or of the section order always comes with the visibility part, while the reverse does
    // not hold.
    struct Row {
        const char *name;
        std::function<void(SidebarLayoutDraft &)> edit;
        bool pins, order, visibility;
    };
    // The second row ends where it began and writes nothing: what counts is the difference between
    // start and end values, not whether an edit took place.
    const Row rows[] = {
        {"nothing edited", [](SidebarLayoutDraft &) {}, false, false, false},
        {"edited and edited back", [](SidebarLayoutDraft &d) {
             d.setItem(QStringLiteral("music"), false);
             d.setItem(QStringLiteral("music"), true);
         }, false, false, false},
        {"a row hidden", [](SidebarLayoutDraft &d) { d.setItem(QStringLiteral("music"), false); }, false, false, true},
        {"a section hidden", [](SidebarLayoutDraft &d) { d.setSection(QStringLiteral("tags"), false); }, false, false, true},
        {"places reordered", [](SidebarLayoutDraft &d) {
             QStringList places = d.placesOrder();
             places.move(0, 2);
             d.setPlacesOrder(places);
         }, false, false, true},
        {"tags ordered", [](SidebarLayoutDraft &d) { d.setTagsOrder({QStringLiteral("tag:Red")}); }, false, false, true},
        {"sections reordered", [](SidebarLayoutDraft &d) {
             QStringList order = d.sectionOrder();
             order.move(0, 1);
             d.setSectionOrder(order);
         }, false, true, true},
        {"a favourite removed", [a](SidebarLayoutDraft &d) { d.removePin(a); }, true, false, true},
        {"favourites reordered", [a, b](SidebarLayoutDraft &d) { d.movePin(b, a); }, true, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SidebarVisibilityStore visibility;
        SidebarOrderStore order;
        PinnedItemsService &pinned = PinnedItemsService::shared();
        // Gives the draft a start that is not the default, so the check below shows that it copies
        // the store rather than beginning empty.
        visibility.setHiddenItems({QStringLiteral("desktop")});
        pinned.setItems({a, b});

        SidebarLayoutDraft draft(visibility, order, pinned);
        EXPECT_EQ(draft.hiddenItems(), QSet<QString>{QStringLiteral("desktop")});
        // Compared with the store and not with a fixed list, since the claim is that the draft
        // copies whatever the store holds.
        EXPECT_EQ(draft.sectionOrder(), order.order());
        EXPECT_EQ(draft.placesOrder(), visibility.placesOrder());
        EXPECT_EQ(draft.pins(), (QList<QUrl>{a, b}));
        EXPECT_EQ(draft.settingsBacked(), (QMap<QString, bool>{{QStringLiteral("servers"), true}, {QStringLiteral("shared"), true}}));
        EXPECT_EQ(draft.original(), draft.snapshot());
        row.edit(draft);

        // Counting starts after the setup, because setItems() above may itself have sent a notice.
        LayoutNotices notices;
        QSignalSpy pinsChanged(&pinned, &PinnedItemsService::itemsChanged);
        QSignalSpy orderChanged(&order, &SidebarOrderStore::orderChanged);
        draft.commit(visibility, order, pinned);
        EXPECT_EQ(pinsChanged.count(), row.pins ? 1 : 0);
        EXPECT_EQ(orderChanged.count(), row.order ? 1 : 0);
        // Each part that is written sends its own notice. Removing a favourite writes pins and
        // visibility, so 1 + 0 + 1 = 2 are expected.
        EXPECT_EQ(notices.count, int(row.pins) + int(row.order) + int(row.visibility));
        // Whatever was written, the stores now hold the draft's values.
        if (row.visibility) {
            EXPECT_EQ(visibility.hiddenSections(), draft.hiddenSections());
            EXPECT_EQ(visibility.hiddenItems(), draft.hiddenItems());
            EXPECT_EQ(visibility.placesOrder(), draft.placesOrder());
            EXPECT_EQ(visibility.tagsOrder(), draft.tagsOrder());
        }
        EXPECT_EQ(order.order(), draft.sectionOrder());
        EXPECT_EQ(pinned.items(), draft.pins());
    }
}

TEST_F(SidebarLayoutTest, ALaterCommitOverwritesTheVisibilityAnotherDraftCommitted)
{
    SidebarVisibilityStore visibility;
    SidebarOrderStore order;
    PinnedItemsService &pinned = PinnedItemsService::shared();
    // Both drafts copy the same state before either is committed, so neither sees what the other
    // does later.
    SidebarLayoutDraft first(visibility, order, pinned);
    SidebarLayoutDraft second(visibility, order, pinned);

    second.setItem(QStringLiteral("music"), false);
    // Tags moves from the end of the section order to the front, before favorites.
    second.setSectionOrder(SidebarLayoutDraft::movedID(QStringLiteral("tags"), second.sectionOrder(), QStringLiteral("favorites")));
    second.commit(visibility, order, pinned);
    ASSERT_TRUE(visibility.hiddenItems().contains(QStringLiteral("music")));

    // The first draft only reordered Places: it writes its whole visibility part, which
    // shows the row again, but leaves the section order it did not change.
    first.setPlacesOrder(SidebarLayoutDraft::movedID(QStringLiteral("trash"), first.placesOrder(), QStringLiteral("home")));
    first.commit(visibility, order, pinned);
    // The first draft's copy of the hidden items dates from before "music" was hidden. The
    // visibility part is written as one block, so that older, empty set replaces the newer one.
    EXPECT_TRUE(visibility.hiddenItems().isEmpty());
    EXPECT_EQ(visibility.placesOrder(), first.placesOrder());
    // The first draft's section order differs from the stored one by now, but not from its own
    // start. The comparison is with the start, so the second draft's order survives.
    EXPECT_EQ(order.order(), second.sectionOrder());
}

TEST(SidebarLayoutDraftEdits, MovedIDTakesTheTargetsFirstPlaceElseTheEnd)
{
    struct Case {
        const char *name;
        const char *id;
        QStringList ids;
        std::optional<QString> before;
        QStringList expected;
    };
    // The id is removed wherever it occurs, and then the target is looked for in what remains.
    // That explains the last case: moving a onto a finds no target any more and appends, giving b,
    // a. A caller that wants such a move to do nothing has to check for it first.
    const Case cases[] = {
        {"before a later id", "c", list({"a", "b", "c"}), QStringLiteral("a"), list({"c", "a", "b"})},
        {"every occurrence goes", "a", list({"a", "b", "a", "c"}), QStringLiteral("c"), list({"b", "a", "c"})},
        {"the first place of a repeated target", "x", list({"a", "b", "a"}), QStringLiteral("a"), list({"x", "a", "b", "a"})},
        {"no target: appended", "a", list({"a", "b"}), std::nullopt, list({"b", "a"})},
        {"a target that does not occur: appended", "a", list({"a", "b"}), QStringLiteral("z"), list({"b", "a"})},
        {"an id not in the list is inserted", "n", list({"a", "b"}), QStringLiteral("b"), list({"a", "n", "b"})},
        {"onto itself: it goes to the end", "a", list({"a", "b"}), QStringLiteral("a"), list({"b", "a"})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SidebarLayoutDraft::movedID(QLatin1String(c.id), c.ids, c.before), c.expected) << c.name;
}

TEST_F(SidebarLayoutTest, DraftEditsSignalOncePerRealChange)
{
    TempTree tree;
    const QUrl a = platform::fileUrl(tree.dir(QStringLiteral("a"))), b = platform::fileUrl(tree.dir(QStringLiteral("b")));
    const QUrl third = platform::fileUrl(tree.dir(QStringLiteral("c")));
    // A folder that exists but is not pinned, so a refusal has to come from the pin list and not
    // from a missing path.
    const QUrl notPinned = platform::fileUrl(tree.dir(QStringLiteral("n")));
    // The URL of a pin written another way: a trailing "/" and a "." step.
    const QUrl bOtherwise = QUrl::fromLocalFile(tree(QStringLiteral("./b/")));
    // The signal is held as text because it differs from case to case and QSignalSpy accepts the
    // SIGNAL() form. The underscore in signals_ keeps the name clear of Qt's signals macro.
    struct Case {
        const char *name;
        std::function<void(SidebarLayoutDraft &)> edit;
        const char *signal;
        int signals_;
        std::function<void(const SidebarLayoutDraft &)> check;
    };
    const Case cases[] = {
        {"a settings-backed section changes only its entry",
         [](SidebarLayoutDraft &d) { d.setSection(QStringLiteral("servers"), false); }, SIGNAL(settingsBackedChanged()), 1,
         [](const SidebarLayoutDraft &d) {
             // The section's state lives in settingsBacked(), so isSectionShown() has to look
             // there: the hidden set stays empty although the section is not shown.
             EXPECT_FALSE(d.isSectionShown(QStringLiteral("servers")));
             EXPECT_TRUE(d.hiddenSections().isEmpty());
         }},
        {"hiding a hidden section again", [](SidebarLayoutDraft &d) {
             // The repeated call changes nothing and sends nothing, so one signal is expected from
             // two calls.
             d.setSection(QStringLiteral("tags"), false);
             d.setSection(QStringLiteral("tags"), false);
         }, SIGNAL(hiddenSectionsChanged()), 1,
         [](const SidebarLayoutDraft &d) { EXPECT_FALSE(d.isSectionShown(QStringLiteral("tags"))); }},
        {"showing a middle section moves it to the end", [](SidebarLayoutDraft &d) {
             d.setSection(QStringLiteral("smart"), false);
             // Hiding leaves the section order alone. The one order signal comes from this call,
             // which takes the id out of the middle and appends it, so it still occurs once.
             d.showSection(QStringLiteral("smart"));
         }, SIGNAL(sectionOrderChanged()), 1,
         [](const SidebarLayoutDraft &d) {
             EXPECT_EQ(d.sectionOrder().last(), QStringLiteral("smart"));
             EXPECT_EQ(d.sectionOrder().count(QStringLiteral("smart")), 1);
             EXPECT_TRUE(d.isSectionShown(QStringLiteral("smart")));
         }},
        {"showing a settings-backed section", [](SidebarLayoutDraft &d) {
             d.setSection(QStringLiteral("shared"), false);
             // The section was shown, then hidden, then shown again: two changes of the entry and
             // so two signals.
             d.showSection(QStringLiteral("shared"));
         }, SIGNAL(settingsBackedChanged()), 2,
         [](const SidebarLayoutDraft &d) { EXPECT_TRUE(d.isSectionShown(QStringLiteral("shared"))); }},
        {"a row hidden and shown", [](SidebarLayoutDraft &d) {
             d.setItem(QStringLiteral("music"), false);
             d.setItem(QStringLiteral("music"), true);
             // The row is already visible here, so the third call is silent and the count stays at
             // two.
             d.setItem(QStringLiteral("music"), true);
         }, SIGNAL(hiddenItemsChanged()), 2, [](const SidebarLayoutDraft &d) { EXPECT_TRUE(d.hiddenItems().isEmpty()); }},
        {"a pin removed by its URL written another way", [&](SidebarLayoutDraft &d) { d.removePin(bOtherwise); },
         SIGNAL(pinsChanged()), 1, [&](const SidebarLayoutDraft &d) { EXPECT_EQ(d.pins(), (QList<QUrl>{a, third})); }},
        {"removing what is not pinned", [&](SidebarLayoutDraft &d) { d.removePin(notPinned); }, SIGNAL(pinsChanged()), 0,
         [&](const SidebarLayoutDraft &d) { EXPECT_EQ(d.pins(), (QList<QUrl>{a, b, third})); }},
        {"a pin moved before another", [&](SidebarLayoutDraft &d) { d.movePin(third, a); }, SIGNAL(pinsChanged()), 1,
         [&](const SidebarLayoutDraft &d) { EXPECT_EQ(d.pins(), (QList<QUrl>{third, a, b})); }},
        {"moving a URL that is not pinned", [&](SidebarLayoutDraft &d) { d.movePin(notPinned, a); }, SIGNAL(pinsChanged()), 0,
         [&](const SidebarLayoutDraft &d) { EXPECT_EQ(d.pins(), (QList<QUrl>{a, b, third})); }},
        {"moving before a target that is not pinned: to the end, as stored", [&](SidebarLayoutDraft &d) {
             // The URL given is another spelling of b. The pin is found all the same, and the
             // entry that lands at the end is the stored form: a, b, third becomes a, third, b.
             d.movePin(bOtherwise, notPinned);
         }, SIGNAL(pinsChanged()), 1, [&](const SidebarLayoutDraft &d) { EXPECT_EQ(d.pins(), (QList<QUrl>{a, third, b})); }},
        {"moving onto itself", [&](SidebarLayoutDraft &d) { d.movePin(b, bOtherwise); }, SIGNAL(pinsChanged()), 0,
         [&](const SidebarLayoutDraft &d) { EXPECT_EQ(d.pins(), (QList<QUrl>{a, b, third})); }},
        {"reset keeps the pins", [](SidebarLayoutDraft &d) {
             // Each part that a reset should put back is changed first. Otherwise the checks below
             // would pass even if the reset did nothing.
             d.setSection(QStringLiteral("servers"), false);
             d.setSection(QStringLiteral("places"), false);
             d.setItem(QStringLiteral("music"), false);
             d.setTagsOrder({QStringLiteral("tag:blue")});
             d.setSectionOrder(list({"tags", "favorites"}));
             d.setPlacesOrder(list({"trash", "home"}));
             d.resetToDefaults();
         }, SIGNAL(pinsChanged()), 0,
         [&](const SidebarLayoutDraft &d) {
             EXPECT_EQ(d.sectionOrder(), SidebarOrderStore::knownSections());
             EXPECT_TRUE(d.hiddenSections().isEmpty());
             EXPECT_TRUE(d.hiddenItems().isEmpty());
             EXPECT_EQ(d.placesOrder(), SidebarVisibilityStore::defaultPlacesOrder());
             EXPECT_TRUE(d.tagsOrder().isEmpty());
             EXPECT_EQ(d.settingsBacked(), (QMap<QString, bool>{{QStringLiteral("servers"), true}, {QStringLiteral("shared"), true}}));
             EXPECT_EQ(d.pins(), (QList<QUrl>{a, b, third}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SidebarVisibilityStore visibility;
        SidebarOrderStore order;
        PinnedItemsService::shared().setItems({a, b, third});
        SidebarLayoutDraft draft(visibility, order, PinnedItemsService::shared());
        // Attached after the draft is made and before the edit, so it counts just what the edit
        // sends.
        QSignalSpy spy(&draft, c.signal);
        c.edit(draft);
        EXPECT_EQ(spy.count(), c.signals_);
        c.check(draft);
        EXPECT_EQ(draft.original().pins, (QList<QUrl>{a, b, third})) << "the original never changes";
        // Nothing is stored in this test's settings, so the order the draft started from is the
        // built-in one.
        EXPECT_EQ(draft.original().sectionOrder, SidebarOrderStore::knownSections());
    }
}

// ---- Icon size -----------------------------------------------------------------------------

TEST_F(SidebarLayoutTest, IconSizeFollowsTheAppSetting)
{
    // The valid raw values are 1 to 3. The values on either side, 0 and 4, give no size instead of
    // being clamped to the nearest one.
    const std::pair<qint64, std::optional<SidebarIconSize>> raws[] = {
        {0, std::nullopt}, {1, SidebarIconSize::small}, {2, SidebarIconSize::medium}, {3, SidebarIconSize::large}, {4, std::nullopt},
    };
    for (const auto &[raw, size] : raws)
        EXPECT_EQ(sidebarIconSizeFromRawValue(raw), size) << raw;

    // A missing setting and an unknown one such as 7 both fall back to medium, so the caller
    // always gets a usable size.
    const std::pair<std::optional<qint64>, SidebarIconSize> settings[] = {
        {std::nullopt, SidebarIconSize::medium}, {1, SidebarIconSize::small}, {2, SidebarIconSize::medium},
        {3, SidebarIconSize::large},             {7, SidebarIconSize::medium},
    };
    for (const auto &[stored, size] : settings) {
        platform::MemoryDefaultsStore store;
        if (stored)
            store.setInt(QLatin1String(SidebarMetrics::kIconSizeKey), *stored);
        // The false makes an object that does not follow later changes, which is enough for
        // reading one value. The -1 appears just in a failure message, for "not set".
        EXPECT_EQ(SidebarMetrics(&store, false).size(), size) << stored.value_or(-1);
    }

    platform::MemoryDefaultsStore store;
    store.setInt(QLatin1String(SidebarMetrics::kIconSizeKey), 2);
    // Without the second argument the object observes the store. It starts from the 2 written
    // above, so the change to 3 is a real one.
    SidebarMetrics metrics(&store);
    QSignalSpy changed(&metrics, &SidebarMetrics::sizeChanged);
    store.setInt(QLatin1String(SidebarMetrics::kIconSizeKey), 3);
    // The change reaches the object through the event loop, so the test waits for the signal
    // instead of checking straight after the write.
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(metrics.size(), SidebarIconSize::large);
    // Writing the value already held must not signal again. The two rounds of event processing
    // below give a late notification the chance to arrive before the count is checked.
    store.setInt(QLatin1String(SidebarMetrics::kIconSizeKey), 3);
    store.setInt(QLatin1String(SidebarMetrics::kIconSizeKey), 3);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    // One that does not observe keeps its first size.
    SidebarMetrics fixed(&store, false);
    store.setInt(QLatin1String(SidebarMetrics::kIconSizeKey), 1);
    QCoreApplication::processEvents();
    // It read 3 when it was made and keeps that size although the store now says 1.
    EXPECT_EQ(fixed.size(), SidebarIconSize::large);
    // The observing object does reach the new size, which shows that the change was announced and
    // that the other one ignored it.
    ASSERT_TRUE(waitUntil([&] { return metrics.size() == SidebarIconSize::small; }));
}

} // namespace
} // namespace wf::test
