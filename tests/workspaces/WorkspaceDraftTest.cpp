// The editor's copy of a workspace: made from a record, written back into one, and what it
// derives (name, outline, pane texts, view summary).

#include "workspaces/WorkspaceDraft.h"

#include "platform/Paths.h"
#include "window/PinnedTabsStore.h"
#include "WorkspacesFixture.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace wf;
using test::WorkspacesStore;
using Workspace = WorkspacesService::Workspace;
using View = WorkspaceDraft::View;

namespace {

QUrl folder(const char *path)
{
    return platform::fileUrl(QString::fromUtf8(path));
}

// kA, kB and kC are the tabs of every record made below, with kA as the home folder. kP is never a
// tab, so finding it in a pane field proves that it came from the pane data.
const QUrl kA = folder("/srv/a"), kB = folder("/srv/b"), kC = folder("/srv/c"), kP = folder("/srv/p");

/// The active tab's view the editor hands over.
const View kPaneView{ViewMode::columns, SortKey::kind, false, SortKey::size, false};

// Starts from three tabs and runs change last, so a case can override any field, the tabs
// included. With no function given, the plain record comes back with its layout and view fields
// untouched.
Workspace record(const std::function<void(Workspace &)> &change = {})
{
    Workspace w;
    w.id = QStringLiteral("W");
    w.name = QStringLiteral("Work");
    w.urls = {savedLocationString(kA), savedLocationString(kB), savedLocationString(kC)};
    if (change)
        change(w);
    return w;
}

} // namespace

