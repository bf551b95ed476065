// Older activity databases brought to the current layout: fixtures of each earlier version
// are written with SQL here, opened by a store, and read back with sqlite3.

#include "ActivityStoreSupport.h"

#include "activity/ActivityStep.h"
#include "activity/ActivityStore.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

constexpr qint64 kBase = 1717171717000000;

// The layouts as earlier versions wrote them.
const QString kLayoutV0 = QStringLiteral(
    "CREATE TABLE actions(id INTEGER PRIMARY KEY NOT NULL, time REAL NOT NULL, kind TEXT NOT NULL,"
    " actor TEXT NOT NULL, status TEXT NOT NULL, names TEXT NOT NULL, data BLOB NOT NULL);"
    "CREATE INDEX actions_time ON actions(time);"
    "CREATE TABLE files(path TEXT NOT NULL, action INTEGER NOT NULL, step BLOB NOT NULL);"
    "CREATE INDEX files_path ON files(path, action);"
    "CREATE INDEX files_action ON files(action);");
// Built from kLayoutV0 at start-up, so it must stay below it: constants of one source file are
// initialised from top to bottom. Neither layout sets user_version, which SQLite then reports as
// 0, so a test that needs another version sets it in its script.
const QString kLayoutV2 = kLayoutV0 + QStringLiteral(
    "ALTER TABLE actions ADD COLUMN resolved INTEGER NOT NULL DEFAULT 0;"
    "CREATE TABLE places(folder TEXT NOT NULL, action INTEGER NOT NULL);"
    "CREATE INDEX places_folder ON places(folder, action);"
    "CREATE INDEX places_action ON places(action);");

// The time column is the id in seconds, so ids count microseconds: 1717171717000001 is written as
// 1717171717.000001. The names column always gets 'stale', so a test can tell whether a migration
// computed it again. The status is put between quotes unescaped and must hold no quote.
QString insertRow(qint64 id, const QByteArray &data, const QString &status = QStringLiteral("done"))
{
    // The status and the data go in through one arg() call, which replaces both in a single pass,
    // so a percent sign in the status is not taken for a placeholder.
    return QStringLiteral("INSERT INTO actions(id, time, kind, actor, status, names, data) VALUES(%1, %2, 'move', 'user', '%3',"
                          " 'stale', %4);")
        .arg(id).arg(double(id) / 1e6, 0, 'f', 6).arg(status, blobLiteral(data));
}

// The status is stored twice, in its own column and inside the JSON, and a migration that changes
// it has to change both.
QString insertEntry(const ActivityEntry &entry)
{
    return insertRow(entry.id, entry.toJson().value(), rawValue(entry.status));
}

// Makes two moves, /one/a and /one/b to the same paths under /dest for the folder /one. The counts
// of 2 files rows per entry in the tests come from these two items.
ActivityEntry threeItems(qint64 id, const QString &folder)
{
    return entryAt(id, {movedItem(folder + QStringLiteral("/a"), QStringLiteral("/dest") + folder + QStringLiteral("/a")),
                        movedItem(folder + QStringLiteral("/b"), QStringLiteral("/dest") + folder + QStringLiteral("/b"))},
                   QStringLiteral("/dest") + folder);
}

// The store is destroyed on return, so the sqlite3 queries that follow read a file this process no
// longer has open. The state is checked after the wait, when the migrations are over.
void openStore(const QString &file)
{
    ActivityStore store(urlOf(file));
    store.waitForWrites();
    EXPECT_EQ(store.state(), ActivityStore::State::usable);
}

class ActivityStoreMigrationTest : public ::testing::Test
{
protected:
    TempTree tree;
    QString db() const { return tree(QStringLiteral("Activity.sqlite")); }
    QByteArray data(qint64 id) const
    {
        // The blob travels as hex because the tool's output is text. A missing row gives empty
        // bytes.
        return QByteArray::fromHex(sqlite(db(), QStringLiteral("SELECT hex(data) FROM actions WHERE id = %1;").arg(id)).toLatin1());
    }
    // Data that does not parse becomes a default entry, so a comparison fails with a readable
    // message instead of throwing.
    ActivityEntry stored(qint64 id) const { return ActivityEntry::fromJson(data(id)).value_or(ActivityEntry{}); }
};

