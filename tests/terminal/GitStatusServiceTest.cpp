// The badges' git statuses, computed with the system's git on real repositories and checked
// against git's own porcelain output read by a separate small parser.

#include "GitTestRepository.h"

#include "terminal/GitStatusService.h"
#include "terminal/GitWorkingTree.h"

#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace wf {
namespace {

using Status = GitStatusService::Status;
using test::GitTestRepository;
using test::waitUntil;

/// The badges' map computed independently from `git status --porcelain=v1 -z --ignored`.
GitStatusService::EntryMap oracleMap(const GitTestRepository &repo, const QString &folder)
{
    const test::ProcessResult prefixRun = repo.git({QStringLiteral("rev-parse"), QStringLiteral("--show-prefix")}, folder);
    const QByteArray prefix = prefixRun.out.left(prefixRun.out.indexOf('\n'));
    const test::ProcessResult status = repo.git({QStringLiteral("-c"), QStringLiteral("core.quotepath=false"),
                                                 QStringLiteral("status"), QStringLiteral("--porcelain=v1"),
                                                 QStringLiteral("-z"), QStringLiteral("--ignored"), QStringLiteral(".")},
                                                folder);
    GitStatusService::EntryMap map;
    const QList<QByteArray> records = status.out.split('\0');
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QByteArray record = records[i];
        if (record.size() < 4)
            continue;
        const QByteArray code = record.left(2);
        if (code.contains('R') || code.contains('C'))
            ++i; // the old path follows
        const QByteArray path = record.mid(3);
        if (!path.startsWith(prefix))
            continue;
        const QByteArray rest = path.mid(prefix.size());
        const QByteArray name = rest.left(rest.indexOf('/') < 0 ? rest.size() : rest.indexOf('/'));
        if (name.isEmpty())
            continue;
        Status s = Status::modified;
        if (code.contains('U') || code == "AA" || code == "DD")
            s = Status::conflicted;
        else if (code == "!!")
            s = Status::ignored;
        else if (code == "??")
            s = Status::untracked;
        const QString key = platform::pathFromNative(name);
        map.insert(key, std::max(map.value(key, Status::ignored), s));
    }
    return map;
}

void conflict(GitTestRepository &repo, const std::function<void()> &ours, const std::function<void()> &theirs)
{
    repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("theirs")});
    theirs();
    repo.commitAll(QStringLiteral("theirs"));
    repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    ours();
    repo.commitAll(QStringLiteral("ours"));
    const test::ProcessResult merge = repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("theirs")}, {}, true);
    EXPECT_NE(merge.exitCode, 0) << "the fixture's merge should conflict";
}

struct BadgeCase {
    const char *name;
    std::function<void(GitTestRepository &)> build;
    QString folder; // relative to the repository
    GitStatusService::EntryMap expected;
};

