#include "platform/DefaultsStore.h"

#include "platform/AlertService.h"
#include "support/FileReplacementCounter.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace wf::platform;
using Type = DefaultsStore::Type;

namespace {

// Which typed getters answer for a stored value: exactly the one of its own type.
std::vector<Type> answeringTypes(const DefaultsStore &store, const QString &key)
{
    std::vector<Type> types;
    if (store.boolValue(key)) types.push_back(Type::Bool);
    if (store.intValue(key)) types.push_back(Type::Int);
    if (store.doubleValue(key)) types.push_back(Type::Double);
    if (store.stringValue(key)) types.push_back(Type::String);
    if (store.dataValue(key)) types.push_back(Type::Data);
    if (store.dateValue(key)) types.push_back(Type::Date);
    if (store.arrayValue(key)) types.push_back(Type::Array);
    if (store.dictionaryValue(key)) types.push_back(Type::Dictionary);
    return types;
}

struct TypedCase {
    const char *name;
    QVariant value;
    Type type;
};

std::vector<TypedCase> typedCases()
{
    return {
        {"bool", QVariant(true), Type::Bool},
        {"int from int", QVariant(1), Type::Int},
        {"int 64-bit", QVariant::fromValue<qlonglong>(Q_INT64_C(9007199254740993)), Type::Int},
        {"double 2.0", QVariant(2.0), Type::Double},
        {"string \"true\"", QVariant(QStringLiteral("true")), Type::String},
        {"data", QVariant(QByteArray("\x00\x01\xff", 3)), Type::Data},
        {"date", QVariant(QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789), Qt::UTC)), Type::Date},
        {"array", QVariant(QVariantList{1, QStringLiteral("a"), true}), Type::Array},
        {"string list is an array", QVariant(QStringList{QStringLiteral("a")}), Type::Array},
        {"dictionary", QVariant(QVariantMap{{QStringLiteral("k"), QVariantList{2.5}}}), Type::Dictionary},
    };
}

} // namespace

TEST(DefaultsStore, TypesAreKeptApart)
{
    MemoryDefaultsStore store;
    for (const TypedCase &c : typedCases()) {
        const QString key = QStringLiteral("Wrenfold.test.") + QLatin1String(c.name);
        ASSERT_TRUE(store.set(key, c.value)) << c.name;
        EXPECT_EQ(answeringTypes(store, key), std::vector<Type>{c.type}) << c.name;
    }
    EXPECT_EQ(store.intValue(QStringLiteral("Wrenfold.test.int 64-bit")), Q_INT64_C(9007199254740993));
    EXPECT_TRUE(answeringTypes(store, QStringLiteral("Wrenfold.absent")).empty());
}

TEST(DefaultsStore, RefusesValuesOfNoStorableType)
{
    MemoryDefaultsStore store;
    QSignalSpy spy(&store, &DefaultsStore::valueChanged);
    const QVariant refused[] = {
        QVariant(QUrl(QStringLiteral("file:///x"))),
        QVariant(std::nan("")),
        QVariant(INFINITY),
        QVariant(QDateTime()),
        QVariant(QVariantList{QVariant(QUrl())}),
        QVariant(),
    };
    for (const QVariant &v : refused)
        EXPECT_FALSE(store.set(QStringLiteral("k"), v)) << v.typeName();
    EXPECT_FALSE(store.contains(QStringLiteral("k")));
    EXPECT_EQ(spy.count(), 0);
}

TEST(DefaultsStore, AnnouncesOnlyRealChangesPerKey)
{
    MemoryDefaultsStore store;
    QSignalSpy spy(&store, &DefaultsStore::valueChanged);
    store.setBool(QStringLiteral("a"), true);
    store.setBool(QStringLiteral("a"), true);           // same value: nothing
    store.setInt(QStringLiteral("a"), 1);                // same "truthiness", other type: a change
    store.setString(QStringLiteral("b"), QStringLiteral("x"));
    store.remove(QStringLiteral("missing"));             // nothing there: nothing
    store.remove(QStringLiteral("b"));
    QStringList keys;
    for (const auto &args : spy)
        keys << args.at(0).toString();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}));
}

