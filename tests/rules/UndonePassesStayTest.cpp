// An undone pass sticks: the app's service, a pane's pass and an agent's service over the same
// store leave the items it put back where they are, until the item changes, the rule is
// edited, the person takes them again, or 30 days pass. Real folders; the sandbox is home.

#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"
#include "platform/DatabaseFiles.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/RulesLeftAlone.h"

#include "rules/RulePassesFixture.h"
#include "rules/RulesTestSupport.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using Condition = FolderRule::Condition;
using Kind = FolderRulesService::BackgroundOutcome::Kind;

class UndonePassesStay : public FolderRulePasses
{
public:
    void SetUp() override
    {
        FolderRulePasses::SetUp();
        inbox = platform::canonicalPath(tree.dir(QStringLiteral("Downloads")));
        for (int i = 0; i < kFiles; ++i)
            tree.file(QStringLiteral("Downloads/paper %1.pdf").arg(i), QByteArray::number(i));
        rule = addRule(inbox, {Condition::ofText(Condition::Type::nameContains, QStringLiteral(".pdf"))},
                       Action::moveToSubfolder(QStringLiteral("PDFs")));
    }
    void TearDown() override
    {
        agent.reset();
        agentHistory.reset();
        FolderRulePasses::TearDown();
    }

    static constexpr int kFiles = 12;

    /// The agent's own service and history over the app's store, as its process keeps them.
    FolderRulesService &theAgent()
    {
        if (!agent) {
            agentHistory = std::make_unique<FolderRulesHistory>(store);
            agent = std::make_unique<FolderRulesService>(store, *agentHistory);
            agent->setTimeSourceForTesting(time);
        }
        agent->reloadRules();
        return *agent;
    }
    Kind agentPass()
    {
        const Kind kind = finish(theAgent().runBackgroundPass(platform::fileUrl(inbox))).kind;
        drainPools();
        return kind;
    }
    qsizetype inInbox() const { return QDir(inbox).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(); }
    qsizetype sorted() const { return QDir(inbox + QStringLiteral("/PDFs")).entryList(QDir::Files).size(); }
    /// A minute of passes, every 5 s on the test's clock: the agent's and the pane's (an
    /// automatic one and one run by hand, which would ask when it found anything).
    void passForAMinute(BrowserState *pane)
    {
        for (int round = 0; round < 12; ++round) {
            time->advanceBy(5s);
            agentPass();
            pane->reload();
            ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }, 20000));
            runPassNow(pane);
            runPassNow(pane, true);
            EXPECT_FALSE(rules->pendingPass()) << "round " << round << ": nothing is left to ask about";
            rules->setPendingPass(std::nullopt);
            ASSERT_EQ(inInbox(), kFiles) << "round " << round;
        }
    }
    void touch(const QString &path)
    {
        const QByteArray native = platform::nativePath(path).value();
        const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    }

    QString inbox;
    FolderRule rule;
    std::unique_ptr<FolderRulesHistory> agentHistory;
    std::unique_ptr<FolderRulesService> agent;
};

// The agent moved them, the history's Undo put them back.
TEST_F(UndonePassesStay, AnUndoneAgentPassIsHonouredByEveryPassUntilTheItemOrTheRuleChanges)
{
    ASSERT_EQ(agentPass(), Kind::ran);
    ASSERT_EQ(sorted(), kFiles);
    history->reload();
    const FolderRulesHistory::Record record = history->records(platform::fileUrl(inbox)).value(0);
    ASSERT_TRUE(history->canUndo(record));
    ASSERT_TRUE(settled(history->undo(record)));
    ASSERT_EQ(inInbox(), kFiles);
    history->reload();
    EXPECT_TRUE(history->isLeftAlone(history->records(platform::fileUrl(inbox)).value(0)));

    BrowserState *pane = paneOn(inbox);
    passForAMinute(pane);

    // A file the person changed is theirs no longer to keep: the rule takes that one.
    touch(inbox + QStringLiteral("/paper 3.pdf"));
    time->advanceBy(5s);
    EXPECT_EQ(agentPass(), Kind::ran);
    EXPECT_EQ(sorted(), 1);
    EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/PDFs/paper 3.pdf")));

    // An edited rule is another rule: it takes them all.
    FolderRule edited = *rules->rule(rule.id);
    edited.conditions = {Condition::ofText(Condition::Type::nameContains, QStringLiteral("pdf"))};
    rules->update(edited);
    time->advanceBy(5s);
    EXPECT_EQ(agentPass(), Kind::ran);
    EXPECT_EQ(inInbox(), 0);
    EXPECT_EQ(sorted(), kFiles);
}

