// Sorting a pane by size: folder sizes from the size caches, and the re-sort when they arrive.

#include "PaneTestSupport.h"

#include "support/ItemNames.h"

#include "diskspace/FolderSizeCache.h"
#include "diskspace/PackageSizeCache.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/MountTable.h"
#include "platform/NotificationCenter.h"

#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>

using namespace wf;
using namespace wf::test;

namespace {

// The first test writes this key as true or false, or removes it, since an absent setting is a
// state of its own there.
constexpr char kCalculateFolderSizes[] = "Wrenfold.settings.calculateFolderSizes";

// Builds a listing entry in memory alone. The path need not exist on disk, and size stays empty
// for folders, whose sizes are meant to come from the caches.
FileItem entry(const QString &path, bool isDirectory, std::optional<qint64> size = std::nullopt)
{
    FileItem item;
    item.url = local(path);
    item.name = item.url.fileName();
    item.isDirectory = isDirectory;
    // A folder gets the plain directory type, not that of a package, so that a sort has no reason
    // to ask PackageSizeCache. The first test counts on this when it expects no package lookups.
    item.utType = isDirectory ? QStringLiteral("inode/directory") : QStringLiteral("application/octet-stream");
    item.size = size;
    return item;
}


// Runs the event loop for at least ms milliseconds, to show that something does not happen in that
// time. Where a change is expected, the tests use waitUntil instead, which can end early.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Replaces the process-wide sources a size sort consults (mount table, cloud roots, both size
// caches) with answers the test controls, and puts them back afterwards.
class PaneFolderSizes : public PaneTest
{
protected:
    void SetUp() override
    {
        PaneTest::SetUp();
        // Two mounts: the root on ext4 and data/share on cifs. A path such as data/share/Share
        // therefore lies on a network share, while data/Small does not.
        mountInfo = tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                           "60 28 0:50 / " + tree("data/share").toUtf8()
                                                               + " rw - cifs //nas/share rw\n");
        table = std::make_unique<MountTable>(mountInfo);
        MountTable::setShared(table.get());
        CloudProvidersService::setCloudStorageRootForTesting(tree(QStringLiteral("home/CloudStorage")));
        CloudProvidersService::replaceProviderRoots({tree(QStringLiteral("home/Dropbox"))});
        // Stands in for measuring: notes the folder's name in asked and answers from sizes. The
        // lookup goes by the last path component, so folders that need different sizes need
        // different names.
        FolderSizeCache::shared().setResponderForTesting([this](const QUrl &url, const std::optional<QDateTime> &) {
            asked << url.fileName();
            return sizes.value(url.fileName());
        });
        // Any package lookup gets 1 and is counted, so a folder wrongly taken for a package shows
        // up in the count.
        PackageSizeCache::shared().setResponderForTesting([this](const QUrl &, const std::optional<QDateTime> &) {
            ++packageLookups;
            return std::optional<qint64>(1);
        });
    }
    // The responders capture this and the shared mount table is a raw pointer to a member, so they
    // all have to be cleared before the fixture is destroyed.
    void TearDown() override
    {
        FolderSizeCache::shared().setResponderForTesting({});
        PackageSizeCache::shared().setResponderForTesting({});
        CloudProvidersService::replaceProviderRoots({});
        CloudProvidersService::setCloudStorageRootForTesting({});
        MountTable::setShared(nullptr);
        PaneTest::TearDown();
    }

    TempTree tree;
    QString mountInfo;
    std::unique_ptr<MountTable> table;
    // Keyed by folder name. A missing name and a stored nullopt both give the answer "not known
    // yet".
    QHash<QString, std::optional<qint64>> sizes;
    // Names in the order they were looked up. The cases compare the order too, so a folder asked
    // twice or out of turn fails.
    QStringList asked;
    int packageLookups = 0;
};

