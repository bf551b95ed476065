// Walks of what the index does not hold: a local folder walked once and refined from the pane's
// memory, its limits, progress and cancelling; a server location walked folder by folder
// through scripted listings, with its limits, reuse, hidden and linked folders, names from
// outside, lost connections and the server activity lines.

#include "model/locations/RemoteConnection.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerActivityLog.h"
#include "search/IndexCrawler.h"
#include "search/SearchIndex.h"
#include "search/SearchRun.h"
#include "search/SearchUsage.h"
#include "support/FakeRemoteSession.h"
#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>

using namespace wf;
using namespace wf::test;

namespace {

// Common ground for both kinds of walk. A test builds a run with makeRun or search, the run
// reports through onUpdate into received, and what it walked stays in memory for the next run of
// the same test. The index, registry, log and server store are shared by the whole process, so
// SetUp and TearDown both put them into a known state.
class WalkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        SearchUsage::dropCacheForTesting();
        SearchIndex::shared().resetForTesting();
        // An index that holds some other folder: the searched ones are not in it.
        SearchIndex::shared().setSnapshotForTesting(
            std::make_shared<const FileIndex>(buildIndex({elsewhere.path()}, {{elsewhere("x"), false, 1, 1}})));
        ServerActivityLog::shared().clearForTesting();
    }
    // Runs before the members are destroyed, which matters because hooks and update callbacks
    // point into the fixture. Pool work is finished first and the events it posted are delivered;
    // only then are the hooks removed and the shared objects emptied.
    void TearDown() override
    {
        drainPools();
        // Handling one event can post another, so a single pass might leave some behind.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        IndexCrawler::setBeforeListHookForTesting({});
        SearchRun::setLocalWalkLimitsForTesting(-1, -1);
        SearchRun::setServerWalkTimeSourceForTesting(nullptr);
        RemoteSessionRegistry::shared().setListSourceForTesting({});
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        ServerActivityLog::shared().clearForTesting();
        SearchIndex::shared().resetForTesting();
        SearchUsage::dropCacheForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// The texts of one server's activity lines.
    static QStringList lineTexts(const QString &key)
    {
        QStringList texts;
        for (const ServerActivityLog::Line &line : ServerActivityLog::shared().lines().value(key))
            texts << line.text;
        return texts;
    }

    // Builds a run without starting it, so a test can still change its limit or cancel it midway.
    // The route depends on the query, so the query is made first. Every run gets the same memory
    // object, which is what lets a second search answer from the first one's walk.
    std::shared_ptr<SearchRun> makeRun(const QString &text, const QUrl &scope, const SearchOptions &options = {})
    {
        auto run = std::make_shared<SearchRun>();
        run->text = text;
        run->scope = scope;
        run->options = options;
        run->memory = memory;
        run->query = SearchRun::makeQuery(text, options);
        run->route = SearchRun::routeFor(run->query, options, scope);
        run->onUpdate = [this](const SearchRun::Update &update) { received.append(update); };
        return run;
    }
    /// Starts a run and waits for its finished update.
    SearchRun::Update search(const QString &text, const QUrl &scope, const SearchOptions &options = {})
    {
        // Emptied first, or the finished update of an earlier search would end the wait at once.
        received.clear();
        std::shared_ptr<SearchRun> run = makeRun(text, scope, options);
        run->start();
        EXPECT_TRUE(waitUntil([&] { return !received.isEmpty() && received.last().isFinished; }, 60000));
        // After a timeout the list may be empty; the expectation above has then failed already,
        // and an empty update keeps last() from being called on nothing.
        return received.isEmpty() ? SearchRun::Update() : received.last();
    }

    // Sorted, so that comparisons are about which items were found and not about their rank.
    static QStringList names(const QList<FileItem> &items)
    {
        QStringList list;
        for (const FileItem &item : items)
            list << item.name;
        list.sort();
        return list;
    }

    TempTree elsewhere;
    platform::MemoryDefaultsStore defaults;
    // One object for the whole test. A test resets its server part when it needs a fresh walk.
    std::shared_ptr<SearchWalkMemory> memory = std::make_shared<SearchWalkMemory>();
    QList<SearchRun::Update> received;
};

} // namespace

