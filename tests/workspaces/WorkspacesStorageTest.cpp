// Keeping saved workspaces safe: the stored text as outside tools read it, damaged and newer
// values, a save cut short by a kill, and the list operations with their one signal per change.

#include "workspaces/WorkspaceName.h"
#include "workspaces/WorkspacesService.h"

#include "platform/DefaultsStore.h"
#include "support/ChildTest.h"
#include "support/TestSupport.h"
#include "ui/IslandNoticeService.h"
#include "WorkspacesFixture.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace wf;
using test::WorkspacesStore;
using Workspace = WorkspacesService::Workspace;

namespace {

// Drives the shared WorkspacesService over a settings file and judges the result from outside:
// through jq, through a second store opened on the same path, or after a child process was killed
// or ran beside another. Most bodies set or load a list, act, and then compare ids, stored text,
// signals and notices. The tests with a DISABLED_ prefix are the bodies of those children; a
// parent test starts them by name and passes file, action and id through the environment. The
// merge and name tables at the end call plain functions and need no store.
const QString kKey = QString::fromLatin1(WorkspacesService::kDefaultsKey);
// First slot for values that could not be read. Later slots append a number to this key, starting
// with ".2".
const QString kAside = QString::fromLatin1(WorkspacesService::kUnreadableKey);

QStringList idsOf(const QList<Workspace> &list)
{
    QStringList ids;
    for (const Workspace &w : list)
        ids << w.id;
    return ids;
}

/// Collects what the workspaces log category says while it lives.
class LogCapture
{
public:
    // The message handler is process-wide and a plain function pointer that cannot carry an
    // object, so the lines live in a static list. Clearing it here starts each capture empty, and
    // it also means two captures must not overlap: the second would wipe the lines of the first.
    LogCapture() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Nothing is passed on to the previous handler, so while a capture lives, messages of other
    // categories are dropped instead of printed.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // The category may be null, so it is tested before the view is built. Matching the end of
        // the name lets any prefix stand before "workspaces".
        if (context.category && QByteArrayView(context.category).endsWith("workspaces"))
            s_lines << message;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

/// This process's environment for a child test working on the settings file `path`, with the
/// action and id it is given.
QProcessEnvironment childEnvironment(const QString &path, const QString &action = {}, const QString &id = {})
{
    // Starting from the system environment keeps what the child needs to run at all, such as its
    // search paths. An action or id that was not given is inserted as empty text, which the child
    // reads back as an empty string.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WF_WORKSPACES_FILE"), path);
    environment.insert(QStringLiteral("WF_WORKSPACES_ACTION"), action);
    environment.insert(QStringLiteral("WF_WORKSPACES_ID"), id);
    return environment;
}

} // namespace

TEST_F(WorkspacesStore, StoredTextReadsWithJqWithoutNullsAndWithUpperCaseIds)
{
    Workspace bare = plain(WorkspacesService::newID());
    Workspace odd = plain(WorkspacesService::newID());
    // JSON has no way to write NaN or infinity. This record and `infinite` below check that such a
    // width leaves its key out, rather than becoming null or spoiling the document.
    odd.previewWidth = std::nan("");
    odd.savedAt = QDateTime(); // invalid
    constexpr qint64 kStamp = 789'012'345;
    // Stored times count seconds from a later epoch than Unix time, and 978307200 is the distance
    // between the two. The stamp 789012345 therefore stands for Unix second 1767319545, and the
    // file must hold the smaller number.
    odd.lastUsed = QDateTime::fromSecsSinceEpoch(978'307'200 + kStamp, Qt::UTC);
    Workspace infinite = plain(WorkspacesService::newID());
    infinite.previewWidth = INFINITY;
    auto &service = WorkspacesService::shared();
    service.setWorkspaces({bare, odd, infinite});
    service.save();

    // jq sorts the keys, so the order in the file does not matter. What counts is that unset
    // optional fields such as savedAt, lastUsed and hiddenServers do not appear at all.
    EXPECT_EQ(jq(QStringLiteral(".[0] | keys")), R"(["activeIndex","autoSync","color","id","name","symbol","urls"])");
    // `..` visits values at every depth, so a null nested inside a record would be counted too.
    EXPECT_EQ(jq(QStringLiteral("[.. | select(. == null)] | length")), "0");
    EXPECT_EQ(jq(QStringLiteral("[.[] | has(\"previewWidth\")]")), "[false,false,false]");
    EXPECT_EQ(jq(QStringLiteral(".[1] | has(\"savedAt\")")), "false");
    const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // The ids come back as one quoted JSON string, which is unquoted and split at the blanks. If
    // jq printed nothing, the split would still give one empty entry, and that fails the pattern
    // instead of skipping the loop.
    for (const QByteArray &id : jq(QStringLiteral("[.[].id] | join(\" \")")).replace('"', "").split(' '))
        EXPECT_TRUE(upperUuid.match(QString::fromLatin1(id)).hasMatch()) << id.constData();

    const QByteArray seconds = jq(QStringLiteral(".[1].lastUsed"));
    EXPECT_EQ(seconds, QByteArray::number(kStamp));
    // The shell repeats the conversion without any Qt code: it adds the epoch distance to the
    // stored number and formats the sum in UTC. Reader and writer sharing the same mistake would
    // not pass this.
    const test::ProcessResult date = test::run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                                      QStringLiteral("date -u -d @$((978307200+%1)) +%FT%TZ").arg(QString::fromLatin1(seconds))});
    EXPECT_EQ(date.out.trimmed(), odd.lastUsed->toString(Qt::ISODate).toLatin1());
}

