// Typing in a local folder's search field finds the names below it that hold the text, as
// `find -iname` does, with the pane's hidden-file setting. Real folders, `find` as the oracle.

#include "LoadTestSupport.h"

#include "search/SearchRun.h"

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

TEST_F(PaneSearchWalk, TypingFindsWhatFindFindsWithThePanesHiddenSetting)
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
        {"hidden files not shown", false},
        {"hidden files shown", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setBool(QStringLiteral("Wrenfold.settings.showHiddenFiles"), c.hidden);
        LoadingPane pane(local(rootPath));
        ASSERT_TRUE(loadAndWait(pane));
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
