// What the activity database does when things go wrong: a damaged file, a file it may not
// write, a lock another process holds, a newer version's file, an id another process took,
// and saves that a crash kept from the file.

#include "ActivityStoreSupport.h"

#include "activity/ActivityStore.h"
#include "app/widgets/AppMain.h"
#include "platform/Paths.h"
#include "support/ChildTest.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>

#include <sys/stat.h>

#include <csignal>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

constexpr qint64 kBase = 1717171717000000;

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// What the sqlite3 tool's integrity check says, "ok" for a sound file.
QString integrity(const QString &db)
{
    const ProcessResult result = run(QStringLiteral("sqlite3"), {db, QStringLiteral("PRAGMA integrity_check;")});
    return QString::fromUtf8(result.out + result.err).trimmed();
}

QString sha256(const QString &path) { return QString::fromUtf8(run(QStringLiteral("sha256sum"), {path}).out.left(64)); }

ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList journals(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jsonl*")}, QDir::Files, QDir::Name);
}

class ActivityStoreFaultTest : public ::testing::Test
{
protected:
    TempTree tree;
    QString db() const { return tree(QStringLiteral("Activity.sqlite")); }
    QString journalFolder() const { return tree(QStringLiteral("ActivityPending")); }

    /// A v4 history holding `count` entries, closed again.
    void makeHistory(int count)
    {
        ActivityStore store(urlOf(db()));
        for (int i = 0; i < count; ++i)
            store.save(entryAt(kBase + i, {movedItem(QStringLiteral("/a/%1").arg(i), QStringLiteral("/b/%1").arg(i))}));
        store.waitForWrites();
    }

    /// The store of the app on a history of `count` entries, which tells the person when it sets
    /// the file aside; opened, with no notice showing.
    std::unique_ptr<ActivityStore> runningHistory(int count)
    {
        makeHistory(count);
        auto store = std::make_unique<ActivityStore>(urlOf(db()));
        AppMain::tellWhenHistoryIsSetAside(*store);
        store->waitForWrites();
        IslandNoticeService::shared().dismissNotice();
        return store;
    }

    /// The store set the file aside as "Activity.sqlite.unreadable", its bytes as they were
    /// damaged, and the person is told.
    void expectSetAsideAndTold(ActivityStore &store, const QByteArray &damaged)
    {
        EXPECT_EQ(store.state(), ActivityStore::State::keptDamaged);
        const QString kept = db() + QStringLiteral(".unreadable");
        EXPECT_EQ(store.keptAs(), kept);
        EXPECT_TRUE(contents(kept) == damaged) << "the kept copy holds the damaged bytes";
        ASSERT_TRUE(waitUntil([] { return IslandNoticeService::shared().notice().has_value(); }, 30000)) << "the person is told";
        EXPECT_EQ(IslandNoticeService::shared().notice()->title,
                  ActivityStore::keptDamagedNotice(QStringLiteral("Activity.sqlite.unreadable"), store.carriedOver()));
    }

