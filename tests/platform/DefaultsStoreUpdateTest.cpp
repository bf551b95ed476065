// Changes of one key that keep what another process wrote to it meanwhile.

#include "platform/DefaultsStore.h"

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::platform;
using namespace wf::test;

namespace {

const QString kKey = QStringLiteral("Wrenfold.test.records");
constexpr char kFileVariable[] = "WF_UPDATE_FILE";
constexpr int kRecordsPerProcess = 200;

// A list kept the way the rules and their history keep theirs: data holding a JSON array.
DefaultsStore::Change appending(const QString &record)
{
    return [record](const QVariant &current) -> QVariant {
        QJsonArray array = QJsonDocument::fromJson(current.toByteArray()).array();
        array.append(record);
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    };
}

QStringList recordsOf(const DefaultsStore &store)
{
    QStringList records;
    for (const QJsonValue &value : QJsonDocument::fromJson(store.dataValue(kKey).value_or(QByteArray())).array())
        records.append(value.toString());
    return records;
}

bool settled(QFuture<bool> future)
{
    waitUntil([&] { return future.isFinished(); }, 20000);
    return future.isFinished() && future.result();
}

void addRecords(FileDefaultsStore &store, const QString &prefix)
{
    QFuture<bool> last;
    for (int i = 0; i < kRecordsPerProcess; ++i) {
        last = store.update(kKey, appending(QStringLiteral("%1-%2").arg(prefix).arg(i)));
        // Now and then a turn of the loop, so that writes of the two processes interleave.
        if (i % 20 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(settled(last));
    ASSERT_TRUE(store.flush());
}

} // namespace

TEST(DefaultsStoreUpdate, ChangesAreAppliedAgainToWhatIsOnDisk)
{
    TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    FileDefaultsStore app(path);
    FileDefaultsStore agent(path); // stands for the background agent's process

    QFuture<bool> fromApp = app.update(kKey, appending(QStringLiteral("app 1")));
    EXPECT_EQ(recordsOf(app), QStringList{QStringLiteral("app 1")}) << "applied at once here";
    QFuture<bool> fromAgent = agent.update(kKey, appending(QStringLiteral("agent 1")));
    ASSERT_TRUE(settled(fromApp));
    ASSERT_TRUE(settled(fromAgent));
    // Whichever wrote first, both records are there.
    const auto sorted = [](QStringList records) {
        records.sort();
        return records;
    };
    const QStringList both{QStringLiteral("agent 1"), QStringLiteral("app 1")};
    EXPECT_EQ(sorted(recordsOf(FileDefaultsStore(path))), both);
    // Each process comes to hold what is on disk: its change on top of the other's.
    EXPECT_TRUE(waitUntil([&] { return recordsOf(agent).size() == 2; }));
    app.reloadNow();
    // The store's own watch may have read the agent's write first: then it comes as a queued
    // call, and reloadNow() finds nothing new.
    EXPECT_TRUE(waitUntil([&] { return sorted(recordsOf(app)) == both; }));
    EXPECT_EQ(recordsOf(app), recordsOf(agent));

    // A set() after an update replaces; an update after a set() builds on the set value.
    app.update(kKey, appending(QStringLiteral("lost")));
    app.setData(kKey, QJsonDocument(QJsonArray{QStringLiteral("reset")}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(settled(app.update(kKey, appending(QStringLiteral("after reset")))));
    EXPECT_EQ(recordsOf(FileDefaultsStore(path)), (QStringList{QStringLiteral("reset"), QStringLiteral("after reset")}));

    // A change to nothing removes the key.
    ASSERT_TRUE(settled(app.update(kKey, [](const QVariant &) { return QVariant(); })));
    EXPECT_FALSE(FileDefaultsStore(path).contains(kKey));
}

TEST(DefaultsStoreUpdate, TheAnswerSaysWhetherTheChangeReachedTheDisk)
{
    MemoryDefaultsStore memory;
    QFuture<bool> inMemory = memory.update(kKey, appending(QStringLiteral("a")));
    ASSERT_TRUE(inMemory.isFinished());
    EXPECT_TRUE(inMemory.result());
    EXPECT_EQ(recordsOf(memory), QStringList{QStringLiteral("a")});
    EXPECT_FALSE(settled(memory.update(kKey, [](const QVariant &) { return QVariant::fromValue(QUrl()); })))
        << "a value of no storable type is refused";

    TempTree tree;
    // The configuration folder is gone: the write fails until it is back.
    const QString path = tree(QStringLiteral("config/defaults.json"));
    FileDefaultsStore store(path);
    QFuture<bool> failed = store.update(kKey, appending(QStringLiteral("kept")));
    ASSERT_TRUE(waitUntil([&] { return failed.isFinished(); }, 10000));
    EXPECT_FALSE(failed.result());
    tree.dir(QStringLiteral("config"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path); }, 10000)) << "tried again with the next save";
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(recordsOf(FileDefaultsStore(path)), QStringList{QStringLiteral("kept")}) << "applied once, not once per try";
}

// The app and the agent each adding records to one list at the same time: none is lost.
TEST(DefaultsStoreUpdate, TwoProcessesAddingToOneListKeepEveryRecord)
{
    TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    qputenv(kFileVariable, QFile::encodeName(path));
    FileDefaultsStore store(path);
    QProcess child;
    startChildTest(child, QStringLiteral("DefaultsStoreUpdateChild.DISABLED_AddRecords"));
    addRecords(store, QStringLiteral("parent"));
    ASSERT_TRUE(childTestPassed(child));

    if (hasProgram(QStringLiteral("jq"))) {
        const ProcessResult counted = run(QStringLiteral("jq"), {QStringLiteral(".values[\"%1\"].data | @base64d | fromjson | length").arg(kKey), path});
        ASSERT_EQ(counted.exitCode, 0) << counted.err.constData();
        EXPECT_EQ(counted.out.trimmed(), QByteArray::number(2 * kRecordsPerProcess));
    }
    const QStringList records = recordsOf(FileDefaultsStore(path));
    EXPECT_EQ(records.size(), 2 * kRecordsPerProcess);
    for (int i = 0; i < kRecordsPerProcess; ++i) {
        EXPECT_EQ(records.count(QStringLiteral("parent-%1").arg(i)), 1) << i;
        EXPECT_EQ(records.count(QStringLiteral("child-%1").arg(i)), 1) << i;
    }
}

TEST(DefaultsStoreUpdateChild, DISABLED_AddRecords)
{
    FileDefaultsStore store(QFile::decodeName(qgetenv(kFileVariable)));
    addRecords(store, QStringLiteral("child"));
}