TEST_F(WorkspacesStore, DamagedValuesLoseNothingAndSayOnceWhatHappened)
{
    const QByteArray good = R"({"id":"A","name":"a","urls":["file:///a"]})";
    const QByteArray good2 = R"({"id":"C","name":"c","urls":[]})";
    struct Case {
        const char *name;
        QVariant stored;
        std::optional<QVariant> earlierAside; ///< under ".unreadable" before the load
        QStringList ids;                      ///< the list as loaded
        const char *asideKey;                 ///< where the stored value is kept after one save; "" for nowhere
        const char *title;                    ///< the notice; "" for none
    };
    const QString some = QStringLiteral("Some saved workspaces couldn’t be read");
    const QString none = QStringLiteral("Saved workspaces couldn’t be read");
    // The middle record has no urls and cannot be read, while its neighbours can. The loaded list
    // must be A and C, and the whole original text, B included, must be set aside.
    const QByteArray lacksUrls = "[" + good + R"(,{"id":"B","name":"b"},)" + good2 + "]";
    // The same damaged text is tried against three states of the first slot. Empty, it takes the
    // copy; holding the different value "older", it stays as it is and the copy goes to ".2";
    // holding the identical bytes, it is reused and no second slot is filled.
    const Case cases[] = {
        {"one object without urls among three", lacksUrls, {}, {"A", "C"}, WorkspacesService::kUnreadableKey, "some"},
        {"bad JSON", QByteArray("[{\"id\":"), {}, {}, WorkspacesService::kUnreadableKey, "none"},
        {"an object at top level", good, {}, {}, WorkspacesService::kUnreadableKey, "none"},
        {"a string value", QString::fromLatin1(lacksUrls), {}, {}, WorkspacesService::kUnreadableKey, "none"},
        {"an earlier different copy", lacksUrls, QVariant(QByteArray("older")), {"A", "C"},
         "Wrenfold.workspaces.unreadable.2", "some"},
        {"the same copy kept before", lacksUrls, QVariant(lacksUrls), {"A", "C"}, WorkspacesService::kUnreadableKey, "some"},
        {"readable", "[" + good + "]", {}, {"A"}, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one store, so keys left by the case before would look like earlier
        // copies and change which slot is used.
        for (const QString &key : m_store->keys())
            m_store->remove(key);
        m_store->set(kKey, c.stored);
        if (c.earlierAside)
            m_store->set(kAside, *c.earlierAside);
        IslandNoticeService::shared().dismissNotice();
        // The notice appears once per run of the process. Without this reset the second damaged
        // case would load silently and fail on the missing notice.
        WorkspacesService::resetNoticeForTesting();
        LogCapture log;
        auto &service = WorkspacesService::shared();
        service.load();
        EXPECT_EQ(idsOf(service.workspaces()), c.ids);
        EXPECT_EQ(m_store->value(kKey), c.stored) << "loading writes nothing";

        service.save();
        m_store->flush();
        // A second store reads the path afresh, so the checks see what reached the file and not
        // what `m_store` holds in memory. That is why the flush has to come before it.
        platform::FileDefaultsStore reread(m_path);
        if (*c.asideKey) {
            EXPECT_EQ(reread.value(QLatin1StringView(c.asideKey)), c.stored);
            // The load and the save together may log one line. A message from both steps would
            // make this two.
            EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
            const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->title, std::string_view(c.title) == "some" ? some : none);
            EXPECT_EQ(notice->subtitle, QStringLiteral("They’re kept aside unchanged. The others are ready to use."));
            EXPECT_EQ(notice->tone, IslandNoticeService::Tone::warning);
        } else {
            EXPECT_FALSE(reread.contains(kAside));
            EXPECT_TRUE(log.lines().isEmpty());
            EXPECT_FALSE(IslandNoticeService::shared().notice());
        }
        if (c.earlierAside) {
            EXPECT_EQ(reread.value(kAside), *c.earlierAside) << "an earlier copy stays";
        }
        EXPECT_EQ(WorkspacesService::decode(reread.dataValue(kKey).value_or(QByteArray())).value_or(QList<Workspace>()).size(),
                  c.ids.size());

        // A second save keeps nothing aside again.
        const QStringList keys = reread.keys();
        // The main key now holds readable text, so there is nothing left to set aside. If the
        // service still remembered the old damage, another numbered slot would show up among the
        // keys.
        service.save();
        m_store->flush();
        EXPECT_EQ(platform::FileDefaultsStore(m_path).keys(), keys);
    }
}

