// The activity database shared by processes: two opening an old file together, two writing
// while a third holds the lock, and one killed before its saves reached the file. The
// DISABLED_ tests are the children, started again from this program with the file's path
// in WF_ACTIVITY_DB.

#include "ActivityStoreSupport.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "activity/widgets/ActivityView.h"
#include "browser/BrowserState.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QThread>
#include <QtWidgets/QLabel>

#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// The tests prepare a database, start children that open or write it at the same time, and then
// count rows with the sqlite3 tool. startChild passes a child its input through environment
// variables, and expectPassed judges it by its exit and its gtest output. Entries come from
// numbered(), whose fixed shape of two items and two folders lets row counts be worked out in
// advance. Each writer needs an id range of its own, and kBase is where the ranges begin. A store
// that creates or fills a file is closed before other processes are started on it, except where a
// test keeps one open on purpose.
constexpr qint64 kBase = 1717171717000000;
constexpr char kDbVariable[] = "WF_ACTIVITY_DB";
constexpr char kFirstVariable[] = "WF_ACTIVITY_FIRST";
// Its form depends on the child: "readOnly:3" for the one that runs as another user, "migrates" or
// "current" for the page.
constexpr char kExpectVariable[] = "WF_ACTIVITY_EXPECT";

QString childDb() { return qEnvironmentVariable(kDbVariable); }

// Sources share 97 folders while each id has its own destination. For kBase the remainder is 55,
// so the items go from /from/55 to /to/1717171717000000, and kBase + 97 has the same source folder
// again. Every entry therefore adds two files rows and two places rows.
ActivityEntry numbered(qint64 id)
{
    return entryAt(id, {movedItem(QStringLiteral("/from/%1/a").arg(id % 97), QStringLiteral("/to/%1/a").arg(id)),
                        movedItem(QStringLiteral("/from/%1/b").arg(id % 97), QStringLiteral("/to/%1/b").arg(id))});
}

// Returns without waiting, so two children can overlap; the caller has to wait for the start or
// the end itself. Destroying the QProcess kills a child that still runs, which covers a test that
// leaves early.
std::unique_ptr<QProcess> startChild(const QString &test, const QString &db, qint64 first = 0, const QString &expect = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kDbVariable), db);
    environment.insert(QLatin1String(kFirstVariable), QString::number(first));
    if (!expect.isEmpty())
        environment.insert(QLatin1String(kExpectVariable), expect);
    process->setProcessEnvironment(environment);
    // Merged so that the one readAll() in expectPassed also shows what the child wrote to its
    // error output.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The filter alone would not run a DISABLED_ test; the second flag is needed too.
    process->start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=ActivityStoreChild.DISABLED_") + test, QStringLiteral("--gtest_also_run_disabled_tests")});
    return process;
}

