// The rules history's own database: what a pass recorded is there after a restart and for any
// other process, an earlier version's list moves out of the settings once, a damaged file is
// set aside, and a record is marked undone without the window waiting for another writer.

#include "rules/FolderRulesHistory.h"
#include "rules/RulesDatabase.h"
#include "rules/RulesHistoryStore.h"

#include "model/StoredRecord.h"
#include "platform/DatabaseFiles.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
using namespace wf::test;
using Record = FolderRulesHistory::Record;
using Reversal = FolderRulesHistory::Reversal;

namespace {

const QString kKey = QLatin1StringView(FolderRulesHistory::kDefaultsKey);

/// A background pass of `items` files moved into "PDFs", with its way back.
Record pass(const QString &id, int items = 3)
{
    Record made;
    made.id = id;
    made.folderPath = QStringLiteral("/home/a/Inbox");
    made.date = QDateTime(QDate(2026, 3, 1), QTime(8, 15), Qt::UTC);
    made.trigger = FolderRulesHistory::Trigger::background;
    made.summary = {QStringLiteral("%1 moved to PDFs").arg(items)};
    made.itemCount = items;
    made.symbol = QStringLiteral("folder.fill");
    made.ruleIDs = QStringList{QStringLiteral("rule-1")};
    QList<Reversal> reversals;
    for (int i = 0; i < items; ++i) {
        const QString name = QStringLiteral("scan %1.pdf").arg(i);
        made.entries.append({name, QStringLiteral("PDFs")});
        reversals.append(Reversal::moveBack(made.folderPath + QStringLiteral("/PDFs/") + name, made.folderPath + u'/' + name));
    }
    made.reversals = reversals;
    return made;
}

QJsonObject json(const Record &record)
{
    return record.toJson();
}

/// What the sqlite3 program, another process, answers for `query` on the store.
QByteArray sqlite(const QString &query)
{
    const ProcessResult result = run(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), QStringLiteral("-cmd"), QStringLiteral(".timeout 20000"),
                                                                 rulesHistoryStore::storeFile(), query});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return result.out.trimmed();
}

bool storedUndone(const QString &id)
{
    rulesHistoryStore::Reader reader;
    const std::optional<QList<rulesHistoryStore::Pass>> passes = reader.passes();
    return passes && std::ranges::any_of(*passes, [&](const rulesHistoryStore::Pass &stored) { return stored.id == id && stored.undone; });
}

class RulesHistoryStore : public testing::Test
{
protected:
    void SetUp() override { FolderRulesHistory::resetSharedForTesting(); }
    void TearDown() override { FolderRulesHistory::resetSharedForTesting(); }
};

} // namespace

TEST_F(RulesHistoryStore, ARecordSurvivesARestartAndAnotherProcessReadsIt)
{
    platform::MemoryDefaultsStore defaults;
    const Record recorded = pass(QStringLiteral("pass-1"), 40);
    {
        FolderRulesHistory history(defaults);
        QFuture<bool> written = history.add(recorded, nullptr);
        ASSERT_TRUE(waitUntil([&] { return written.isFinished(); }, 60000));
        EXPECT_TRUE(written.result());
    }
    EXPECT_TRUE(defaults.keys().isEmpty()) << "nothing of the history goes into the settings";

    FolderRulesHistory reopened(defaults);
    ASSERT_EQ(reopened.records().size(), 1);
    EXPECT_EQ(reopened.records().first(), recorded) << "every field and every item, in order";

    // Another process reads it: one row for the pass, its items in their own table.
    EXPECT_EQ(sqlite(QStringLiteral("SELECT id, folder, undone FROM passes")), "pass-1|/home/a/Inbox|0");
    EXPECT_EQ(sqlite(QStringLiteral("SELECT list, count(*) FROM items WHERE pass = 'pass-1' GROUP BY list")), "0|40\n1|40");
    EXPECT_EQ(sqlite(QStringLiteral("SELECT json_extract(item, '$.name') FROM items WHERE pass = 'pass-1' AND list = 0 AND position = 39")),
              "scan 39.pdf");
    struct stat st {};
    ASSERT_EQ(::stat(platform::nativePath(rulesHistoryStore::storeFile()).value().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the history names the person's files: private";

    // Marked undone: one row changes, and a history reading afresh sees it.
    reopened.setUndone(recorded.id, true);
    EXPECT_TRUE(reopened.records().first().undone.value_or(false)) << "shown at once";
    ASSERT_TRUE(waitUntil([&] { return storedUndone(recorded.id); }, 60000));
    EXPECT_EQ(sqlite(QStringLiteral("SELECT undone FROM passes WHERE id = 'pass-1'")), "1");
    EXPECT_EQ(sqlite(QStringLiteral("SELECT count(*) FROM items")), "80");
    FolderRulesHistory third(defaults);
    ASSERT_EQ(third.records().size(), 1);
    EXPECT_TRUE(third.records().first().undone.value_or(false));
    EXPECT_EQ(third.records().first().entries, recorded.entries);
}

TEST_F(RulesHistoryStore, AnEarlierVersionsListMovesOutOfTheSettingsOnce)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("defaults.json"));
    QJsonArray earlier;
    earlier.append(json(pass(QStringLiteral("newest"), 2)));
    QJsonObject unreadable = json(pass(QStringLiteral("from a newer version")));
    unreadable.insert(QStringLiteral("trigger"), QStringLiteral("scheduled"));
    earlier.append(unreadable);
    Record undone = pass(QStringLiteral("oldest"), 5);
    undone.undone = true;
    earlier.append(json(undone));
    {
        platform::FileDefaultsStore store(file);
        store.setData(kKey, QJsonDocument(earlier).toJson(QJsonDocument::Compact));
        store.setString(QStringLiteral("Wrenfold.other"), QStringLiteral("kept"));
        ASSERT_TRUE(store.flush());
    }

    // While the store cannot be made (a folder stands in its place), the list stays and reads.
    ASSERT_TRUE(QDir().mkpath(rulesHistoryStore::storeFile()));
    {
        platform::FileDefaultsStore store(file);
        FolderRulesHistory history(store);
        EXPECT_EQ(history.records().size(), 2);
        EXPECT_TRUE(store.contains(kKey));
    }
    ASSERT_TRUE(QDir(rulesHistoryStore::storeFile()).removeRecursively());

    platform::FileDefaultsStore store(file);
    FolderRulesHistory history(store);
    ASSERT_EQ(history.records().size(), 2);
    EXPECT_EQ(history.records().at(0).id, QStringLiteral("newest"));
    EXPECT_EQ(history.records().at(1), undone) << "moved whole, undone as it was";
    EXPECT_FALSE(store.contains(kKey));
    EXPECT_FALSE(store.contains(storedRecord::unreadableKey(kKey)));
    EXPECT_EQ(store.stringValue(QStringLiteral("Wrenfold.other")), QStringLiteral("kept"));
    ASSERT_TRUE(store.flush());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_FALSE(bytes.contains("folderRules.history")) << bytes.constData();
    EXPECT_LT(bytes.size(), 1024) << "the settings file stays small";

    // Every record in its place, the one this version cannot read too, and nothing twice.
    EXPECT_EQ(sqlite(QStringLiteral("SELECT id FROM passes ORDER BY seq DESC")), "newest\nfrom a newer version\noldest");
    EXPECT_EQ(sqlite(QStringLiteral("SELECT json_extract(head, '$.trigger') FROM passes WHERE id = 'from a newer version'")), "scheduled");
    EXPECT_EQ(sqlite(QStringLiteral("SELECT undone FROM passes WHERE id = 'oldest'")), "1");
    FolderRulesHistory again(store);
    EXPECT_EQ(again.records(), history.records());
    EXPECT_EQ(sqlite(QStringLiteral("SELECT count(*) FROM passes")), "3");

    // A record added after the move is the newest, above those moved in.
    QFuture<bool> added = history.add(pass(QStringLiteral("after")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return added.isFinished(); }, 60000));
    EXPECT_EQ(sqlite(QStringLiteral("SELECT id FROM passes ORDER BY seq DESC LIMIT 1")), "after");
}

