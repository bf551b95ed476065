// The terminal's git model: refreshes in series with one queued, results applied in order,
// signals only on real changes, with the queries replaced by a fake the test lets answer; and
// once end to end on a real repository.

#include "GitTestRepository.h"

#include "terminal/TerminalGitModel.h"

#include <QtCore/QFile>
#include <QtTest/QSignalSpy>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace wf {
namespace {

using GitWorkingTree::FileChange;
using GitWorkingTree::Summary;
using test::waitUntil;

/// Queries that answer only when the test lets them, one run at a time.
struct GatedGit {
    // Guards the counters and the list below: the queries change them on pool threads while the
    // test thread reads and releases.
    std::mutex mutex;
    std::condition_variable wake;
    // A running total, not a flag: run number k may answer once this reaches k. A release given
    // before its run starts is therefore kept and not lost.
    int released = 0;
    int started = 0;
    QList<QUrl> summaryFolders;
    int changesCalls = 0;

    static Summary summaryOf(const QUrl &folder)
    {
        // The file count is the length of the path, so different folders give different summaries:
        // 7 for "/work/a" and 8 for "/work/bb".
        return {folder, QStringLiteral("main"), int(folder.path().size()), 1, 2};
    }
    static QList<FileChange> changesOf(const Summary &summary)
    {
        FileChange file;
        file.path = summary.root.fileName() + QStringLiteral(".txt");
        return {file};
    }

    int startedCount()
    {
        std::lock_guard lock(mutex);
        return started;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        ++released;
        wake.notify_all();
    }

    static TerminalGitModel::Queries queries(const std::shared_ptr<GatedGit> &git)
    {
        // Both lambdas hold a shared pointer, so the fake stays alive for a query still on the
        // pool after the test has let go of it.
        return {[git](const QUrl &folder) -> std::optional<Summary> {
                    std::unique_lock lock(git->mutex);
                    // Numbers the runs in the order they start. The second run gets 2 and waits
                    // for the second release, even if the first has long since answered.
                    const int run = ++git->started;
                    git->summaryFolders.append(folder);
                    // Waiting gives up the mutex, without which startedCount() and release() would
                    // block for as long as a query is held back.
                    git->wake.wait(lock, [&] { return git->released >= run; });
                    if (folder.path().contains(QStringLiteral("outside")))
                        return std::nullopt;
                    return summaryOf(folder);
                },
                [git](const Summary &summary) {
                    // Not gated: this query takes its turn inside a run whose summary has already
                    // been let through, so one release covers the whole run.
                    std::lock_guard lock(git->mutex);
                    ++git->changesCalls;
                    return changesOf(summary);
                }};
    }
};

class TerminalGitModelRuns : public ::testing::Test
{
protected:
    // The fake goes in before any test sets a folder, since setting one starts a run at once.
    void SetUp() override { model->setQueriesForTesting(GatedGit::queries(git)); }
    void TearDown() override
    {
        // Nothing of the fake may stay blocked on the pool.
        for (int i = 0; i < 20; ++i)
            git->release();
        test::drainPools();
    }

    /// Lets the running query answer and waits until its result is stored.
    void finishRun()
    {
        // Counting ends of runs works where asking running() wouldn't: a queued run starts as soon
        // as the first ends, so the model can be running again by the time the wait looks. The
        // count is read before the release so that this run's end is sure to raise it.
        const int before = finished;
        git->release();
        ASSERT_TRUE(waitUntil([&] { return finished > before; }, 30000));
    }

