/*
 * These tests run a FolderViewStore against real SQLite files and read the results back through
 * the sqlite3 command-line tool, so the store's own code does not vouch for itself. An update
 * answers from memory at once, a job on the writer thread puts it on disk, and a confirmation then
 * comes back through this thread's event loop. Most tests follow that path: they change something,
 * wait with drain() or settle(), then compare the file with what entry() answers. WriterGate stops
 * the writer's queue so that the states in between can be seen. LockHolder and damageTableRoot()
 * act on the file from other processes, as SQLite's locks belong to a process.
 */
#include "model/FolderViewStore.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace wf {
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// that encloses FolderViewStore. Without it a failed comparison would not show the entry as JSON.
void PrintTo(const FolderViewStore::Entry &entry, std::ostream *os)
{
    *os << QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact).toStdString();
}
} // namespace wf

using wf::FolderViewStore;
using Entry = FolderViewStore::Entry;
using wf::test::LogCapture;
using wf::test::TempTree;

namespace {

// The table as the store must create it, spelled out here so that the oracle does not
// borrow the code under test.
const QString kCreateTable = QStringLiteral(
    "CREATE TABLE views(path TEXT PRIMARY KEY, data BLOB NOT NULL, stamp INTEGER NOT NULL) WITHOUT ROWID;");

// Runs a script through the sqlite3 command-line tool and returns what it printed.
QString sqlite(const QString &db, const QString &script)
{
    // The database is the tool's only argument and the script is passed separately as its input,
    // so scripts can hold several statements and dot commands such as ".schema". A failing script
    // is recorded as a test failure, but the caller still goes on with whatever was printed.
    const wf::test::ProcessResult result = wf::test::run(QStringLiteral("sqlite3"), {db}, 60000, script.toUtf8());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString() << " running " << script.left(200).toStdString();
    // Trimming removes the newline after the last row, so a single value can be compared directly.
    // A query without rows and one that yields an empty text both come out as an empty string.
    return QString::fromUtf8(result.out).trimmed();
}

// Makes an SQL text literal by doubling each single quote: it's becomes 'it''s'.
QString quoted(const QString &text)
{
    // replace() changes the string in place, so it works on a copy of the constant argument.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Gives an empty object for a missing row, for text that is no JSON object and for "{}" alike. A
// test that has to tell these apart must compare the raw text instead.
QJsonObject rowJson(const QString &db, const QString &path)
{
    // The cast makes the tool hand back the blob's bytes as text, whichever of the two types the
    // row was stored with.
    const QString data = sqlite(db, QStringLiteral("SELECT CAST(data AS TEXT) FROM views WHERE path = %1;").arg(quoted(path)));
    return QJsonDocument::fromJson(data.toUtf8()).object();
}

// The store's interface takes URLs, while the table and the tests' expectations use plain paths.
QUrl folder(const QString &path) { return QUrl::fromLocalFile(path); }

// Waits until every job queued on the writer so far has run.
void drain(FolderViewStore &store)
{
    // The queued job refers to this local promise, so the function must not return before the job
    // has run. The wait has no time limit: calling this while a WriterGate is still closed would
    // hang the test.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    store.runOnWriter([&done] { done.set_value(); });
    finished.wait();
}

// Waits for the writer, then lets its confirmations arrive.
void settle(FolderViewStore &store)
{
    // The order matters. Confirmations are sent by jobs on the writer, so those jobs must have run
    // before this thread looks through its events; the other way round they would stay
    // undelivered.
    drain(store);
    QCoreApplication::processEvents();
}

// Holds the writer thread at this point of its queue until opened (or destroyed).
class WriterGate
{
public:
    // The job holds its own share of the future's state, not a reference to the gate, so it can
    // still be waiting or returning when the gate object is gone. Being a shared future, it also
    // keeps the lambda copyable.
    explicit WriterGate(FolderViewStore &store)
    {
        store.runOnWriter([gate = m_gate.get_future().share()] { gate.wait(); });
    }
    // Opening here keeps a failed ASSERT, which returns early, from leaving the writer blocked.
    // Declare a gate after its store, so that it is destroyed, and thus opened, before the store
    // is.
    ~WriterGate() { open(); }
    void open()
    {
        // Setting a promise twice throws, and a gate opened by hand is opened again by its
        // destructor; the exchange lets just the first call through.
        if (!m_opened.exchange(true))
            m_gate.set_value();
    }

private:
    std::promise<void> m_gate;
    std::atomic_bool m_opened{false};
};

// The fields not named here stay unset, so comparing with this entry also checks that the store
// filled in nothing else.
Entry viewEntry(const char *view) { return Entry{.view = QString::fromLatin1(view)}; }

// Every row of a table as "path=data", in path order.
QString rows(const QString &db, const char *table = "views")
{
    // The table name goes in unquoted, so it must be a plain identifier. Sorting by path gives the
    // result one fixed text to compare with, one row a line.
    return sqlite(db, QStringLiteral("SELECT path || '=' || CAST(data AS TEXT) FROM %1 ORDER BY path;").arg(QLatin1String(table)));
}

// Another process holding a lock on the database through the sqlite3 tool, until released.
class LockHolder
{
public:
    // Returns once the tool has printed its marker. The tool runs its input in order, so by then
    // the BEGIN statement has been carried out and a store opened afterwards meets the lock.
    // `begin` comes without its semicolon.
    LockHolder(const QString &db, const char *begin)
    {
        m_tool.start(QStringLiteral("sqlite3"), {db});
        EXPECT_TRUE(m_tool.waitForStarted());
        m_tool.write(QByteArray(begin) + ";\nSELECT 'locked';\n");
        // Ends with the first full line, or when nothing arrives for ten seconds; in that case the
        // line read below is empty and the expectation fails.
        while (!m_tool.canReadLine() && m_tool.waitForReadyRead(10000)) { }
        EXPECT_EQ(m_tool.readLine().trimmed(), QByteArray("locked"));
    }
    // Rolls back unless release() was called before, so a test that ends early leaves neither a
    // lock nor a running tool behind.
    ~LockHolder() { release(); }
    /// Runs statements inside the held transaction.
    void send(const QByteArray &statements) { m_tool.write(statements + "\n"); }
    /// Ends the transaction (`end` is "ROLLBACK" or "COMMIT") and the tool.
    void release(const char *end = "ROLLBACK")
    {
        // Makes a second call do nothing: after release("COMMIT") the destructor's default
        // "ROLLBACK" finds the tool already finished.
        if (m_tool.state() == QProcess::NotRunning)
            return;
        m_tool.write(QByteArray(end) + ";\n");
        // End of input is what makes the tool exit. Text still buffered by QProcess is written
        // before the channel closes, so the statement that ends the transaction gets through.
        m_tool.closeWriteChannel();
        EXPECT_TRUE(m_tool.waitForFinished(10000));
    }

private:
    QProcess m_tool;
};

// A database in write-ahead-log mode, as the store leaves it, holding rows "/f/0001" … "/f/3000"
// over some fifty pages; the table's root is page 2.
void seedManyRows(const QString &db)
{
    // The journal mode is stored in the file and so outlives this tool run. When the tool closes
    // as the last connection, SQLite moves the log's pages into the main file, which is where
    // damageTableRoot() then finds them.
    sqlite(db, QStringLiteral("PRAGMA journal_mode=WAL;\n") + kCreateTable + QStringLiteral(R"(
        WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
        INSERT INTO views SELECT printf('/f/%04d', i), '{"view":"list","sort":"name","widths":{"size":80}}', 1 FROM n;)"));
}

// Overwrites the table's root page with noise behind a sound header; the file's bytes after.
// Another process does it: closing a descriptor of the file here would drop the store's locks.
QByteArray damageTableRoot(const QString &db)
{
    // One block of 4096 bytes written after skipping one block covers bytes 4096 to 8191, which is
    // page 2 at SQLite's default page size. Without conv=notrunc, dd would cut off the pages that
    // follow.
    const wf::test::ProcessResult dd = wf::test::run(
        QStringLiteral("dd"), {QStringLiteral("if=/dev/urandom"), QStringLiteral("of=") + db, QStringLiteral("bs=4096"),
                               QStringLiteral("seek=1"), QStringLiteral("count=1"), QStringLiteral("conv=notrunc")});
    EXPECT_EQ(dd.exitCode, 0) << dd.err.toStdString();
    // Makes sure the noise really is seen as damage; otherwise a test could pass without having
    // met any.
    const wf::test::ProcessResult check = wf::test::run(QStringLiteral("sqlite3"), {db, QStringLiteral("PRAGMA quick_check;")});
    EXPECT_TRUE(check.out.contains("Page 2") || check.err.contains("malformed")) << check.out.toStdString();
    return wf::test::run(QStringLiteral("cat"), {db}).out;
}

// A missing or unopenable file reads as an empty array, just like an empty one. This opens the
// file in the test's own process, so use it for copies kept aside and not for a database that a
// store here has open; damageTableRoot() runs cat for that.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Assigns the view alone, so the other fields of an entry that the store already knows are carried
// over into the new write.
void setView(FolderViewStore &store, const QString &path, const char *view)
{
    store.update(folder(path), [view](Entry &e) { e.view = QString::fromLatin1(view); });
}

// GoogleTest makes a new fixture object for each test, so each test starts with its own tree and
// no database. Tests with a table of cases make a further TempTree for each case, so that one
// case's rows cannot reach the next.
class FolderViewStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running at all.
        if (!wf::test::hasProgram(QStringLiteral("sqlite3")))
            GTEST_SKIP() << "the sqlite3 tool is needed as the oracle";
    }

    // In a folder that does not exist yet: the store makes it.
    QString db() const { return tree(QStringLiteral("data/FolderViews.sqlite")); }
    // A table seeded through the tool in its default rollback-journal mode.
    void seed(const QString &inserts) const
    {
        // The store makes a missing parent folder by itself, but the sqlite3 tool does not, so the
        // folder has to exist before the tool can create the file.
        QDir().mkpath(tree(QStringLiteral("data")));
        sqlite(db(), kCreateTable + QLatin1Char('\n') + inserts);
    }

    TempTree tree;
};

} // namespace

