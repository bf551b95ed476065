// Moving what the disk-space views show to the Trash: which items may go, the figures after a
// move, a deletion on a volume without a Trash, and the undo, against a real check of a fixture
// volume and the sandbox's own home Trash.

#include "operations/DiskSpaceTrash.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "diskspace/DiskNode.h"
#include "diskspace/DiskScanner.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/FreeUpSpaceRules.h"
#include "model/MountTable.h"
#include "model/locations/TrashLocations.h"
#include "model/locations/VolumeRoot.h"
#include "operations/ActivityUndo.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/TrashFolders.h"
#include "operations/UndoSentinel.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "platform/Trash.h"
#include "platform/UndoManager.h"
#include "platform/UserFolders.h"
#include "sidebar/RecentsCache.h"
#include "ui/IslandNoticeService.h"

#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include "IdleQueueServices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>

namespace wf::test {
namespace {

using Service = DiskSpaceService;

/// A window with an undo manager of its own.
class UndoHost : public PaneHost
{
public:
    QList<BrowserState *> tabs() const override { return {}; }
    platform::UndoManager *windowUndoManager() const override { return &undo; }
    platform::UndoManager *keyWindowUndoManager() const override { return &undo; }
    mutable platform::UndoManager undo;
};

class DiskSpaceTrashTest : public IdleQueueTest
{
protected:
    std::unique_ptr<MountTable> mounts;
    Service &service = Service::shared();
    UndoHost host;
    std::unique_ptr<BrowserState> pane;
    QList<QUrl> forgotten;
    bool confirmDeletion = true;
    QString trashRoot;