// Starts at version 0, so every migration runs: the files and places rows are derived from the
// JSON, the resolved column is added and the names are computed again.
TEST_F(ActivityStoreMigrationTest, AFirstLayoutFileGainsEveryRowAndKeepsWhatDoesNotRead)
{
    const QList<ActivityEntry> entries{threeItems(kBase, QStringLiteral("/one")), threeItems(kBase + 1, QStringLiteral("/two")),
                                       threeItems(kBase + 2, QStringLiteral("/three"))};
    QString script = kLayoutV0;
    for (const ActivityEntry &entry : entries)
        script += insertEntry(entry);
    // Valid JSON that is no entry, with a status no entry has. The migrations must pass over it
    // without stopping the rows around it.
    script += insertRow(kBase + 3, "{\"not\": \"an entry\"}", QStringLiteral("weird"));
    sqlite(db(), script);
    const QString badRow = sqlite(db(), QStringLiteral("SELECT * FROM actions WHERE id = %1;").arg(kBase + 3));

    openStore(db());
    EXPECT_EQ(sqlite(db(), QStringLiteral("PRAGMA user_version;")), QStringLiteral("4"));
    for (const ActivityEntry &entry : entries) {
        EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM files WHERE action = %1;").arg(entry.id)), QStringLiteral("2"));
        QStringList folders = ActivityStore::folders(entry);
        folders.sort();
        EXPECT_EQ(sqliteLines(db(), QStringLiteral("SELECT folder FROM places WHERE action = %1 ORDER BY folder;").arg(entry.id)),
                  folders);
        // sqlite3 separates columns with a bar, so an entry whose resolved flag has the default
        // reads as its names followed by "|0".
        EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT names, resolved FROM actions WHERE id = %1;").arg(entry.id)),
                  ActivityStore::names(entry) + QStringLiteral("|0"));
        EXPECT_EQ(stored(entry.id), entry);
    }
    // Three entries with two folders each; the unreadable row adds none.
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM places;")), QStringLiteral("6"));
    // The columns are named because the table has gained resolved since badRow was read, and
    // SELECT * would now return eight fields instead of seven.
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT id, time, kind, actor, status, names, data FROM actions WHERE id = %1;")
                               .arg(kBase + 3)),
              badRow.section(QLatin1Char('|'), 0, 6)) << "the row that does not read is left as it was";
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT count(*) FROM files WHERE action = %1; SELECT count(*) FROM places WHERE action = %1;")
                               .arg(kBase + 3)),
              QStringLiteral("0\n0"));
}

// Running a migration a second time would insert its rows again, so the fixtures already hold what
// their version should have and the counts must not double.
TEST_F(ActivityStoreMigrationTest, LaterLayoutsRunOnlyTheMigrationsTheyLack)
{
    struct Case {
        const char *name;
        int version;
        bool hasPlaces; ///< the fixture's layout has the places table and the resolved column
        bool hasFiles;  ///< the fixture holds the entry's files rows
    };
    const Case cases[] = {{"version 1", 1, false, true}, {"version 2", 2, true, true}, {"version 3", 3, true, true}};
    for (const Case &c : cases) {
        // A tree for each case, so that no case opens a file an earlier one has already migrated.
        const TempTree own;
        const QString file = own(QStringLiteral("Activity.sqlite"));
        const ActivityEntry entry = threeItems(kBase, QStringLiteral("/one"));
        // Version 1 has the same tables as version 0 and differs in having its files rows filled.
        // Version 3 has the tables of version 2.
        QString script = c.hasPlaces ? kLayoutV2 : kLayoutV0;
        script += insertEntry(entry);
        for (const auto &[path, step] : ActivityStep::steps(entry))
            script += QStringLiteral("INSERT INTO files VALUES(%1, %2, %3);").arg(textLiteral(path)).arg(entry.id).arg(blobLiteral(step.toJson().value()));
        if (c.hasPlaces) {
            for (const QString &folder : ActivityStore::folders(entry))
                script += QStringLiteral("INSERT INTO places VALUES(%1, %2);").arg(textLiteral(folder)).arg(entry.id);
        }
        script += QStringLiteral("PRAGMA user_version = %1;").arg(c.version);
        sqlite(file, script);

        openStore(file);
        EXPECT_EQ(sqlite(file, QStringLiteral("PRAGMA user_version;")), QStringLiteral("4")) << c.name;
        // Two items give two rows; four would mean that the first migration ran again.
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM files;")), QStringLiteral("2")) << c.name << ": files rows once";
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT count(*) FROM places;")), QString::number(ActivityStore::folders(entry).size()))
            << c.name << ": places rows once";
        // The fixture wrote 'stale', so even the version 3 file must go through the last
        // migration.
        EXPECT_EQ(sqlite(file, QStringLiteral("SELECT names FROM actions;")), ActivityStore::names(entry)) << c.name;
    }
}

