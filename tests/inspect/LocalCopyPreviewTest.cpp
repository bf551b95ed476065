/*
 * Checks that previews of archive entries and of device files get a local copy and hand it to a
 * viewer that suits it. The fixture puts hooks into the shared archive and session objects, so no
 * real archive or device is touched: a request is recorded, and the test decides which copy comes
 * back and when. Hooks and m_copy have to be set before a preview is built, because the preview
 * asks for its copy while it is being constructed.
 */
#include "PreviewFixtures.h"

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveExtraction.h"
#include "inspect/widgets/LocalCopyPreview.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "inspect/widgets/VideoPreview.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"
#include "support/TestSupport.h"
#include "views/widgets/ThumbnailView.h"

#include <QtCore/QPromise>

#include <gtest/gtest.h>

using namespace wf;

namespace {

class LocalCopyPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_archive = m_tree.file("pack.zip", "PK");
        // The archive is never listed, so the browser would say a password may be asked.
        ArchiveBrowser::shared().setNeedsPasswordForTesting([](const QUrl &) { return false; });
        // m_copy is read when the request comes in, not when the hook is set, so each test can
        // name its own copy later. With m_slow set, the future stays open until the test finishes
        // the promise.
        ArchiveExtraction::setMaterializeForTesting([this](const QList<QUrl> &entries) {
            m_requests.append(entries);
            if (m_slow) {
                m_slow->start();
                return m_slow->future();
            }
            return QtFuture::makeReadyFuture(ArchiveExtraction::Result(QList<QUrl>{m_copy}));
        });
    }
    void TearDown() override
    {
        // The hooks sit in shared objects and capture the fixture or a test's locals. Left in
        // place, they would be called with dangling references by a later test.
        ArchiveExtraction::setMaterializeForTesting({});
        ArchiveBrowser::shared().setNeedsPasswordForTesting({});
        RemoteSessionRegistry::shared().setDownloadScriptForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        test::drainPools();
    }
    FileItem entryItem(const QString &name, std::optional<qint64> size)
    {
        FileItem item = FileItem::placeholderFor(ArchiveBrowser::entryURL(platform::fileUrl(m_archive), name));
        item.size = size;
        return item;
    }

    test::TempTree m_tree;
    QString m_archive;
    QUrl m_copy;
    QList<QList<QUrl>> m_requests;
    // Empty means that extraction answers at once.
    std::optional<QPromise<ArchiveExtraction::Result>> m_slow;
};

} // namespace

TEST_F(LocalCopyPreviewTest, ArchiveEntriesAreCopiedWithinTheirLimits)
{
    m_copy = platform::fileUrl(m_tree.file("copies/notes.txt", "hello"));
    struct Case {
        const char *name;
        std::optional<qint64> size;
        bool needsPassword;
        bool copied;
    };
    // 67108864 is 64 × 1024 × 1024, so the limit itself is still copied. An unknown size does not
    // count as too large.
    const Case cases[] = {
        {"exactly 64 MiB", 67108864, false, true},
        {"one byte more", 67108865, false, false},
        {"unknown size", std::nullopt, false, true},
        {"encrypted", 10, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_requests.clear();
        ArchiveBrowser::shared().setNeedsPasswordForTesting([&](const QUrl &) { return c.needsPassword; });
        ArchiveItemPreview preview(entryItem(QStringLiteral("notes.txt"), c.size));
        // A case that copies stops waiting as soon as the copy is there. A case that must not copy
        // has no event to wait for, so it uses up its whole short limit.
        test::waitUntil([&] { return preview.local().has_value(); }, c.copied ? 5000 : 100);
        EXPECT_EQ(m_requests.size(), c.copied ? 1 : 0);
        EXPECT_EQ(preview.local().has_value(), c.copied);
        if (c.copied) {
            EXPECT_NE(qobject_cast<QuickLookPreview *>(preview.viewer()), nullptr) << "a text copy: the Quick Look view";
        } else {
            EXPECT_EQ(preview.viewer(), nullptr) << "the thumbnail stays";
            // isVisibleTo is asked because the preview itself is never shown, which would make
            // isVisible() false.
            EXPECT_TRUE(preview.thumbnail()->isVisibleTo(&preview));
        }
    }
}

TEST_F(LocalCopyPreviewTest, AMovieCopyPlays)
{
    const QString clip = test::h264Clip(m_tree);
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the clip";
    m_copy = platform::fileUrl(clip);
    ArchiveItemPreview preview(entryItem(QStringLiteral("clip.mp4"), 100));
    ASSERT_TRUE(test::waitUntil([&] { return preview.local().has_value(); }));
    EXPECT_NE(qobject_cast<VideoPreview *>(preview.viewer()), nullptr);
}

TEST_F(LocalCopyPreviewTest, ACopyAfterTheViewIsGoneIsDropped)
{
    m_copy = platform::fileUrl(m_tree.file("copies/late.txt", "late"));
    m_slow.emplace();
    {
        ArchiveItemPreview preview(entryItem(QStringLiteral("late.txt"), 4));
        // The request is already made when the constructor returns, so the view goes away with it
        // still open.
        ASSERT_EQ(m_requests.size(), 1);
    }
    m_slow->addResult(ArchiveExtraction::Result(QList<QUrl>{m_copy}));
    m_slow->finish();
    // The condition is never true: the wait only gives late callbacks time to run against the
    // destroyed view.
    test::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(QFile::exists(m_tree("copies/late.txt"))) << "the view never deletes a copy";
    m_slow.reset();
}

TEST_F(LocalCopyPreviewTest, PhoneItems)
{
    QList<QUrl> downloads;
    // The download hook reads this by reference at each call, so one hook serves both outcomes.
    bool failing = false;
    const QUrl copy = platform::fileUrl(m_tree.file("downloads/a.txt", "a"));
    RemoteSessionRegistry::shared().setDownloadScriptForTesting([&](const QUrl &url) {
        downloads.append(url);
        if (failing)
            return QtFuture::makeReadyFuture(std::expected<QUrl, RemoteError>(std::unexpected(RemoteError::device(DeviceError::disconnected()))));
        return QtFuture::makeReadyFuture(std::expected<QUrl, RemoteError>(copy));
    });
    const FileItem item = FileItem::placeholderFor(QUrl(QStringLiteral("wrenfold-device://phone1/a.txt")));
    {
        DeviceItemPreview preview(item);
        test::waitUntil([] { return false; }, 50);
        EXPECT_TRUE(downloads.isEmpty()) << "no session: no download";
        EXPECT_EQ(preview.viewer(), nullptr);
    }
    // The same item is used throughout; only the open session for its device makes the next
    // previews download.
    RemoteSessionRegistry::shared().openSessionForTesting(QStringLiteral("wrenfold-device://phone1"));
    {
        failing = true;
        DeviceItemPreview preview(item);
        test::waitUntil([] { return false; }, 50);
        EXPECT_EQ(downloads.size(), 1);
        EXPECT_EQ(preview.viewer(), nullptr) << "a failed download keeps the thumbnail";
    }
    {
        failing = false;
        DeviceItemPreview preview(item);
        ASSERT_TRUE(test::waitUntil([&] { return preview.local().has_value(); }));
        EXPECT_EQ(*preview.local(), copy);
    }
}
