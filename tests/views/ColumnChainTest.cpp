#include "ColumnsTestSupport.h"

#include "app/AppState.h"
#include "model/locations/VirtualLocations.h"
#include "window/widgets/EnvironmentValues.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>

using namespace wf;
using namespace wf::test;

namespace {

class ColumnChain : public ColumnsTest
{
};

FileItem typed(const QString &path, const std::optional<QString> &type, bool folder = false)
{
    FileItem item = itemAt(path);
    item.isDirectory = folder;
    item.utType = folder ? std::optional<QString>(QStringLiteral("inode/directory")) : type;
    return item;
}

} // namespace

TEST_F(ColumnChain, SelectingAFolderInAnEarlierColumnReplacesTheColumnsBehindIt)
{
    openChain();
    const QList<QUrl> backBefore = pane->backStack();
    const qsizetype paneStepsBefore = pane->calls.size();

    select(QStringLiteral("a/x"), 1);

    EXPECT_EQ(urls(), (QList<QUrl>{at(""), at("a"), at("a/x")}));
    EXPECT_EQ(pane->currentURL(), at("a/x"));
    EXPECT_EQ(pane->backStack(), backBefore + QList<QUrl>{at("a/b/c")});
    EXPECT_EQ(pane->selection(), QSet<QUrl>{at("a/x")});
    // The pane moved without loading: its listing is still the root's.
    EXPECT_EQ(pane->listedURL(), std::optional<QUrl>(at("")));
    EXPECT_EQ(pane->calls.size(), paneStepsBefore);
    EXPECT_EQ(shownNames(view->columns().constLast()), QStringList{QStringLiteral("x.txt")});
}

TEST_F(ColumnChain, TheNewColumnsListingArrivesOnALaterTurn)
{
    view->gated = true;
    view->selectionChanged({at("a")}, 0, false);
    ASSERT_EQ(view->columns().size(), 2);
    EXPECT_TRUE(view->columns()[1].items.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return view->held.size() == 1; }));
    view->release(at("a"));
    ASSERT_TRUE(waitUntil([&] { return view->finishedLoads == 1; }));
    EXPECT_EQ(shownNames(view->columns()[1]), (QStringList{"b", "x", "note.txt"}));
}

TEST_F(ColumnChain, AFileInTheFirstColumnMovesThePaneBackWithoutHistory)
{
    select(QStringLiteral("a"), 0);
    select(QStringLiteral("a/b"), 1);
    ASSERT_EQ(pane->currentURL(), at("a/b"));
    const QList<QUrl> backBefore = pane->backStack();

    select(QStringLiteral("file.txt"), 0);

    EXPECT_EQ(urls(), QList<QUrl>{at("")});
    EXPECT_EQ(pane->currentURL(), at(""));
    EXPECT_EQ(pane->backStack(), backBefore);
    ASSERT_TRUE(view->previewItem());
    EXPECT_EQ(view->previewItem()->url, at("file.txt"));
}

TEST_F(ColumnChain, TwoItemsClearThePreviewAndAddNoColumn)
{
    select(QStringLiteral("file.txt"), 0);
    ASSERT_TRUE(view->previewItem());

    view->selectionChanged({at("a"), at("other.txt")}, 0, false);

    EXPECT_FALSE(view->previewItem());
    EXPECT_EQ(view->columns().size(), 1);
    EXPECT_EQ(pane->selection(), (QSet<QUrl>{at("a"), at("other.txt")}));
    EXPECT_EQ(pane->currentURL(), at(""));
}

TEST_F(ColumnChain, KindFiltersFollowTheHeaderAndChrome)
{
    tree.file(QStringLiteral("photo.png"), QByteArray::fromHex("89504e470d0a1a0a"));
    ASSERT_TRUE(loadAndWait(*pane));
    runQueuedCalls();
    view->setActiveColumnFilter(KindFilter::images);

    struct Case {
        bool compactHeader;
        bool fullChrome;
        QStringList shown;
    } const cases[] = {
        {false, true, {"a", "z", "photo.png"}},
        {true, false, {"a", "z", "photo.png"}},
        // The one-row header offers no chips, so every column shows everything.
        {true, true, {"a", "z", "file.txt", "other.txt", "photo.png"}},
    };
    for (const Case &c : cases) {
        defaults.setBool(QStringLiteral("Wrenfold.settings.compactHeader"), c.compactHeader);
        // As the pane's layout hands it down.
        EnvironmentValues::setPaneChrome(view.get(), c.fullChrome ? PaneChrome::full : PaneChrome::medium);
        EXPECT_EQ(view->fullChrome(), c.fullChrome);
        EXPECT_EQ(shownNames(view->columns()[0]), c.shown) << c.compactHeader << c.fullChrome;
        EXPECT_EQ(view->activeColumnFilter(), KindFilter::images);
    }
}

