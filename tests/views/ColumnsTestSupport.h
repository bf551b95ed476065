#pragma once

// A columns view whose listings a test can record, hold back and answer, and whose drops
// answer what the test says; a fixture with a real pane on a temporary folder tree.

#include "browser/LoadTestSupport.h"

#include "browser/SettledFuture.h"
#include "views/widgets/ColumnsView.h"

#include <QtCore/QPromise>

#include <memory>

namespace wf::test {

class RecordingColumnsView : public ColumnsView
{
public:
    using ColumnsView::ColumnsView;

    QList<QUrl> loads;     ///< every listing asked for, in order
    int finishedLoads = 0; ///< listings answered so far
    /// While set, listings wait in `held` until the test answers them.
    bool gated = false;
    QList<std::pair<QUrl, std::shared_ptr<QPromise<Listing>>>> held;
    QSet<QUrl> dropAnswer;
    QList<QUrl> drops; ///< the destinations of the pane drops asked for

    /// Answers the oldest held listing of `url` with the disk's listing of it.
    void release(const QUrl &url)
    {
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (held[i].first == url) {
                const auto promise = held.takeAt(i).second;
                const FileItemReader::Listing read = FileItemReader::listFolderNow(url, false, false);
                promise->addResult(read ? Listing{*read, std::nullopt} : Listing{{}, read.error().description});
                promise->finish();
                return;
            }
        }
        ADD_FAILURE() << "no listing held for " << qPrintable(url.toString());
    }

    QCoro::Task<Listing> loadItems(QUrl url) override
    {
        loads << url;
        if (gated) {
            auto promise = std::make_shared<QPromise<Listing>>();
            promise->start();
            held.append({url, promise});
            QFuture<Listing> waiting = promise->future();
            const std::optional<Listing> answer = co_await settled(std::move(waiting));
            ++finishedLoads;
            co_return answer.value_or(Listing{});
        }
        Listing listing = co_await ColumnsView::loadItems(url);
        ++finishedLoads;
        co_return listing;
    }

protected:
    QCoro::Task<QSet<QUrl>> dropOnPane(QList<QUrl>, QUrl destination, bool) override
    {
        drops << destination;
        co_return dropAnswer;
    }

};

/// The names of a column's shown items, in order.
inline QStringList shownNames(const ColumnNode &node)
{
    QStringList names;
    for (const FileItem &item : node.shown)
        names << item.name;
    return names;
}

/// A real pane on a temporary tree:
///   root/ a/ (b/ (c/ (deep.txt), b.txt), x/ (x.txt), note.txt), z/ (z.txt), file.txt, other.txt
class ColumnsTest : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        for (const char *file : {"a/b/c/deep.txt", "a/b/b.txt", "a/x/x.txt", "a/note.txt", "z/z.txt", "file.txt", "other.txt"})
            tree.file(QString::fromUtf8(file));
        pane = std::make_unique<LoadingPane>(at(""));
        // The pane shows columns, as it does under a columns view: a navigation along the
        // chain keeps the folders above the one it opens.
        pane->setViewMode(ViewMode::columns);
        ASSERT_TRUE(loadAndWait(*pane));
        view = std::make_unique<RecordingColumnsView>(pane.get());
        view->appear();
    }
    void TearDown() override
    {
        view.reset();
        pane.reset();
        LoadTest::TearDown();
    }

    QUrl at(const QString &relative) const
    {
        return relative.isEmpty() ? local(tree.path()) : local(tree(relative));
    }

    /// Selects one URL alone in a column and, for a folder, waits for its column's listing.
    void select(const QString &relative, int column, bool keyIsRepeat = false)
    {
        const int before = view->finishedLoads;
        view->selectionChanged({at(relative)}, column, keyIsRepeat);
        if (view->columns().size() == column + 2 && !view->gated) {
            ASSERT_TRUE(waitUntil([&] { return view->finishedLoads > before; }));
        }
    }

    /// Shows the view with the columns root → a, once the keyboard has reached a column: the
    /// claim waits for the window, and a focus arriving after the test steered it by hand
    /// would turn the chips to that column under the test.
    void showColumnsOfA()
    {
        view->resize(700, 400);
        view->show();
        select(QStringLiteral("a"), 0);
        ASSERT_EQ(view->columns().size(), 2);
        ASSERT_TRUE(waitUntil([&] { return view->focusedColumn().has_value(); }));
        view->renderColumns();
    }

    /// Builds the chain root → a → a/b → a/b/c by selection.
    void openChain()
    {
        select(QStringLiteral("a"), 0);
        select(QStringLiteral("a/b"), 1);
        select(QStringLiteral("a/b/c"), 2);
        ASSERT_EQ(urls(), (QList<QUrl>{at(""), at("a"), at("a/b"), at("a/b/c")}));
    }

    QList<QUrl> urls() const
    {
        QList<QUrl> result;
        for (const ColumnNode &node : view->columns())
            result << node.url;
        return result;
    }

    TempTree tree;
    std::unique_ptr<LoadingPane> pane;
    std::unique_ptr<RecordingColumnsView> view;
};

} // namespace wf::test
