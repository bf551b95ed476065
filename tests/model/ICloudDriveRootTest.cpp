/*
 * Checks what the iCloud Drive root listing is made of: the drive's own entries, the Documents
 * folders of application containers, the synced Desktop and Documents, and links, merged into one
 * sorted list. The fixture lays down the same four drive entries for each test, so expected orders
 * and counts include them. A test adds its files to the tree and its values to the probe first,
 * then calls rootItems(), because a listing shows the tree as it was when read. The last test asks
 * the service directly about a path that does not exist.
 */
#include "CloudStateSupport.h"

using namespace wf;
using namespace wf::test;
using platform::CloudDownloadingStatus;

namespace {

class ICloudDriveRoot : public CloudStateTest
{
protected:
    // Character by character "File 10.txt" comes before "File 2.txt", since 1 is below 2, so only
    // a comparison that reads the digits as a number gives the order the tests expect. The
    // contents are three bytes each, which the size check relies on.
    ICloudDriveRoot()
    {
        tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/File 10.txt"), "ten");
        tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/File 2.txt"), "two");
        tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/.DS_Store"));
        tree.dir(QStringLiteral("Mobile Documents/com~apple~CloudDocs/Projects"));
    }

    QList<FileItem> rootItems(bool includeHidden)
    {
        // The listing is delivered through a future. Waiting for it here means that a test can add
        // to the tree after this call without the listing still reading it.
        QFuture<QList<FileItem>> future = ICloudStatusService::iCloudDriveRootItems(includeHidden);
        future.waitForFinished();
        return future.result();
    }

    static QStringList names(const QList<FileItem> &items)
    {
        QStringList out;
        for (const FileItem &item : items)
            out.append(item.name);
        return out;
    }

    /// An application's container with `entries` in its Documents folder.
    void appContainer(const QString &folder, const QStringList &entries)
    {
        // The folder is made even when there are no entries, so an empty list gives a container
        // that exists but has nothing to show.
        tree.dir(QStringLiteral("Mobile Documents/") + folder + QStringLiteral("/Documents"));
        for (const QString &entry : entries)
            tree.file(QStringLiteral("Mobile Documents/") + folder + QStringLiteral("/Documents/") + entry);
    }
};

} // namespace

TEST_F(ICloudDriveRoot, FoldersFirstThenNamesAsPeopleReadThem)
{
    const QList<FileItem> items = rootItems(false);
    // Projects leads only because it is a folder; by name alone it would come after both files.
    EXPECT_EQ(names(items), (QStringList{QStringLiteral("Projects"), QStringLiteral("File 2.txt"), QStringLiteral("File 10.txt")}));
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0].isDirectory);
    EXPECT_EQ(items[1].size, 3);
    EXPECT_EQ(items[1].url, url(drive() + QStringLiteral("/File 2.txt")));
    // The probe was given no values for this path, so the state stays unset. That is a different
    // answer from false, which would mean a synced file with its content here.
    EXPECT_EQ(items[1].isCloudEvicted, std::nullopt) << "not a synced item";
    EXPECT_EQ(names(rootItems(true)).count(QStringLiteral(".DS_Store")), 1);
}

TEST_F(ICloudDriveRoot, PlaceholdersStandForTheirFiles)
{
    // The placeholder's shown name is its own without the leading dot and the .icloud ending:
    // .Report.pdf.icloud becomes Report.pdf. It must be turned into that name before hidden
    // entries are dropped, or the file would vanish from the listing along with .DS_Store.
    tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/.Report.pdf.icloud"));
    const QStringList visible = names(rootItems(false));
    EXPECT_TRUE(visible.contains(QStringLiteral("Report.pdf"))) << qPrintable(visible.join(u','));
    EXPECT_FALSE(visible.contains(QStringLiteral(".Report.pdf.icloud")));
    EXPECT_FALSE(visible.contains(QStringLiteral(".DS_Store")));
}

TEST_F(ICloudDriveRoot, ApplicationContainersUnderTheirNames)
{
    // Seven containers with a Documents folder follow, but only three rows come of them: Notes,
    // plain and Shortcuts. A container needs at least one visible entry, so Empty and HiddenOnly
    // stay out. The iBooks container stays out although it has a visible file. The shown name is
    // usually the last part of the folder name, as in com~example~plain, which also shows that the
    // iCloud prefix is not required.
    appContainer(QStringLiteral("iCloud~com~example~Notes"), {QStringLiteral("note.txt")});
    appContainer(QStringLiteral("iCloud~com~example~Empty"), {});
    appContainer(QStringLiteral("iCloud~com~example~HiddenOnly"), {QStringLiteral(".hidden")});
    appContainer(QStringLiteral("iCloud~is~workflow~my~workflows"), {QStringLiteral("a.shortcut")});
    appContainer(QStringLiteral("com~apple~shortcuts~runtime"), {QStringLiteral("x")});
    appContainer(QStringLiteral("com~apple~iBooks"), {QStringLiteral("x")});
    appContainer(QStringLiteral("com~example~plain"), {QStringLiteral("x")});
    // Documents is a file here, not a folder, so this container has nothing to open and must give
    // no row.
    tree.file(QStringLiteral("Mobile Documents/iCloud~com~example~NoFolder/Documents"));
    // The values are set on the Documents folder and not on the container above it, because the
    // row stands for that folder: its address and its evicted state both come from there.
    probe.setValues(container() + QStringLiteral("/iCloud~com~example~Notes/Documents"),
                    ubiquitous(CloudDownloadingStatus::notDownloaded));

    const QList<FileItem> items = rootItems(false);
    // Letter case does not count in the order: "plain" stands between Notes and Projects, while a
    // plain character comparison would put it after Shortcuts. Containers are sorted in among the
    // drive's own folders, not added as a group.
    EXPECT_EQ(names(items), (QStringList{QStringLiteral("Notes"), QStringLiteral("plain"), QStringLiteral("Projects"),
                                         QStringLiteral("Shortcuts"), QStringLiteral("File 2.txt"), QStringLiteral("File 10.txt")}));
    const auto notes = std::find_if(items.cbegin(), items.cend(), [](const FileItem &i) { return i.name == u"Notes"; });
    // This has to stop the test on failure, as the lines below read through the iterator.
    ASSERT_NE(notes, items.cend());
    EXPECT_EQ(notes->url, url(container() + QStringLiteral("/iCloud~com~example~Notes/Documents")));
    EXPECT_TRUE(notes->isDirectory);
    EXPECT_EQ(notes->isCloudEvicted, true);
    EXPECT_FALSE(notes->size.has_value());
    EXPECT_FALSE(notes->tagNames.has_value());

    // A container already listed through the drive (a link to it) is not listed twice.
    tree.symlink(QStringLiteral("Mobile Documents/com~apple~CloudDocs/Notes link"),
                 container() + QStringLiteral("/iCloud~com~example~Notes/Documents"));
    // Both rows would lead to the same folder, so the drive's entry wins and keeps the link's
    // name. Comparing names would not find this duplicate; the resolved folder has to be compared.
    const QStringList again = names(rootItems(false));
    EXPECT_EQ(again.count(QStringLiteral("Notes link")), 1);
    EXPECT_EQ(again.count(QStringLiteral("Notes")), 0);
}