// Follows one update the whole way: answered from memory, written, confirmed, then read from the
// file.
TEST_F(FolderViewStoreTest, CreatesTheFileAndWritesTheFirstUpdate)
{
    FolderViewStore store{folder(db())};
    // There is no drain() before this, so the table must be in place by the time the constructor
    // returns. The text is compared in full, so a change to a column or to WITHOUT ROWID shows up
    // here.
    EXPECT_EQ(sqlite(db(), QStringLiteral(".schema views")), kCreateTable);
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));

    const QString path = tree(QStringLiteral("photos"));
    setView(store, path, "list");
    EXPECT_EQ(store.entry(folder(path)), viewEntry("list"));
    // A turn counts the updates that changed something; this is the first.
    EXPECT_EQ(store.turn(), 1);
    settle(store);

    EXPECT_EQ(rowJson(db(), path), (QJsonObject{{QStringLiteral("view"), QStringLiteral("list")}}));
    // A missing row would give an empty text and so a stamp of 0, which fails the check below. The
    // one second allowed covers a clock tick between the write and this comparison.
    const qint64 stamp = sqlite(db(), QStringLiteral("SELECT stamp FROM views WHERE path = %1;").arg(quoted(path))).toLongLong();
    EXPECT_LE(std::abs(QDateTime::currentSecsSinceEpoch() - stamp), 1);
    // Confirmed: the answer now comes from the file, and is the same.
    EXPECT_TRUE(wf::test::waitUntil([&] { return !store.unsavedTurn(folder(path)); }));
    EXPECT_EQ(store.entry(folder(path)), viewEntry("list"));
    // The key is the canonical path, whatever form the caller's URL had.
    EXPECT_EQ(store.entry(folder(path + QStringLiteral("/./sub/..//"))), viewEntry("list"));
}

TEST_F(FolderViewStoreTest, WritesEveryFieldAndLeavesAbsentOnesOut)
{
    FolderViewStore store{folder(db())};
    const QString full = QStringLiteral("/full");
    store.update(folder(full), [](Entry &e) {
        e.view = QStringLiteral("columns");
        e.sort = QStringLiteral("size");
        e.ascending = false;
        e.thenSort = QStringLiteral("name");
        e.thenAscending = true;
        e.widths = QMap<QString, double>{{QStringLiteral("size"), 80}, {QStringLiteral("kind"), 120}};
    });
    // Setting one field keeps the others; clearing the only one leaves "{}".
    const QString cleared = QStringLiteral("/cleared");
    setView(store, cleared, "grid");
    store.update(folder(cleared), [](Entry &e) { e.view.reset(); });
    // Changes a field from false to true on an entry with all six fields set; the other five must
    // come through the second write unharmed.
    store.update(folder(full), [](Entry &e) { e.ascending = true; });
    settle(store);

    // QJsonObject compares members by key, so the order in which the store writes them does not
    // matter here.
    const QJsonObject widths{{QStringLiteral("size"), 80}, {QStringLiteral("kind"), 120}};
    EXPECT_EQ(rowJson(db(), full), (QJsonObject{{QStringLiteral("view"), QStringLiteral("columns")},
                                                {QStringLiteral("sort"), QStringLiteral("size")},
                                                {QStringLiteral("ascending"), true},
                                                {QStringLiteral("thenSort"), QStringLiteral("name")},
                                                {QStringLiteral("thenAscending"), true},
                                                {QStringLiteral("widths"), widths}}));
    // Compares raw text because rowJson() would give an empty object for a missing row as well.
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT CAST(data AS TEXT) FROM views WHERE path = '/cleared';")),
              QStringLiteral("{}"));
    // An entry with no fields is not the same as no entry: the row exists and decodes, so the
    // answer is an empty Entry and not std::nullopt.
    EXPECT_EQ(store.entry(folder(cleared)), Entry{});
}

