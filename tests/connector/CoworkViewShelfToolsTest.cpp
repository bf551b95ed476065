// The assistant's Shelf, Favorites and cloud folder tools, run through the dispatcher on the
// app's shared services over real folders: what the Shelf and the Favorites hold afterwards,
// what starts in the cloud service, and that nothing lands in the activity history.

#include "support/CoworkResults.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include "activity/ActivityLog.h"
#include "app/CoworkViewTools.h"
#include "connector/CoworkTools.h"
#include "drawer/ShelfService.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/PinnedItemsService.h"

#include <QtCore/QDir>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Tools are called by name, and the text of each whole answer is compared with records built by
// small helpers that spell out the expected rows. The Shelf and the Favorites are process-wide
// services, so one fixture empties them around each test and keeps the defaults in memory; the
// cloud fixture builds on it with a temporary cloud root and provider folders. Work that ends
// after the answer is awaited through signal spies and waitUntil. Within a test the steps build on
// each other: the counts and orders expected late come from the calls made before.
CoworkResult call(const QString &tool, CoworkArguments arguments = {}) { return callTool(tool, std::move(arguments)); }

CoworkValue object(CoworkValue::Object members) { return CoworkValue(std::move(members)); }

// The name is derived from the path, so a path ending in /folder expects the name folder, and a
// test states just the path and whether it is a directory.
CoworkValue shelfRow(const QString &path, bool isDirectory)
{
    return object({{QStringLiteral("path"), path},
                   {QStringLiteral("name"), platform::lastPathComponent(path)},
                   {QStringLiteral("is_directory"), isDirectory}});
}

// Unlike a Shelf row this one has no is_directory, since the expected Favorites answers carry path
// and name alone.
CoworkValue favoriteRow(const QString &path)
{
    return object({{QStringLiteral("path"), path}, {QStringLiteral("name"), platform::lastPathComponent(path)}});
}

// The value goes in as it is, so a test can pass a list, one plain path or something that is no
// path, such as the number 3.
CoworkArguments paths(CoworkValue value) { return {{QStringLiteral("paths"), std::move(value)}}; }

class CoworkShelfToolsTest : public ::testing::Test
{
protected:
    // The shared store is a plain pointer to this member, so the member has to live until TearDown
    // has taken the pointer back.
    platform::MemoryDefaultsStore defaults;

    void SetUp() override
    {
        // Set before the two services are emptied, so that anything they write while doing so
        // lands in the memory store.
        platform::DefaultsStore::setShared(&defaults);
        // Removing first lets install start from nothing, whatever tools an earlier test left
        // registered.
        CoworkTools::uninstallAllForTesting();
        CoworkViewTools::install();
        ShelfService::shared().clear();
        PinnedItemsService::shared().setItems({});
    }
    void TearDown() override
    {
        // Both are emptied while the memory store is still the shared one; the pointer to it is
        // given up last.
        ShelfService::shared().clear();
        PinnedItemsService::shared().setItems({});
        CoworkTools::uninstallAllForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }
};