TEST_F(WorkspacesStore, FullSetAsideSlotsMakeRoomByTheOldest)
{
    const QString second = kAside + QStringLiteral(".2");
    m_store->setData(kAside, "one");
    // Fills the remaining slots with their own numbers, so that a shifted value tells where it
    // came from.
    for (int n = 2; n <= WorkspacesService::kUnreadableSlots; ++n)
        m_store->setData(kAside + QLatin1Char('.') + QString::number(n), QByteArray::number(n));
    m_store->setData(kKey, "not json");
    auto &service = WorkspacesService::shared();
    service.load();
    service.save();
    // With five slots the contents go from one, 2, 3, 4, 5 to 2, 3, 4, 5, "not json": the oldest
    // falls out, the others move down by one and the new value takes the last place. The ".5"
    // below is written out, so it has to follow a change of kUnreadableSlots.
    EXPECT_EQ(m_store->dataValue(kAside), QByteArray("2"));
    EXPECT_EQ(m_store->dataValue(second), QByteArray("3"));
    EXPECT_EQ(m_store->dataValue(kAside + QStringLiteral(".5")), QByteArray("not json"));
}

TEST_F(WorkspacesStore, NoticeComesOncePerRun)
{
    // A list whose one entry is a number and not an object is enough to count as damage. The
    // second load meets the same damage, because loading does not rewrite the key.
    m_store->setData(kKey, "[1]");
    auto &service = WorkspacesService::shared();
    service.load();
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    IslandNoticeService::shared().dismissNotice();
    service.load();
    EXPECT_FALSE(IslandNoticeService::shared().notice());
}

TEST_F(WorkspacesStore, NewerKeysColoursAndSymbolsAreWrittenBackUntilThePersonPicks)
{
    m_store->setData(kKey, R"([{"id":"N","name":"newer","urls":[],"badge":"x","color":"yellow","symbol":"rocket",)"
                           R"("layers":{"a":[1,2]}}])");
    auto &service = WorkspacesService::shared();
    service.load();
    ASSERT_EQ(service.workspaces().size(), 1);
    // The list in memory falls back to values this code knows, blue and stack, while the stored
    // yellow and rocket have to outlive that. Unknown values are not damage, so no copy is set
    // aside.
    EXPECT_EQ(service.workspaces().first().color, WorkspaceColor::blue);
    EXPECT_EQ(service.workspaces().first().symbol, WorkspaceSymbol::stack);
    EXPECT_FALSE(m_store->contains(kAside)) << "nothing was left out";

    // Marking as used saves by itself, and it rewrites the record. The unknown badge and layers
    // must come out again along with the two names that were replaced in memory.
    service.markUsed(QStringLiteral("N"));
    EXPECT_EQ(jq(QStringLiteral(".[0] | [.badge, .color, .symbol, .layers]")), R"(["x","yellow","rocket",{"a":[1,2]}])");

    Workspace renamed = *service.workspace(QStringLiteral("N"));
    renamed.name = QStringLiteral("renamed");
    service.replace(renamed);
    EXPECT_EQ(jq(QStringLiteral(".[0] | [.name, .color, .symbol]")), R"(["renamed","yellow","rocket"])");

    Workspace picked = *service.workspace(QStringLiteral("N"));
    picked.color = WorkspaceColor::red;
    // The symbol in memory is already stack, so comparing values could not show that somebody
    // picked it. The setter makes the pick count, and "stack" replaces "rocket" in the file; the
    // colour needs no such help here, as red differs from the fallback.
    picked.setSymbol(WorkspaceSymbol::stack); // the fallback itself, picked on purpose
    service.replace(picked);
    EXPECT_EQ(jq(QStringLiteral(".[0] | [.badge, .color, .symbol]")), R"(["x","red","stack"])");
}

// Run by SavesSurviveAKillMidWrite: saves ever new lists into the file it is given until it is killed.
TEST(WorkspacesStoreChild, DISABLED_SavesInALoop)
{
    // The prefix in the test's name keeps it out of ordinary runs, where the loop below would
    // never end. The parent asks for it by filter and hands over the path; without a path it stops
    // before it touches any store.
    const QString path = qEnvironmentVariable("WF_WORKSPACES_FILE");
    ASSERT_FALSE(path.isEmpty());
    platform::FileDefaultsStore store(path);
    // The store has to be in place before the service is first asked for, so that the service
    // works on the given file and not on another default store.
    platform::DefaultsStore::setShared(&store);
    auto &service = WorkspacesService::shared();
    for (int round = 1;; ++round) {
        QList<Workspace> list;
        for (int i = 0; i < 200; ++i) {
            Workspace w;
            // Ids repeat from round to round while the names carry the round number, so the parent
            // can tell a list from one save by its single distinct name. With 200 records of 40
            // urls the text is large enough for a write to take noticeable time.
            w.id = QStringLiteral("W%1").arg(i);
            w.name = QStringLiteral("round %1").arg(round);
            for (int t = 0; t < 40; ++t)
                w.urls << QStringLiteral("file:///srv/round%1/folder%2").arg(round).arg(t);
            list << w;
        }
        service.setWorkspaces(list);
        service.save();
        store.flush();
        // Printed after the first flush, so the parent knows that a whole list is on disk before
        // it kills. Standard output into a pipe is buffered, and without the fflush the word would
        // not get there.
        if (round == 1)
            std::fputs("first\n", stdout), std::fflush(stdout);
    }
}

