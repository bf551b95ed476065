#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "window/PinnedTabsStore.h"
#include "window/TabGroupStore.h"
#include "window/TabGroups.h"

#include "support/CountingDefaultsStore.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

#include <memory>
#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Color = TagColor;

const QString kGroupsKey = QStringLiteral("Wrenfold.tabGroups.v1");
const QString kPinsKey = QStringLiteral("Wrenfold.pinnedTabs");

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(WF_SOURCE_DIR "/tests/window/fixtures/tab-groups/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    return file.readAll();
}

/// "name(color,collapsed):key,key | …", the groups in order.
QString describe(const QList<TabGroup> &groups)
{
    QStringList parts;
    for (const TabGroup &group : groups) {
        parts << QStringLiteral("%1(%2%3):%4")
                     .arg(group.name, rawValue(group.color), group.isCollapsed ? QStringLiteral(",collapsed") : QString(),
                          group.folders.join(QLatin1Char(',')));
    }
    return parts.join(QStringLiteral(" | "));
}

/// "url=color url …", the entries in order.
QString describe(const QList<PinnedTabsStore::Entry> &entries)
{
    QStringList parts;
    for (const PinnedTabsStore::Entry &entry : entries)
        parts << entry.urlString + (entry.colorRaw ? QLatin1Char('=') + *entry.colorRaw : QString());
    return parts.join(QLatin1Char(' '));
}

TabGroup group(const char *name, Color color, const QStringList &folders)
{
    return TabGroup{QUuid::createUuid(), QString::fromUtf8(name), color, false, folders};
}

QUuid idOf(const TabGroupStore &store, const char *name)
{
    for (const TabGroup &g : store.groups()) {
        if (g.name == QString::fromUtf8(name))
            return g.id;
    }
    return {};
}

QUrl file(const char *path)
{
    return QUrl(QString::fromUtf8(path));
}

// ---- Reading the groups ------------------------------------------------------------------------

TEST(TabRecordStoresTest, StoredGroupsReadAllOrNothing)
{
    const QUuid work = QUuid::fromString(QStringLiteral("6f1c3a52-9b0e-4d7a-8c21-5e4f3b2a1d09"));
    const QUuid docs = QUuid::fromString(QStringLiteral("0b7e5d3c-2a19-4f86-b4c1-9d8e7f6a5b40"));
    const TabGroup workGroup{work, QStringLiteral("Work"), Color::purple, true,
                             {QStringLiteral("/home/a/Work"), QStringLiteral("sftp://h/srv/")}};
    const TabGroup docsGroup{docs, QString(), Color::gray, false, {QStringLiteral("/home/a/Docs")}};
    struct Case {
        const char *fixture;
        bool storedAsString; ///< the bytes stored as a string value instead of data
        QList<TabGroup> expected;
    };
    const Case cases[] = {
        {"valid.json", false, {workGroup, docsGroup}},
        {"lower-case-id.json", false, {workGroup}},
        {"extra-key.json", false, {workGroup}},
        {"empty.json", false, {}},
        {"teal.json", false, {}},
        {"no-isCollapsed.json", false, {}},
        {"wrong-type.json", false, {}},
        {"id-not-uuid.json", false, {}},
        {"top-level-object.json", false, {}},
        {"not-json.json", false, {}},
        {"valid.json", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.storedAsString ? " as a string" : ""));
        CountingDefaultsStore defaults;
        const QByteArray bytes = fixture(QString::fromUtf8(c.fixture));
        if (c.storedAsString)
            defaults.setString(kGroupsKey, QString::fromUtf8(bytes));
        else
            defaults.setData(kGroupsKey, bytes);
        defaults.written.clear();

        const TabGroupStore store(&defaults);
        EXPECT_EQ(describe(store.groups()), describe(c.expected));
        EXPECT_EQ(store.groups(), c.expected);
        qsizetype keys = 0;
        for (const TabGroup &g : c.expected)
            keys += g.folders.size();
        EXPECT_EQ(store.owners().size(), keys);
        EXPECT_TRUE(defaults.written.isEmpty()) << "nothing is written at start-up";
    }
}

