#include "drawer/DrawerService.h"

#include "drawer/DrawerTree.h"
#include "inspect/QuickLookCoordinator.h"
#include "model/DirectoryWatcher.h"
#include "model/FileItemReader.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/RecordedCalls.h"
#include "support/RecordingDrawerWindows.h"
#include "platform/TimeSource.h"
#include "search/IndexCrawler.h"
#include "search/IndexStore.h"
#include "search/SearchIndex.h"
#include "sidebar/RecentsCache.h"
#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

QUrl url(const QString &path)
{
    return platform::fileUrl(path);
}

QStringList names(const QList<FileItem> &items)
{
    QStringList list;
    for (const FileItem &item : items)
        list << item.name;
    return list;
}

FileItem item(const QString &name, bool isDirectory)
{
    FileItem made;
    made.url = url(QStringLiteral("/x/") + name);
    made.name = name;
    made.isDirectory = isDirectory;
    return made;
}

class DrawerShowingTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore store;
    std::shared_ptr<FixedDrawerScreens> screens = std::make_shared<FixedDrawerScreens>();
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    TempTree t;
    QString root;
    std::atomic_int searches = 0;
    QStringList searchedTexts;
    std::mutex searchedMutex;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        DrawerService::resetSharedForTesting();
        root = platform::canonicalPath(t.path());
        DrawerService::setSearchHookForTesting([this](const QString &text) {
            ++searches;
            std::lock_guard lock(searchedMutex);
            searchedTexts << text;
        });
        platform::RecordedCalls::takeForTesting();
    }
    void TearDown() override
    {
        DrawerService::setSearchHookForTesting({});
        SearchIndex::shared().setSnapshotForTesting(nullptr);
        SearchIndex::shared().setStoreForTesting(nullptr);
        QuickLookCoordinator::shared().resetForTesting();
        drainPools();
        DrawerService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
        setMediaRoots(std::nullopt);
    }

    std::unique_ptr<DrawerService> make()
    {
        auto drawer = std::make_unique<DrawerService>(store, screens, clock);
        return drawer;
    }

    /// Files and folders under the temporary tree, indexed as the crawler would, and handed to
    /// every search.
    void index(const QStringList &files, const QStringList &folders)
    {
        QList<IndexRow> rows;
        for (const QString &name : files)
            rows.append({t.file(name, "x"), false, 1, 0});
        for (const QString &name : folders)
            rows.append({t.dir(name), true, 0, 0});
        SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>(buildIndex({root}, rows)));
    }

    /// Types `text` and lets the search's pause pass.
    void search(DrawerService &drawer, const QString &text)
    {
        drawer.setIsSearching(true);
        drawer.setQuery(text);
        clock->advanceBy(60ms);
    }

    /// Waits until a listing of the shown folder is in.
    bool listed(DrawerService &drawer, qsizetype count)
    {
        return waitUntil([&] { return drawer.folderItems().size() == count; }, 20000);
    }
};

// ---- Search -----------------------------------------------------------------------------------

TEST_F(DrawerShowingTest, SearchKeepsTheBestFilesAndFolders)
{
    QStringList files;
    for (int i = 1; i <= 20; ++i)
        files << QStringLiteral("report %1.txt").arg(i, 2, 10, QLatin1Char('0'));
    index(files, {QStringLiteral("reports")});
    const std::unique_ptr<DrawerService> drawer = make();
    search(*drawer, QStringLiteral("report"));
    ASSERT_TRUE(waitUntil([&] { return !drawer->foundFiles().isEmpty(); }, 20000));
    EXPECT_EQ(names(drawer->foundFiles()), files.mid(0, 8));
    EXPECT_EQ(names(drawer->foundFolders()), QStringList{QStringLiteral("reports")});
    EXPECT_EQ(drawer->highlighted(), drawer->foundFiles().first().url);
    EXPECT_FALSE(drawer->indexMissing());

    // Down walks the files, then the folders, and stops at the end.
    drawer->setHighlighted(std::nullopt);
    QStringList walked;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(drawer->handleKey(DrawerKey::down));
        walked << platform::lastPathComponent(platform::localPathOrEmpty(*drawer->highlighted()));
    }
    EXPECT_EQ(walked, files.mid(0, 8) + (QStringList{QStringLiteral("reports"), QStringLiteral("reports")}));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::left)) << "no way up while searching";

    // Leaving search mode empties the results.
    drawer->setIsSearching(false);
    EXPECT_TRUE(drawer->foundFiles().isEmpty());
    EXPECT_TRUE(drawer->foundFolders().isEmpty());
    EXPECT_EQ(drawer->highlighted(), std::nullopt);
}

