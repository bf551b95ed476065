// A pass of the background agent killed half-way, at chosen steps and at random moments: no file
// is lost, the history tells what it did (once), and taking that back leaves the folder exactly
// as it was: the same names, the same bytes, the same tags.

#include "rules/FolderRulesService.h"

#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/ExtendedAttributes.h"
#include "platform/Paths.h"
#include "platform/Trash.h"
#include "rules/RulesPassJournal.h"

#include "model/XattrTestSupport.h"
#include "rules/RulesTestSupport.h"
#include "support/ChildTest.h"
#include "rules/RulesDatabase.h"
#include "support/RuleRecords.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using Condition = FolderRule::Condition;
using Record = FolderRulesHistory::Record;

constexpr char kFolderVariable[] = "WF_CUT_FOLDER";
constexpr char kStoreVariable[] = "WF_CUT_STORE";
constexpr char kHomeVariable[] = "WF_CUT_HOME";
/// The child's pass slows each rename down, for a kill at a random moment.
constexpr char kSlowVariable[] = "WF_CUT_SLOW";
/// The child kills itself just before its n-th rename, its n-th tag write or its n-th move into
/// the Trash.
constexpr char kKillAtRenameVariable[] = "WF_CUT_KILL_AT_RENAME";
constexpr char kKillAtTagVariable[] = "WF_CUT_KILL_AT_TAG";
constexpr char kKillAtTrashVariable[] = "WF_CUT_KILL_AT_TRASH";
/// The child keeps both items at a collision, as the person may have chosen.
constexpr char kKeepBothVariable[] = "WF_CUT_KEEP_BOTH";

constexpr char kInterrupted[] = "Interrupted before it finished";

bool journalExists()
{
    return !QDir(RulesPassJournal::folder()).entryList({QStringLiteral("*.journal")}, QDir::Files).isEmpty();
}

Condition named(const char *text)
{
    return Condition::ofText(Condition::Type::nameContains, QString::fromUtf8(text));
}

FolderRule ruleFor(const QString &folder, const QList<Condition> &conditions, const Action &action)
{
    FolderRule rule(platform::fileUrl(folder), conditions, action);
    rule.askBeforeRunning = false;
    rule.hasRunWithPreview = true;
    return rule;
}

void makeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << path.toStdString();
    file.write(bytes);
}

/// The folder as the tools see it: every entry below it, each file's sha256 and each item's
/// tags attribute, byte for byte.
struct Snapshot {
    QStringList entries;
    QStringList digests;
    QMap<QString, QByteArray> tags;
    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

Snapshot snapshotOf(const QString &folder)
{
    Snapshot snapshot;
    const ProcessResult found = run(QStringLiteral("find"), {folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-printf"),
                                                             QStringLiteral("%P\\n")});
    snapshot.entries = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
    snapshot.entries.sort();
    const ProcessResult hashed = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . -type f -exec sha256sum {} +"),
                                                            QStringLiteral("sh"), folder});
    snapshot.digests = QString::fromUtf8(hashed.out).split(u'\n', Qt::SkipEmptyParts);
    snapshot.digests.sort();
    const ProcessResult dumped = run(QStringLiteral("getfattr"), {QStringLiteral("-R"), QStringLiteral("-h"), QStringLiteral("-d"), QStringLiteral("-e"),
                                                                  QStringLiteral("hex"), QStringLiteral("-m"), QStringLiteral("^user\\.xdg\\.tags$"),
                                                                  QStringLiteral("--absolute-names"), folder});
    QString file;
    for (const QByteArray &line : dumped.out.split('\n')) {
        if (line.startsWith("# file: "))
            file = QString::fromUtf8(line.mid(8));
        else if (line.startsWith("user.xdg.tags="))
            snapshot.tags.insert(file, line.mid(int(qstrlen("user.xdg.tags="))));
    }
    return snapshot;
}

std::ostream &operator<<(std::ostream &out, const Snapshot &snapshot)
{
    out << snapshot.entries.size() << " entries, " << snapshot.digests.size() << " files, " << snapshot.tags.size() << " tagged";
    return out;
}