TEST(TabRecordStoresTest, NothingStoredOrAnEmptyListWritesNothingAtStartUp)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty array" : "no value");
        CountingDefaultsStore defaults;
        if (empty) {
            defaults.setData(kGroupsKey, "[]");
            defaults.setData(kPinsKey, "[]");
        }
        defaults.written.clear();
        const TabGroupStore groups(&defaults);
        const PinnedTabsStore pins(&defaults);
        EXPECT_TRUE(groups.groups().isEmpty());
        EXPECT_TRUE(groups.owners().isEmpty());
        EXPECT_TRUE(pins.entries().isEmpty());
        EXPECT_EQ(defaults.written, QStringList());
    }
}

// ---- A value that does not read is kept aside --------------------------------------------------

TEST(TabRecordStoresTest, UnreadableGroupsAreKeptAsideBeforeTheFirstWrite)
{
    const QString aside = kGroupsKey + QStringLiteral(".unreadable");
    for (const char *name : {"teal.json", "not-json.json", "top-level-object.json"}) {
        SCOPED_TRACE(name);
        platform::MemoryDefaultsStore defaults;
        const QByteArray old = fixture(QString::fromUtf8(name));
        defaults.setData(kGroupsKey, old);
        TabGroupStore store(&defaults);
        ASSERT_TRUE(store.groups().isEmpty());
        EXPECT_FALSE(defaults.contains(aside)) << "reading keeps the value where it is";

        // What creating a group from a tab does: an empty group, then its first folder.
        const TabGroup fresh = group("New", Color::blue, {});
        store.setGroups({fresh});
        store.assign(platform::fileUrl(QStringLiteral("/home/a/New")), fresh.id);

        const std::optional<QList<TabGroup>> stored = storedRecord::decode<QList<TabGroup>>(defaults.dataValue(kGroupsKey).value_or(""));
        ASSERT_TRUE(stored);
        EXPECT_EQ(describe(*stored), QStringLiteral("New(blue):/home/a/New"));
        EXPECT_EQ(defaults.dataValue(aside), old) << "the old bytes, byte for byte";

        // Once set aside, later writes leave the kept copy alone.
        store.unassign(platform::fileUrl(QStringLiteral("/home/a/New")));
        EXPECT_EQ(defaults.dataValue(aside), old);
        EXPECT_EQ(defaults.dataValue(kGroupsKey), QByteArray("[]"));
    }
}