    void SetUp() override
    {
        IdleQueueTest::SetUp();
        tree.dir(QStringLiteral("media/Vol/Big"));
        setMediaRoots(QStringList{at(QStringLiteral("media"))});
        const QByteArray table = "1 0 254:0 / / ro - ext4 /dev/vda rw\n40 1 8:40 / " + at(QStringLiteral("media/Vol")).toUtf8()
                               + " rw - ext4 /dev/sd40 rw\n";
        mounts = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), table));
        MountTable::setShared(mounts.get());
        service.resetForTesting();
        service.setTrashBytes(std::nullopt);
        pane = std::make_unique<BrowserState>(Service::pageURL());
        pane->setHost(&host);
        platform::resetBeepCount();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
        FileOperations::setConfirmDeletionForTesting([this](const QList<QUrl> &) { return confirmDeletion; });
        RecentsCache::setRemoveForTesting([this](const QList<QUrl> &urls) { forgotten << urls; });
        IslandNoticeService::shared().dismissNotice();
        trashRoot = homeTrash().root();
        ASSERT_TRUE(trashRoot.startsWith(qEnvironmentVariable("WF_TEST_SANDBOX")));
        QDir(trashRoot).removeRecursively();
    }
    void TearDown() override
    {
        drainPools();
        TrashChooser::setFaultForTesting({});
        RecentsCache::setRemoveForTesting({});
        FileOperations::setConfirmDeletionForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        IslandNoticeService::shared().dismissNotice();
        pane.reset();
        service.resetForTesting();
        MountTable::setShared(nullptr);
        setMediaRoots(std::nullopt);
        drainPools();
        IdleQueueTest::TearDown();
    }

    QUrl volume() const { return url(QStringLiteral("media/Vol")); }
    /// A file big enough to be a node of the tree of its own.
    QUrl bigFile(const QString &name)
    {
        tree.file(QStringLiteral("media/Vol/Big/") + name, QByteArray(2000000, 'w'));
        return url(QStringLiteral("media/Vol/Big/") + name);
    }
    void check()
    {
        service.refreshVolumes();
        service.setSelectedVolume(volume());
        service.scanSelectedVolume();
        ASSERT_TRUE(waitUntil([&] { return !service.isChecking(volume()); }, 120000));
    }
    const Service::VolumeState &state() const { return service.state(volume()); }
    DiskNode *node(const QUrl &url) const { return state().result && state().result->root ? state().result->root->node(url) : nullptr; }
    void move(const QList<QUrl> &urls) { finish(DiskSpaceTrash::moveToTrash(urls, pane.get())); }
    /// Where the volume's items go: its own Trash at its top.
    QString volumeTrash() const { return at(QStringLiteral("media/Vol/.Trash-") + QString::number(::getuid())); }
    QStringList inTrashFiles() const
    {
        return QDir(volumeTrash() + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList inTrashInfo() const
    {
        return QDir(volumeTrash() + QStringLiteral("/info")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    void pressUndoOnTheNotice()
    {
        const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
        ASSERT_TRUE(notice && notice->primary);
        ASSERT_EQ(notice->primary->title, QStringLiteral("Undo"));
        // A copy, as the island takes: the handler removes the notice that holds it.
        const std::function<void()> handler = notice->primary->handler;
        handler();
    }
};

TEST_F(DiskSpaceTrashTest, TrashesTheirContentsAndWhatHoldsThemAreNeverCandidates)
{
    const QString home = platform::homeFolderPath();
    // A standard folder is one where it exists.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Downloads")));
    const QString uid = QString::number(::getuid());
    const QUrl ordinary = url(QStringLiteral("media/Vol/Big/a.bin"));
    struct Case {
        const char *name;
        QUrl url;
    };
    const Case refused[] = {
        {"a file of the home Trash", platform::fileUrl(trashRoot + QStringLiteral("/files/report.pdf"))},
        {"deeper in it", platform::fileUrl(trashRoot + QStringLiteral("/files/old/report.pdf"))},
        {"an info file", platform::fileUrl(trashRoot + QStringLiteral("/info/x.trashinfo"))},
        {"the Trash itself", platform::fileUrl(trashRoot)},
        {"what holds the Trash", platform::fileUrl(platform::deletingLastPathComponent(trashRoot))},
        {"the home folder", platform::fileUrl(home)},
        {"its Downloads", platform::fileUrl(home + QStringLiteral("/Downloads"))},
        {"the root", platform::fileUrl(QStringLiteral("/"))},
        {"a volume's Trash", url(QStringLiteral("media/Vol/.Trash-") + uid + QStringLiteral("/files/x"))},
        {"a volume's shared Trash", url(QStringLiteral("media/Vol/.Trash/") + uid + QStringLiteral("/info/x.trashinfo"))},
        {"the shared Trash folder", url(QStringLiteral("media/Vol/.Trash"))},
        {"the volume, which holds its Trash", volume()},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DiskSpaceTrash::candidates({c.url}).isEmpty()) << c.url.toString().toStdString();
    }
    EXPECT_EQ(DiskSpaceTrash::candidates({ordinary}), QList<QUrl>{ordinary});
    EXPECT_EQ(DiskSpaceTrash::candidates({url(QStringLiteral("media/Vol/Big/.Trashy"))}).size(), 1) << "a name like it is not one";

    // Only refused items: one beep and nothing else. One refused among two others: no beep.
    const QUrl a = bigFile(QStringLiteral("a.bin"));
    const QUrl b = bigFile(QStringLiteral("b.bin"));
    move({refused[0].url, refused[5].url});
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_FALSE(IslandNoticeService::shared().notice());
    move({refused[0].url, a, b});
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(a.toLocalFile()));
    EXPECT_FALSE(QFileInfo::exists(b.toLocalFile()));
    EXPECT_EQ(inTrashFiles(), (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin")}));
}

TEST_F(DiskSpaceTrashTest, AMoveTakesTheItemsOutOfTheFiguresAndCountsThemInTheTrash)
{
    const QList<QUrl> items{bigFile(QStringLiteral("a.bin")), bigFile(QStringLiteral("b.bin")), bigFile(QStringLiteral("c.bin"))};
    const QUrl single = bigFile(QStringLiteral("d.bin"));
    check();
    ASSERT_TRUE(state().summary);
    const qint64 scanned = state().summary->scanned;
    ASSERT_TRUE(node(single));
    const qint64 singleBytes = node(single)->size;
    const qint64 singleApparent = node(single)->apparentSize;
    EXPECT_FALSE(service.trashBytes());

    move({single});
    const std::optional<IslandNoticeService::Notice> notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, QStringLiteral("1 item moved to the Trash"));
    EXPECT_EQ(notice->subtitle, QStringLiteral("Empty the Trash to get %1 back.").arg(platform::formattedByteCount(singleBytes)));
    EXPECT_EQ(notice->tone, IslandNoticeService::Tone::positive);
    EXPECT_EQ(notice->symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(notice->autoDismiss, 8.0);
    EXPECT_EQ(service.trashBytes(), singleApparent);
    EXPECT_FALSE(node(single)) << "it left the tree";
    EXPECT_EQ(state().summary->trash, singleBytes);
    EXPECT_EQ(state().summary->scanned, scanned) << "what went to the Trash is still on the disk";
    EXPECT_EQ(forgotten, QList<QUrl>{single});

    qint64 threeBytes = 0;
    for (const QUrl &item : items)
        threeBytes += node(item)->size;
    move(items);
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("3 items moved to the Trash"));
    EXPECT_EQ(IslandNoticeService::shared().notice()->subtitle,
              QStringLiteral("Empty the Trash to get %1 back.").arg(platform::formattedByteCount(threeBytes)));
    EXPECT_EQ(state().summary->trash, singleBytes + threeBytes);
    EXPECT_EQ(inTrashFiles(), (QStringList{"a.bin", "b.bin", "c.bin", "d.bin"}));
    EXPECT_EQ(inTrashInfo().size(), 4);
    EXPECT_TRUE(state().result->root->checkInvariants());
    EXPECT_EQ(host.undo.undoActionName(), QStringLiteral("Move to Trash"));
    // One notice tells of each move, the one with Undo: no finished operation joins it.
    for (const FileTransferOperation &operation : FileTransferService::shared().operations())
        EXPECT_NE(operation.kind, FileTransferKind::delete_);
}

TEST_F(DiskSpaceTrashTest, ItemsAlreadyGoneLeaveWhatWasCheckedWithoutANotice)
{
    const QUrl a = bigFile(QStringLiteral("a.bin"));
    check();
    const qint64 scanned = state().summary->scanned;
    const qint64 bytes = node(a)->size;
    QFile::remove(a.toLocalFile());
    move({a});
    EXPECT_EQ(state().summary->scanned, scanned - bytes);
    EXPECT_EQ(state().summary->trash, 0);
    EXPECT_FALSE(IslandNoticeService::shared().notice());
    EXPECT_TRUE(inTrashFiles().isEmpty());
    EXPECT_FALSE(host.undo.canUndo());
}

TEST_F(DiskSpaceTrashTest, AnItemChangedSinceTheCheckIsLeftWhereItIsAndTheNoticeSaysSo)
{
    const QUrl kept = bigFile(QStringLiteral("kept.bin"));
    const QUrl replaced = bigFile(QStringLiteral("replaced.bin"));
    const QUrl grown = bigFile(QStringLiteral("grown.bin"));
    const QUrl touched = bigFile(QStringLiteral("touched.bin"));
    const QUrl mapGrown = bigFile(QStringLiteral("map-grown.bin"));
    check();
    // A card over four of them, each as the check recorded it; the fifth only in the map.
    SpaceSuggestion card{SpaceSuggestion::Kind::oldDownloads, {}};
    for (const QUrl &item : {kept, replaced, grown, touched})
        card.items << SpaceSuggestion::Item{item, node(item)->size, std::nullopt, std::nullopt, SpaceSuggestion::Identity::at(item)};
    service.updateState(volume(), [&](Service::VolumeState &volumeState) { volumeState.suggestions = {card}; });

    // Between the check and the move: a new 42-byte file under one name, another file grown,
    // one only touched, and the map's file grown.
    QFile::remove(replaced.toLocalFile());
    tree.file(QStringLiteral("media/Vol/Big/replaced.bin"), QByteArray(42, 'n'));
    for (const QUrl &item : {grown, mapGrown}) {
        QFile file(item.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    }
    {
        QFile file(touched.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime));
    }

    move({replaced, grown, touched, mapGrown});
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("4 items changed since the check and were left where they are"));
    EXPECT_EQ(IslandNoticeService::shared().notice()->tone, IslandNoticeService::Tone::warning);
    EXPECT_TRUE(inTrashFiles().isEmpty());
    EXPECT_EQ(QFileInfo(replaced.toLocalFile()).size(), 42) << "the new file stays";
    EXPECT_FALSE(host.undo.canUndo());
    EXPECT_EQ(state().suggestions.value(0).items.size(), 1) << "the cards no longer offer what changed";

    // The unchanged one goes; after a new check, what it found goes, and what changed since
    // is named beside it.
    move({kept});
    EXPECT_EQ(inTrashFiles(), QStringList{QStringLiteral("kept.bin")});
    IslandNoticeService::shared().dismissNotice();
    const QUrl second = bigFile(QStringLiteral("second.bin"));
    check();
    {
        QFile file(second.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("more");
    }
    move({second, grown});
    EXPECT_TRUE(inTrashFiles().contains(QStringLiteral("grown.bin"))) << "re-checked, it is what the check found";
    EXPECT_FALSE(inTrashFiles().contains(QStringLiteral("second.bin")));
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("1 item moved to the Trash"));
    EXPECT_TRUE(IslandNoticeService::shared().notice()->subtitle.endsWith(QStringLiteral("1 item changed since the check and was left where it is")))
        << IslandNoticeService::shared().notice()->subtitle.toStdString();
}

TEST_F(DiskSpaceTrashTest, UndoPutsBackExactlyWhatThisMoveTook)
{
    enum class Way { notice, noticeAfterARename, undoManager, placeTaken, twoMovesUndoneTwice };
    struct Case {
        const char *name;
        Way way;
    };
    const Case cases[] = {
        {"Undo on the notice", Way::notice},
        {"Undo on the notice after a rename", Way::noticeAfterARename},
        {"the window's Undo", Way::undoManager},
        {"a place taken meanwhile", Way::placeTaken},
        {"two moves, the window's Undo twice", Way::twoMovesUndoneTwice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(at(QStringLiteral("media/Vol/Big"))).removeRecursively();
        QDir(volumeTrash()).removeRecursively();
        host.undo.removeAllActions();
        const QUrl a = bigFile(QStringLiteral("a.bin"));
        const QUrl b = bigFile(QStringLiteral("b.bin"));
        check();
        const Service::Summary summaryBefore = *state().summary;
        const qint64 rootBefore = state().result->root->size;
        service.setTrashBytes(std::nullopt);

        if (c.way == Way::twoMovesUndoneTwice) {
            move({a});
            QCoreApplication::processEvents(); // the turn's group closes
            move({b});
        } else {
            move({a, b});
        }
        QCoreApplication::processEvents();
        int renames = 0;
        switch (c.way) {
        case Way::notice:
            pressUndoOnTheNotice();
            break;
        case Way::noticeAfterARename:
            host.undo.registerStep(&UndoSentinel::shared(), [&renames] { ++renames; }, QStringLiteral("Rename"));
            pressUndoOnTheNotice();
            break;
        case Way::undoManager:
            host.undo.undo();
            break;
        case Way::placeTaken:
            tree.file(QStringLiteral("media/Vol/Big/b.bin"), "new");
            pressUndoOnTheNotice();
            break;
        case Way::twoMovesUndoneTwice:
            host.undo.undo();
            ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(b.toLocalFile()); }, 20000));
            QCoreApplication::processEvents();
            host.undo.undo();
            break;
        }
        const QString bBack = c.way == Way::placeTaken ? at(QStringLiteral("media/Vol/Big/b copy.bin")) : b.toLocalFile();
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(a.toLocalFile()) && QFileInfo::exists(bBack) && inTrashFiles().isEmpty()
                                          && service.trashBytes() == 0; },
                              20000));
        EXPECT_TRUE(inTrashInfo().isEmpty()) << "no way back is left behind";
        EXPECT_EQ(state().summary->trash, 0) << "both came back, so neither counts in the Trash";
        EXPECT_TRUE(state().result->root->checkInvariants());
        EXPECT_TRUE(node(a)) << "back at its place";
        if (c.way == Way::placeTaken) {
            EXPECT_FALSE(node(b)) << "it came back under another name: its node stays out";
            EXPECT_EQ(QFile(b.toLocalFile()).size(), 3) << "never over the new file";
        } else {
            EXPECT_TRUE(node(b));
            EXPECT_EQ(*state().summary, summaryBefore);
            EXPECT_EQ(state().result->root->size, rootBefore);
        }
        if (c.way == Way::noticeAfterARename) {
            EXPECT_EQ(renames, 0) << "the rename stays";
            EXPECT_EQ(host.undo.undoActionName(), QStringLiteral("Rename"));
            EXPECT_FALSE(host.undo.canRedo()) << "no redo of the move is registered";
        } else if (c.way != Way::twoMovesUndoneTwice) {
            ASSERT_TRUE(waitUntil([&] { return host.undo.canRedo(); }));
            EXPECT_EQ(host.undo.redoActionName(), QStringLiteral("Move to Trash"));
        }
    }
}

