// An undone pass sticks: the app's service, a pane's pass and an agent's service over the same
// store leave the items it put back where they are, until the item changes, the rule is
// edited, the person takes them again, or 30 days pass. Real folders; the sandbox is home.

#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/RulesLeftAlone.h"

#include "rules/RulePassesFixture.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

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
    history->undo(record);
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
    history->undo(history->records(platform::fileUrl(inbox)).value(0));
    ASSERT_EQ(inInbox(), kFiles);
    BrowserState *pane = paneOn(inbox);
    runPassNow(pane, true);
    EXPECT_FALSE(rules->pendingPass());
    const FolderRulesHistory::Record undone = history->records(platform::fileUrl(inbox)).value(0);
    ASSERT_TRUE(history->isLeftAlone(undone));
    rules->takeAgain(undone);
    EXPECT_FALSE(history->isLeftAlone(undone));
    ASSERT_TRUE(waitUntil([&] {
        time->advanceBy(FolderRulesService::kPassDelay);
        return sorted() == kFiles;
    }, 30000));
}

TEST_F(UndonePassesStay, TheItemsAreLeftAloneForThirtyDaysAtMost)
{
    ASSERT_EQ(agentPass(), Kind::ran);
    history->reload();
    history->undo(history->records(platform::fileUrl(inbox)).value(0));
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
    history->undo(history->records(platform::fileUrl(inbox)).value(0));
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
        platform::MemoryDefaultsStore defaults;
        rulesLeftAlone::add(defaults, {mark}, QDateTime::currentDateTimeUtc());
        const QList<rulesLeftAlone::Mark> read = rulesLeftAlone::stored(defaults, QDateTime::currentDateTimeUtc());
        ASSERT_EQ(read.size(), 1) << c.name;
        EXPECT_EQ(read.first().identity, item) << c.name;
        EXPECT_EQ(rulesLeftAlone::leavesAlone(read, QStringLiteral("R"), c.seen), c.leftAlone) << c.name;
    }
}

} // namespace
} // namespace wf::test