TEST_F(FolderViewStoreTest, AnUpdateReadsBackAtOnceAndTheNewerOfTwoStaysUntilItsOwnWrite)
{
    FolderViewStore store{folder(db())};
    const QString path = QStringLiteral("/quick");
    std::atomic_bool firstWritten{false};

    // After these five lines the writer's queue holds: first gate, write of "list", flag, second
    // gate, write of "grid". Opening the first gate therefore lets exactly the older write finish
    // while the newer one still waits.
    WriterGate first(store);
    setView(store, path, "list");
    store.runOnWriter([&] { firstWritten = true; });
    WriterGate second(store);
    setView(store, path, "grid");

    // Nothing is on disk yet; the newest value answers.
    EXPECT_EQ(store.entry(folder(path)), viewEntry("grid"));
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM views;")), QStringLiteral("0"));
    EXPECT_EQ(store.unsavedTurn(folder(path)), 2);

    first.open();
    ASSERT_TRUE(wf::test::waitUntil([&] { return firstWritten.load(); }));
    QCoreApplication::processEvents(); // the first write's confirmation
    EXPECT_EQ(rowJson(db(), path).value(QStringLiteral("view")).toString(), QStringLiteral("list"));
    // The first write's confirmation belongs to turn 1, while the newest change is turn 2, so it
    // must not mark the path as saved. If it did, the next lookup would go to the file and answer
    // "list".
    EXPECT_EQ(store.unsavedTurn(folder(path)), 2);
    EXPECT_EQ(store.entry(folder(path)), viewEntry("grid"));

    second.open();
    ASSERT_TRUE(wf::test::waitUntil([&] { return !store.unsavedTurn(folder(path)); }));
    EXPECT_EQ(rowJson(db(), path).value(QStringLiteral("view")).toString(), QStringLiteral("grid"));
    EXPECT_EQ(store.entry(folder(path)), viewEntry("grid"));
}

TEST_F(FolderViewStoreTest, AnUpdateThatChangesNothingWritesNothing)
{
    FolderViewStore store{folder(db())};
    // An update on a folder without a row that leaves the entry empty counts as no change, so no
    // turn is used and no "{}" row appears.
    store.update(folder(QStringLiteral("/untouched")), [](Entry &) { });
    EXPECT_EQ(store.turn(), 0);

    setView(store, QStringLiteral("/same"), "list");
    settle(store);
    // Serves as a marker: a needless rewrite of the row would replace the 0 with the current time.
    sqlite(db(), QStringLiteral("UPDATE views SET stamp = 0;"));
    setView(store, QStringLiteral("/same"), "list");
    EXPECT_EQ(store.turn(), 1);
    // Waiting for the writer is enough here, as only the file is looked at and not the store's own
    // state.
    drain(store);
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT path || '=' || stamp FROM views;")), QStringLiteral("/same=0"));
}

TEST_F(FolderViewStoreTest, ReadsRowsByTheJsonRules)
{
    // `data` is put into the INSERT as it stands, so it carries its own quotes or cast. An
    // expected std::nullopt means that the row counts as unreadable, while Entry{} means it was
    // read and had no fields set.
    struct Case {
        const char *name;
        const char *data; // SQL literal
        std::optional<Entry> expected;
    };
    // One member of the wrong type voids the whole row: a valid "view" beside "ascending":"yes"
    // still gives no entry. A null member counts as absent, and an unknown one such as "zoom" is
    // ignored.
    const Case cases[] = {
        {"not JSON", "'not json'", std::nullopt},
        {"empty text", "''", std::nullopt},
        {"empty blob", "x''", std::nullopt},
        {"a JSON array", "'[]'", std::nullopt},
        {"ascending as a string", R"('{"view":"list","ascending":"yes"}')", std::nullopt},
        {"ascending as a number", R"('{"ascending":1}')", std::nullopt},
        {"view as a number", R"('{"view":7}')", std::nullopt},
        {"widths not an object", R"('{"widths":[80]}')", std::nullopt},
        {"a width that is text", R"('{"widths":{"size":80,"kind":"wide"}}')", std::nullopt},
        {"empty object", "'{}'", Entry{}},
        {"extra zoom member", R"('{"view":"list","zoom":3}')", viewEntry("list")},
        {"null members", R"('{"view":null,"sort":"size","ascending":false,"thenSort":null,"widths":null}')",
         Entry{.sort = QStringLiteral("size"), .ascending = false}},
        {"widths", R"('{"widths":{"size":80,"date":101.5}}')",
         Entry{.widths = QMap<QString, double>{{QStringLiteral("size"), 80}, {QStringLiteral("date"), 101.5}}}},
        {"stored as a blob", R"(CAST('{"thenSort":"kind","thenAscending":false}' AS BLOB))",
         Entry{.thenSort = QStringLiteral("kind"), .thenAscending = false}},
    };
    // The case's name doubles as the row's path, for example "/empty object", so names must differ
    // and must not contain a single quote.
    QString inserts;
    for (const Case &c : cases)
        inserts += QStringLiteral("INSERT INTO views VALUES('/%1', %2, 1);\n").arg(QLatin1String(c.name), QLatin1String(c.data));
    seed(inserts);

    FolderViewStore store{folder(db())};
    for (const Case &c : cases)
        EXPECT_EQ(store.entry(folder(QLatin1Char('/') + QLatin1String(c.name))), c.expected) << c.name;
    // A folder without a row gives the same answer as one whose row cannot be read.
    EXPECT_EQ(store.entry(folder(QStringLiteral("/no row"))), std::nullopt);
}