    std::shared_ptr<GatedGit> git = std::make_shared<GatedGit>();
    std::unique_ptr<TerminalGitModel> model = std::make_unique<TerminalGitModel>();
    int finished = 0;
    // Declared last because members are initialised in order: it needs the model to exist, and its
    // lambda counts in `finished`.
    QMetaObject::Connection counting = QObject::connect(model.get(), &TerminalGitModel::runningChanged, [this] {
        if (!model->running())
            ++finished;
    });
};

const QUrl kA = QUrl::fromLocalFile(QStringLiteral("/work/a"));
const QUrl kB = QUrl::fromLocalFile(QStringLiteral("/work/bb"));
const QUrl kOutside = QUrl::fromLocalFile(QStringLiteral("/outside"));

TEST_F(TerminalGitModelRuns, WithoutAFolderNothingRuns)
{
    QSignalSpy running(model.get(), &TerminalGitModel::runningChanged);
    model->refresh();
    model->toggleChanges();
    EXPECT_FALSE(model->running());
    EXPECT_EQ(running.count(), 0);
    // A folder is what makes a run possible, so neither a refresh nor opening the pane may reach
    // the queries.
    EXPECT_EQ(git->startedCount(), 0);
}

TEST_F(TerminalGitModelRuns, RequestsDuringARunCollapseIntoOneMore)
{
    model->setFolder(kA);
    ASSERT_TRUE(model->running());
    QSignalSpy again(model.get(), &TerminalGitModel::againChanged);
    model->refresh();
    model->refresh();
    model->refresh();
    EXPECT_TRUE(model->again());
    // Read while the first run is still held back, so this counts only the rise; the flag falls
    // again when the queued run starts.
    EXPECT_EQ(again.count(), 1) << "raised once";
    finishRun();
    EXPECT_FALSE(model->again());
    ASSERT_TRUE(model->running()) << "the queued run started at once";
    finishRun();
    EXPECT_FALSE(model->running());
    // The pool is emptied first so that a third run, had one been queued, would be included in the
    // count.
    test::drainPools();
    EXPECT_EQ(git->startedCount(), 2);
}

TEST_F(TerminalGitModelRuns, TheSameFolderStartsNoRunAndSignalsFireOnlyOnRealChanges)
{
    QSignalSpy folder(model.get(), &TerminalGitModel::folderChanged);
    QSignalSpy summary(model.get(), &TerminalGitModel::summaryChanged);
    QSignalSpy changes(model.get(), &TerminalGitModel::changesChanged);
    model->setFolder(kA);
    finishRun();
    // Setting the folder it already has isn't a request to refresh: there is no run and no signal.
    // Only the explicit refresh below asks git again.
    model->setFolder(kA);
    EXPECT_FALSE(model->running());
    EXPECT_EQ(folder.count(), 1);
    EXPECT_EQ(summary.count(), 1);
    // The same answer again changes nothing that is observed.
    model->refresh();
    finishRun();
    EXPECT_EQ(summary.count(), 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model->summary(), GatedGit::summaryOf(kA));
    EXPECT_EQ(git->startedCount(), 2);
}

TEST_F(TerminalGitModelRuns, ANewFolderDuringARunStoresTheOldResultFirst)
{
    QList<std::optional<Summary>> stored;
    // Records the summary at the moment of each signal, so the list shows the order of storing and
    // not just the final value.
    QObject::connect(model.get(), &TerminalGitModel::summaryChanged, [&] { stored.append(model->summary()); });
    model->setFolder(kA);
    model->setFolder(kB);
    finishRun();
    // The folder is already kB, yet kA's answer is still stored; kB's replaces it when the queued
    // run ends.
    EXPECT_EQ(stored, (QList<std::optional<Summary>>{GatedGit::summaryOf(kA)}));
    finishRun();
    EXPECT_EQ(stored, (QList<std::optional<Summary>>{GatedGit::summaryOf(kA), GatedGit::summaryOf(kB)}));
    EXPECT_EQ(git->summaryFolders, (QList<QUrl>{kA, kB}));
}

TEST_F(TerminalGitModelRuns, OpeningThePaneOutsideARepositoryClosesItAgain)
{
    model->setFolder(kOutside);
    finishRun();
    model->toggleChanges();
    model->setFillsPanel(true);
    // The pane opens at once, before git has answered. It is the run's empty result that closes it
    // and takes the panel fill with it.
    EXPECT_TRUE(model->showsChanges());
    finishRun();
    EXPECT_FALSE(model->showsChanges());
    EXPECT_FALSE(model->fillsPanel());
    EXPECT_EQ(model->changes(), std::nullopt);
    EXPECT_EQ(model->summary(), std::nullopt);
}

TEST_F(TerminalGitModelRuns, OpeningDuringAClosedPaneRunLeavesTheChangesToTheQueuedRun)
{
    model->setFolder(kA);
    model->toggleChanges();
    EXPECT_TRUE(model->again());
    finishRun();
    // Whether a run fetches the changes is settled when it starts, so opening the pane in the
    // middle only queues another run.
    EXPECT_EQ(model->changes(), std::nullopt) << "the run began with the pane closed";
    finishRun();
    EXPECT_EQ(model->changes(), GatedGit::changesOf(GatedGit::summaryOf(kA)));
}

TEST_F(TerminalGitModelRuns, ClosingKeepsTheChangesAndARunStartedOpenStillStoresThem)
{
    model->setFolder(kA);
    finishRun();
    model->toggleChanges();
    finishRun();
    ASSERT_TRUE(model->changes());
    model->hideChanges();
    EXPECT_TRUE(model->changes()) << "closing keeps the list";

    model->setFolder(kB);
    finishRun();
    model->toggleChanges();
    ASSERT_TRUE(model->running());
    model->toggleChanges(); // closed again while the run goes on
    EXPECT_FALSE(model->showsChanges());
    finishRun();
    // The list kept from earlier was kA's, so finding kB's shows that this run stored its own
    // result although the pane was closed by then.
    EXPECT_EQ(model->changes(), GatedGit::changesOf(GatedGit::summaryOf(kB)));
}

TEST_F(TerminalGitModelRuns, AModelDestroyedDuringARunDropsTheResult)
{
    model->setFolder(kA);
    // Waits until the query is really blocked on the pool, so that the model is destroyed in the
    // middle of a run and not before it.
    ASSERT_TRUE(waitUntil([&] { return git->startedCount() == 1; }, 30000));
    // The counting lambda calls through the `model` pointer, which reset() sets to null before the
    // destructor runs, so it mustn't be reached by a signal from then on.
    QObject::disconnect(counting);
    model.reset();
    git->release();
    test::drainPools();
    // The result was posted to a watcher that went with the model. A second model's run, whose
    // end is posted after it, shows the event loop went past it without touching the first.
    TerminalGitModel other;
    // These queries answer at once, so the second model needs no release and its run ends by
    // itself.
    other.setQueriesForTesting({[](const QUrl &folder) { return std::optional(GatedGit::summaryOf(folder)); },
                                [](const Summary &summary) { return GatedGit::changesOf(summary); }});
    other.setFolder(kB);
    EXPECT_TRUE(waitUntil([&] { return other.summary().has_value(); }, 30000));
}

TEST_F(TerminalGitModelRuns, TheFillControlFollowsThePane)
{
    QSignalSpy fills(model.get(), &TerminalGitModel::fillsPanelChanged);
    model->setFolder(kA);
    finishRun();
    model->toggleChanges();
    finishRun();
    model->setFillsPanel(true);
    model->setFillsPanel(true);
    EXPECT_EQ(fills.count(), 1);
    model->toggleChanges();
    EXPECT_FALSE(model->fillsPanel());
    // The repeated call above raised nothing; this second signal comes from closing the pane,
    // which gives up the fill by itself.
    EXPECT_EQ(fills.count(), 2);
}

// ---- End to end ---------------------------------------------------------------------------------

class TerminalGitModelRepository : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp() also keeps the test body from running.
        if (!test::hasProgram(QStringLiteral("git")))
            GTEST_SKIP() << "git is not installed";
        // Git looks for a repository in the parent folders too; this stops the search at the
        // sandbox, so a checkout around it isn't picked up.
        m_environment.set("GIT_CEILING_DIRECTORIES", test::sandboxDir());
    }
    test::ScopedEnvironment m_environment;
};