TEST_F(PaneFolderSizes, FoldersTakePartWithCachedSizesWhereTheyMayBeMeasured)
{
    // Share, Cloud and Drop have a size here although they must not be asked. If their 1 were
    // used, share, which has none and counts as 0, would sort ahead of Cloud and Drop.
    sizes = {{QStringLiteral("Big"), 1000}, {QStringLiteral("Small"), 10}, {QStringLiteral("Share"), 1},
             {QStringLiteral("Cloud"), 1}, {QStringLiteral("Drop"), 1}, {QStringLiteral("Unknown"), std::nullopt}};
    // With the setting on, the values are Unknown 0, Small 10, mid.bin 500 and Big 1000, so the
    // file lands between two folders. With it off, the three folders tie at 0 and fall back to
    // their names, with mid.bin last.
    const QList<FileItem> listing{entry(tree("data/Big"), true), entry(tree("data/Small"), true), entry(tree("data/mid.bin"), false, 500),
                                entry(tree("data/Unknown"), true)};
    struct Case {
        const char *name;
        QList<FileItem> items;
        // No value removes the key from the defaults instead of writing false.
        std::optional<bool> setting;
        SortKey key;
        std::optional<SortKey> then;
        QStringList order;
        // The lookups expected, in listing order; files never appear here.
        QStringList asked;
    };
    const Case cases[] = {
        {"setting absent: folders count as 0, by name", listing, std::nullopt, SortKey::size, std::nullopt,
         {QStringLiteral("Big"), QStringLiteral("Small"), QStringLiteral("Unknown"), QStringLiteral("mid.bin")}, {}},
        {"setting off", listing, false, SortKey::size, std::nullopt,
         {QStringLiteral("Big"), QStringLiteral("Small"), QStringLiteral("Unknown"), QStringLiteral("mid.bin")}, {}},
        {"setting on: known sizes count, an unknown one is 0 for now", listing, true, SortKey::size, std::nullopt,
         {QStringLiteral("Unknown"), QStringLiteral("Small"), QStringLiteral("mid.bin"), QStringLiteral("Big")},
         {QStringLiteral("Big"), QStringLiteral("Small"), QStringLiteral("Unknown")}},
        {"setting on, then-sort by size", listing, true, SortKey::kind, SortKey::size,
         {QStringLiteral("mid.bin"), QStringLiteral("Unknown"), QStringLiteral("Small"), QStringLiteral("Big")},
         {QStringLiteral("Big"), QStringLiteral("Small"), QStringLiteral("Unknown")}},
        {"setting on, sorted by name: nothing asked", listing, true, SortKey::name, std::nullopt,
         {QStringLiteral("Big"), QStringLiteral("mid.bin"), QStringLiteral("Small"), QStringLiteral("Unknown")}, {}},
        {"setting on, on a network share, in CloudStorage, in a provider's folder: never asked",
         {entry(tree("data/share/Share"), true), entry(tree("data/share"), true), entry(tree("home/CloudStorage/Cloud"), true),
          entry(tree("home/Dropbox/Drop"), true), entry(tree("data/Small"), true)},
         true, SortKey::size, std::nullopt,
         {QStringLiteral("Cloud"), QStringLiteral("Drop"), QStringLiteral("share"), QStringLiteral("Share"), QStringLiteral("Small")},
         {QStringLiteral("Small")}},
    };
    for (const Case &c : cases) {
        if (c.setting)
            defaults.setBool(QLatin1String(kCalculateFolderSizes), *c.setting);
        else
            defaults.remove(QLatin1String(kCalculateFolderSizes));
        RecordingPane pane(local(tree("data")));
        pane.setSortKey(c.key);
        pane.setSecondarySortKey(c.then);
        // Cleared once the sort keys are set, so that asked holds just the lookups made by
        // orderedListing below.
        asked.clear();
        EXPECT_EQ(itemNames(pane.orderedListing(c.items)), c.order) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
    // The counter is not reset between cases, so this covers all of them.
    EXPECT_EQ(packageLookups, 0) << "no directory here is a package";
}

// Checks that a burst of sizes leads to a single re-sort after a delay, and that a later size can
// start another one.
TEST_F(PaneFolderSizes, SizesArrivingWithinTheDelayResortOnce)
{
    // The real re-sort, not the recording pane's.
    BrowserState pane(local(tree("data")));
    pane.setSortKey(SortKey::size);
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    const auto post = [&](int n) {
        bus.post(QStringLiteral("wrenfoldPackageSizeResolved"), QVariant::fromValue(local(tree("data/F%1").arg(n))));
    };

    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < 20; ++n) {
        post(n);
        // Delivers each notice before the next is posted, so the twenty come in one by one as
        // separate arrivals.
        QCoreApplication::processEvents();
    }
    // A precondition, not a result: on a machine too slow to post them all in 300 ms, the checks
    // on the delay would mean nothing.
    ASSERT_LT(timer.elapsed(), 300) << "the twenty sizes must arrive within the delay";
    EXPECT_EQ(pane.folderSizesRevision(), 0) << "not before the delay";
    ASSERT_TRUE(waitUntil([&] { return pane.folderSizesRevision() > 0; }, 3000));
    // The timer started before the first post, so this bounds the delay from below. It sits 10 ms
    // under 300, so a timer firing slightly early still passes.
    EXPECT_GE(timer.elapsed(), 290);
    // Longer than the delay, so a second re-sort scheduled by the same burst would show as
    // revision 2.
    settle(500);
    EXPECT_EQ(pane.folderSizesRevision(), 1);
    EXPECT_FALSE(pane.sizesResort()) << "the next size may schedule again";

    post(99);
    ASSERT_TRUE(waitUntil([&] { return pane.folderSizesRevision() == 2; }, 3000));
}

