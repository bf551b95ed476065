// Folder sizes in a real pane: measured by the cache, shown as du gives them, sorted as they come.

#include "LivePaneSupport.h"

#include "diskspace/FolderSizeCache.h"
#include "platform/ByteCountFormatter.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadPools.h"
#include "views/ListCellValues.h"

#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

qint64 duOf(const QString &folder)
{
    const ProcessResult result = run(QStringLiteral("du"), {QStringLiteral("-sxB1"), folder});
    return result.out.left(result.out.indexOf('\t')).toLongLong();
}

} // namespace

class PaneFolderSizesLive : public LivePaneTest
{
protected:
    void TearDown() override
    {
        drainPools();
        FolderSizeCache::shared().resetForTesting();
        LivePaneTest::TearDown();
    }
};

TEST_F(PaneFolderSizesLive, FoldersShowAndSortByWhatDuGivesThem)
{
    TempTree tree;
    tree.file(QStringLiteral("Alpha/one.bin"), QByteArray(300000, 'a'));
    tree.file(QStringLiteral("Bravo/one.bin"), QByteArray(100000, 'b'));
    tree.file(QStringLiteral("Bravo/two.bin"), QByteArray(100000, 'b'));
    for (int i = 0; i < 10; ++i)
        tree.file(QStringLiteral("Charlie/deep/%1.bin").arg(i), QByteArray(20000, 'c'));
    tree.dir(QStringLiteral("Delta"));
    // Echo holds a second link to Alpha's file: on its own it counts the file once, as du does.
    tree.file(QStringLiteral("Echo/small.txt"), "e");
    ASSERT_EQ(::link(tree("Alpha/one.bin").toUtf8().constData(), tree("Echo/linked.bin").toUtf8().constData()), 0);
    const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"), QStringLiteral("Delta"),
                            QStringLiteral("Echo")};

    QHash<QString, int> notices;
    QObject observer;
    platform::NotificationCenter::shared().addObserver(QStringLiteral("wrenfoldPackageSizeResolved"), &observer,
                                                       [&](const platform::Notification &notice) {
                                                           ++notices[notice.object.toUrl().fileName()];
                                                       });
    FolderSizeCache::shared().resetForTesting();
    FolderSizeCache::shared().setCalculatesFolderSizes(true);
    LivePane pane{local(tree.path())};
    ASSERT_TRUE(loadAndWait(pane));
    pane.setSortKey(SortKey::size); // after the load, which applies the folder's own view settings

    PermissionModes modes;
    const auto cell = [&](const QString &name) {
        const FileItem *item = pane.item(name);
        return item ? cellText(*item, u"size", modes) : QString();
    };
    QHash<QString, qint64> expected;
    for (const QString &name : names)
        expected.insert(name, duOf(tree(name)));
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::ranges::all_of(names, [&](const QString &name) { return cell(name) == platform::formattedByteCount(expected[name]); });
        },
        60000))
        << cell(QStringLiteral("Alpha")).toStdString() << " / " << cell(QStringLiteral("Echo")).toStdString();

    QStringList bySize = names;
    std::ranges::stable_sort(bySize, [&](const QString &a, const QString &b) {
        return pane.sortAscending() ? expected[a] < expected[b] : expected[a] > expected[b];
    });
    QStringList shown;
    for (const FileItem &item : pane.orderedListing(pane.items()))
        shown << item.name;
    EXPECT_EQ(shown, bySize);
    for (const QString &name : names)
        EXPECT_EQ(notices.value(name), 1) << name.toStdString();
    platform::NotificationCenter::shared().removeObservers(&observer);
}

// A long listing's new order by size is read and sorted on the pool from the size cache's
// snapshot; what the pane adopts is the order of the sizes du gives, also when folders change
// while the pool sorts: one that is only marked changed (as its watcher does) and one measured
// anew meanwhile both find their new places.
TEST_F(PaneFolderSizesLive, ALongListingSortsBySizesOnThePoolAndAgainForSizesThatMovedMeanwhile)
{
    TempTree tree;
    const int files = int(BrowserState::kPoolSortItems);
    for (int i = 0; i < files; ++i) {
        QFile file(tree(QStringLiteral("file %1.bin").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize((i * 7919) % 200000));
    }
    constexpr int kFolders = 12;
    for (int f = 0; f < kFolders; ++f)
        tree.file(QStringLiteral("folder %1/one.bin").arg(f), QByteArray(((f * 5) % kFolders + 1) * 9000, 'f'));

    FolderSizeCache::shared().resetForTesting();
    FolderSizeCache::shared().setCalculatesFolderSizes(true);
    LivePane pane{local(tree.path())};
    ASSERT_TRUE(loadAndWait(pane));
    pane.setSortKey(SortKey::name);
    pane.filteredItems();
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::ranges::all_of(pane.items(), [](const FileItem &item) {
                return !item.isDirectory || FolderSizeCache::shared().cachedSize(item.url, item.modifiedDate).has_value();
            });
        },
        60000));

    const auto sortedByDu = [&] {
        QHash<QString, qint64> du;
        for (int f = 0; f < kFolders; ++f)
            du.insert(QStringLiteral("folder %1").arg(f), duOf(tree(QStringLiteral("folder %1").arg(f))));
        return DisplayedListing(pane.items(), pane.sortOrder().sortedPositions(pane.items(), [&](const FileItem &item) -> std::optional<qint64> {
            return item.isDirectory ? std::optional<qint64>(du.value(item.name)) : item.size;
        }));
    };
    // Read as a view reads it, which starts the sort of a new order.
    const auto shownBy = [&](SortKey key) {
        const DisplayedListing shown = pane.filteredItems();
        return pane.filteredCacheKey() && pane.filteredCacheKey()->sortKey == key && shown.size() == pane.items().size();
    };
    struct Case {
        const char *name;
        QString folder;
        bool measuredMeanwhile;
    };
    const Case cases[] = {
        {"a folder marked changed, as its watcher does", QStringLiteral("folder 0"), false},
        {"a folder measured anew", QStringLiteral("folder 1"), true},
    };
    qint64 grownBy = 400000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pane.setSortKey(SortKey::name);
        ASSERT_TRUE(waitUntil([&] { return shownBy(SortKey::name); }, 60000));
        HeldPool held(platform::ThreadPools::userInitiated());
        pane.setSortKey(SortKey::size);
        pane.filteredItems();
        ASSERT_TRUE(waitUntil([] { return FolderSizeCache::shared().sharedWithSnapshotForTesting(); }, 60000)) << "the sort took its sizes";
        // While the pool sorts, the folder becomes the biggest of all.
        tree.file(c.folder + QStringLiteral("/more.bin"), QByteArray(grownBy, 'm'));
        grownBy *= 2;
        FolderSizeCache::shared().invalidate(local(tree(c.folder)));
        if (c.measuredMeanwhile) {
            const FileItem *grown = pane.item(c.folder);
            ASSERT_NE(grown, nullptr);
            const qint64 size = duOf(tree(c.folder));
            ASSERT_TRUE(waitUntil([&] { return FolderSizeCache::shared().cachedSize(grown->url, grown->modifiedDate) == size; }, 60000));
        }
        held.release();
        const DisplayedListing expected = sortedByDu();
        EXPECT_TRUE(waitUntil([&] { return shownBy(SortKey::size) && pane.filteredItems() == expected; }, 60000));
        EXPECT_EQ(pane.filteredItems().at(pane.filteredItems().size() - 1).name, c.folder);
    }
}