TEST_F(WorkspacesStore, SavesSurviveAKillMidWrite)
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        QProcess child;
        child.setProcessEnvironment(childEnvironment(m_path));
        // The test is named here as text. After a rename the filter would match nothing, and the
        // child would end without saving.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WorkspacesStoreChild.DISABLED_SavesInALoop"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(child.waitForStarted());
        // A child that has already ended also stops the wait, so a crash shows up at once and not
        // after a minute.
        ASSERT_TRUE(test::waitUntil([&] { return child.readAllStandardOutput().contains("first") || child.state() == QProcess::NotRunning; },
                                    60000));
        // The six attempts wait 5, 42, 79, 116, 153 and 190 ms, so the kills land at different
        // points of the save loop.
        QThread::msleep(37 * attempt + 5); // somewhere inside a later write
        child.kill(); // SIGKILL, and nothing once the child has ended: kill(0) would hit our own group
        ASSERT_TRUE(child.waitForFinished(30000));

        // jq has to parse the whole text to answer, so a file cut off in the middle fails here
        // already. An old complete list is as good as a new one: which round survived is not
        // checked.
        EXPECT_EQ(jq(QStringLiteral("length")), "200");
        const QByteArray names = jq(QStringLiteral("[.[].name] | unique | length"));
        const QByteArray tabs = jq(QStringLiteral("[.[].urls[] | split(\"/\")[3]] | unique | length"));
        EXPECT_EQ(names, "1") << "a list from one save, never two mixed";
        EXPECT_EQ(tabs, "1");
        EXPECT_EQ(jq(QStringLiteral("[.[].urls | length] | unique")), "[40]");
    }
}

// Run by ASaveThePersonAskedForSurvivesAKillRightAfter: one action over the file it is given,
// then it says so and waits to be killed.
TEST(WorkspacesStoreChild, DISABLED_ActsAndWaitsToBeKilled)
{
    const QString path = qEnvironmentVariable("WF_WORKSPACES_FILE");
    const QString action = qEnvironmentVariable("WF_WORKSPACES_ACTION");
    const QString id = qEnvironmentVariable("WF_WORKSPACES_ID");
    ASSERT_FALSE(path.isEmpty());
    platform::FileDefaultsStore store(path);
    platform::DefaultsStore::setShared(&store);
    auto &service = WorkspacesService::shared();
    // A window's other settings were written a moment ago: the store's next batched write is
    // half a second away.
    store.setInt(QStringLiteral("Wrenfold.test.windowWidth"), 900);
    // This write uses up the store's immediate turn. From here on, a change left to the batched
    // write would still be waiting when the kill comes, so the operation has to push its own save
    // to disk.
    ASSERT_TRUE(store.flush());
    // For a duplicate the service chooses the new id, so the parent cannot know it beforehand; it
    // is taken from the returned copy and reported back.
    QString made = id;
    if (action == u"create") {
        Workspace w;
        w.id = id;
        w.name = QStringLiteral("Made");
        w.urls = {QStringLiteral("file:///srv/made")};
        service.add(w);
    } else if (action == u"save") {
        // Works on a copy of record A, which the parent saved before the first child started, and
        // puts it back with the given text as its name.
        std::optional<Workspace> edited = service.workspace(QStringLiteral("A"));
        ASSERT_TRUE(edited);
        edited->name = id;
        ASSERT_TRUE(service.replace(*edited));
    } else if (action == u"duplicate") {
        const std::optional<Workspace> copy = service.duplicate(QStringLiteral("A"));
        ASSERT_TRUE(copy);
        made = copy->id;
    } else if (action == u"delete") {
        ASSERT_TRUE(service.remove(id));
    } else {
        FAIL() << action.toStdString();
    }
    std::fputs(("done " + made.toStdString() + "\n").c_str(), stdout);
    std::fflush(stdout);
    // Never returning keeps `store` from being destroyed, so nothing that happens at a normal exit
    // can help the save onto the disk.
    for (;;)
        QThread::sleep(1);
}

