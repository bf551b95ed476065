// The activity database as a file: its schema, the rows one entry makes, pruning, clearing,
// the writer's order and the scratch file of a store made without a location.

#include "ActivityStoreSupport.h"

#include "activity/ActivityStore.h"
#include "platform/Paths.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// In microseconds, the unit of entry ids. Being a whole number of seconds, it gives entryAt() a
// date of exactly 1717171717 s, so offsets such as + 1000000 move an entry by one second with no
// rounding.
constexpr qint64 kBase = 1717171717000000; // µs since 1970, June 2024

// googletest builds a new fixture for each test, so each one starts with its own tree and no
// database in it. Tests that loop over cases make a further tree per case, so that rows of one
// case can't be counted in the next.
class ActivityStoreTest : public ::testing::Test
{
protected:
    TempTree tree;
    QString db() const { return tree(QStringLiteral("Activity.sqlite")); }
};

// The schema is read back through the sqlite3 tool instead of the store, so an error in the
// store's own reading can't hide one in its writing. A change to a table, index or column order
// has to be matched here, along with user_version.
TEST_F(ActivityStoreTest, ANewFileHasTheCurrentSchema)
{
    {
        // The inner scope closes the store before the tool opens the file. The WAL setting is kept
        // in the database file itself, which is why a later connection still reports it.
        ActivityStore store(urlOf(db()));
        store.waitForWrites();
        EXPECT_EQ(store.state(), ActivityStore::State::usable);
        EXPECT_EQ(store.path(), db());
    }
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA user_version;")), QStringLiteral("4"));
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
    EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;")),
              (QStringList{QStringLiteral("actions"), QStringLiteral("files"), QStringLiteral("places")}));
    // Names beginning with sqlite_ are left out because SQLite reserves them for indexes it makes
    // itself, for instance behind a UNIQUE constraint.
    EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT name || ':' || tbl_name FROM sqlite_master WHERE type = 'index'"
                                               " AND name NOT LIKE 'sqlite_%' ORDER BY name;")),
              (QStringList{QStringLiteral("actions_time:actions"), QStringLiteral("files_action:files"),
                           QStringLiteral("files_path:files"), QStringLiteral("places_action:places"),
                           QStringLiteral("places_folder:places")}));
    // Column order matters in an index: with path or folder first, a lookup by that value can use
    // it, and the action id that follows is then read from the index without visiting the table.
    EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('files_path');"
                                               "SELECT group_concat(name) FROM pragma_index_info('places_folder');")),
              (QStringList{QStringLiteral("path,action"), QStringLiteral("folder,action")}));
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT group_concat(name) FROM pragma_table_info('actions');")),
              QStringLiteral("id,time,kind,actor,status,names,data,resolved"));
    for (const char *table : {"actions", "files", "places"}) {
        // Primary key columns are excluded since SQLite reports notnull = 0 for an INTEGER PRIMARY
        // KEY that isn't also declared NOT NULL, though it can't hold NULL. What is left to count
        // is ordinary nullable columns, and there must be none.
        EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM pragma_table_info('%1') WHERE \"notnull\" = 0 AND pk = 0;")
                                   .arg(QLatin1String(table))),
                  QStringLiteral("0"))
            << table << ": every column NOT NULL";
    }
}