// An update works on the decoded entry. The unknown "zoom" is therefore lost when /zoom is
// rewritten with its new sort, and /broken, which does not decode, starts from an empty entry.
TEST_F(FolderViewStoreTest, AnUpdateStartsFromWhatItCouldRead)
{
    seed(QStringLiteral(R"(INSERT INTO views VALUES('/zoom', '{"view":"list","zoom":3}', 1);
                           INSERT INTO views VALUES('/broken', '{"view":', 1);)"));
    FolderViewStore store{folder(db())};
    store.update(folder(QStringLiteral("/zoom")), [](Entry &e) { e.sort = QStringLiteral("size"); });
    setView(store, QStringLiteral("/broken"), "grid");
    settle(store);

    EXPECT_EQ(rowJson(db(), QStringLiteral("/zoom")),
              (QJsonObject{{QStringLiteral("view"), QStringLiteral("list")}, {QStringLiteral("sort"), QStringLiteral("size")}}));
    EXPECT_EQ(rowJson(db(), QStringLiteral("/broken")), (QJsonObject{{QStringLiteral("view"), QStringLiteral("grid")}}));
}

TEST_F(FolderViewStoreTest, AMovedFolderTakesItsSubtreeAlong)
{
    // `after` must be listed in path order, because it is compared with a sorted query. The tags
    // show which original row ended up where.
    struct Case {
        const char *name;
        QStringList before; // "path=tag", the tag being the row's view
        const char *from;
        const char *to;
        QStringList after;
    };
    // The neighbours lie close to the edges of the moved range: "-" and "." sort just before "/"
    // and "0" just after it, while "/ab" shares the letters without the separator. Moving "/a" to
    // "/b" takes "/a/x/y" to "/b/x/y" and leaves "/a0". In the second case the moved row replaces
    // the one at "/b", but "/b/old" stays.
    const Case cases[] = {
        {"subtree follows, neighbours stay",
         {"/a=a", "/a/x=ax", "/a/x/y=axy", "/ab=ab", "/a-b=amb", "/a.b=adb", "/a0=a0"}, "/a", "/b",
         {"/a-b=amb", "/a.b=adb", "/a0=a0", "/ab=ab", "/b=a", "/b/x=ax", "/b/x/y=axy"}},
        {"onto a folder with a row", {"/a=a", "/b=b", "/b/old=bold"}, "/a", "/b", {"/b=a", "/b/old=bold"}},
        {"a deeper folder", {"/a=a", "/a/x=ax", "/a/x/y=axy"}, "/a/x", "/c", {"/a=a", "/c=ax", "/c/y=axy"}},
        {"the same path", {"/a=a", "/a/x=ax"}, "/a", "/a", {"/a=a", "/a/x=ax"}},
        {"a folder with no row", {"/a=a"}, "/z", "/y", {"/a=a"}},
    };
    for (const Case &c : cases) {
        TempTree caseTree;
        const QString file = caseTree(QStringLiteral("FolderViews.sqlite"));
        QString inserts = kCreateTable + QLatin1Char('\n');
        for (const QString &row : c.before) {
            const QStringList parts = row.split(QLatin1Char('='));
            inserts += QStringLiteral(R"(INSERT INTO views VALUES(%1, '{"view":"%2"}', 1);)").arg(quoted(parts[0]), parts[1]);
        }
        sqlite(file, inserts);

        FolderViewStore store{folder(file)};
        store.rekey(folder(QLatin1String(c.from)), folder(QLatin1String(c.to)));
        drain(store);
        // Reads just the tag, so the check does not depend on how the rest of the JSON is written.
        const QString rows = sqlite(file, QStringLiteral("SELECT path || '=' || json_extract(data, '$.view') FROM views ORDER BY path;"));
        EXPECT_EQ(rows.split(QLatin1Char('\n')), c.after) << c.name;
        for (const QString &row : c.after) {
            const QStringList parts = row.split(QLatin1Char('='));
            // Asks the store as well as the file, since an answer held in memory under an old path
            // would not show in the query above.
            EXPECT_EQ(store.entry(folder(parts[0])), viewEntry(parts[1].toLatin1().constData())) << c.name << " " << row.toStdString();
        }
    }
}

TEST_F(FolderViewStoreTest, AWriteNotYetConfirmedMovesAlong)
{
    FolderViewStore store{folder(db())};
    {
        // With the writer stopped, both writes and the move are still waiting. The answers inside
        // this block can thus come from memory alone, which has to be moved to the new paths at
        // once.
        WriterGate gate(store);
        setView(store, QStringLiteral("/a"), "list");
        setView(store, QStringLiteral("/a/x"), "grid");
        store.rekey(folder(QStringLiteral("/a")), folder(QStringLiteral("/b")));
        EXPECT_EQ(store.entry(folder(QStringLiteral("/b"))), viewEntry("list"));
        EXPECT_EQ(store.entry(folder(QStringLiteral("/b/x"))), viewEntry("grid"));
        // The old path must answer nothing although its row was never on disk; otherwise the
        // folder would appear to have settings in two places.
        EXPECT_EQ(store.entry(folder(QStringLiteral("/a"))), std::nullopt);
    }
    settle(store);
    // The gate opened at the end of the block, and the queued work must lead the file to the same
    // result that memory gave before.
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT path || '=' || json_extract(data, '$.view') FROM views ORDER BY path;")),
              QStringLiteral("/b=list\n/b/x=grid"));
    EXPECT_EQ(store.entry(folder(QStringLiteral("/b"))), viewEntry("list"));
    EXPECT_EQ(store.entry(folder(QStringLiteral("/a/x"))), std::nullopt);
}

TEST_F(FolderViewStoreTest, FolderMovedFollowsOnlyRealFolders)
{
    // The shared store works on a scratch file in test mode, never on the person's file.
    QStandardPaths::setTestModeEnabled(true);
    // The tests after this one in the process read the sandbox's own folders.
    const auto leaveTestMode = qScopeGuard([] { QStandardPaths::setTestModeEnabled(false); });
    FolderViewStore &store = FolderViewStore::shared();
    const QString scratch = store.databasePath();
    EXPECT_TRUE(scratch.startsWith(wf::platform::scratchDir() + QLatin1Char('/'))) << scratch.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/FolderViews-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.sqlite$"))
                    .match(scratch).hasMatch()) << scratch.toStdString();
    EXPECT_FALSE(QFile::exists(wf::platform::dataDir() + QStringLiteral("/FolderViews.sqlite")));

    // The target is made by a function, so that it comes into being just before its own case runs.
    struct Case {
        const char *name;
        std::function<QString(const TempTree &)> makeTarget;
        bool fromAnotherThread;
        bool follows;
    };
    // The kind of item at the new path decides: a real folder takes the row along, while a file, a
    // link to a folder and a missing path leave it where it was.
    const Case cases[] = {
        {"a folder", [](const TempTree &t) { return t.dir(QStringLiteral("folder-new")); }, false, true},
        {"a folder, from another thread", [](const TempTree &t) { return t.dir(QStringLiteral("thread-new")); }, true, true},
        {"a file", [](const TempTree &t) { return t.file(QStringLiteral("file-new"), "x"); }, false, false},
        {"a link to a folder",
         [](const TempTree &t) { return t.symlink(QStringLiteral("link-new"), t.dir(QStringLiteral("real"))); }, false, false},
        {"a path that no longer exists", [](const TempTree &t) { return t(QStringLiteral("gone-new")); }, false, false},
    };
    for (const Case &c : cases) {
        // The old folder is never made on disk, so the outcome rests on the target alone. Each
        // case has its own pair of paths because all of them use the one shared store.
        const QString from = tree(QLatin1String(c.name) + QStringLiteral("-old"));
        const QString to = c.makeTarget(tree);
        setView(store, from, "list");
        settle(store);

        // Joining at once means the report has been made before the events below are processed.
        if (c.fromAnotherThread)
            std::thread([&] { FolderViewStore::folderMoved(folder(from), folder(to)); }).join();
        else
            FolderViewStore::folderMoved(folder(from), folder(to));
        // Events come before drain() here, the reverse of settle(). A move reported from another
        // thread may reach the store as an event, and the job it then queues must be in the
        // writer's queue before the wait begins.
        QCoreApplication::processEvents();
        drain(store);

        // The two checks are opposites, so a row that was copied, or lost from both places, fails
        // as well as one that moved wrongly.
        EXPECT_EQ(store.entry(folder(to)).has_value(), c.follows) << c.name;
        EXPECT_EQ(store.entry(folder(from)).has_value(), !c.follows) << c.name;
    }
}