TEST_F(WorkspacesStore, ASaveThePersonAskedForSurvivesAKillRightAfter)
{
    auto &service = WorkspacesService::shared();
    service.setWorkspaces({plain(QStringLiteral("A"))});
    service.save();
    struct Case {
        const char *action; ///< Create Workspace, the editor's Save, Duplicate, Delete
        const char *id;     ///< made, the new name, or deleted
    };
    // The cases build on one another in a single file: each delete needs the create before it, and
    // the saves and duplicates need A. A fresh process per case also has to read what the killed
    // one left behind.
    const Case cases[] = {
        {"create", "made-1"}, {"save", "saved-2"},    {"duplicate", ""}, {"delete", "made-1"}, {"create", "made-5"},
        {"save", "saved-6"},  {"duplicate", ""},      {"delete", "made-5"}, {"create", "made-9"}, {"save", "saved-10"},
    };
    int kept = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.id);
        QProcess child;
        child.setProcessEnvironment(childEnvironment(m_path, QString::fromLatin1(c.action), QString::fromLatin1(c.id)));
        test::startChildTest(child, QStringLiteral("WorkspacesStoreChild.DISABLED_ActsAndWaitsToBeKilled"));
        QByteArray out;
        ASSERT_TRUE(test::waitUntil([&] {
            // The output may arrive in pieces, so it is collected across polls before the marker
            // is looked for.
            out += child.readAllStandardOutput();
            return out.contains("done ") || child.state() == QProcess::NotRunning;
        }, 60000));
        // At once: the call returned, so the save must be on disk already.
        child.kill(); // SIGKILL, and nothing once the child has ended: kill(0) would hit our own group
        ASSERT_TRUE(child.waitForFinished(30000));
        const qsizetype at = out.indexOf("done ");
        ASSERT_GE(at, 0) << out.constData() << child.readAllStandardError().constData();
        // Takes the text between the marker and the line end. For "done made-1" the break is at
        // 11, and 11 - 0 - 5 gives the six characters "made-1".
        const QByteArray made = out.mid(at + 5, out.indexOf('\n', at) - at - 5);

        const QString action = QString::fromLatin1(c.action);
        QByteArray found;
        // A save keeps the id, so its proof is the new name of A; the other actions are judged by
        // whether the id is in the list. jq prints strings in quotes, which is why the wanted name
        // gets them too.
        if (action == u"save")
            found = jq(QStringLiteral(".[] | select(.id == \"A\") | .name"));
        else
            found = jq(QStringLiteral("[.[].id] | index(\"%1\") != null").arg(QString::fromLatin1(made)));
        const QByteArray wanted = action == u"save" ? "\"" + QByteArray(c.id) + "\""
                                : QByteArray(action == u"delete" ? "false" : "true");
        EXPECT_EQ(found, wanted);
        kept += found == wanted;
    }
    // Must equal the number of cases above and changes with them.
    EXPECT_EQ(kept, 10);
}