TEST_F(ActivityStoreTest, TheFileAndItsLogsAreThisUsersAlone)
{
    // Gives 0 for a file that can't be examined, so comparing a log's mode with 0 below is how the
    // test says that the log doesn't exist.
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    struct Case {
        const char *name;
        std::optional<mode_t> before; ///< an existing file's mode; none: a new file
        // Group and other bits go while the owner's stay as they were: 0644 becomes 0600, and 0444
        // becomes 0400, not 0600.
        mode_t after;
        bool written; ///< the store writes it, and so makes its logs
    };
    // Only root writes a file made read-only; anyone else only reads it, and makes no logs.
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        {"a new file", std::nullopt, 0600, true},
        {"one of ours others may read", 0644, 0600, true},
        {"one of ours made read-only", 0444, 0400, root},
    };
    for (const Case &c : cases) {
        const TempTree own;
        const QString file = own(QStringLiteral("Activity.sqlite"));
        if (c.before) {
            { ActivityStore made(urlOf(file)); }
            // Runs after the store that made the file has closed, so the next store meets the
            // changed mode when it opens. chmod() isn't subject to the umask, so the mode is
            // exactly the one in the case.
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), *c.before), 0);
        }
        // Has to stay open through the checks: SQLite normally deletes the -wal and -shm files
        // when the last connection closes. Declared after the tree, it is also destroyed before
        // it.
        ActivityStore store(urlOf(file));
        store.save(entryAt(kBase));
        store.waitForWrites();
        EXPECT_EQ(modeOf(file), c.after) << c.name;
        // The logs exist while the store is open.
        for (const QString &part : {file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
            EXPECT_EQ(modeOf(part), c.written ? c.after : 0u) << c.name << ' ' << qPrintable(part);
    }
}

TEST_F(ActivityStoreTest, ASaveWritesTheRowsColumnsFromTheEntry)
{
    ActivityEntry entry = entryAt(kBase, {movedItem(QStringLiteral("/home/ann/a.txt"), QStringLiteral("/home/ann/Docs/a.txt"))},
                                  QStringLiteral("/home/ann/Docs"));
    entry.actor = ActivityActor::rule(QStringLiteral("r1"), QStringLiteral("Tidy"));
    entry.status = ActivityStatus::partial;
    entry.resolved = true;
    // Differs from the date entryAt() derived from the id by 250 ms, which shows that the time
    // column comes from the entry's date: 1717171717250 ms is stored as 1717171717.25 s. A quarter
    // is exact in binary, so the printed text is stable.
    entry.date = QDateTime::fromMSecsSinceEpoch(1717171717250, Qt::UTC);
    {
        ActivityStore store(urlOf(db()));
        store.save(entry);
        store.waitForWrites();
    }
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT id, time, kind, actor, status, resolved FROM actions;")),
              QStringLiteral("%1|1717171717.25|move|rule|partial|1").arg(kBase));
    // The column is fetched as hex so that the blob's bytes pass through the tool's text output,
    // and sqlite()'s trimming, unchanged.
    const QByteArray data = QByteArray::fromHex(sqlite(db(), QStringLiteral("SELECT hex(data) FROM actions;")).toLatin1());
    // Data that doesn't parse falls back to an empty entry, which differs from the expected one
    // and fails the check. The comparison also covers what has no column of its own, such as the
    // rule's id and name.
    EXPECT_EQ(ActivityEntry::fromJson(data).value_or(ActivityEntry{}), entry) << "the data column is the entry's JSON";
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT path, action FROM files;")),
              QStringLiteral("/home/ann/Docs/a.txt|%1").arg(kBase));
}