    /// Overwrites a leaf page of `actions` amid the others, as a failing disk would.
    void overwriteMiddleLeafOfActions()
    {
        const int page = sqlite(db(), QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'actions' AND pagetype = 'leaf' ORDER BY path "
                                                     "LIMIT 1 OFFSET (SELECT count(*) / 2 FROM dbstat WHERE name = 'actions' AND pagetype = 'leaf');"))
                             .toInt();
        ASSERT_GT(page, 2);
        overwritePage(db(), page);
    }

    /// The tool's own reading of a copy: which of the ids kBase … kBase + count - 1 still read, one by one.
    QStringList readableIDs(int count) const
    {
        const TempTree scratch;
        const QString copy = scratch(QStringLiteral("copy.sqlite"));
        EXPECT_TRUE(QFile::copy(db(), copy));
        QString probes = QStringLiteral(".bail off\n");
        for (int i = 0; i < count; ++i)
            probes += QStringLiteral("SELECT id FROM actions WHERE id = %1;\n").arg(kBase + i);
        return QString::fromUtf8(run(QStringLiteral("sqlite3"), {copy}, 60000, probes.toUtf8()).out).split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(ActivityStoreFaultTest, ADamagedFileIsKeptAsideAndANewHistoryBegins)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> damage;
        bool foundBySave; ///< the damage shows only when a page of actions is read
    };
    const Case cases[] = {
        {"random bytes", [](const QString &file) {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             QByteArray bytes(64 * 1024, '\0');
             for (qsizetype i = 0; i < bytes.size(); ++i)
                 bytes[i] = char((i * 7919 + 13) % 251);
             out.write(bytes);
         }, false},
        {"a page overwritten", [](const QString &file) {
             // Page 2 is the actions table's root: the header and schema still read.
             const ProcessResult r = run(QStringLiteral("dd"), {QStringLiteral("if=/dev/urandom"), QStringLiteral("of=") + file,
                                                                QStringLiteral("bs=4096"), QStringLiteral("seek=1"),
                                                                QStringLiteral("count=1"), QStringLiteral("conv=notrunc")});
             ASSERT_EQ(r.exitCode, 0) << r.err.constData();
         }, true},
    };
    for (const Case &c : cases) {
        const TempTree own;
        const QString file = own(QStringLiteral("Activity.sqlite"));
        {
            ActivityStore store(urlOf(file));
            for (int i = 0; i < 50; ++i)
                store.save(entryAt(kBase + i, {movedItem(QStringLiteral("/a/%1").arg(i), QStringLiteral("/b/%1").arg(i))}));
        }
        ASSERT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal"))) << "a clean close folds the log in";
        c.damage(file);
        const QByteArray damaged = contents(file);

        ActivityStore store(urlOf(file));
        const ActivityEntry entry = entryAt(kBase + 1000);
        store.save(entry);
        store.waitForWrites();
        const QString kept = file + QStringLiteral(".unreadable");
        EXPECT_EQ(store.state(), ActivityStore::State::keptDamaged) << c.name;
        EXPECT_EQ(store.keptAs(), kept) << c.name;
        EXPECT_EQ(contents(kept), damaged) << c.name << ": the kept copy holds the old bytes";
        EXPECT_EQ(run(QStringLiteral("cmp"), {kept, file}).exitCode, 1) << c.name;
        EXPECT_EQ(store.takeKeptDamaged(), kept) << c.name;
        EXPECT_EQ(store.takeKeptDamaged(), std::nullopt) << c.name << ": told once";
        EXPECT_EQ(sqlite(file, QStringLiteral("PRAGMA user_version; SELECT group_concat(id) FROM actions;")),
                  QStringLiteral("4\n%1").arg(entry.id)) << c.name << ": a new history, with the save";
    }
    EXPECT_EQ(ActivityStore::keptDamagedNotice(QStringLiteral("Activity.sqlite.unreadable")),
              QStringLiteral("The Activity history couldn’t be read. It was kept as “Activity.sqlite.unreadable” and a new "
                             "history was started."));
    EXPECT_EQ(ActivityStore::keptDamagedNotice(QStringLiteral("Activity.sqlite.unreadable"), 292),
              QStringLiteral("The Activity history couldn’t be read. It was kept as “Activity.sqlite.unreadable”. 292 of its "
                             "actions were carried over into a new history."));
    EXPECT_EQ(ActivityStore::keptDamagedNotice(QStringLiteral("Activity.sqlite.unreadable"), 1),
              QStringLiteral("The Activity history couldn’t be read. It was kept as “Activity.sqlite.unreadable”. 1 of its "
                             "actions was carried over into a new history."));
}

TEST_F(ActivityStoreFaultTest, DamageToTheTablesMadeFromTheEntriesIsMendedInPlace)
{
    for (const char *table : {"files", "places"}) {
        const TempTree own;
        const QString file = own(QStringLiteral("Activity.sqlite"));
        {
            ActivityStore made(urlOf(file));
            for (int i = 0; i < 301; ++i)
                made.save(entryAt(kBase + i, {movedItem(QStringLiteral("/a/%1").arg(i), QStringLiteral("/b/%1").arg(i))}));
        }
        const QStringList rowsOfOne = sqliteLines(file, QStringLiteral("SELECT count(*) / 301 FROM files; SELECT count(*) / 301 FROM places;"));
        ActivityStore store(urlOf(file));
        store.waitForWrites();
        const ino_t inode = inodeOf(file);
        // While the app runs: the table's root page is overwritten.
        overwritePage(file, sqlite(file, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1';").arg(QLatin1String(table))).toInt());
        ASSERT_NE(integrity(file), QStringLiteral("ok")) << table;

        // The next save (a New Folder, say) meets it.
        store.save(entryAt(kBase + 1000, {movedItem(QStringLiteral("/a/new"), QStringLiteral("/b/new"))}));
        store.waitForWrites();
        EXPECT_EQ(store.state(), ActivityStore::State::usable) << table;
        EXPECT_EQ(store.takeKeptDamaged(), std::nullopt) << table << ": nothing was set aside";
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".unreadable"))) << table;
        EXPECT_EQ(inodeOf(file), inode) << table << ": mended in place";
        EXPECT_EQ(integrity(file), QStringLiteral("ok")) << table;
        EXPECT_EQ(store.counts({}).matching, 302) << table << ": every entry and the new one";
        EXPECT_EQ(sqliteLines(file, QStringLiteral("SELECT count(*) / 302 FROM files; SELECT count(*) / 302 FROM places;")), rowsOfOne)
            << table << ": both tables hold the rows of every entry again";
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM files WHERE action NOT IN (SELECT id FROM actions);")), QStringLiteral("0"));
        const QList<ActivityStep> steps = store.steps(QStringLiteral("/b/7"), std::nullopt, 5);
        ASSERT_EQ(steps.size(), 1) << table;
        EXPECT_EQ(steps.first().id, kBase + 7) << table;
        ActivityQuery inFolder;
        inFolder.folders = {QStringLiteral("/a")};
        EXPECT_EQ(store.counts(inFolder).matching, 302) << table;
    }
}