TEST(TabRecordStoresTest, UnreadablePinsStayUntilThePinThenAreKeptAside)
{
    const QString aside = kPinsKey + QStringLiteral(".unreadable");
    const QByteArray old = R"([{"urlString":"file:///t/a","colorRaw":"red"},{"colorRaw":"blue"}])";
    platform::MemoryDefaultsStore defaults;
    defaults.setData(kPinsKey, old);
    PinnedTabsStore store(&defaults);
    EXPECT_TRUE(store.entries().isEmpty()) << "one entry without a URL: no pins at all";

    store.setColor(Color::green, file("file:///t/a"));
    EXPECT_EQ(defaults.dataValue(kPinsKey), old) << "a recolour finds no entry and writes nothing";
    EXPECT_FALSE(defaults.contains(aside));

    store.pin(file("file:///t/b"), std::nullopt);
    EXPECT_EQ(defaults.dataValue(kPinsKey), QByteArray(R"([{"urlString":"file:///t/b"}])"));
    EXPECT_EQ(defaults.dataValue(aside), old);
}

// ---- Writing ---------------------------------------------------------------------------------

TEST(TabRecordStoresTest, GroupsAndPinsAreWrittenWithExactlyTheirKeys)
{
    platform::MemoryDefaultsStore defaults;
    TabGroupStore groups(&defaults);
    // Lower-case hex digits in, so that the upper-casing shows.
    const QUuid id = QUuid::fromString(QStringLiteral("{a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d}"));
    groups.setGroups({TabGroup{id, QStringLiteral("Ünï"), Color::orange, true, {QStringLiteral("/x"), QStringLiteral("sftp://h/y/")}}});

    const QByteArray groupBytes = defaults.dataValue(kGroupsKey).value_or("");
    EXPECT_FALSE(groupBytes.contains('\n')) << "compact";
    const QJsonDocument groupDocument = QJsonDocument::fromJson(groupBytes);
    ASSERT_TRUE(groupDocument.isArray());
    ASSERT_EQ(groupDocument.array().size(), 1);
    const QJsonObject stored = groupDocument.array().at(0).toObject();
    EXPECT_EQ(stored.keys(), (QStringList{QStringLiteral("color"), QStringLiteral("folders"), QStringLiteral("id"),
                                          QStringLiteral("isCollapsed"), QStringLiteral("name")}));
    EXPECT_EQ(stored.value(QStringLiteral("id")).toString(), QStringLiteral("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D"));
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), QStringLiteral("Ünï"));
    EXPECT_EQ(stored.value(QStringLiteral("color")).toString(), QStringLiteral("orange"));
    EXPECT_EQ(stored.value(QStringLiteral("isCollapsed")), QJsonValue(true));
    EXPECT_EQ(stored.value(QStringLiteral("folders")).toArray(), (QJsonArray{QStringLiteral("/x"), QStringLiteral("sftp://h/y/")}));
    EXPECT_EQ(TabGroupStore(&defaults).groups(), groups.groups()) << "a new store reads back what was written";

    PinnedTabsStore pins(&defaults);
    pins.pin(file("file:///t/plain"), std::nullopt);
    pins.pin(file("file:///t/red"), Color::red);
    const QJsonDocument pinDocument = QJsonDocument::fromJson(defaults.dataValue(kPinsKey).value_or(""));
    ASSERT_TRUE(pinDocument.isArray());
    const QJsonArray entries = pinDocument.array();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).toObject(), (QJsonObject{{QStringLiteral("urlString"), QStringLiteral("file:///t/plain")}}))
        << "no colour: no colorRaw key, not a null";
    EXPECT_EQ(entries.at(1).toObject(), (QJsonObject{{QStringLiteral("urlString"), QStringLiteral("file:///t/red")},
                                                     {QStringLiteral("colorRaw"), QStringLiteral("red")}}));
    EXPECT_EQ(PinnedTabsStore(&defaults).entries(), pins.entries());
}

// ---- What each operation writes ----------------------------------------------------------------

struct StoreCase {
    const char *name;
    QList<TabGroup> groups; ///< stored before the stores are made
    QList<PinnedTabsStore::Entry> pins;
    std::function<void(TabGroupStore &, PinnedTabsStore &)> operation;
    const char *expectedGroups;
    const char *expectedPins;
    int groupWrites;
    int pinWrites;
    int signals; ///< of both stores together
};