TEST_F(DiskSpaceTrashTest, AnUndoFromTheActivityHistoryGivesTheFiguresBackAndAsksForANewCheck)
{
    const QUrl a = bigFile(QStringLiteral("a.bin"));
    const QUrl b = bigFile(QStringLiteral("b.bin"));
    ActivityLog::clearEntries();
    check();
    const Service::Summary before = *state().summary;
    const qint64 bytes = node(a)->size + node(b)->size;
    move({a, b});
    ASSERT_EQ(state().summary->trash, before.trash + bytes);
    ASSERT_FALSE(ActivityLog::entries().isEmpty());

    // As after a restart: the page's own undo is gone, only the history's remains.
    const ActivityEntry entry = ActivityLog::entries().last();
    ASSERT_EQ(finish(ActivityActions::undo(entry)).count, 2);
    EXPECT_TRUE(QFileInfo::exists(a.toLocalFile()));
    ASSERT_TRUE(waitUntil([&] { return state().changedSinceCheck; }, 30000));
    EXPECT_EQ(state().summary->trash, before.trash);
    EXPECT_EQ(state().summary->scanned, before.scanned);
    EXPECT_EQ(service.trashBytes(), 0);
    EXPECT_EQ(FreeUpSpaceRules::refreshFor(state(), QDateTime::currentDateTimeUtc(), false), FreeUpSpaceRules::Refresh::check)
        << "the cards and the map get the items back from a new check";
    check();
    EXPECT_TRUE(node(a) && node(b));
    EXPECT_FALSE(state().changedSinceCheck);
}