// A pane's pass undone with the window's Undo (Edit › Undo Folder Rules); its Redo lets the
// rules take the items again.
TEST_F(UndonePassesStay, AnUndoneWindowStepIsHonouredAndItsRedoTakesTheItemsAgain)
{
    BrowserState *pane = paneOn(inbox);
    platform::UndoManager &undo = undoOf(pane);
    runPassNow(pane);
    ASSERT_EQ(sorted(), kFiles);
    ASSERT_EQ(undo.undoActionName(), FolderRulesHistory::undoActionName());
    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return inInbox() == kFiles; }, 30000));
    drainPools();
    const FolderRulesHistory::Record record = history->records(platform::fileUrl(inbox)).value(0);
    EXPECT_TRUE(record.undone.value_or(false));
    EXPECT_TRUE(history->isLeftAlone(record));

    passForAMinute(pane);

    ASSERT_TRUE(undo.canRedo());
    undo.redo();
    ASSERT_TRUE(waitUntil([&] { return sorted() == kFiles; }, 30000));
    drainPools();
    EXPECT_FALSE(history->isLeftAlone(history->records(platform::fileUrl(inbox)).value(0)));

    time->advanceBy(5s);
    EXPECT_EQ(agentPass(), Kind::skipped) << "nothing left in the folder";
}

// The history's Redo of an undone agent pass: the pane showing the folder passes it and takes
// the items.
TEST_F(UndonePassesStay, TheHistorysRedoTakesTheItemsAgain)
{
    ASSERT_EQ(agentPass(), Kind::ran);
    history->reload();
    ASSERT_TRUE(settled(history->undo(history->records(platform::fileUrl(inbox)).value(0))));
    ASSERT_EQ(inInbox(), kFiles);
    BrowserState *pane = paneOn(inbox);
    runPassNow(pane, true);
    EXPECT_FALSE(rules->pendingPass());
    const FolderRulesHistory::Record undone = history->records(platform::fileUrl(inbox)).value(0);
    ASSERT_TRUE(history->isLeftAlone(undone));
    rules->takeAgain(undone);
    EXPECT_TRUE(waitUntil([&] { return !history->isLeftAlone(undone); }, 30000));
    ASSERT_TRUE(waitUntil([&] {
        time->advanceBy(FolderRulesService::kPassDelay);
        return sorted() == kFiles;
    }, 30000));
}

TEST_F(UndonePassesStay, TheItemsAreLeftAloneForThirtyDaysAtMost)
{
    ASSERT_EQ(agentPass(), Kind::ran);
    history->reload();
    ASSERT_TRUE(settled(history->undo(history->records(platform::fileUrl(inbox)).value(0))));
    ASSERT_EQ(inInbox(), kFiles);
    time->advanceBy(std::chrono::days(29));
    EXPECT_EQ(agentPass(), Kind::skipped);
    time->advanceBy(std::chrono::days(2));
    EXPECT_EQ(agentPass(), Kind::ran);
    EXPECT_EQ(sorted(), kFiles);
}

// A rename batch swaps the names of an item left alone and a new file of the same size and
// modification time: the rule leaves the item alone under its new name and takes the new file
// under the old one.
TEST_F(UndonePassesStay, AnItemLeftAloneIsKnownByItselfNotByItsNameSizeAndDate)
{
    ASSERT_EQ(agentPass(), Kind::ran);
    history->reload();
    ASSERT_TRUE(settled(history->undo(history->records(platform::fileUrl(inbox)).value(0))));
    ASSERT_EQ(inInbox(), kFiles);

    const QString kept = inbox + QStringLiteral("/paper 1.pdf");
    const QString fresh = tree.file(QStringLiteral("Downloads/fresh.pdf"), "F");
    struct stat status {};
    ASSERT_EQ(::stat(platform::nativePath(kept)->constData(), &status), 0);
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, platform::nativePath(fresh)->constData(), times, 0), 0);
    ASSERT_EQ(QFileInfo(fresh).size(), QFileInfo(kept).size());
    const QString swap = inbox + QStringLiteral("/swap");
    ASSERT_TRUE(QFile::rename(kept, swap));
    ASSERT_TRUE(QFile::rename(fresh, kept));
    ASSERT_TRUE(QFile::rename(swap, fresh));

    time->advanceBy(5s);
    EXPECT_EQ(agentPass(), Kind::ran);
    EXPECT_EQ(sorted(), 1);
    QFile taken(inbox + QStringLiteral("/PDFs/paper 1.pdf"));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("F")) << "the new file, under the name of the one left alone";
    QFile left(fresh);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << "the item left alone stays, under its new name";
    EXPECT_EQ(left.readAll(), QByteArray("1"));
}

