#include "ColumnsTestSupport.h"

using namespace wf;
using namespace wf::test;

namespace {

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
        EXPECT_EQ(shownNames(view->columns().constFirst()), [&] {
            QStringList names;
            for (const FileItem &item : expected)
                names << item.name;
            return names;
        }());
        EXPECT_FALSE(view->columns().constFirst().kinds.isEmpty());
        EXPECT_TRUE(view->columns().constFirst().latest.has_value());
    }
}

} // namespace