// ---- Local walks ----------------------------------------------------------------------------

class LocalWalkTest : public WalkTest
{
protected:
    // Spreads 2000 files over 70 folders, 400 for each word. File 13, for example, becomes
    // d3/e6/Report-final-13.txt. "repo" is in 1200 of the names, "report" in 800 and "budget" in
    // 400. The two hidden files lie outside these numbers and turn up only when hidden files are
    // asked for.
    void SetUp() override
    {
        WalkTest::SetUp();
        // The walk remembers its root as a real path, so the path it is compared with has to be
        // resolved too.
        root = platform::resolvingSymlinks(tree.path());
        const char *words[] = {"report", "repository", "notes", "Report-final", "budget"};
        for (int i = 0; i < 2000; ++i) {
            const QString folder = QStringLiteral("d%1/e%2/").arg(i % 10).arg(i % 7);
            tree.file(folder + QStringLiteral("%1-%2.txt").arg(QString::fromLatin1(words[i % 5])).arg(i), "x");
        }
        tree.file(QStringLiteral(".hidden/report-secret.txt"), "x");
        tree.file(QStringLiteral("d1/.report-dot"), "x");
        // Counts the folders the walk is about to list. Zero after a search therefore means that
        // the disk was not walked.
        IndexCrawler::setBeforeListHookForTesting([this](const QByteArray &) { ++listings; });
    }

    /// `find ROOT -xdev` without dot-entries and what lies below them, names holding `word`.
    QStringList foundByFind(const QString &word) const
    {
        // An independent answer to compare the walk with. -mindepth 1 leaves out the root, whose
        // own name could match, and -prune stops at dot-names before anything below them is seen.
        // The doubled backslash passes \n on to find, which turns it into the line break.
        const ProcessResult result = run(QStringLiteral("find"), {root, QStringLiteral("-xdev"), QStringLiteral("-mindepth"), QStringLiteral("1"),
                                                                  QStringLiteral("("), QStringLiteral("-name"), QStringLiteral(".*"),
                                                                  QStringLiteral("-prune"), QStringLiteral(")"), QStringLiteral("-o"),
                                                                  QStringLiteral("-iname"), u'*' + word + u'*', QStringLiteral("-printf"),
                                                                  QStringLiteral("%f\\n")});
        QStringList found = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
        found.sort();
        return found;
    }

    TempTree tree;
    QString root;
    // Atomic because the hook runs on the walk's threads while the test reads the count from its
    // own.
    std::atomic<int> listings = 0;
};

TEST_F(LocalWalkTest, AFolderIsWalkedOnceAndRefiningAnswersFromMemory)
{
    SearchOptions options;
    // Names alone are compared with find, so matches inside files must not add to the total.
    options.matchContents = false;
    SearchRun::Update update = search(QStringLiteral("repo"), platform::fileUrl(root), options);
    EXPECT_GT(listings.load(), 0);
    ASSERT_TRUE(memory->local.has_value());
    EXPECT_EQ(memory->local->root, root);
    EXPECT_EQ(update.total, foundByFind(QStringLiteral("repo")).size());
    EXPECT_TRUE(update.isRanked);
    EXPECT_FALSE(update.isPartial);

    // The file is created after the walk, so find sees it and the remembered walk does not. That
    // gives 801 names from find and 800 results, and shows that the answer came from memory.
    listings = 0;
    run(QStringLiteral("touch"), {tree("d0/report-new-after-the-walk.txt")});
    update = search(QStringLiteral("report"), platform::fileUrl(root), options);
    EXPECT_EQ(listings.load(), 0) << "the second search answered from the walk already made";
    QStringList expected = foundByFind(QStringLiteral("report"));
    expected.removeAll(QStringLiteral("report-new-after-the-walk.txt"));
    EXPECT_EQ(update.total, expected.size());

    // All of them, to compare the sets themselves.
    auto everyResult = [&](const QString &text, const SearchOptions &o) {
        received.clear();
        std::shared_ptr<SearchRun> all = makeRun(text, platform::fileUrl(root), o);
        // Well above the 2000 files, so items holds the full set; the checks above could only
        // compare totals.
        all->limit = 5000;
        all->start();
        EXPECT_TRUE(waitUntil([&] { return !received.isEmpty() && received.last().isFinished; }, 60000));
        return names(received.last().items);
    };
    EXPECT_EQ(everyResult(QStringLiteral("budget"), options), foundByFind(QStringLiteral("budget")));

    // The remembered walk skipped hidden entries and cannot answer this, so the folder is walked
    // again. The new walk replaces the old one in memory and is marked as holding everything.
    SearchOptions hidden = options;
    hidden.includeHidden = true;
    const QStringList withHidden = everyResult(QStringLiteral("report"), hidden);
    EXPECT_GT(listings.load(), 0) << "including hidden files walks again";
    EXPECT_TRUE(withHidden.contains(QStringLiteral("report-secret.txt")));
    EXPECT_TRUE(withHidden.contains(QStringLiteral(".report-dot")));
    EXPECT_TRUE(memory->local->everything);
}

