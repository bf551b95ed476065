/*
 * Mounts a folder over sshfs, fills the exported side directly and lists the mounted side. The
 * listing must still give names, sizes and folders, but a file type only where the name alone
 * yields one, and tags are left unread. A counter of attribute calls, set up before the listing,
 * proves that none was made.
 */
#include "ListingSupport.h"

#include "model/MountTable.h"
#include "platform/Paths.h"
#include "support/SshfsMount.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

TEST(SshfsListing, AFolderOnAnSshfsMountIsListedAsNetwork)
{
    SshfsMount mount;
    if (!mount.skipReason.isEmpty())
        GTEST_SKIP() << mount.skipReason.toStdString();
    writeRaw((mount.exportDir + QStringLiteral("/photo.jpg")).toUtf8(), "jpeg");
    writeRaw((mount.exportDir + QStringLiteral("/notes")).toUtf8(), "text");
    QDir().mkpath(mount.exportDir + QStringLiteral("/sub"));
    ::setxattr((mount.exportDir + QStringLiteral("/photo.jpg")).toUtf8().constData(), "user.xdg.tags", "Red", 3, 0);

    EXPECT_EQ(MountTable::shared().networkMountPoint(QUrl::fromLocalFile(mount.mountDir), true), mount.mountDir);
    CountingAttributes counting;
    const FileItemReader::Listing listing = listNow(mount.mountDir);
    ASSERT_TRUE(listing.has_value()) << listing.error().description.toStdString();
    const QMap<QString, FileItem> items = byName(*listing);
    EXPECT_EQ(items.keys(), (QStringList{QStringLiteral("notes"), QStringLiteral("photo.jpg"), QStringLiteral("sub")}));
    // The content is the plain text "jpeg", so this type can come only from the file name; its
    // four bytes give the size below.
    EXPECT_EQ(items[QStringLiteral("photo.jpg")].utType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(items[QStringLiteral("photo.jpg")].size, 4);
    // A tag was set on the exported file, yet the field stays nullopt, which means "not read" and
    // differs from an empty list.
    EXPECT_EQ(items[QStringLiteral("photo.jpg")].tagNames, std::nullopt);
    // With no suffix to go by, the type stays open instead of being found from the content.
    EXPECT_EQ(items[QStringLiteral("notes")].utType, std::nullopt);
    EXPECT_TRUE(items[QStringLiteral("sub")].isDirectory);
    EXPECT_EQ(items[QStringLiteral("sub")].utType, QStringLiteral("inode/directory"));
    EXPECT_TRUE(counting.nameCalls().isEmpty()) << "no attribute is read on a network mount";
}