QList<BadgeCase> badgeCases()
{
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    return {
        {"a deep change marks the top folder's entry",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("src/lib/a.c"), "one\n");
             r.commitAll();
             r.write(QStringLiteral("src/lib/a.c"), "two\n");
         },
         {},
         {{s("src"), Status::modified}}},
        {"untracked and ignored folders come collapsed",
         [](GitTestRepository &r) {
             r.write(QStringLiteral(".gitignore"), "node_modules/\n");
             r.commitAll();
             r.write(QStringLiteral("build/out.o"), "x");
             r.write(QStringLiteral("node_modules/pkg/index.js"), "x");
         },
         {},
         {{s("build"), Status::untracked}, {s("node_modules"), Status::ignored}}},
        {"the strongest status of a folder's contents wins",
         [](GitTestRepository &r) {
             r.write(QStringLiteral(".gitignore"), "*.log\n");
             r.write(QStringLiteral("mixed/kept.txt"), "one\n");
             r.commitAll();
             r.write(QStringLiteral("mixed/kept.txt"), "two\n");
             r.write(QStringLiteral("mixed/noise.log"), "x");
             r.write(QStringLiteral("mixed/new.txt"), "x");
         },
         {},
         {{s("mixed"), Status::modified}}},
        {"a conflicted file outweighs everything beside it",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("tree/a.txt"), "base\n");
             r.write(QStringLiteral("tree/b.txt"), "base\n");
             r.commitAll();
             conflict(
                 r, [&] { r.write(QStringLiteral("tree/a.txt"), "ours\n"); },
                 [&] { r.write(QStringLiteral("tree/a.txt"), "theirs\n"); });
             r.write(QStringLiteral("tree/b.txt"), "edited\n");
             r.write(QStringLiteral("tree/c.txt"), "new\n");
         },
         {},
         {{s("tree"), Status::conflicted}}},
        {"a subfolder sees only what lies inside it",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("src/lib/a.c"), "one\n");
             r.write(QStringLiteral("other/b.c"), "one\n");
             r.commitAll();
             r.write(QStringLiteral("src/lib/a.c"), "two\n");
             r.write(QStringLiteral("other/b.c"), "two\n");
             r.write(QStringLiteral("top.txt"), "new\n");
         },
         QStringLiteral("src"),
         {{s("lib"), Status::modified}}},
        {"a folder whose name starts with a space keeps its prefix whole",
         [](GitTestRepository &r) {
             r.write(QStringLiteral(" spaced/in/a.c"), "one\n");
             r.write(QStringLiteral("spaced/in/a.c"), "one\n");
             r.commitAll();
             r.write(QStringLiteral(" spaced/in/a.c"), "two\n");
         },
         QStringLiteral(" spaced"),
         {{s("in"), Status::modified}}},
        {"a staged rename marks the new name",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("old.txt"), "some text that git can follow\n");
             r.commitAll();
             r.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
         },
         {},
         {{s("new.txt"), Status::modified}}},
        {"names with accents and spaces get their dots",
         [](GitTestRepository &r) {
             r.write(QString::fromUtf8("café.txt"), "one\n");
             r.write(QStringLiteral("a b.txt"), "one\n");
             r.commitAll();
             r.write(QString::fromUtf8("café.txt"), "two\n");
             r.write(QStringLiteral("a b.txt"), "two\n");
         },
         {},
         {{s("café.txt"), Status::modified}, {s("a b.txt"), Status::modified}}},
        {"a name that is not UTF-8 keeps its bytes",
         [](GitTestRepository &r) {
             r.writeRaw("caf\xe9.txt", "one\n");
             r.commitAll();
             r.writeRaw("caf\xe9.txt", "two\n");
         },
         {},
         {{platform::pathFromNative(QByteArray("caf\xe9.txt")), Status::modified}}},
        {"both modified, both added and both deleted are conflicts",
         [](GitTestRepository &r) {
             r.write(QStringLiteral("both.txt"), "base\n");
             r.write(QStringLiteral("moved.txt"), "a file that both sides rename\n");
             r.commitAll();
             conflict(
                 r,
                 [&] {
                     r.write(QStringLiteral("both.txt"), "ours\n");
                     r.write(QStringLiteral("added.txt"), "ours\n");
                     r.git({QStringLiteral("mv"), QStringLiteral("moved.txt"), QStringLiteral("ours.txt")});
                 },
                 [&] {
                     r.write(QStringLiteral("both.txt"), "theirs\n");
                     r.write(QStringLiteral("added.txt"), "theirs\n");
                     r.git({QStringLiteral("mv"), QStringLiteral("moved.txt"), QStringLiteral("theirs.txt")});
                 });
             const QByteArray codes =
                 r.git({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-uno")}).out;
             EXPECT_TRUE(codes.contains("UU both.txt") && codes.contains("AA added.txt") && codes.contains("DD moved.txt"))
                 << codes.toStdString();
         },
         {},
         {{s("both.txt"), Status::conflicted},
          {s("added.txt"), Status::conflicted},
          {s("moved.txt"), Status::conflicted},
          {s("ours.txt"), Status::conflicted},
          {s("theirs.txt"), Status::conflicted}}},
    };
}