TEST_F(ICloudDriveRoot, SyncedDesktopAndDocumentsUnlessTheDriveHasThem)
{
    // Desktop exists in both places and Documents only in CloudStorage. One listing thus shows
    // both rules: the drive's own folder wins, and the synced one fills in where the drive has
    // none.
    tree.dir(QStringLiteral("CloudStorage/iCloud Drive/Desktop"));
    tree.dir(QStringLiteral("CloudStorage/iCloud Drive/Documents"));
    tree.dir(QStringLiteral("Mobile Documents/com~apple~CloudDocs/Desktop"));
    const QList<FileItem> items = rootItems(false);
    EXPECT_EQ(names(items).count(QStringLiteral("Desktop")), 1);
    EXPECT_EQ(names(items).count(QStringLiteral("Documents")), 1);
    // The counts above are what make this loop meaningful: if a row were missing, its branch would
    // not run and the loop would pass without checking anything.
    for (const FileItem &item : items) {
        if (item.name == u"Desktop") {
            EXPECT_EQ(item.url, url(drive() + QStringLiteral("/Desktop"))) << "the drive's own";
        }
        if (item.name == u"Documents") {
            EXPECT_EQ(item.url, url(cloudStorage() + QStringLiteral("/iCloud Drive/Documents")));
        }
    }
}

TEST_F(ICloudDriveRoot, LinksToFoldersAreTheirFoldersOnce)
{
    const QString target = tree.dir(QStringLiteral("Elsewhere/Shared"));
    tree.symlink(QStringLiteral("Mobile Documents/com~apple~CloudDocs/A"), target);
    tree.symlink(QStringLiteral("Mobile Documents/com~apple~CloudDocs/B"), target);
    tree.symlink(QStringLiteral("Mobile Documents/com~apple~CloudDocs/To file"), drive() + QStringLiteral("/File 2.txt"));
    tree.symlink(QStringLiteral("Mobile Documents/com~apple~CloudDocs/Broken"), root + QStringLiteral("/missing"));

    const QList<FileItem> items = rootItems(false);
    const QStringList listed = names(items);
    // The sum is checked because the test leaves open which of the two links is kept, only that
    // one of them is.
    EXPECT_EQ(listed.count(QStringLiteral("A")) + listed.count(QStringLiteral("B")), 1) << qPrintable(listed.join(u','));
    for (const FileItem &item : items) {
        SCOPED_TRACE(qPrintable(item.name));
        if (item.name == u"A" || item.name == u"B") {
            // The row keeps the link's name but takes on the folder's address and is no longer
            // marked as a link. The expected path is resolved too, since the test root may itself
            // be reached through a link.
            EXPECT_EQ(item.url, url(platform::canonicalPath(target)));
            EXPECT_TRUE(item.isDirectory);
            EXPECT_FALSE(item.isSymlink);
        }
        // Only links to folders are replaced by their target. A link to a file and one whose
        // target is missing stay in the list as links.
        if (item.name == u"To file" || item.name == u"Broken") {
            EXPECT_TRUE(item.isSymlink) << "kept as the link it is";
        }
    }
    EXPECT_TRUE(listed.contains(QStringLiteral("To file")));
    EXPECT_TRUE(listed.contains(QStringLiteral("Broken")));
}

TEST_F(ICloudDriveRoot, EntriesThatCannotBeReadAreLeftOut)
{
    EXPECT_TRUE(ICloudStatusService::listItems(url(root + QStringLiteral("/missing")), true).isEmpty());
    EXPECT_FALSE(ICloudStatusService::item(url(root + QStringLiteral("/missing"))).has_value());
    // Unlike item(), folderItem() gives a row even for a missing path: the name comes from the
    // caller, it counts as a folder, and what would have to be read from disk stays unset.
    const FileItem folder = ICloudStatusService::folderItem(url(root + QStringLiteral("/missing")), QStringLiteral("Gone"));
    EXPECT_EQ(folder.name, QStringLiteral("Gone"));
    EXPECT_TRUE(folder.isDirectory);
    EXPECT_FALSE(folder.modifiedDate.has_value());
    EXPECT_FALSE(folder.isCloudEvicted.has_value());
}