// The assertion on the wait ends only this helper, and the calling test goes on with its own
// checks.
void expectPassed(QProcess &child)
{
    ASSERT_TRUE(child.waitForFinished(600000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.constData();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    // An exit code of 0 is not enough: a filter that matches nothing, or a skipped test, can end
    // with 0 as well. This line shows that one test ran and passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

// Holds the file's write lock for `seconds` through the sqlite3 tool.
void holdLock(const QString &db, int seconds)
{
    // The timeout lets BEGIN IMMEDIATE wait for a writer that is already busy, and the sleep then
    // runs inside the transaction. The row for /held is inserted and deleted before the commit, so
    // it never shows up in consistency(). The places table must exist, and the call blocks for at
    // least the given seconds.
    const ProcessResult r = run(QStringLiteral("sqlite3"), {db}, 60000,
                                QStringLiteral(".timeout 60000\nBEGIN IMMEDIATE;\nINSERT INTO places VALUES('/held', 1);\nDELETE FROM places "
                                               "WHERE folder = '/held';\n.shell sleep %1\nCOMMIT;\n").arg(seconds).toUtf8());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
}

// Five counts, one per line, which are all 0 in a sound file: files and places rows without an
// action, actions without files or places rows, and a path listed twice for one action. It suits
// only files where every entry should have rows in both tables.
QString consistency(const QString &db)
{
    return sqlite(db, QStringLiteral("SELECT count(*) FROM files WHERE action NOT IN (SELECT id FROM actions);"
                                     "SELECT count(*) FROM places WHERE action NOT IN (SELECT id FROM actions);"
                                     "SELECT count(*) FROM actions WHERE id NOT IN (SELECT action FROM files);"
                                     "SELECT count(*) FROM actions WHERE id NOT IN (SELECT action FROM places);"
                                     "SELECT count(*) FROM (SELECT 1 FROM files GROUP BY path, action HAVING count(*) > 1);"));
}

// --- children --------------------------------------------------------------------------------

TEST(ActivityStoreChild, DISABLED_Open)
{
    ActivityStore store(urlOf(childDb()));
    store.waitForWrites();
    EXPECT_EQ(store.state(), ActivityStore::State::usable);
}

// Saves the ids from first to first + 1999, so parents must start two writers at least 2000 apart.
// The last wait lets the queued saves reach the file before the test ends.
TEST(ActivityStoreChild, DISABLED_Save2000)
{
    const qint64 first = qEnvironmentVariable(kFirstVariable).toLongLong();
    ActivityStore store(urlOf(childDb()));
    store.waitForWrites();
    ASSERT_EQ(store.state(), ActivityStore::State::usable);
    for (qint64 i = 0; i < 2000; ++i)
        store.saveNew(numbered(first + i));
    store.waitForWrites();
}

TEST(ActivityStoreChild, DISABLED_SaveThenDie)
{
    const qint64 first = qEnvironmentVariable(kFirstVariable).toLongLong();
    ActivityStore store(urlOf(childDb()));
    // Held before the first save, so that no row can reach the database. SIGKILL then runs no
    // destructor, and only what the saves already put in the journal outlives the process.
    store.setWriterHeldForTesting(true);
    for (qint64 i = 0; i < 200; ++i)
        store.saveNew(numbered(first + i));
    ::raise(SIGKILL);
}

// Opens the history as another user: WF_ACTIVITY_EXPECT names the state and how many entries read.
TEST(ActivityStoreChild, DISABLED_OpenAsAnotherUser)
{
    const QStringList expected = qEnvironmentVariable(kExpectVariable).split(u':');
    // Both parts are indexed below, so a missing or malformed variable ends the test here.
    ASSERT_EQ(expected.size(), 2);
    const bool readOnly = expected[0] == QStringLiteral("readOnly");
    const qint64 readable = expected[1].toLongLong();
    ActivityStore store(urlOf(childDb()));
    store.waitForWrites();
    EXPECT_EQ(store.state(), readOnly ? ActivityStore::State::readOnly : ActivityStore::State::unavailable);
    EXPECT_EQ(store.unavailableReason().isEmpty(), readOnly);
    EXPECT_EQ(store.isUnreadable(), !readOnly);
    EXPECT_EQ(store.counts({}).matching, readable);
    EXPECT_EQ(store.openReader()->counts({}).matching, readable) << "a worker's reader reads it alike";
    // Three kinds of change are tried: adding, trimming and clearing. The id is outside the
    // fixtures' range, kBase to kBase + 4, so a save that got through would change the count.
    store.save(numbered(kBase + 500));
    store.prune(QDateTime::currentDateTimeUtc(), 0);
    store.reset();
    store.waitForWrites();
    EXPECT_EQ(store.counts({}).matching, readable) << "nothing was written";
}

// A process of its own: the shared log is made here, on a history another process has locked.
TEST(ActivityStoreChild, DISABLED_ThePageWhileTheHistoryIsLocked)
{
    const QString file = platform::localPathOrEmpty(ActivityStore::defaultURL());
    {
        // Of today: the log trims what is older than its retention.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
        // The scope closes this store before the version is changed and the lock is taken.
        ActivityStore made(ActivityStore::defaultURL());
        for (int i = 0; i < 3; ++i)
            made.save(numbered(now - 1000 + i));
    }
    // One migration behind, the open itself must take the write lock; at the current version
    // the open ends at once and the read waits behind this process's first write.
    const bool migrates = qEnvironmentVariable(kExpectVariable) == QStringLiteral("migrates");
    // Only the number goes back; the tables keep the current layout, and the last migration runs
    // over them again.
    if (migrates)
        sqlite(file, QStringLiteral("PRAGMA user_version = 3;"));
    // Taken before the pane and the page exist, because they are the first here to use the shared
    // log.
    LockHolder holder(file);
    ASSERT_TRUE(holder.holds());

    BrowserState pane(ActivityLog::activityURL());
    ActivityView page(&pane);
    page.resize(900, 600);
    page.show();
    // Had making or showing the page waited for the lock, the holder would no longer have it here.
    ASSERT_TRUE(holder.isHolding()) << "the page was made and shown while the lock was held";
    auto *empty = page.findChild<QWidget *>(QStringLiteral("activity.empty"));
    auto *title = page.findChild<QLabel *>(QStringLiteral("activity.empty.title"));
    ASSERT_TRUE(empty && title);
    // The header is made again when the open ends: its count is looked up each time.
    const auto countText = [&page] {
        auto *count = page.findChild<QLabel *>(QStringLiteral("activity.count"));
        return count ? count->text() : QString();
    };
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Loading…"));
    if (!migrates) {
        ASSERT_TRUE(waitUntil([] { return ActivityLog::shared().store().isOpen(); }, 60000)) << "the open needs no lock";
        // However long the lock lasts: the page is still read from behind this process's writes.
        QElapsedTimer held;
        // For 1.5 seconds events are handled in slices of at most 50 ms, with the checks after
        // each. A page that briefly showed itself empty, or a count of 0, would fail at once
        // rather than be missed between two looks.
        held.start();
        while (held.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            ASSERT_TRUE(holder.isHolding());
            ASSERT_EQ(title->text(), QStringLiteral("Loading…"));
            ASSERT_TRUE(empty->isVisible());
            ASSERT_EQ(countText(), QString()) << "no count is known yet";
        }
    }

    // What the person does meanwhile is recorded, and waits for the file.
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = ActivityKind::move;
    entry.items = {movedItem(QStringLiteral("/from/meanwhile"), QStringLiteral("/to/meanwhile"))};
    ActivityLog::record(entry);
    // Recording must not have waited for the lock either, as it is called on the thread that draws
    // the page.
    ASSERT_TRUE(holder.isHolding());
    EXPECT_EQ(title->text(), QStringLiteral("Loading…"));

    holder.release();
    // The three entries made at the start and the one recorded under the lock. Both conditions are
    // awaited together, since the page is complete only when the list has replaced the message and
    // the count is there.
    ASSERT_TRUE(waitUntil([&] { return !empty->isVisible() && countText() == QStringLiteral("4 actions"); }, 60000))
        << title->text().toStdString() << " / " << countText().toStdString();
    EXPECT_EQ(ActivityLog::entries().size(), 4);
    EXPECT_EQ(sqlite(file, QStringLiteral("PRAGMA user_version;")), QStringLiteral("4"));
}

// --- the tests -------------------------------------------------------------------------------

class ActivityStoreProcessTest : public ::testing::Test
{
protected:
    // Skipping in SetUp also keeps the test body from running, so no child is started without the
    // tool.
    void SetUp() override
    {
        if (!hasProgram(QStringLiteral("sqlite3")))
            GTEST_SKIP() << "needs sqlite3";
    }
    TempTree tree;
    QString db() const { return tree(QStringLiteral("Activity.sqlite")); }
};

TEST_F(ActivityStoreProcessTest, TwoProcessesMigrateAnOldFileOnce)
{
    // No user_version is set, so the file counts as version 0. The inserts share one transaction,
    // which spares a commit for each of the 2000 rows.
    QString script = QStringLiteral(
        "CREATE TABLE actions(id INTEGER PRIMARY KEY NOT NULL, time REAL NOT NULL, kind TEXT NOT NULL,"
        " actor TEXT NOT NULL, status TEXT NOT NULL, names TEXT NOT NULL, data BLOB NOT NULL);"
        "CREATE TABLE files(path TEXT NOT NULL, action INTEGER NOT NULL, step BLOB NOT NULL);BEGIN;");
    for (qint64 i = 0; i < 2000; ++i) {
        const ActivityEntry entry = numbered(kBase + i);
        script += QStringLiteral("INSERT INTO actions VALUES(%1, 0, 'move', 'user', 'done', '', %2);")
                      .arg(entry.id).arg(blobLiteral(entry.toJson().value()));
    }
    sqlite(db(), script + QStringLiteral("COMMIT;"));

    // Both are started before either is awaited; otherwise the second would find the file already
    // migrated.
    auto one = startChild(QStringLiteral("Open"), db());
    auto two = startChild(QStringLiteral("Open"), db());
    expectPassed(*one);
    expectPassed(*two);
    // 2000 entries with two paths and two folders each. Had both children run the migrations, the
    // row counts would be higher.
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA user_version; SELECT count(*) FROM files; SELECT count(*) FROM places;")),
              QStringLiteral("4\n4000\n4000"));
    EXPECT_EQ(consistency(db()), QStringLiteral("0\n0\n0\n0\n0"));
}

TEST_F(ActivityStoreProcessTest, TwoWritersAndALockHolderLoseNoRow)
{
    { ActivityStore made(urlOf(db())); }
    auto one = startChild(QStringLiteral("Save2000"), db(), kBase);
    // A million ids further on, far beyond the 2000 of the first child, so no save replaces
    // another's row.
    auto two = startChild(QStringLiteral("Save2000"), db(), kBase + 1000000);
    ASSERT_TRUE(one->waitForStarted() && two->waitForStarted());
    // Held twice, so the writers meet the lock, get a chance to go on, and may meet it again.
    holdLock(db(), 2);
    holdLock(db(), 2);
    expectPassed(*one);
    expectPassed(*two);
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions;")), QStringLiteral("4000"));
    EXPECT_EQ(consistency(db()), QStringLiteral("0\n0\n0\n0\n0"));
}

TEST_F(ActivityStoreProcessTest, TheActivityPageShowsWhileAnotherProcessHoldsTheHistorysLock)
{
    // A process for each case, because the shared log is made once per process and must be made
    // while the lock is held.
    for (const char *how : {"migrates", "current"}) {
        SCOPED_TRACE(how);
        auto child = startChild(QStringLiteral("ThePageWhileTheHistoryIsLocked"), db(), 0, QString::fromLatin1(how));
        expectPassed(*child);
    }
}

TEST_F(ActivityStoreProcessTest, SavesOfAKilledProcessAreReplayed)
{
    { ActivityStore made(urlOf(db())); }
    auto child = startChild(QStringLiteral("SaveThenDie"), db(), kBase);
    ASSERT_TRUE(child->waitForFinished(120000));
    // Qt reports a process ended by a signal as a crash, which shows that the child reached
    // raise() and did not stop at a failed check.
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit) << child->readAll().constData();
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions;")), QStringLiteral("0")) << "nothing was committed";
    const QString journals = tree(QStringLiteral("ActivityPending"));
    ASSERT_EQ(QDir(journals).entryList({QStringLiteral("*.jsonl")}, QDir::Files).size(), 1);

    {
        // Opening the database is enough to replay the journal; nothing is saved here.
        ActivityStore store(urlOf(db()));
        store.waitForWrites();
        EXPECT_EQ(store.state(), ActivityStore::State::usable);
    }
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions; SELECT count(*) FROM files;")), QStringLiteral("200\n400"));
    EXPECT_EQ(consistency(db()), QStringLiteral("0\n0\n0\n0\n0"));
    // The wider pattern also matches a journal whose name has gained a suffix, so none may be left
    // half replayed.
    EXPECT_TRUE(QDir(journals).entryList({QStringLiteral("*.jsonl*")}, QDir::Files).isEmpty());
}

TEST_F(ActivityStoreProcessTest, AKillDuringALongMigrationLosesNothing)
{
    // 100,000 entries at version 3: migration 4 recomputes every search text.
    const ActivityEntry model = numbered(kBase);
    const QString json = QString::fromUtf8(model.toJson().value());
    const QString idText = QStringLiteral("\"id\":%1").arg(kBase);
    // The SQL below swaps this text for each row's own id. If the JSON spelled it differently,
    // replace() would change nothing and every row would carry the model's id.
    ASSERT_TRUE(json.contains(idText));
    // The recursive query counts i from 0 to 99999, so the rows take the ids kBase to kBase +
    // 99999. replace() returns text, hence the cast back to a blob. The files and places tables
    // stay empty, as a version 3 file is past the migrations that fill them, so consistency() does
    // not apply to this test.
    QString script = QStringLiteral(
        "CREATE TABLE actions(id INTEGER PRIMARY KEY NOT NULL, time REAL NOT NULL, kind TEXT NOT NULL,"
        " actor TEXT NOT NULL, status TEXT NOT NULL, names TEXT NOT NULL, data BLOB NOT NULL,"
        " resolved INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE files(path TEXT NOT NULL, action INTEGER NOT NULL, step BLOB NOT NULL);"
        "CREATE TABLE places(folder TEXT NOT NULL, action INTEGER NOT NULL);"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)"
        " INSERT INTO actions SELECT %1 + i, 0, 'move', 'user', 'done', 'stale',"
        " CAST(replace(%2, %3, '\"id\":' || (%1 + i)) AS BLOB), 0 FROM n;"
        "PRAGMA journal_mode=WAL; PRAGMA user_version = 3;")
                         .arg(kBase).arg(textLiteral(json), textLiteral(idText));
    sqlite(db(), script);

    // First a crash that leaves saves in a journal, then one during the migration that would replay them.
    auto saver = startChild(QStringLiteral("SaveThenDie"), db(), kBase + 200000);
    ASSERT_TRUE(saver->waitForFinished(120000));
    auto opener = startChild(QStringLiteral("Open"), db());
    ASSERT_TRUE(opener->waitForStarted());
    // Gives the child time to get into the migration. The checks below do not depend on where the
    // kill lands: before, during or after it, the next open must end in the same state.
    QThread::msleep(300);
    opener->kill();
    ASSERT_TRUE(opener->waitForFinished(60000));

    {
        ActivityStore store(urlOf(db()));
        store.waitForWrites();
        EXPECT_EQ(store.state(), ActivityStore::State::usable);
    }
    // 100,000 fixture rows and 200 from the journal, with no name left as the fixture wrote it.
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA user_version; SELECT count(*) FROM actions; SELECT count(*) FROM actions"
                                          " WHERE names = 'stale';")),
              QStringLiteral("4\n100200\n0"));
    // The last row, which a migration that stopped partway would be likeliest to leave out.
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT names FROM actions WHERE id = %1;").arg(kBase + 99999)),
              ActivityStore::names(model)) << "every fixture entry has the model's items";
    EXPECT_TRUE(QDir(tree(QStringLiteral("ActivityPending"))).entryList({QStringLiteral("*.jsonl*")}, QDir::Files).isEmpty());
}