TEST(DefaultsStore, FileRoundTripKeepsEveryType)
{
    wf::test::TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    {
        FileDefaultsStore store(path);
        for (const TypedCase &c : typedCases())
            ASSERT_TRUE(store.set(QLatin1String(c.name), c.value));
    }
    FileDefaultsStore reread(path);
    MemoryDefaultsStore expected;
    for (const TypedCase &c : typedCases()) {
        expected.set(QLatin1String(c.name), c.value);
        EXPECT_EQ(reread.typeOf(QLatin1String(c.name)), c.type) << c.name;
        EXPECT_EQ(reread.value(QLatin1String(c.name)), expected.value(QLatin1String(c.name))) << c.name;
    }
    // Only our file and its lock: the write went through a temporary file and a rename.
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

TEST(DefaultsStore, TwoWritersOfOneFileKeepEachOthersKeys)
{
    wf::test::TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    FileDefaultsStore app(path);
    FileDefaultsStore agent(path); // stands for the background agent's process
    app.setBool(QStringLiteral("Wrenfold.fromApp"), true);
    ASSERT_TRUE(app.flush());
    agent.setInt(QStringLiteral("Wrenfold.fromAgent"), 7);
    ASSERT_TRUE(agent.flush());
    app.setString(QStringLiteral("Wrenfold.again"), QStringLiteral("x"));
    ASSERT_TRUE(app.flush());

    FileDefaultsStore reread(path);
    EXPECT_EQ(reread.boolValue(QStringLiteral("Wrenfold.fromApp")), true);
    EXPECT_EQ(reread.intValue(QStringLiteral("Wrenfold.fromAgent")), 7);
    EXPECT_EQ(reread.stringValue(QStringLiteral("Wrenfold.again")), QStringLiteral("x"));
    // The app learns the agent's key, from merging its own write or from watching the file.
    EXPECT_TRUE(wf::test::waitUntil([&] { return app.intValue(QStringLiteral("Wrenfold.fromAgent")) == 7; }));
}

TEST(DefaultsStore, ChangesByAnotherProcessAreNoticedAndAnnounced)
{
    wf::test::TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    FileDefaultsStore mine(path);
    mine.setBool(QStringLiteral("Wrenfold.kept"), true);
    mine.setInt(QStringLiteral("Wrenfold.dropped"), 1);
    ASSERT_TRUE(mine.flush());
    QSignalSpy spy(&mine, &DefaultsStore::valueChanged);

    // Another process rewrites the file: a new key, one removed, one unchanged.
    const QByteArray other = R"({"version":1,"values":{
        "Wrenfold.kept":{"bool":true},
        "Wrenfold.added":{"string":"hello"}}})";
    const QString staged = path + QStringLiteral(".other");
    {
        QFile f(staged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(other);
    }
    ASSERT_EQ(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()), 0);

    ASSERT_TRUE(wf::test::waitUntil([&] { return mine.stringValue(QStringLiteral("Wrenfold.added")).has_value(); }));
    EXPECT_FALSE(mine.contains(QStringLiteral("Wrenfold.dropped")));
    QStringList keys;
    for (const auto &args : spy)
        keys << args.at(0).toString();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Wrenfold.added"), QStringLiteral("Wrenfold.dropped")}));
}