// The rows of one entry, table by table.
TEST_F(ActivityStoreTest, TheRowsOfAnEntry)
{
    struct Case {
        const char *name;
        ActivityEntry entry;
        // The text starts with the entry's place, if any. Each item then adds its name, its old
        // name if that differs, and the folder it came from, all folded. The first case gives
        // /users/ann/desktop, new.txt, old.txt, /users/ann/desktop.
        QString names;           ///< expected, lines joined by "|"
        // Real folder paths, unfolded, with each folder once per entry: a move from /home/ann/a to
        // /home/ann/b gives a single row.
        QStringList places;      ///< expected, sorted
        int files;
    };
    ActivityItem renamed;
    renamed.name = QStringLiteral("New.txt");
    renamed.from = QStringLiteral("/Users/ann/Desktop/Old.txt");
    renamed.to = QStringLiteral("/Users/ann/Desktop/New.txt");

    // Large enough to pass the limits on what one entry may add to names and places, while files
    // still gets a row for each of the 2,500 items.
    QList<ActivityItem> many;
    for (int i = 0; i < 2500; ++i)
        many.append(movedItem(QStringLiteral("/src/%1/f%2").arg(i).arg(i), QStringLiteral("/dst/f%1").arg(i)));
    // The expected 2,001 folders: the shared /dst plus the first 2,000 source folders. The sources
    // of items 2000 to 2499 get no row.
    QStringList manyPlaces{QStringLiteral("/dst")};
    QStringList manyNames;
    for (int i = 0; i < 2000; ++i)
        manyPlaces.append(QStringLiteral("/src/%1").arg(i));
    // Names stop sooner, after 500 items. Each gives two lines, f0 and /src/0 for the first; the
    // old name equals the new one and isn't repeated.
    for (int i = 0; i < 500; ++i)
        manyNames << QStringLiteral("f%1").arg(i) << QStringLiteral("/src/%1").arg(i);
    // Sorts by character code, giving /src/1, /src/10, /src/100, /src/1000, /src/1001. For ASCII
    // paths this matches SQLite's default ORDER BY, so the lists can be compared directly.
    manyPlaces.sort();

    ActivityItem withinOne = movedItem(QStringLiteral("/home/ann/a"), QStringLiteral("/home/ann/b"));
    // Locations on a server add searchable text but no rows in places or files. The capital in
    // Host shows that the place is folded too.
    ActivityEntry onServer = entryAt(kBase, {ActivityItem::make(QUrl(QStringLiteral("sftp://host/srv/x")), std::nullopt)},
                                     QStringLiteral("sftp://Host/srv"));
    // The accent is a separate combining character here, while the expected names hold the single
    // composed letter, so a search finds the file whichever form is typed.
    ActivityItem cafe = movedItem(QStringLiteral("/tmp/Cafe\u0301"), QStringLiteral("/home/ann/Cafe\u0301"));

    const Case cases[] = {
        {"the worked example", entryAt(kBase, {renamed}, QStringLiteral("/Users/ann/Desktop")),
         QStringLiteral("/users/ann/desktop|new.txt|old.txt|/users/ann/desktop"), {QStringLiteral("/Users/ann/Desktop")}, 1},
        {"2,500 items", entryAt(kBase, many), manyNames.join(QLatin1Char('|')), manyPlaces, 2500},
        {"a move within one folder", entryAt(kBase, {withinOne}), QStringLiteral("b|a|/home/ann"), {QStringLiteral("/home/ann")}, 1},
        {"a place on a server", onServer, QStringLiteral("sftp://host/srv|x"), {}, 0},
        {"a decomposed name", entryAt(kBase, {cafe}), QStringLiteral("caf\u00e9|/tmp"),
         {QStringLiteral("/home/ann"), QStringLiteral("/tmp")}, 1},
    };
    for (const Case &c : cases) {
        const TempTree own;
        const QString file = own(QStringLiteral("Activity.sqlite"));
        {
            ActivityStore store(urlOf(file));
            store.save(c.entry);
            store.waitForWrites();
        }
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM actions;")), QStringLiteral("1")) << c.name;
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT replace(names, char(10), '|') FROM actions;")), c.names) << c.name;
        EXPECT_EQ(sqliteLines(file, QStringLiteral("SELECT folder FROM places ORDER BY folder;")), c.places) << c.name;
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM files;")), QString::number(c.files)) << c.name;
        // Both counts must be 0: a row with another action id would belong to no entry in this
        // database.
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM files WHERE action != %1;"
                                              "SELECT count(*) FROM places WHERE action != %1;").arg(kBase)),
                  QStringLiteral("0\n0")) << c.name;
    }
}

// Text that looks the same must fold to the same string, whether an accent is part of its letter
// or follows it as U+0301. Both E followed by U+0301 and the single letter U+00C9 become U+00E9.
TEST(ActivityStoreNames, FoldingIsComposedLowerCase)
{
    EXPECT_EQ(ActivityStore::foldedText(QStringLiteral("CAFE\u0301 \u00c9t\u00e9")), QStringLiteral("caf\u00e9 \u00e9t\u00e9"));
    EXPECT_EQ(ActivityStore::foldedText(QStringLiteral("caf\u00e9")), ActivityStore::foldedText(QStringLiteral("CAFE\u0301")));
}