/// Another process in the middle of a long write of the marks: it holds their database's
/// write lock until release().
class MarksHeldByAnotherProcess
{
public:
    MarksHeldByAnotherProcess()
    {
        // The database as the app makes it, then taken.
        EXPECT_TRUE(rulesLeftAlone::forgetRecord(QStringLiteral("none")).result());
        const QByteArray path = rulesLeftAlone::storeFile().toLocal8Bit();
        EXPECT_EQ(sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~MarksHeldByAnotherProcess() { release(); }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
};

/// Whether the GUI thread goes on turning: a timer of its own fires a few times.
bool guiTurns()
{
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(1);
    return waitUntil([&] { return fired >= 3; }, 30000);
}

// While the marks of an undo cannot be written yet, the window goes on: the history's Undo (and
// the window's, below) returns at once, nothing goes back before the marks are on disk, and
// then every item does.
TEST_F(UndonePassesStay, TheHistorysUndoWaitsForItsMarksWithoutHoldingTheWindow)
{
    ASSERT_EQ(agentPass(), Kind::ran);
    history->reload();
    const FolderRulesHistory::Record record = history->records(platform::fileUrl(inbox)).value(0);
    {
        MarksHeldByAnotherProcess held;
        const QFuture<void> back = history->undo(record);
        EXPECT_TRUE(guiTurns());
        EXPECT_FALSE(back.isFinished());
        EXPECT_EQ(sorted(), kFiles) << "no item goes back before the marks are stored";
        held.release();
        ASSERT_TRUE(settled(back));
    }
    EXPECT_EQ(inInbox(), kFiles);
    history->reload();
    EXPECT_TRUE(history->isLeftAlone(history->records(platform::fileUrl(inbox)).value(0)));
}

TEST_F(UndonePassesStay, TheWindowsUndoWaitsForItsMarksWithoutHoldingTheWindow)
{
    BrowserState *pane = paneOn(inbox);
    platform::UndoManager &undo = undoOf(pane);
    runPassNow(pane);
    ASSERT_EQ(sorted(), kFiles);
    {
        MarksHeldByAnotherProcess held;
        undo.undo();
        EXPECT_TRUE(guiTurns());
        EXPECT_EQ(sorted(), kFiles) << "no item goes back before the marks are stored";
        EXPECT_TRUE(undo.canRedo()) << "the window's Redo is there at once";
        held.release();
        ASSERT_TRUE(waitUntil([&] { return inInbox() == kFiles; }, 30000));
    }
    drainPools();
    EXPECT_TRUE(history->isLeftAlone(history->records(platform::fileUrl(inbox)).value(0)));
}

// The marks live in a database of their own that outlives the services and is read by any
// process; marks an earlier version kept in the settings move there once, and the settings
// file no longer holds them.
TEST_F(UndonePassesStay, TheMarksOutliveTheAppAndLeaveTheSettings)
{
    ASSERT_EQ(agentPass(), Kind::ran);
    history->reload();
    ASSERT_TRUE(settled(history->undo(history->records(platform::fileUrl(inbox)).value(0))));
    ASSERT_EQ(inInbox(), kFiles);
    EXPECT_FALSE(store.contains(QLatin1StringView(rulesLeftAlone::kDefaultsKey)));
    // Another program reads what this one wrote.
    if (hasProgram(QStringLiteral("sqlite3"))) {
        QProcess reader;
        reader.start(QStringLiteral("sqlite3"), {rulesLeftAlone::storeFile(), QStringLiteral("SELECT count(*) FROM marks")});
        ASSERT_TRUE(reader.waitForFinished(30000));
        EXPECT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray::number(kFiles));
    }
    // A new app over the same data: the agent's service, made afresh, leaves them.
    FolderRulesService::resetSharedForTesting();
    rules = &FolderRulesService::shared();
    history = &rules->history();
    rules->setTimeSourceForTesting(time);
    time->advanceBy(5s);
    EXPECT_EQ(agentPass(), Kind::skipped);
    EXPECT_EQ(inInbox(), kFiles);

    // An earlier version's settings file with its marks: read, moved, and gone from the file.
    const QList<rulesLeftAlone::Mark> before = rulesLeftAlone::stored(QDateTime::currentDateTimeUtc());
    ASSERT_EQ(before.size(), kFiles);
    QJsonArray old;
    for (const rulesLeftAlone::Mark &mark : before)
        old.append(mark.toJson());
    platform::removeDatabaseFiles(rulesLeftAlone::storeFile());
    const QString settings = tree.dir(QStringLiteral("settings")) + QStringLiteral("/defaults.json");
    {
        platform::FileDefaultsStore earlier(settings);
        earlier.setData(QLatin1StringView(rulesLeftAlone::kDefaultsKey), QJsonDocument(old).toJson(QJsonDocument::Compact));
        ASSERT_TRUE(earlier.flush());
    }
    {
        platform::FileDefaultsStore now(settings);
        FolderRulesHistory opened(now);
        EXPECT_FALSE(now.contains(QLatin1StringView(rulesLeftAlone::kDefaultsKey)));
        ASSERT_TRUE(now.flush());
    }
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("leftAlone")) << "the settings file is small again";
    QList<rulesLeftAlone::Mark> after = rulesLeftAlone::stored(QDateTime::currentDateTimeUtc());
    const auto byInode = [](const rulesLeftAlone::Mark &a, const rulesLeftAlone::Mark &b) { return a.identity.inode < b.identity.inode; };
    QList<rulesLeftAlone::Mark> expected = before;
    std::ranges::sort(after, byInode);
    std::ranges::sort(expected, byInode);
    EXPECT_EQ(after, expected);
    time->advanceBy(5s);
    EXPECT_EQ(agentPass(), Kind::skipped) << "the moved marks hold";
}