TEST(DefaultsStore, AnUnreadableFileIsKeptBeforeAnythingNewIsWritten)
{
    wf::test::TempTree tree;
    const QByteArray garbage("{not json at all \xff");
    const QString path = tree.file(QStringLiteral("defaults.json"), garbage);
    FileDefaultsStore store(path);
    EXPECT_TRUE(store.keys().isEmpty());
    store.setBool(QStringLiteral("Wrenfold.x"), true);
    ASSERT_TRUE(store.flush());

    QFile kept(path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_EQ(FileDefaultsStore(path).boolValue(QStringLiteral("Wrenfold.x")), true);
}

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files of `folder` whose names start with "defaults.json.unreadable", sorted.
QStringList keptCopies(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("defaults.json.unreadable*")}, QDir::Files, QDir::Name);
}

// Every alert the stores show, answered at once.
class AlertRecorder
{
public:
    AlertRecorder()
    {
        // Alerts an earlier store queued arrive before this one starts recording.
        QCoreApplication::processEvents();
        AlertService::shared().clearShown();
        AlertService::shared().setTestAnswerer([](const Alert &) { return 0; });
    }
    ~AlertRecorder()
    {
        AlertService::shared().setTestAnswerer({});
        AlertService::shared().clearShown();
    }
    // The titles shown so far, after the queued alerts of the store's thread have arrived.
    QStringList titles() const
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QStringList titles;
        for (const Alert &alert : AlertService::shared().shownAlerts())
            titles << alert.title;
        return titles;
    }
};

} // namespace

// A file this version does not write (a newer version's, or a flat object of someone's own)
// is kept byte for byte before the first write, once; a newer version's file is never written
// over, and the older store works from memory for the run.
TEST(DefaultsStore, AFileInAnotherLayoutIsKeptOnceAndANewerOneIsNeverWrittenOver)
{
    QByteArray flat("{");
    for (int i = 0; flat.size() < 1024 * 1024; ++i)
        flat += QByteArray("\"Wrenfold.person.") + QByteArray::number(i) + "\":\"" + QByteArray(40, char('a' + i % 26)) + "\",";
    flat.back() = '}';

    struct Case {
        const char *name;
        QByteArray original;
        bool newer;
        QByteArray keptBefore; // a copy from earlier, kept as it is; the new one takes the next number
    };
    const Case cases[] = {
        {"newer layout", R"({"version":2,"settings":{"Wrenfold.settings.showHiddenFiles":true,"dock":"left"}})", true, {}},
        {"flat object of 1 MB", flat, false, {}},
        {"flat object beside an earlier copy", R"({"Wrenfold.a":"b"})", false, "an earlier copy"},
        {"values that are no object", R"({"version":1,"values":[1,2]})", false, {}},
        {"a version that is no number", R"({"version":"1","values":{}})", false, {}},
        {"newer version of our own layout", R"({"version":3,"values":{"Wrenfold.x":{"bool":false}}})", true, {}},
    };
    ASSERT_EQ(qstrlen(cases[0].original.constData()), 81u);
    ASSERT_GE(cases[1].original.size(), 1024 * 1024);
    ASSERT_TRUE(QJsonDocument::fromJson(cases[1].original).isObject());

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wf::test::TempTree tree;
        const QString path = tree.file(QStringLiteral("defaults.json"), c.original);
        const QString folder = tree.path();
        if (!c.keptBefore.isEmpty())
            tree.file(QStringLiteral("defaults.json.unreadable"), c.keptBefore);
        const QString copy = path + (c.keptBefore.isEmpty() ? QStringLiteral(".unreadable") : QStringLiteral(".unreadable.2"));
        const qsizetype copiesBefore = keptCopies(folder).size();

        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE(launch);
            AlertRecorder alerts;
            wf::test::LogCapture log("com.fenwickery.wrenfold.platform");
            {
                FileDefaultsStore store(path);
                store.setBool(QStringLiteral("Wrenfold.x"), true);
                // Saved, or not saved and said so: never written over.
                EXPECT_EQ(store.flush(), !c.newer);
                store.setInt(QStringLiteral("Wrenfold.y"), launch);
                EXPECT_EQ(store.flush(), !c.newer);
                EXPECT_EQ(store.boolValue(QStringLiteral("Wrenfold.x")), true) << "the run's changes are kept in memory";
                EXPECT_EQ(store.intValue(QStringLiteral("Wrenfold.y")), launch);
            }
            EXPECT_EQ(contentsOf(copy), c.original) << "the original is kept byte for byte";
            EXPECT_EQ(keptCopies(folder).size(), copiesBefore + 1) << "kept once, at the first launch only";
            if (!c.keptBefore.isEmpty()) {
                EXPECT_EQ(contentsOf(path + QStringLiteral(".unreadable")), c.keptBefore);
            }
            EXPECT_FALSE(QFileInfo(copy).permissions().testAnyFlags(QFile::ReadOther | QFile::ReadGroup)) << "as private as the settings";

            const int told = log.count("settings file");
            if (c.newer) {
                EXPECT_EQ(contentsOf(path), c.original) << "a newer version's file is never written over";
                // Each run says once that it works from memory.
                EXPECT_EQ(told, 1) << log.lines().join(u'\n').toStdString();
                EXPECT_EQ(alerts.titles(), QStringList{QStringLiteral("Settings changes won’t be saved")});
            } else {
                const QJsonObject written = QJsonDocument::fromJson(contentsOf(path)).object();
                EXPECT_EQ(written.value(QStringLiteral("version")).toInt(), 1);
                FileDefaultsStore again(path);
                EXPECT_EQ(again.boolValue(QStringLiteral("Wrenfold.x")), true);
                EXPECT_EQ(again.intValue(QStringLiteral("Wrenfold.y")), launch);
                // Told at the launch that kept the copy; the file is ours afterwards.
                EXPECT_EQ(told, launch == 1 ? 1 : 0) << log.lines().join(u'\n').toStdString();
                EXPECT_EQ(alerts.titles(), launch == 1 ? QStringList{QStringLiteral("Your settings file couldn’t be read")}
                                                       : QStringList{});
            }
        }
    }
}