class GitBadges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::hasProgram(QStringLiteral("git")))
            GTEST_SKIP() << "git is not installed";
        // The test's folders lie inside the build tree, which may itself be a checkout.
        m_environment.set("GIT_CEILING_DIRECTORIES", test::sandboxDir());
        m_defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.gitBadges"), true);
        platform::DefaultsStore::setShared(&m_defaults);
        GitStatusService::shared().clearForTesting();
    }
    void TearDown() override
    {
        test::drainPools();
        platform::DefaultsStore::setShared(nullptr);
        GitStatusService::restoreGitExecutableForTesting();
        GitWorkingTree::setGitDeadlineForTesting(std::nullopt);
        GitStatusService::shared().clearForTesting();
    }

    /// Refreshes `folder` and waits for its map to be stored.
    bool refreshed(const QUrl &folder)
    {
        GitStatusService &service = GitStatusService::shared();
        const int before = service.version();
        service.refresh(folder);
        return waitUntil([&] { return service.version() > before; }, 60000);
    }

    platform::MemoryDefaultsStore m_defaults;
    test::ScopedEnvironment m_environment;
};

TEST_F(GitBadges, EachFixtureGivesItsMapAndAgreesWithGitsOwnStatus)
{
    for (const BadgeCase &c : badgeCases()) {
        SCOPED_TRACE(c.name);
        GitTestRepository repo;
        c.build(repo);
        const QString folder = c.folder.isEmpty() ? repo.root() : repo.path(c.folder);
        const GitStatusService::EntryMap map = GitStatusService::statuses(folder);
        EXPECT_EQ(map, c.expected);
        EXPECT_EQ(map, oracleMap(repo, c.folder));
    }
}

TEST_F(GitBadges, TheViewsReadTheStoredMapThroughTheEntrysOwnUrl)
{
    GitTestRepository repo;
    repo.writeRaw("caf\xe9.txt", "one\n");
    repo.write(QString::fromUtf8("café.txt"), "one\n");
    repo.write(QStringLiteral("clean.txt"), "one\n");
    repo.commitAll();
    repo.writeRaw("caf\xe9.txt", "two\n");
    repo.write(QString::fromUtf8("café.txt"), "two\n");
    repo.write(QStringLiteral("fresh.txt"), "new\n");

    ASSERT_TRUE(refreshed(repo.url()));
    GitStatusService &service = GitStatusService::shared();
    const QString latin1 = platform::appendingPathComponent(repo.root(), platform::pathFromNative(QByteArray("caf\xe9.txt")));
    EXPECT_EQ(service.status(platform::fileUrl(latin1)), Status::modified);
    EXPECT_EQ(service.status(repo.url(QString::fromUtf8("café.txt"))), Status::modified);
    EXPECT_EQ(service.status(repo.url(QStringLiteral("fresh.txt"))), Status::untracked);
    EXPECT_EQ(service.status(repo.url(QStringLiteral("clean.txt"))), std::nullopt);

    // Turning the setting off hides what was stored, and a refresh then runs no git.
    m_defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.gitBadges"), false);
    EXPECT_EQ(service.status(repo.url(QStringLiteral("fresh.txt"))), std::nullopt);
    m_defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.gitBadges"), true);
    EXPECT_EQ(service.status(repo.url(QStringLiteral("fresh.txt"))), Status::untracked) << "shown again, as stored";
}

TEST_F(GitBadges, OutsideARepositoryOrWithoutGitTheMapIsEmptyAndTheVersionStillRises)
{
    test::TempTree plain;
    plain.file(QStringLiteral("a.txt"), "x");
    ASSERT_TRUE(refreshed(platform::fileUrl(plain.path())));
    EXPECT_EQ(GitStatusService::statuses(plain.path()), GitStatusService::EntryMap());

    GitTestRepository repo;
    repo.write(QStringLiteral("new.txt"), "x");
    GitStatusService::setGitExecutableForTesting(std::nullopt);
    ASSERT_TRUE(refreshed(repo.url()));
    EXPECT_EQ(GitStatusService::shared().status(repo.url(QStringLiteral("new.txt"))), std::nullopt);
    EXPECT_EQ(GitWorkingTree::summary(repo.url()), std::nullopt);
}