TEST_F(TerminalGitModelRepository, OpeningThePaneListsTheChangesAndRunsNoProgramOfTheRepository)
{
    test::GitTestRepository repo;
    repo.write(QStringLiteral("b.txt"), "one\ntwo\n");
    repo.write(QStringLiteral("guarded.dat"), "aaaa\n");
    repo.write(QStringLiteral(".gitattributes"), "guarded.dat filter=evil\n");
    repo.commitAll();
    // Two lines added and one removed. With the new a.txt (one added) and guarded.dat (one each
    // way) the totals come to 3 files, 4 added and 2 removed. guarded.dat keeps its length, so its
    // size alone doesn't give the change away.
    repo.write(QStringLiteral("b.txt"), "one\n2\nthree\n");
    repo.write(QStringLiteral("a.txt"), "new\n");
    repo.write(QStringLiteral("guarded.dat"), "bbbb\n");
    const QString marker = repo.tree()(QStringLiteral("marker"));
    const QString script = repo.tree()(QStringLiteral("evil.sh"));
    // Creates the marker and passes the content through unchanged, so the marker is the trace to
    // look for if git runs it.
    test::writeScript(script, "touch '" + QFile::encodeName(marker) + "'\ncat\n");
    // The filter is configured only after the commit, so the test's own commit can't run the
    // script and leave the marker.
    QFile config(repo.path(QStringLiteral(".git/config")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[filter \"evil\"]\n\tclean = " + QFile::encodeName(script) + "\n\tprocess = " + QFile::encodeName(script) + "\n");
    config.close();

    TerminalGitModel model;
    model.setFolder(repo.url());
    ASSERT_TRUE(waitUntil([&] { return !model.running(); }, 60000));
    ASSERT_TRUE(model.summary());
    model.toggleChanges();
    // Waits for the list as well as for the end of the run, since the earlier run, with the pane
    // closed, stored none.
    ASSERT_TRUE(waitUntil([&] { return !model.running() && model.changes(); }, 60000));

    QStringList paths;
    for (const FileChange &file : *model.changes())
        paths.append(file.path);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("guarded.dat")}));
    EXPECT_FALSE(QFile::exists(marker)) << "the repository's filter ran";

    // The summary's totals are git's own.
    repo.git({QStringLiteral("-c"), QStringLiteral("filter.evil.clean="), QStringLiteral("-c"), QStringLiteral("filter.evil.process="),
              QStringLiteral("add"), QStringLiteral("-N"), QStringLiteral("a.txt")});
    // The -c options override the filter's commands for this call only, so the count doesn't run
    // the script. The add -N before it makes the untracked a.txt show up in the diff.
    const QByteArray numstat = repo.git({QStringLiteral("-c"), QStringLiteral("filter.evil.clean="), QStringLiteral("-c"),
                                         QStringLiteral("filter.evil.process="), QStringLiteral("diff"), QStringLiteral("HEAD"),
                                         QStringLiteral("--numstat")})
                                   .out;
    int files = 0;
    int added = 0;
    int removed = 0;
    for (const QByteArray &record : numstat.split('\n')) {
        const QList<QByteArray> fields = record.split('\t');
        // Splitting leaves an empty record after the last newline; having a single field, it is
        // passed over here.
        if (fields.size() == 3) {
            ++files;
            added += fields[0].toInt();
            removed += fields[1].toInt();
        }
    }
    EXPECT_EQ(model.summary()->files, files);
    EXPECT_EQ(model.summary()->added, added);
    EXPECT_EQ(model.summary()->removed, removed);
}

} // namespace
} // namespace wf