TEST_F(LocalWalkTest, AWalkPastItsRowLimitIsPartialAndForgotten)
{
    // 1500 rows is fewer than the 2000 files, so the walk has to stop early. Its rows are not
    // kept: a later search answered from them would miss files without having looked for them.
    SearchRun::setLocalWalkLimitsForTesting(1500, 0);
    SearchRun::Update update = search(QStringLiteral("report"), platform::fileUrl(root));
    EXPECT_TRUE(update.isPartial);
    EXPECT_FALSE(memory->local.has_value());
    listings = 0;
    update = search(QStringLiteral("report"), platform::fileUrl(root));
    EXPECT_GT(listings.load(), 0) << "a partial walk is walked again";
    EXPECT_TRUE(update.isPartial);
}

TEST_F(LocalWalkTest, ProgressComesWhileItWalksThenTheFinishedList)
{
    // The step callback may run on another thread than the test, so the times are guarded both
    // while they are written and while they are read.
    std::mutex lock;
    std::vector<std::chrono::steady_clock::time_point> steps;
    SearchRun::setLocalWalkLimitsForTesting(-1, 0.3, [&] {
        std::lock_guard guard(lock);
        steps.push_back(std::chrono::steady_clock::now());
    });
    // Slows each listing down, so that walking the 81 folders takes long enough for progress steps
    // 0.3 seconds apart.
    IndexCrawler::setBeforeListHookForTesting([](const QByteArray &) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    const SearchRun::Update last = search(QStringLiteral("notes"), platform::fileUrl(root));
    ASSERT_GE(received.size(), 3) << "progress, the walk's list, then the same read again";
    // Only the last update may call itself finished; search() stops waiting at the first one that
    // does.
    for (qsizetype i = 0; i + 1 < received.size(); ++i)
        EXPECT_FALSE(received[i].isFinished) << i;
    EXPECT_TRUE(last.isFinished);
    // Every fifth of the 2000 files is a "notes" file, which makes 400.
    EXPECT_EQ(last.total, 400);
    std::lock_guard guard(lock);
    ASSERT_GE(steps.size(), 1u);
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_GE(steps[i] - steps[i - 1], std::chrono::milliseconds(300));
}

TEST_F(LocalWalkTest, ACancelledWalkDeliversNothingAndRemembersNothing)
{
    // Holds the walk inside a listing until the test lets go. The future is shared because several
    // walking threads may wait on it at once.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> walking = false;
    IndexCrawler::setBeforeListHookForTesting([&](const QByteArray &) {
        walking = true;
        released.wait();
    });
    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("report"), platform::fileUrl(root));
    run->start();
    // Waits until a listing has begun, so the cancel reaches a walk under way and not one that has
    // yet to start.
    ASSERT_TRUE(waitUntil([&] { return walking.load(); }, 30000));
    run->cancel();
    // The walk must be released before the pools are drained, or draining would wait for a thread
    // that never returns. The cancel comes first, so the walk goes on already cancelled.
    release.set_value();
    drainPools();
    // Gives an update that was posted in spite of the cancel the chance to arrive, so that the
    // empty list below means something.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
    EXPECT_FALSE(memory->local.has_value());
}

