/*
 * Checks how ServerViewMemory keeps one pair of server folder and local folder per account,
 * written as a JSON object under one key of a DefaultsStore. The tests call remember, spot and
 * forget with URLs, then read the store itself, so that the answers and the stored JSON are both
 * checked. CountingStore adds the number of writes, which shows when a call must leave the store
 * alone. The last test swaps the process-wide store for local ones and ends by setting it to null,
 * because those locals die with the test.
 */
#include "remote/ServerViewMemory.h"

#include "platform/DefaultsStore.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace wf;

namespace {

/// A settings store that counts the writes reaching it, equal values included.
class CountingStore final : public platform::DefaultsStore
{
public:
    // Compared before and after a call: an unchanged count shows that nothing was written, which
    // the stored value alone could not tell from a second write of the same value.
    int writes = 0;

protected:
    void persist(const QString &, const std::optional<QVariant> &) override { ++writes; }
};

QUrl url(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

const QString kKey = QLatin1String(ServerViewMemory::kKey);

// A missing key, broken JSON and a JSON array all come out as an empty object here, so a test that
// expects keys also shows that the data could be parsed.
QJsonObject storedObject(const platform::DefaultsStore &store)
{
    return QJsonDocument::fromJson(store.dataValue(kKey).value_or(QByteArray())).object();
}

} // namespace

TEST(ServerViewMemory, OneEntryPerAccountWithTheDefaultPortFilledIn)
{
    CountingStore store;
    ServerViewMemory memory(&store);
    memory.remember(url("sftp://me@host/srv/a"), url("file:///home/me/a"));
    memory.remember(url("sftp://me@host:22/srv/b"), url("file:///home/me/b"));
    memory.remember(url("sftp://other@host/srv/c"), url("file:///home/me/c"));
    memory.remember(url("sftp://me@host:2222/srv/d"), url("file:///home/me/d"));

    const QJsonObject stored = storedObject(store);
    EXPECT_EQ(stored.keys(), (QStringList{"sftp://me@host:22", "sftp://me@host:2222", "sftp://other@host:22"}));
    EXPECT_EQ(stored.value("sftp://me@host:22").toObject(),
              (QJsonObject{{"server", "sftp://me@host:22/srv/b"}, {"local", "file:///home/me/b"}}));
    // Any folder of the account finds the spot.
    EXPECT_EQ(memory.spot(url("sftp://me@host/elsewhere")),
              (ServerViewMemory::Spot{url("sftp://me@host:22/srv/b"), url("file:///home/me/b")}));
    // The scheme is part of the account, so the same user and host over ftp finds nothing.
    EXPECT_EQ(memory.spot(url("ftp://me@host/srv")), std::nullopt);
    EXPECT_EQ(memory.spot(url("file:///srv")), std::nullopt);

    // A second memory over the same store reads what the first wrote.
    ServerViewMemory again(&store);
    EXPECT_EQ(again.spots(), memory.spots());
}

TEST(ServerViewMemory, RecordsOnlyLocalFoldersOfServersAndNeverTheSameSpotTwice)
{
    CountingStore store;
    ServerViewMemory memory(&store);
    memory.remember(url("sftp://me@host/srv"), url("file:///home/me"));
    ASSERT_EQ(store.writes, 1);

    struct Case {
        const char *name;
        const char *server;
        const char *local;
    };
    const Case ignored[] = {
        {"unchanged pair", "sftp://me@host/srv", "file:///home/me"},
        {"archive entry on the local side", "sftp://me@host/srv", "wrenfold-archive:///home/me/a.zip/x"},
        {"another server on the local side", "sftp://me@host/srv", "ftp://host/pub"},
        {"local folder on the server side", "file:///srv", "file:///home/me"},
    };
    for (const Case &c : ignored) {
        memory.remember(url(c.server), url(c.local));
        EXPECT_EQ(store.writes, 1) << c.name;
    }
    EXPECT_EQ(memory.spot(url("sftp://me@host/srv"))->local, url("file:///home/me"));
}

TEST(ServerViewMemory, ForgettingWritesOnlyWhenThereWasASpot)
{
    CountingStore store;
    ServerViewMemory memory(&store);
    memory.remember(url("sftp://me@host/srv"), url("file:///home/me"));
    memory.remember(url("ftps://host/pub"), url("file:///tmp"));
    const int writes = store.writes;

    memory.forget(url("sftp://nobody@host/srv"));
    memory.forget(url("file:///srv"));
    EXPECT_EQ(store.writes, writes);

    // Matched by account as in spot: the port written out and another path still remove the entry
    // remembered for /srv.
    memory.forget(url("sftp://me@host:22/"));
    EXPECT_EQ(store.writes, writes + 1);
    EXPECT_EQ(storedObject(store).keys(), QStringList{"ftps://host:21"});
}

TEST(ServerViewMemory, UnreadableDataStartsEmptyAndIsKeptAsideBeforeTheNextWrite)
{
    struct Case {
        const char *name;
        QByteArray data;
    };
    // The last case pairs a good member with a bad one: the good one must not show up in spots
    // either, so one bad member makes the whole object unreadable.
    const Case cases[] = {
        {"not JSON", "{oops"},
        {"an array", "[]"},
        {"a member lacking local", R"({"sftp://h:22":{"server":"sftp://h/x"}})"},
        {"a member that is no URL", R"({"sftp://h:22":{"server":"sftp://h/x","local":"file:///a"},"ftp://g:21":{"server":"::","local":"file:///b"}})"},
    };
    for (const Case &c : cases) {
        CountingStore store;
        store.setData(kKey, c.data);
        ServerViewMemory memory(&store);
        EXPECT_TRUE(memory.spots().isEmpty()) << c.name;
        memory.remember(url("sftp://me@host/srv"), url("file:///home/me"));
        EXPECT_EQ(store.dataValue(kKey + ".unreadable"), c.data) << c.name;
        EXPECT_EQ(storedObject(store).keys(), QStringList{"sftp://me@host:22"}) << c.name;
    }
}

TEST(ServerViewMemory, WithoutAStoreOrRecordingNothingIsKept)
{
    ServerViewMemory none(nullptr, false);
    none.remember(url("sftp://me@host/srv"), url("file:///home/me"));
    EXPECT_EQ(none.spot(url("sftp://me@host/srv")), std::nullopt);

    CountingStore store;
    ServerViewMemory off(&store, false);
    off.remember(url("sftp://me@host/srv"), url("file:///home/me"));
    EXPECT_EQ(off.spot(url("sftp://me@host/srv")), std::nullopt);
    EXPECT_EQ(store.writes, 0);
}

TEST(ServerViewMemory, TheSharedMemoryFollowsTheProcessStore)
{
    platform::MemoryDefaultsStore first;
    platform::DefaultsStore::setShared(&first);
    ServerViewMemory::shared().remember(url("sftp://me@host/srv"), url("file:///home/me"));
    EXPECT_TRUE(first.contains(kKey));
    {
        platform::MemoryDefaultsStore second;
        // The shared memory must drop what it read from the first store once the store changes,
        // and find it again when the first is back.
        platform::DefaultsStore::setShared(&second);
        EXPECT_EQ(ServerViewMemory::shared().spot(url("sftp://me@host/srv")), std::nullopt);
    }
    platform::DefaultsStore::setShared(&first);
    EXPECT_NE(ServerViewMemory::shared().spot(url("sftp://me@host/srv")), std::nullopt);
    platform::DefaultsStore::setShared(nullptr);
}