TEST_F(DiskSpaceTrashTest, AMoveMadeElsewhereInTheAppAndItsUndoMoveTheFiguresToo)
{
    const QUrl a = bigFile(QStringLiteral("a.bin"));
    const QUrl loose = url(QStringLiteral("media/Vol/Big/loose.txt"));
    tree.file(QStringLiteral("media/Vol/Big/loose.txt"), QByteArray(300000, 'l'));
    check();
    const Service::Summary before = *state().summary;
    const qint64 bytes = node(a)->size;
    ASSERT_FALSE(node(loose)) << "too small for a node of its own: measured in the Trash";
    service.setTrashBytes(0);

    // As the folder views trash: straight through the file operations, with the window's undo.
    ASSERT_EQ(finish(FileOperations::moveToTrash({a, loose}, &host.undo, QStringLiteral("Move to Trash"))), 2);
    ASSERT_TRUE(waitUntil([&] { return state().summary->trash > before.trash + bytes; }, 30000));
    EXPECT_FALSE(node(a)) << "it left the tree";
    const qint64 looseBytes = state().summary->trash - before.trash - bytes;
    EXPECT_GE(looseBytes, 300000) << "the small file counts what it takes";
    EXPECT_EQ(state().summary->scanned, before.scanned);
    EXPECT_EQ(service.trashBytes(), 2000000 + 300000);

    host.undo.undo();
    ASSERT_TRUE(waitUntil([&] { return state().changedSinceCheck; }, 30000));
    EXPECT_EQ(state().summary->trash, before.trash);
    EXPECT_EQ(service.trashBytes(), 0);
    EXPECT_TRUE(QFileInfo::exists(a.toLocalFile()));
}

