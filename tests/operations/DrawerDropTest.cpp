// Files dropped on the Drawer's folder: what is answered to the source, what lands in the folder
// and how, over real temporary folders with the transfer queue running for real.

#include "operations/DrawerDrop.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveEntryPromise.h"
#include "archives/ArchiveService.h"
#include "browser/IslandNotices.h"
#include "drawer/DrawerService.h"
#include "drawer/ShelfService.h"
#include "operations/FileOperations.h"
#include "operations/CopyVerification.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/RecordingIslandNotices.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

QUrl url(const QString &path)
{
    return platform::fileUrl(path);
}

// Runs the Drawer on a real destination folder with two source files beside it. The shared
// services point at members of this fixture, so TearDown withdraws them before those members are
// destroyed.
class DrawerDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        // Both choices are stored before any transfer starts: no verification of copies, and both
        // files kept when names clash.
        store.setString(QLatin1String(CopyVerification::kDefaultsKey), CopyVerification::rawValue(CopyVerification::Choice::never));
        store.set(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
        FileTransferService::setShared(&service);
        IslandNotices::setShared(&notices);
        platform::MailStore::setShared(&mail);
        // Alerts, beeps and the activity log are process-wide, so they are emptied here for the
        // counts in the tests to start from zero.
        platform::AlertService::shared().clearShown();
        platform::resetBeepCount();
        ActivityLog::clearEntries();
        folder = tree.dir(QStringLiteral("dest"));
        a = tree.file(QStringLiteral("src/a.txt"), "first file");
        b = tree.file(QStringLiteral("src/b.txt"), "second file");
        drawer.showFolder(url(folder));
        drainPools();
        // The folder is taken up in the background, so a drop made sooner could find the Drawer
        // without one.
        ASSERT_TRUE(waitUntil([&] { return drawer.folder().has_value(); }));
    }
    void TearDown() override
    {
        // Removed here and not in the test that sets it, so it goes even when an assertion ends
        // that test early.
        setCopyArchiveEntriesForTesting({});
        // Must come before the shared pointers are cleared, because work still in the pools may go
        // through them.
        drainPools();
        platform::MailStore::setShared(nullptr);
        IslandNotices::setShared(nullptr);
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    static std::unique_ptr<QMimeData> files(const QList<QUrl> &urls)
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setUrls(urls);
        return mime;
    }

    // The Drawer is built on the store and the mail store on the tree, so both are declared ahead
    // of their users and outlive them.
    platform::MemoryDefaultsStore store;
    FileTransferService service{platform::TimeSource::system()};
    RecordingIslandNotices notices;
    TempTree tree;
    platform::FixedMailStore mail{platform::canonicalPath(tree(QStringLiteral("Mail"))), QString()};
    DrawerService drawer{store};
    QString folder;
    QString a;
    QString b;
};

TEST_F(DrawerDropTest, FilesAreCopiedWhateverTheSourceOffered)
{
    // Written after the folder was listed: the listing after the drop shows it.
    tree.file(QStringLiteral("dest/earlier.txt"));
    const std::unique_ptr<QMimeData> mime = files({url(a), url(b)});
    // The source offers a move as well, but the answer is a copy. Answering with a move would
    // allow the source to delete its originals.
    EXPECT_EQ(DrawerDrop::accept(drawer, *mime, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    // The list was empty when SetUp showed the folder, so any item in it proves a second listing.
    EXPECT_TRUE(waitUntil([&] { return !drawer.folderItems().isEmpty(); }, 20000)) << "the folder is listed again";
    const QString copiedA = folder + QStringLiteral("/a.txt");
    const QString copiedB = folder + QStringLiteral("/b.txt");
    // accept() answers before the queue has copied anything, so the files are waited for.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(copiedA) && QFileInfo::exists(copiedB); }, 60000));
    // cmp exits with 0 only when the two files are identical byte for byte.
    EXPECT_EQ(run(QStringLiteral("cmp"), {a, copiedA}).exitCode, 0);
    EXPECT_EQ(run(QStringLiteral("cmp"), {b, copiedB}).exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(a)) << "the person's files stay where they were";
    EXPECT_TRUE(QFileInfo::exists(b));
    // The history entry follows the files, so it gets its own wait; one entry covers both of them.
    ASSERT_TRUE(waitUntil([&] { return ActivityLog::entries().size() == 1; }, 30000));
    EXPECT_EQ(ActivityLog::entries().first().kind, ActivityKind::copy);
    EXPECT_EQ(platform::beepCount(), 0);
}

TEST_F(DrawerDropTest, APictureWithoutAFileLandsThroughStaging)
{
    QMimeData mime;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Only image data is set and no URL, so there is no file to copy and one has to be written
    // first.
    mime.setImageData(image);
    EXPECT_EQ(DrawerDrop::accept(drawer, mime, Qt::CopyAction), Qt::CopyAction);
    const QString landed = folder + QStringLiteral("/Pasted Image.png");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(landed); }, 60000));
    // Reading the picture back shows that a complete, decodable file landed, not just a name.
    EXPECT_EQ(QImage(landed).size(), QSize(8, 8));
    // The transfer ends with its history entry; nothing of it reaches the next test.
    EXPECT_TRUE(waitUntil([&] { return ActivityLog::entries().size() == 1; }, 30000));
}

