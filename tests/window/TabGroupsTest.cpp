/*
 * Checks the tab group rules without any widgets: ordering tabs, finding runs, splitting the strip
 * into segments, suggesting names, and the JSON form of a group. The group and pinned tab stores
 * follow, both keyed by a normalised form of the folder's URL. Most rules are pure functions over
 * lists of optional group ids, tested from tables whose case name is put into the failure trace.
 * The store tests are sequences instead: each call works on the state left by the one before, so
 * their steps cannot be reordered freely.
 */
#include "model/JsonCodec.h"
#include "platform/Paths.h"
#include "window/PinnedTabsStore.h"
#include "window/TabGroupStore.h"
#include "window/TabGroups.h"
#include "window/TabGroupSegments.h"
#include "window/TabGroupSuggestions.h"

#include "support/TestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Color = TagColor;

// Fixed ids keep the expected values readable. Their last digit is a letter, so upper and lower
// case spellings differ, which the record test relies on.
const QUuid kA = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const QUuid kB = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));

// ---- The order rules ---------------------------------------------------------------------------

TEST(TabGroupsTest, GroupedOrderGathersEachGroupAtItsFirstTab)
{
    // An empty id stands for a tab in no group.
    const std::optional<QUuid> none;
    struct Case {
        const char *name;
        TabGroups::GroupIDs ids;
        // Old positions in their new order, not new positions per tab.
        QList<int> expected;
    };
    // In the first case position 0 pulls its partner 3 forward, loose tab 1 follows, position 2
    // pulls 5, and loose tab 4 ends the list: 0, 3, 1, 2, 5, 4. Loose tabs are not gathered, and
    // members keep their order within a group.
    const Case cases[] = {
        {"two groups among loose tabs", {kA, none, kB, kA, none, kB}, {0, 3, 1, 2, 5, 4}},
        {"no groups", {none, none}, {0, 1}},
        {"no tabs", {}, {}},
        {"already together", {none, kA, kA, none}, {0, 1, 2, 3}},
        {"a member before its group's run", {kA, kB, kB, kA, kA}, {0, 3, 4, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TabGroups::groupedOrder(c.ids), c.expected);
    }
}

TEST(TabGroupsTest, RunAroundAPositionStopsAtOtherIdsAndTheFloor)
{
    const std::optional<QUuid> none;
    const TabGroups::GroupIDs ids{none, kA, kA, kA, none};
    struct Case {
        const char *name;
        int around;
        // The lowest position the run may start at; it limits the left side only.
        int notBefore;
        TabGroups::ClosedRange expected;
    };
    // Both ends are inclusive. From position 2 the run reaches 1 to 3, and a floor of 2 cuts it to
    // 2 to 3. A floor of 4 gives the same, because the position asked about stays in its own run.
    const Case cases[] = {
        {"inside a group, floor 0", 2, 0, {1, 3}},
        {"inside a group, floor at the position", 2, 2, {2, 3}},
        {"floor above the position", 2, 4, {2, 3}},
        {"a loose tab before the group", 0, 0, {0, 0}},
        {"a loose tab after the group", 4, 0, {4, 4}},
        {"the group's last tab", 3, 0, {1, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TabGroups::run(c.around, ids, c.notBefore), c.expected);
    }
    // Empty ids match each other here, so loose neighbours form a run. Position 0 is loose too,
    // but the floor of 1 keeps it out.
    EXPECT_EQ(TabGroups::run(1, {none, none, none, kA}, 1), (TabGroups::ClosedRange{1, 2})) << "loose run, pinned floor";
}

TEST(TabGroupsTest, SegmentsSplitTheStripIntoRunsOfStoredGroups)
{
    const std::optional<QUuid> none;
    // Deliberately absent from the stored list below.
    const QUuid kUnknown = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000ff}"));
    const TabGroup a{kA, QStringLiteral("Alpha"), Color::red, false, {}};
    const TabGroup b{kB, QString(), Color::green, true, {}};
    // A second record with A's id: the first in store order is the one used.
    const TabGroup shadow{kA, QStringLiteral("Shadow"), Color::gray, false, {}};
    const QList<TabGroup> stored{a, b, shadow};
    // Made once and shared by all cases, because a loose segment carries its tab's id and the
    // expected values must name the same ones. A case can have at most six tabs.
    QList<QUuid> tab;
    for (int i = 0; i < 6; ++i)
        tab << QUuid::createUuid();
    using Segment = TabGroups::Segment;
    struct Case {
        const char *name;
        QList<std::optional<QUuid>> groups;
        QList<Segment> expected;
    };
    // The numbers are a half-open range, unlike the closed one of run(): 1, 3 covers tabs 1 and 2.
    // A group's segment is identified by the group's id, a loose one by its tab's. Two neighbours
    // with the same unknown id still give two segments, since merging needs a stored group.
    const Case cases[] = {
        {"no tabs", {}, {}},
        {"none, A, A, none, B", {none, kA, kA, none, kB},
         {{tab[0], std::nullopt, 0, 1}, {kA, a, 1, 3}, {tab[3], std::nullopt, 3, 4}, {kB, b, 4, 5}}},
        {"ungrouped tabs stand alone", {none, none}, {{tab[0], std::nullopt, 0, 1}, {tab[1], std::nullopt, 1, 2}}},
        {"an id with no stored group is an ungrouped pill", {kUnknown, kUnknown, kB},
         {{tab[0], std::nullopt, 0, 1}, {tab[1], std::nullopt, 1, 2}, {kB, b, 2, 3}}},
        {"adjacent groups", {kB, kA, kA}, {{kB, b, 0, 1}, {kA, a, 1, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<std::pair<QUuid, std::optional<QUuid>>> tabs;
        for (qsizetype i = 0; i < c.groups.size(); ++i)
            tabs.append({tab[i], c.groups[i]});
        EXPECT_EQ(TabGroups::segments(tabs, stored), c.expected);
    }
}

TEST(TabGroupsTest, ANewGroupIsNamedAfterTheParentFolder)
{
    // The name is the parent folder's, with a trailing slash ignored. "/media" has just the root
    // above it and "/" has nothing, so both give an empty name, as does a remote URL whatever its
    // path.
    const std::pair<QUrl, QString> cases[] = {
        {QUrl::fromLocalFile(QStringLiteral("/home/me/Projects/Alpha/src")), QStringLiteral("Alpha")},
        {QUrl::fromLocalFile(QStringLiteral("/home/me/Projects/Alpha/src/")), QStringLiteral("Alpha")},
        {QUrl::fromLocalFile(QStringLiteral("/home/me/a b/c")), QStringLiteral("a b")},
        {QUrl::fromLocalFile(QStringLiteral("/media")), QString()},
        {QUrl::fromLocalFile(QStringLiteral("/")), QString()},
        {QUrl(QStringLiteral("sftp://host/home/me/Alpha/src")), QString()},
    };
    for (const auto &[url, expected] : cases)
        EXPECT_EQ(TabGroups::suggestedName(url), expected) << qPrintable(url.toString());
}

// ---- The group record --------------------------------------------------------------------------

TEST(TabGroupsTest, AGroupIsStoredUnderItsFiveKeys)
{
    const TabGroup group{kA, QStringLiteral("Work"), Color::purple, true, {QStringLiteral("/a"), QStringLiteral("sftp://h/b/")}};
    const QJsonObject json = group.toJson();
    // Ids are written in upper case without braces, although the constant was given in lower case
    // with them.
    EXPECT_EQ(json.value(QStringLiteral("id")).toString(), QStringLiteral("00000000-0000-0000-0000-00000000000A"));
    EXPECT_EQ(json.value(QStringLiteral("color")).toString(), QStringLiteral("purple"));
    EXPECT_EQ(json.value(QStringLiteral("isCollapsed")).toBool(), true);
    EXPECT_EQ(json.value(QStringLiteral("folders")).toArray().size(), 2);
    EXPECT_EQ(TabGroup::fromJson(json), group);

    struct Case {
        const char *name;
        const char *json;
        bool reads;
    };
    // Reading is looser than writing about letter case and extra keys, but strict otherwise: each
    // rejected case spoils one thing. Braces are refused even though QUuid::fromString itself
    // accepts them.
    const Case cases[] = {
        {"lower-case id and an extra key",
         R"({"id":"00000000-0000-0000-0000-00000000000a","name":"","color":"red","isCollapsed":false,"folders":[],"x":1})", true},
        {"unknown colour", R"({"id":"00000000-0000-0000-0000-00000000000a","name":"","color":"teal","isCollapsed":false,"folders":[]})", false},
        {"no isCollapsed", R"({"id":"00000000-0000-0000-0000-00000000000a","name":"","color":"red","folders":[]})", false},
        {"id not a UUID", R"({"id":"work","name":"","color":"red","isCollapsed":false,"folders":[]})", false},
        {"id in braces", R"({"id":"{00000000-0000-0000-0000-00000000000a}","name":"","color":"red","isCollapsed":false,"folders":[]})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Keep the literals valid JSON: a syntax error yields an empty object, which would be
        // rejected for the wrong reason.
        const QJsonValue value = QJsonDocument::fromJson(c.json).object();
        EXPECT_EQ(TabGroup::fromJson(value).has_value(), c.reads);
    }
}

// ---- The store ---------------------------------------------------------------------------------

TEST(TabGroupsTest, FolderKeysAreCanonicalPathsOrTheUrlAsItIs)
{
    // Local folders lose the trailing slash and "." parts, so different spellings share one key.
    // Remote URLs are left alone, slash and percent-encoding included.
    EXPECT_EQ(TabGroupStore::folderKey(QUrl(QStringLiteral("file:///u/a/Docs/"))), QStringLiteral("/u/a/Docs"));
    EXPECT_EQ(TabGroupStore::folderKey(QUrl(QStringLiteral("file:///u/a/./Docs"))), QStringLiteral("/u/a/Docs"));
    EXPECT_NE(TabGroupStore::folderKey(QUrl(QStringLiteral("sftp://h/D"))),
              TabGroupStore::folderKey(QUrl(QStringLiteral("sftp://h/D/"))));
    EXPECT_EQ(TabGroupStore::folderKey(QUrl(QStringLiteral("sftp://h/a%20b"))), QStringLiteral("sftp://h/a%20b"));
}

TEST(TabGroupsTest, TheStoreSignalsAndReindexesOnlyForADifferentList)
{
    TabGroupStore store;
    // Has to exist before the first change, as it counts only what is emitted after it is
    // attached.
    QSignalSpy changed(&store, &TabGroupStore::groupsChanged);
    const QUrl a = platform::fileUrl(QStringLiteral("/t/a"));
    const QUrl b = platform::fileUrl(QStringLiteral("/t/b"));
    // Both groups hold "/t/b" on purpose, to show who owns a shared key and that taking it out
    // clears both lists.
    const TabGroup first{kA, QStringLiteral("one"), Color::red, false, {QStringLiteral("/t/a"), QStringLiteral("/t/b")}};
    const TabGroup second{kB, QStringLiteral("two"), Color::blue, false, {QStringLiteral("/t/b"), QStringLiteral("/t/c")}};

    store.setGroups({first, second});
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(store.owners().value(QStringLiteral("/t/b")), 0) << "the earlier group owns a shared key";
    // Owners map a folder key to the group's index in the list, so the values go stale unless they
    // are rebuilt when the list changes.
    EXPECT_EQ(store.owners().value(QStringLiteral("/t/c")), 1);
    store.setGroups({first, second});
    EXPECT_EQ(changed.size(), 1) << "an equal list is no change";
    EXPECT_EQ(store.group(b)->id, kA);

    // Assigning a folder the group holds moves it to the end: a change.
    store.assign(a, kA);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(store.groups().at(0).folders, (QStringList{QStringLiteral("/t/b"), QStringLiteral("/t/a")}));

    // The shared key leaves both groups.
    store.unassign(b);
    EXPECT_EQ(store.groups().at(0).folders, QStringList{QStringLiteral("/t/a")});
    EXPECT_EQ(store.groups().at(1).folders, QStringList{QStringLiteral("/t/c")});
    EXPECT_EQ(store.group(b), std::nullopt);

    // The first group's only folder goes to the second: the first is dropped, indexes shift.
    store.assign(a, kB);
    // Losing "/t/a" empties the first group, and a group with no folders is removed. The second
    // moves from index 1 to 0 and now holds "/t/c" and "/t/a".
    ASSERT_EQ(store.groups().size(), 1);
    EXPECT_EQ(store.groups().at(0).id, kB);
    EXPECT_EQ(store.owners().value(QStringLiteral("/t/a")), 0);
    EXPECT_EQ(store.owners().value(QStringLiteral("/t/c")), 0);

    // An unknown id only takes the key out.
    store.assign(a, QUuid::createUuid());
    // No group is created for the unknown id; "/t/a" simply leaves the one that held it.
    EXPECT_EQ(store.groups().at(0).folders, QStringList{QStringLiteral("/t/c")});
    const qsizetype signals = changed.size();
    store.unassign(platform::fileUrl(QStringLiteral("/t/nowhere")));
    EXPECT_EQ(changed.size(), signals) << "nothing to take out is no change";
}

// ---- Pinned tabs -------------------------------------------------------------------------------

TEST(TabGroupsTest, PinnedEntriesAreKeyedByTheSavedLocationString)
{
    PinnedTabsStore store; // in memory
    const QUrl spaced = platform::fileUrl(QStringLiteral("/t/a b"));
    // Drops the "." part and the trailing slash and encodes the space, so this spelling and the
    // plain path name the same entry.
    EXPECT_EQ(savedLocationString(QUrl(QStringLiteral("file:///t/./a b/"))), QStringLiteral("file:///t/a%20b"));

    store.pin(spaced, Color::red);
    store.pin(platform::fileUrl(QStringLiteral("/t/c")), std::nullopt);
    store.pin(QUrl(QStringLiteral("file:///t/a%20b/")), Color::green); // the same folder: recoloured
    // Three calls leave two entries: pinning again keeps the first one's place and replaces red
    // with green. Colours are held by their raw names.
    EXPECT_EQ(store.entries(), (QList<PinnedTabsStore::Entry>{{QStringLiteral("file:///t/a%20b"), QStringLiteral("green")},
                                                              {QStringLiteral("file:///t/c"), std::nullopt}}));
    store.setColor(std::nullopt, spaced);
    // Setting a colour never pins: this folder has no entry and gets none, so the count stays at
    // two.
    store.setColor(Color::blue, platform::fileUrl(QStringLiteral("/t/elsewhere")));
    EXPECT_EQ(store.entries().at(0).colorRaw, std::nullopt);
    EXPECT_EQ(store.entries().size(), 2);
    store.unpin(spaced);
    EXPECT_EQ(store.entries(), (QList<PinnedTabsStore::Entry>{{QStringLiteral("file:///t/c"), std::nullopt}}));
}

} // namespace
} // namespace wf::test