TEST_F(DiskSpaceTrashTest, DeletingForeverFromTheTrashGivesItsBytesToWhatIsAvailable)
{
    const QUrl a = bigFile(QStringLiteral("a.bin"));
    check();
    move({a});
    const Service::VolumeState moved = state();
    ASSERT_TRUE(moved.usage && moved.summary);
    const QUrl inTrash = platform::fileUrl(volumeTrash() + QStringLiteral("/files/a.bin"));
    ASSERT_TRUE(QFileInfo::exists(inTrash.toLocalFile()));
    const qint64 bytes = moved.summary->trash;
    ASSERT_GT(bytes, 0);

    EXPECT_TRUE(finish(FileOperations::deleteImmediately({inTrash})).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(inTrash.toLocalFile()));
    EXPECT_EQ(state().summary->trash, 0);
    EXPECT_EQ(state().summary->scanned, moved.summary->scanned - bytes);
    EXPECT_EQ(state().usage->available, moved.usage->available + std::min(bytes, moved.usage->userData));
    EXPECT_EQ(state().usage->available + state().usage->userData, moved.usage->available + moved.usage->userData)
        << "the freed space is available, not system data";
    EXPECT_EQ(service.trashBytes(), 0);
}

// Whether the move starts in the disk-space views, which know the folder's size from their
// check, or in an ordinary folder view, which measures it as it goes.
TEST_F(DiskSpaceTrashTest, AFoldersHistoryEntryGivesAllItHoldsNotItsOwnLength)
{
    for (const bool fromTheChecksViews : {true, false}) {
        SCOPED_TRACE(fromTheChecksViews ? "from the disk-space views" : "from a folder view");
        QDir(at(QStringLiteral("media/Vol/Big"))).removeRecursively();
        const QString wheel = tree.file(QStringLiteral("media/Vol/Big/pip/wheels/a.whl"), QByteArray(2500000, 'a'));
        tree.file(QStringLiteral("media/Vol/Big/pip/http/b"), QByteArray(700000, 'b'));
        // A second name of one file holds no more bytes.
        ASSERT_EQ(::link(QFile::encodeName(wheel).constData(), QFile::encodeName(at(QStringLiteral("media/Vol/Big/pip/same.whl"))).constData()), 0);
        const QUrl pip = url(QStringLiteral("media/Vol/Big/pip"));
        ActivityLog::clearEntries();
        if (fromTheChecksViews) {
            check();
            ASSERT_TRUE(node(pip));
        }
        // All it holds, as du counts lengths.
        const ProcessResult du = run(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("--apparent-size"), QStringLiteral("-B1"), pip.toLocalFile()});
        const qint64 whole = du.out.split('\t').first().toLongLong();
        ASSERT_GE(whole, 2500000 + 700000);
        ASSERT_LT(whole, 2 * 2500000);
        if (fromTheChecksViews)
            move({pip});
        else
            finish(FileOperations::moveToTrash({pip}, nullptr, QStringLiteral("Move to Trash")));
        const auto itemOf = [](const QUrl &url) -> std::optional<ActivityItem> {
            for (const ActivityEntry &entry : ActivityLog::entries()) {
                for (const ActivityItem &item : entry.items) {
                    if (item.from == url.toLocalFile())
                        return item;
                }
            }
            return std::nullopt;
        };
        ASSERT_TRUE(itemOf(pip));
        EXPECT_EQ(itemOf(pip)->size, whole);
        EXPECT_EQ(itemOf(pip)->folder, true);
    }
}