TEST_F(FolderViewStoreTest, CreationCutsALargeTableToTheNewestRows)
{
    // A table of 20000 rows is left whole, and one row more cuts it to 15000. Of 20001 rows, 5003
    // to 20001 make 14999, which leaves one place for the pair 5001 and 5002; both have stamp
    // 2501, and the lower path stays.
    struct Case {
        int rows;
        int remaining;
        QStringList kept;
        QStringList gone;
    };
    // Row i is "/f/<i>" with stamp (i + 1) / 2, so rows 2k-1 and 2k share a stamp and the
    // cut at 15,000 falls between rows 5001 and 5002: equal stamps go by path.
    const Case cases[] = {
        {20001, 15000, {"/f/05001", "/f/05003", "/f/20001"}, {"/f/00001", "/f/05000", "/f/05002"}},
        {20000, 20000, {"/f/00001", "/f/05002", "/f/20000"}, {}},
    };
    for (const Case &c : cases) {
        TempTree caseTree;
        const QString file = caseTree(QStringLiteral("FolderViews.sqlite"));
        // One arg() call replaces just the lowest-numbered marker, %1, so printf's %05d comes
        // through. The padding to five digits makes the order of paths the same as the order of
        // numbers, on which the tie rests.
        sqlite(file, kCreateTable + QStringLiteral(R"(
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
            INSERT INTO views SELECT printf('/f/%05d', i), '{}', (i + 1) / 2 FROM n;)").arg(c.rows));

        FolderViewStore store{folder(file)};
        // Lets work that the constructor left to the writer finish before the rows are counted.
        drain(store);
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM views;")).toInt(), c.remaining) << c.rows;
        for (const QString &path : c.kept)
            EXPECT_TRUE(store.entry(folder(path))) << c.rows << " " << path.toStdString();
        for (const QString &path : c.gone)
            EXPECT_FALSE(store.entry(folder(path))) << c.rows << " " << path.toStdString();
    }
}

TEST_F(FolderViewStoreTest, ADamagedFileIsKeptAsideAndReplacedByAnEmptyDatabase)
{
    QByteArray garbage(8192, Qt::Uninitialized);
    // The 8192 bytes are filled as 2048 numbers of four bytes each.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
    garbage.replace(0, 4, "junk"); // never the SQLite header by chance
    tree.file(QStringLiteral("data/FolderViews.sqlite"), garbage);

    FolderViewStore store{folder(db())};
    EXPECT_EQ(store.entry(folder(QStringLiteral("/a"))), std::nullopt);
    setView(store, QStringLiteral("/a"), "gallery");
    // The new database is checked only once the write has run, so this covers both the replacement
    // and its use.
    settle(store);

    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT path || '=' || CAST(data AS TEXT) FROM views;")),
              QStringLiteral(R"(/a={"view":"gallery"})"));
    ASSERT_TRUE(wf::test::waitUntil([&] { return !store.unsavedTurn(folder(QStringLiteral("/a"))); }));
    EXPECT_EQ(store.entry(folder(QStringLiteral("/a"))), viewEntry("gallery"));

    // The damaged file must survive byte for byte under the new name.
    QFile kept(db() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
}

TEST_F(FolderViewStoreTest, ALockedFileIsLeftIntactAndTheStoreAnswersFromMemory)
{
    // Rollback-journal mode, as the tool leaves it: an exclusive transaction there blocks
    // readers too, unlike under the write-ahead log.
    seed(QStringLiteral(R"(INSERT INTO views VALUES('/keep', '{"view":"grid"}', 7);)"));
    // Taken before the store exists, so opening the file is the first thing to fail.
    LockHolder holder(db(), "BEGIN EXCLUSIVE");

    {
        FolderViewStore store{folder(db())};
        setView(store, QStringLiteral("/new"), "list");
        EXPECT_EQ(store.entry(folder(QStringLiteral("/new"))), viewEntry("list"));
        // The move meets the lock too. The rows checked at the end must still have "/keep", so it
        // must not reach the file.
        store.rekey(folder(QStringLiteral("/keep")), folder(QStringLiteral("/moved")));
        settle(store);
        // The write went nowhere; the change still answers for the rest of the run.
        EXPECT_EQ(store.entry(folder(QStringLiteral("/new"))), viewEntry("list"));
        // A second change that cannot be written must not push the first one out of memory.
        setView(store, QStringLiteral("/other"), "grid");
        settle(store);
        EXPECT_EQ(store.entry(folder(QStringLiteral("/new"))), viewEntry("list"));
    }
    // Comes after the store's scope has ended, so a last attempt to write while closing also meets
    // the lock. Released any earlier, the changes could still reach the file, and the checks below
    // would fail.
    holder.release();

    // "delete" is the mode the tool left, so the store did not switch the file to the write-ahead
    // log. The unchanged stamp of 7 shows that the row was not rewritten either.
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("delete"));
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT path || '=' || CAST(data AS TEXT) || '=' || stamp FROM views;")),
              QStringLiteral(R"(/keep={"view":"grid"}=7)"));
    // A file that is merely busy must not be taken for a damaged one and moved aside.
    EXPECT_FALSE(QFile::exists(db() + QStringLiteral(".unreadable")));
}

TEST_F(FolderViewStoreTest, AStoreOpenedUnderAnotherProcesssLockWritesItsChangesOnceTheLockGoes)
{
    // Rollback-journal mode, as the tool leaves it: the exclusive lock keeps readers out too.
    seed(QStringLiteral(R"(INSERT INTO views VALUES('/a', '{"view":"grid"}', 7);)"));
    QElapsedTimer held;
    held.start();
    LockHolder holder(db(), "BEGIN EXCLUSIVE");
    // The holder saves /b as well, after this store's change to it (a later stamp): it stays.
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 60;
    // The statement joins the open transaction, so nobody else sees the row before the commit.
    // QProcess may still be buffering it, but it keeps the order of what is written, so it reaches
    // the tool ahead of that commit.
    holder.send(QStringLiteral(R"(INSERT INTO views VALUES('/b', '{"view":"columns"}', %1);)").arg(later).toUtf8());

    // Makes the tool wait up to ten seconds for a lock. Without it, a query that met the store in
    // the middle of a write could fail with a busy error and count as a test failure. The newline
    // is needed because a dot command takes up a whole line.
    const QString afterwards = QStringLiteral(".timeout 10000\n");
    {
        FolderViewStore store{folder(db())};
        setView(store, QStringLiteral("/a"), "list");
        setView(store, QStringLiteral("/b"), "list");
        setView(store, QStringLiteral("/c"), "gallery");
        settle(store);
        EXPECT_EQ(store.entry(folder(QStringLiteral("/a"))), viewEntry("list"));
        EXPECT_EQ(store.entry(folder(QStringLiteral("/c"))), viewEntry("gallery"));

        // The lock is held for two seconds from the store's opening, then committed.
        ASSERT_TRUE(wf::test::waitUntil([&] { return held.elapsed() >= 2000; }));
        holder.release("COMMIT");

        // Without a restart, the kept changes reach the file; the newer row of /b stays.
        const QString expected = QStringLiteral(R"(/a={"view":"list"}|/b={"view":"columns"}|/c={"view":"gallery"})");
        // The sorted subquery and the separator bring all rows onto one line, so one comparison
        // covers which rows exist and what they hold.
        const auto rowsNow = [&] {
            return sqlite(db(), afterwards + QStringLiteral("SELECT group_concat(path || '=' || CAST(data AS TEXT), '|') "
                                                            "FROM (SELECT * FROM views ORDER BY path);"));
        };
        EXPECT_TRUE(wf::test::waitUntil([&] { return rowsNow() == expected; }, 40000)) << rowsNow().toStdString();
        EXPECT_EQ(sqlite(db(), afterwards + QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));

        // Rows saved by others are read from the file again.
        EXPECT_TRUE(wf::test::waitUntil([&] { return !store.unsavedTurn(folder(QStringLiteral("/b"))); }));
        // The store's own "list" for this folder lost to the later stamp. It must also leave
        // memory, or this run would go on answering "list" while the file says "columns".
        EXPECT_EQ(store.entry(folder(QStringLiteral("/b"))), viewEntry("columns"));
        sqlite(db(), afterwards + QStringLiteral(R"(INSERT INTO views VALUES('/d', '{"view":"grid"}', 9);)"));
        EXPECT_TRUE(wf::test::waitUntil([&] { return store.entry(folder(QStringLiteral("/d"))) == viewEntry("grid"); }));
    }

    // A second launch reads them.
    FolderViewStore again{folder(db())};
    // The first store is gone along with its memory, so these answers can come from the file
    // alone.
    EXPECT_EQ(again.entry(folder(QStringLiteral("/a"))), viewEntry("list"));
    EXPECT_EQ(again.entry(folder(QStringLiteral("/b"))), viewEntry("columns"));
    EXPECT_EQ(again.entry(folder(QStringLiteral("/c"))), viewEntry("gallery"));
}

