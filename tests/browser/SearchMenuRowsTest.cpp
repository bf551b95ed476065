// The search menu over real panes: the rows of every page in each state (a folder, Home, a
// server, the Activity page), and what each row does to the pane's search, its page and the
// recent searches.

#include "SearchTestSupport.h"

#include "search/RecentSearches.h"
#include "window/SearchMenuModel.h"
#include "sidebar/SmartFoldersService.h"
#include "sidebar/StartPage.h"

#include <QtCore/QTranslator>

using namespace wf;
using namespace wf::test;

namespace {

using Page = SearchMenuModel::Page;
using Row = SearchMenuModel::Row;
using Action = SearchMenuModel::Action;
using Kind = SearchOptions::Kind;

const QUrl kActivity = local(QStringLiteral("/__wrenfold__/Activity"));

/// "id|section|title|detail|on" for each row.
QStringList describe(const QList<Row> &rows)
{
    QStringList lines;
    // A row that is off ends in a bare "|". Only the first row of a group carries a section, so an
    // empty second field means "same heading as above". Tag colours, tag dots and actions are not
    // part of the line and are checked separately.
    for (const Row &row : rows)
        lines << QStringList{row.id, row.section, row.title, row.detail, row.isOn ? QStringLiteral("on") : QString()}.join(u'|');
    return lines;
}

QStringList ids(const QList<Row> &rows)
{
    QStringList list;
    for (const Row &row : rows)
        list << row.id;
    return list;
}

class SearchMenuRows : public SearchTest
{
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        // The service is shared by the whole process, so saved folders would leak from one test
        // into the next. They are emptied both before and after each test.
        SmartFoldersService::shared().setFolders({});
    }
    void TearDown() override
    {
        SmartFoldersService::shared().setFolders({});
        SearchTest::TearDown();
    }

    QList<Row> rowsOf(SearchMenuModel &menu, SearchPane &pane, Page page)
    {
        // Opening again returns the menu to its root page, so a page left open by an earlier call
        // has no effect on this one.
        menu.open();
        // The page is opened by its action and not through a root row, so it can be listed even
        // when its filter is already set and the root page no longer offers it.
        if (page != Page::root)
            menu.perform(Action::opening(page), pane);
        return menu.rows(pane);
    }

    static SmartFolder saved(int i)
    {
        SmartFolder folder;
        folder.id = QStringLiteral("ID%1").arg(i);
        folder.name = QStringLiteral("Saved %1").arg(i);
        folder.query = QStringLiteral("q%1").arg(i);
        return folder;
    }
};

} // namespace

