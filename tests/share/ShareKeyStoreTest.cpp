#include "share/ShareKeyStore.h"

#include "platform/DefaultsStore.h"
#include "platform/SecretStore.h"
#include "share/ShareLinkCrypto.h"
#include "support/DesktopKeyring.h"
#include "support/LogCapture.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QDirIterator>
#include <QtCore/QJsonDocument>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace wf {
namespace {

using Entry = ShareKeyStore::Entry;

const QString kService = QString::fromLatin1(ShareKeyStore::kService);

template <typename T>
T waitFor(const QFuture<T> &future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    return future.isFinished() ? future.result() : T();
}

QByteArray keyBytes(char first, int size = 32)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(first + i));
    return bytes;
}

ShareKeyStore &store()
{
    return ShareKeyStore::shared();
}

/// The shared store emptied, with its keyring operations as the test sets them, and put back
/// afterwards.
class KeyStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { store().resetForTesting(); }
    void TearDown() override
    {
        store().setOperationsForTesting({}, {}, {});
        store().resetForTesting();
    }
};

// ---- the entry --------------------------------------------------------------------------

TEST(ShareKeyStoreEntry, KeepsItsJsonToWhatIsSet)
{
    const Entry full{keyBytes(1), QStringLiteral("Report.pdf"), QStringLiteral("hunter2")};
    const QJsonObject json = QJsonDocument::fromJson(encodeJson(full)).object();
    EXPECT_EQ(json.value(QStringLiteral("key")).toString(), QString::fromLatin1(keyBytes(1).toBase64()));
    EXPECT_TRUE(json.value(QStringLiteral("key")).toString().endsWith(QLatin1Char('=')));
    EXPECT_EQ(JsonDecoder::standard().decode<Entry>(encodeJson(full)), full);

    const Entry bare{std::nullopt, QStringLiteral("Photos"), std::nullopt};
    EXPECT_EQ(encodeJson(bare), QByteArray(R"({"name":"Photos"})"));
    EXPECT_EQ(JsonDecoder::standard().decode<Entry>(encodeJson(bare)), bare);

    EXPECT_FALSE(JsonDecoder::standard().decode<Entry>(R"({"key":"AAAA"})")) << "a name is needed";
    EXPECT_FALSE(JsonDecoder::standard().decode<Entry>(R"({"name":"a","key":"not base64!"})"));
    EXPECT_FALSE(JsonDecoder::standard().decode<Entry>("not json"));
}

// ---- the table, with counted keyring calls ----------------------------------------------

class CountedKeyStore : public KeyStoreTest
{
protected:
    void SetUp() override
    {
        KeyStoreTest::SetUp();
        store().setOperationsForTesting(
            [this] {
                ++loads;
                return QtFuture::makeReadyFuture(loadAnswer);
            },
            [this](const QString &id, const QString &label, const QByteArray &secret) {
                ++writes;
                labels.insert(id, label);
                if (loadAnswer)
                    loadAnswer->insert(id, secret);
                return QtFuture::makeReadyFuture(writesTaken);
            },
            [this](const QString &id) {
                ++removals;
                if (loadAnswer)
                    loadAnswer->remove(id);
                return QtFuture::makeReadyFuture(true);
            });
    }

    std::optional<QHash<QString, QByteArray>> loadAnswer = QHash<QString, QByteArray>();
    bool writesTaken = true;
    QHash<QString, QString> labels;
    int loads = 0, writes = 0, removals = 0;
};