TEST_F(DiskSpaceTrashTest, AMoveDuringACheckIsLeftOutOfTheTreeItFinishesUnlessItWasUndone)
{
    for (const bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "undone before the check ends" : "moved during the check");
        QDir(at(QStringLiteral("media/Vol/Big"))).removeRecursively();
        QDir(volumeTrash()).removeRecursively();
        service.setTrashBytes(std::nullopt);
        const QUrl a = bigFile(QStringLiteral("a.bin"));
        tree.dir(QStringLiteral("media/Vol/Big/inner"));
        // Held once the items' folder has been read: its subfolder is next.
        auto reached = std::make_shared<std::atomic<bool>>(false);
        auto open = std::make_shared<std::atomic<bool>>(false);
        DiskScanner::setBeforeFolderHookForTesting([reached, open](const QString &path) {
            if (!path.endsWith(QStringLiteral("/Big/inner")))
                return;
            *reached = true;
            while (!*open)
                QThread::msleep(2);
        });
        const auto release = qScopeGuard([open] { *open = true; });
        service.refreshVolumes();
        service.setSelectedVolume(volume());
        service.scanSelectedVolume();
        ASSERT_TRUE(waitUntil([&] { return reached->load(); }, 60000));
        move({a});
        ASSERT_FALSE(QFileInfo::exists(a.toLocalFile()));
        if (undone) {
            pressUndoOnTheNotice();
            ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(a.toLocalFile()) && service.trashBytes() == 0; }, 20000));
        }
        *open = true;
        ASSERT_TRUE(waitUntil([&] { return !service.isChecking(volume()); }, 60000));
        DiskScanner::setBeforeFolderHookForTesting({});
        ASSERT_TRUE(state().summary);
        if (undone) {
            EXPECT_TRUE(node(a)) << "back at its place before the tree was finished";
            EXPECT_EQ(state().summary->trash, 0);
        } else {
            EXPECT_FALSE(node(a)) << "the finished tree lacks what went to the Trash";
            EXPECT_GE(state().summary->trash, 2000000) << "and the Trash holds its bytes";
        }
        EXPECT_TRUE(state().result->root->checkInvariants());
    }
}

