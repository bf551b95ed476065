// Reading the activity history back: the statements a query makes, word for word; the rows
// they find, against the sqlite3 tool running the same statement; the indexes they use; and
// the reads built on them.

#include "ActivityStoreSupport.h"

#include "activity/ActivityStore.h"
#include "platform/Paths.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

using Query = ActivityStore::Query;
using Reader = ActivityStore::Reader;

// Entry n lies n seconds after this base and its id is that time in µs, so a higher n is a newer
// entry and neighbours are 1,000,000 ids apart. The paging test puts its own rows into one of
// these gaps.
constexpr qint64 kBase = 1717171717000000; // µs since 1970, June 2024

// Query::Kind::other is written as NOT IN over this list, so a stored kind that is not named here
// falls to it: in the fixture tags (entry 4) and newFolder (entry 6). The statements are compared
// as text, so the alphabetical order counts too.
const QByteArray kNamedKinds = "'batchRename','copy','deleteForever','deviceDelete','deviceImport','download','duplicate',"
                               "'emptyTrash','extract','move','offload','putBack','rename','serverDelete','serverMove',"
                               "'serverRename','trash'";

/// The tool's commands that bind a statement's parameters. A text goes in single quotes, which
/// the tool takes as written (no backslash escapes); it is not valid SQL, so the tool stores it
/// as text. The fixtures' texts hold no single quote.
QString toolParameters(const ActivityStatement &statement)
{
    QString script = QStringLiteral(".parameter init\n");
    for (const auto &[number, value] : statement.parameters) {
        // Parameter 5 with the text /A becomes ".parameter set ?5 '/A'", while parameter 2 with
        // the number 500 becomes ".parameter set ?2 500", unquoted, so that the tool binds an
        // integer.
        const bool isText = value.typeId() == QMetaType::QString;
        // The value goes in with the last arg, so a percent sign in it, as in the search pattern
        // %q3%, cannot be taken for a place marker by a later arg.
        script += QStringLiteral(".parameter set ?%1 %2\n")
                      .arg(number)
                      .arg(isText ? QLatin1Char('\'') + value.toString() + QLatin1Char('\'') : value.toString());
    }
    return script;
}

ActivityEntry made(qint64 n, ActivityKind kind, ActivityActor actor, ActivityStatus status, QList<ActivityItem> items,
                   std::optional<QString> place = std::nullopt)
{
    // The same sum as in id(), so that made(3, ...) is the entry that id(3) names. The kind, actor
    // and status are set afterwards, over whatever entryAt chose.
    ActivityEntry entry = entryAt(kBase + n * 1'000'000, std::move(items), std::move(place));
    entry.kind = kind;
    entry.actor = std::move(actor);
    entry.status = status;
    return entry;
}

/// A small history whose places and names tell the queries apart.
class ActivityQueryTest : public ::testing::Test
{
protected:
    // Declared before the store and therefore destroyed after it, so the folder with the database
    // is still there while the store shuts down.
    TempTree tree;
    QString db() const { return tree(QStringLiteral("Activity.sqlite")); }
    std::unique_ptr<ActivityStore> store;