TEST_F(DrawerShowingTest, FindInIndexFillsEachKindUpToItsShare)
{
    QStringList files;
    for (int i = 1; i <= 20; ++i)
        files << QStringLiteral("plan %1.txt").arg(i, 2, 10, QLatin1Char('0'));
    QList<IndexRow> rows;
    for (const QString &name : files)
        rows.append({t.file(name, "x"), false, 1, 0});
    for (const char *name : {"plan a", "plan b", "plan c"})
        rows.append({t.dir(QLatin1StringView(name)), true, 0, 0});
    const FileIndex index = buildIndex({root}, rows);

    DrawerFound found = DrawerService::findInIndex(QStringLiteral("plan"), index, {});
    EXPECT_EQ(names(found.files), files.mid(0, 8));
    EXPECT_EQ(names(found.folders), (QStringList{QStringLiteral("plan a"), QStringLiteral("plan b"), QStringLiteral("plan c")}));

    // The best file has gone since it was indexed: the ninth moves up.
    ASSERT_TRUE(QFile::remove(t(files.first())));
    found = DrawerService::findInIndex(QStringLiteral("plan"), index, {});
    EXPECT_EQ(names(found.files), files.mid(1, 8));

    // Equal scores go by name as people read it.
    const FileIndex equal = buildIndex({root}, {{t.file(QStringLiteral("Folder 10.txt"), "x"), false, 1, 0},
                                                {t.file(QStringLiteral("Folder 9.txt"), "x"), false, 1, 0}});
    EXPECT_EQ(names(DrawerService::findInIndex(QStringLiteral("folder"), equal, {}).files),
              (QStringList{QStringLiteral("Folder 9.txt"), QStringLiteral("Folder 10.txt")}));
    // The usage boost lifts a file above its name's place.
    const QHash<QString, qint32> boosts{{t(QStringLiteral("Folder 10.txt")), 50}};
    EXPECT_EQ(names(DrawerService::findInIndex(QStringLiteral("folder"), equal, boosts).files).first(), QStringLiteral("Folder 10.txt"));
}

TEST_F(DrawerShowingTest, OnlyTheLastTextTypedIsSearched)
{
    index({QStringLiteral("notes.txt"), QStringLiteral("note.md")}, {});
    const std::unique_ptr<DrawerService> drawer = make();
    drawer->setIsSearching(true);
    drawer->setQuery(QStringLiteral("not"));
    clock->advanceBy(30ms);
    drawer->setQuery(QStringLiteral("notes"));
    clock->advanceBy(59ms);
    EXPECT_EQ(searches, 0) << "still within the pause";
    clock->advanceBy(1ms);
    ASSERT_TRUE(waitUntil([&] { return !drawer->foundFiles().isEmpty(); }, 20000));
    drainPools();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(searchedTexts, QStringList{QStringLiteral("notes")});
    EXPECT_EQ(names(drawer->foundFiles()), QStringList{QStringLiteral("notes.txt")});

    // Spaces alone clear the results at once, without a search.
    drawer->setQuery(QStringLiteral(" \t "));
    EXPECT_TRUE(drawer->foundFiles().isEmpty());
    EXPECT_EQ(drawer->highlighted(), std::nullopt);
    clock->advanceBy(1s);
    drainPools();
    EXPECT_EQ(searches, 1);
    // Spaces and tabs around a text are not searched for.
    drawer->setQuery(QStringLiteral("\tnotes  "));
    clock->advanceBy(60ms);
    ASSERT_TRUE(waitUntil([&] { return searches == 2; }, 20000));
    std::lock_guard lock(searchedMutex);
    EXPECT_EQ(searchedTexts.last(), QStringLiteral("notes"));
}