TEST_F(CountedKeyStore, OneLoadAnswersEveryId)
{
    const Entry a{keyBytes(1), QStringLiteral("a.txt"), std::nullopt};
    const Entry b{std::nullopt, QStringLiteral("b.txt"), QStringLiteral("pw")};
    loadAnswer->insert(QStringLiteral("a"), encodeJson(a));
    loadAnswer->insert(QStringLiteral("b"), encodeJson(b));
    loadAnswer->insert(QStringLiteral("c"), "not an entry");

    EXPECT_FALSE(store().isLoaded());
    EXPECT_EQ(store().entry(QStringLiteral("a")), std::nullopt) << "nothing before the load";
    QSignalSpy changed(&store(), &ShareKeyStore::entriesChanged);
    std::atomic_int offTheGuiThread = 0;
    const QMetaObject::Connection watch = QObject::connect(&store(), &ShareKeyStore::entriesChanged, &store(), [&] {
        offTheGuiThread += QThread::currentThread() != qApp->thread() ? 1 : 0;
    }, Qt::DirectConnection);
    ASSERT_TRUE(waitFor(store().load()));
    QObject::disconnect(watch);
    EXPECT_TRUE(store().isLoaded());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(offTheGuiThread.load(), 0);

    EXPECT_EQ(store().entry(QStringLiteral("a")), a);
    EXPECT_EQ(store().key(QStringLiteral("a")), ShareLinkKey::fromBytes(keyBytes(1)));
    EXPECT_EQ(store().entry(QStringLiteral("b")), b);
    EXPECT_EQ(store().key(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(store().entry(QStringLiteral("c")), std::nullopt);
    EXPECT_EQ(store().entry(QStringLiteral("unknown")), std::nullopt);
    EXPECT_EQ(store().entry(QStringLiteral("unknown")), std::nullopt);
    EXPECT_TRUE(waitFor(store().load()));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(writes + removals, 0);
}

TEST_F(CountedKeyStore, AFailedLoadIsTriedAgain)
{
    loadAnswer.reset();
    EXPECT_FALSE(waitFor(store().load()));
    EXPECT_FALSE(store().isLoaded());
    loadAnswer = QHash<QString, QByteArray>{{QStringLiteral("a"), R"({"name":"a.txt"})"}};
    EXPECT_TRUE(waitFor(store().load()));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(store().entry(QStringLiteral("a"))->name, QStringLiteral("a.txt"));
}

TEST_F(CountedKeyStore, ChangesReachTheTableAtOnce)
{
    ASSERT_TRUE(waitFor(store().load()));
    QSignalSpy changed(&store(), &ShareKeyStore::entriesChanged);
    const Entry saved{keyBytes(7), QStringLiteral("Notes.md"), std::nullopt};
    const QFuture<bool> written = store().save(saved, QStringLiteral("s1"));
    EXPECT_EQ(store().entry(QStringLiteral("s1")), saved);
    EXPECT_TRUE(waitFor(written));
    EXPECT_EQ(labels.value(QStringLiteral("s1")), QStringLiteral("Wrenfold share link s1"));

    EXPECT_TRUE(waitFor(store().remove(QStringLiteral("s1"))));
    EXPECT_EQ(store().entry(QStringLiteral("s1")), std::nullopt);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(CountedKeyStore, AWriteTheKeyringRefusesStillHoldsForTheRun)
{
    writesTaken = false;
    const Entry saved{keyBytes(7), QStringLiteral("Notes.md"), std::nullopt};
    EXPECT_FALSE(waitFor(store().save(saved, QStringLiteral("s1"))));
    EXPECT_EQ(store().entry(QStringLiteral("s1")), saved);
}

TEST_F(CountedKeyStore, ALoadKeepsWhatTheRunChangedMeanwhile)
{
    loadAnswer->insert(QStringLiteral("s1"), R"({"name":"old"})");
    const Entry saved{keyBytes(7), QStringLiteral("new"), std::nullopt};
    store().save(saved, QStringLiteral("s1"));
    loadAnswer->insert(QStringLiteral("s1"), R"({"name":"old"})");
    ASSERT_TRUE(waitFor(store().load()));
    EXPECT_EQ(store().entry(QStringLiteral("s1")), saved);
}

TEST_F(CountedKeyStore, SettingAPasswordBeforeTheLoadKeepsTheStoredKey)
{
    const Entry stored{keyBytes(3), QStringLiteral("Deck.key"), QStringLiteral("old")};
    loadAnswer->insert(QStringLiteral("s1"), encodeJson(stored));
    EXPECT_TRUE(waitFor(store().setPassword(QStringLiteral("new"), QStringLiteral("s1"), QStringLiteral("fallback"))));
    EXPECT_EQ(store().entry(QStringLiteral("s1")), (Entry{keyBytes(3), QStringLiteral("Deck.key"), QStringLiteral("new")}));
    EXPECT_EQ(JsonDecoder::standard().decode<Entry>(loadAnswer->value(QStringLiteral("s1")))->key, keyBytes(3));
    EXPECT_EQ(loads, 1);
}

TEST_F(CountedKeyStore, SettingAPasswordWithoutAReadableKeyringWritesNothing)
{
    loadAnswer.reset();
    EXPECT_FALSE(waitFor(store().setPassword(QStringLiteral("new"), QStringLiteral("s1"), QStringLiteral("fallback"))));
    EXPECT_EQ(writes, 0) << "an unread item is never written over";
    EXPECT_EQ(store().entry(QStringLiteral("s1")), (Entry{std::nullopt, QStringLiteral("fallback"), QStringLiteral("new")}));
}

TEST_F(CountedKeyStore, ReadersOnPoolThreadsNeverSeeATornEntry)
{
    ASSERT_TRUE(waitFor(store().load()));
    constexpr int kIds = 1000;
    const auto idOf = [](int i) { return QStringLiteral("id-%1").arg(i); };
    // Every field of an entry tells the round that wrote it.
    const auto entryOf = [](int round) {
        return Entry{keyBytes(char(round)), QStringLiteral("name-%1").arg(round), QStringLiteral("pw-%1").arg(round)};
    };
    std::atomic_bool stop = false;
    std::atomic_int torn = 0, reads = 0;
    QThreadPool readers;
    readers.setMaxThreadCount(8);
    for (int t = 0; t < 8; ++t)
        readers.start([&, t] {
            for (int i = t; reads.load() < 8 || !stop.load(); i = (i + 7) % kIds, ++reads) {
                const std::optional<Entry> found = store().entry(idOf(i));
                const std::optional<ShareLinkKey> key = store().key(idOf(i));
                if (!found)
                    continue;
                const int round = found->name.mid(5).toInt();
                if (*found != entryOf(round) || (key && key->toByteArray() != keyBytes(char(key->toByteArray().at(0)))))
                    ++torn;
            }
        });
    // The readers are all at work before the first write.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads.load() >= 8; }, 30000));
    for (int round = 1; round <= 3; ++round)
        for (int i = 0; i < kIds; ++i) {
            store().save(entryOf(round), idOf(i));
            if (i % 3 == round % 3)
                store().remove(idOf(i));
        }
    stop = true;
    readers.waitForDone();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    for (int i = 0; i < kIds; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store().entry(idOf(i)), i % 3 == 0 ? std::nullopt : std::optional(entryOf(3)));
    }
}

// ---- the log ----------------------------------------------------------------------------

TEST_F(KeyStoreTest, NoKeyReachesTheLog)
{
    platform::MemorySecretStore secrets;
    platform::SecretStore::setSharedForTesting(&secrets);
    test::LogCapture log;
    const auto key = ShareLinkKey::generate();
    ASSERT_TRUE(key);
    // An unreadable item and an unreadable keyring both log.
    secrets.write(kService, QStringLiteral("junk"), QStringLiteral("junk"), "junk").waitForFinished();
    EXPECT_TRUE(waitFor(store().save(Entry{key->toByteArray(), QStringLiteral("a"), QStringLiteral("pw-7c1e")}, QStringLiteral("s1"))));
    store().resetForTesting();
    EXPECT_TRUE(waitFor(store().load()));
    EXPECT_EQ(store().key(QStringLiteral("s1")), key);
    ASSERT_TRUE(ShareLinkCrypto::seal("abc", *key, QStringLiteral("meta")));
    secrets.setAvailable(false);
    store().resetForTesting();
    EXPECT_FALSE(waitFor(store().load()));
    platform::SecretStore::setSharedForTesting(nullptr);

    EXPECT_FALSE(log.lines().isEmpty()) << "the failures were logged";
    const QString forms[] = {key->text(), QString::fromLatin1(key->toByteArray().toBase64()), QString::fromLatin1(key->toByteArray().toHex()),
                             QString::fromLatin1(key->toByteArray()), QStringLiteral("pw-7c1e")};
    for (const QString &line : log.lines())
        for (const QString &form : forms)
            EXPECT_FALSE(line.contains(form)) << line.toStdString();
}

// ---- the real keyring -------------------------------------------------------------------

class KeyringKeyStore : public test::DesktopKeyring
{
protected:
    void SetUp() override
    {
        DesktopKeyring::SetUp();
        store().resetForTesting();
    }
    void TearDown() override
    {
        store().resetForTesting();
        DesktopKeyring::TearDown();
    }
    static QByteArray lookup(const QString &id)
    {
        return secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kService, QStringLiteral("account"), id}).out;
    }
    static void plant(const QString &id, const QByteArray &secret)
    {
        const auto stored = secretTool({QStringLiteral("store"), QStringLiteral("--label=Planted"), QStringLiteral("service"), kService,
                                        QStringLiteral("account"), id},
                                       secret);
        ASSERT_EQ(stored.exitCode, 0) << stored.err.constData();
    }
    /// The table emptied and read again from the keyring, as at a new launch.
    static void relaunch()
    {
        store().resetForTesting();
        ASSERT_TRUE(waitFor(store().load()));
    }
};