    void SetUp() override
    {
        store = std::make_unique<ActivityStore>(urlOf(db()));
        const ActivityActor user = ActivityActor::user();
        const ActivityActor claude = ActivityActor::claude(QStringLiteral("s1"));
        const ActivityActor rule = ActivityActor::rule(QStringLiteral("r1"), QStringLiteral("Tidy"));
        // The places sit around the edges of a search within /A, which takes the folder /A itself
        // and the range from "/A/" up to, but without, "/A0". In byte order '-' comes before '/'
        // and '0' right after it, so /A-B lies below the range, /A0 is its excluded end and /AB
        // lies above it, while /A/B and /A/B/C are inside. Entry 6 creates /A itself, so it is
        // found by its file path and not by its folder. Entry 7 has both LIKE wildcards and the
        // escape character in its name.
        QList<ActivityEntry> entries{
            made(1, ActivityKind::move, user, ActivityStatus::done, {movedItem("/X/a", "/A/a")}),
            made(2, ActivityKind::copy, claude, ActivityStatus::done, {movedItem("/X/b", "/A/B/b")}),
            made(3, ActivityKind::rename, claude, ActivityStatus::done, {movedItem("/A/B/C/old Q3", "/A/B/C/Q3 report")}),
            made(4, ActivityKind::tags, user, ActivityStatus::done, {movedItem("/X/c", "/AB/c")}),
            made(5, ActivityKind::trash, rule, ActivityStatus::failed, {movedItem("/X/d", "/A-B/d")}),
            made(6, ActivityKind::newFolder, claude, ActivityStatus::partial, {movedItem("/X/A", "/A")}),
            made(7, ActivityKind::extract, ActivityActor::device(QStringLiteral("Card")), ActivityStatus::undone,
                 {movedItem("/X/e", "/A0/50%_off\\ sale")}),
            made(8, ActivityKind::batchRename, claude, ActivityStatus::failed, {movedItem("/X/f", "/Z/f")}),
        };
        // Index 7 is entry 8, a failure marked as dealt with. The attention filter has to leave it
        // out, while counts still takes it for a problem.
        entries[7].resolved = true;
        for (const ActivityEntry &entry : std::as_const(entries))
            store->save(entry);
        // Saving does not wait for the database. The sqlite3 tool reads the file from another
        // process, so the rows have to be written before a test starts.
        store->waitForWrites();
    }

    qint64 id(int n) const { return kBase + n * 1'000'000; }

    QList<qint64> ids(const Query &query) const
    {
        QList<qint64> out;
        for (const ActivityEntry &entry : store->entries(query))
            out.append(entry.id);
        return out;
    }

    /// The ids the sqlite3 tool finds for the query's statement with the same parameters.
    QList<qint64> idsFromTool(const Query &query) const
    {
        // The head that selects ids makes the tool print one number per line. The last argument
        // asks the store's own reader which form it would choose, so the tool runs the same form
        // as entries() and not merely an equivalent one.
        const ActivityStatement statement =
            Reader::statement(Reader::kIDsHead, query, Reader::newestFirstSuffix(query.limit), store->reader().hasManyPlaces(query));
        QString script = toolParameters(statement) + QString::fromUtf8(statement.sql) + QStringLiteral(";\n");
        QList<qint64> out;
        for (const QString &line : sqliteLines(db(), script))
            out.append(line.toLongLong());
        return out;
    }
};

// Sets a condition of nearly every sort at once. The bound of 500 suits the comparison of texts
// but lies below every id of the fixture, so a test that wants rows from this query has to raise
// it first.
Query fullExample()
{
    Query query;
    query.kinds = {Query::Kind::renamed, Query::Kind::other};
    query.initiators = {Query::Initiator::agents};
    query.folders = {QStringLiteral("/A")};
    query.withinFolders = true;
    query.search = QStringLiteral("Q3");
    query.before = 500;
    query.limit = 200;
    return query;
}

// Parameter numbers belong to a meaning, not to a position: ?1 is the search, ?2 the id bound, ?3
// and ?4 the dates, and the folders start at ?5. A folder searched within takes three numbers, for
// itself and for the two ends of its range, so a second folder has ?8, ?9 and ?10. The file path
// condition uses the folder's first number again and needs no binding of its own.
const QByteArray kFullExample =
    "SELECT data FROM actions WHERE (kind IN ('batchRename','rename','serverRename') OR kind NOT IN (" + kNamedKinds
    + ")) AND actor IN ('claude') AND (id IN (SELECT action FROM places WHERE folder = ?5 OR (folder >= ?6 AND folder < ?7))"
      " OR id IN (SELECT action FROM files WHERE path IN (?5))) AND names LIKE ?1 ESCAPE '\\' AND id < ?2 ORDER BY id DESC LIMIT 200";