TEST_F(PaneFolderSizes, ASizeArrivingWhileSortingByNameDoesNothing)
{
    BrowserState pane(local(tree("data")));
    pane.setSortKey(SortKey::name);
    platform::NotificationCenter::shared().post(QStringLiteral("wrenfoldPackageSizeResolved"),
                                                QVariant::fromValue(local(tree("data/App"))));
    // Outlasts the re-sort delay, so a re-sort scheduled by mistake would have fired by now.
    settle(500);
    EXPECT_EQ(pane.folderSizesRevision(), 0);
    EXPECT_FALSE(pane.sizesResort());
}

TEST_F(PaneFolderSizes, APaneClosedBeforeTheResortFiresIsLeftAlone)
{
    auto pane = std::make_unique<BrowserState>(local(tree("data")));
    pane->setSortKey(SortKey::size);
    platform::NotificationCenter::shared().post(QStringLiteral("wrenfoldPackageSizeResolved"),
                                                QVariant::fromValue(local(tree("data/F"))));
    // Lets the notice reach the pane. The assertion after it matters: with no re-sort pending,
    // destroying the pane would prove nothing.
    runQueuedCalls();
    ASSERT_TRUE(pane->sizesResort());
    pane.reset();
    settle(500); // a crash or a sanitizer report here is the failure
}

// Runs without the fixture, so it installs and removes its own mount table and cloud root. The
// table lives on the stack; the loop uses EXPECT rather than ASSERT so that a failing case still
// reaches the resets at the end.
TEST(FolderSizeCache, CanMeasureOnlyLocalFoldersOffShares)
{
    TempTree tree;
    const QString mountInfo = tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                                     "60 28 0:50 / " + tree("nfs").toUtf8()
                                                                         + " rw - nfs4 server:/export rw\n");
    MountTable table(mountInfo);
    MountTable::setShared(&table);
    CloudProvidersService::setCloudStorageRootForTesting(tree(QStringLiteral("CloudStorage")));
    struct Case {
        const char *name;
        QUrl url;
        bool measurable;
    };
    // None of these folders is created, so the answers have to come from the URL, the mount table
    // and the cloud root alone.
    const Case cases[] = {
        {"a local folder", local(tree("data")), true},
        {"the cloud-storage root itself", local(tree("CloudStorage")), false},
        {"inside the cloud-storage root", local(tree("CloudStorage/Drive/x")), false},
        {"on a network mount", local(tree("nfs/x")), false},
        {"a page of the app", local(QStringLiteral("/__wrenfold__/Recents")), false},
        {"a server", QUrl(QStringLiteral("sftp://host/home/x")), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FolderSizeCache::canMeasure(c.url), c.measurable) << c.name;
    CloudProvidersService::setCloudStorageRootForTesting({});
    MountTable::setShared(nullptr);
}