/// How the child's pass ends.
struct Cut {
    const char *name;
    int killAtRename = 0;   ///< the child dies just before this rename (counted from 1)
    int killAtTag = 0;      ///< or just before this tag write
    bool killAtRandom = false; ///< or the parent kills it at a random moment once its journal is there
    int killAtTrash = 0;    ///< or just before this move into the Trash

    bool killedAtAStep() const { return killAtRename || killAtTag || killAtTrash; }
};

/// Runs the agent's pass over `folder` in a child process and ends it as `cut` says.
void runChildPass(const QString &folder, const QString &storeFile, const Cut &cut, bool keepBoth = false)
{
    shareFoldersWithChildren();
    qputenv(kFolderVariable, QFile::encodeName(folder));
    qputenv(kStoreVariable, QFile::encodeName(storeFile));
    qputenv(kHomeVariable, qgetenv("HOME"));
    qputenv(kSlowVariable, cut.killAtRandom ? "1" : "0");
    qputenv(kKillAtRenameVariable, QByteArray::number(cut.killAtRename));
    qputenv(kKillAtTagVariable, QByteArray::number(cut.killAtTag));
    qputenv(kKillAtTrashVariable, QByteArray::number(cut.killAtTrash));
    qputenv(kKeepBothVariable, keepBoth ? "1" : "0");

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startChildTest(child, QStringLiteral("FolderRulePassCutShortChild.DISABLED_RunThePass"));
    if (cut.killAtRandom) {
        ASSERT_TRUE(waitUntil([&] { return journalExists() || child.state() == QProcess::NotRunning; }, 60000));
        // Somewhere in the middle, or after the end: either must lose nothing.
        QThread::msleep(QRandomGenerator::global()->bounded(700));
        signalChild(child, SIGKILL);
    }
    ASSERT_TRUE(child.waitForFinished(120000));
    const bool killed = child.exitStatus() == QProcess::CrashExit;
    if (cut.killedAtAStep()) {
        EXPECT_TRUE(killed) << "the child was to die at its chosen step";
    }
    if (!cut.killedAtAStep() && !cut.killAtRandom) {
        EXPECT_TRUE(!killed && child.exitCode() == 0) << child.readAllStandardOutput().constData();
    }
}

/// What a service made after the pass's end records of it: at most one record, once its journal
/// is dealt with. Answers it, if any.
std::optional<Record> recordAfterRecovery(FolderRulesHistory &history, const QString &folder)
{
    EXPECT_TRUE(waitUntil([] { return !journalExists(); }, 20000)) << "the journal goes once its record is on disk";
    const QList<Record> records = history.records(platform::fileUrl(folder));
    EXPECT_LE(records.size(), 1) << "one pass, one record";
    return records.isEmpty() ? std::nullopt : std::optional<Record>(records.first());
}

} // namespace