struct StatementCase {
    const char *name;
    std::function<Query()> query;
    QByteArray sql;
};

TEST_F(ActivityQueryTest, EachQueryPreparesItsStatementWordForWord)
{
    const QByteArray suffix = Reader::newestFirstSuffix(200);
    // The order in which a query names its values must not show in the text. Moved before copied
    // still gives one sorted list that starts with 'copy', and undone before completed gives
    // 'done','undone'. Cases that leave withinFolders alone expect the range, so searching within
    // is the default.
    const QList<StatementCase> cases{
        {"nothing set", [] { return Query{}; }, "SELECT data FROM actions ORDER BY id DESC LIMIT 200"},
        {"other alone", [] { Query q; q.kinds = {Query::Kind::other}; return q; },
         "SELECT data FROM actions WHERE (kind NOT IN (" + kNamedKinds + ")) ORDER BY id DESC LIMIT 200"},
        {"copied and moved", [] { Query q; q.kinds = {Query::Kind::moved, Query::Kind::copied}; return q; },
         "SELECT data FROM actions WHERE (kind IN ('copy','deviceImport','download','duplicate','move','offload','putBack',"
         "'serverMove')) ORDER BY id DESC LIMIT 200"},
        {"you", [] { Query q; q.initiators = {Query::Initiator::you}; return q; },
         "SELECT data FROM actions WHERE actor IN ('device','user') ORDER BY id DESC LIMIT 200"},
        {"completed and undone", [] { Query q; q.outcomes = {Query::Outcome::undone, Query::Outcome::completed}; return q; },
         "SELECT data FROM actions WHERE status IN ('done','undone') ORDER BY id DESC LIMIT 200"},
        {"attention", [] { Query q; q.attention = true; return q; },
         "SELECT data FROM actions WHERE status IN ('partial', 'failed') AND resolved = 0 ORDER BY id DESC LIMIT 200"},
        {"two folders", [] { Query q; q.folders = {QStringLiteral("/A"), QStringLiteral("/Z")}; return q; },
         "SELECT data FROM actions WHERE (id IN (SELECT action FROM places WHERE folder = ?5 OR (folder >= ?6 AND folder < ?7)"
         " OR folder = ?8 OR (folder >= ?9 AND folder < ?10)) OR id IN (SELECT action FROM files WHERE path IN (?5,?8)))"
         " ORDER BY id DESC LIMIT 200"},
        {"one folder, not within", [] { Query q; q.folders = {QStringLiteral("/A")}; q.withinFolders = false; return q; },
         "SELECT data FROM actions WHERE (id IN (SELECT action FROM places WHERE folder = ?5) OR id IN (SELECT action FROM"
         " files WHERE path IN (?5))) ORDER BY id DESC LIMIT 200"},
        {"the full example", fullExample, kFullExample},
        {"search of spaces only", [] { Query q; q.search = QStringLiteral("  \n "); return q; },
         "SELECT data FROM actions ORDER BY id DESC LIMIT 200"},
        {"dates and before", [] {
             // Set in another order than the conditions appear in: the statement has the id bound
             // first and then the two dates. The start date is inclusive and the end date
             // exclusive.
             Query q;
             q.before = 9;
             q.since = QDateTime::fromSecsSinceEpoch(1);
             q.until = QDateTime::fromSecsSinceEpoch(2);
             return q;
         }, "SELECT data FROM actions WHERE id < ?2 AND time >= ?3 AND time < ?4 ORDER BY id DESC LIMIT 200"},
    };
    for (const StatementCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->reader().preparedText(Reader::kEntriesHead, c.query(), suffix), c.sql);
    }
    EXPECT_TRUE(Reader::statement(Reader::kEntriesHead, Query{}, suffix, false).parameters.isEmpty())
        << "a query with nothing set binds nothing";
    // SQLite takes a negative LIMIT as no limit at all, so a -5 passed on as it is would read the
    // whole history. Anything below 1 becomes 1 instead.
    EXPECT_EQ(Reader::newestFirstSuffix(0), " ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(Reader::newestFirstSuffix(-5), " ORDER BY id DESC LIMIT 1");
}

