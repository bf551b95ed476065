// Drops onto the Shelf: which drags it takes, which action it answers (never a move, which
// would make the source delete the only copy), and what it adds, archive entries included.

#include "archives/ArchiveEntryPromise.h"
#include "archives/ArchiveExtraction.h"
#include "drawer/ShelfService.h"
#include "operations/ShelfDrop.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Drops hand-made MIME data on the Shelf and compares what was accepted, extracted and added. Data
// goes from a case's builder to `acceptsDrag` and `receive`, then through background builds into
// the shared `ShelfService`, so the results can only be read after waiting and settling.
// Extraction is replaced by a fake that records its calls and answers with a ready file. The
// action test at the end needs none of this and checks a plain mapping.
std::unique_ptr<QMimeData> uriList(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

class ShelfDropTest : public ::testing::Test
{
protected:
    void SetUp() override { ShelfService::shared().clear(); }
    // The drag flag, the fake extractor and the Shelf outlive a test. They are reset here and not
    // at the end of the test body because a failed ASSERT leaves the body early.
    void TearDown() override
    {
        ArchiveEntryPromise::setDragInProgress(false);
        ArchiveExtraction::setMaterializeForTesting({});
        ShelfService::shared().clear();
    }
    /// Lets every build finish and come back, so that "nothing was added" is seen for real.
    static void settle()
    {
        // The builds end on the pool; their results come back as posted events.
        platform::ThreadPools::userInitiated()->waitForDone();
        // Delivers only what has been posted, so the wait for the pool has to come first; a build
        // still running would post its result too late to be seen.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }
    TempTree tree;
};

TEST_F(ShelfDropTest, WhatIsTakenAndWhatIsAdded)
{
    const QUrl a = platform::fileUrl(tree.file(QStringLiteral("a.txt"), "a"));
    const QUrl b = platform::fileUrl(tree.file(QStringLiteral("b.txt"), "b"));
    const QUrl c = platform::fileUrl(tree.file(QStringLiteral("c.txt"), "c"));
    const QUrl copy = platform::fileUrl(tree.file(QStringLiteral("work/inner.txt"), "extracted"));
    const QUrl web(QStringLiteral("https://example.org/page"));
    const QUrl entry(QStringLiteral("wrenfold-archive:///d/a.zip/inner.txt"));
    QList<QList<QUrl>> materialized;
    // Records the entries it was asked for and answers at once with `copy`, so no archive has to
    // exist at the path in `entry`.
    ArchiveExtraction::setMaterializeForTesting([&](const QList<QUrl> &entries) {
        materialized.append(entries);
        return QtFuture::makeReadyFuture(ArchiveExtraction::Result(QList<QUrl>{copy}));
    });

    const auto withEntries = [&](const QList<QUrl> &alsoURLs) {
        std::unique_ptr<QMimeData> data = uriList(alsoURLs);
        ArchiveEntryPromise::writeEntryURLs(*data, {entry});
        return data;
    };
    const auto plainText = [] {
        auto data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("/not/a/drag/of/files"));
        return data;
    };
    const auto image = [] {
        auto data = std::make_unique<QMimeData>();
        data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        return data;
    };
    struct Case {
        const char *name;
        std::function<std::unique_ptr<QMimeData>()> data;
        bool dragging; ///< a drag of archive entries is under way
        bool accepted;
        QList<QUrl> added;
    };
    // The last two cases belong together. With the flag set, entries in the data lead to the
    // extracted copy, while an ordinary file is added as itself: the flag alone must not start an
    // extraction.
    const Case cases[] = {
        {"three files in order", [&] { return uriList({c, a, b}); }, false, true, {c, a, b}},
        {"a second URL that is no file", [&] { return uriList({a, web, b}); }, false, true, {a, b}},
        {"only a web link", [&] { return uriList({web}); }, false, false, {}},
        {"plain text", plainText, false, false, {}},
        {"image data", image, false, false, {}},
        {"archive entries being dragged", [&] { return withEntries({}); }, true, true, {copy}},
        {"the flag set, but a drag of files", [&] { return uriList({b}); }, true, true, {b}},
    };
    for (const Case &cse : cases) {
        SCOPED_TRACE(cse.name);
        ShelfService::shared().clear();
        materialized.clear();
        // Has to be set before the data is offered, since both calls below run under the case's
        // drag state.
        ArchiveEntryPromise::setDragInProgress(cse.dragging);
        const std::unique_ptr<QMimeData> data = cse.data();
        EXPECT_EQ(ShelfDrop::acceptsDrag(*data), cse.accepted);
        // Holds for refused data as well: plain text fails `acceptsDrag`, yet `receive` answers
        // true and the checks below find nothing added.
        EXPECT_TRUE(ShelfDrop::receive(*data)) << "a drop is always taken";
        // An empty expectation gives nothing to wait for, so those cases rely on `settle` alone.
        // The `>=` lets a surplus item end the wait, and the exact comparison below then reports
        // it.
        if (!cse.added.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return ShelfService::shared().items().size() >= cse.added.size(); }, 20000));
        }
        settle();
        EXPECT_EQ(ShelfService::shared().urls(), cse.added);
        // Both sides are false only for the case that expects `copy`; in the others the fake must
        // not have been called.
        EXPECT_EQ(materialized.isEmpty(), cse.added != QList<QUrl>{copy}) << "only entries are extracted";
        EXPECT_FALSE(ShelfService::shared().item(entry)) << "an entry URL never goes on the Shelf";
    }
}

TEST(ShelfDropAction, NeverAMove)
{
    struct Case {
        const char *name;
        Qt::DropActions offered;
        Qt::DropAction answered;
    };
    // Link is answered ahead of copy when both are offered, and an offer of move alone gets
    // `IgnoreAction` instead of a substitute.
    const Case cases[] = {
        {"copy or move", Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
        {"link, copy or move", Qt::LinkAction | Qt::CopyAction | Qt::MoveAction, Qt::LinkAction},
        {"move only", Qt::MoveAction, Qt::IgnoreAction},
        {"copy only", Qt::CopyAction, Qt::CopyAction},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShelfDrop::dropAction(c.offered), c.answered);
    }
}

} // namespace
} // namespace wf::test