TEST(TabRecordStoresTest, EachOperationWritesWhatItChanged)
{
    const QStringList ab{QStringLiteral("/t/a"), QStringLiteral("/t/b")};
    const StoreCase cases[] = {
        {"an equal assignment", {group("A", Color::red, ab)}, {},
         [](TabGroupStore &g, PinnedTabsStore &) { g.setGroups(QList<TabGroup>(g.groups())); },
         "A(red):/t/a,/t/b", "", 0, 0, 0},
        {"re-assigning a folder the group holds moves it to the end", {group("A", Color::red, ab)}, {},
         [](TabGroupStore &g, PinnedTabsStore &) { g.assign(file("file:///t/a"), idOf(g, "A")); },
         "A(red):/t/b,/t/a", "", 1, 0, 1},
        {"a key two groups share: the earlier owns it, both lose it",
         {group("A", Color::red, {QStringLiteral("/t/s"), QStringLiteral("/t/a")}),
          group("B", Color::blue, {QStringLiteral("/t/b"), QStringLiteral("/t/s")})}, {},
         [](TabGroupStore &g, PinnedTabsStore &) {
             EXPECT_EQ(g.group(file("file:///t/s"))->name, QStringLiteral("A"));
             g.assign(file("file:///t/s"), idOf(g, "B"));
             EXPECT_EQ(g.group(file("file:///t/s"))->name, QStringLiteral("B"));
         },
         "A(red):/t/a | B(blue):/t/b,/t/s", "", 1, 0, 1},
        {"moving a group's only folder away deletes the group",
         {group("A", Color::red, {QStringLiteral("/t/a")}), group("B", Color::blue, {QStringLiteral("/t/b")})}, {},
         [](TabGroupStore &g, PinnedTabsStore &) {
             g.assign(file("file:///t/a"), idOf(g, "B"));
             EXPECT_EQ(g.owners().value(QStringLiteral("/t/b")), 0) << "indexes shift";
         },
         "B(blue):/t/b,/t/a", "", 1, 0, 1},
        {"a trailing slash and a dot segment give one file key", {group("A", Color::red, {QStringLiteral("/t/x")})}, {},
         [](TabGroupStore &g, PinnedTabsStore &) {
             g.assign(file("file:///home/a/Docs/"), idOf(g, "A"));
             g.assign(file("file:///home/a/./Docs"), idOf(g, "A")); // the same key, already last
         },
         "A(red):/t/x,/home/a/Docs", "", 1, 0, 1},
        {"a server folder with and without its slash is two keys", {group("A", Color::red, {QStringLiteral("/t/x")})}, {},
         [](TabGroupStore &g, PinnedTabsStore &) {
             g.assign(file("sftp://h/Docs"), idOf(g, "A"));
             g.assign(file("sftp://h/Docs/"), idOf(g, "A"));
         },
         "A(red):/t/x,sftp://h/Docs,sftp://h/Docs/", "", 2, 0, 2},
        {"unassigning a folder no group holds", {group("A", Color::red, ab)}, {},
         [](TabGroupStore &g, PinnedTabsStore &) { g.unassign(file("file:///t/c")); },
         "A(red):/t/a,/t/b", "", 0, 0, 0},
        {"two pins of one folder keep one entry with the last colour", {}, {},
         [](TabGroupStore &, PinnedTabsStore &p) {
             p.pin(file("file:///t/a/"), Color::red);
             p.pin(file("file:///t/./a"), Color::green);
         },
         "", "file:///t/a=green", 0, 2, 2},
        {"pinning again with the same colour still writes", {}, {{QStringLiteral("file:///t/a"), QStringLiteral("red")}},
         [](TabGroupStore &, PinnedTabsStore &p) { p.pin(file("file:///t/a"), Color::red); },
         "", "file:///t/a=red", 0, 1, 0},
        {"an unpin of a missing entry writes the list unchanged", {}, {{QStringLiteral("file:///t/a"), std::nullopt}},
         [](TabGroupStore &, PinnedTabsStore &p) { p.unpin(file("file:///t/b")); },
         "", "file:///t/a", 0, 1, 0},
        {"an unpin removes the entry", {}, {{QStringLiteral("file:///t/a"), std::nullopt}, {QStringLiteral("file:///t/b"), std::nullopt}},
         [](TabGroupStore &, PinnedTabsStore &p) { p.unpin(file("file:///t/a/")); },
         "", "file:///t/b", 0, 1, 1},
        {"a recolour of a missing entry writes nothing", {}, {{QStringLiteral("file:///t/a"), std::nullopt}},
         [](TabGroupStore &, PinnedTabsStore &p) { p.setColor(Color::blue, file("file:///t/b")); },
         "", "file:///t/a", 0, 0, 0},
        {"a recolour to no colour drops colorRaw", {}, {{QStringLiteral("file:///t/a"), QStringLiteral("red")}},
         [](TabGroupStore &, PinnedTabsStore &p) { p.setColor(std::nullopt, file("file:///t/a")); },
         "", "file:///t/a", 0, 1, 1},
        {"setting the entries from outside writes nothing", {}, {},
         [](TabGroupStore &, PinnedTabsStore &p) { p.setEntries({{QStringLiteral("file:///t/a"), std::nullopt}}); },
         "", "file:///t/a", 0, 0, 1},
    };
    for (const StoreCase &c : cases) {
        SCOPED_TRACE(c.name);
        CountingDefaultsStore defaults;
        if (!c.groups.isEmpty())
            defaults.setData(kGroupsKey, encodeJson(c.groups));
        if (!c.pins.isEmpty())
            defaults.setData(kPinsKey, encodeJson(c.pins));
        TabGroupStore groups(&defaults);
        PinnedTabsStore pins(&defaults);
        ASSERT_EQ(groups.groups(), c.groups);
        ASSERT_EQ(pins.entries(), c.pins);
        QSignalSpy groupSignals(&groups, &TabGroupStore::groupsChanged);
        QSignalSpy pinSignals(&pins, &PinnedTabsStore::entriesChanged);
        defaults.written.clear();

        c.operation(groups, pins);

        EXPECT_EQ(describe(groups.groups()), QString::fromUtf8(c.expectedGroups));
        EXPECT_EQ(describe(pins.entries()), QString::fromUtf8(c.expectedPins));
        EXPECT_EQ(defaults.writesOf(kGroupsKey), c.groupWrites);
        EXPECT_EQ(defaults.writesOf(kPinsKey), c.pinWrites);
        EXPECT_EQ(defaults.written.size(), c.groupWrites + c.pinWrites) << "no other key is written";
        EXPECT_EQ(groupSignals.size() + pinSignals.size(), c.signals);
        // What is stored is what the stores hold.
        if (c.groupWrites > 0) {
            EXPECT_EQ(describe(TabGroupStore(&defaults).groups()), QString::fromUtf8(c.expectedGroups));
        }
        if (c.pinWrites > 0) {
            EXPECT_EQ(describe(PinnedTabsStore(&defaults).entries()), QString::fromUtf8(c.expectedPins));
        }
    }
}