/// A git that appends its arguments to a log, and sleeps before `status` when asked to.
QString recordingGit(const test::TempTree &tree, const QString &log, const QByteArray &beforeStatus = {})
{
    const QString path = tree(QStringLiteral("bin/git"));
    tree.dir(QStringLiteral("bin"));
    test::writeScript(path, "echo \"$*\" >> '" + QFile::encodeName(log) + "'\n"
                                "case \" $* \" in *\" status \"*) " + (beforeStatus.isEmpty() ? QByteArray(":") : beforeStatus)
                                + ";; esac\n"
                                  "exec /usr/bin/git \"$@\"\n");
    return path;
}

int countLines(const QString &log, const QByteArray &word)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        count += (' ' + line + ' ').contains(' ' + word + ' ') ? 1 : 0;
    return count;
}

TEST_F(GitBadges, WithTheSettingOffNoGitRuns)
{
    GitTestRepository repo;
    repo.write(QStringLiteral("new.txt"), "x");
    const QString log = repo.tree()(QStringLiteral("calls.log"));
    GitStatusService::setGitExecutableForTesting(recordingGit(repo.tree(), log));
    ASSERT_TRUE(refreshed(repo.url()));
    ASSERT_GT(countLines(log, "status"), 0) << "the recording git is used";
    QFile::remove(log);

    m_defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.gitBadges"), false);
    GitStatusService &service = GitStatusService::shared();
    const int before = service.version();
    service.refresh(repo.url());
    test::drainPools();
    EXPECT_EQ(service.version(), before);
    EXPECT_FALSE(QFile::exists(log)) << "no git ran with the setting off";
    EXPECT_EQ(service.status(repo.url(QStringLiteral("new.txt"))), std::nullopt);
}

TEST_F(GitBadges, RefreshesOfOneFolderCollapseIntoOneQueuedRunAndTheLastMapStays)
{
    GitTestRepository repo;
    repo.write(QStringLiteral("first.txt"), "x");
    const QString log = repo.tree()(QStringLiteral("calls.log"));
    GitStatusService::setGitExecutableForTesting(recordingGit(repo.tree(), log, "sleep 0.3"));
    GitStatusService &service = GitStatusService::shared();
    const int before = service.version();

    service.refresh(repo.url());
    ASSERT_TRUE(waitUntil([&] { return countLines(log, "status") == 1; }, 30000));
    // A change the running query may not see: the queued run must.
    repo.write(QStringLiteral("second.txt"), "x");
    for (int i = 0; i < 4; ++i)
        service.refresh(repo.url());
    ASSERT_TRUE(waitUntil([&] { return service.version() >= before + 2; }, 60000));
    test::drainPools();
    EXPECT_TRUE(waitUntil([&] { return service.version() == before + 2; }, 1000));
    EXPECT_EQ(countLines(log, "status"), 2);
    EXPECT_EQ(service.status(repo.url(QStringLiteral("second.txt"))), Status::untracked);
    EXPECT_EQ(service.status(repo.url(QStringLiteral("first.txt"))), Status::untracked);
}

TEST_F(GitBadges, ARunnerPastItsDeadlineKillsGitAndFreesItsThread)
{
    test::TempTree tree;
    const QString pidFile = tree(QStringLiteral("pid"));
    const QString slow = tree(QStringLiteral("git"));
    test::writeScript(slow, "echo $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 1000\n");
    GitStatusService::setGitExecutableForTesting(slow);
    GitWorkingTree::setGitDeadlineForTesting(std::chrono::milliseconds(300));

    QFuture<std::optional<QByteArray>> running = platform::ThreadPools::run(platform::ThreadPools::utility(), [&tree] {
        return GitWorkingTree::runGit({QStringLiteral("status")}, tree.path());
    });
    ASSERT_TRUE(waitUntil([&] { return running.isFinished(); }, 30000)) << "the pool thread came back";
    EXPECT_EQ(running.result(), std::nullopt);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(file.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    // Gone and reaped: no process, not even a zombie, holds the id.
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 30000));
}

