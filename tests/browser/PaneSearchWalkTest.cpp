// Typing in a local folder's search field finds the names below it that hold the text, as
// `find -iname` does, hidden items with the search's own option, and the results follow the folder
// when another program moves it and the files another program makes, renames and deletes. Real
// folders, `find` and `mv` as the oracle and the mover.

#include "LoadTestSupport.h"

#include "operations/FileOperations.h"
#include "platform/AlertService.h"
#include "search/IndexCrawler.h"
#include "search/IndexStore.h"
#include "search/SearchIndex.h"
#include "search/SearchRun.h"
#include "support/TaskSupport.h"

#include <QtCore/QFileInfo>

#include <algorithm>

using namespace wf;
using namespace wf::test;

namespace {

/// The paths below `root` that `find -iname '*word*'` prints, relative to it, sorted; without
/// `hidden` dot-entries and what lies in dot-folders are left out.
QStringList foundByFind(const QString &root, const QString &word, bool hidden)
{
    QStringList arguments{root, QStringLiteral("-mindepth"), QStringLiteral("1")};
    if (!hidden)
        arguments << QStringLiteral("(") << QStringLiteral("-name") << QStringLiteral(".*") << QStringLiteral("-prune")
                  << QStringLiteral(")") << QStringLiteral("-o");
    arguments << QStringLiteral("-iname") << QLatin1Char('*') + word + QLatin1Char('*') << QStringLiteral("-print");
    const ProcessResult result = run(QStringLiteral("find"), arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList paths;
    for (const QString &line : QString::fromUtf8(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        paths << line.mid(root.size() + 1);
    paths.sort();
    return paths;
}

QStringList relativePaths(const QList<FileItem> &items, const QString &root)
{
    QStringList paths;
    for (const FileItem &item : items)
        paths << item.url.toLocalFile().mid(root.size() + 1);
    paths.sort();
    return paths;
}

using PaneSearchWalk = LoadTest;

} // namespace

TEST_F(PaneSearchWalk, TypingFindsWhatFindFindsWithTheHiddenFilesOption)
{
    TempTree tree;
    for (const char *path : {"zlib.h", "ZLIB_README", "libzlib.so.1", "src/zlib/inflate.c", "src/zlib/zlib.h",
                             "src/ZLib-1.3/README", "docs/nozlibhere.txt", "docs/readme.txt", ".zlibrc",
                             ".cache/zlib.tmp", ".cache/other"})
        tree.file(QString::fromUtf8(path), "x");
    const QString rootPath = platform::canonicalPath(tree.path());
    // Links are found by their own names and never followed.
    ASSERT_EQ(run(QStringLiteral("ln"), {QStringLiteral("-s"), QStringLiteral("src/zlib"), tree(QStringLiteral("link-zlib"))}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("ln"), {QStringLiteral("-s"), QStringLiteral("src"), tree(QStringLiteral("linked-src"))}).exitCode, 0);

    struct Case {
        const char *name;
        bool hidden;
    };
    const Case cases[] = {
        {"hidden files not included", false},
        {"hidden files included", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pane's own hidden-file setting is for listings; a search asks its options.
        defaults.setBool(QStringLiteral("Wrenfold.settings.showHiddenFiles"), !c.hidden);
        LoadingPane pane(local(rootPath));
        ASSERT_TRUE(loadAndWait(pane));
        SearchOptions options;
        options.includeHidden = c.hidden;
        pane.setSearchOptions(options);
        pane.setSearchQuery(QStringLiteral("zlib"));
        ASSERT_TRUE(waitUntil([&] { return pane.isSearching() && !pane.searchIsWorking(); }));
        const QStringList expected = foundByFind(rootPath, QStringLiteral("zlib"), c.hidden);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(relativePaths(pane.items(), rootPath), expected);
        EXPECT_EQ(pane.searchTotal(), expected.size());
        EXPECT_FALSE(pane.searchHasMore());
        EXPECT_FALSE(pane.isLoading());
        EXPECT_EQ(pane.searchScopeURL(), local(rootPath));
    }
}

TEST_F(PaneSearchWalk, ResultsAndScopeFollowAFolderAnotherProgramMoves)
{
    TempTree tree;
    for (int i = 1; i <= 24; ++i) {
        // A few lie deeper: every row below the folder follows, not only its children.
        const QString folder = i <= 20 ? QStringLiteral("Project/") : QStringLiteral("Project/deep/er/");
        tree.file(folder + QStringLiteral("match-%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
    }
    tree.file(QStringLiteral("Project/other.txt"), "x");
    const QString root = platform::canonicalPath(tree.path());
    const QString oldPath = root + QStringLiteral("/Project");
    const QString newPath = root + QStringLiteral("/Renamed Project");

    LoadingPane pane(local(oldPath));
    ASSERT_TRUE(loadAndWait(pane));
    pane.setSearchQuery(QStringLiteral("match"));
    ASSERT_TRUE(waitUntil([&] { return pane.isSearching() && !pane.searchIsWorking(); }));
    ASSERT_EQ(pane.items().size(), 24);
    EXPECT_EQ(pane.searchScopeLabel(), QStringLiteral("Project"));

    QList<QUrl> opened;
    FileOperations::setWorkspaceOpenerForTesting([&](const QUrl &url) { opened << url; });
    struct Restore {
        ~Restore() { FileOperations::setWorkspaceOpenerForTesting({}); }
    } restore;

    // Another process moves the folder while its results are shown.
    ASSERT_EQ(run(QStringLiteral("mv"), {oldPath, newPath}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return pane.searchScopeURL() == local(newPath); }));
    // At once: the search is still shown, and every row already names the file where it is.
    EXPECT_TRUE(pane.isSearching());
    EXPECT_EQ(pane.searchQuery(), QStringLiteral("match"));
    EXPECT_EQ(pane.currentURL(), local(newPath));
    EXPECT_EQ(pane.searchScopeLabel(), QStringLiteral("Renamed Project"));
    ASSERT_EQ(pane.items().size(), 24);
    for (const FileItem &item : pane.items()) {
        const QString path = platform::localPathOrEmpty(item.url);
        EXPECT_TRUE(path.startsWith(newPath + QLatin1Char('/'))) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }

    // A result opened now opens the file, which `cat` reads at the path it was given.
    ASSERT_TRUE(waitUntil([&] { return !pane.searchIsWorking(); }));
    EXPECT_EQ(relativePaths(pane.items(), newPath), foundByFind(newPath, QStringLiteral("match"), false));
    const auto deep = std::ranges::find(pane.items(), QStringLiteral("match-22.txt"), &FileItem::name);
    ASSERT_NE(deep, pane.items().end());
    pane.open(*deep);
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{local(newPath + QStringLiteral("/deep/er/match-22.txt"))});
    EXPECT_EQ(run(QStringLiteral("cat"), {platform::localPathOrEmpty(opened.first())}).out, QByteArray("22"));

    // Ending the search lists the folder where it is now.
    pane.clearSearchQuery();
    ASSERT_TRUE(waitUntil([&] { return !pane.isSearching() && !pane.isLoading() && pane.listedURL() == local(newPath); }));
    EXPECT_EQ(namesOf(pane.items()), lsNames(newPath, true));
}

// Another program makes, renames and deletes matching files while the results are shown, in a
// folder the index does not cover (walked, and watched by the search) and in one the index
// watches (a store of its own over the fixture). A result deleted and then opened says so in an
// alert and leaves the list.
TEST_F(PaneSearchWalk, ResultsFollowFilesAnotherProgramMakesRenamesAndDeletes)
{
    QList<platform::Alert> alerts;
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
        alerts.append(alert);
        return 0;
    });
    QList<QUrl> opened;
    FileOperations::setWorkspaceOpenerForTesting([&](const QUrl &url) { opened << url; });
    struct Restore {
        ~Restore()
        {
            FileOperations::setWorkspaceOpenerForTesting({});
            platform::AlertService::shared().setTestAnswerer({});
            SearchIndex::shared().resetForTesting();
        }
    } restore;

    struct Case {
        const char *name;
        bool indexed;
    };
    for (const Case &c : {Case{"a walked folder", false}, Case{"a folder the index watches", true}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        TempTree cache;
        tree.file(QStringLiteral("zebrafish-0.txt"), "x");
        tree.file(QStringLiteral("other.txt"), "x");
        const QString root = platform::canonicalPath(tree.path());
        std::shared_ptr<IndexStore> store;
        if (c.indexed) {
            IndexStore::Options options;
            options.wholeDisks = false;
            options.crawl = [](const IndexScope &scope) { return IndexCrawler::walk(scope, 2, {}, 0.4, {}); };
            store = std::make_shared<IndexStore>(IndexScope{{root}, false}, cache(QStringLiteral("names.wfindex")),
                                                 IndexStore::StatusCallback(), options);
            finish(store->start());
            ASSERT_TRUE(waitUntil([&] { return store->status().state == IndexStore::State::ready && store->sweepsEnded() > 0; }, 30000));
            ASSERT_EQ(store->liveSource(), IndexStore::LiveSource::watchedFolders);
            SearchIndex::shared().setStoreForTesting(store);
        }

        LoadingPane pane(local(root));
        ASSERT_TRUE(loadAndWait(pane));
        alerts.clear();
        opened.clear();
        pane.setSearchQuery(QStringLiteral("zebrafish"));
        ASSERT_TRUE(waitUntil([&] { return pane.isSearching() && !pane.searchIsWorking(); }));
        EXPECT_EQ(namesOf(pane.items()), QStringList{QStringLiteral("zebrafish-0.txt")});
        EXPECT_EQ(pane.searchMemory().local.has_value(), !c.indexed) << "walked only where the index does not look";
        if (!c.indexed) {
            ASSERT_TRUE(waitUntil([&] { return pane.searchRun() && pane.searchRun()->followedFolders().contains(local(root)); }, 20000));
        }

        struct Step {
            const char *name;
            const char *script;
            QStringList shown;
        };
        const Step steps[] = {
            {"a file made", R"(echo z > "$1/zebrafish-1.txt")", {"zebrafish-0.txt", "zebrafish-1.txt"}},
            {"a result renamed", R"(mv "$1/zebrafish-0.txt" "$1/zebrafish-zero.txt")", {"zebrafish-1.txt", "zebrafish-zero.txt"}},
            {"a result deleted", R"(rm "$1/zebrafish-1.txt")", {"zebrafish-zero.txt"}},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.name);
            const ProcessResult changed = run(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromUtf8(step.script), QStringLiteral("sh"), root});
            ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
            ASSERT_TRUE(waitUntil([&] { return namesOf(pane.items()) == step.shown; }, 20000))
                << "shown: " << namesOf(pane.items()).join(u' ').toStdString();
            EXPECT_TRUE(pane.isSearching());
            EXPECT_EQ(pane.searchTotal(), step.shown.size());
        }

        // Deleted from a shell and opened before the results caught up (or after: the same).
        const FileItem gone = pane.items().first();
        pane.setSelection({gone.url});
        ASSERT_EQ(run(QStringLiteral("rm"), {platform::localPathOrEmpty(gone.url)}).exitCode, 0);
        pane.open(gone);
        ASSERT_TRUE(waitUntil([&] { return !alerts.isEmpty(); }));
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, QStringLiteral("Couldn’t open “zebrafish-zero.txt”"));
        EXPECT_EQ(alerts[0].message, QStringLiteral("“zebrafish-zero.txt” is no longer there."));
        EXPECT_TRUE(pane.items().isEmpty()) << "the row goes with the alert";
        EXPECT_TRUE(pane.selection().isEmpty());
        EXPECT_EQ(pane.searchTotal(), 0);
        EXPECT_TRUE(opened.isEmpty()) << "nothing was handed to an application";

        // A result still there opens as before.
        tree.file(QStringLiteral("zebrafish-2.txt"), "x");
        ASSERT_TRUE(waitUntil([&] { return namesOf(pane.items()) == QStringList{QStringLiteral("zebrafish-2.txt")}; }, 20000));
        pane.open(pane.items().first());
        ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
        EXPECT_EQ(opened, QList<QUrl>{local(root + QStringLiteral("/zebrafish-2.txt"))});
        EXPECT_EQ(alerts.size(), 1);

        pane.clearSearchQuery();
        ASSERT_TRUE(waitUntil([&] { return !pane.isSearching() && !pane.isLoading(); }));
        SearchIndex::shared().resetForTesting();
        if (store)
            store->stop();
        drainPools();
    }
}