TEST(DefaultsStore, EntriesOfUnknownFormSurviveOtherWrites)
{
    wf::test::TempTree tree;
    const QString path = tree.file(QStringLiteral("defaults.json"),
        R"({"version":1,"values":{"Wrenfold.future":{"color":"#fff"},"Wrenfold.n":{"int":"nope"}}})");
    FileDefaultsStore store(path);
    EXPECT_FALSE(store.contains(QStringLiteral("Wrenfold.future")));
    EXPECT_FALSE(store.contains(QStringLiteral("Wrenfold.n")));
    store.setBool(QStringLiteral("Wrenfold.other"), false);
    ASSERT_TRUE(store.flush());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\"color\": \"#fff\"")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\"nope\"")) << bytes.constData();
}

TEST(DefaultsStore, SharedStoreCanBeReplacedByATestStore)
{
    MemoryDefaultsStore memory;
    DefaultsStore::setShared(&memory);
    DefaultsStore::shared().setBool(QStringLiteral("Wrenfold.t"), true);
    EXPECT_EQ(memory.boolValue(QStringLiteral("Wrenfold.t")), true);
    DefaultsStore::setShared(nullptr);
    EXPECT_NE(&DefaultsStore::shared(), &memory);
    EXPECT_FALSE(DefaultsStore::shared().contains(QStringLiteral("Wrenfold.t")));
}

TEST(DefaultsStore, ABurstOfChangesIsWrittenInAFewCoalescedWrites)
{
    wf::test::TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    FileDefaultsStore store(path);
    wf::test::FileReplacementCounter writes(tree.path(), QStringLiteral("defaults.json"));
    QVariantMap visits;
    for (int i = 0; i < 300; ++i) {
        visits.insert(QStringLiteral("/data/folder-%1").arg(i % 60), QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC));
        store.set(QStringLiteral("Wrenfold.recentFolders.v1"), visits);
        store.setInt(QStringLiteral("Wrenfold.count"), i);
    }
    ASSERT_TRUE(store.flush());
    EXPECT_GE(writes.count(), 1);
    EXPECT_LE(writes.count(), 3) << "one write at once, the rest coalesced";

    const FileDefaultsStore reread(path);
    EXPECT_EQ(reread.intValue(QStringLiteral("Wrenfold.count")), 299);
    EXPECT_EQ(reread.dictionaryValue(QStringLiteral("Wrenfold.recentFolders.v1")), visits);
}

