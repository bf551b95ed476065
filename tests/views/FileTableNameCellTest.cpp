/*
 * Exercises a name cell on its own, with no view around it: each test hands a configuration to
 * configure() and reads back the icon, thumbnail, rename draft or colours that follow. Thumbnail
 * requests go to a scripted loader that only stores them, so the test decides when an image
 * arrives, even after the cell has moved on or been deleted. Busy and Git states come from shared
 * services, so the test that sets them also takes them back.
 */
#include "views/FileTableNameCell.h"

#include "archives/ArchiveJobTracker.h"
#include "model/icons/FileIcons.h"
#include "terminal/GitStatusService.h"
#include "ui/ThemeService.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// The time is fixed and in UTC milliseconds because it ends up in the thumbnail key, which a test
// compares as text.
FileItem fileItem(const QString &path, bool isDirectory = false, qint64 mtime = 1'700'000'000'000)
{
    FileItem item;
    item.url = QUrl::fromLocalFile(path);
    item.name = path.section(u'/', -1);
    item.isDirectory = isDirectory;
    item.modifiedDate = QDateTime::fromMSecsSinceEpoch(mtime, Qt::UTC);
    item.utType = isDirectory ? QStringLiteral("inode/directory") : QStringLiteral("text/plain");
    return item;
}

/// Records every thumbnail request, to answer them when the test says so.
struct ScriptedThumbnails {
    struct Request {
        QUrl url;
        CellThumbnailRequest handle;
        // Kept callable after the cell has moved to another item, which is how a late image is
        // played.
        CellThumbnailDelivery deliver;
    };
    QList<Request> requests;

    ScriptedThumbnails()
    {
        // The loader captures this object. Declare it before the cell in a test, so that it is
        // destroyed after it.
        setCellThumbnailLoaderForTesting([this](const FileItem &item, double, CellThumbnailDelivery deliver) {
            Request request{item.url, {}, std::move(deliver)};
            // The list keeps one copy of the handle and the cell gets another. The tests read a
            // cancel from the stored copy, so both tokens must share one cancelled state.
            requests.append(request);
            return request.handle;
        });
    }
    // Takes the lambda out again, or the next cell to ask for a thumbnail would call into a
    // destroyed object.
    ~ScriptedThumbnails() { setCellThumbnailLoaderForTesting({}); }
};