TEST_F(ActivityStoreTest, SavingAgainReplacesTheEntryAndItsRows)
{
    ActivityEntry first = entryAt(kBase, {movedItem(QStringLiteral("/a/one"), QStringLiteral("/b/one"))});
    // The copy keeps the id, and it is the id that makes the second save a replacement and not a
    // new entry.
    ActivityEntry second = first;
    second.items = {movedItem(QStringLiteral("/c/two"), QStringLiteral("/d/two")),
                    movedItem(QStringLiteral("/c/three"), QStringLiteral("/d/three"))};
    second.status = ActivityStatus::undone;
    {
        ActivityStore store(urlOf(db()));
        store.save(first);
        store.save(second);
        store.waitForWrites();
    }
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*), status FROM actions;")), QStringLiteral("1|undone"));
    // /b/one must be gone: replacing an entry also removes the rows its earlier items made, not
    // just the one in actions.
    EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT path FROM files ORDER BY path;")),
              (QStringList{QStringLiteral("/d/three"), QStringLiteral("/d/two")}));
    EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT folder FROM places ORDER BY folder;")),
              (QStringList{QStringLiteral("/c"), QStringLiteral("/d")}));
}

TEST_F(ActivityStoreTest, PruningAndClearing)
{
    // The date of kBase itself. entryAt() derives dates from ids, so ids below kBase are older
    // than the cut-off and ids above it are newer.
    const QDateTime cutOff = QDateTime::fromMSecsSinceEpoch(kBase / 1000, Qt::UTC);
    struct Case {
        const char *name;
        qint64 firstID;  ///< five entries one second apart from here
        // The two limits work independently. Five new entries with keep 3 lose their two oldest,
        // while entries past the cut-off go even though 100,000 may be kept. In the third case the
        // entries lie at -2.5, -1.5, -0.5, +0.5 and +1.5 s, so only offsets 3 and 4 stay.
        qint64 keep;
        QStringList left; ///< ids left, as offsets in seconds from firstID
    };
    const Case cases[] = {
        {"keep 3 of five newer than the cut-off", kBase + 1000000, 3, {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
        {"all older than the cut-off", kBase - 10000000, 100000, {}},
        {"an old one among new ones", kBase - 2500000, 100000, {QStringLiteral("3"), QStringLiteral("4")}},
    };
    for (const Case &c : cases) {
        const TempTree own;
        const QString file = own(QStringLiteral("Activity.sqlite"));
        ActivityStore store(urlOf(file));
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("f%1").arg(i);
            // Every entry has a source and a target folder of its own, so it makes exactly one
            // files row and two places rows. The counts below rely on that: three entries left
            // mean 3 and 6.
            store.save(entryAt(c.firstID + i * 1000000, {movedItem(QStringLiteral("/from/%1/").arg(i) + name,
                                                                   QStringLiteral("/to/%1/").arg(i) + name)}));
        }
        store.prune(cutOff, c.keep);
        // Saves and the prune are queued, so the tool may look only after they have run. The store
        // stays open meanwhile, as WAL lets another connection read what has been committed.
        store.waitForWrites();
        QStringList left;
        for (const QString &id : sqliteLines(file, QStringLiteral("SELECT id FROM actions ORDER BY id;")))
            left.append(QString::number((id.toLongLong() - c.firstID) / 1000000));
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM files; SELECT count(*) FROM places;")),
                  QStringLiteral("%1\n%2").arg(c.left.size()).arg(2 * c.left.size())) << c.name;
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM files WHERE action NOT IN (SELECT id FROM actions);"
                                              "SELECT count(*) FROM places WHERE action NOT IN (SELECT id FROM actions);")),
                  QStringLiteral("0\n0")) << c.name;
    }

    ActivityStore store(urlOf(db()));
    store.save(entryAt(kBase, {movedItem(QStringLiteral("/a/x"), QStringLiteral("/b/x"))}));
    // Empties the three tables but leaves the schema in place, so user_version must still be 4
    // afterwards.
    store.reset();
    store.waitForWrites();
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT (SELECT count(*) FROM actions) + (SELECT count(*) FROM files)"
                                          " + (SELECT count(*) FROM places); PRAGMA user_version;")),
              QStringLiteral("0\n4"));
}