TEST_F(CoworkShelfToolsTest, TheShelfFillsAMomentLaterAndEmptiesOnRequest)
{
    TempTree tree;
    // Canonical paths compare equal as text even when the temporary directory is itself reached
    // through a link.
    const QString a = platform::canonicalPath(tree.file(QStringLiteral("a.txt"), "a"));
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("folder")));
    const QString b = platform::canonicalPath(tree.file(QStringLiteral("b.txt"), "b"));
    ShelfService &shelf = ShelfService::shared();

    EXPECT_EQ(text(call(QStringLiteral("list_shelf"))), text(list({})));
    // The spy is attached before the call, so a signal sent as early as during the call would
    // still be counted by the wait.
    QSignalSpy changed(&shelf, &ShelfService::itemsChanged);
    // The path a is given twice, yet two rows are expected later: a repeated path in one call
    // makes one item.
    const CoworkResult added = call(QStringLiteral("add_to_shelf"), paths(list({a, folder, a})));
    EXPECT_EQ(text(added), text(object({{QStringLiteral("on_shelf"), 0}}))) << "the items are built after the answer";
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }, 20000));
    EXPECT_EQ(text(call(QStringLiteral("list_shelf"))), text(list({shelfRow(a, false), shelfRow(folder, true)})));

    // What is on it already is not added again; the count is the one of the moment.
    const CoworkResult again = call(QStringLiteral("add_to_shelf"), paths(list({folder, b})));
    EXPECT_EQ(text(again), text(object({{QStringLiteral("on_shelf"), 2}})));
    // This waits on the size because the spy already holds the signals of the first call. Of
    // folder and b just b is new, so 2 items become 3.
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 3; }, 20000));
    EXPECT_EQ(text(call(QStringLiteral("list_shelf"))), text(list({shelfRow(a, false), shelfRow(folder, true), shelfRow(b, false)})));

    struct Case {
        const char *name;
        CoworkArguments arguments;
        QString failure;
    };
    // In the row with the missing file the first path is good, and the whole call is still
    // refused; the message names the missing one by its last component.
    const Case refused[] = {
        {"nothing", {}, QStringLiteral("Say which files, in paths.")},
        {"a number", paths(CoworkValue(3)), QStringLiteral("Say which files, in paths.")},
        {"one gone", paths(list({a, tree(QStringLiteral("gone.txt"))})), QStringLiteral("Not on disk: gone.txt")},
        {"relative", paths(CoworkValue("a.txt")), QStringLiteral("Give a full path, starting with / or ~.")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(call(QStringLiteral("add_to_shelf"), c.arguments)), c.failure);
    }
    EXPECT_EQ(shelf.items().size(), 3);

    // Expanded on purpose, so that the false below shows clearing closed the Shelf and not that it
    // had been closed all along.
    shelf.setExpanded(true);
    EXPECT_EQ(text(call(QStringLiteral("clear_shelf"))), text(object({{QStringLiteral("removed"), 3}})));
    EXPECT_TRUE(shelf.items().isEmpty());
    EXPECT_FALSE(shelf.isExpanded());
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(folder)) << "nothing on disk is touched";
    // Clearing an empty Shelf is a success that removed 0, not a failure.
    EXPECT_EQ(text(call(QStringLiteral("clear_shelf"))), text(object({{QStringLiteral("removed"), 0}})));
    EXPECT_EQ(text(call(QStringLiteral("list_shelf"))), text(list({})));
}

