#include "LoadTestSupport.h"

#include "browser/ScrollMemory.h"
#include "sidebar/RecentsCache.h"

#include <QtTest/QSignalSpy>

using namespace wf;
using namespace wf::test;

namespace {

class PaneFolderMoves : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        for (const char *folder : {"a/b/d/inner", "a/b/x", "a/bb", "ab", "z"})
            tree.dir(QString::fromUtf8(folder));
        tree.file(QStringLiteral("a/b/d/note.txt"));
    }

    QUrl at(const QString &relative) const { return local(tree(relative)); }

    /// Moves a folder as another program would, then tells the panes as the app does.
    void moveAndBroadcast(const QString &from, const QString &to)
    {
        ASSERT_EQ(run(QStringLiteral("mv"), {tree(from), tree(to)}).exitCode, 0);
        BrowserState::broadcastFolderMove(at(from), at(to));
    }

    TempTree tree;
};

} // namespace

TEST_F(PaneFolderMoves, EveryLivePaneFollowsARename)
{
    const QUrl server(QStringLiteral("sftp://me@host/srv/a/b"));
    const QUrl page = RecentsCache::pageURL();

    // Listed inside the moved folder, with history and scroll positions under it and beside it.
    LoadingPane inside(at("a/b/d"));
    ASSERT_TRUE(loadAndWait(inside));
    inside.setBackStack({at("a/b"), at("a/bb"), at("ab"), server, page});
    inside.setForwardStack({at("a/b/x/y")});
    inside.scrollOffsets().insert(at("a/b/x"), ScrollMemory::Offset{QPointF(0, 120), ViewMode::list});
    inside.scrollOffsets().insert(at("a/bb"), ScrollMemory::Offset{QPointF(0, 30), ViewMode::grid});
    // At the folder that holds the moved one; elsewhere.
    LoadingPane parent(at("a"));
    ASSERT_TRUE(loadAndWait(parent));
    LoadingPane elsewhere(at("z"));
    ASSERT_TRUE(loadAndWait(elsewhere));
    elsewhere.setBackStack({at("a/bb"), at("ab")});
    // The column view: a deeper column set the location while the listing came from /a.
    LoadingPane columns(at("a"));
    ASSERT_TRUE(loadAndWait(columns));
    columns.setViewMode(ViewMode::columns);
    columns.setLocation(at("a/b/d"), true);
    // Freed before the move.
    auto *freed = new LoadingPane(at("a/b"));
    delete freed;

    QSignalSpy elsewhereHistory(&elsewhere, &BrowserState::backStackChanged);
    const std::optional<PaneTask> parentLoad = parent.loadTask();
    const std::optional<PaneTask> columnsLoad = columns.loadTask();
    moveAndBroadcast(QStringLiteral("a/b"), QStringLiteral("a/c"));

    EXPECT_EQ(inside.currentURL(), at("a/c/d"));
    EXPECT_EQ(inside.backStack(), (QList<QUrl>{at("a/c"), at("a/bb"), at("ab"), server, page}));
    EXPECT_EQ(inside.forwardStack(), QList<QUrl>{at("a/c/x/y")});
    EXPECT_EQ(inside.scrollOffsets().value(at("a/c/x")).fromTop, QPointF(0, 120));
    EXPECT_EQ(inside.scrollOffsets().value(at("a/bb")).fromTop, QPointF(0, 30));
    EXPECT_EQ(inside.scrollOffsets().size(), 2);
    ASSERT_TRUE(waitUntil([&] { return !inside.isLoading(); }));
    EXPECT_EQ(inside.listedURL(), at("a/c/d"));
    EXPECT_EQ(namesOf(inside.items()), lsNames(tree("a/c/d"), true));
    EXPECT_EQ(inside.loadError(), std::nullopt);

    const BrowserState::FolderRename expected{at("a/b"), at("a/c"), {}};
    for (BrowserState *pane : {static_cast<BrowserState *>(&inside), static_cast<BrowserState *>(&parent),
                               static_cast<BrowserState *>(&columns)}) {
        ASSERT_TRUE(pane->lastFolderRename().has_value());
        EXPECT_EQ(pane->lastFolderRename()->from, expected.from);
        EXPECT_EQ(pane->lastFolderRename()->to, expected.to);
    }
    EXPECT_EQ(elsewhere.lastFolderRename(), std::nullopt);
    EXPECT_EQ(elsewhereHistory.count(), 0) << "history with nothing under the old path is not written";
    EXPECT_EQ(elsewhere.currentURL(), at("z"));

    // The parent and the column view follow without a load of their own.
    EXPECT_EQ(parent.loadTask(), parentLoad);
    EXPECT_EQ(columns.currentURL(), at("a/c/d"));
    EXPECT_EQ(columns.loadTask(), columnsLoad);
    EXPECT_FALSE(columns.isLoading());
}