QImage solid(QColor color)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST(FileTableNameCell, ANewKeyCancelsTheRunningThumbnailAndDropsItsLateImage)
{
    ScriptedThumbnails thumbnails;
    FileTableNameCell cell;
    QSignalSpy changed(&cell, &FileTableNameCell::changed);
    const FileItem first = fileItem(QStringLiteral("/tmp/first.txt"));
    cell.configure({.item = first, .iconSize = 16});
    ASSERT_EQ(thumbnails.requests.size(), 1);
    EXPECT_EQ(cell.icon(), FileIcons::icon(first.utType, false)) << "the type icon at once";
    // The key joins path, time and size: 1'700'000'000'000 ms becomes 1700000000.000 seconds, and
    // 16 is the icon size.
    EXPECT_EQ(cell.lastThumbKey(), QStringLiteral("/tmp/first.txt#1700000000.000#16#0"));

    cell.configure({.item = first, .iconSize = 16});
    EXPECT_EQ(thumbnails.requests.size(), 1) << "an unchanged key asks nothing";
    EXPECT_FALSE(thumbnails.requests[0].handle.token.isCancelled());

    const FileItem second = fileItem(QStringLiteral("/tmp/second.txt"));
    cell.configure({.item = second, .iconSize = 16});
    ASSERT_EQ(thumbnails.requests.size(), 2);
    EXPECT_TRUE(thumbnails.requests[0].handle.token.isCancelled()) << "the record was reused for another item";
    // Cancelling does not stop this call, so the cell itself must turn the image away and leave
    // changed unsent.
    thumbnails.requests[0].deliver(solid(Qt::red));
    EXPECT_TRUE(cell.thumbnail().isNull()) << "a late image for the old key";
    EXPECT_EQ(changed.count(), 0);

    thumbnails.requests[1].deliver(solid(Qt::blue));
    EXPECT_EQ(cell.thumbnail().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(changed.count(), 1);
    cell.configure({.item = second, .iconSize = 16});
    EXPECT_EQ(cell.thumbnail().pixelColor(0, 0), QColor(Qt::blue)) << "an unchanged key keeps the image";

    // Each configuration differs from the one before it in one part: the token, then the size (16
    // to 32), then the time. So each part alone is shown to make a new key; keep the order when
    // adding a case.
    for (const auto &[name, configuration] :
         {std::pair{"a refresh", FileTableNameCell::Configuration{.item = second, .refreshToken = 1, .iconSize = 16}},
          std::pair{"another size", FileTableNameCell::Configuration{.item = second, .refreshToken = 1, .iconSize = 32}},
          std::pair{"a newer file", FileTableNameCell::Configuration{.item = fileItem(QStringLiteral("/tmp/second.txt"), false, 1'800'000'000'000),
                                                                      .refreshToken = 1, .iconSize = 32}}}) {
        const qsizetype before = thumbnails.requests.size();
        cell.configure(configuration);
        EXPECT_EQ(thumbnails.requests.size(), before + 1) << name;
        EXPECT_TRUE(cell.thumbnail().isNull()) << name;
    }

    // A cached icon of the item is shown at once, before any thumbnail.
    const FileItem cachedItem = fileItem(QStringLiteral("/tmp/cached.txt"));
    // Stored before configure(), which is when the icon is looked up. The cache is shared, so
    // clearAll() below empties it for later tests.
    FileIcons::storeIcon(solid(Qt::magenta), cachedItem.url);
    cell.configure({.item = cachedItem, .iconSize = 16});
    EXPECT_EQ(cell.icon().image.pixelColor(0, 0), QColor(Qt::magenta));
    FileIcons::clearAll();

    // The record gone, a delivery does nothing.
    auto *gone = new FileTableNameCell;
    gone->configure({.item = first, .iconSize = 16});
    // Copied out while the cell lives. The call after the delete would reach freed memory if the
    // delivery relied on a bare pointer to the cell.
    const CellThumbnailDelivery late = thumbnails.requests.constLast().deliver;
    delete gone;
    late(solid(Qt::green));
}

TEST(FileTableNameCell, TheRenameDraftOutlivesAReloadOfTheSameItem)
{
    FileTableNameCell cell;
    QStringList committed;
    int cancelled = 0;
    const auto configuration = [&](const FileItem &item, bool renaming) {
        return FileTableNameCell::Configuration{.item = item,
                                                .renaming = renaming,
                                                .onCommitRename = [&](const QString &name) { committed << name; },
                                                .onCancelRename = [&] { ++cancelled; }};
    };
    const FileItem file = fileItem(QStringLiteral("/tmp/report.final.txt"));
    // Both names contain a dot. In the file's name it starts an extension, while in the folder's
    // it is plain text, so the folder is selected whole and not split.
    const FileItem folder = fileItem(QStringLiteral("/tmp/Photos.2024"), true);

    cell.configure(configuration(file, true));
    ASSERT_TRUE(cell.isRenaming());
    EXPECT_EQ(cell.renameDraft(), u"report.final.txt");
    EXPECT_EQ(cell.renameSelection(), FileTableNameCell::InitialSelection::stemOnly);
    EXPECT_TRUE(cell.renameSplitsExtension());

    cell.setRenameDraft(QStringLiteral("summary"));
    cell.configure(configuration(file, true));
    EXPECT_EQ(cell.renameDraft(), u"summary") << "a reload keeps what was typed";

    // The switch happens with "summary" still typed. That draft is dropped, not committed: the
    // list checked below holds "Pictures" alone.
    cell.configure(configuration(folder, true));
    EXPECT_EQ(cell.renameDraft(), u"Photos.2024") << "another item starts from its own name";
    EXPECT_EQ(cell.renameSelection(), FileTableNameCell::InitialSelection::fullName);
    EXPECT_FALSE(cell.renameSplitsExtension());

    cell.setRenameDraft(QStringLiteral("Pictures"));
    cell.commitRename();
    EXPECT_EQ(committed, QStringList{QStringLiteral("Pictures")});
    EXPECT_TRUE(cell.renameDraft().isEmpty());

    // Configuring without renaming ends the rename, so the next configure() starts a new one.
    cell.configure(configuration(file, false));
    EXPECT_FALSE(cell.isRenaming());
    cell.configure(configuration(file, true));
    cell.setRenameDraft(QStringLiteral("abandoned"));
    cell.cancelRename();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(committed.size(), 1) << "cancel hands nothing over";
    EXPECT_TRUE(cell.renameDraft().isEmpty());
}

TEST(FileTableNameCell, DimmingBusyGitAndDisclosure)
{
    FileTableNameCell cell;
    const FileItem item = fileItem(QStringLiteral("/tmp/archive.zip"));
    // The tracker is shared by the whole process; the end() below pairs with this call, or the
    // archive would stay busy for later tests.
    ArchiveJobTracker::shared().begin(item.url);
    cell.configure({.item = item});
    EXPECT_TRUE(cell.showsBusyBar());
    EXPECT_DOUBLE_EQ(cell.alpha(), 0.55);
    cell.configure({.item = item, .dimmed = true});
    // The two values do not multiply: dimmed and busy give 0.45, not 0.45 * 0.55 = 0.2475.
    EXPECT_DOUBLE_EQ(cell.alpha(), 0.45) << "dimmed wins over busy";
    ArchiveJobTracker::shared().end(item.url);
    cell.configure({.item = item});
    EXPECT_FALSE(cell.showsBusyBar());
    EXPECT_DOUBLE_EQ(cell.alpha(), 1.0);

    EXPECT_EQ(cell.gitDotColor(), std::nullopt);
    GitStatusService::shared().setStatusForTesting(item.url, GitStatusService::Status::modified);
    cell.configure({.item = item});
    EXPECT_EQ(cell.gitDotColor(), SystemColors::orange.in(ThemeService::shared().colorScheme()));
    // An empty status removes the entry from the shared service.
    GitStatusService::shared().setStatusForTesting(item.url, std::nullopt);

    EXPECT_TRUE(cell.disclosureAccessibleText().isEmpty());
    // Depth 0, expanded, no guides. Without an outline, as just before, the disclosure text is
    // empty.
    cell.configure({.item = item, .outline = FileTableNameCell::Outline{0, true, {}}});
    EXPECT_EQ(cell.disclosureAccessibleText(), u"Collapse");
    EXPECT_EQ(cell.disclosureAccessibleValue(), u"1");
    cell.configure({.item = item, .outline = FileTableNameCell::Outline{0, false, {}}});
    EXPECT_EQ(cell.disclosureAccessibleText(), u"Expand");
    EXPECT_EQ(cell.disclosureAccessibleValue(), u"0");
}

} // namespace