TEST_F(ColumnChain, PagesFedByThePaneKeepItsOrderAndDropUntypedFilesUnderAFilter)
{
    // The pane orders by name with the folder among the files.
    const QList<FileItem> tagged{typed(tree("m"), std::nullopt, true), typed(tree("z.txt"), QStringLiteral("text/plain")),
                                 typed(tree("b.txt"), QStringLiteral("text/plain")), typed(tree("untyped"), std::nullopt)};
    TagsService::setItemsSourceForTesting([&](const std::optional<QString> &, int) { return QtFuture::makeReadyFuture(QList<FileItem>(tagged)); });
    ASSERT_FALSE(pane->keepFoldersOnTop());
    ASSERT_TRUE(navigateAndWait(*pane, local(QString::fromLatin1(kTagsPagePath))));
    runQueuedCalls();

    ASSERT_EQ(view->columns().size(), 1);
    EXPECT_EQ(shownNames(view->columns()[0]), (QStringList{"b.txt", "m", "untyped", "z.txt"}));
    view->setActiveColumnFilter(KindFilter::documents);
    EXPECT_EQ(shownNames(view->columns()[0]), (QStringList{"b.txt", "m", "z.txt"}));
    EXPECT_TRUE(ColumnsView::takesItemsFromPane(local(QStringLiteral("/__wrenfold__/Tags/Red"))));
    EXPECT_FALSE(ColumnsView::takesItemsFromPane(local(QStringLiteral("/__wrenfold__/Tagsx"))));
}

TEST_F(ColumnChain, AFolderThatCannotBeListedShowsWhyAndAGoodListingClearsIt)
{
    const QString denied = platform::canonicalPath(tree("a"));
    FileItemReader::setListingFaultForTesting([denied](const QString &path) -> std::optional<platform::PosixError> {
        if (path == denied)
            return platform::PosixError::fromErrno(EACCES);
        return std::nullopt;
    });
    select(QStringLiteral("a"), 0);

    ASSERT_EQ(view->columns().size(), 2);
    EXPECT_TRUE(view->columns()[1].items.isEmpty());
    EXPECT_EQ(view->columns()[1].loadError, platform::PosixError::fromErrno(EACCES).description);

    FileItemReader::setListingFaultForTesting({});
    view->reloadColumns({at("a")});
    ASSERT_TRUE(waitUntil([&] { return !view->columns()[1].items.isEmpty(); }));
    EXPECT_FALSE(view->columns()[1].loadError);
}

TEST_F(ColumnChain, ALateListingForAReplacedColumnIsDropped)
{
    view->gated = true;
    view->selectionChanged({at("a")}, 0, false);
    ASSERT_TRUE(waitUntil([&] { return view->held.size() == 1; }));
    view->selectionChanged({at("z")}, 0, false);
    ASSERT_TRUE(waitUntil([&] { return view->held.size() == 2; }));

    view->release(at("a"));
    ASSERT_TRUE(waitUntil([&] { return view->finishedLoads == 1; }));
    EXPECT_EQ(urls(), (QList<QUrl>{at(""), at("z")}));
    EXPECT_TRUE(view->columns()[1].items.isEmpty());

    view->release(at("z"));
    ASSERT_TRUE(waitUntil([&] { return view->finishedLoads == 2; }));
    EXPECT_EQ(shownNames(view->columns()[1]), QStringList{QStringLiteral("z.txt")});
}