// ---- Server walks ---------------------------------------------------------------------------

namespace {

/// A server's folders as listings, by path.
struct ServerTree {
    QString base = QStringLiteral("sftp://me@host");
    std::map<QString, QList<FileItem>> folders;
    QSet<QString> failing;  ///< paths that fail once with a lost connection
    QSet<QString> broken;   ///< paths that always fail, not as a lost connection
    QStringList listed;     ///< the paths listed, in order

    QUrl url(const QString &path) const { return QUrl(base + path); }
    // Adds one entry to a folder's listing. A directory also gets an empty listing of its own,
    // unless children were added to it before. The hidden flag is set only when asked for: a
    // dot-name added without it has to be recognised as hidden by its name.
    void add(const QString &folder, const QString &name, bool directory = false, bool symlink = false, bool hidden = false)
    {
        FileItem item;
        item.url = url(folder + u'/' + name);
        item.name = name;
        item.isDirectory = directory;
        item.isSymlink = symlink;
        item.isHidden = hidden;
        item.size = directory ? std::nullopt : std::optional<qint64>(1);
        folders[folder].append(item);
        if (directory && !folders.contains(folder + u'/' + name))
            folders[folder + u'/' + name] = {};
    }
    // Answers at once with a finished future. The path is noted before anything can fail, so
    // failed attempts and repeats count as listings. Removing a path from failing makes its first
    // listing fail and the next one succeed, as after a dropped connection. A path never added
    // gives an empty folder.
    QFuture<RemoteSessionRegistry::Listing> list(const QUrl &at)
    {
        const QString path = at.path();
        listed << path;
        if (broken.contains(path))
            return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(std::unexpected(RemoteError::sftpStatus(3, QStringLiteral("denied")))));
        if (failing.remove(path)) {
            return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(std::unexpected(RemoteError::network(54))));
        }
        return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(folders[path]));
    }
};

} // namespace

class ServerWalkTest : public WalkTest
{
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        RemoteSessionRegistry::shared().setListSourceForTesting([this](const QUrl &url) { return server.list(url); });
        // What a reconnect opens the server with, and the sign-ins it makes.
        RemoteSessionRegistry::shared().openSessionForTesting(RemoteConnection::fromURLString(server.base + u'/').value().connection);
        // Each attempt to sign in is counted, also one that is then refused, so a test can tell
        // "not tried" from "tried and failed".
        RemoteSessionRegistry::shared().setOpenSessionForTesting(
            [this](RemoteConnection, std::optional<QString>) -> QCoro::Task<SessionResult> {
                ++reconnects;
                if (!reconnectWorks)
                    co_return std::unexpected(RemoteError::sessionExpired());
                co_return SessionBox{fake->signIn()};
            });
    }

    ServerTree server;
    std::shared_ptr<test::FakeServer> fake = std::make_shared<test::FakeServer>();
    int reconnects = 0;
    bool reconnectWorks = true;
};

TEST_F(ServerWalkTest, AWalkStopsAfterItsFolderLimitAndItsMemoryStaysPartial)
{
    // 60 folders with 100 folders each, 6061 with /srv itself. The walk lists /srv and 5000 more,
    // hence 5001.
    for (int i = 0; i < 60; ++i) {
        const QString top = QStringLiteral("t%1").arg(i);
        server.add(QStringLiteral("/srv"), top, true);
        for (int j = 0; j < 100; ++j)
            server.add(QStringLiteral("/srv/") + top, QStringLiteral("folder-%1-%2").arg(i).arg(j), true);
    }
    SearchRun::Update update = search(QStringLiteral("folder"), server.url(QStringLiteral("/srv")));
    EXPECT_EQ(server.listed.size(), 5001);
    EXPECT_TRUE(update.isPartial);
    EXPECT_TRUE(update.isFinished);
    // Unlike a local walk cut short, this one is remembered. Answers drawn from it later must go
    // on saying that they are partial.
    ASSERT_TRUE(memory->server.has_value());

    server.listed.clear();
    update = search(QStringLiteral("folder-1"), server.url(QStringLiteral("/srv")));
    EXPECT_TRUE(server.listed.isEmpty()) << "the next search answers from memory";
    EXPECT_TRUE(update.isPartial);
    EXPECT_GT(update.total, 0);
}