TEST(DefaultsStore, AFlushOfSomeKeysWritesThemAloneAtOnce)
{
    wf::test::TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    // Writes held back until flush(): only a flush of keys writes before then.
    FileDefaultsStore store(path, nullptr, std::chrono::minutes(10));
    store.setString(QStringLiteral("Wrenfold.first"), QStringLiteral("a"));
    ASSERT_TRUE(store.flush());
    const auto appending = [](const QString &record) {
        return [record](const QVariant &current) { return QVariant(current.toStringList() << record); };
    };

    store.setString(QStringLiteral("Wrenfold.batched"), QStringLiteral("b"));
    QFuture<bool> batchedUpdate = store.update(QStringLiteral("Wrenfold.batchedList"), appending(QStringLiteral("x")));
    store.setString(QStringLiteral("Wrenfold.asked"), QStringLiteral("c"));
    QFuture<bool> askedUpdate = store.update(QStringLiteral("Wrenfold.askedList"), appending(QStringLiteral("y")));
    {
        // Another process adds to the asked list meanwhile: the flush applies the change on top.
        FileDefaultsStore other(path);
        other.set(QStringLiteral("Wrenfold.askedList"), QStringList{QStringLiteral("theirs")});
    }
    wf::test::FileReplacementCounter writes(tree.path(), QStringLiteral("defaults.json"));
    EXPECT_TRUE(store.flushKeys({QStringLiteral("Wrenfold.asked"), QStringLiteral("Wrenfold.askedList"),
                                 QStringLiteral("Wrenfold.nothingPending")}));
    EXPECT_EQ(writes.count(), 1) << "the keys asked for, in one write";
    {
        const FileDefaultsStore reread(path);
        EXPECT_EQ(reread.stringValue(QStringLiteral("Wrenfold.asked")), QStringLiteral("c"));
        EXPECT_EQ(reread.arrayValue(QStringLiteral("Wrenfold.askedList")),
                  (QVariantList{QStringLiteral("theirs"), QStringLiteral("y")}));
        EXPECT_EQ(reread.stringValue(QStringLiteral("Wrenfold.first")), QStringLiteral("a"));
        EXPECT_FALSE(reread.contains(QStringLiteral("Wrenfold.batched"))) << "other keys wait for their batch";
        EXPECT_FALSE(reread.contains(QStringLiteral("Wrenfold.batchedList")));
    }
    ASSERT_TRUE(wf::test::waitUntil([&] { return askedUpdate.isFinished(); }));
    EXPECT_TRUE(askedUpdate.result());
    EXPECT_FALSE(batchedUpdate.isFinished()) << "answered by the write that carries it";
    // This process comes to hold what the disk holds for the key it flushed.
    EXPECT_TRUE(wf::test::waitUntil([&] { return store.arrayValue(QStringLiteral("Wrenfold.askedList"))->size() == 2; }));
    EXPECT_TRUE(store.flushKeys({QStringLiteral("Wrenfold.asked")})) << "nothing left to write";
    EXPECT_EQ(writes.count(), 1);

    ASSERT_TRUE(store.flush());
    ASSERT_TRUE(wf::test::waitUntil([&] { return batchedUpdate.isFinished(); }));
    EXPECT_TRUE(batchedUpdate.result());
    const FileDefaultsStore reread(path);
    EXPECT_EQ(reread.stringValue(QStringLiteral("Wrenfold.batched")), QStringLiteral("b"));
    EXPECT_EQ(reread.arrayValue(QStringLiteral("Wrenfold.batchedList")), QVariantList{QStringLiteral("x")});
    EXPECT_EQ(reread.arrayValue(QStringLiteral("Wrenfold.askedList")), (QVariantList{QStringLiteral("theirs"), QStringLiteral("y")}))
        << "applied once, not again by the batch";
}