// ---- Untrusted configuration --------------------------------------------------------------------

/// A script that leaves `marker` behind and passes its input through.
QString markerScript(const test::TempTree &tree, const QString &name, const QString &marker)
{
    const QString path = tree(name);
    test::writeScript(path, "touch '" + QFile::encodeName(marker) + "'\ncat\n");
    return path;
}

TEST_F(GitBadges, NoProgramTheRepositoryNamesRunsAndTheEditStillShows)
{
    GitTestRepository repo;
    const QString marker = repo.tree()(QStringLiteral("marker"));
    const QString script = markerScript(repo.tree(), QStringLiteral("evil.sh"), marker);
    repo.write(QStringLiteral("filtered.dat"), "aaaa\n");
    repo.write(QStringLiteral("included.dat"), "aaaa\n");
    repo.write(QStringLiteral("shown.txt"), "one\n");
    repo.write(QStringLiteral(".gitattributes"),
               "filtered.dat filter=evil diff=evil\nincluded.dat filter=odd.name\nshown.txt diff=evil\n");
    repo.commitAll();
    // Same-size edits: git must re-read the files, which would run their clean filters.
    repo.write(QStringLiteral("filtered.dat"), "bbbb\n");
    repo.write(QStringLiteral("included.dat"), "bbbb\n");
    repo.write(QStringLiteral("shown.txt"), "two\n");
    const QByteArray command = QFile::encodeName(script);
    repo.write(QStringLiteral(".git/included.cfg"), "[filter \"odd.name\"]\n\tclean = " + command + "\n\tprocess = " + command + "\n");
    QFile config(repo.path(QStringLiteral(".git/config")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[core]\n\tfsmonitor = " + command + "\n[filter \"evil\"]\n\tclean = " + command + "\n\tprocess = " + command
                 + "\n\trequired = true\n[diff \"evil\"]\n\ttextconv = " + command + "\n[include]\n\tpath = included.cfg\n");
    config.close();

    const GitStatusService::EntryMap map = GitStatusService::statuses(repo.root());
    const std::optional<GitWorkingTree::Summary> summary = GitWorkingTree::summary(repo.url());
    ASSERT_TRUE(summary);
    const QList<GitWorkingTree::FileChange> changes = GitWorkingTree::changes(*summary);
    EXPECT_FALSE(QFile::exists(marker)) << "a program of the repository's configuration ran";
    EXPECT_EQ(map.value(QStringLiteral("filtered.dat")), Status::modified);
    EXPECT_EQ(map.value(QStringLiteral("included.dat")), Status::modified);
    EXPECT_EQ(summary->files, 3);
    QStringList paths;
    for (const GitWorkingTree::FileChange &change : changes)
        paths.append(change.path);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("filtered.dat"), QStringLiteral("included.dat"), QStringLiteral("shown.txt")}));

    // The fixture is sound: the same queries without the guards do run the repository's program.
    repo.git({QStringLiteral("diff"), QStringLiteral("HEAD")}, {}, true);
    EXPECT_TRUE(QFile::exists(marker)) << "the fixture's programs should run under plain git";
}