TEST_F(ServerWalkTest, RefiningReusesTheWalkAndTheHiddenSwitchWalksAgain)
{
    server.add(QStringLiteral("/srv"), QStringLiteral("docs"), true);
    server.add(QStringLiteral("/srv/docs"), QStringLiteral("report.pdf"));
    server.add(QStringLiteral("/srv/docs"), QStringLiteral("report-old.pdf"));
    // Two kinds of hidden folder: .cache is hidden by its name alone, while Marked has an ordinary
    // name and only the listing's flag says so.
    server.add(QStringLiteral("/srv"), QStringLiteral(".cache"), true);
    server.add(QStringLiteral("/srv/.cache"), QStringLiteral("report-cached"));
    server.add(QStringLiteral("/srv"), QStringLiteral("Marked"), true, false, true);
    server.add(QStringLiteral("/srv/Marked"), QStringLiteral("report-marked"));
    // Both a directory and a link. Following it would show up as /srv/link-to-docs among the
    // listed paths.
    server.add(QStringLiteral("/srv"), QStringLiteral("link-to-docs"), true, true);
    server.add(QStringLiteral("/srv/link-to-docs"), QStringLiteral("never-walked"));

    SearchRun::Update update = search(QStringLiteral("rep"), server.url(QStringLiteral("/srv")));
    EXPECT_EQ(names(update.items), (QStringList{"report-old.pdf", "report.pdf"}));
    EXPECT_EQ(server.listed, (QStringList{"/srv", "/srv/docs"})) << "hidden and linked folders are not walked";

    server.listed.clear();
    update = search(QStringLiteral("report-old"), server.url(QStringLiteral("/srv")));
    EXPECT_TRUE(server.listed.isEmpty());
    EXPECT_EQ(names(update.items), QStringList{"report-old.pdf"});
    EXPECT_EQ(names(search(QStringLiteral("link"), server.url(QStringLiteral("/srv"))).items), QStringList{"link-to-docs"})
        << "a link is listed and found by its name";

    // Needs more than the walk in memory holds, so the server is asked again. The links stay
    // unfollowed even then.
    SearchOptions hidden;
    hidden.includeHidden = true;
    update = search(QStringLiteral("rep"), server.url(QStringLiteral("/srv")), hidden);
    EXPECT_EQ(names(update.items), (QStringList{"report-cached", "report-marked", "report-old.pdf", "report.pdf"}));
    EXPECT_FALSE(server.listed.contains(QStringLiteral("/srv/link-to-docs")));
    EXPECT_TRUE(server.listed.contains(QStringLiteral("/srv/.cache")));

    server.listed.clear();
    // The folder is listed afresh although a deeper walk is in memory. Of its entries only docs
    // and link-to-docs have an "o" in their names.
    SearchOptions here;
    here.currentFolderOnly = true;
    update = search(QStringLiteral("o"), server.url(QStringLiteral("/srv")), here);
    EXPECT_EQ(server.listed, QStringList{"/srv"}) << "only the folder itself";
    EXPECT_EQ(names(update.items), (QStringList{"docs", "link-to-docs"}));
}

TEST_F(ServerWalkTest, NamesThatAreNoSingleChildAreDropped)
{
    // The view is given its length of 3, so the zero character stays inside the name instead of
    // ending it.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QStringView(u"a\0b", 3).toString(),
                                QStringLiteral("ab-kept")})
        server.add(QStringLiteral("/srv"), name);
    // With hidden entries included, the dot-names cannot go missing just for looking hidden; they
    // have to be refused as names. "a/b" and the name with the zero character would both match the
    // search.
    SearchOptions hidden;
    hidden.includeHidden = true;
    const SearchRun::Update update = search(QStringLiteral("a"), server.url(QStringLiteral("/srv")), hidden);
    EXPECT_EQ(names(update.items), QStringList{"ab-kept"});
    ASSERT_TRUE(memory->server.has_value());
    // Counts what the walk stored, so the bad names are kept out of memory as well and not just
    // left out of the results.
    EXPECT_EQ(memory->server->index.count(), 2u) << "the root and the one safe name";
}