TEST_F(FolderViewStoreTest, ScratchCleanupRemovesOnlyOurOwnOldFiles)
{
    const QString dir = wf::platform::scratchDir();
    ASSERT_FALSE(dir.isEmpty());
    const QString target = tree.file(QStringLiteral("elsewhere"), "keep me");
    const auto path = [&](const char *name) { return dir + QLatin1Char('/') + QLatin1String(name); };
    // File 1 and its -wal are old and ours and must go. The others each miss one condition: file 2
    // is recent, file 3 belongs to another user, file 4 is a link, and the remaining three have
    // names that do not fit the pattern.
    QFile(path("FolderViews-00000000-0000-0000-0000-000000000001.sqlite")).open(QIODevice::WriteOnly);
    QFile(path("FolderViews-00000000-0000-0000-0000-000000000001.sqlite-wal")).open(QIODevice::WriteOnly);
    QFile(path("FolderViews-00000000-0000-0000-0000-000000000002.sqlite")).open(QIODevice::WriteOnly);
    QFile(path("FolderViews-00000000-0000-0000-0000-000000000003.sqlite")).open(QIODevice::WriteOnly);
    QFile(path("Other-old.sqlite")).open(QIODevice::WriteOnly);
    QFile(path("FolderViews-notes.txt")).open(QIODevice::WriteOnly);
    QDir().mkpath(path("FolderViews-folder"));
    QFile::link(target, path("FolderViews-00000000-0000-0000-0000-000000000004.sqlite"));
    // Giving a file to another user needs elevated rights, so the test stops here when it runs
    // without them.
    ASSERT_EQ(::chown(QFile::encodeName(path("FolderViews-00000000-0000-0000-0000-000000000003.sqlite")).constData(), 65534, 65534), 0);

    // 7200 seconds before now, used for both the access and the modification time.
    const timespec twoHoursAgo{QDateTime::currentSecsSinceEpoch() - 7200, 0};
    const timespec times[2] = {twoHoursAgo, twoHoursAgo};
    // File 2 is left out on purpose, so it keeps its fresh time. AT_SYMLINK_NOFOLLOW sets the time
    // of the link itself; without it the call would change the link's target.
    for (const char *name : {"FolderViews-00000000-0000-0000-0000-000000000001.sqlite", "FolderViews-00000000-0000-0000-0000-000000000001.sqlite-wal", "FolderViews-00000000-0000-0000-0000-000000000003.sqlite",
                             "Other-old.sqlite", "FolderViews-notes.txt", "FolderViews-folder",
                             "FolderViews-00000000-0000-0000-0000-000000000004.sqlite"})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    ::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0);

    QString scratch;
    {
        // Without a path the store picks a scratch file of its own, which must exist while the
        // store is open and be gone after it closes.
        FolderViewStore store;
        scratch = store.databasePath();
        EXPECT_TRUE(scratch.startsWith(dir + QStringLiteral("/FolderViews-"))) << scratch.toStdString();
        EXPECT_TRUE(QFile::exists(scratch));
        setView(store, QStringLiteral("/a"), "list");
        settle(store);
        EXPECT_EQ(sqlite(scratch, QStringLiteral("SELECT count(*) FROM views;")), QStringLiteral("1"));
    }
    // A database in write-ahead-log mode has these two companion files, and closing must leave
    // none of the three.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        EXPECT_FALSE(QFileInfo::exists(scratch + suffix)) << "the store's own scratch file" << suffix.toStdString();

    EXPECT_FALSE(QFileInfo::exists(path("FolderViews-00000000-0000-0000-0000-000000000001.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(path("FolderViews-00000000-0000-0000-0000-000000000001.sqlite-wal")));
    for (const char *name : {"FolderViews-00000000-0000-0000-0000-000000000002.sqlite", "FolderViews-00000000-0000-0000-0000-000000000003.sqlite", "Other-old.sqlite",
                             "FolderViews-notes.txt", "FolderViews-folder"})
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name;
    // exists() follows links, so it would answer for the target; isSymLink() asks about the link
    // itself.
    EXPECT_TRUE(QFileInfo(path("FolderViews-00000000-0000-0000-0000-000000000004.sqlite")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST(FolderViewStoreSettings, RememberFolderViewsIsTrueUnlessABoolSaysOtherwise)
{
    struct Case {
        const char *name;
        QVariant value; // invalid: absent
        bool expected;
    };
    // The last two cases rule out a conversion: QVariant(0) converts to false, but only a stored
    // bool may turn the setting off.
    const Case cases[] = {
        {"absent", QVariant(), true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"the text no", QVariant(QStringLiteral("no")), true},
        {"the number 0", QVariant(0), true},
    };
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    for (const Case &c : cases) {
        // Clears the value of the case before, so that "absent" holds whatever the order of the
        // cases.
        defaults.remove(QStringLiteral("Wrenfold.settings.rememberFolderViews"));
        if (c.value.isValid())
            defaults.set(QStringLiteral("Wrenfold.settings.rememberFolderViews"), c.value);
        EXPECT_EQ(FolderViewStore::rememberFolderViews(), c.expected) << c.name;
    }
    // `defaults` is a local object, so the shared pointer must be reset before it goes out of
    // scope.
    wf::platform::DefaultsStore::setShared(nullptr);
}

// Several processes writing at once: one of them, run by the test below through this binary.
TEST(FolderViewStoreWriterProcess, DISABLED_WritesItsFolders)
{
    // The test below passes its orders through the environment. Without a database path the
    // assertion stops the run, and an unset count reads as 0.
    const QString db = qEnvironmentVariable("WF_VIEWS_DB");
    const QString prefix = qEnvironmentVariable("WF_VIEWS_PREFIX");
    const int count = qEnvironmentVariableIntValue("WF_VIEWS_COUNT");
    ASSERT_FALSE(db.isEmpty());
    FolderViewStore store{folder(db)};
    // Nothing here waits for the writer, so writes may still be queued when the store goes out of
    // scope. They have to land while it closes, which the row count in the test below checks.
    for (int i = 0; i < count; ++i) {
        setView(store, prefix + QString::number(i), "list");
        // Lets confirmations in now and then, as the app's event loop would.
        if (i % 64 == 0)
            QCoreApplication::processEvents();
    }
}

TEST_F(FolderViewStoreTest, FourProcessesWritingAtOnceLoseNothing)
{
    constexpr int kProcesses = 4;
    constexpr int kFolders = 15000;
    // This temporary store creates the table and is closed again at once, so the four processes
    // start on a finished database instead of racing to make it.
    FolderViewStore{folder(db())};
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int p = 0; p < kProcesses; ++p) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WF_VIEWS_DB"), db());
        // Each process has its own prefix, so no two write the same path and the expected total is
        // simply 4 × 15000 = 60000 rows.
        env.insert(QStringLiteral("WF_VIEWS_PREFIX"), QStringLiteral("/p%1/").arg(p));
        env.insert(QStringLiteral("WF_VIEWS_COUNT"), QString::number(kFolders));
        process->setProcessEnvironment(env);
        // Starts this same test binary again. The first option lifts the DISABLED_ mark and the
        // filter picks that single test, so the child does not run this one in turn.
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=FolderViewStoreWriterProcess.DISABLED_WritesItsFolders")});
        writers.push_back(std::move(process));
    }
    // All four were started in the loop above, so they write at the same time even though they are
    // waited for one by one.
    for (const auto &process : writers) {
        ASSERT_TRUE(process->waitForFinished(120000));
        const QByteArray errors = process->readAllStandardError();
        EXPECT_EQ(process->exitCode(), 0) << errors.toStdString();
        // The child does not check its own writes, so an exit code of 0 alone would not show a
        // failed one.
        EXPECT_FALSE(errors.contains("could not be written")) << errors.toStdString();
    }
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM views;")).toInt(), kProcesses * kFolders);
}

TEST_F(FolderViewStoreTest, AFailedWriteStaysInMemoryAndGoesWithTheNextWrite)
{
    struct Case {
        const char *name;
        // Makes writes fail; returns what ends the failure.
        std::function<std::function<void()>(FolderViewStore &, const QString &)> fail;
    };
    // Each failure returns the function that ends it, so the loop below can run the same steps for
    // a real lock and for an injected error.
    const Case cases[] = {
        {"another process holds the write lock",
         [](FolderViewStore &, const QString &file) -> std::function<void()> {
             // BEGIN IMMEDIATE takes the write lock but leaves readers free, so the tool can still
             // show the old row during the failure. The holder is shared because std::function
             // needs a copyable lambda and a LockHolder cannot be copied.
             auto holder = std::make_shared<LockHolder>(file, "BEGIN IMMEDIATE");
             return [holder] { holder->release(); };
         }},
        {"the disk is full",
         [](FolderViewStore &store, const QString &) -> std::function<void()> {
             store.setWriteFaultForTesting(SQLITE_FULL);
             return [&store] { store.setWriteFaultForTesting(SQLITE_OK); };
         }},
    };
    for (const Case &c : cases) {
        TempTree caseTree;
        const QString file = caseTree(QStringLiteral("FolderViews.sqlite"));
        // Declared before the store, so it also catches what the store logs while opening and
        // closing.
        LogCapture log("com.fenwickery.wrenfold.folderviews");
        FolderViewStore store{folder(file)};
        const QUrl a = folder(QStringLiteral("/a"));
        // Puts a first value on disk, so the check during the failure can tell an old row from
        // none.
        setView(store, QStringLiteral("/a"), "grid");
        settle(store);

        const std::function<void()> endFailure = c.fail(store, file);
        setView(store, QStringLiteral("/a"), "list");
        setView(store, QStringLiteral("/c"), "columns");
        settle(store);
        EXPECT_EQ(store.entry(a), viewEntry("list")) << c.name;
        EXPECT_TRUE(store.unsavedTurn(a)) << c.name;
        EXPECT_EQ(rows(file), QStringLiteral(R"(/a={"view":"grid"})")) << c.name;
        // Two changes failed, but the log has one line: a lasting failure must not fill it.
        EXPECT_EQ(log.count("cannot write"), 1) << c.name;

        endFailure();
        // A change to a different folder has to bring the two kept ones along: /a with its newer
        // value and /c, which had no row yet.
        setView(store, QStringLiteral("/b"), "list");
        settle(store);
        EXPECT_EQ(rows(file), QStringLiteral(R"(/a={"view":"list"})"
                                             "\n" R"(/b={"view":"list"})"
                                             "\n" R"(/c={"view":"columns"})"))
            << c.name;
        EXPECT_FALSE(store.unsavedTurn(a)) << c.name;
        EXPECT_EQ(store.entry(a), viewEntry("list")) << c.name;
    }
}

TEST_F(FolderViewStoreTest, AWriteStillFailingAtTheEndIsTriedOnceMoreOnClosing)
{
    {
        FolderViewStore store{folder(db())};
        store.setWriteFaultForTesting(SQLITE_FULL);
        setView(store, QStringLiteral("/last"), "gallery");
        settle(store);
        // The fault ends but no further update follows, so the kept change has to be written by
        // the time the store is gone.
        store.setWriteFaultForTesting(SQLITE_OK);
    }
    EXPECT_EQ(rows(db()), QStringLiteral(R"(/last={"view":"gallery"})"));
}

TEST_F(FolderViewStoreTest, DamageFoundAfterOpeningIsKeptAndWhatIsInMemoryIsWrittenAfresh)
{
    // The damage can be met in three places, and each has to lead to the same rebuild.
    enum class Found { ByTheLaunchCheck, ByAWrite, ByALookup };
    struct Case {
        const char *name;
        Found found;
    };
    const Case cases[] = {
        {"damaged before the launch", Found::ByTheLaunchCheck},
        {"damaged while open, met by a write", Found::ByAWrite},
        {"damaged while open, met by a lookup", Found::ByALookup},
    };
    for (const Case &c : cases) {
        TempTree caseTree;
        const QString file = caseTree(QStringLiteral("FolderViews.sqlite"));
        seedManyRows(file);
        QByteArray damaged;
        // In this case the noise is in place before the store opens; in the other two the store
        // already has the sound file open when the damage comes.
        if (c.found == Found::ByTheLaunchCheck)
            damaged = damageTableRoot(file);

        FolderViewStore store{folder(file)};
        drain(store);
        if (c.found != Found::ByTheLaunchCheck) {
            // A change the full disk kept in memory, to be written into the new file.
            store.setWriteFaultForTesting(SQLITE_FULL);
            setView(store, QStringLiteral("/m"), "list");
            settle(store);
            store.setWriteFaultForTesting(SQLITE_OK);
            damaged = damageTableRoot(file);
            // Another process's write makes every connection read the pages again.
            sqlite(file, QStringLiteral("CREATE TABLE other(x);"));
            // A folder with a change in memory is not looked up first: the write meets the damage.
            if (c.found == Found::ByAWrite)
                setView(store, QStringLiteral("/m"), "grid");
            else
                EXPECT_EQ(store.entry(folder(QStringLiteral("/f/0001"))), std::nullopt) << c.name;
        }
        settle(store);
        settle(store); // the writes the rebuild queued

        // The main file still equals the bytes taken before "other" was created: that change went
        // into the write-ahead log, which the tool does not fold in while the store holds the file
        // open.
        EXPECT_TRUE(contents(file + QStringLiteral(".unreadable")) == damaged) << c.name;
        EXPECT_EQ(sqlite(file, QStringLiteral("PRAGMA quick_check;")), QStringLiteral("ok")) << c.name;
        // The new file gets just what was in memory: nothing for the launch check, "grid" where
        // the write brought a newer value, and "list" where only a lookup met the damage.
        const QString expected = c.found == Found::ByTheLaunchCheck ? QString()
            : c.found == Found::ByAWrite ? QStringLiteral(R"(/m={"view":"grid"})")
                                          : QStringLiteral(R"(/m={"view":"list"})");
        EXPECT_EQ(rows(file), expected) << c.name;
        // Rows from the damaged file are not carried over; they remain in the copy alone.
        EXPECT_EQ(store.entry(folder(QStringLiteral("/f/0001"))), std::nullopt) << c.name;

        // Later writes land in the new file and read back from it.
        setView(store, QStringLiteral("/after"), "columns");
        settle(store);
        ASSERT_TRUE(wf::test::waitUntil([&] { return !store.unsavedTurn(folder(QStringLiteral("/after"))); })) << c.name;
        EXPECT_EQ(store.entry(folder(QStringLiteral("/after"))), viewEntry("columns")) << c.name;
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT CAST(data AS TEXT) FROM views WHERE path = '/after';")),
                  QStringLiteral(R"({"view":"columns"})")) << c.name;
    }
}

TEST_F(FolderViewStoreTest, EveryDamagedFileIsKeptUnderTheNextFreeNameFiveAtMost)
{
    struct Case {
        const char *name;
        QStringList existing; // suffixes of earlier copies, the first one oldest
        QString keptAs;
        bool removesOldest;
    };
    // A gap is filled first: with ".unreadable" and ".unreadable.3" present, the new copy becomes
    // ".unreadable.2". With five copies the oldest by time goes and its name is used again; here
    // that is ".unreadable.3", as it comes first in its list.
    const Case cases[] = {
        {"no copy yet", {}, QStringLiteral(".unreadable"), false},
        {"a copy already", {QStringLiteral(".unreadable")}, QStringLiteral(".unreadable.2"), false},
        {"a gap among the copies", {QStringLiteral(".unreadable"), QStringLiteral(".unreadable.3")},
         QStringLiteral(".unreadable.2"), false},
        {"five copies",
         {QStringLiteral(".unreadable.3"), QStringLiteral(".unreadable"), QStringLiteral(".unreadable.5"),
          QStringLiteral(".unreadable.2"), QStringLiteral(".unreadable.4")},
         QStringLiteral(".unreadable.3"), true},
    };
    for (const Case &c : cases) {
        TempTree caseTree;
        const QString file = caseTree(QStringLiteral("FolderViews.sqlite"));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (int i = 0; i < c.existing.size(); ++i) {
            // Each copy holds its own suffix as its content, so one that was overwritten or
            // renamed can be recognised below.
            const QString copy = caseTree.file(QStringLiteral("FolderViews.sqlite") + c.existing[i], c.existing[i].toUtf8());
            // The place in the list sets the age, not the number in the name: of five copies the
            // first is five hours old and the last one hour.
            const timespec hoursAgo{now - 3600 * (c.existing.size() - i), 0};
            const timespec times[2] = {hoursAgo, hoursAgo};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        }
        QByteArray garbage(8192, 'x');
        garbage.replace(0, 4, "junk");
        caseTree.file(QStringLiteral("FolderViews.sqlite"), garbage);

        // Keeping the copies is the shared database helper's work, which logs as the platform.
        LogCapture log("com.fenwickery.wrenfold.platform");
        {
            FolderViewStore store{folder(file)};
            setView(store, QStringLiteral("/a"), "list");
            settle(store);
        }
        EXPECT_TRUE(contents(file + c.keptAs) == garbage) << c.name;
        for (const QString &suffix : c.existing) {
            // When the oldest copy was removed, its name now belongs to the new one, which was
            // compared above.
            if (suffix != c.keptAs) {
                EXPECT_EQ(contents(file + suffix), suffix.toUtf8()) << c.name << " " << suffix.toStdString();
            }
        }
        // The pattern needs ".unreadable" after the database's name, so the live file and its
        // companions are not counted. The count grows by one up to five: 0 gives 1, 2 gives 3, and
        // 5 stays 5.
        const QStringList copies = QDir(caseTree.path()).entryList({QStringLiteral("FolderViews.sqlite.unreadable*")}, QDir::Files);
        EXPECT_EQ(copies.size(), std::min<qsizetype>(c.existing.size() + 1, 5)) << c.name;
        EXPECT_EQ(log.count("removed the oldest"), c.removesOldest ? 1 : 0) << c.name;
        EXPECT_EQ(rows(file), QStringLiteral(R"(/a={"view":"list"})")) << c.name;
    }
}

TEST_F(FolderViewStoreTest, ARowThatDoesNotDecodeIsKeptOnceBeforeItIsReplaced)
{
    // /x and /z each have a member of the wrong type, while /y is sound and serves as the
    // contrast.
    seed(QStringLiteral(R"(INSERT INTO views VALUES('/x', '{"ascending":"yes","zoom":2}', 1);
                           INSERT INTO views VALUES('/y', '{"view":"list"}', 1);
                           INSERT INTO views VALUES('/z', '{"view":7}', 1);)"));
    LogCapture log("com.fenwickery.wrenfold.folderviews");
    FolderViewStore store{folder(db())};
    EXPECT_EQ(store.entry(folder(QStringLiteral("/x"))), std::nullopt);
    setView(store, QStringLiteral("/x"), "grid");
    setView(store, QStringLiteral("/y"), "grid");
    settle(store);
    // The old text is kept as it was, including the "zoom" that an entry cannot hold. /y is
    // missing here because its old row could be decoded and nothing was lost.
    EXPECT_EQ(rows(db(), "unreadable"), QStringLiteral(R"(/x={"ascending":"yes","zoom":2})"));
    // Both the lookup and the update came upon this row, but it is reported once.
    EXPECT_EQ(log.count("could not be read"), 1);

    // Replacing the row again keeps nothing more; neither does replacing a readable row.
    setView(store, QStringLiteral("/x"), "list");
    settle(store);
    EXPECT_EQ(rows(db(), "unreadable"), QStringLiteral(R"(/x={"ascending":"yes","zoom":2})"));
    EXPECT_EQ(log.count("could not be read"), 1);

    // A replacement whose first write failed still keeps the old bytes when it lands.
    store.setWriteFaultForTesting(SQLITE_FULL);
    setView(store, QStringLiteral("/z"), "columns");
    settle(store);
    store.setWriteFaultForTesting(SQLITE_OK);
    // Builds on the change held in memory, so the row that lands has both the view and the sort.
    // The store must still know that the row on disk was unreadable, even though the first attempt
    // to replace it failed.
    store.update(folder(QStringLiteral("/z")), [](Entry &e) { e.sort = QStringLiteral("size"); });
    settle(store);

    EXPECT_EQ(rows(db(), "unreadable"),
              QStringLiteral(R"(/x={"ascending":"yes","zoom":2})" "\n" R"(/z={"view":7})"));
    // QJsonObject keeps its keys sorted, which is why "sort" stands before "view" in the text
    // although it was set later.
    EXPECT_EQ(rows(db()), QStringLiteral(R"(/x={"view":"list"})"
                                         "\n" R"(/y={"view":"grid"})"
                                         "\n" R"(/z={"sort":"size","view":"columns"})"));
}