TEST(FolderRulePassCutShort, AKilledPassLosesNothingAndCanBeTakenBack)
{
    constexpr int kFiles = 2000;
    const auto fileName = [](int i) { return QStringLiteral("f%1.dat").arg(i, 4, 10, QLatin1Char('0')); };
    const Cut cuts[] = {
        {"at random 1", 0, 0, true}, {"at random 2", 0, 0, true}, {"at random 3", 0, 0, true}, {"at random 4", 0, 0, true},
        {"at random 5", 0, 0, true}, {"before the first move", 1, 0, false}, {"half-way", 1000, 0, false},
        // Its record is stored as its process ends, before its journal goes.
        {"runs to its end", 0, 0, false},
    };
    for (const Cut &cut : cuts) {
        SCOPED_TRACE(cut.name);
        TempTree tree;
        const QString folder = tree.dir(QStringLiteral("Inbox"));
        const QByteArray native = platform::nativePath(folder).value();
        for (int i = 0; i < kFiles; ++i) {
            const int fd = ::open((native + '/' + fileName(i).toUtf8()).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        const Snapshot before = snapshotOf(folder);
        const QString storeFile = tree(QStringLiteral("defaults.json"));
        addRules(storeFile, {ruleFor(folder, {named(".dat")}, Action::moveToSubfolder(QStringLiteral("Sub")))});
        runChildPass(folder, storeFile, cut);
        const bool finished = !cut.killAtRandom && !cut.killAtRename;
        if (finished) {
            EXPECT_TRUE(journalExists()) << "the pass's process ended before its journal went";
        }

        // Every file is in its old place or in the subfolder, once, and nothing else is there.
        const QStringList listed = snapshotOf(folder).entries;
        int moved = 0;
        for (int i = 0; i < kFiles; ++i) {
            const bool top = listed.contains(fileName(i));
            const bool inSub = listed.contains(QStringLiteral("Sub/") + fileName(i));
            EXPECT_NE(top, inSub) << fileName(i).toStdString();
            moved += inSub ? 1 : 0;
        }
        EXPECT_EQ(listed.size(), kFiles + (listed.contains(QStringLiteral("Sub")) ? 1 : 0));

        // A service made afterwards turns the journal into a record of exactly what moved,
        // unless the pass recorded itself.
        platform::FileDefaultsStore store(storeFile);
        FolderRulesHistory history(store);
        FolderRulesService rules(store, history);
        const std::optional<Record> record = recordAfterRecovery(history, folder);
        if (moved == 0) {
            EXPECT_FALSE(record);
            EXPECT_EQ(snapshotOf(folder), before) << "a folder made for nothing goes";
            continue;
        }
        ASSERT_TRUE(record);
        // Killed at random, the pass may have finished first.
        if (!cut.killAtRandom) {
            EXPECT_EQ(record->summary.contains(QString::fromUtf8(kInterrupted)), !finished);
        }
        EXPECT_EQ(record->itemCount, moved);
        if (record->summary.contains(QString::fromUtf8(kInterrupted))) {
            // The rule's statistics count the pass the history lists.
            ASSERT_EQ(rules.rules().size(), 1);
            EXPECT_EQ(rules.rules().first().runCount, 1);
            EXPECT_EQ(rules.rules().first().totalItemCount, moved);
        }
        ASSERT_TRUE(record->reversals);
        QStringList wayBack;
        for (const FolderRulesHistory::Reversal &reversal : *record->reversals) {
            if (reversal.type == FolderRulesHistory::Reversal::Type::moveBack)
                wayBack.append(platform::lastPathComponent(reversal.to));
        }
        wayBack.sort();
        QStringList inSub = QDir(folder + QStringLiteral("/Sub")).entryList(QDir::Files);
        inSub.sort();
        EXPECT_EQ(wayBack, inSub) << "the reversals name exactly the moved files";
        ASSERT_TRUE(history.canReverse(*record));
        ASSERT_TRUE(settled(history.reverse(*record)));
        EXPECT_EQ(snapshotOf(folder), before) << "every file back, and the folder the pass made gone";
        ASSERT_TRUE(store.flush());
    }
}

// A rename rule over 300 files, a tag rule over 100 and a Trash rule over 50 in one pass, cut
// short at chosen steps and at random: every rename, tag and move into the Trash it made is in
// its record, and taking that back leaves names, bytes and tags as they were.
TEST(FolderRulePassCutShort, RenamesTagsAndTrashOfAKilledPassAreTakenBackExactly)
{
    const Cut cuts[] = {
        {"before the first rename", 1, 0, false},
        {"before the second rename", 2, 0, false},
        {"half-way through the renames", 150, 0, false},
        {"before the last rename", 300, 0, false},
        {"before the first tag", 0, 1, false},
        {"half-way through the tags", 0, 50, false},
        {"before the last tag", 0, 100, false},
        {"before the first move into the Trash", 0, 0, false, 1},
        {"half-way through the Trash", 0, 0, false, 25},
        {"at random 1", 0, 0, true},
        {"at random 2", 0, 0, true},
        {"at random 3", 0, 0, true},
        {"runs to its end", 0, 0, false},
    };
    for (const Cut &cut : cuts) {
        SCOPED_TRACE(cut.name);
        TempTree tree;
        const QString folder = tree.dir(QStringLiteral("Camera"));
        if (!userXattrsWork(folder))
            GTEST_SKIP() << "no user extended attributes in " << folder.toStdString() << ": the tags cannot be kept";
        for (int i = 1; i <= 300; ++i)
            makeFile(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), "photo " + QByteArray::number(i));
        for (int i = 1; i <= 100; ++i) {
            const QString note = folder + QStringLiteral("/note %1.txt").arg(i, 3, 10, QLatin1Char('0'));
            makeFile(note, "note " + QByteArray::number(i));
            // Some carry a tag of their own already, which stays as it was.
            if (i % 10 == 0) {
                ASSERT_TRUE(setfattrValue(note, QStringLiteral("user.xdg.tags"), "Blue"));
            }
        }
        for (int i = 1; i <= 50; ++i)
            makeFile(folder + QStringLiteral("/scratch %1.tmp").arg(i), "scratch " + QByteArray::number(i));
        const Snapshot before = snapshotOf(folder);
        ASSERT_EQ(before.tags.size(), 10);
        const QString storeFile = tree(QStringLiteral("defaults.json"));
        using Pattern = FolderRuleRenamePattern;
        const FolderRule renaming = ruleFor(folder, {named("IMG_")},
                                            Action::rename(Pattern{{Pattern::Piece::ofText(QStringLiteral("Photo ")),
                                                                    Pattern::Piece::ofCounter(3, Pattern::CounterMode::increment)}}));
        const FolderRule tagging = ruleFor(folder, {named(".txt")}, Action::addTag(QStringLiteral("Red")));
        const FolderRule trashing = ruleFor(folder, {named(".tmp")}, Action::of(Action::Type::trash));
        addRules(storeFile, {renaming, tagging, trashing});
        // The Trash is the whole run's: earlier tests of this executable may have left theirs
        // in it. Only what this pass put there counts.
        const QString trashFiles = QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash/files");
        const QString trashInfo = trashFiles + QStringLiteral("/../info");
        const QStringList filesBefore = QDir(trashFiles).entryList(QDir::Files);
        const QStringList infoBefore = QDir(trashInfo).entryList(QDir::Files);
        const auto added = [](const QString &folder, const QStringList &earlier) {
            QStringList names = QDir(folder).entryList(QDir::Files);
            names.removeIf([&](const QString &name) { return earlier.contains(name); });
            return names;
        };
        runChildPass(folder, storeFile, cut);
        const Snapshot after = snapshotOf(folder);
        EXPECT_EQ(after.entries.size() + added(trashFiles, filesBefore).size(), before.entries.size()) << "no file lost, none made";

        platform::FileDefaultsStore store(storeFile);
        FolderRulesHistory history(store);
        FolderRulesService rules(store, history);
        const std::optional<Record> record = recordAfterRecovery(history, folder);
        if (after == before) {
            EXPECT_FALSE(record) << "nothing was done";
            continue;
        }
        ASSERT_TRUE(record);
        if (!cut.killAtRandom) {
            EXPECT_EQ(record->summary.contains(QString::fromUtf8(kInterrupted)), cut.killedAtAStep());
        }
        const qsizetype renamed = std::ranges::count_if(after.entries, [](const QString &name) { return name.startsWith(QStringLiteral("Photo ")); });
        const qsizetype tagged = std::ranges::count_if(after.tags, [](const QByteArray &hex) { return QByteArray::fromHex(hex.mid(2)).contains("Red"); });
        const qsizetype trashed = added(trashFiles, filesBefore).size();
        EXPECT_EQ(record->itemCount, renamed + tagged + trashed) << "the record counts what was done";
        if (cut.killAtRename) {
            EXPECT_EQ(renamed, cut.killAtRename - 1);
        }
        if (cut.killAtTag) {
            EXPECT_EQ(tagged, cut.killAtTag - 1);
        }
        if (cut.killAtTrash) {
            EXPECT_EQ(trashed, cut.killAtTrash - 1);
        }
        ASSERT_TRUE(history.canReverse(*record));
        ASSERT_TRUE(settled(history.reverse(*record)));
        EXPECT_EQ(snapshotOf(folder), before);
        EXPECT_EQ(added(trashFiles, filesBefore), QStringList()) << "nothing of the pass's left in the Trash";
        EXPECT_EQ(added(trashInfo, infoBefore), QStringList()) << "nor an info file";
        ASSERT_TRUE(store.flush());
    }
}

// A collision makes two attempts for one file ("Sorted/a.dat" refused, then "Sorted/a copy.dat"):
// only the one that moved it counts, and only it is taken back. After another program deleted
// the copy, the file that was in Sorted all along stays where it is.
TEST(FolderRulePassCutShort, OnlyTheAttemptThatMovedAnItemIsTakenBack)
{
    for (const bool copyDeleted : {false, true}) {
        SCOPED_TRACE(copyDeleted ? "the copy deleted by another program" : "the copy where the pass put it");
        TempTree tree;
        const QString folder = tree.dir(QStringLiteral("Inbox"));
        const QString sorted = tree.dir(QStringLiteral("Inbox/Sorted"));
        makeFile(sorted + QStringLiteral("/a.dat"), "there all along");
        for (const char *name : {"a.dat", "b.dat", "c.dat"})
            makeFile(folder + u'/' + QLatin1String(name), name);
        makeFile(folder + QStringLiteral("/later.txt"), "later");
        const QString storeFile = tree(QStringLiteral("defaults.json"));
        const FolderRule sorting = ruleFor(folder, {named(".dat")}, Action::moveToSubfolder(QStringLiteral("Sorted")));
        // A second rule, cut short at its first step: every move of the first is journalled
        // with how it went by then.
        const FolderRule tagging = ruleFor(folder, {named(".txt")}, Action::addTag(QStringLiteral("Red")));
        addRules(storeFile, {sorting, tagging});
        runChildPass(folder, storeFile, Cut{"before the tag", 0, 1, false}, true);
        ASSERT_TRUE(QFile::exists(sorted + QStringLiteral("/a copy.dat")));
        ASSERT_TRUE(QFile::exists(sorted + QStringLiteral("/c.dat")));
        if (copyDeleted) {
            ASSERT_TRUE(QFile::remove(sorted + QStringLiteral("/a copy.dat")));
        }

        platform::FileDefaultsStore store(storeFile);
        FolderRulesHistory history(store);
        FolderRulesService rules(store, history);
        const std::optional<Record> record = recordAfterRecovery(history, folder);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->summary, (QStringList{FolderRulesService::summary(3, sorting.action), QString::fromUtf8(kInterrupted)}))
            << "three moved, not four";
        EXPECT_EQ(record->itemCount, 3);
        ASSERT_TRUE(history.canReverse(*record));
        ASSERT_TRUE(settled(history.reverse(*record)));

        QFile kept(sorted + QStringLiteral("/a.dat"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the file that was in Sorted stays there";
        EXPECT_EQ(kept.readAll(), QByteArray("there all along"));
        QFile back(folder + QStringLiteral("/a.dat"));
        EXPECT_EQ(back.open(QIODevice::ReadOnly), !copyDeleted) << "only the pass's a.dat comes back";
        if (!copyDeleted) {
            EXPECT_EQ(back.readAll(), QByteArray("a.dat"));
        }
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/b.dat")));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/c.dat")));
        EXPECT_EQ(QDir(sorted).entryList(QDir::Files), QStringList{QStringLiteral("a.dat")}) << "not the pass's folder: it stays";
        ASSERT_TRUE(store.flush());
    }
}