TEST_F(CoworkShelfToolsTest, FavoritesTakeFoldersInFrontAndKeepTheirOrder)
{
    TempTree tree;
    const QString one = platform::canonicalPath(tree.dir(QStringLiteral("one")));
    const QString two = platform::canonicalPath(tree.dir(QStringLiteral("two")));
    const QString target = platform::canonicalPath(tree.dir(QStringLiteral("target")));
    // The link's own path is kept here, not resolved, because the answer is expected to repeat it
    // while the Favorites receive the target.
    const QString link = tree.symlink(QStringLiteral("link"), target);
    const QString file = tree.file(QStringLiteral("note.txt"));
    PinnedItemsService &pinned = PinnedItemsService::shared();

    struct Case {
        const char *name;
        CoworkValue path;
        QString answer;      ///< the path answered; empty for a failure
        bool favorite;
        QString failure;
        QList<QString> after; ///< the Favorites afterwards, in order
    };
    // The rows run in order and each starts from the Favorites the row before left: one, then two
    // in front of it, then target in front of both. A list is taken for its first path, so the
    // file after two raises no complaint. The link's answer says favorite false for the link's own
    // path, although its target is now pinned.
    const Case cases[] = {
        {"none yet", {}, {}, false, {}, {}},
        {"a folder", CoworkValue(one), one, true, {}, {one}},
        {"another goes in front", CoworkValue(list({two, file})), two, true, {}, {two, one}},
        {"one already there stays where it is", CoworkValue(one), one, true, {}, {two, one}},
        {"a file", CoworkValue(file), {}, false, QStringLiteral("note.txt is not a folder."), {two, one}},
        {"gone", CoworkValue(tree(QStringLiteral("gone"))), {}, false, QStringLiteral("Not on disk: gone"), {two, one}},
        {"null", CoworkValue(), {}, false, QStringLiteral("Say which folder, in path."), {two, one}},
        {"a link pins its target", CoworkValue(link), link, false, {}, {target, two, one}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first row has neither a path nor a failure, so nothing is added and the empty list
        // alone is checked. The null row also has a null path, but its failure text makes the call
        // happen.
        if (!c.path.isNull() || !c.failure.isEmpty()) {
            const CoworkResult result = call(QStringLiteral("add_favorite"), {{QStringLiteral("path"), c.path}});
            if (c.failure.isEmpty())
                EXPECT_EQ(text(result), text(object({{QStringLiteral("path"), c.answer}, {QStringLiteral("favorite"), c.favorite}})));
            else
                EXPECT_EQ(errorOf(result), c.failure);
        }
        CoworkValue::Array rows;
        for (const QString &path : c.after)
            rows.append(favoriteRow(path));
        EXPECT_EQ(text(call(QStringLiteral("list_favorites"))), text(CoworkValue(rows)));
    }
    // Eight rows leave three Favorites, since the repeated folder and the refused paths added
    // nothing.
    EXPECT_EQ(pinned.items().size(), 3);

    // A favourite whose folder went away is still among the Favorites.
    ASSERT_TRUE(QDir(two).removeRecursively());
    EXPECT_EQ(text(call(QStringLiteral("list_favorites"))), text(list({favoriteRow(target), favoriteRow(two), favoriteRow(one)})));
}

class CoworkCloudToolsTest : public CoworkShelfToolsTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it puts the memory store and the tools in place that the cloud
        // tests rely on.
        CoworkShelfToolsTest::SetUp();
        root = platform::canonicalPath(tree.dir(QStringLiteral("CloudStorage")));
        // The root is redirected before the provider folders exist; the tools still find them,
        // because the folder is read when it is asked about.
        CloudProvidersService::setCloudStorageRootForTesting(root);
        dropbox = tree.dir(QStringLiteral("CloudStorage/Dropbox"));
        // The display name is not the folder name: this one is expected in the list as Google
        // Drive, without the hyphen and the account part.
        drive = tree.dir(QStringLiteral("CloudStorage/GoogleDrive-me@example.com"));
        // What a synced drive of another system would leave in the home folder: never listed.
        QDir().mkpath(platform::homeFolderPath() + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs"));
    }
    void TearDown() override
    {
        CloudProvidersService::setCloudStorageRootForTesting({});
        // Refreshing comes after the test root is withdrawn, so that what the shared service reads
        // here is no longer the temporary tree.
        CloudProvidersService::shared().refresh();
        CloudProvidersService::replaceProviderRoots({});
        QDir(platform::homeFolderPath() + QStringLiteral("/Library")).removeRecursively();
        CoworkShelfToolsTest::TearDown();
    }

    /// Runs a tool as the connector does, inside its own activity grouping.
    static CoworkResponse runAsConnector(const QString &tool, CoworkArguments arguments)
    {
        // This passes a whole request with an id through run and finishes the task, so the test
        // gets a reply with ok, result and error apart.
        return finish(CoworkTools::run(CoworkRequest{QStringLiteral("1"), tool, std::move(arguments)}, CoworkCall{}));
    }

    // As a member the tree outlasts TearDown, so the folders are still there while the cloud
    // service is being set back.
    TempTree tree;
    QString root;
    QString dropbox;
    QString drive;
};

TEST_F(CoworkCloudToolsTest, ListCloudsGivesTheProviderFoldersAndNoOtherDrive)
{
    const CoworkResult clouds = call(QStringLiteral("list_clouds"));
    EXPECT_EQ(text(clouds), text(list({object({{QStringLiteral("name"), "Dropbox"}, {QStringLiteral("path"), platform::canonicalPath(dropbox)}}),
                                       object({{QStringLiteral("name"), "Google Drive"}, {QStringLiteral("path"), platform::canonicalPath(drive)}})})));

    // The list is read afresh each time.
    ASSERT_TRUE(QDir(dropbox).removeRecursively());
    ASSERT_TRUE(QDir(drive).removeRecursively());
    // The root still exists and is merely empty, which gives an empty list and no failure.
    EXPECT_EQ(text(call(QStringLiteral("list_clouds"))), text(list({})));
}