TEST_F(ServerWalkTest, ALostConnectionIsReconnectedOnceElseTheFolderIsSkipped)
{
    server.add(QStringLiteral("/srv"), QStringLiteral("a"), true);
    server.add(QStringLiteral("/srv/a"), QStringLiteral("match-a"));
    server.add(QStringLiteral("/srv"), QStringLiteral("b"), true);
    server.add(QStringLiteral("/srv/b"), QStringLiteral("match-b"));
    server.add(QStringLiteral("/srv"), QStringLiteral("c"), true);
    server.add(QStringLiteral("/srv/c"), QStringLiteral("match-c"));
    // /srv/a loses its connection once and is listed again after the reconnect, so its match is
    // found. /srv/c is refused for another reason: no reconnect is tried, the folder is skipped,
    // and the result does not count as partial.
    server.failing = {QStringLiteral("/srv/a")};
    server.broken = {QStringLiteral("/srv/c")};
    SearchRun::Update update = search(QStringLiteral("match"), server.url(QStringLiteral("/srv")));
    EXPECT_EQ(names(update.items), (QStringList{"match-a", "match-b"}));
    EXPECT_EQ(reconnects, 1) << "only the lost connection is reconnected";
    EXPECT_FALSE(update.isPartial);

    // The reconnected session fails too: the folder is skipped.
    memory->server.reset();
    reconnectWorks = false;
    // /srv/b would list correctly on a second try, so the missing match-b shows that the folder
    // was given up once the sign-in failed. /srv/c is still broken from before.
    server.failing = {QStringLiteral("/srv/b")};
    update = search(QStringLiteral("match"), server.url(QStringLiteral("/srv")));
    EXPECT_EQ(names(update.items), QStringList{"match-a"});

    // A phone is never reconnected this way.
    reconnects = 0;
    memory->server.reset();
    server.base = QStringLiteral("wrenfold-device://phone1");
    server.folders.clear();
    server.add(QStringLiteral("/DCIM"), QStringLiteral("match-photo"));
    // The searched folder itself fails, and only once. A second attempt would have found
    // match-photo, so the empty result shows that there was none; the search still ends with a
    // finished update.
    server.failing = {QStringLiteral("/DCIM")};
    update = search(QStringLiteral("match"), server.url(QStringLiteral("/DCIM")));
    EXPECT_EQ(reconnects, 0);
    EXPECT_TRUE(update.items.isEmpty());
    EXPECT_TRUE(update.isFinished);
    EXPECT_FALSE(update.isPartial);
}