TEST_F(ActivityQueryTest, TheParametersAreBoundNeverWrittenIntoTheStatement)
{
    const ActivityStatement statement = Reader::statement(Reader::kEntriesHead, fullExample(), Reader::newestFirstSuffix(200), false);
    // The list is compared in order, and the order is that of the conditions in the statement: the
    // folder with its range, the search, then the id bound. "/A" gives the range "/A/" to "/A0",
    // the end being the folder with the character that follows the slash.
    EXPECT_EQ(statement.parameters,
              (QList<std::pair<int, QVariant>>{{5, QStringLiteral("/A")}, {6, QStringLiteral("/A/")}, {7, QStringLiteral("/A0")},
                                               {1, QStringLiteral("%q3%")}, {2, QVariant::fromValue<qlonglong>(500)}}));
    // Two spaces, the text and one more space: trimmed, folded, then escaped once.
    EXPECT_EQ(Reader::searchPattern(QStringLiteral("  50%_OFF\\ ")), QStringLiteral("%50\\%\\_off\\\\%"));
    // Decomposed input folds as the stored names do.
    EXPECT_EQ(Reader::searchPattern(QStringLiteral("Cafe\u0301")), QStringLiteral("%caf\u00e9%"));

    // Both texts would close a quoted literal if they were pasted into the statement. Bound, they
    // are just a folder and a name that no entry has, so the query runs and finds nothing.
    Query hostile;
    hostile.folders = {QStringLiteral("/A') OR 1=1 --")};
    hostile.search = QStringLiteral("x' OR '1'='1");
    const ActivityStatement safe = Reader::statement(Reader::kEntriesHead, hostile, {}, false);
    EXPECT_FALSE(safe.sql.contains("OR 1=1"));
    EXPECT_FALSE(safe.sql.contains("'1'='1"));
    EXPECT_TRUE(store->entries(hostile).isEmpty());
}

TEST_F(ActivityQueryTest, ManyPlacesTakeTheExistsForm)
{
    // Adds 5000 folders below /A, enough to change the form of the statement. They belong to
    // action 1, and no fixture entry has that id, so they cannot change which entries are found.
    QString script = QStringLiteral("BEGIN;\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
                                    " INSERT INTO places SELECT '/A/many/' || i, 1 FROM n;\nCOMMIT;\n");
    sqlite(db(), script);
    EXPECT_TRUE(store->reader().hasManyPlaces(fullExample()));
    // The choice depends on the folders the query asks for and not on the size of the table: /Z is
    // searched in the same database and keeps the IN form.
    Query elsewhere = fullExample();
    elsewhere.folders = {QStringLiteral("/Z")};
    EXPECT_FALSE(store->reader().hasManyPlaces(elsewhere));

    // Built from the IN form, so everything outside the folder condition has to stay the same, the
    // parameter numbers included. Both forms can then be bound alike. If the text to replace were
    // not found, the IN form would remain and the comparison below would fail.
    QByteArray exists = kFullExample;
    exists.replace("(id IN (SELECT action FROM places WHERE folder = ?5 OR (folder >= ?6 AND folder < ?7)) OR id IN (SELECT action"
                   " FROM files WHERE path IN (?5)))",
                   "(EXISTS (SELECT 1 FROM places WHERE places.action = actions.id AND (folder = ?5 OR (folder >= ?6 AND folder < ?7)))"
                   " OR EXISTS (SELECT 1 FROM files WHERE files.action = actions.id AND files.path IN (?5)))");
    EXPECT_EQ(store->reader().preparedText(Reader::kEntriesHead, fullExample(), Reader::newestFirstSuffix(200)), exists);

    // Both forms keep the same actions.
    Query within;
    // The reader and the tool both run the EXISTS form here. The expected ids are those of the "/A
    // within" case in the next test, where the same query runs in the IN form.
    within.folders = {QStringLiteral("/A")};
    EXPECT_EQ(ids(within), idsFromTool(within));
    EXPECT_EQ(ids(within), (QList<qint64>{id(6), id(3), id(2), id(1)}));
}