// A journal written before outcomes were journalled: a move counts when its item is at `to` and
// no longer at `from`, as it always did.
TEST(FolderRulePassCutShort, AJournalWithoutOutcomesIsRecoveredAsBefore)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Inbox"));
    makeFile(tree.dir(QStringLiteral("Inbox/Sub")) + QStringLiteral("/x.dat"), "x");
    makeFile(folder + QStringLiteral("/y.dat"), "y");
    platform::MemoryDefaultsStore store;
    FolderRulesHistory history(store);
    const FolderRule rule = ruleFor(folder, {named(".dat")}, Action::moveToSubfolder(QStringLiteral("Sub")));
    {
        FolderRulesService adding(store, history);
        adding.add(rule);
    }
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(QDir().mkpath(RulesPassJournal::folder()));
    const auto line = [&](const QString &from, const QString &to) {
        return QStringLiteral(R"({"rule":"%1","from":"%2","to":"%3"})").arg(rule.id, folder + u'/' + from, folder + u'/' + to).toUtf8();
    };
    makeFile(RulesPassJournal::folder() + u'/' + id.toString(QUuid::WithoutBraces) + QStringLiteral(".journal"),
             QStringLiteral(R"({"folder":"%1","trigger":"background","date":"2024-05-12T10:00:00.000Z"})").arg(folder).toUtf8() + '\n'
                 + line(QStringLiteral("x.dat"), QStringLiteral("Sub/x.dat")) + '\n' + line(QStringLiteral("y.dat"), QStringLiteral("Sub/y.dat")) + '\n');

    FolderRulesService rules(store, history);
    const std::optional<Record> record = recordAfterRecovery(history, folder);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, id.toString(QUuid::WithoutBraces)) << "the pass's id";
    EXPECT_EQ(record->summary, (QStringList{FolderRulesService::summary(1, rule.action), QString::fromUtf8(kInterrupted)}));
    EXPECT_EQ(record->entries, (QList<FolderRulesHistory::Entry>{{QStringLiteral("x.dat"), rule.destinationName()}}));
    // The rule's statistics count the interrupted pass, as the history lists it.
    const std::optional<FolderRule> counted = rules.rule(rule.id);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->runCount, 1);
    EXPECT_EQ(counted->totalItemCount, 1);
    EXPECT_EQ(counted->lastRunItemCount, 1);
    EXPECT_EQ(counted->lastRun, QDateTime::fromString(QStringLiteral("2024-05-12T10:00:00.000Z"), Qt::ISODateWithMs));
    {
        // Recovered once: a service made later counts nothing more.
        FolderRulesService again(store, history);
        EXPECT_EQ(again.rule(rule.id)->runCount, 1);
    }
    ASSERT_TRUE(settled(history.reverse(*record)));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/x.dat")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/y.dat")));
}