// The outcome is checked from both sides: the child compares the state and the count it can read
// with the expected text, and this process checks that the folder's listing and the file's hash
// are the same afterwards.
TEST(ActivityStoreOtherUser, AHistoryItMayNotWriteIsReadAndLeftAlone)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    struct Case {
        const char *name;
        bool folderIsTheirs; ///< the other user owns (and may write) the folder
        bool fileIsTheirs;   ///< … and the file
        mode_t mode;
        bool openElsewhere; ///< this user's store has it open, its saves still in the log
        const char *expect;
    };
    // The second case expects 5 because two of the entries are only in the write-ahead log: a
    // reader that looked at the main file alone would find 3. Mode 0600 keeps the other user from
    // reading at all, hence unavailable and 0.
    const Case cases[] = {
        {"a folder it may not write", false, false, 0644, false, "readOnly:3"},
        {"a folder it may not write, the log in use", false, false, 0644, true, "readOnly:5"},
        {"its own file made read-only", true, true, 0444, false, "readOnly:3"},
        {"another user's file in its folder", true, false, 0644, false, "readOnly:3"},
        {"another user's private file", false, false, 0600, false, "unavailable:0"},
    };
    int round = 0;
    for (const Case &c : cases) {
        const QString folder = nobody.folder() + QStringLiteral("/data%1").arg(++round);
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        const QString file = folder + QStringLiteral("/Activity.sqlite");
        {
            ActivityStore store(urlOf(file));
            for (int i = 0; i < 3; ++i)
                store.save(numbered(kBase + i));
        }
        // An optional, so the store can stay open past this block while the child runs and be
        // closed before the last count.
        std::optional<ActivityStore> live;
        if (c.openElsewhere) {
            live.emplace(urlOf(file));
            for (int i = 3; i < 5; ++i)
                live->save(numbered(kBase + i));
            live->waitForWrites();
            // Confirms that the log really has content; without it the case would be the same as
            // the first one.
            ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0) << c.name;
        }
        // The two side files may not exist, so the result of chmod is not looked at.
        for (const QString &part : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
            const QByteArray native = QFile::encodeName(part);
            ::chmod(native.constData(), c.mode);
            if (c.fileIsTheirs) {
                // chown must succeed exactly when the file is there: a failure on an existing file
                // would leave the case untested, while one on a missing side file is expected.
                ASSERT_EQ(::chown(native.constData(), 65534, 65534) == 0, QFileInfo::exists(part)) << c.name;
            }
        }
        if (c.folderIsTheirs) {
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0) << c.name;
        }
        const auto listing = [&] {
            QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            // Where it may write, its saves wait in a journal of its own.
            names.removeAll(QStringLiteral("ActivityPending"));
            return names;
        };
        // Hidden files are included, so a -wal, -shm or temporary file left by the child would
        // show as a difference.
        const QStringList before = listing();
        // The output holds the path as well as the hash; both runs name the same file, so the
        // texts can be compared whole.
        const QByteArray sum = run(QStringLiteral("sha256sum"), {file}).out;

        const ProcessResult child = nobody.runSelf({QStringLiteral("--gtest_also_run_disabled_tests"),
                                                    QStringLiteral("--gtest_filter=ActivityStoreChild.DISABLED_OpenAsAnotherUser")},
                                                   {{QString::fromLatin1(kDbVariable), file},
                                                    {QString::fromLatin1(kExpectVariable), QString::fromLatin1(c.expect)}});
        EXPECT_EQ(child.exitCode, 0) << c.name << child.out.constData() << child.err.constData();
        EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << c.name << child.out.constData();
        EXPECT_EQ(listing(), before) << c.name << ": nothing removed or added";
        EXPECT_EQ(run(QStringLiteral("sha256sum"), {file}).out, sum) << c.name;
        // Closed first, so the count is taken with no store open on the file.
        live.reset();
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM actions;")), c.openElsewhere ? QStringLiteral("5") : QStringLiteral("3"))
            << c.name;
    }
}

} // namespace
