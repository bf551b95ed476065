// What the app's notifications and mount events do to live panes, on the real bus.

#include "PaneTestSupport.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "operations/TrashFolders.h"
#include "platform/NotificationCenter.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>

using namespace wf;
using namespace wf::test;

namespace {

// The centre is shared by the whole process, so a post reaches every pane that is alive, not just
// the one a test has in mind.
platform::NotificationCenter &bus()
{
    return platform::NotificationCenter::shared();
}

// Wraps a real QUrl. A QVariant holding the same path as a string is a different type to the
// handlers, and some rows rely on that.
QVariant urlObject(const QString &path)
{
    return QVariant::fromValue(QUrl::fromLocalFile(path));
}

} // namespace

// Two panes on sibling folders, so a test can tell a targeted reaction from a general one. They
// are built anew for each test, which lets tests compare their counters with plain numbers.
class PaneNotifications : public PaneTest
{
protected:
    RecordingPane photos{local(QStringLiteral("/data/photos"))};
    RecordingPane music{local(QStringLiteral("/data/music"))};
};

// An object that is a URL limits the reload to panes showing that folder. Anything else, including
// a path given as a string, counts as no limit.
TEST_F(PaneNotifications, AttributeChangesReloadThePanesTheyConcern)
{
    struct Case {
        const char *name;
        QVariant object;
        int photosReloads;
        int musicReloads;
    };
    const Case cases[] = {
        {"no object: every pane", QVariant(), 1, 1},
        {"the folder one pane shows", urlObject(QStringLiteral("/data/photos")), 1, 0},
        {"that folder written with a trailing slash", urlObject(QStringLiteral("/data/photos/")), 1, 0},
        {"a file in that folder", urlObject(QStringLiteral("/data/photos/a.jpg")), 0, 0},
        {"an object that is no URL: every pane", QVariant(QStringLiteral("/data/photos")), 1, 1},
    };
    for (const Case &c : cases) {
        // The panes are shared by all rows and their tokens keep growing, so each row compares
        // against its own starting value.
        const int photosBefore = photos.refreshToken();
        const int musicBefore = music.refreshToken();
        bus().post(QStringLiteral("Wrenfold.fileAttributesChanged"), c.object);
        EXPECT_EQ(photos.refreshToken(), photosBefore) << c.name << ": the work waits for the next turn";
        runQueuedCalls();
        EXPECT_EQ(photos.refreshToken() - photosBefore, c.photosReloads) << c.name;
        EXPECT_EQ(music.refreshToken() - musicBefore, c.musicReloads) << c.name;
    }
}

TEST_F(PaneNotifications, DefaultAppChangesReloadEveryPane)
{
    bus().post(QStringLiteral("Wrenfold.defaultAppChanged"));
    runQueuedCalls();
    EXPECT_EQ(photos.refreshToken(), 1);
    EXPECT_EQ(music.refreshToken(), 1);
    EXPECT_EQ(photos.count(QStringLiteral("performLoad")), 1);
}

// The music pane notes the edit too, although the file is not in its folder: edited paths are kept
// without looking at the location. Unlike attribute changes, a string object is ignored here.
TEST_F(PaneNotifications, TagEditsAreNotedByPathAndReloadNothing)
{
    bus().post(QStringLiteral("Wrenfold.fileTagsDidChange"), QVariant(QStringLiteral("/data/photos/a.jpg")));
    runQueuedCalls();
    EXPECT_TRUE(photos.editedTagPaths().isEmpty()) << "a path string is no URL";

    bus().post(QStringLiteral("Wrenfold.fileTagsDidChange"), urlObject(QStringLiteral("/data/photos/b.jpg")));
    runQueuedCalls();
    EXPECT_EQ(photos.editedTagPaths(), QSet<QString>{QStringLiteral("/data/photos/b.jpg")});
    EXPECT_EQ(music.editedTagPaths(), QSet<QString>{QStringLiteral("/data/photos/b.jpg")});
    EXPECT_TRUE(photos.calls.isEmpty());
}

TEST_F(PaneNotifications, TheFolderSizesSettingAddsExactlyOne)
{
    bus().post(QStringLiteral("Wrenfold.folderSizesSettingChanged"));
    runQueuedCalls();
    EXPECT_EQ(photos.folderSizesRevision(), 1);
    EXPECT_EQ(music.folderSizesRevision(), 1);
    EXPECT_TRUE(photos.calls.isEmpty()) << "no reload";
}