TEST(DefaultsStore, ChangingAValueNeverWaitsForTheFile)
{
    wf::test::TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    FileDefaultsStore store(path);
    // The other process holds the lock file, as during its own long write.
    const int lockFd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);

    std::future<void> setting = std::async(std::launch::async, [&] {
        for (int i = 0; i < 50; ++i)
            store.setInt(QStringLiteral("Wrenfold.n"), i);
    });
    const bool returned = setting.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "set() waited for the lock file";
    EXPECT_EQ(store.intValue(QStringLiteral("Wrenfold.n")), 49);
    EXPECT_FALSE(QFile::exists(path));

    ::close(lockFd);
    setting.wait();
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(FileDefaultsStore(path).intValue(QStringLiteral("Wrenfold.n")), 49);
}

TEST(DefaultsStore, AFailedWriteIsRetriedAndNotReportedAsDone)
{
    wf::test::TempTree tree;
    // The configuration folder is gone: every write fails until it is back.
    const QString path = tree(QStringLiteral("config/defaults.json"));
    FileDefaultsStore store(path);
    store.setString(QStringLiteral("Wrenfold.kept"), QStringLiteral("yes"));
    EXPECT_FALSE(store.flushKeys({QStringLiteral("Wrenfold.kept")}));
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(store.stringValue(QStringLiteral("Wrenfold.kept")), QStringLiteral("yes")) << "still held in memory";

    tree.dir(QStringLiteral("config"));
    // Retried on its own, without another change or flush.
    ASSERT_TRUE(wf::test::waitUntil([&] { return QFile::exists(path); }, 10000));
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(FileDefaultsStore(path).stringValue(QStringLiteral("Wrenfold.kept")), QStringLiteral("yes"));
}

TEST(DefaultsStore, AChangeNotYetWrittenWinsOverAnotherProcesssWrite)
{
    wf::test::TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    // Writes held back until flush(), so the order of events is the test's.
    FileDefaultsStore mine(path, nullptr, std::chrono::minutes(10));
    mine.setString(QStringLiteral("Wrenfold.first"), QStringLiteral("a"));
    ASSERT_TRUE(mine.flush());
    mine.setString(QStringLiteral("Wrenfold.both"), QStringLiteral("mine"));

    {
        FileDefaultsStore other(path);
        other.setString(QStringLiteral("Wrenfold.both"), QStringLiteral("theirs"));
        other.setString(QStringLiteral("Wrenfold.theirs"), QStringLiteral("t"));
        other.remove(QStringLiteral("Wrenfold.first"));
    }
    QSignalSpy spy(&mine, &DefaultsStore::valueChanged);
    mine.reload();
    EXPECT_EQ(mine.stringValue(QStringLiteral("Wrenfold.theirs")), QStringLiteral("t"));
    EXPECT_FALSE(mine.contains(QStringLiteral("Wrenfold.first")));
    EXPECT_EQ(mine.stringValue(QStringLiteral("Wrenfold.both")), QStringLiteral("mine"));
    QStringList keys;
    for (const auto &args : spy)
        keys << args.at(0).toString();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Wrenfold.first"), QStringLiteral("Wrenfold.theirs")}));

    ASSERT_TRUE(mine.flush());
    const FileDefaultsStore reread(path);
    EXPECT_EQ(reread.stringValue(QStringLiteral("Wrenfold.both")), QStringLiteral("mine"));
    EXPECT_EQ(reread.stringValue(QStringLiteral("Wrenfold.theirs")), QStringLiteral("t"));
    EXPECT_FALSE(reread.contains(QStringLiteral("Wrenfold.first")));
}