TEST_F(DrawerDropTest, ArchiveEntriesAreCopiedOutOfTheirArchive)
{
    QList<std::pair<QList<QUrl>, QUrl>> calls;
    // Replaces the real copying, so photos.zip never has to be a readable archive; the calls are
    // merely recorded.
    setCopyArchiveEntriesForTesting([&](const QList<QUrl> &entries, const QUrl &into, platform::UndoManager *) {
        calls.append({entries, into});
    });
    const QString archive = tree.file(QStringLiteral("src/photos.zip"), "zip");
    const QList<QUrl> entries{ArchiveBrowser::entryURL(url(archive), QStringLiteral("one.jpg")),
                              ArchiveBrowser::entryURL(url(archive), QStringLiteral("two.jpg"))};
    QMimeData mime;
    ArchiveEntryPromise::writeEntryURLs(mime, entries);
    EXPECT_EQ(DrawerDrop::accept(drawer, mime, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
    // One call carries both entries, in the order they were written, with the Drawer's folder as
    // the destination.
    EXPECT_EQ(calls, (QList<std::pair<QList<QUrl>, QUrl>>{{entries, url(folder)}}));
}

TEST_F(DrawerDropTest, AFolderThatCannotTakeFilesRefusesWithOneBeep)
{
    const QString gone = tree.dir(QStringLiteral("gone"));
    drawer.showFolder(url(gone));
    // Removed after the Drawer was told to show it, so the drop meets a folder that is named but
    // no longer there.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const std::unique_ptr<QMimeData> mime = files({url(a)});
    EXPECT_EQ(DrawerDrop::accept(drawer, *mime, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_EQ(platform::beepCount(), 1);
    // Waits for background work first; otherwise a late copy that recreated the folder would slip
    // past the next check.
    drainPools();
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(service.operations().isEmpty());

}

TEST_F(DrawerDropTest, ADropOnRecentsGoesOnTheShelfAndIsNeverAMove)
{
    // The shelf is shared by the whole process, so it is emptied before the drop and again at the
    // end.
    ShelfService::shared().setItemsForTesting({});
    drawer.showRecents(false);
    const std::unique_ptr<QMimeData> mime = files({url(a), url(b)});
    EXPECT_EQ(DrawerDrop::accept(drawer, *mime, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    EXPECT_TRUE(waitUntil([&] { return ShelfService::shared().urls().size() == 2; }, 20000));
    // The shelf holds canonical URLs in the order of the drop, so the expected ones are made
    // canonical too.
    EXPECT_EQ(ShelfService::shared().urls(), (QList<QUrl>{platform::canonicalUrl(url(a)), platform::canonicalUrl(url(b))}));
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b)) << "the files stay where they are";
    // The folder from SetUp is no longer shown but still exists, and would reveal a copy sent to
    // the old destination.
    EXPECT_TRUE(QDir(folder).isEmpty()) << "nothing is copied anywhere";

    const std::unique_ptr<QMimeData> onlyMove = files({url(a)});
    // The source allows a move and nothing else. The shelf takes items just as a copy, which is
    // not on offer, so the drop is refused.
    EXPECT_EQ(DrawerDrop::accept(drawer, *onlyMove, Qt::MoveAction), Qt::IgnoreAction);
    QMimeData text;
    text.setText(QStringLiteral("words"));
    // Copying is allowed here, but plain text brings no file to put on the shelf.
    EXPECT_EQ(DrawerDrop::accept(drawer, text, Qt::CopyAction), Qt::IgnoreAction);
    ShelfService::shared().setItemsForTesting({});
}

} // namespace
} // namespace wf::test
