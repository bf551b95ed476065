// Folder sizes in a real pane: measured by the cache, shown as du gives them, sorted as they come.

#include "LivePaneSupport.h"

#include "diskspace/FolderSizeCache.h"
#include "platform/ByteCountFormatter.h"
#include "platform/NotificationCenter.h"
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