TEST_F(SearchMenuRows, EveryPageInEveryState)
{
    SearchMenuModel menu;
    SearchPane folder(local(tree.path()));
    EXPECT_EQ(describe(rowsOf(menu, folder, Page::root)),
              (QStringList{"filter.kind|Filters|Kind|Images, documents…|", "filter.modified||Modified|Today, 7 days…|",
                           "filter.size||Size|Larger than…|", "filter.tags||Tags||", "filter.location||Location|This folder & subfolders|"}))
        << "a blank query: no search rows";
    EXPECT_TRUE(menu.rows(folder)[3].showsTagDots);

    // The spaces around the word are dropped in the row titles, which quote “report”.
    folder.setSearchQuery(QStringLiteral("  report "));
    QList<Row> rows = rowsOf(menu, folder, Page::root);
    EXPECT_EQ(describe(rows.mid(0, 2)), (QStringList{"search.names|Search for “report”|Name contains “report”||on",
                                                     "search.contents||Content contains “report”|Alt+↩|"}));

    SearchPane home(StartPage::pageURL());
    SearchOptions all;
    all.kinds = {Kind::images};
    all.date = SearchOptions::DateFilter::week;
    all.size = SearchOptions::SizeFilter::large;
    home.setSearchOptions(all);
    // Kind, Modified and Size leave the root page once they have a value, and Home offers no
    // Location row.
    EXPECT_EQ(ids(rowsOf(menu, home, Page::root)), QStringList{"filter.tags"}) << "every filter set on Home: only Tags";

    // Eight recent searches and five saved ones: four and three, one "Recent" heading.
    for (int i = 0; i < 8; ++i)
        RecentSearches::record(QStringLiteral("r%1").arg(i), {}, QDateTime::currentDateTimeUtc().addSecs(i), defaults);
    // An entry with filters but no text. Its time is 60 seconds ahead, r7's only 7, so it is the
    // newest and comes first.
    SearchOptions imagesPdf;
    imagesPdf.kinds = {Kind::images};
    imagesPdf.extensions = {QStringLiteral("pdf")};
    RecentSearches::record(QString(), imagesPdf, QDateTime::currentDateTimeUtc().addSecs(60), defaults);
    QList<SmartFolder> folders;
    for (int i = 0; i < 5; ++i)
        folders << saved(i);
    SmartFoldersService::shared().setFolders(folders);
    rows = rowsOf(menu, folder, Page::root);
    // Skips the two search rows, present because the pane still holds "report", and the five
    // filter rows. The recents are not narrowed by the typed text: r7 is listed too.
    const QList<Row> recent = rows.mid(7);
    // The id joins the text, here empty, and the filter tokens with \x01. The literal is split
    // before "Format" because the F would otherwise be read as a further hex digit of the escape.
    EXPECT_EQ(describe(recent), (QStringList{"recent.\x01KindImages\x01" "Format.pdf|Recent|Images|.pdf|", "recent.r7||r7||",
                                             "recent.r6||r6||", "recent.r5||r5||", "saved.ID0||Saved 0|Saved|",
                                             "saved.ID1||Saved 1|Saved|", "saved.ID2||Saved 2|Saved|"}))
        << "a recent search with no text shows its first token as its title";

    // The filters used on Home now apply to the folder, so Images and Past 7 days are ticked on
    // the pages below.
    folder.setSearchOptions(all);
    EXPECT_EQ(describe(rowsOf(menu, folder, Page::kind)).mid(0, 2),
              (QStringList{"kind.documents|Kind|Documents||", "kind.images||Images||on"}));
    EXPECT_EQ(rowsOf(menu, folder, Page::kind).size(), 8);
    EXPECT_EQ(describe(rowsOf(menu, folder, Page::modified)),
              (QStringList{"date.today|Modified|Today||", "date.week||Past 7 days||on", "date.month||Past 30 days||",
                           "date.year||Past year||"}));
    EXPECT_EQ(describe(rowsOf(menu, folder, Page::size)),
              (QStringList{"size.1|Size|Larger than 1 MB||", "size.100||Larger than 100 MB||", "size.1024||Larger than 1 GB||",
                           "size.small||Smaller than 1 MB||"}))
        << "no size row is ever ticked";
    rows = rowsOf(menu, folder, Page::tags);
    EXPECT_EQ(ids(rows), (QStringList{"tag.red", "tag.orange", "tag.yellow", "tag.green", "tag.blue", "tag.purple", "tag.gray"}));
    EXPECT_EQ(rows[4].tag, TagColor::blue);
    EXPECT_EQ(rows[0].section, QStringLiteral("Tags"));

    // On a server the scopes stop at the folder itself; This Computer is not offered.
    SearchPane server(QUrl(QStringLiteral("sftp://me@host/srv")));
    EXPECT_EQ(describe(rowsOf(menu, server, Page::location)),
              (QStringList{"scope.0|Location|This folder & subfolders||on", "scope.1||This folder only||"}));

    SearchPane activity(kActivity);
    // A pane on Activity starts out filtering the page itself, and the rows below hold only in
    // that state.
    ASSERT_TRUE(activity.searchesPage());
    // The recent and saved searches stored above don't appear here: the four filter rows are the
    // whole page.
    EXPECT_EQ(describe(rowsOf(menu, activity, Page::root)),
              (QStringList{"activity.filter.kind|Filters|Kind|Copied, moved…|", "activity.filter.by||Initiated by|You, rules, AI agents|",
                           "activity.filter.status||Status|Failed, undone…|", "filter.location||Location|Activity|"}));
    // The id scope.0 means This Computer here but "This folder & subfolders" on the server, so a
    // scope id has a meaning only together with its pane.
    EXPECT_EQ(describe(rowsOf(menu, activity, Page::location)),
              (QStringList{"scope.activity|Location|Activity||on", "scope.0||This Computer||"}));
    EXPECT_EQ(ids(rowsOf(menu, activity, Page::activityBy)),
              (QStringList{"activity.by.you", "activity.by.rules", "activity.by.agents"}));
    activity.setSearchesPage(false);
    EXPECT_EQ(ids(rowsOf(menu, activity, Page::root)).mid(0, 1), QStringList{"filter.kind"}) << "searching files from Activity";
}

namespace {

/// Names "Red" "Rouge", as another interface language would.
class FrenchColours : public QTranslator
{
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        // A null string tells Qt that this translator has no answer, so every other text falls
        // back to its source wording.
        return QByteArrayView(source) == "Red" ? QStringLiteral("Rouge") : QString();
    }
};

} // namespace