// The agent's side: the pass of the rules stored, ended as the parent asked.
TEST(FolderRulePassCutShortChild, DISABLED_RunThePass)
{
    useParentFolders();
    qputenv("HOME", qgetenv(kHomeVariable));
    platform::FileDefaultsStore store(QFile::decodeName(qgetenv(kStoreVariable)));
    FolderRulesHistory history(store);
    FolderRulesService rules(store, history);
    if (qgetenv(kKeepBothVariable) == "1")
        platform::DefaultsStore::shared().setString(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
    const bool slow = qgetenv(kSlowVariable) == "1";
    const int killAtRename = qgetenv(kKillAtRenameVariable).toInt();
    static std::atomic<int> renames{0};
    FileOperations::setBeforeRenameForTesting([slow, killAtRename](const QString &, const QString &) {
        if (++renames == killAtRename)
            ::kill(::getpid(), SIGKILL);
        if (slow)
            ::usleep(300);
    });
    // The system's attributes, but death just before the chosen tag write.
    struct DyingAttributes : platform::ExtendedAttributes {
        int killAt = 0;
        int tags = 0;
        std::expected<void, int> setValue(const QByteArray &path, const QByteArray &name, const QByteArray &value, Links links) override
        {
            if (name == "user.xdg.tags" && ++tags == killAt)
                ::kill(::getpid(), SIGKILL);
            return platform::ExtendedAttributes::setValue(path, name, value, links);
        }
    } attributes;
    attributes.killAt = qgetenv(kKillAtTagVariable).toInt();
    platform::ExtendedAttributes::setShared(&attributes);
    static std::atomic<int> trashed{0};
    platform::Trash::setBeforeMoveForTesting([killAt = qgetenv(kKillAtTrashVariable).toInt()](const QString &, const QString &) {
        if (++trashed == killAt)
            ::kill(::getpid(), SIGKILL);
    });
    const FolderRulesService::BackgroundOutcome outcome = finish(rules.runBackgroundPass(platform::fileUrl(QFile::decodeName(qgetenv(kFolderVariable)))));
    platform::ExtendedAttributes::setShared(nullptr);
    EXPECT_EQ(outcome.kind, FolderRulesService::BackgroundOutcome::Kind::ran);
    // The record is on disk now; the process ends before the journal's removal has its turn.
    EXPECT_TRUE(rulesDatabase::waitForChanges(std::chrono::minutes(2)));
    EXPECT_TRUE(store.flush());
}

} // namespace wf::test