TEST_F(DrawerShowingTest, WithoutAnIndexTheEarlierResultsStay)
{
    index({QStringLiteral("budget.ods")}, {});
    const std::unique_ptr<DrawerService> drawer = make();
    search(*drawer, QStringLiteral("budget"));
    ASSERT_TRUE(waitUntil([&] { return drawer->foundFiles().size() == 1; }, 20000));

    // An index still being built: the Drawer does not wait for it.
    std::mutex lock;
    std::condition_variable released;
    bool hold = true;
    IndexStore::Options options;
    options.crawl = [&](const IndexScope &scope) {
        std::unique_lock guard(lock);
        released.wait(guard, [&] { return !hold; });
        return IndexCrawler::walk(scope, 1, {}, 0.4, {});
    };
    auto building = std::make_shared<IndexStore>(IndexScope{{root}, false}, t(QStringLiteral("names.wfindex")),
                                                 [](IndexStore::State, qint64) {}, options);
    QCoro::Task<> starting = building->start();
    ASSERT_TRUE(waitUntil([&] { return building->status().state == IndexStore::State::building; }, 20000));
    SearchIndex::shared().setStoreForTesting(building);
    const int asked = SearchIndex::shared().snapshotRequests();
    drawer->setQuery(QStringLiteral("budget.od"));
    clock->advanceBy(60ms);
    EXPECT_TRUE(drawer->indexMissing());
    EXPECT_EQ(SearchIndex::shared().snapshotRequests(), asked) << "no wait for the index";
    EXPECT_EQ(drawer->foundFiles().size(), 1) << "the earlier results stay";
    SearchIndex::shared().setStoreForTesting(nullptr);
    {
        std::lock_guard guard(lock);
        hold = false;
    }
    released.notify_all();
    ASSERT_TRUE(waitUntil([&] { return starting.isReady(); }, 20000));
    building->stop();
    drawer->setQuery(QStringLiteral("budget.ods"));
    clock->advanceBy(60ms);
    ASSERT_TRUE(waitUntil([&] { return !drawer->indexMissing(); }, 20000)) << "the index is back";

    // No index at all.
    SearchIndex::shared().setSnapshotForTesting(nullptr);
    drawer->setQuery(QStringLiteral("budge"));
    clock->advanceBy(60ms);
    EXPECT_TRUE(drawer->indexMissing()) << "told at once";
    EXPECT_EQ(drawer->foundFiles().size(), 1) << "the earlier results stay";

    index({QStringLiteral("budget.ods")}, {});
    // The next search with an index clears the flag.
    drawer->setQuery(QStringLiteral("budg"));
    clock->advanceBy(60ms);
    ASSERT_TRUE(waitUntil([&] { return !drawer->indexMissing(); }, 20000));
    EXPECT_EQ(drawer->foundFiles().size(), 1);
}

// ---- Lists ------------------------------------------------------------------------------------

TEST(DrawerLists, RecentFilesAndFolderOrder)
{
    QList<FileItem> recents;
    for (int i = 0; i < 5; ++i)
        recents << item(QStringLiteral("folder %1").arg(i), true);
    for (int i = 0; i < 10; ++i)
        recents << item(QStringLiteral("file %1").arg(i), false);
    EXPECT_EQ(names(DrawerService::recentFiles(recents)), names(recents.mid(5, 8)));

    const QList<FileItem> listed{item(QStringLiteral("b"), true), item(QStringLiteral("A"), false), item(QStringLiteral("10"), false),
                                 item(QStringLiteral("a"), true), item(QStringLiteral("9"), false)};
    const QStringList expected{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("A")};
    EXPECT_EQ(names(DrawerService::sortedForFolder(listed)), expected);
    QList<FileItem> sorted = listed;
    std::stable_sort(sorted.begin(), sorted.end(), &DrawerService::folderOrder);
    EXPECT_EQ(names(sorted), expected) << "the predicate and the listing's sort agree";
}