TEST(TabRecordStoresTest, TheSuggestedColourIsTheFirstFreeOfBlueGreenPurpleOrangeRedYellowGray)
{
    struct Case {
        const char *name;
        QList<Color> used;
        Color expected;
    };
    const Case cases[] = {
        {"no groups", {}, Color::blue},
        {"blue and green", {Color::green, Color::blue}, Color::purple},
        {"all but gray, twice over", {Color::blue, Color::green, Color::purple, Color::orange, Color::red, Color::yellow, Color::blue},
         Color::gray},
        {"all seven", {Color::gray, Color::yellow, Color::red, Color::orange, Color::purple, Color::green, Color::blue}, Color::blue},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<TabGroup> groups;
        for (const Color color : c.used)
            groups << group("g", color, {QStringLiteral("/x")});
        EXPECT_EQ(TabGroups::suggestedColor(groups), c.expected);
    }
}

TEST(TabRecordStoresTest, StoresWithoutASettingsStoreKeepEverythingInMemory)
{
    platform::MemoryDefaultsStore process;
    platform::DefaultsStore::setShared(&process);
    TabGroupStore groups;
    PinnedTabsStore pins;
    const TabGroup g = group("A", Color::red, {QStringLiteral("/t/a")});
    groups.setGroups({g});
    pins.pin(file("file:///t/a"), Color::red);
    EXPECT_EQ(groups.groups().size(), 1);
    EXPECT_EQ(pins.entries().size(), 1);
    EXPECT_TRUE(process.keys().isEmpty()) << "not even the process's store is written";

    // shared() follows the process's store, reading it once.
    process.setData(kGroupsKey, encodeJson(QList<TabGroup>{g}));
    EXPECT_EQ(TabGroupStore::shared().groups(), QList<TabGroup>{g});
    EXPECT_EQ(&TabGroupStore::shared(), &TabGroupStore::shared());
    process.setData(kGroupsKey, "[]");
    EXPECT_EQ(TabGroupStore::shared().groups(), QList<TabGroup>{g}) << "read once";
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf::test