TEST_F(KeyringKeyStore, AnEntryOutlivesTheRun)
{
    const Entry saved{keyBytes(9), QStringLiteral("Report.pdf"), QStringLiteral("hunter2")};
    ASSERT_TRUE(waitFor(store().save(saved, QStringLiteral("sh_1"))));
    relaunch();
    EXPECT_EQ(store().entry(QStringLiteral("sh_1")), saved);
    EXPECT_EQ(store().key(QStringLiteral("sh_1")), ShareLinkKey::fromBytes(keyBytes(9)));

    const QJsonObject json = QJsonDocument::fromJson(lookup(QStringLiteral("sh_1"))).object();
    EXPECT_EQ(json.value(QStringLiteral("key")).toString(), QString::fromLatin1(keyBytes(9).toBase64()));
    EXPECT_EQ(json.value(QStringLiteral("name")).toString(), QStringLiteral("Report.pdf"));
    EXPECT_EQ(itemLabel(kService, QStringLiteral("sh_1")), QByteArray("Wrenfold share link sh_1"));

    ASSERT_TRUE(waitFor(store().save(saved, QStringLiteral("sh_1"))));
    EXPECT_EQ(itemCount(kService, QStringLiteral("sh_1")), 1) << "a second save replaces the item";
}

TEST_F(KeyringKeyStore, APasswordChangeKeepsTheKeyAndName)
{
    const Entry saved{keyBytes(9), QStringLiteral("Report.pdf"), std::nullopt};
    ASSERT_TRUE(waitFor(store().save(saved, QStringLiteral("sh_1"))));
    relaunch();
    ASSERT_TRUE(waitFor(store().setPassword(QStringLiteral("s3cret"), QStringLiteral("sh_1"), QStringLiteral("ignored"))));
    ASSERT_TRUE(waitFor(store().setPassword(QStringLiteral("fresh"), QStringLiteral("sh_2"), QStringLiteral("Fallback.zip"))));
    relaunch();
    EXPECT_EQ(store().entry(QStringLiteral("sh_1")), (Entry{keyBytes(9), QStringLiteral("Report.pdf"), QStringLiteral("s3cret")}));
    EXPECT_EQ(store().entry(QStringLiteral("sh_2")), (Entry{std::nullopt, QStringLiteral("Fallback.zip"), QStringLiteral("fresh")}));
    EXPECT_EQ(store().key(QStringLiteral("sh_2")), std::nullopt);
    EXPECT_FALSE(QJsonDocument::fromJson(lookup(QStringLiteral("sh_2"))).object().contains(QStringLiteral("key")));

    ASSERT_TRUE(waitFor(store().setPassword(std::nullopt, QStringLiteral("sh_1"), QStringLiteral("ignored"))));
    const QJsonObject json = QJsonDocument::fromJson(lookup(QStringLiteral("sh_1"))).object();
    EXPECT_FALSE(json.contains(QStringLiteral("password")));
    EXPECT_TRUE(json.contains(QStringLiteral("key")));
}