// Two conditions must hold: size is the first or second sort key, and the package lies directly in
// the shown folder. /data/photos/Album passes, /data/photos/Album/Inner is one level too deep.
TEST_F(PaneNotifications, ArrivingSizesResortOnlyPanesSortingByTheirSize)
{
    struct Case {
        const char *name;
        SortKey sort;
        std::optional<SortKey> then;
        QVariant object;
        int resorts;
    };
    const Case cases[] = {
        {"sorted by name", SortKey::name, std::nullopt, urlObject(QStringLiteral("/data/photos/Album")), 0},
        {"sorted by size", SortKey::size, std::nullopt, urlObject(QStringLiteral("/data/photos/Album")), 1},
        {"then-sorted by size", SortKey::kind, SortKey::size, urlObject(QStringLiteral("/data/photos/Album")), 1},
        {"a package deeper down", SortKey::size, std::nullopt, urlObject(QStringLiteral("/data/photos/Album/Inner")), 0},
        {"a package elsewhere", SortKey::size, std::nullopt, urlObject(QStringLiteral("/data/music/Album")), 0},
        {"no object", SortKey::size, std::nullopt, QVariant(), 0},
    };
    for (const Case &c : cases) {
        // The same pane serves each row, so calls from the row before would be added to the count.
        photos.calls.clear();
        photos.setSortKey(c.sort);
        // Also removes the second key left by an earlier row when this one has none.
        photos.setSecondarySortKey(c.then);
        bus().post(QStringLiteral("wrenfoldPackageSizeResolved"), c.object);
        runQueuedCalls();
        EXPECT_EQ(photos.count(QStringLiteral("scheduleSizesResort")), c.resorts) << c.name;
    }
}

TEST_F(PaneNotifications, MountsReloadPanesOnTheTrashAndOnVolumes)
{
    TempTree tree;
    const QString media = tree.dir(QStringLiteral("media/anna"));
    // Makes the temporary folder count as a place for volumes, so no real medium is needed.
    setMediaRoots(QStringList{media});
    const QString mountInfo = tree.file(QStringLiteral("mountinfo"),
                                        "28 1 254:0 / / rw - ext4 /dev/vda rw\n");
    MountTable table(mountInfo);
    MountTable::setShared(&table);
    // Built while the file lists only the root. That is the state the first rescan is compared
    // with.
    MountWatcher watcher(mountInfo);

    RecordingPane trash(homeTrashURL());
    // Stands inside the volume, not at its top, so panes deeper down have to react as well.
    RecordingPane volume(local(media + QStringLiteral("/Backup/2024")));
    RecordingPane home(local(QDir::homePath()));
    auto reloads = [](const RecordingPane &pane) { return pane.count(QStringLiteral("performLoad")); };

    // Rewriting the file plays the part of mounting Backup; the rescan is called directly instead
    // of waiting for the system.
    tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                           "50 28 8:17 / " + media.toUtf8() + "/Backup rw - exfat /dev/sdb1 rw\n");
    watcher.rescan();
    runQueuedCalls();
    EXPECT_EQ(reloads(trash), 1) << "mount";
    EXPECT_EQ(reloads(volume), 1) << "mount";
    EXPECT_EQ(reloads(home), 0) << "mount";

    tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n");
    watcher.rescan();
    runQueuedCalls();
    // The counters run on from the mount, so 2 means one reload for each event.
    EXPECT_EQ(reloads(trash), 2) << "unmount";
    EXPECT_EQ(reloads(volume), 2) << "unmount";
    EXPECT_EQ(reloads(home), 0) << "unmount";

    // Both settings are global. The table is a local object, so the shared pointer must be taken
    // back before it goes out of scope.
    MountTable::setShared(nullptr);
    setMediaRoots(std::nullopt);
}

TEST_F(PaneNotifications, APaneFreedBeforeItsHandlerRunsIsLeftAlone)
{
    auto doomed = std::make_unique<RecordingPane>(local(QStringLiteral("/data/photos")));
    int doomedLoads = 0;
    doomed->onPerformLoad = [&](RecordingPane &) { ++doomedLoads; };
    // Counted while the doomed pane is still subscribed, so the difference at the end is what it
    // gave up.
    const int observers = bus().observerCount();

    bus().post(QStringLiteral("Wrenfold.fileAttributesChanged"));
    bus().post(QStringLiteral("Wrenfold.folderSizesSettingChanged"));
    bus().post(QLatin1String(MountWatcher::kDidMount), urlObject(QStringLiteral("/media/x")));
    // Freed between the posts and the queued work, which is the moment when a handler could still
    // hold its address.
    doomed.reset();
    runQueuedCalls();
    EXPECT_EQ(doomedLoads, 0);
    // Three notifications were posted, but the mount event does not concern /data/photos, so the
    // token rises only once.
    EXPECT_EQ(photos.refreshToken(), 1) << "the other panes still react";
    EXPECT_EQ(photos.folderSizesRevision(), 1);
    EXPECT_EQ(bus().observerCount(), observers - 7) << "the freed pane's seven observers are gone";
}

TEST_F(PaneNotifications, TheRegistryHoldsLivePanesWeakly)
{
    QList<BrowserState *> before = BrowserState::allPanes();
    EXPECT_TRUE(before.contains(&photos));
    {
        RecordingPane transient(local(QStringLiteral("/x")));
        EXPECT_EQ(BrowserState::allPanes().size(), before.size() + 1);
        // A new pane is added at the end of the registry.
        EXPECT_EQ(BrowserState::allPanes().last(), &transient);
    }
    // Leaving the block destroyed the pane, and the list is back to the same panes in the same
    // order.
    EXPECT_EQ(BrowserState::allPanes(), before);
}