TEST_F(ActivityStoreTest, TheWriterRunsTasksInOrderOnItsOwnThread)
{
    ActivityStore store(urlOf(db()));
    // A save queued before a clear is cleared; one queued after it stays.
    store.save(entryAt(kBase));
    store.reset();
    store.save(entryAt(kBase + 1));
    // Finishes once the tasks queued before it have run, which here covers both saves and the
    // clear between them.
    QFuture<void> drained = store.writesDrained();
    EXPECT_TRUE(waitUntil([&] { return drained.isFinished(); }, 60000));
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT id FROM actions;")), QString::number(kBase + 1));

    // Held back, the writer runs nothing: writesDrained() does not finish until it is let go.
    store.setWriterHeldForTesting(true);
    // Must return although the writer is held, since a save only queues its work. If it waited for
    // the write, the test would never reach the line that lets the writer go.
    store.save(entryAt(kBase + 2));
    QFuture<void> held = store.writesDrained();
    // Leaves time for a future that wrongly ignores the hold to finish, which the next check would
    // then see.
    QThread::msleep(100);
    EXPECT_FALSE(held.isFinished());
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions;")), QStringLiteral("1"));
    store.setWriterHeldForTesting(false);
    EXPECT_TRUE(waitUntil([&] { return held.isFinished(); }, 60000));
    // The entry that outlived the clear plus the one held back.
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions;")), QStringLiteral("2"));

    EXPECT_EQ(ActivityStore::defaultURL(), platform::fileUrl(platform::dataDir() + QStringLiteral("/Activity.sqlite")));
}

// Uses the real scratch folder, since a store made without a location picks its own path there.
// Leftovers are planted first, because making a store also clears out old scratch files.
TEST(ActivityStoreScratch, AScratchHistoryIsPrivateAndGoesWithItsStore)
{
    const QString dir = platform::scratchDir();
    ASSERT_FALSE(dir.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto path = [&](const QString &name) { return dir + QLatin1Char('/') + name; };
    const QString old = QStringLiteral("Activity-0C8C4D5E-1111-4222-8333-944455556666.sqlite");
    const QString young = QStringLiteral("Activity-0C8C4D5E-1111-4222-8333-944455557777.sqlite");
    const QString notes = QStringLiteral("Activity-notes.txt");
    // The files are empty, so only their names and ages can decide their fate. The young one
    // differs from the old one in age alone.
    for (const QString &name : {old, old + QStringLiteral("-wal"), young, notes})
        ASSERT_TRUE(QFile(path(name)).open(QIODevice::WriteOnly)) << name.toStdString();
    const timespec twoHoursAgo{QDateTime::currentSecsSinceEpoch() - 7200, 0};
    const timespec times[2] = {twoHoursAgo, twoHoursAgo};
    // The notes are aged as well, so that their survival shows it is the name that spares them.
    // The young file keeps its present time.
    for (const QString &name : {old, old + QStringLiteral("-wal"), notes})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, 0), 0);

    QString scratch;
    {
        ActivityStore store;
        scratch = store.path();
        // The folder is escaped because a path may hold characters with a meaning in a pattern,
        // such as a dot. The rest asks for an upper-case UUID in groups of 8, 4, 4, 4 and 12
        // digits.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1/Activity-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.sqlite$")
                                           .arg(QRegularExpression::escape(dir)))
                        .match(scratch).hasMatch()) << scratch.toStdString();
        store.save(entryAt(kBase));
        store.waitForWrites();
        EXPECT_EQ(sqlite(scratch, QStringLiteral("SELECT count(*) FROM actions;")), QStringLiteral("1"));
        EXPECT_TRUE(store.pendingJournalPath().isEmpty()) << "a scratch history keeps no journal";
    }
    // Checked after the scope has destroyed the store; the path was copied out beforehand. The
    // empty suffix stands for the database itself.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        EXPECT_FALSE(QFileInfo::exists(scratch + suffix)) << suffix.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(old)));
    EXPECT_FALSE(QFileInfo::exists(path(old + QStringLiteral("-wal"))));
    EXPECT_TRUE(QFileInfo::exists(path(young))) << "younger than an hour";
    EXPECT_TRUE(QFileInfo::exists(path(notes))) << "a person's file";
}

} // namespace