TEST_F(KeyringKeyStore, KeysOfTheWrongLengthLeaveTheEntryReadable)
{
    plant(QStringLiteral("short"), R"({"key":")" + keyBytes(1, 31).toBase64() + R"(","name":"short.txt"})");
    plant(QStringLiteral("long"), R"({"key":")" + keyBytes(1, 33).toBase64() + R"(","name":"long.txt","password":"pw"})");
    plant(QStringLiteral("junk"), "not an entry");
    plant(QStringLiteral("exact"), R"({"key":")" + keyBytes(1).toBase64() + R"(","name":"exact.txt"})");
    ASSERT_TRUE(waitFor(store().load()));
    EXPECT_EQ(store().entry(QStringLiteral("short"))->name, QStringLiteral("short.txt"));
    EXPECT_EQ(store().key(QStringLiteral("short")), std::nullopt);
    EXPECT_EQ(store().entry(QStringLiteral("long"))->password, QStringLiteral("pw"));
    EXPECT_EQ(store().key(QStringLiteral("long")), std::nullopt);
    EXPECT_EQ(store().entry(QStringLiteral("junk")), std::nullopt);
    EXPECT_EQ(store().key(QStringLiteral("exact")), ShareLinkKey::fromBytes(keyBytes(1)));
}

TEST_F(KeyringKeyStore, RemovingLeavesNoItem)
{
    ASSERT_TRUE(waitFor(store().save(Entry{keyBytes(9), QStringLiteral("a"), std::nullopt}, QStringLiteral("sh_1"))));
    relaunch();
    EXPECT_TRUE(waitFor(store().remove(QStringLiteral("sh_1"))));
    EXPECT_EQ(itemCount(kService, QStringLiteral("sh_1")), 0);
    EXPECT_EQ(store().entry(QStringLiteral("sh_1")), std::nullopt);
    relaunch();
    EXPECT_EQ(store().entry(QStringLiteral("sh_1")), std::nullopt);
}