TEST_F(ActivityQueryTest, TheRowsAreThoseTheSqliteToolFinds)
{
    const auto folder = [](const char *path, bool within) {
        Query q;
        q.folders = {QString::fromUtf8(path)};
        q.withinFolders = within;
        return q;
    };
    struct Case {
        const char *name;
        Query query;
        QList<qint64> expected;
    };
    Query other;
    other.kinds = {Query::Kind::other};
    Query copiedMoved;
    copiedMoved.kinds = {Query::Kind::copied, Query::Kind::moved};
    Query you;
    you.initiators = {Query::Initiator::you};
    Query completedUndone;
    completedUndone.outcomes = {Query::Outcome::completed, Query::Outcome::undone};
    Query attention;
    attention.attention = true;
    Query search;
    search.search = QStringLiteral("  50%_OFF\\ ");
    // With the underscore as a wildcard, 5_% would match the "50%" in the name of entry 7.
    // Escaped, it asks for the characters themselves, which no name has.
    Query underscoreIsNoWildcard;
    underscoreIsNoWildcard.search = QStringLiteral("5_%");
    Query dates;
    // Ids are in µs and dates in ms, hence the division by 1000, which loses nothing as the
    // fixture's times are whole seconds. The start is inclusive and keeps entry 2; the end is
    // exclusive and drops entry 5.
    dates.since = QDateTime::fromMSecsSinceEpoch(id(2) / 1000, Qt::UTC);
    dates.until = QDateTime::fromMSecsSinceEpoch(id(5) / 1000, Qt::UTC);
    Query before;
    before.before = id(3);
    Query twoFolders;
    twoFolders.folders = {QStringLiteral("/AB"), QStringLiteral("/Z")};
    // Each condition narrows the result. Renamed or other leaves entries 3, 4, 6 and 8, agents
    // drop 4, within /A drops 8, and the search for Q3 drops 6, so only entry 3 is left. The bound
    // moves to id(9) because 500 would drop them all.
    Query full = fullExample();
    full.before = id(9);

    const QList<Case> cases{
        {"nothing set", Query{}, {id(8), id(7), id(6), id(5), id(4), id(3), id(2), id(1)}},
        {"other", other, {id(6), id(4)}},
        {"copied and moved", copiedMoved, {id(2), id(1)}},
        {"you", you, {id(7), id(4), id(1)}},
        {"completed and undone", completedUndone, {id(7), id(4), id(3), id(2), id(1)}},
        {"attention leaves resolved failures out", attention, {id(6), id(5)}},
        {"the escaped search", search, {id(7)}},
        {"an underscore in the search is no wildcard", underscoreIsNoWildcard, {}},
        {"dates", dates, {id(4), id(3), id(2)}},
        {"before", before, {id(2), id(1)}},
        {"/A within", folder("/A", true), {id(6), id(3), id(2), id(1)}},
        {"/A only, and the action that put /A there", folder("/A", false), {id(6), id(1)}},
        {"/AB is no folder of /A", folder("/AB", true), {id(4)}},
        {"/A-B", folder("/A-B", true), {id(5)}},
        {"/A0", folder("/A0", true), {id(7)}},
        {"two folders", twoFolders, {id(8), id(4)}},
        {"the full example", full, {id(3)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The two sides fail for different reasons. The store's list also depends on binding the
        // values and decoding each row, while the tool's list depends on the statement alone.
        EXPECT_EQ(ids(c.query), c.expected);
        EXPECT_EQ(idsFromTool(c.query), c.expected);
    }
}

TEST_F(ActivityQueryTest, FolderAndDateQueriesUseTheirIndexes)
{
    const auto plan = [this](const Query &query) {
        // The IN form is asked for directly, so the plan does not depend on how many places there
        // are. SQLite names an index in the plan only where it uses it, so finding the name is
        // enough.
        const ActivityStatement statement = Reader::statement(Reader::kEntriesHead, query, Reader::newestFirstSuffix(200), false);
        return sqlite(db(), toolParameters(statement) + QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(statement.sql) + u';');
    };
    Query folder;
    folder.folders = {QStringLiteral("/A")};
    const QString folderPlan = plan(folder);
    EXPECT_TRUE(folderPlan.contains(QStringLiteral("places_folder"))) << folderPlan.toStdString();
    EXPECT_TRUE(folderPlan.contains(QStringLiteral("files_path"))) << folderPlan.toStdString();
    Query dates;
    dates.since = QDateTime::fromSecsSinceEpoch(1);
    dates.until = QDateTime::fromSecsSinceEpoch(2);
    const QString datePlan = plan(dates);
    EXPECT_TRUE(datePlan.contains(QStringLiteral("actions_time"))) << datePlan.toStdString();
}

TEST_F(ActivityQueryTest, CountsOldestDateAndOneEntry)
{
    // The second number counts partial and failed entries whether resolved or not: 5, 6 and 8. For
    // the agents below, the matching entries are 2, 3, 6 and 8, and the problems 6 and 8.
    EXPECT_EQ(store->counts(Query{}), (ActivityStore::Counts{8, 3})) << "a resolved failure is still a problem here";
    Query claude;
    claude.initiators = {Query::Initiator::agents};
    EXPECT_EQ(store->counts(claude), (ActivityStore::Counts{4, 2}));
    Query none;
    none.folders = {QStringLiteral("/nowhere")};
    EXPECT_EQ(store->counts(none), (ActivityStore::Counts{0, 0}));

    EXPECT_EQ(store->attentionCounts(), 2) << "the resolved failure is left out, whatever the page filters";

    EXPECT_EQ(store->oldestDate(claude), QDateTime::fromMSecsSinceEpoch(id(2) / 1000, Qt::UTC));
    EXPECT_EQ(store->oldestDate(none), std::nullopt);

    const std::optional<ActivityEntry> third = store->entry(id(3));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->kind, ActivityKind::rename);
    // One µs past an existing id: the lookup wants the exact id and does not fall back to a
    // neighbour.
    EXPECT_EQ(store->entry(id(3) + 1), std::nullopt);

    Query one;
    one.limit = 0;
    EXPECT_EQ(ids(one), QList<qint64>{id(8)}) << "a limit below 1 reads one";
}

TEST_F(ActivityQueryTest, StepsOfOnePath)
{
    store->save(made(9, ActivityKind::copy, ActivityActor::user(), ActivityStatus::done, {movedItem("/X/g", "/A/a")}));
    // Both sides of this item are the same path. The entry still has to appear once in the steps
    // and not twice.
    store->save(made(10, ActivityKind::tags, ActivityActor::user(), ActivityStatus::done, {movedItem("/A/a", "/A/a")}));
    store->waitForWrites();
    const auto stepIDs = [this](std::optional<qint64> before, int limit) {
        QList<qint64> out;
        for (const ActivityStep &step : store->steps(QStringLiteral("/A/a"), before, limit))
            out.append(step.id);
        return out;
    };
    EXPECT_EQ(stepIDs(std::nullopt, 10), (QList<qint64>{id(10), id(9), id(1)}));
    // The bound itself is excluded, so the id of the last step shown can be passed on to get the
    // next ones.
    EXPECT_EQ(stepIDs(id(10), 10), (QList<qint64>{id(9), id(1)}));
    EXPECT_EQ(stepIDs(std::nullopt, 0), QList<qint64>{id(10)});
    // Only the entry that put /A there counts. Steps go by the exact path, so entries for files
    // inside the folder are not steps of the folder.
    EXPECT_TRUE(store->steps(QStringLiteral("/A"), std::nullopt, 10).size() == 1);
}

TEST_F(ActivityQueryTest, RowsThatNoLongerDecodeAreCountedButNotShown)
{
    // Written with the tool, past the store, since the store would only write data it can read
    // back. The row is newer than all others, so it would come first if it were shown.
    sqlite(db(), QStringLiteral("INSERT INTO actions(id, time, kind, actor, status, names, data) VALUES(%1, 1, 'move', 'user',"
                                " 'done', '', x'7b7d');").arg(id(9)));
    EXPECT_EQ(store->counts(Query{}).matching, 9);
    EXPECT_EQ(ids(Query{}).first(), id(8));
    EXPECT_EQ(store->entry(id(9)), std::nullopt);
}

TEST_F(ActivityQueryTest, PagingByRowsReachesEveryEntryPastARunOfBadRows)
{
    // 250 rows that no longer decode between the good ones: a page of 200 rows may hold no
    // entry at all, and the next page still starts after the last row read.
    QString script = QStringLiteral("BEGIN;\n");
    // The rows get the ids id(5) + 1 to id(5) + 250, all below id(6). Newest first, the reads
    // therefore meet entries 8, 7 and 6, then the 250 bad rows, then entries 5 to 1.
    for (int i = 0; i < 250; ++i)
        script += QStringLiteral("INSERT INTO actions(id, time, kind, actor, status, names, data) VALUES(%1, 1, 'move', 'user',"
                                 " 'done', '', x'00');\n").arg(id(5) + 1 + i);
    sqlite(db(), script + QStringLiteral("COMMIT;\n"));

    Query query;
    query.limit = 200;
    QList<qint64> seen;
    int pages = 0;
    for (;;) {
        const ActivityStore::Page page = store->entriesPage(query);
        ++pages;
        for (const ActivityEntry &entry : page.entries)
            seen.append(entry.id);
        // The end is told by the rows read, not by the entries decoded. The first page reads 200
        // rows but yields only 3 entries, and stopping on that number would lose entries 5 to 1.
        if (page.rows < query.limit)
            break;
        // A full page has to name its last row. Without it the next query would have no bound and
        // would read the first page again, without end.
        ASSERT_TRUE(page.lastRowID);
        query.before = page.lastRowID;
    }
    EXPECT_EQ(seen, (QList<qint64>{id(8), id(7), id(6), id(5), id(4), id(3), id(2), id(1)}));
    // Of 258 rows, the first page takes 3 entries and 197 bad rows and ends at id(5) + 54. The
    // second takes the other 53 bad rows and 5 entries, and 58 is below the limit.
    EXPECT_EQ(pages, 2);
}

TEST_F(ActivityQueryTest, AHistoryThatCannotBeReadSaysSo)
{
    EXPECT_FALSE(store->isUnreadable());
    // SQLite creates a missing file but not a missing folder, so this open fails. Every read then
    // answers as for an empty history, and only isUnreadable tells the two apart.
    Reader missing(tree(QStringLiteral("no/such/Activity.sqlite")));
    EXPECT_TRUE(missing.isUnreadable());
    EXPECT_TRUE(missing.entries(Query{}).isEmpty());
    EXPECT_EQ(missing.counts(Query{}), (ActivityStore::Counts{0, 0}));
    EXPECT_EQ(missing.attentionCounts(), 0);
    EXPECT_EQ(missing.largestID(), 0);

    // A second connection for a worker thread reads the same history.
    const std::unique_ptr<Reader> worker = store->openReader();
    EXPECT_EQ(worker->counts(Query{}).matching, 8);
    EXPECT_EQ(worker->largestID(), id(8));
}

} // namespace