TEST_F(ActivityStoreFaultTest, AHistoryWhoseEntriesDoNotAllReadIsSetAsideWithThoseThatDo)
{
    if (!hasProgram(QStringLiteral("sqlite3")))
        GTEST_SKIP() << "needs sqlite3";
    const auto running = runningHistory(301);
    ActivityStore &store = *running;

    // While the app runs: a page of entries amid the others is overwritten.
    ASSERT_NO_FATAL_FAILURE(overwriteMiddleLeafOfActions());
    const QByteArray damaged = contents(db());
    QStringList readable = readableIDs(301);
    ASSERT_GT(readable.size(), 200);
    ASSERT_LT(readable.size(), 301);
    qint64 lost = kBase;
    while (readable.contains(QString::number(lost)))
        ++lost;

    // The next save (an undo marking an entry on that page, say) meets it.
    ActivityEntry entry = entryAt(lost, {movedItem(QStringLiteral("/a/%1").arg(lost - kBase), QStringLiteral("/b/%1").arg(lost - kBase))});
    entry.status = ActivityStatus::undone;
    store.save(entry);
    store.waitForWrites();
    ASSERT_NO_FATAL_FAILURE(expectSetAsideAndTold(store, damaged));
    EXPECT_EQ(store.carriedOver(), readable.size()) << "the notice says how many went on, not that the history began again";
    EXPECT_EQ(store.takeKeptDamaged(), std::nullopt) << "told once";
    IslandNoticeService::shared().dismissNotice();

    readable.append(QString::number(entry.id));
    std::sort(readable.begin(), readable.end());
    EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT id FROM actions ORDER BY id;")), readable)
        << "the new history has every entry that still read, and the save";
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT status FROM actions WHERE id = %1;").arg(entry.id)), QStringLiteral("undone"));
    EXPECT_EQ(integrity(db()), QStringLiteral("ok"));
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions WHERE id NOT IN (SELECT action FROM files);"
                                          "SELECT count(*) FROM actions WHERE id NOT IN (SELECT action FROM places);")),
              QStringLiteral("0\n0")) << "with their files and places rows";
    EXPECT_EQ(store.counts({}).matching, readable.size()) << "the store's reader follows it to the new file";
}