TEST_F(ColumnChain, ARepeatingKeyPreviewsOnlyOnceTheSelectionRests)
{
    select(QStringLiteral("file.txt"), 0);
    ASSERT_EQ(view->previewItem()->url, at("file.txt"));

    // Down the column with a held key: the preview stays until the selection rests.
    view->selectionChanged({at("other.txt")}, 0, true);
    view->selectionChanged({at("file.txt")}, 0, true);
    QElapsedTimer rested;
    view->selectionChanged({at("other.txt")}, 0, true);
    rested.start();
    EXPECT_EQ(view->previewItem()->url, at("file.txt"));
    EXPECT_TRUE(view->hasPendingPreview());
    ASSERT_TRUE(waitUntil([&] { return view->previewItem()->url == at("other.txt"); }, 2000));
    EXPECT_GE(rested.elapsed(), ColumnsView::kRepeatPreviewDelayMs - 10);

    // A selection that moves on cancels the wait; a single press previews at once.
    view->selectionChanged({at("file.txt")}, 0, true);
    view->selectionChanged({at("file.txt"), at("other.txt")}, 0, false);
    EXPECT_FALSE(view->hasPendingPreview());
    QTest::qWait(ColumnsView::kRepeatPreviewDelayMs + 50);
    EXPECT_FALSE(view->previewItem());
    view->selectionChanged({at("other.txt")}, 0, false);
    EXPECT_EQ(view->previewItem()->url, at("other.txt"));
}

TEST_F(ColumnChain, ARootAppearsOnlyForTheCurrentFolderThatNoColumnShows)
{
    openChain();
    // Back to a folder the chain shows: the pane lists it and the chain stays.
    ASSERT_TRUE(navigateAndWait(*pane, at("a")));
    runQueuedCalls();
    EXPECT_EQ(urls(), (QList<QUrl>{at(""), at("a"), at("a/b"), at("a/b/c")}));

    // A listing of another folder than the current one makes no root.
    pane->setLocation(at("z"), true);
    pane->setListedURL(at("a/x"));
    runQueuedCalls();
    EXPECT_EQ(urls().size(), 4);

    // Elsewhere: a new root.
    tree.file(QStringLiteral("fresh/inside.txt"));
    ASSERT_TRUE(navigateAndWait(*pane, at("fresh")));
    runQueuedCalls();
    EXPECT_EQ(urls(), QList<QUrl>{at("fresh")});
    EXPECT_EQ(shownNames(view->columns()[0]), QStringList{QStringLiteral("inside.txt")});
    EXPECT_EQ(view->keyboard().column, 0);
}

TEST_F(ColumnChain, TheStartTaskListsTheCurrentFolderUnlessThePaneMovesFirst)
{
    struct Case {
        const char *name;
        bool moveFirst;
        QList<QUrl> columns;
    };
    const Case cases[] = {{"lists", false, {at("a")}}, {"pane moved", true, {}}};
    for (const Case &c : cases) {
        pane->setLocation(at("a"), true); // listed: the root
        RecordingColumnsView late(pane.get());
        late.gated = true;
        late.appear();
        ASSERT_EQ(late.held.size(), 1) << c.name;
        if (c.moveFirst)
            pane->setLocation(at("z"), true);
        late.release(at("a"));
        ASSERT_TRUE(waitUntil([&] { return late.finishedLoads == 1; })) << c.name;
        QList<QUrl> columns;
        for (const ColumnNode &node : late.columns())
            columns << node.url;
        EXPECT_EQ(columns, c.columns) << c.name;
    }
}

TEST(ColumnsFoldersFirst, FoldersComeFirstAndFiltersPickFilesByKind)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    BrowserState pane(local(QStringLiteral("/srv")));
    pane.setKeepFoldersOnTop(false);
    ColumnsView view(&pane);
    const QList<FileItem> items{
        typed(QStringLiteral("/srv/report.pdf"), QStringLiteral("application/pdf")),
        typed(QStringLiteral("/srv/b"), std::nullopt, true),
        typed(QStringLiteral("/srv/notes.txt"), QStringLiteral("text/plain")),
        typed(QStringLiteral("/srv/script.py"), QStringLiteral("text/x-python")),
        typed(QStringLiteral("/srv/untyped"), std::nullopt),
        typed(QStringLiteral("/srv/photo.png"), QStringLiteral("image/png")),
        typed(QStringLiteral("/srv/a"), std::nullopt, true),
    };
    struct Case {
        KindFilter filter;
        bool ascending;
        QStringList names;
    } const cases[] = {
        {KindFilter::all, true, {"a", "b", "notes.txt", "photo.png", "report.pdf", "script.py", "untyped"}},
        {KindFilter::all, false, {"b", "a", "untyped", "script.py", "report.pdf", "photo.png", "notes.txt"}},
        {KindFilter::documents, true, {"a", "b", "notes.txt", "report.pdf"}},
        {KindFilter::folders, true, {"a", "b"}},
        {KindFilter::images, true, {"a", "b", "photo.png"}},
        {KindFilter::code, true, {"a", "b", "script.py"}},
    };
    for (const Case &c : cases) {
        pane.setSortAscending(c.ascending);
        QStringList names;
        for (const FileItem &item : view.foldersFirst(items, c.filter))
            names << item.name;
        EXPECT_EQ(names, c.names) << int(c.filter) << c.ascending;
    }
    platform::DefaultsStore::setShared(nullptr);
}