// Every file under the home, read whole: none holds the key in any form.
QStringList filesHolding(const QList<QByteArray> &forms)
{
    QStringList holding;
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray contents = file.readAll();
        for (const QByteArray &form : forms)
            if (contents.contains(form))
                holding.append(file.fileName());
    }
    return holding;
}

TEST(ShareKeyStoreWithoutKeyring, TheEntryLastsForTheRunAndNothingLandsOnDisk)
{
    test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no private message bus could be started";
    test::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    store().resetForTesting();
    const auto key = ShareLinkKey::generate();
    ASSERT_TRUE(key);
    const Entry saved{key->toByteArray(), QStringLiteral("a.txt"), std::nullopt};
    EXPECT_FALSE(waitFor(store().save(saved, QStringLiteral("sh_1"))));
    EXPECT_EQ(store().entry(QStringLiteral("sh_1")), saved);
    EXPECT_EQ(store().key(QStringLiteral("sh_1")), key);
    EXPECT_FALSE(waitFor(store().load()));
    EXPECT_EQ(store().entry(QStringLiteral("sh_1")), saved) << "a failed load forgets nothing of the run";

    platform::DefaultsStore::shared().flush();
    EXPECT_EQ(filesHolding({key->toByteArray(), key->toByteArray().toBase64(), key->text().toLatin1()}), QStringList());
    store().resetForTesting();
}

} // namespace
} // namespace wf