TEST_F(DiskSpaceTrashTest, WithoutATrashAnItemIsDeletedOnlyAfterAYesAndLeavesWhatWasChecked)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        const QUrl a = bigFile(QStringLiteral("a.bin"));
        check();
        const qint64 scanned = state().summary->scanned;
        const qint64 bytes = node(a)->size;
        confirmDeletion = yes;
        TrashChooser::setFaultForTesting([path = a.toLocalFile()](const QString &asked) -> std::optional<platform::PosixError> {
            if (asked == path)
                return platform::PosixError::fromErrno(ENOTSUP);
            return std::nullopt;
        });
        move({a});
        EXPECT_EQ(QFileInfo::exists(a.toLocalFile()), !yes);
        EXPECT_EQ(state().summary->scanned, yes ? scanned - bytes : scanned);
        EXPECT_EQ(state().summary->trash, 0);
        EXPECT_FALSE(service.trashBytes()) << "nothing went to the Trash";
        EXPECT_FALSE(IslandNoticeService::shared().notice()) << "nothing was moved to the Trash";
        EXPECT_FALSE(host.undo.canUndo());
        TrashChooser::setFaultForTesting({});
    }
}

TEST_F(DiskSpaceTrashTest, AVolumeNeverCheckedStaysBlankAndItsUndoPutsTheItemsBack)
{
    const QUrl a = bigFile(QStringLiteral("a.bin"));
    service.refreshVolumes();
    service.setSelectedVolume(volume());
    move({a});
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(state(), Service::VolumeState::blank());
    pressUndoOnTheNotice();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(a.toLocalFile()); }, 20000));
    EXPECT_TRUE(waitUntil([&] { return inTrashFiles().isEmpty(); }, 20000));
}

} // namespace
} // namespace wf::test