TEST(DrawerListsHelper, DISABLED_PrintWritable)
{
    QJsonObject out;
    for (const QString &path : qEnvironmentVariable("WF_WRITABLE_PATHS").split(u'\n'))
        out.insert(path, DrawerService::isWritableFolder(url(path)));
    printf("WFRESULT %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
}

TEST(DrawerLists, WritableFolders)
{
    TempTree t;
    const QString open = t.dir(QStringLiteral("open"));
    const QString file = t.file(QStringLiteral("file.txt"), "x");
    EXPECT_TRUE(DrawerService::isWritableFolder(url(open)));
    EXPECT_FALSE(DrawerService::isWritableFolder(url(file)));
    EXPECT_FALSE(DrawerService::isWritableFolder(url(t(QStringLiteral("missing")))));
    EXPECT_FALSE(DrawerService::isWritableFolder(QUrl(QStringLiteral("sftp://host/folder"))));

    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const auto made = [&](const QString &name, mode_t mode, bool theirs) {
        const QString dir = nobody.folder() + u'/' + name;
        EXPECT_TRUE(QDir().mkpath(dir));
        if (theirs) {
            EXPECT_EQ(::chown(dir.toUtf8().constData(), 65534, 65534), 0);
        }
        EXPECT_EQ(::chmod(dir.toUtf8().constData(), mode), 0);
        return dir;
    };
    const QString others = made(QStringLiteral("others"), 0755, false);
    const QString own = made(QStringLiteral("own"), 0700, true);
    const QString writeOnly = made(QStringLiteral("writeOnly"), 0200, true);
    const QString writeAndEnter = made(QStringLiteral("writeAndEnter"), 0300, true);
    const ProcessResult helper = nobody.runSelf({QStringLiteral("--gtest_also_run_disabled_tests"),
                                                 QStringLiteral("--gtest_filter=DrawerListsHelper.DISABLED_PrintWritable")},
                                                {{"WF_WRITABLE_PATHS", QStringList{others, own, writeOnly, writeAndEnter}.join(u'\n')}});
    QJsonObject out;
    for (const QByteArray &line : helper.out.split('\n')) {
        if (line.startsWith("WFRESULT "))
            out = QJsonDocument::fromJson(line.mid(9)).object();
    }
    ASSERT_FALSE(out.isEmpty()) << helper.err.constData();
    EXPECT_FALSE(out.value(others).toBool()) << "another user's folder";
    EXPECT_TRUE(out.value(own).toBool());
    EXPECT_FALSE(out.value(writeOnly).toBool()) << "writable but not searchable";
    EXPECT_TRUE(out.value(writeAndEnter).toBool()) << "writable and searchable, though not readable";
}

// ---- A folder and Recents -----------------------------------------------------------------------

TEST_F(DrawerShowingTest, TheShownFolderIsStoredAndForgotten)
{
    const QString folder = t.dir(QStringLiteral("shown"));
    t.file(QStringLiteral("shown/b.txt"));
    t.dir(QStringLiteral("shown/z"));
    t.file(QStringLiteral("shown/.hidden"));
    t.file(QStringLiteral("shown/a.txt"));
    const QString key = QLatin1StringView(DrawerService::kFolderKey);
    const std::unique_ptr<DrawerService> drawer = make();
    drawer->setIsSearching(true);
    drawer->setQuery(QStringLiteral("x"));
    drawer->setShowsTree(true);
    drawer->showFolder(url(folder));
    EXPECT_EQ(drawer->folder(), url(folder));
    EXPECT_EQ(store.stringValue(key), folder);
    EXPECT_FALSE(drawer->isSearching());
    EXPECT_TRUE(drawer->query().isEmpty());
    EXPECT_FALSE(drawer->showsTree());
    ASSERT_TRUE(listed(*drawer, 3));
    EXPECT_EQ(names(drawer->folderItems()), (QStringList{QStringLiteral("z"), QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(make()->folder(), url(folder)) << "the next start shows it again";

    drawer->showRecents(false);
    EXPECT_EQ(store.stringValue(key), folder) << "kept unless asked to forget";
    EXPECT_TRUE(drawer->folderItems().isEmpty());
    drawer->showRecents(true);
    EXPECT_FALSE(store.contains(key));
    EXPECT_EQ(drawer->folder(), std::nullopt);

    // A name that is not UTF-8 would come back as another path: it is not stored at all.
    drawer->showFolder(url(folder));
    const QString odd = platform::pathFromNative(QByteArray(root.toUtf8() + "/caf\xe9"));
    ASSERT_EQ(::mkdir(platform::nativePath(odd)->constData(), 0755), 0);
    const auto removeOdd = qScopeGuard([&] { ::rmdir(platform::nativePath(odd)->constData()); });
    drawer->showFolder(url(odd));
    EXPECT_EQ(drawer->folder(), url(odd)) << "shown for this run";
    EXPECT_FALSE(store.contains(key));
    ASSERT_TRUE(listed(*drawer, 0));
    drainPools();
}

TEST_F(DrawerShowingTest, AListingThatArrivesTooLateIsIgnored)
{
    const QString slow = t.dir(QStringLiteral("slow"));
    t.file(QStringLiteral("slow/one.txt"));
    const QString quick = t.dir(QStringLiteral("quick"));
    t.file(QStringLiteral("quick/two.txt"));
    t.file(QStringLiteral("quick/three.txt"));
    QSemaphore held;
    QSemaphore entered;
    FileItemReader::setListingFaultForTesting([&](const QString &path) -> std::optional<platform::PosixError> {
        if (path == slow) {
            entered.release();
            held.acquire();
        }
        return std::nullopt;
    });
    const auto unhook = qScopeGuard([&] {
        held.release(10);
        drainPools();
        FileItemReader::setListingFaultForTesting({});
    });
    const std::unique_ptr<DrawerService> drawer = make();

    // Another folder meanwhile.
    drawer->showFolder(url(slow));
    ASSERT_TRUE(entered.tryAcquire(1, 20000));
    drawer->showFolder(url(quick));
    ASSERT_TRUE(listed(*drawer, 2));
    held.release();
    drainPools();
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_EQ(names(drawer->folderItems()), (QStringList{QStringLiteral("three.txt"), QStringLiteral("two.txt")}));

    // Recents meanwhile: that listing is not cancelled, only ignored.
    drawer->showFolder(url(slow));
    ASSERT_TRUE(entered.tryAcquire(1, 20000));
    drawer->showRecents(false);
    held.release();
    drainPools();
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_TRUE(drawer->folderItems().isEmpty());
    EXPECT_EQ(drawer->folder(), std::nullopt);

    // A folder that cannot be read lists as empty; one that is gone shows Recents.
    FileItemReader::setListingFaultForTesting([&](const QString &path) -> std::optional<platform::PosixError> {
        if (path == quick)
            return platform::PosixError::fromErrno(EACCES);
        return std::nullopt;
    });
    drawer->showFolder(url(slow));
    ASSERT_TRUE(listed(*drawer, 1));
    drawer->showFolder(url(quick));
    ASSERT_TRUE(listed(*drawer, 0));
    EXPECT_EQ(drawer->folder(), url(quick));
    drawer->showFolder(url(t(QStringLiteral("gone"))));
    EXPECT_TRUE(waitUntil([&] { return !drawer->folder(); }, 20000));
    EXPECT_EQ(store.stringValue(QLatin1StringView(DrawerService::kFolderKey)), t(QStringLiteral("gone")));
}

TEST_F(DrawerShowingTest, TheOpenDrawerFollowsItsFolder)
{
    const QString folder = t.dir(QStringLiteral("watched"));
    t.file(QStringLiteral("watched/first.txt"));
    DrawerService &drawer = DrawerService::shared();
    drawer.open(nullptr);
    drawer.showFolder(url(folder));
    ASSERT_TRUE(listed(drawer, 1));
    // The kernel's watch is set up on a worker: a file made before it is live goes unseen.
    ASSERT_TRUE(waitUntil([&] { return drawer.watcherForTesting() && drawer.watcherForTesting()->sourceCount() == 1; }, 20000));
    t.file(QStringLiteral("watched/second.txt"));
    ASSERT_TRUE(listed(drawer, 2)) << "the watcher's report lists it again";

    // The shown folder deleted: Recents, and the stored path still names it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(waitUntil([&] { return !drawer.folder(); }, 20000));
    EXPECT_EQ(store.stringValue(QLatin1StringView(DrawerService::kFolderKey)), folder);
    EXPECT_TRUE(drawer.folderItems().isEmpty());
    drawer.close();
}

// ---- The tree ---------------------------------------------------------------------------------

TEST_F(DrawerShowingTest, EnteringTheTreeHighlightsWhatIsShown)
{
    const QString home = t.dir(QStringLiteral("home/me"));
    const QString reports = t.dir(QStringLiteral("home/me/Documents/Reports"));
    const std::unique_ptr<DrawerService> drawer = make();
    drawer->treePlaces = [&] { return QList<QUrl>{url(home), url(QStringLiteral("/"))}; };

    drawer->showRecents(true);
    drawer->setShowsTree(true);
    ASSERT_TRUE(drawer->tree());
    EXPECT_EQ(drawer->tree()->places(), (QList<QUrl>{url(home), url(QStringLiteral("/"))}));
    EXPECT_EQ(drawer->treeHighlighted(), RecentsCache::pageURL());
    EXPECT_TRUE(drawer->tree()->expanded().isEmpty());
    drawer->setShowsTree(false);
    EXPECT_FALSE(drawer->tree());
    EXPECT_EQ(drawer->treeHighlighted(), std::nullopt);

    drawer->showFolder(url(reports));
    drawer->setShowsTree(true);
    EXPECT_EQ(drawer->treeHighlighted(), url(reports));
    EXPECT_EQ(drawer->tree()->expanded(), (QSet<QUrl>{url(home), url(t(QStringLiteral("home/me/Documents")))}));
    // The row shows once the way down is listed.
    EXPECT_TRUE(waitUntil([&] { return drawer->treeRows().contains(url(reports)); }, 20000));
}

// ---- Keys -------------------------------------------------------------------------------------

TEST_F(DrawerShowingTest, KeysInAFolder)
{
    const QString folder = t.dir(QStringLiteral("keys"));
    t.dir(QStringLiteral("keys/inner"));
    t.file(QStringLiteral("keys/a.txt"));
    t.file(QStringLiteral("keys/b.txt"));
    const QString empty = t.dir(QStringLiteral("empty"));
    QList<QList<QUrl>> previewed;
    QuickLookCoordinator::shared().setPresenter({[] { return false; }, [&](const QList<QUrl> &urls, QScreen *) { previewed << urls; }});
    const std::unique_ptr<DrawerService> drawer = make();

    drawer->showFolder(url(empty));
    ASSERT_TRUE(listed(*drawer, 0));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::down)) << "no rows: the panel passes the key on";
    EXPECT_FALSE(drawer->handleKey(DrawerKey::up));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::return_));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::space));

    drawer->showFolder(url(folder));
    ASSERT_TRUE(listed(*drawer, 3));
    const auto highlightedName = [&] { return drawer->highlighted() ? platform::urlFileName(*drawer->highlighted()) : QString(); };
    struct Step {
        DrawerKey key;
        bool handled;
        const char *highlighted;
    };
    const Step steps[] = {
        {DrawerKey::up, true, "inner"},   // nothing highlighted: the first row, either way
        {DrawerKey::up, true, "inner"},   // no wrap at the top
        {DrawerKey::down, true, "a.txt"},
        {DrawerKey::right, false, "a.txt"}, // a file is not entered
        {DrawerKey::down, true, "b.txt"},
        {DrawerKey::down, true, "b.txt"}, // nor at the bottom
    };
    for (const Step &step : steps) {
        EXPECT_EQ(drawer->handleKey(step.key), step.handled);
        EXPECT_EQ(highlightedName(), QLatin1StringView(step.highlighted));
    }
    // A stale hint is ignored: the URL decides.
    drawer->highlightIndex = 0;
    EXPECT_TRUE(drawer->handleKey(DrawerKey::up));
    EXPECT_EQ(highlightedName(), QStringLiteral("a.txt"));

    // Return and Space preview a file.
    EXPECT_TRUE(drawer->handleKey(DrawerKey::return_));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::space));
    EXPECT_EQ(previewed, (QList<QList<QUrl>>{{url(t(QStringLiteral("keys/a.txt")))}, {url(t(QStringLiteral("keys/a.txt")))}}));
    EXPECT_EQ(drawer->folder(), url(folder));

    // Right and Return go into a folder; Left comes back and highlights the folder left.
    drawer->setHighlighted(url(t(QStringLiteral("keys/inner"))));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::right));
    EXPECT_EQ(drawer->folder(), url(t(QStringLiteral("keys/inner"))));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::left));
    EXPECT_EQ(drawer->folder(), url(folder));
    ASSERT_TRUE(waitUntil([&] { return drawer->highlighted().has_value(); }, 20000));
    EXPECT_EQ(drawer->highlighted(), url(t(QStringLiteral("keys/inner"))));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::return_));
    EXPECT_EQ(drawer->folder(), url(t(QStringLiteral("keys/inner"))));
}