TEST_F(ServerWalkTest, TheActivityLogShowsTheSearchAndHowManyFoldersItRead)
{
    for (int i = 0; i < 41; ++i)
        server.add(QStringLiteral("/srv"), QStringLiteral("f%1").arg(i), true);
    // Scheme, user and host are those of the test server's address, so the walk finds this entry
    // and the log shows its name.
    RemoteConnection saved;
    saved.name = QStringLiteral("Studio NAS");
    saved.scheme = RemoteScheme::sftp;
    saved.host = QStringLiteral("host");
    saved.user = QStringLiteral("me");
    ServerStore::shared().setConnections({saved});
    // Sampled during the listings, because the server is muted only while the walk runs; the last
    // check of this part finds it unmuted again.
    bool mutedMeanwhile = false;
    RemoteSessionRegistry::shared().setListSourceForTesting([&](const QUrl &url) {
        mutedMeanwhile = mutedMeanwhile || ServerActivityLog::shared().isMuted(saved.sessionKey());
        return server.list(url);
    });
    search(QStringLiteral("report"), server.url(QStringLiteral("/srv")));
    const ServerActivityLog &log = ServerActivityLog::shared();
    // The 41 folders and /srv itself make 42.
    EXPECT_EQ(lineTexts(saved.sessionKey()), (QStringList{QStringLiteral("Searching for “report”…"), QStringLiteral("Searched 42 folders")}));
    EXPECT_EQ(log.lines().size(), 1) << "the walk's listings write nothing of their own";
    EXPECT_EQ(log.currentName(), QStringLiteral("Studio NAS"));
    EXPECT_FALSE(log.isBusy());
    EXPECT_TRUE(mutedMeanwhile);
    EXPECT_FALSE(ServerActivityLog::shared().isMuted(saved.sessionKey()));

    // A cancelled walk closes its line too; a server not saved is named by its host.
    ServerActivityLog::shared().clearForTesting();
    ServerStore::shared().setConnections({});
    // The earlier walk is forgotten, so this search has to ask the server and can be stopped
    // halfway.
    memory->server.reset();
    // An IPv6 host, to check that the name shown keeps its square brackets.
    server.base = QStringLiteral("sftp://[::1]");
    server.folders.clear();
    server.add(QStringLiteral("/srv"), QStringLiteral("one"), true);
    // Leaves the listing of /srv/one unanswered, so the walk is known to be waiting on the server
    // when it is cancelled.
    QPromise<RemoteSessionRegistry::Listing> held;
    bool asked = false;
    RemoteSessionRegistry::shared().setListSourceForTesting([&](const QUrl &url) {
        if (url.path() == u"/srv/one") {
            asked = true;
            held.start();
            return held.future();
        }
        return server.list(url);
    });
    received.clear();
    std::shared_ptr<SearchRun> run = makeRun(QStringLiteral("x"), server.url(QStringLiteral("/srv")));
    run->start();
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    run->cancel();
    // The answer arrives only after the cancel. The walk then closes its line and counts /srv/one
    // as read, which makes 2 folders.
    held.addResult(RemoteSessionRegistry::Listing(QList<FileItem>()));
    held.finish();
    const QString key = *remoteServerKey(server.url(QStringLiteral("/srv")));
    // The closing line is written some time after the listing ends, so the test waits for it
    // before comparing.
    ASSERT_TRUE(waitUntil([&] { return lineTexts(key).size() == 2; }));
    EXPECT_EQ(lineTexts(key), (QStringList{QStringLiteral("Searching for “x”…"), QStringLiteral("Searched 2 folders")}));
    EXPECT_EQ(log.currentName(), QStringLiteral("[::1]"));
    EXPECT_FALSE(log.isBusy());
    EXPECT_TRUE(received.isEmpty()) << "a cancelled walk delivers nothing";
    EXPECT_FALSE(memory->server.has_value()) << "and remembers nothing";
}

TEST_F(ServerWalkTest, ProgressFollowsTheInjectedClock)
{
    // The clock moves only when a listing advances it, so the number of updates does not depend on
    // how fast the machine is.
    auto time = std::make_shared<platform::ManualTimeSource>();
    SearchRun::setServerWalkTimeSourceForTesting(time);
    for (int i = 0; i < 5; ++i) {
        server.add(QStringLiteral("/srv"), QStringLiteral("d%1").arg(i), true);
        server.add(QStringLiteral("/srv/d%1").arg(i), QStringLiteral("match-%1").arg(i));
    }
    // Each listing takes half a second of the clock: every folder after the first is a step.
    RemoteSessionRegistry::shared().setListSourceForTesting([&](const QUrl &url) {
        time->advanceBy(std::chrono::milliseconds(500));
        return server.list(url);
    });
    const SearchRun::Update last = search(QStringLiteral("match"), server.url(QStringLiteral("/srv")));
    EXPECT_EQ(last.items.size(), 5);
    // Each of the six listings, /srv and d0 to d4, moves the clock on by 500 milliseconds and so
    // brings one update; the finished list is the seventh.
    ASSERT_EQ(received.size(), 7) << "after each of the six folders, then the finished list";
    for (qsizetype i = 0; i + 1 < received.size(); ++i) {
        EXPECT_FALSE(received[i].isFinished);
        EXPECT_EQ(received[i].route, SearchRoute::serverWalk);
    }
    // The first update follows /srv, whose own entries do not match. The second follows one
    // subfolder and holds that folder's single match, so results are shown as they are found.
    EXPECT_EQ(received[1].items.size(), 1);
}
