// A pass of the background agent killed half-way: no file is lost, and what it moved can be
// seen in the history and taken back.

#include "rules/FolderRulesService.h"

#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/RulesPassJournal.h"

#include "support/ChildTest.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace wf::test {
namespace {

constexpr int kFiles = 2000;
constexpr char kFolderVariable[] = "WF_CUT_FOLDER";
constexpr char kStoreVariable[] = "WF_CUT_STORE";
constexpr char kHomeVariable[] = "WF_CUT_HOME";

QString fileName(int i)
{
    return QStringLiteral("f%1.dat").arg(i, 4, 10, QLatin1Char('0'));
}

bool journalExists()
{
    return !QDir(RulesPassJournal::folder()).entryList({QStringLiteral("*.journal")}, QDir::Files).isEmpty();
}

/// Every file of the tree below `folder`, relative, as find lists them.
QStringList filesBelow(const QString &folder)
{
    const ProcessResult found = run(QStringLiteral("find"), {folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-printf"),
                                                             QStringLiteral("%P\\n")});
    QStringList names = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

} // namespace

TEST(FolderRulePassCutShort, AKilledPassLosesNothingAndCanBeTakenBack)
{
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        TempTree tree;
        const QString folder = tree.dir(QStringLiteral("Inbox"));
        const QByteArray native = platform::nativePath(folder).value();
        for (int i = 0; i < kFiles; ++i) {
            const int fd = ::open((native + '/' + fileName(i).toUtf8()).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
        const QString storeFile = tree(QStringLiteral("defaults.json"));
        {
            platform::FileDefaultsStore store(storeFile);
            FolderRulesHistory history(store);
            FolderRulesService rules(store, history);
            FolderRule rule(platform::fileUrl(folder), {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral(".dat"))},
                            FolderRule::Action::moveToSubfolder(QStringLiteral("Sub")));
            rule.askBeforeRunning = false;
            rule.hasRunWithPreview = true;
            rules.add(rule);
            ASSERT_TRUE(store.flush());
        }
        shareFoldersWithChildren();
        qputenv(kFolderVariable, QFile::encodeName(folder));
        qputenv(kStoreVariable, QFile::encodeName(storeFile));
        qputenv(kHomeVariable, qgetenv("HOME"));

        QProcess child;
        startChildTest(child, QStringLiteral("FolderRulePassCutShortChild.DISABLED_MoveEverything"));
        ASSERT_TRUE(waitUntil([&] { return journalExists() || child.state() == QProcess::NotRunning; }, 60000));
        // Somewhere in the middle, or after the end: either must lose nothing.
        QThread::msleep(QRandomGenerator::global()->bounded(700));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();

        // Every file is in its old place or in the subfolder, once, and nothing else is there.
        QStringList listed = filesBelow(folder);
        int moved = 0;
        for (int i = 0; i < kFiles; ++i) {
            const bool top = listed.contains(fileName(i));
            const bool inSub = listed.contains(QStringLiteral("Sub/") + fileName(i));
            EXPECT_NE(top, inSub) << fileName(i).toStdString();
            moved += inSub ? 1 : 0;
        }
        listed.removeIf([](const QString &name) { return name == u"Sub" || name.endsWith(QStringLiteral(".dat")); });
        EXPECT_TRUE(listed.isEmpty()) << listed.join(u',').toStdString();

        // A service made afterwards turns the journal into a record of exactly what moved.
        platform::FileDefaultsStore store(storeFile);
        FolderRulesHistory history(store);
        const bool cutShort = journalExists();
        FolderRulesService rules(store, history);
        if (!cutShort)
            continue; // the pass had finished and recorded itself
        ASSERT_TRUE(waitUntil([] { return !journalExists(); }, 20000)) << "the journal goes once its record is on disk";
        const QList<FolderRulesHistory::Record> records = history.records(platform::fileUrl(folder));
        if (moved == 0) {
            EXPECT_TRUE(records.isEmpty());
            continue;
        }
        ASSERT_EQ(records.size(), 1);
        const FolderRulesHistory::Record record = records.first();
        EXPECT_TRUE(record.summary.contains(QStringLiteral("Interrupted before it finished")));
        ASSERT_TRUE(record.reversals);
        QStringList wayBack;
        for (const FolderRulesHistory::Reversal &reversal : *record.reversals)
            wayBack.append(platform::lastPathComponent(reversal.to));
        wayBack.sort();
        QStringList inSub = QDir(folder + QStringLiteral("/Sub")).entryList(QDir::Files);
        inSub.sort();
        EXPECT_EQ(wayBack, inSub) << "the reversals name exactly the moved files";
        ASSERT_TRUE(history.canReverse(record));
        history.reverse(record);
        EXPECT_TRUE(QDir(folder + QStringLiteral("/Sub")).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files).size(), kFiles);
        ASSERT_TRUE(store.flush());
    }
}

// The agent's side: a slow pass moving every file into the subfolder.
TEST(FolderRulePassCutShortChild, DISABLED_MoveEverything)
{
    useParentFolders();
    qputenv("HOME", qgetenv(kHomeVariable));
    platform::FileDefaultsStore store(QFile::decodeName(qgetenv(kStoreVariable)));
    FolderRulesHistory history(store);
    FolderRulesService rules(store, history);
    FileOperations::setBeforeRenameForTesting([](const QString &, const QString &) { ::usleep(300); });
    const FolderRulesService::BackgroundOutcome outcome = finish(rules.runBackgroundPass(platform::fileUrl(QFile::decodeName(qgetenv(kFolderVariable)))));
    EXPECT_EQ(outcome.kind, FolderRulesService::BackgroundOutcome::Kind::ran);
    store.flush();
}

} // namespace wf::test
