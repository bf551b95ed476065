// The saved workspaces: their stored text, loading, keeping an unreadable list aside.

#include "workspaces/WorkspaceContents.h"
#include "workspaces/WorkspacesService.h"

#include "platform/DefaultsStore.h"
#include "support/TestSupport.h"
#include "WorkspacesFixture.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace wf;
using Workspace = WorkspacesService::Workspace;

using test::WorkspacesStore;

// Two records frame the format: the first holds only what plain() sets, the second fills many
// optional fields but leaves secondaryURL unset, to show that an unset field gets no key.
TEST_F(WorkspacesStore, SavedTextIsCompactAndWritesOnlyPresentFields)
{
    Workspace bare = plain(QStringLiteral("A"));
    Workspace full = plain(QStringLiteral("B"));
    full.color = WorkspaceColor::teal;
    full.symbol = WorkspaceSymbol::briefcase;
    full.activeIndex = 1;
    full.paneLayout = QStringLiteral("row.2");
    full.paneURLs = QStringList{QStringLiteral("file:///tmp/c")};
    full.viewMode = QStringLiteral("list");
    full.sortAscending = false;
    full.favorites = QStringList{};
    full.previewWidth = 320.5;
    full.autoSync = true;
    auto &service = WorkspacesService::shared();
    service.setWorkspaces({bare, full});
    // setWorkspaces() only replaces the list in memory; the store sees nothing until save().
    service.save();

    const QByteArray text = storedBytes();
    // Qt writes the keys of a JSON object in sorted order, so this comparison also requires the
    // saved keys to be sorted, not just the text to be compact.
    EXPECT_EQ(text, QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact)); // no spaces or breaks between tokens
    EXPECT_FALSE(text.contains('\n'));
    const QJsonArray array = QJsonDocument::fromJson(text).array();
    ASSERT_EQ(array.size(), 2);
    QStringList bareKeys = array.at(0).toObject().keys();
    bareKeys.sort();
    // Colour, symbol, active index and automatic saving are written even at their defaults.
    // Optional fields such as the dates and the layout are left out altogether.
    EXPECT_EQ(bareKeys, (QStringList{"activeIndex", "autoSync", "color", "id", "name", "symbol", "urls"}));
    const QJsonObject fullObject = array.at(1).toObject();
    EXPECT_EQ(fullObject.value("color").toString(), "teal");
    EXPECT_EQ(fullObject.value("symbol").toString(), "briefcase");
    EXPECT_TRUE(fullObject.value("favorites").isArray()); // an empty list is not the same as none
    // A stored false is a choice of its own and must not be dropped as if it were unset.
    EXPECT_EQ(fullObject.value("sortAscending"), QJsonValue(false));
    // 320.5 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(fullObject.value("previewWidth").toDouble(), 320.5);
    EXPECT_FALSE(fullObject.contains("secondaryURL"));
}