TEST_F(ActivityStoreMigrationTest, RepairsOfCancelledItemsAndRootFolders)
{
    // A static setting, so it has to be in place before the store opens and migrates, and is
    // cleared afterwards to keep it from later tests.
    ActivityStore::setExtraCancelledTextsForTesting({QStringLiteral("Abgebrochen")});
    const auto failedItem = [](const QString &name, const QString &why) {
        ActivityItem item = movedItem(QStringLiteral("/home/ann/") + name, QStringLiteral("/home/ann/Docs/") + name);
        item.failed = why;
        return item;
    };
    ActivityEntry onlyCancelled = entryAt(kBase, {failedItem(QStringLiteral("a"), QStringLiteral("Cancelled"))});
    onlyCancelled.status = ActivityStatus::failed;
    // One cancelled item beside one that was moved: the repaired status is cancelled, not partial.
    ActivityEntry translated = entryAt(kBase + 1, {failedItem(QStringLiteral("a"), QStringLiteral("Abgebrochen")),
                                                   movedItem(QStringLiteral("/x/b"), QStringLiteral("/y/b"))});
    translated.status = ActivityStatus::partial;
    ActivityEntry undone = entryAt(kBase + 2, {failedItem(QStringLiteral("a"), QStringLiteral("Cancelled"))});
    undone.status = ActivityStatus::undone;
    ActivityEntry rooted = entryAt(kBase + 3, {movedItem(QStringLiteral("/Old.txt"), QStringLiteral("/home/ann/Old.txt")),
                                               movedItem(QStringLiteral("/srv/deep.txt"), QStringLiteral("/home/ann/deep.txt"))});
    // The failure text is not one for cancelling, and no source lies directly under the root, so
    // no repair applies.
    ActivityEntry plain = entryAt(kBase + 4, {failedItem(QStringLiteral("c"), QStringLiteral("Permission denied")),
                                              movedItem(QStringLiteral("/x/d"), QStringLiteral("/y/d"))});
    plain.status = ActivityStatus::partial;
    plain.reason = QStringLiteral("Tidy Downloads");

    QString script = kLayoutV2;
    for (const ActivityEntry &entry : {onlyCancelled, translated, undone, rooted, plain})
        script += insertEntry(entry);
    script += QStringLiteral("PRAGMA user_version = 2;");
    sqlite(db(), script);
    // Taken before the store opens; the last check compares raw bytes, which also notices an entry
    // written back with the same meaning but different text.
    const QByteArray plainBytes = data(plain.id);

    openStore(db());
    ActivityStore::setExtraCancelledTextsForTesting({});

    const ActivityEntry a = stored(onlyCancelled.id);
    EXPECT_EQ(a.status, ActivityStatus::cancelled) << "its only item was cancelled";
    EXPECT_EQ(a.items[0].cancelled, true);
    // The column is checked as well as the JSON, since the two are stored apart.
    EXPECT_EQ(sqlite(db(), QStringLiteral("SELECT status FROM actions WHERE id = %1;").arg(onlyCancelled.id)), QStringLiteral("cancelled"));

    const ActivityEntry b = stored(translated.id);
    EXPECT_EQ(b.items[0].cancelled, true) << "a translation counts";
    EXPECT_EQ(b.status, ActivityStatus::cancelled);

    const ActivityEntry c = stored(undone.id);
    EXPECT_EQ(c.items[0].cancelled, true);
    EXPECT_EQ(c.status, ActivityStatus::undone) << "undone stays";

    const ActivityEntry d = stored(rooted.id);
    EXPECT_EQ(d.items[0].from, std::nullopt) << "a from directly under / is dropped";
    EXPECT_EQ(d.items[1].from, QStringLiteral("/srv/deep.txt")) << "a deeper one stays";
    EXPECT_EQ(d.status, ActivityStatus::done);

    EXPECT_EQ(data(plain.id), plainBytes) << "an entry that needs nothing keeps its bytes";
}

} // namespace