// Run twice at once by TwoProcessesAddingAtOnceKeepEveryWorkspace: adds workspaces one by one.
TEST(WorkspacesStoreChild, DISABLED_AddsWorkspaces)
{
    const QString path = qEnvironmentVariable("WF_WORKSPACES_FILE");
    const QString prefix = qEnvironmentVariable("WF_WORKSPACES_ID");
    ASSERT_FALSE(path.isEmpty());
    platform::FileDefaultsStore store(path);
    platform::DefaultsStore::setShared(&store);
    auto &service = WorkspacesService::shared();
    // Both have read the list before either adds: a process starts slower than it adds 30.
    const QDir folder = QFileInfo(path).dir();
    // An empty file named after the prefix reports that this process is ready. It is made after
    // the service was fetched, and the wait below holds both back until two such files exist, so
    // their adds overlap.
    QFile(folder.filePath(QStringLiteral("ready-") + prefix)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(test::waitUntil([&] { return folder.entryList({QStringLiteral("ready-*")}, QDir::Files).size() == 2; }, 60000));
    for (int i = 0; i < 30; ++i) {
        Workspace w;
        w.id = QStringLiteral("%1-%2").arg(prefix).arg(i);
        w.name = w.id;
        service.add(w);
        // What the other process saved arrives here now and then, as it would between clicks.
        QCoreApplication::processEvents();
    }
    // At least the own 30 must be there. How many of the other's have arrived by now depends on
    // timing, so the full count is left to the parent.
    EXPECT_GE(service.workspaces().size(), 30);
}

TEST_F(WorkspacesStore, TwoProcessesAddingAtOnceKeepEveryWorkspace)
{
    QProcess first, second;
    // Both children must be started before either is waited for, since each blocks until the other
    // has reported ready. The pairs hold pointers because a QProcess cannot be copied.
    for (auto [child, prefix] : {std::pair{&first, "first"}, std::pair{&second, "second"}}) {
        child->setProcessEnvironment(childEnvironment(m_path, {}, QString::fromLatin1(prefix)));
        test::startChildTest(*child, QStringLiteral("WorkspacesStoreChild.DISABLED_AddsWorkspaces"));
    }
    ASSERT_TRUE(test::childTestPassed(first));
    ASSERT_TRUE(test::childTestPassed(second));
    EXPECT_EQ(jq(QStringLiteral("length")), "60");
    EXPECT_EQ(jq(QStringLiteral("[.[].id] | unique | length")), "60");
    // 60 different ids with 30 of them from the first child leave exactly 30 for the second, so
    // neither side's adds pushed out the other's.
    EXPECT_EQ(jq(QStringLiteral("[.[].id | select(startswith(\"first-\"))] | length")), "30");
}

TEST(WorkspacesMerge, KeepsWhatAnotherProcessSavedAndEveryDeletion)
{
    // A record is "id" or "id=name"; the name is "Work id" unless given.
    const auto list = [](std::initializer_list<const char *> records) {
        QList<Workspace> made;
        for (const char *record : records) {
            // "B=mine" becomes id B with the name mine, and a bare "A" gets the name "Work A".
            // `shown` turns this round, so a result can be compared as one short text.
            const QStringList parts = QString::fromLatin1(record).split(QLatin1Char('='));
            Workspace w;
            w.id = parts.at(0);
            w.name = parts.size() > 1 ? parts.at(1) : QStringLiteral("Work ") + w.id;
            w.urls = {QStringLiteral("file:///srv/") + w.id};
            made << w;
        }
        return made;
    };
    const auto shown = [](const QList<Workspace> &records) {
        QStringList texts;
        for (const Workspace &w : records)
            texts << (w.name == QStringLiteral("Work ") + w.id ? w.id : w.id + QLatin1Char('=') + w.name);
        return texts.join(QLatin1Char(' '));
    };
    const auto whole = [](QList<Workspace> records) {
        WorkspacesService::Reading reading;
        reading.workspaces = std::move(records);
        return reading;
    };
    WorkspacesService::Reading partly = whole(list({"A"}));
    // The stored list shows A alone, but one record could not be read, and it might be B. B's
    // absence therefore proves no deletion, and the merge has to keep it.
    partly.leftOut = 1;
    WorkspacesService::Reading none;
    none.notAList = true;
    // `base` is the list both sides started from, `mine` the one held here, and `stored` what the
    // file says now. A difference from `base` shows which side made a change.
    struct Case {
        const char *name;
        QList<Workspace> base, mine;
        WorkspacesService::Reading stored;
        const char *expected;
    } cases[] = {
        {"added here", list({"A"}), list({"A", "B"}), whole(list({"A"})), "A B"},
        {"added elsewhere, after ours", list({"A"}), list({"A", "B"}), whole(list({"C", "A"})), "A B C"},
        {"added in both at once", list({}), list({"B"}), whole(list({"C"})), "B C"},
        {"deleted here stays deleted", list({"A", "B"}), list({"A"}), whole(list({"A", "B"})), "A"},
        {"deleted here, renamed elsewhere", list({"A", "B"}), list({"A"}), whole(list({"A", "B=other"})), "A"},
        {"deleted elsewhere, untouched here", list({"A", "B"}), list({"A", "B"}), whole(list({"A"})), "A"},
        {"deleted elsewhere, renamed here", list({"A", "B"}), list({"A", "B=mine"}), whole(list({"A"})), "A B=mine"},
        {"renamed elsewhere, untouched here", list({"A", "B"}), list({"A", "B"}), whole(list({"A", "B=other"})), "A B=other"},
        {"renamed in both: ours", list({"B"}), list({"B=mine"}), whole(list({"B=other"})), "B=mine"},
        {"our order", list({"A", "B"}), list({"B", "A"}), whole(list({"A", "B"})), "B A"},
        {"deleted everywhere", list({"A"}), list({}), whole(list({})), ""},
        {"some stored records unreadable: nothing counts as deleted elsewhere", list({"A", "B"}), list({"A", "B"}), partly, "A B"},
        {"nothing readable stored", list({"A"}), list({"A", "B"}), none, "A B"},
    };
    // Own order comes first and foreign additions follow: mine "A B" with stored "C A" gives "A B
    // C". A deletion here wins even over a rename elsewhere, while a rename here outlives a
    // deletion elsewhere. Where both renamed, ours stays.
    for (const Case &c : cases)
        EXPECT_EQ(shown(WorkspacesService::merged(c.base, c.mine, c.stored)), QString::fromLatin1(c.expected)) << c.name;
}

TEST_F(WorkspacesStore, OperationsChangeSaveAndSignalOnlyWhenSomethingChanges)
{
    auto &service = WorkspacesService::shared();
    // Gives each case the same three records. The hidden servers differ on purpose: none set in A,
    // s1 in B, and s2 followed by s1 twice in C.
    const auto reset = [&] {
        Workspace a = plain(QStringLiteral("A")), b = plain(QStringLiteral("B")), c = plain(QStringLiteral("C"));
        b.hiddenServers = QStringList{QStringLiteral("s1")};
        c.hiddenServers = QStringList{QStringLiteral("s2"), QStringLiteral("s1"), QStringLiteral("s1")};
        a.lastUsed = QDateTime::currentDateTimeUtc();
        service.setWorkspaces({a, b, c});
    };
    struct Case {
        const char *name;
        std::function<void()> operation;
        QStringList ids; ///< afterwards
        bool changes;
    };
    std::optional<Workspace> copy;
    // Insert positions are held within the list, so 9 appends and -3 goes first, and an id already
    // present is refused. A drag's target is a gap in the list before the move: from 0 to 3 gives
    // B C A, and from 1 to 2 changes nothing. Dragging 2 and 1 to the start keeps them in list
    // order, B before C.
    const Case cases[] = {
        {"add", [&] { service.add(plain(QStringLiteral("D"))); }, {"A", "B", "C", "D"}, true},
        {"insert at 1", [&] { service.insert(plain(QStringLiteral("D")), 1); }, {"A", "D", "B", "C"}, true},
        {"insert beyond the end appends", [&] { service.insert(plain(QStringLiteral("D")), 9); }, {"A", "B", "C", "D"}, true},
        {"insert before the start", [&] { service.insert(plain(QStringLiteral("D")), -3); }, {"D", "A", "B", "C"}, true},
        {"insert a saved id", [&] { service.insert(plain(QStringLiteral("B")), 0); }, {"A", "B", "C"}, false},
        {"remove then insert where it was", [&] {
             const Workspace b = *service.workspace("B");
             const std::optional<qsizetype> at = service.remove("B");
             // The position returned by remove is the one insert takes, so the pair undoes a
             // deletion. It still counts as two changes, each with its own signal and save.
             ASSERT_EQ(at, 1);
             service.insert(b, *at);
         }, {"A", "B", "C"}, true},
        {"remove unknown", [&] { EXPECT_FALSE(service.remove("X")); }, {"A", "B", "C"}, false},
        {"move up the first", [&] { EXPECT_FALSE(service.move(QStringLiteral("A"), -1)); }, {"A", "B", "C"}, false},
        {"move down the last", [&] { EXPECT_FALSE(service.move(QStringLiteral("C"), 1)); }, {"A", "B", "C"}, false},
        {"move unknown", [&] { EXPECT_FALSE(service.move(QStringLiteral("X"), 1)); }, {"A", "B", "C"}, false},
        {"move down", [&] { EXPECT_TRUE(service.move(QStringLiteral("A"), 1)); }, {"B", "A", "C"}, true},
        {"drag the first to the end", [&] { service.move(QList<qsizetype>{0}, 3); }, {"B", "C", "A"}, true},
        {"drag two to the start", [&] { service.move(QList<qsizetype>{2, 1}, 0); }, {"B", "C", "A"}, true},
        {"drag onto its own place", [&] { service.move(QList<qsizetype>{1}, 2); }, {"A", "B", "C"}, false},
        {"duplicate", [&] { copy = service.duplicate("B"); }, {"A", "B", copy ? copy->id : "", "C"}, true},
        {"duplicate unknown", [&] { EXPECT_FALSE(service.duplicate("X")); }, {"A", "B", "C"}, false},
        {"hide a new server", [&] { service.hideServer("s9", "A"); }, {"A", "B", "C"}, true},
        {"hide a hidden server", [&] { service.hideServer("s1", "B"); }, {"A", "B", "C"}, false},
        {"hide in an unknown workspace", [&] { service.hideServer("s9", "X"); }, {"A", "B", "C"}, false},
        {"replace a hidden server", [&] { service.replaceHiddenServer("s1", "s7"); }, {"A", "B", "C"}, true},
        {"replace a server nobody hides", [&] { service.replaceHiddenServer("s8", "s7"); }, {"A", "B", "C"}, false},
        {"mark used", [&] { service.markUsed("C"); }, {"A", "B", "C"}, true},
        {"mark unknown used", [&] { service.markUsed("X"); }, {"A", "B", "C"}, false},
        {"replace by an equal record", [&] { EXPECT_TRUE(service.replace(*service.workspace("B"))); }, {"A", "B", "C"}, false},
        {"rename", [&] {
             Workspace b = *service.workspace("B");
             b.name = "renamed";
             EXPECT_TRUE(service.replace(b));
         }, {"A", "B", "C"}, true},
        {"recolour", [&] {
             Workspace b = *service.workspace("B");
             b.color = WorkspaceColor::none;
             EXPECT_TRUE(service.replace(b));
         }, {"A", "B", "C"}, true},
        {"set an equal list", [&] { service.setWorkspaces(QList<Workspace>(service.workspaces())); }, {"A", "B", "C"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Spy and save count start after the reset, so setting up the list does not count as part
        // of the operation.
        QSignalSpy spy(&service, &WorkspacesService::workspacesChanged);
        const int saves = service.savesForTesting();
        c.operation();
        QStringList expected = c.ids;
        // The table was built before the operation ran, when `copy` was still empty, so its row
        // holds no real id. The expected list is put together again here with the id the service
        // chose.
        if (std::string_view(c.name) == "duplicate") {
            ASSERT_TRUE(copy);
            expected = {"A", "B", copy->id, "C"};
        }
        EXPECT_EQ(idsOf(service.workspaces()), expected);
        const bool remove = std::string_view(c.name).starts_with("remove then");
        // A case that changes nothing must neither signal nor save, so a needless write fails the
        // test just as a missing one does.
        EXPECT_EQ(spy.count(), c.changes ? (remove ? 2 : 1) : 0);
        EXPECT_EQ(service.savesForTesting() - saves, c.changes ? (remove ? 2 : 1) : 0);
    }

    reset();
    // Unset is not the same as an empty list: A starts with no value at all, and hiding its first
    // server creates the list.
    EXPECT_EQ(service.workspace("A")->hiddenServers, std::nullopt);
    service.hideServer("s9", "A");
    EXPECT_EQ(service.workspace("A")->hiddenServers, QStringList{"s9"});
    // Goes through all the workspaces at once: B turns from s1 to s7, and C from s2, s1, s1 to s2,
    // s7, s1. A holds s9 alone and stays as it is.
    service.replaceHiddenServer("s1", "s7");
    EXPECT_EQ(service.workspace("B")->hiddenServers, QStringList{"s7"});
    EXPECT_EQ(service.workspace("C")->hiddenServers, (QStringList{"s2", "s7", "s1"})) << "the first occurrence only";
    EXPECT_EQ(jq(QStringLiteral("[.[].hiddenServers]")), R"([["s9"],["s7"],["s2","s7","s1"]])");
}

TEST_F(WorkspacesStore, DuplicatesAreNamedCopiedAndKeptWithinTheNameLimit)
{
    auto &service = WorkspacesService::shared();
    Workspace source = plain(QStringLiteral("S"));
    // With 79 letters there is room for just one more character, so of the text added to a copy's
    // name the leading blank alone is left. The cut name is not trimmed again, and two copies may
    // share it, since ids tell them apart.
    source.name = QString(79, QLatin1Char('n'));
    source.autoSync = true;
    source.lastUsed = source.savedAt = QDateTime::currentDateTimeUtc();
    service.setWorkspaces({source});
    const std::optional<Workspace> first = service.duplicate("S");
    const std::optional<Workspace> second = service.duplicate("S");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, QString(79, QLatin1Char('n')) + QLatin1Char(' ')) << "cut to 80 characters";
    EXPECT_EQ(first->name.size(), 80);
    EXPECT_EQ(second->name, first->name);
    EXPECT_NE(first->id, second->id);
    EXPECT_TRUE(first->autoSync);
    EXPECT_FALSE(first->lastUsed);
    EXPECT_FALSE(first->savedAt);
    EXPECT_EQ(first->urls, source.urls);
    // A copy goes directly behind its source, so the later one pushes the earlier one back.
    EXPECT_EQ(idsOf(service.workspaces()), (QStringList{"S", second->id, first->id}));
}

TEST(WorkspaceNames, AreTrimmedAndCutByUserPerceivedCharacters)
{
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // Two code units that a reader sees as one letter. Eighty of them have a QString size of 160,
    // so a limit based on size() would cut such names in half.
    const QString accented = QStringLiteral("e\u0301");
    struct Case {
        const char *name;
        QString text;
        QString normalized;
        // Long starts above 32 characters and is separate from the cut at 80: 33 accented letters
        // stay whole but count as long.
        bool isLong;
    };
    const Case cases[] = {
        {"blanks and line breaks at both ends", QStringLiteral(" \n\tWork \r\n"), QStringLiteral("Work"), false},
        {"inner blanks stay", QStringLiteral("  a  b  "), QStringLiteral("a  b"), false},
        {"empty", QString(), QString(), false},
        {"only blanks", QStringLiteral(" \n "), QString(), false},
        {"100 letters", QString(100, QLatin1Char('x')), QString(80, QLatin1Char('x')), true},
        {"a family at the 80th character stays whole", QString(79, QLatin1Char('x')) + family + QStringLiteral("yz"),
         QString(79, QLatin1Char('x')) + family, true},
        {"accents count as one", accented.repeated(81), accented.repeated(80), true},
        {"32 characters", QString(32, QLatin1Char('x')), QString(32, QLatin1Char('x')), false},
        {"33 characters", accented.repeated(33), accented.repeated(33), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizedWorkspaceName(c.text), c.normalized);
        // Length is judged on the normalized name, so blanks at the ends do not make a name long.
        EXPECT_EQ(isLongWorkspaceName(normalizedWorkspaceName(c.text)), c.isLong);
    }
}