TEST_F(CoworkCloudToolsTest, DownloadsStartOnlyWhenEveryPathIsInACloudFolder)
{
    const QString inside = tree.file(QStringLiteral("CloudStorage/Dropbox/report.pdf"), "pdf");
    const QString folder = tree.dir(QStringLiteral("CloudStorage/GoogleDrive-me@example.com/Photos"));
    const QString outside = tree.file(QStringLiteral("elsewhere.txt"));
    // The parent's name starts with CloudStorage but is another folder, so a plain text prefix
    // would wrongly match; a whole path component has to.
    const QString beside = tree.file(QStringLiteral("CloudStorageNot/x.txt"));
    ICloudStatusService &cloud = ICloudStatusService::shared();
    // Emptied here so that any entry found at the end must come from this test.
    ActivityLog::clearEntries();
    QSignalSpy started(&cloud, &ICloudStatusService::downloadingChanged);

    struct Case {
        const char *name;
        CoworkArguments arguments;
        QString failure;
    };
    // The good path stands first in two of these rows, and still nothing may start: the paths have
    // to be checked as a set before one of them is handed over.
    const Case refused[] = {
        {"the second outside", paths(list({inside, outside})), QStringLiteral("elsewhere.txt is not in a cloud folder.")},
        {"a folder whose name only begins like the root", paths(CoworkValue(beside)), QStringLiteral("x.txt is not in a cloud folder.")},
        {"the root itself", paths(CoworkValue(root)), QStringLiteral("CloudStorage is not in a cloud folder.")},
        {"one missing", paths(list({inside, tree(QStringLiteral("CloudStorage/Dropbox/gone"))})), QStringLiteral("Not on disk: gone")},
        {"nothing", {}, QStringLiteral("Say which files, in paths.")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        // Both tools get the same arguments and must refuse in the same words.
        for (const char *tool : {"download_from_cloud", "remove_cloud_download"}) {
            SCOPED_TRACE(tool);
            const CoworkResponse reply = runAsConnector(QString::fromUtf8(tool), c.arguments);
            EXPECT_EQ(reply.error, c.failure);
        }
    }
    EXPECT_EQ(started.size(), 0) << "nothing started";

    // The count is of the paths given, not of files found inside: this folder is empty and still
    // counts as 1.
    const CoworkResponse one = runAsConnector(QStringLiteral("download_from_cloud"), paths(CoworkValue(folder)));
    EXPECT_EQ(text(one.result.value_or(CoworkValue())),
              text(object({{QStringLiteral("started"), 1}, {QStringLiteral("note"), "These files are already on this computer."}})));
    // At least one, because the service may signal again when the same download ends.
    EXPECT_GE(started.size(), 1) << "the download was handed to the cloud service";
    const CoworkResponse two = runAsConnector(QStringLiteral("download_from_cloud"), paths(list({inside, folder})));
    // The folder was handed over one call earlier and is counted again, so two paths give 2.
    EXPECT_EQ(two.result.value_or(CoworkValue()).member(QStringLiteral("started"))->number(), 2);

    // Linux cannot leave a file with its data only in the cloud: no success, and no record.
    const CoworkResponse freed = runAsConnector(QStringLiteral("remove_cloud_download"), paths(list({inside, folder})));
    EXPECT_FALSE(freed.ok);
    EXPECT_EQ(freed.error, QStringLiteral("Wrenfold cannot free downloads on this computer."));
    EXPECT_TRUE(QFileInfo::exists(inside));
    // The service has to be idle before the history is looked at, so that a record written at the
    // end of a download would be seen.
    EXPECT_TRUE(waitUntil([&] { return cloud.downloading().isEmpty(); }, 20000));
    EXPECT_TRUE(ActivityLog::entries().isEmpty()) << "nothing happened that the history could show";
}

} // namespace
} // namespace wf::test