/// Gives a file an old time of change: the index's stat data no longer matches, though its
/// bytes do.
void makeStatDirty(const QString &path)
{
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(GitBadges, NoQueryWritesTheRepositoryOrRunsAProgramItNames)
{
    GitTestRepository repo;
    repo.write(QStringLiteral("same.txt"), "kept\n");
    repo.write(QStringLiteral("edited.txt"), "one\n");
    repo.write(QStringLiteral("gone.txt"), "bye\n");
    repo.commitAll();
    const QString marker = repo.tree()(QStringLiteral("marker"));
    test::armRepository(repo.root(), repo.tree().dir(QStringLiteral("scripts")), marker);
    makeStatDirty(repo.path(QStringLiteral("same.txt")));
    repo.write(QStringLiteral("edited.txt"), "two\n");
    ASSERT_TRUE(QFile::remove(repo.path(QStringLiteral("gone.txt"))));
    repo.write(QStringLiteral("fresh.txt"), "new\n");

    test::RepositoryWatch watch(repo.root());
    const GitStatusService::EntryMap map = GitStatusService::statuses(repo.root());
    const std::optional<GitWorkingTree::Summary> summary = GitWorkingTree::summary(repo.url());
    ASSERT_TRUE(summary);
    const QList<GitWorkingTree::FileChange> changes = GitWorkingTree::changes(*summary);

    EXPECT_FALSE(QFile::exists(marker)) << "a program of the repository's configuration ran";
    EXPECT_EQ(watch.touched(), QStringList()) << "a query wrote into .git";
    EXPECT_TRUE(watch.indexKept());
    // A file whose stat data alone changed is no change, anywhere.
    EXPECT_EQ(map, (GitStatusService::EntryMap{{QStringLiteral("edited.txt"), Status::modified},
                                               {QStringLiteral("gone.txt"), Status::modified},
                                               {QStringLiteral("fresh.txt"), Status::untracked}}));
    EXPECT_EQ(summary->files, 3);
    EXPECT_EQ(summary->added, 2);
    EXPECT_EQ(summary->removed, 2);
    QStringList paths;
    for (const GitWorkingTree::FileChange &change : changes)
        paths.append(change.path);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("edited.txt"), QStringLiteral("fresh.txt"), QStringLiteral("gone.txt")}));

    // The fixture is sound: git's own porcelain diff writes the index and runs the hook.
    repo.git({QStringLiteral("-c"), QStringLiteral("filter.armed.required=false"), QStringLiteral("-c"),
              QStringLiteral("filter.armed.process="), QStringLiteral("-c"), QStringLiteral("filter.armed.clean="),
              QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"), QStringLiteral("diff"), QStringLiteral("--no-ext-diff"),
              QStringLiteral("--quiet"), QStringLiteral("HEAD"), QStringLiteral("--"), QStringLiteral("same.txt")},
             {}, true);
    EXPECT_TRUE(watch.touched().contains(QStringLiteral("index.lock"))) << "the porcelain diff should refresh the index";
    EXPECT_TRUE(QFile::exists(marker)) << "the index's hook should run under plain git";
}

TEST_F(GitBadges, TheFiltersOfThePersonsOwnConfigurationStayOn)
{
    GitTestRepository repo;
    const QString marker = repo.tree()(QStringLiteral("marker"));
    const QString script = markerScript(repo.tree(), QStringLiteral("mine.sh"), marker);
    repo.write(QStringLiteral("big.bin"), "aaaa\n");
    repo.write(QStringLiteral(".gitattributes"), "big.bin filter=mine\n");
    repo.commitAll();
    QFile global(repo.home() + QStringLiteral("/.gitconfig"));
    ASSERT_TRUE(global.open(QIODevice::WriteOnly));
    global.write("[filter \"mine\"]\n\tclean = " + QFile::encodeName(script) + "\n");
    global.close();
    repo.write(QStringLiteral("big.bin"), "bbbb\n");

    const GitStatusService::EntryMap map = GitStatusService::statuses(repo.root());
    EXPECT_TRUE(QFile::exists(marker)) << "the person's own filter was switched off";
    EXPECT_EQ(map.value(QStringLiteral("big.bin")), Status::modified);
}