TEST_F(DrawerShowingTest, LeftStopsAtTheRootAndAtAVolume)
{
    const QString usb = t.dir(QStringLiteral("media/me/USB"));
    setMediaRoots(QStringList{t(QStringLiteral("media/me"))});
    const std::unique_ptr<DrawerService> drawer = make();

    drawer->showFolder(url(QStringLiteral("/usr")));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::left));
    EXPECT_EQ(drawer->folder(), url(QStringLiteral("/")));
    ASSERT_TRUE(waitUntil([&] { return drawer->highlighted().has_value(); }, 20000));
    EXPECT_EQ(drawer->highlighted(), url(QStringLiteral("/usr")));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::left)) << "nothing above the root";

    drawer->showFolder(url(usb));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::left)) << "nor above a volume";
    drawer->showRecents(true);
    EXPECT_FALSE(drawer->handleKey(DrawerKey::left)) << "nor above Recents";
    drainPools();
}

TEST_F(DrawerShowingTest, KeysInTheTree)
{
    const QString home = t.dir(QStringLiteral("home/me"));
    const QString documents = t.dir(QStringLiteral("home/me/Documents"));
    t.dir(QStringLiteral("home/me/Music"));
    const QString usb = t.dir(QStringLiteral("media/me/USB"));
    const std::unique_ptr<DrawerService> drawer = make();
    drawer->treePlaces = [&] { return QList<QUrl>{url(home), url(usb)}; };
    drawer->showRecents(true);
    drawer->setShowsTree(true);
    const QUrl recents = RecentsCache::pageURL();
    const auto at = [&] { return drawer->treeHighlighted(); };

    EXPECT_FALSE(drawer->handleKey(DrawerKey::left)) << "on Recents";
    EXPECT_FALSE(drawer->handleKey(DrawerKey::right)) << "on Recents";
    EXPECT_FALSE(drawer->handleKey(DrawerKey::space)) << "never";
    EXPECT_TRUE(drawer->handleKey(DrawerKey::up));
    EXPECT_EQ(at(), recents) << "no row above the first";
    EXPECT_TRUE(drawer->handleKey(DrawerKey::down));
    EXPECT_EQ(at(), url(home));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::left)) << "a folded place";

    // Right unfolds, then goes to the first child once it is listed.
    EXPECT_TRUE(drawer->handleKey(DrawerKey::right));
    EXPECT_TRUE(drawer->tree()->expanded().contains(url(home)));
    EXPECT_EQ(at(), url(home));
    ASSERT_TRUE(waitUntil([&] { return drawer->tree()->children().contains(url(home)); }, 20000));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::right));
    EXPECT_EQ(at(), url(documents));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::down));
    EXPECT_EQ(at(), url(t(QStringLiteral("home/me/Music"))));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::down));
    EXPECT_EQ(at(), url(usb));

    // Left: to the parent row, then folds it.
    drawer->setTreeHighlighted(url(documents));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::left));
    EXPECT_EQ(at(), url(home));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::left));
    EXPECT_FALSE(drawer->tree()->expanded().contains(url(home)));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::left)) << "a place has no parent row";
    // A row whose parent is folded away has nowhere to go.
    drawer->setTreeHighlighted(url(t(QStringLiteral("home/me/Documents/Reports"))));
    EXPECT_FALSE(drawer->handleKey(DrawerKey::left));

    // Up with nothing highlighted goes to the last row.
    drawer->setTreeHighlighted(std::nullopt);
    EXPECT_TRUE(drawer->handleKey(DrawerKey::up));
    EXPECT_EQ(at(), url(usb));
    drawer->setTreeHighlighted(std::nullopt);
    EXPECT_FALSE(drawer->handleKey(DrawerKey::return_));
    drawer->setTreeHighlighted(std::nullopt);
    EXPECT_TRUE(drawer->handleKey(DrawerKey::down));
    EXPECT_EQ(at(), recents);

    // Return shows the row and leaves the tree.
    drawer->setTreeHighlighted(url(home));
    EXPECT_TRUE(drawer->handleKey(DrawerKey::return_));
    EXPECT_EQ(drawer->folder(), url(home));
    EXPECT_FALSE(drawer->showsTree());
    EXPECT_EQ(store.stringValue(QLatin1StringView(DrawerService::kFolderKey)), home);
    drawer->setShowsTree(true);
    EXPECT_EQ(at(), url(home));
    drawer->setTreeHighlighted(recents);
    EXPECT_TRUE(drawer->handleKey(DrawerKey::return_));
    EXPECT_EQ(drawer->folder(), std::nullopt);
    EXPECT_FALSE(drawer->showsTree());
    EXPECT_FALSE(store.contains(QLatin1StringView(DrawerService::kFolderKey))) << "the Recents row forgets the folder";
    EXPECT_FALSE(drawer->handleTreeKey(DrawerKey::down)) << "no tree";
}