TEST_F(ActivityStoreFaultTest, DamageToTheEntriesThatOnlyAReadMeetsIsTreatedAtOnce)
{
    if (!hasProgram(QStringLiteral("sqlite3")))
        GTEST_SKIP() << "needs sqlite3";
    const auto running = runningHistory(301);
    ActivityStore &store = *running;
    QSignalSpy keptSignal(&store, &ActivityStore::damagedFileKept);
    store.saveNew(entryAt(kBase + 500));
    store.waitForWrites();

    // While the app runs, after a checkpoint: a page of entries amid the others is overwritten.
    sqlite(db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    ASSERT_NO_FATAL_FAILURE(overwriteMiddleLeafOfActions());
    QStringList readable = readableIDs(501);
    ASSERT_GT(readable.size(), 200);
    ASSERT_LT(readable.size(), 302);

    // The next save (a New Folder) lands beside the damage without touching it.
    const ActivityEntry made = entryAt(kBase + 2000, {movedItem(QStringLiteral("/a/new"), QStringLiteral("/b/new"))});
    store.saveNew(made);
    store.waitForWrites();
    const QByteArray damaged = contents(db());
    ASSERT_EQ(store.state(), ActivityStore::State::usable) << "the save did not meet the damage";

    // The page's worker reads the history, newest first, and meets it.
    ActivityQuery all;
    all.limit = 1000;
    const ActivityStore::Page first = store.openReader()->entriesPage(all);
    EXPECT_LT(first.entries.size(), readable.size() + 1) << "a scan stops at the damaged page";
    ASSERT_TRUE(waitUntil([&] { return keptSignal.size() == 1; }, 60000)) << "the writer checks the file and sets it aside";
    ASSERT_NO_FATAL_FAILURE(expectSetAsideAndTold(store, damaged));
    IslandNoticeService::shared().dismissNotice();

    readable.append(QString::number(made.id));
    std::sort(readable.begin(), readable.end());
    QStringList listed;
    for (const ActivityEntry &entry : store.openReader()->entries(all))
        listed.prepend(QString::number(entry.id));
    EXPECT_EQ(listed, readable) << "every entry that still read, and the New Folder";
    EXPECT_EQ(store.counts({}).matching, readable.size());
    EXPECT_EQ(integrity(db()), QStringLiteral("ok"));
    store.waitForWrites();
    EXPECT_EQ(keptSignal.size(), 1) << "set aside once";
}

TEST_F(ActivityStoreFaultTest, SixDamagedOpensKeepFiveCopies)
{
    for (int i = 0; i < 6; ++i) {
        QFile out(db());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray(8192, char('a' + i)));
        out.close();
        ActivityStore store(urlOf(db()));
        store.waitForWrites();
        EXPECT_EQ(store.state(), ActivityStore::State::keptDamaged);
    }
    EXPECT_EQ(QDir(tree.path()).entryList({QStringLiteral("Activity.sqlite.unreadable*")}, QDir::Files).size(), 5);
    EXPECT_EQ(contents(db() + QStringLiteral(".unreadable")), QByteArray(8192, 'f')) << "the oldest made room for the newest";
}

TEST_F(ActivityStoreFaultTest, ALockHeldElsewhereIsWaitedOutAndNothingIsReplaced)
{
    if (!hasProgram(QStringLiteral("sqlite3")))
        GTEST_SKIP() << "needs sqlite3";
    makeHistory(1);
    const ino_t inode = inodeOf(db());

    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {db()});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("BEGIN IMMEDIATE;\nINSERT INTO places VALUES('/held', 1);\n.print locked\n.shell sleep 3\nCOMMIT;\n.quit\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] {
        holder.waitForReadyRead(100);
        return holder.peek(64).contains("locked");
    }, 30000));

    {
        ActivityStore store(urlOf(db()));
        store.waitForWrites();
        EXPECT_EQ(store.state(), ActivityStore::State::usable);
        for (int i = 1; i <= 20; ++i)
            store.save(entryAt(kBase + i, {movedItem(QStringLiteral("/a/%1").arg(i), QStringLiteral("/b/%1").arg(i))}));
        store.waitForWrites();
    }
    EXPECT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().constData();
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions; SELECT count(*) FROM files; SELECT count(*) FROM places"
                                          " WHERE folder = '/held';")),
              QStringLiteral("21\n21\n1"));
    EXPECT_EQ(inodeOf(db()), inode) << "the file was never replaced";
    EXPECT_TRUE(journals(journalFolder()).isEmpty()) << "a clean quit removes the emptied journal";
}