TEST_F(SearchMenuRows, ActionsChangeTheSearchThePageAndTheRecents)
{
    SearchMenuModel menu;
    // This pane keeps its filters from step to step; the search recorded further down includes the
    // size and the tag chosen before it.
    SearchPane pane(local(tree.path()));
    pane.setSearchQuery(QStringLiteral("plan"));
    menu.open();

    menu.perform(Action::opening(Page::kind), pane);
    EXPECT_EQ(menu.page(), Page::kind);
    Action images;
    images.type = Action::Type::kind;
    images.kind = Kind::images;
    menu.setHighlight(QStringLiteral("kind.images"));
    menu.perform(images, pane);
    EXPECT_EQ(pane.searchOptions().kinds, QSet<Kind>{Kind::images});
    EXPECT_EQ(menu.page(), Page::kind) << "several kinds can be ticked in turn";
    EXPECT_EQ(menu.highlight(), QStringLiteral("kind.images"));
    // The same action a second time takes the kind out again.
    menu.perform(images, pane);
    EXPECT_TRUE(pane.searchOptions().kinds.isEmpty());

    menu.perform(Action::opening(Page::size), pane);
    // Row 1 is "Larger than 100 MB". It sets a custom size with a lower bound only, and as just
    // one size can hold, the menu goes back to the root page.
    menu.perform(menu.rows(pane)[1].action, pane);
    EXPECT_EQ(pane.searchOptions().size, SearchOptions::SizeFilter::custom);
    EXPECT_EQ(pane.searchOptions().sizeMinMB, 100.0);
    EXPECT_FALSE(pane.searchOptions().sizeMaxMB.has_value());
    EXPECT_EQ(menu.page(), Page::root);
    EXPECT_FALSE(ids(menu.rows(pane)).contains(QStringLiteral("filter.size")));

    Action week;
    week.type = Action::Type::date;
    week.date = SearchOptions::DateFilter::week;
    // Performed from the root page: the action works on the pane whichever page is open.
    menu.perform(week, pane);
    EXPECT_EQ(pane.searchOptions().date, SearchOptions::DateFilter::week);
    menu.perform(Action::opening(Page::modified), pane);
    menu.perform(week, pane);
    EXPECT_EQ(pane.searchOptions().date, SearchOptions::DateFilter::any) << "the date in force goes back to any";
    EXPECT_EQ(menu.page(), Page::root);

    FrenchColours french;
    // Installed before the rows are built, as their titles are translated at that moment. It stays
    // until the row's action has run, so the check on the stored name covers a translated title.
    QCoreApplication::installTranslator(&french);
    menu.perform(Action::opening(Page::tags), pane);
    EXPECT_EQ(menu.rows(pane)[0].title, QStringLiteral("Rouge"));
    menu.perform(menu.rows(pane)[0].action, pane);
    QCoreApplication::removeTranslator(&french);
    EXPECT_EQ(pane.searchOptions().tags, QSet<QString>{QStringLiteral("Red")}) << "tags are stored by their English names";
    EXPECT_EQ(menu.page(), Page::tags);

    // Names only: submitted, recorded, closed.
    runs.clear();
    // The runs were cleared just before, so those found below come from this action and not from
    // the filter changes.
    menu.perform({.type = Action::Type::searchNames}, pane);
    EXPECT_FALSE(menu.isOpen());
    EXPECT_FALSE(liveRuns().isEmpty());
    // One entry only: choosing filters records nothing, submitting does. ASSERT guards the call to
    // first() below.
    ASSERT_EQ(RecentSearches::load(defaults).size(), 1);
    const RecentSearches::Entry entry = RecentSearches::load(defaults).first();
    EXPECT_EQ(entry.text, QStringLiteral("plan"));
    EXPECT_EQ(entry.options, pane.searchOptions());

    // A recent search brings its text and options back and runs.
    pane.setSearchQuery(QStringLiteral("other"));
    // Text and options are both changed first, so finding the old ones later proves that the row
    // brought them back.
    pane.setSearchOptions({});
    menu.open();
    ASSERT_EQ(menu.recents().size(), 1);
    runs.clear();
    // Recents close the root page when there are no saved searches, and SetUp removed those, so
    // the last row is the recorded one.
    menu.perform(menu.rows(pane).last().action, pane);
    EXPECT_EQ(pane.searchQuery(), QStringLiteral("plan"));
    EXPECT_EQ(pane.searchOptions(), entry.options);
    ASSERT_FALSE(liveRuns().isEmpty());
    EXPECT_EQ(liveRuns().last()->text, QStringLiteral("plan"));

    // "This Computer" on the Activity page switches the field to searching files.
    SearchPane activity(kActivity);
    menu.open();
    menu.perform(Action::opening(Page::location), activity);
    const QList<Row> scopes = menu.rows(activity);
    // Row 1 is This Computer, row 0 is Activity. Both stay listed after the switch, which is how
    // the field can be turned back below.
    menu.perform(scopes[1].action, activity);
    EXPECT_FALSE(activity.searchesPage());
    EXPECT_TRUE(activity.searchOptions().searchesWholeMac);
    EXPECT_EQ(menu.page(), Page::root);
    menu.perform(Action::opening(Page::location), activity);
    menu.perform(menu.rows(activity)[0].action, activity);
    EXPECT_TRUE(activity.searchesPage()) << "the Activity row goes back to filtering the page";

    Action copied;
    copied.type = Action::Type::activity;
    copied.token = ActivityFilters::Token{ActivityFilters::Kind::copied};
    menu.perform(Action::opening(Page::activityKind), activity);
    menu.perform(copied, activity);
    EXPECT_EQ(activity.activityFilters().kinds, QSet<ActivityFilters::Kind>{ActivityFilters::Kind::copied});
    // Like file kinds and tags, activity kinds can be combined, so the page stays open.
    EXPECT_EQ(menu.page(), Page::activityKind);
    EXPECT_TRUE(menu.rows(activity)[0].isOn);
}