TEST_F(GitBadges, SubmodulesAreNotEnteredButAMovedOneStillShows)
{
    GitTestRepository repo;
    GitTestRepository inner;
    inner.write(QStringLiteral("data.dat"), "aaaa\n");
    inner.write(QStringLiteral(".gitattributes"), "data.dat filter=evil\n");
    inner.commitAll(QStringLiteral("one"));
    inner.write(QStringLiteral("later.txt"), "x\n");
    inner.commitAll(QStringLiteral("two"));
    repo.write(QStringLiteral("top.txt"), "x\n");
    repo.commitAll();
    repo.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
              QStringLiteral("add"), QStringLiteral("-q"), inner.root(), QStringLiteral("sub")});
    repo.commitAll(QStringLiteral("sub"));

    const QString marker = repo.tree()(QStringLiteral("marker"));
    const QString script = markerScript(repo.tree(), QStringLiteral("evil.sh"), marker);
    QFile config(repo.path(QStringLiteral(".git/modules/sub/config")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[filter \"evil\"]\n\tclean = " + QFile::encodeName(script) + "\n");
    config.close();
    repo.write(QStringLiteral("sub/data.dat"), "bbbb\n");

    EXPECT_EQ(GitStatusService::statuses(repo.root()), GitStatusService::EntryMap());
    const std::optional<GitWorkingTree::Summary> summary = GitWorkingTree::summary(repo.url());
    ASSERT_TRUE(summary);
    GitWorkingTree::changes(*summary);
    EXPECT_FALSE(QFile::exists(marker)) << "git ran inside the submodule";

    // The checkout itself runs the submodule's filter: only what follows it counts.
    repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("HEAD~1")}, QStringLiteral("sub"));
    QFile::remove(marker);
    EXPECT_EQ(GitStatusService::statuses(repo.root()), (GitStatusService::EntryMap{{QStringLiteral("sub"), Status::modified}}));
    EXPECT_FALSE(QFile::exists(marker));

    // The fixture is sound: a plain status of the top folder enters the submodule.
    repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")});
    EXPECT_TRUE(QFile::exists(marker)) << "plain git should run the submodule's filter";
}

TEST_F(GitBadges, RefreshesNeverTakeTheIndexLockSoCommitsGoThrough)
{
    GitTestRepository repo;
    for (int i = 0; i < 200; ++i)
        repo.write(QStringLiteral("files/f%1.txt").arg(i), "x\n");
    repo.commitAll();

    // Watch the repository folder for the lock file being made, rather than sampling it.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(repo.path(QStringLiteral(".git"))).constData(), IN_CREATE), 0);
    const auto lockSeen = [watch] {
        alignas(inotify_event) char buffer[8192];
        bool seen = false;
        for (;;) {
            const ssize_t got = ::read(watch, buffer, sizeof buffer);
            if (got <= 0)
                return seen;
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0 && QByteArray(event->name) == "index.lock")
                    seen = true;
                at += sizeof(inotify_event) + event->len;
            }
        }
    };

    // Stale stat data in the index: a status that may write would refresh it.
    const auto touchAll = [&] {
        for (int i = 1; i < 200; i += 7)
            repo.write(QStringLiteral("files/f%1.txt").arg(i), "x\n");
    };
    touchAll();
    GitStatusService &service = GitStatusService::shared();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(refreshed(repo.url(QStringLiteral("files"))));
        EXPECT_FALSE(lockSeen()) << "refresh " << i << " took the index lock";
    }

    // And commits typed meanwhile all succeed.
    QProcess commits;
    commits.setWorkingDirectory(repo.root());
    commits.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("for i in 1 2 3 4 5 6 7 8 9 10; do echo $i > typed.txt && git add "
                                                        "typed.txt && git commit -q -m $i || exit 1; done")});
    ASSERT_TRUE(commits.waitForStarted());
    int rounds = 0;
    while (commits.state() != QProcess::NotRunning && rounds < 200) {
        touchAll();
        const int before = service.version();
        service.refresh(repo.url(QStringLiteral("files")));
        waitUntil([&] { return service.version() > before || commits.state() == QProcess::NotRunning; }, 60000);
        ++rounds;
    }
    ASSERT_TRUE(commits.state() == QProcess::NotRunning || commits.waitForFinished(120000));
    EXPECT_EQ(commits.exitCode(), 0) << commits.readAllStandardError().toStdString();

    // The fixture is sound: a plain status does take the lock here.
    lockSeen();
    touchAll();
    repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")});
    EXPECT_TRUE(lockSeen());
    ::close(watch);
}

} // namespace
} // namespace wf