TEST_F(ActivityStoreFaultTest, AnOpenThatWaitsForALockLeavesTheStoreUsableAndSavesFollowIt)
{
    if (!hasProgram(QStringLiteral("sqlite3")))
        GTEST_SKIP() << "needs sqlite3";
    // A file one migration behind: its open must take the write lock.
    makeHistory(5);
    sqlite(db(), QStringLiteral("PRAGMA user_version = 3;"));
    LockHolder holder(db());
    ASSERT_TRUE(holder.holds());

    ActivityStore store(urlOf(db()));
    ASSERT_TRUE(holder.isHolding()) << "the store was made while the lock was held";
    EXPECT_EQ(store.state(), ActivityStore::State::opening);
    QSignalSpy opened(&store, &ActivityStore::opened);
    for (int i = 0; i < 3; ++i)
        store.save(entryAt(kBase + 100 + i, {movedItem(QStringLiteral("/a/n%1").arg(i), QStringLiteral("/b/n%1").arg(i))}));
    EXPECT_TRUE(store.entries({}).isEmpty()) << "nothing is read before the open ends";
    EXPECT_TRUE(holder.isHolding());

    holder.release();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 60000));
    EXPECT_EQ(store.state(), ActivityStore::State::usable);
    store.waitForWrites();
    EXPECT_EQ(store.entries({}).size(), 8) << "the saves made meanwhile are in the history";
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA user_version; SELECT count(*) FROM actions;")), QStringLiteral("4\n8"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ActivityStoreFaultTest, ANewerVersionsFileIsOnlyRead)
{
    makeHistory(2);
    sqlite(db(), QStringLiteral("ALTER TABLE actions ADD COLUMN extra TEXT NOT NULL DEFAULT ''; PRAGMA user_version = 5;"));
    const QString before = sha256(db());
    const ActivityEntry entry = entryAt(kBase + 100);
    QString journal;
    {
        ActivityStore store(urlOf(db()));
        store.waitForWrites();
        EXPECT_EQ(store.state(), ActivityStore::State::newerVersion);
        store.save(entry);
        store.prune(QDateTime::currentDateTimeUtc(), 0);
        store.reset();
        store.waitForWrites();
        journal = store.pendingJournalPath();
    }
    EXPECT_EQ(sha256(db()), before) << "not a byte changed";
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA user_version; SELECT count(*) FROM actions;")), QStringLiteral("5\n2"));
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_EQ(contents(journal), entry.toJson().value() + '\n') << "the save waits in the journal for a version that can write it";

    // A later start of this version still leaves both alone.
    ActivityStore again(urlOf(db()));
    again.waitForWrites();
    EXPECT_EQ(again.state(), ActivityStore::State::newerVersion);
    EXPECT_TRUE(QFileInfo::exists(journal));
}

TEST_F(ActivityStoreFaultTest, TheJournalIsEmptiedOnceWrittenAndRemovedAtAQuit)
{
    ActivityStore store(urlOf(db()));
    store.setWriterHeldForTesting(true);
    const ActivityEntry first = entryAt(kBase), second = entryAt(kBase + 1);
    store.save(first);
    store.saveNew(second);
    const QString journal = store.pendingJournalPath();
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_TRUE(journal.startsWith(journalFolder() + QStringLiteral("/%1-").arg(::getpid()))) << journal.toStdString();
    EXPECT_EQ(contents(journal), first.toJson().value() + '\n' + second.toJson().value() + '\n');
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(journal).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(journalFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    store.setWriterHeldForTesting(false);
    store.waitForWrites();
    EXPECT_EQ(QFileInfo(journal).size(), 0);
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions;")), QStringLiteral("2"));
}

TEST_F(ActivityStoreFaultTest, AGoneProcesssJournalIsReplayedAndAnUnreadableOneKept)
{
    makeHistory(0);
    ASSERT_TRUE(QDir().mkpath(journalFolder()));
    const ActivityEntry a = entryAt(kBase + 1, {movedItem(QStringLiteral("/x/a"), QStringLiteral("/y/a"))});
    ActivityEntry b = entryAt(kBase + 2, {movedItem(QStringLiteral("/x/b"), QStringLiteral("/y/b"))});
    ActivityEntry bUndone = b;
    bUndone.status = ActivityStatus::undone;
    const ActivityEntry lost = entryAt(kBase + 3);
    const QString good = journalFolder() + QStringLiteral("/999999-00000000000000aa.jsonl");
    const QString bad = journalFolder() + QStringLiteral("/999998-00000000000000bb.jsonl");
    {
        QFile out(good);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The last line was cut short by the crash: a save that never returned.
        out.write(a.toJson().value() + '\n' + b.toJson().value() + '\n' + bUndone.toJson().value() + "\n{\"id\":17");
    }
    {
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lost.toJson().value() + "\nnot json\n" + lost.toJson().value() + '\n');
    }

    {
        ActivityStore store(urlOf(db()));
        store.waitForWrites();
        EXPECT_EQ(store.state(), ActivityStore::State::usable);
    }
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT id || ':' || status FROM actions ORDER BY id;")),
              QStringLiteral("%1:done\n%2:undone").arg(a.id).arg(b.id));
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM files; SELECT count(*) FROM places;")), QStringLiteral("2\n4"));
    EXPECT_FALSE(QFileInfo::exists(good));
    EXPECT_EQ(journals(journalFolder()), QStringList{QFileInfo(bad).fileName() + QStringLiteral(".unreadable")});
}

