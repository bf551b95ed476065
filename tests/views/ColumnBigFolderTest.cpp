#include "ColumnsTestSupport.h"

using namespace wf;
using namespace wf::test;

namespace {

QStringList namesOf(const QList<FileItem> &items)
{
    QStringList names;
    for (const FileItem &item : items)
        names << item.name;
    return names;
}

/// A pane on a folder big enough that its first column is put in order on the pool.
class ColumnBigFolder : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        for (int i = 0; i < 40; ++i)
            tree.dir(QStringLiteral("folder %1").arg(i));
        // Sizes that run against the names, so that each key gives an order of its own.
        for (int i = 0; i < int(BrowserState::kPoolSortItems) + 200; ++i)
            tree.file(QStringLiteral("file %1.%2").arg(i).arg(i % 3 ? u"txt" : u"png"), QByteArray((i * 7) % 97, 'x'));
        pane = std::make_unique<LoadingPane>(local(tree.path()));
        pane->setViewMode(ViewMode::columns);
    }
    void TearDown() override
    {
        view.reset();
        pane.reset();
        LoadTest::TearDown();
    }

    TempTree tree;
    std::unique_ptr<LoadingPane> pane;
    std::unique_ptr<RecordingColumnsView> view;
};

TEST_F(ColumnBigFolder, FirstColumnTakesTheOrderAGuiThreadSortWouldGive)
{
    struct Case {
        SortKey key;
        bool ascending;
    };
    for (const Case &c : {Case{SortKey::name, false}, Case{SortKey::size, true}, Case{SortKey::kind, true}}) {
        SCOPED_TRACE(int(c.key));
        view.reset();
        pane->setSortKey(c.key);
        pane->setSortAscending(c.ascending);
        ASSERT_TRUE(loadAndWait(*pane));
        view = std::make_unique<RecordingColumnsView>(pane.get());
        view->appear();
        ASSERT_EQ(view->columns().size(), 1);
        EXPECT_EQ(view->columns().constFirst().items.size(), pane->items().size());
        const QList<FileItem> expected = view->foldersFirst(pane->items(), KindFilter::all);
        ASSERT_TRUE(waitUntil([&] { return view->columns().constFirst().shown.size() == expected.size(); }));
        EXPECT_EQ(shownNames(view->columns().constFirst()), namesOf(expected));
        EXPECT_FALSE(view->columns().constFirst().kinds.isEmpty());
        EXPECT_TRUE(view->columns().constFirst().latest.has_value());
    }
}

// A reload of the big folder, and a new order of it, are ordered on the pool like the first
// listing: the column shows its old rows until the new ones are whole, the rows it takes are
// those a sort on the GUI thread gives, and the selection keeps what the new rows still hold.
TEST_F(ColumnBigFolder, AReloadAndANewOrderOfABigColumnArriveWhole)
{
    pane->setSortKey(SortKey::name);
    ASSERT_TRUE(loadAndWait(*pane));
    view = std::make_unique<RecordingColumnsView>(pane.get());
    view->appear();
    ASSERT_TRUE(waitUntil([&] { return view->columns().constFirst().shown.size() == pane->items().size(); }));
    const QUrl kept = local(tree.path() + QStringLiteral("/file 7.txt"));
    const QUrl removed = local(tree.path() + QStringLiteral("/file 9.png"));
    view->selectionChanged({kept, removed}, 0, false);
    ASSERT_EQ(view->columns().constFirst().selectedURLs, (QSet<QUrl>{kept, removed}));

    // Every list the column is seen to show is a whole one: the old rows or the new.
    QList<qsizetype> seen;
    QObject::connect(view.get(), &ColumnsView::columnsChanged, view.get(), [&] {
        if (!view->columns().isEmpty())
            seen << view->columns().constFirst().shown.size();
    });
    const auto takesWhole = [&](qsizetype before) {
        const QList<FileItem> expected = view->foldersFirst(pane->items(), KindFilter::all);
        EXPECT_TRUE(waitUntil([&] { return shownNames(view->columns().constFirst()) == namesOf(expected); }));
        for (const qsizetype size : std::as_const(seen))
            EXPECT_TRUE(size == before || size == expected.size()) << size;
        seen.clear();
    };

    const qsizetype before = pane->items().size();
    for (int i = 0; i < 25; ++i)
        tree.file(QStringLiteral("added %1.txt").arg(i), QByteArray(i, 'y'));
    ASSERT_TRUE(QFile::remove(removed.toLocalFile()));
    ASSERT_TRUE(loadAndWait(*pane));
    ASSERT_EQ(pane->items().size(), before + 24);
    takesWhole(before);
    EXPECT_EQ(view->columns().constFirst().selectedURLs, QSet<QUrl>{kept}) << "a file gone leaves the selection";

    pane->setSortKey(SortKey::size);
    takesWhole(before + 24);
    pane->setSortAscending(false);
    takesWhole(before + 24);
    EXPECT_EQ(view->columns().constFirst().selectedURLs, QSet<QUrl>{kept});
}

} // namespace