// Each case goes through the same round: read a draft from the record, edit it, check it, write it
// back with apply and check the result. Some values must change on the way, such as an index or
// layout that does not fit, so a case states both the draft and the saved side where they differ.
TEST(WorkspaceDrafts, ReadARecordAndWriteItBack)
{
    // Takes several QChar units but has to count as one character. With 79 letters before it, it
    // is the 80th: the saved name keeps it whole and drops the "tail" behind it, which a cut by
    // units would not do.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString a = savedLocationString(kA), p = savedLocationString(kP);
    // An empty function skips its step. checkDraft runs after edit, so it sees the edited draft
    // and not the one first read.
    struct Case {
        const char *name;
        Workspace stored;
        std::function<void(WorkspaceDraft &)> edit; ///< what the person changed in the editor
        std::function<void(const WorkspaceDraft &)> checkDraft;
        std::function<void(const Workspace &)> checkSaved;
    };
    const Case cases[] = {
        {"a name ending in a blank", record(), [](WorkspaceDraft &d) { d.name = QStringLiteral("Client "); },
         [](const WorkspaceDraft &d) { EXPECT_EQ(d.name, "Client "); },
         [](const Workspace &w) { EXPECT_EQ(w.name, "Client"); }},
        {"a name of 100 characters", record(), [](WorkspaceDraft &d) { d.name = QString(100, QLatin1Char('n')); }, {},
         [](const Workspace &w) { EXPECT_EQ(w.name, QString(80, QLatin1Char('n'))); }},
        {"a family at the 80th character", record(),
         [&](WorkspaceDraft &d) { d.name = QString(79, QLatin1Char('x')) + family + QStringLiteral("tail"); }, {},
         [&](const Workspace &w) { EXPECT_EQ(w.name, QString(79, QLatin1Char('x')) + family); }},
        {"an active index past the tabs", record([](Workspace &w) { w.activeIndex = 7; }), {},
         [](const WorkspaceDraft &d) { EXPECT_EQ(d.activeIndex, 7) << "kept as stored"; },
         [](const Workspace &w) { EXPECT_EQ(w.activeIndex, 2); }},
        {"no tabs", record([](Workspace &w) { w.activeIndex = 3; }), [](WorkspaceDraft &d) { d.tabs.clear(); }, {},
         [](const Workspace &w) {
             // The draft still holds index 3 from the record when its tabs are cleared. Writing
             // brings it to 0, the value for an empty list, just as 7 with three tabs became 2,
             // the last tab.
             EXPECT_TRUE(w.urls.isEmpty());
             EXPECT_EQ(w.activeIndex, 0);
         }},
        {"three panes with one nil entry",
         record([&](Workspace &w) { w.paneLayout = "row.3"; w.paneURLs = QStringList{"", p}; }), {},
         [](const WorkspaceDraft &d) {
             // The list covers the panes after the first, so three panes have two entries. An
             // empty text reads as no folder and keeps its place, which leaves kP with the third
             // pane.
             EXPECT_EQ(d.layout, PaneLayout::row3);
             EXPECT_EQ(d.paneFolders, (QList<std::optional<QUrl>>{std::nullopt, kP}));
         },
         [&](const Workspace &w) {
             EXPECT_EQ(w.paneURLs, (QStringList{a, p})) << "a pane without a folder stores the home folder";
             // The single second folder is written next to the list and repeats its first entry,
             // here the home folder that filled the gap.
             EXPECT_EQ(w.secondaryURL, a);
         }},
        {"three panes with nil entries and no tab", record([](Workspace &w) { w.paneLayout = "row.3"; }),
         [](WorkspaceDraft &d) {
             d.tabs.clear();
             d.paneFolders = {std::nullopt};
         },
         {},
         [](const Workspace &w) {
             // The draft holds one entry, but the layout has two further panes, so the written
             // list is filled up to two. Without a tab there is no home folder to fall back on,
             // and the texts stay empty.
             EXPECT_EQ(w.paneURLs, (QStringList{"", ""}));
             EXPECT_EQ(w.secondaryURL, "");
         }},
        {"one pane", record([&](Workspace &w) { w.paneURLs = QStringList{p}; w.secondaryURL = p; }),
         [](WorkspaceDraft &d) { d.layout = PaneLayout::single; }, {},
         [](const Workspace &w) {
             // The record's kP was read into the draft, yet one pane has no other folders to
             // store: the list is written empty. The second folder is unset, unlike the empty text
             // of the case above.
             EXPECT_EQ(w.paneLayout, "single");
             EXPECT_EQ(w.paneURLs, QStringList{});
             EXPECT_FALSE(w.secondaryURL);
         }},
        {"an unknown layout with an old second folder",
         record([&](Workspace &w) { w.paneLayout = "hexagon"; w.secondaryURL = p; }), {},
         [](const WorkspaceDraft &d) {
             // A layout name that does not read is replaced by what the other fields suggest. A
             // second folder means two panes side by side, and it becomes the first entry of the
             // pane folders.
             EXPECT_EQ(d.layout, PaneLayout::row2);
             EXPECT_EQ(d.paneFolders, QList<std::optional<QUrl>>{kP});
         },
         [&](const Workspace &w) {
             // The layout that was worked out is written back, so the unknown name does not
             // survive a save.
             EXPECT_EQ(w.paneLayout, "row.2");
             EXPECT_EQ(w.paneURLs, QStringList{p});
         }},
        {"an unknown layout alone", record([](Workspace &w) { w.paneLayout = "hexagon"; }), {},
         [](const WorkspaceDraft &d) {
             EXPECT_EQ(d.layout, PaneLayout::single);
             EXPECT_TRUE(d.paneFolders.isEmpty());
         },
         {}},
        {"a kept list view without a sort key", record([](Workspace &w) { w.viewMode = "list"; }), {},
         [](const WorkspaceDraft &d) {
             // A readable view mode is enough to make the view a kept one. The missing key comes
             // from kPaneView, but the missing order does not: it reads as ascending although the
             // pane sorts descending.
             EXPECT_TRUE(d.keepsView);
             EXPECT_EQ(d.viewMode, ViewMode::list);
             EXPECT_EQ(d.sortKey, SortKey::kind) << "the pane's own key";
             EXPECT_TRUE(d.sortAscending);
             EXPECT_FALSE(d.thenKey) << "a kept view has no second key unless stored";
             EXPECT_TRUE(d.thenAscending);
         },
         [](const Workspace &w) {
             EXPECT_EQ(w.viewMode, "list");
             EXPECT_EQ(w.sortKey, "kind");
             EXPECT_EQ(w.sortAscending, true);
         }},
        {"an unknown view mode", record([](Workspace &w) { w.viewMode = "cover"; w.sortKey = "size"; w.sortAscending = false; }),
         {},
         [](const WorkspaceDraft &d) {
             // One unreadable mode discards the whole stored view. The key shows it: the record
             // says size, the draft has the pane's kind. The second key also comes from the pane
             // here, unlike in a kept view.
             EXPECT_FALSE(d.keepsView);
             EXPECT_EQ(d.viewMode, ViewMode::columns) << "the pane's view";
             EXPECT_EQ(d.sortKey, SortKey::kind);
             EXPECT_FALSE(d.sortAscending);
             EXPECT_EQ(d.thenKey, SortKey::size);
         },
         [](const Workspace &w) {
             // A view that is not kept leaves all five fields unset, so the stored "cover", size
             // and order are removed by the save.
             EXPECT_FALSE(w.viewMode || w.sortKey || w.sortAscending || w.secondarySortKey || w.secondarySortAscending);
         }},
        {"a kept view with no second key and its order off", record(),
         [](WorkspaceDraft &d) {
             d.keepsView = true;
             d.viewMode = ViewMode::gallery;
             d.thenKey.reset();
             d.thenAscending = false;
         },
         {},
         [](const Workspace &w) {
             EXPECT_EQ(w.viewMode, "gallery");
             EXPECT_FALSE(w.secondarySortKey);
             EXPECT_FALSE(w.secondarySortAscending) << "no order without its key";
         }},
        {"a stored second key", record([](Workspace &w) {
             w.viewMode = "grid";
             w.secondarySortKey = "modified";
             w.secondarySortAscending = false;
         }),
         {},
         [](const WorkspaceDraft &d) {
             // A stored second key turns up in the draft together with its own order. Neither is
             // taken from the pane, which would give size.
             EXPECT_EQ(d.thenKey, SortKey::modified);
             EXPECT_FALSE(d.thenAscending);
         },
         [](const Workspace &w) {
             EXPECT_EQ(w.secondarySortKey, "modified");
             EXPECT_EQ(w.secondarySortAscending, false);
         }},
        {"a tab text that does not read", record([&](Workspace &w) { w.urls = {a, "", savedLocationString(kC)}; }), {},
         [](const WorkspaceDraft &d) { EXPECT_EQ(d.tabs, (QList<QUrl>{kA, kC})); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reads its record with the same pane view. Its values differ from what the
        // records store, so the checks can tell which of the two a field came from.
        WorkspaceDraft draft(c.stored, kPaneView);
        EXPECT_EQ(WorkspaceDraft(c.stored, kPaneView), draft);
        if (c.edit)
            c.edit(draft);
        if (c.checkDraft)
            c.checkDraft(draft);
        Workspace stored = c.stored;
        // Set after the draft was read, so the draft cannot know these values. They reach the
        // saved record only if apply starts from the record it is given, not from the one the
        // draft was made from.
        stored.favorites = QStringList{"f"};
        stored.hiddenServers = QStringList{"s"};
        stored.lastUsed = QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC);
        const Workspace saved = draft.apply(stored);
        EXPECT_EQ(saved.id, stored.id);
        EXPECT_EQ(saved.favorites, stored.favorites) << "what the draft does not hold stays";
        EXPECT_EQ(saved.hiddenServers, stored.hiddenServers);
        EXPECT_EQ(saved.lastUsed, stored.lastUsed);
        if (c.checkSaved)
            c.checkSaved(saved);
    }
}

TEST(WorkspaceDrafts, DeriveNamesSummariesAndOutlines)
{
    struct Case {
        const char *name;
        QList<QUrl> tabs;
        std::optional<QString> suggested;
    };
    const Case cases[] = {
        {"a local folder", {folder("/home/ann/Projects")}, QStringLiteral("Projects")},
        {"a server root", {QUrl("sftp://h/")}, QStringLiteral("h")},
        {"a server root with a user", {QUrl("sftp://bo@h:2222/")}, QStringLiteral("h")},
        {"a server folder", {QUrl("sftp://h/srv/Docs")}, QStringLiteral("Docs")},
        {"no tabs", {}, std::nullopt},
        {"a name of 90 characters", {platform::fileUrl(QStringLiteral("/srv/") + QString(90, QLatin1Char('d')))},
         QString(80, QLatin1Char('d'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceDraft draft;
        draft.tabs = c.tabs;
        EXPECT_EQ(draft.suggestedName(), c.suggested);
    }

    WorkspaceDraft draft;
    // A name counts once something is left beside blanks and line breaks; blanks around a letter
    // do no harm.
    EXPECT_FALSE(draft.hasName());
    draft.name = QStringLiteral(" \n ");
    EXPECT_FALSE(draft.hasName());
    draft.name = QStringLiteral(" x ");
    EXPECT_TRUE(draft.hasName());
    draft.viewMode = ViewMode::list;
    EXPECT_EQ(draft.viewSummary(), "List view, sorted by Name");

    draft.tabs = {kA, kB};
    draft.layout = PaneLayout::row2;
    draft.paneFolders = {kP, kC}; // the second is beyond the layout's panes
    // Two tabs in the first pane and kP in the second make three entries. kC stays in the draft's
    // list but appears neither in the outline nor in the pane texts, since two panes leave room
    // for one other folder.
    const WorkspaceOutline outline = draft.outline();
    EXPECT_EQ(outline.panes.size(), 2);
    EXPECT_EQ(outline.entries().size(), 3);
    EXPECT_EQ(outline.panes.at(1).first().url, kP);
    EXPECT_EQ(draft.paneURLStrings(), QStringList{savedLocationString(kP)});

    WorkspaceDraft other = draft;
    EXPECT_EQ(other, draft);
    other.name = QStringLiteral(" X ");
    EXPECT_NE(other, draft) << "names compare exactly";
    other = draft;
    // The second sort key takes part in the comparison even while the view is not kept.
    other.thenKey = SortKey::size;
    EXPECT_NE(other, draft);
}

TEST_F(WorkspacesStore, ANewWorkspaceFromADraftIsStoredWithoutNulls)
{
    WorkspaceDraft draft;
    draft.name = QStringLiteral("  Trip ");
    draft.color = WorkspaceColor::teal;
    // The blank in the first path has to arrive in the file as %20, and the second tab checks that
    // a server address with a user is stored unchanged.
    draft.tabs = {platform::fileUrl(QStringLiteral("/srv/trip photos")), QUrl("sftp://bo@h/srv/up")};
    draft.layout = PaneLayout::stack2;
    draft.autoSync = true;
    const Workspace made = draft.makeWorkspace();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(made.id).hasMatch()) << made.id.toStdString();
    // A new workspace has neither time yet; both fields must then be left out of the file, which
    // the count of nulls below checks.
    EXPECT_FALSE(made.lastUsed || made.savedAt);
    WorkspacesService::shared().add(made);

    // Walks through every value at every depth, so one unset field written as null anywhere would
    // raise the count.
    EXPECT_EQ(jq(QStringLiteral("[.. | select(. == null)] | length")), "0");
    EXPECT_EQ(jq(QStringLiteral(".[0] | [.name, .color, .symbol, .autoSync, .paneLayout]")),
              R"(["Trip","teal","stack",true,"stack.2"])");
    EXPECT_EQ(jq(QStringLiteral(".[0].urls")), R"(["file:///srv/trip%20photos","sftp://bo@h/srv/up"])");
    // The layout has one other pane and the draft names no folder for it, so the home folder is
    // stored there.
    EXPECT_EQ(jq(QStringLiteral(".[0].paneURLs")), R"(["file:///srv/trip%20photos"])");
    EXPECT_EQ(jq(QStringLiteral(".[0] | has(\"viewMode\")")), "false");
}