TEST(RulesLeftAlone, WhichRuleAndWhichItem)
{
    const rulesLeftAlone::Identity item{.device = 2049, .inode = 18'446'744'073'709'551'000ull, .size = 7, .modifiedNs = 1'767'000'000'123'456'789};
    struct Case {
        const char *name;
        QStringList rules;
        rulesLeftAlone::Identity seen;
        bool leftAlone;
    };
    rulesLeftAlone::Identity grown = item;
    grown.size = 8;
    rulesLeftAlone::Identity touched = item;
    touched.modifiedNs += 1;
    rulesLeftAlone::Identity other = item;
    other.inode -= 1;
    const Case cases[] = {
        {"the rule that moved it", {QStringLiteral("R")}, item, true},
        {"another rule", {QStringLiteral("S")}, item, false},
        {"a record that names no rule: every rule", {}, item, true},
        {"grown since", {QStringLiteral("R")}, grown, false},
        {"touched a nanosecond later", {QStringLiteral("R")}, touched, false},
        {"another file", {QStringLiteral("R")}, other, false},
    };
    for (const Case &c : cases) {
        const rulesLeftAlone::Mark mark{QStringLiteral("rec"), c.rules, item, QDateTime::currentDateTimeUtc()};
        // Stored and read again: inodes and dates beyond a JSON number's exact range survive.
        platform::removeDatabaseFiles(rulesLeftAlone::storeFile());
        ASSERT_TRUE(rulesLeftAlone::add({mark}, QDateTime::currentDateTimeUtc()).result());
        const QList<rulesLeftAlone::Mark> read = rulesLeftAlone::stored(QDateTime::currentDateTimeUtc());
        ASSERT_EQ(read.size(), 1) << c.name;
        EXPECT_EQ(read.first().identity, item) << c.name;
        EXPECT_EQ(rulesLeftAlone::leavesAlone(read, QStringLiteral("R"), c.seen), c.leftAlone) << c.name;
    }
}

} // namespace
} // namespace wf::test