TEST_F(ActivityStoreFaultTest, ANewEntryUnderAnIdTakenElsewhereIsRenumbered)
{
    ActivityStore other(urlOf(db()));
    const ActivityEntry theirs = entryAt(kBase, {movedItem(QStringLiteral("/theirs/a"), QStringLiteral("/theirs/b"))});
    other.saveNew(theirs);
    other.waitForWrites();

    ActivityStore store(urlOf(db()));
    QSignalSpy renumbered(&store, &ActivityStore::renumbered);
    ActivityEntry ours = entryAt(kBase, {movedItem(QStringLiteral("/ours/a"), QStringLiteral("/ours/b"))});
    ours.date = ours.date.addMSecs(5);
    ActivityEntry undo = entryAt(kBase + 10, {movedItem(QStringLiteral("/ours/b"), QStringLiteral("/ours/a"))});
    undo.undoes = kBase;
    ActivityEntry oursUndone = ours;
    oursUndone.status = ActivityStatus::undone;
    oursUndone.undoneBy = undo.id;
    store.setWriterHeldForTesting(true);
    store.saveNew(ours);
    store.saveNew(undo);
    store.save(oursUndone);
    store.setWriterHeldForTesting(false);
    store.waitForWrites();

    ASSERT_TRUE(waitUntil([&] { return renumbered.count() == 1; }, 10000));
    EXPECT_EQ(renumbered.at(0).at(0).toLongLong(), kBase);
    EXPECT_EQ(renumbered.at(0).at(1).toLongLong(), kBase + 1);
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT id || ':' || status FROM actions ORDER BY id;")),
              QStringLiteral("%1:done\n%2:undone\n%3:done").arg(kBase).arg(kBase + 1).arg(kBase + 10))
        << "both kept; the later save of ours followed it to its new id";
    const auto storedEntry = [&](qint64 id) {
        return ActivityEntry::fromJson(
                   QByteArray::fromHex(sqlite(db(), QStringLiteral("SELECT hex(data) FROM actions WHERE id = %1;").arg(id)).toLatin1()))
            .value_or(ActivityEntry{});
    };
    EXPECT_EQ(storedEntry(kBase), theirs);
    EXPECT_EQ(storedEntry(kBase + 1).items, ours.items);
    EXPECT_EQ(storedEntry(kBase + 1).id, kBase + 1);
    EXPECT_EQ(storedEntry(kBase + 10).undoes, kBase + 1) << "the undo names the new id";
    EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT action || path FROM files ORDER BY action;")),
              (QStringList{QString::number(kBase) + QStringLiteral("/theirs/b"), QString::number(kBase + 1) + QStringLiteral("/ours/b"),
                           QString::number(kBase + 10) + QStringLiteral("/ours/a")}));
}

TEST_F(ActivityStoreFaultTest, AFailedSaveLeavesNoHalfEntryAndIsWrittenWithTheNextOne)
{
    makeHistory(0);
    // A trigger refuses new actions while `refuse` has a row: a failure that is not a lock.
    sqlite(db(), QStringLiteral("CREATE TABLE refuse(x); INSERT INTO refuse VALUES(1);"
                                "CREATE TRIGGER refusing BEFORE INSERT ON actions WHEN (SELECT count(*) FROM refuse) > 0"
                                " BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    ActivityStore store(urlOf(db()));
    const ActivityEntry first = entryAt(kBase, {movedItem(QStringLiteral("/x/a"), QStringLiteral("/y/a"))});
    const ActivityEntry second = entryAt(kBase + 1, {movedItem(QStringLiteral("/x/b"), QStringLiteral("/y/b"))});
    store.save(first);
    store.waitForWrites();
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM actions; SELECT count(*) FROM files; SELECT count(*) FROM places;")),
              QStringLiteral("0\n0\n0")) << "the whole entry was rolled back";
    EXPECT_EQ(contents(store.pendingJournalPath()), first.toJson().value() + '\n') << "kept for the next start";

    sqlite(db(), QStringLiteral("DELETE FROM refuse;"));
    store.save(second);
    store.waitForWrites();
    EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT id FROM actions ORDER BY id;")),
              (QStringList{QString::number(first.id), QString::number(second.id)}));
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM files;")), QStringLiteral("2"));
    EXPECT_EQ(QFileInfo(store.pendingJournalPath()).size(), 0);
}

} // namespace