// ---- Quick Look -------------------------------------------------------------------------------

TEST_F(DrawerShowingTest, ClosingQuickLookGivesTheOpenDrawerTheKeyboard)
{
    const QString folder = t.dir(QStringLiteral("look"));
    const QString file = t.file(QStringLiteral("look/photo.png"), "png");
    bool visible = false;
    QList<QList<QUrl>> shown;
    QuickLookCoordinator::shared().setPresenter({[&] { return visible; }, [&](const QList<QUrl> &urls, QScreen *) {
                                                     shown << urls;
                                                     visible = true;
                                                 }});
    EXPECT_FALSE(QuickLookCoordinator::shared().isVisible());
    RecordingDrawerWindows windows;
    DrawerService::installWindows(&windows);
    const auto uninstall = qScopeGuard([] { DrawerService::installWindows(nullptr); });
    DrawerService &drawer = DrawerService::shared();
    drawer.open(nullptr);
    drawer.showFolder(url(folder));
    ASSERT_TRUE(listed(drawer, 1));
    EXPECT_TRUE(drawer.handleKey(DrawerKey::down));
    EXPECT_TRUE(drawer.handleKey(DrawerKey::return_));
    EXPECT_EQ(shown, QList<QList<QUrl>>{{url(file)}});
    EXPECT_TRUE(QuickLookCoordinator::shared().isVisible());
    windows.take();

    visible = false;
    QuickLookCoordinator::shared().noteClosed();
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("makeKey")});
    QuickLookCoordinator::shared().noteClosed();
    EXPECT_TRUE(windows.take().isEmpty()) << "the watch ends with the window";

    // Closed after the Drawer went away: nothing to give the keyboard to.
    drawer.quickLook(url(file));
    drawer.close();
    windows.take();
    QuickLookCoordinator::shared().noteClosed();
    EXPECT_TRUE(windows.take().isEmpty());

    // Another instance previews without watching.
    const std::unique_ptr<DrawerService> other = make();
    other->open(nullptr);
    other->quickLook(url(file));
    windows.take();
    QuickLookCoordinator::shared().noteClosed();
    EXPECT_TRUE(windows.take().isEmpty());
}

} // namespace
} // namespace wf::test