// Dates are stored as seconds since the start of 2001 in UTC, which is 978,307,200 seconds after
// the Unix epoch. Milliseconds become the fraction.
TEST_F(WorkspacesStore, DatesAreNumbersAndSurviveARoundTrip)
{
    Workspace w = plain(QStringLiteral("D"));
    w.lastUsed = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    w.savedAt = QDateTime::fromMSecsSinceEpoch(978'307'200'000, Qt::UTC); // the reference date itself
    auto &service = WorkspacesService::shared();
    service.setWorkspaces({w});
    service.save();
    const QJsonObject object = QJsonDocument::fromJson(storedBytes()).array().at(0).toObject();
    ASSERT_TRUE(object.value("lastUsed").isDouble());
    // 1,700,000,000.123 - 978,307,200 gives 721,692,800.123.
    EXPECT_DOUBLE_EQ(object.value("lastUsed").toDouble(), 1'700'000'000.123 - 978'307'200.0);
    // The reference date is stored as 0. That is a real date, so neither writing nor reading may
    // take zero for "no date"; the load below checks the way back.
    EXPECT_EQ(object.value("savedAt"), QJsonValue(0));

    service.load();
    ASSERT_EQ(service.workspaces().size(), 1);
    // The fraction .123 has no exact binary form, so this equality needs the loaded value to land
    // on the same whole millisecond again.
    EXPECT_EQ(service.workspaces().first().lastUsed, w.lastUsed);
    EXPECT_EQ(service.workspaces().first().savedAt, w.savedAt);
}

// Damage is contained at the smallest level. A wrong optional field falls back to its default, an
// object without a usable id or urls is dropped alone, and only text that is no JSON array makes
// the whole list unreadable. decode() needs no store, so this test uses no fixture.
TEST(WorkspacesDecoding, ReadsDefaultsForWhatIsMissingOrUnknown)
{
    struct Case {
        const char *name;
        const char *text;
        // When false, the expected values after it are only fillers and are not compared.
        bool readable;
        WorkspaceColor color;
        WorkspaceSymbol symbol;
        qint64 activeIndex;
        bool autoSync;
    };
    const Case cases[] = {
        {"only required keys", R"([{"id":"a","name":"n","urls":[]}])", true, WorkspaceColor::blue,
         WorkspaceSymbol::stack, 0, false},
        {"retired colour and symbol", R"([{"id":"a","name":"n","urls":[],"color":"mauve","symbol":"rocket"}])", true,
         WorkspaceColor::blue, WorkspaceSymbol::stack, 0, false},
        {"no colour", R"([{"id":"a","name":"n","urls":[],"color":"none","symbol":"book","activeIndex":2,"autoSync":true}])",
         true, WorkspaceColor::none, WorkspaceSymbol::book, 2, true},
        {"wrong types read as defaults", R"([{"id":"a","name":"n","urls":[],"activeIndex":"2","autoSync":1,"paneURLs":7}])",
         true, WorkspaceColor::blue, WorkspaceSymbol::stack, 0, false},
        {"one object lacks urls", R"([{"id":"a","name":"n","urls":[]},{"id":"b","name":"m"}])", true,
         WorkspaceColor::blue, WorkspaceSymbol::stack, 0, false},
        {"id of the wrong type", R"([{"id":1,"name":"n","urls":[]},{"id":"a","name":"n","urls":[]}])", true,
         WorkspaceColor::blue, WorkspaceSymbol::stack, 0, false},
        {"not an array", R"({"id":"a","name":"n","urls":[]})", false, {}, {}, 0, false},
        {"not JSON", "[{", false, {}, {}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QList<Workspace>> list = WorkspacesService::decode(c.text);
        ASSERT_EQ(list.has_value(), c.readable);
        if (!c.readable)
            continue;
        // The readable cases all leave exactly one record. Where the text holds two objects, one
        // of them is faulty and must be dropped without taking its neighbour along.
        ASSERT_EQ(list->size(), 1);
        const Workspace &w = list->first();
        // A missing or unknown colour becomes blue, while the stored word "none" is a valid choice
        // and stays none.
        EXPECT_EQ(w.color, c.color);
        EXPECT_EQ(w.symbol, c.symbol);
        // No conversion between types: the text "2" is not read as the number 2, nor the number 1
        // as true.
        EXPECT_EQ(w.activeIndex, c.activeIndex);
        EXPECT_EQ(w.autoSync, c.autoSync);
        // The case with "paneURLs":7 must come out as no list at all, not as an empty one.
        EXPECT_FALSE(w.paneURLs.has_value());
        EXPECT_FALSE(w.viewMode.has_value());
    }
}

TEST_F(WorkspacesStore, MarkUsedStampsAndSavesOnlyAKnownWorkspace)
{
    auto &service = WorkspacesService::shared();
    service.setWorkspaces({plain(QStringLiteral("A")), plain(QStringLiteral("B"))});
    service.markUsed(QStringLiteral("missing"));
    // Setting the list writes nothing, so a key in the store at this point could only come from
    // the unknown id.
    EXPECT_FALSE(m_store->contains(QString::fromLatin1(WorkspacesService::kDefaultsKey)));

    // One millisecond of slack, so a stamp taken within the same millisecond cannot appear older
    // than the start.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    service.markUsed(QStringLiteral("B"));
    ASSERT_TRUE(service.workspace(QStringLiteral("B"))->lastUsed.has_value());
    EXPECT_GE(*service.workspace(QStringLiteral("B"))->lastUsed, before);
    EXPECT_FALSE(service.workspace(QStringLiteral("A"))->lastUsed.has_value());
    // No save() is called here: markUsed() stores the whole list itself, with both records in
    // their old order.
    const QJsonArray stored = QJsonDocument::fromJson(storedBytes()).array();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.at(1).toObject().contains("lastUsed"));
}

TEST(WorkspaceDrift, ComparesTabsLayoutPanesAndAKeptView)
{
    const QString a = QStringLiteral("file:///tmp/a"), b = QStringLiteral("file:///tmp/b"), c = QStringLiteral("file:///tmp/c");
    auto saved = [&](auto change) {
        Workspace w;
        w.id = QStringLiteral("W");
        w.name = QStringLiteral("W");
        w.urls = {a, b};
        change(w);
        return w;
    };
    // Starts with the same two tabs as the saved record and a single pane, so an unchanged pair
    // has no drift; each case then states only what differs.
    auto window = [&](auto change) {
        WorkspaceContents contents;
        contents.urls = {a, b};
        contents.paneLayout = QStringLiteral("single");
        change(contents);
        return contents;
    };
    struct Case {
        const char *name;
        Workspace workspace;
        WorkspaceContents contents;
        // A set of bits: 1 for the tabs, 2 for the layout, 4 for the pane folders, 8 for the view
        // and sorting. A changed layout hides the pane folders: row.2 to stack.2 with another
        // folder gives 2, not 6.
        int drift;
    };
    // Some cases rest on rules that are easy to miss. A window without unpinned tabs has no drift,
    // whatever its layout. A record with only secondaryURL counts as row.2 with that folder. The
    // view is compared only if the record keeps one, and then a missing sort direction differs
    // from an ascending one, giving 8. Sidebar and preview never count. An é written as one
    // character equals e followed by a combining accent.
    const Case cases[] = {
        {"no unpinned tabs", saved([](Workspace &) {}),
         window([](WorkspaceContents &w) { w.urls.clear(); w.paneLayout = "row.2"; }), 0},
        {"tabs reordered", saved([](Workspace &) {}), window([&](WorkspaceContents &w) { w.urls = {b, a}; }), 1},
        {"old second folder, same two panes", saved([&](Workspace &w) { w.secondaryURL = c; }),
         window([&](WorkspaceContents &w) { w.paneLayout = "row.2"; w.paneURLs = {c}; w.secondaryURL = c; }), 0},
        {"old second folder, panes stacked", saved([&](Workspace &w) { w.secondaryURL = c; }),
         window([&](WorkspaceContents &w) { w.paneLayout = "stack.2"; w.paneURLs = {c}; }), 2},
        {"layout and pane folder changed", saved([&](Workspace &w) { w.paneLayout = "row.2"; w.paneURLs = QStringList{c}; }),
         window([&](WorkspaceContents &w) { w.paneLayout = "stack.2"; w.paneURLs = {a}; }), 2},
        {"pane folder changed", saved([&](Workspace &w) { w.paneLayout = "row.2"; w.paneURLs = QStringList{c}; }),
         window([&](WorkspaceContents &w) { w.paneLayout = "row.2"; w.paneURLs = {a}; }), 4},
        {"fewer saved pane folders", saved([&](Workspace &w) { w.paneLayout = "row.3"; w.paneURLs = QStringList{c}; }),
         window([&](WorkspaceContents &w) { w.paneLayout = "row.3"; w.paneURLs = {c, a}; }), 4},
        {"no kept view", saved([](Workspace &) {}),
         window([](WorkspaceContents &w) { w.viewMode = "grid"; w.sortKey = "size"; w.sortAscending = false; }), 0},
        {"list by name with no saved direction", saved([](Workspace &w) { w.viewMode = "list"; w.sortKey = "name"; }),
         window([](WorkspaceContents &w) { w.viewMode = "list"; w.sortKey = "name"; w.sortAscending = true; }), 8},
        {"sidebar and preview only", saved([](Workspace &w) { w.sectionOrder = QStringList{"places"}; w.previewWidth = 300; }),
         window([](WorkspaceContents &w) { w.sectionOrder = {"tags"}; w.previewWidth = 500; w.showsPreview = true; }), 0},
        {"canonically equal names", saved([](Workspace &w) { w.urls = {QString::fromUtf8("file:///tmp/caf\xC3\xA9")}; }),
         window([](WorkspaceContents &w) { w.urls = {QString::fromUtf8("file:///tmp/cafe\xCC\x81")}; }), 0},
    };
    // Inside this loop c is the case and hides the folder string c from above.
    for (const Case &c : cases)
        EXPECT_EQ(c.contents.drift(c.workspace), c.drift) << c.name;
}