TEST_F(RulesHistoryStore, ADamagedStoreIsSetAsideAndANewOneBegins)
{
    const QString path = rulesHistoryStore::storeFile();
    ASSERT_TRUE(QDir().mkpath(platform::deletingLastPathComponent(path)));
    const QByteArray garbage = QByteArray("this was never a database ").repeated(200);
    {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(garbage);
    }
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history(defaults);
    EXPECT_TRUE(history.records().isEmpty());
    QFile kept(path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "kept, never deleted";
    EXPECT_EQ(kept.readAll(), garbage);

    QFuture<bool> added = history.add(pass(QStringLiteral("after the damage")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return added.isFinished(); }, 60000));
    EXPECT_TRUE(added.result());
    EXPECT_EQ(sqlite(QStringLiteral("SELECT id FROM passes")), "after the damage");
    platform::removeDatabaseFiles(kept.fileName());
}

TEST_F(RulesHistoryStore, MarkingUndoneWhileAnotherConnectionWritesDoesNotHoldTheWindow)
{
    platform::MemoryDefaultsStore defaults;
    FolderRulesHistory history(defaults);
    const Record recorded = pass(QStringLiteral("held"), 500);
    QFuture<bool> added = history.add(recorded, nullptr);
    ASSERT_TRUE(waitUntil([&] { return added.isFinished(); }, 60000));

    // Another process takes the write lock and keeps it until told.
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), {rulesHistoryStore::storeFile()});
    ASSERT_TRUE(holder.waitForStarted());
    const auto release = qScopeGuard([&] {
        if (holder.state() != QProcess::NotRunning) {
            holder.write("ROLLBACK;\n.quit\n");
            holder.waitForFinished(30000);
        }
    });
    holder.write("BEGIN IMMEDIATE; SELECT 'locked';\n");
    QByteArray said;
    ASSERT_TRUE(waitUntil([&] {
        said += holder.readAllStandardOutput();
        return said.contains("locked");
    }, 30000)) << holder.readAllStandardError().constData();

    // The call comes back while the lock is held: the change waits on the writer's thread.
    history.setUndone(recorded.id, true);
    EXPECT_TRUE(history.records().first().undone.value_or(false));
    EXPECT_FALSE(storedUndone(recorded.id)) << "the other connection still holds the lock";
    history.reload();
    EXPECT_TRUE(history.records().first().undone.value_or(false)) << "a reload meanwhile shows it still";
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    EXPECT_TRUE(waitUntil([&] { return turned; }, 30000)) << "the event loop goes on";

    holder.write("COMMIT;\n.quit\n");
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_TRUE(waitUntil([&] { return storedUndone(recorded.id); }, 60000)) << "written once the lock is free";
    EXPECT_TRUE(history.records().first().undone.value_or(false));
    EXPECT_EQ(history.records().first().entries.size(), 500);
}