TEST(ColumnsNodeListing, TheNewestDateComesFromTheShownItemsAndTheChipsFromTheWholeListing)
{
    const QDateTime older = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    const QDateTime newer = older.addDays(3);
    FileItem folder = typed(QStringLiteral("/srv/f"), std::nullopt, true);
    folder.modifiedDate = older;
    FileItem photo = typed(QStringLiteral("/srv/p.png"), QStringLiteral("image/png"));
    photo.modifiedDate = newer;
    FileItem undated = typed(QStringLiteral("/srv/n.txt"), QStringLiteral("text/plain"));
    undated.modifiedDate.reset();

    struct Case {
        QList<FileItem> shown;
        std::optional<QDateTime> latest;
    } const cases[] = {{{folder, undated}, older}, {{folder, photo}, newer}, {{undated}, std::nullopt}};
    for (const Case &c : cases) {
        ColumnNode node(local(QStringLiteral("/srv")));
        node.store({folder, photo, undated}, c.shown, QStringLiteral("stale"));
        EXPECT_EQ(node.latest, c.latest);
        EXPECT_EQ(node.kinds, (QList<KindFilter>{KindFilter::all, KindFilter::folders, KindFilter::images, KindFilter::documents}));
        EXPECT_EQ(node.loadError, QStringLiteral("stale"));
        node.store({}, {});
        EXPECT_FALSE(node.loadError);
    }
}

TEST_F(ColumnChain, ANewSortReordersEveryColumnAndKeepsTheDeepestSelection)
{
    select(QStringLiteral("a"), 0);
    view->selectionChanged({at("a/note.txt"), at("a/x")}, 1, false);
    pane->setKeepFoldersOnTop(true);
    pane->setSortAscending(false);

    EXPECT_EQ(shownNames(view->columns()[0]), (QStringList{"z", "a", "other.txt", "file.txt"}));
    EXPECT_EQ(shownNames(view->columns()[1]), (QStringList{"x", "b", "note.txt"}));
    EXPECT_EQ(view->columns()[0].selectedURLs, QSet<QUrl>{at("a")});
    EXPECT_EQ(pane->selection(), (QSet<QUrl>{at("a/note.txt"), at("a/x")}));
}

TEST_F(ColumnChain, ANewRootAsksForKeyboardFocusOnlyInTheWindowsActivePane)
{
    const QUrl folder = at("z");
    AppState window(folder);
    BrowserState *active = window.activeBrowser();
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(active->currentURL(), folder);
    active->setListedURL(folder); // as its load would
    BrowserState other(folder);
    other.setHost(&window);
    other.setListedURL(folder);

    struct Case {
        const char *name;
        BrowserState *pane;
        int column;
    } const cases[] = {{"active pane", active, 0}, {"another pane of the window", &other, -1}};
    for (const Case &c : cases) {
        ColumnsView columns(c.pane);
        columns.appear();
        ASSERT_EQ(columns.columns().size(), 1) << c.name;
        EXPECT_EQ(columns.keyboard().column, c.column) << c.name;
        EXPECT_FALSE(columns.keyboard().force) << c.name;
    }
}

TEST_F(ColumnChain, AColumnAskedToSelectItsFirstItemDoesSoWhenItsListingArrives)
{
    select(QStringLiteral("a"), 0);
    view->gated = true;
    view->selectionChanged({at("a/x")}, 1, false);
    ASSERT_EQ(view->columns().size(), 3);
    view->setSelectsFirstIn(view->columns()[2].id);
    ASSERT_TRUE(waitUntil([&] { return view->held.size() == 1; }));
    view->release(at("a/x"));
    ASSERT_TRUE(waitUntil([&] { return !view->columns()[2].selectedURLs.isEmpty(); }));

    EXPECT_EQ(view->columns()[2].selectedURLs, QSet<QUrl>{at("a/x/x.txt")});
    EXPECT_EQ(pane->selection(), QSet<QUrl>{at("a/x/x.txt")});
    ASSERT_TRUE(view->previewItem());
    EXPECT_EQ(view->previewItem()->url, at("a/x/x.txt"));
    EXPECT_FALSE(view->selectsFirstIn());
}