TEST_F(PaneFolderMoves, EachRenameIsRecordedAfreshAndOnlyAroundItsOldPlace)
{
    LoadingPane parent(at("a"));
    LoadingPane other(at("z"));
    QSignalSpy renames(&parent, &BrowserState::lastFolderRenameChanged);

    moveAndBroadcast(QStringLiteral("a/b"), QStringLiteral("a/c"));
    const QUuid first = parent.lastFolderRename()->id;
    moveAndBroadcast(QStringLiteral("a/c"), QStringLiteral("a/b"));
    EXPECT_NE(parent.lastFolderRename()->id, first);
    EXPECT_EQ(renames.count(), 2);

    // Moving /a/b to /z/b: the holder of the old place records it, the new place does not.
    moveAndBroadcast(QStringLiteral("a/b"), QStringLiteral("z/b"));
    EXPECT_EQ(parent.lastFolderRename()->to, at("z/b"));
    EXPECT_EQ(other.lastFolderRename(), std::nullopt);

    // Moves that are not between two local folders reach nobody.
    BrowserState::broadcastFolderMove(QUrl(QStringLiteral("sftp://host/a")), at("y"));
    EXPECT_EQ(renames.count(), 3);
}

TEST_F(PaneFolderMoves, AMoveDuringALoadReloadsTheNewPlace)
{
    // A rename arriving after navigate() returned, before its load ran: the load would list the
    // old path, which no longer exists.
    struct Case {
        const char *name;
        const char *listedFirst; ///< nothing: a pane that never listed
    };
    const Case cases[] = {
        {"first load of a new pane", nullptr},
        {"listed outside the moved folder", "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadingPane pane(at(c.listedFirst ? QString::fromUtf8(c.listedFirst) : QStringLiteral("z")));
        if (c.listedFirst) {
            ASSERT_TRUE(loadAndWait(pane));
        }
        pane.navigate(at("a/b/d"));
        moveAndBroadcast(QStringLiteral("a/b"), QStringLiteral("a/c"));
        EXPECT_EQ(pane.currentURL(), at("a/c/d"));
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
        EXPECT_EQ(pane.listedURL(), at("a/c/d"));
        EXPECT_EQ(pane.loadError(), std::nullopt);
        EXPECT_EQ(namesOf(pane.items()), lsNames(tree("a/c/d"), true));
        ASSERT_EQ(run(QStringLiteral("mv"), {tree("a/c"), tree("a/b")}).exitCode, 0);
    }
}

TEST(FolderMoveRewrite, RewritesTheFolderAndWhatLiesBelowIt)
{
    struct Case {
        const char *url;
        std::optional<const char *> rewritten;
    };
    const Case cases[] = {
        {"file:///a/b", "file:///a/c"},
        {"file:///a/b/x/y", "file:///a/c/x/y"},
        {"file:///a/bb", std::nullopt},
        {"file:///ab", std::nullopt},
        {"file:///a", std::nullopt},
        {"sftp://host/a/b", std::nullopt},
        {"wrenfold-archive:///a/b/z.zip", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> result =
            BrowserState::folderMoveRewrite(QUrl(QString::fromUtf8(c.url)), QStringLiteral("/a/b"), QStringLiteral("/a/c"));
        const std::optional<QUrl> expected =
            c.rewritten ? std::optional<QUrl>(QUrl(QString::fromUtf8(*c.rewritten))) : std::nullopt;
        EXPECT_EQ(result, expected) << c.url;
    }
}
