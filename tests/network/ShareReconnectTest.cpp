// Shares that windows showed coming back after sleep or a network change, against a scripted
// mount that counts its calls and a manual clock for the waits between attempts.
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/InFlightMounts.h"
#include "network/ServerAutoMount.h"
#include "network/ShareReconnect.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "remote/RemoteError.h"

#include "support/QtPrinters.h"
#include "support/ScriptedShareMounts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

// Fixture that makes a text file in the temp tree the mount table and points the shared objects at
// its own members. A test mounts or unmounts a share by rewriting rows, then calls willSleep() and
// didWake() and moves the clock. The shared objects outlive a test, so TearDown() has to take back
// what SetUp() hands them before the members go.
class ShareReconnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&m_defaults);
        share = m_tree.dir(QStringLiteral("mnt/share"));
        other = m_tree.dir(QStringLiteral("mnt/other"));
        gvfsShare = m_tree.dir(QStringLiteral("gvfs/smb-share:server=nas,share=share"));
        m_mountInfo = m_tree.file(QStringLiteral("mountinfo"));
        // Runs before the table is built, so the table's file already has its rows and mountRows()
        // meets a null m_table.
        mountRows({shareRow()});
        m_table = std::make_unique<MountTable>(m_mountInfo);
        MountTable::setShared(m_table.get());
        // A finished future with an empty optional: each server is without a stored password, and
        // nothing waits for the answer.
        ServerAutoMount::shared().setPasswordSourceForTesting(
            [](const QString &) { return QtFuture::makeReadyFuture(std::optional<QString>()); });
        ShareReconnect &reconnect = ShareReconnect::shared();
        reconnect.setTimeSource(clock);
        // The hooks play a window's panes with the list `locations`. They capture this, so
        // TearDown() clears them once no reconnect runs.
        reconnect.setPaneHooks({
            .openLocations = [this] { return locations; },
            .movePanes =
                [this](const QString &from, const QString &to) {
                    // The added slash keeps a sibling such as mnt/share2 out when from is
                    // mnt/share. What follows the old folder is kept: for mnt/share/a/b, mid()
                    // leaves /a/b, which goes behind the new folder. The old path is noted before
                    // it is overwritten.
                    for (QString &location : locations) {
                        if (location == from || location.startsWith(from + u'/')) {
                            moves << location;
                            location = to + location.mid(from.size());
                        }
                    }
                },
            .reloadPanes =
                [this](const QStringList &mountPoints) {
                    for (const QString &location : std::as_const(locations)) {
                        if (std::ranges::any_of(mountPoints, [&](const QString &m) { return location == m || location.startsWith(m + u'/'); }))
                            reloads << location;
                    }
                },
        });
        ServerStore::shared().setConnections({nas()});
    }

    void TearDown() override
    {
        ShareReconnect &reconnect = ShareReconnect::shared();
        reconnect.willSleep(); // stops what runs
        // The call above may have remembered a share for these panes. With none left, the second
        // call leaves an empty list, so nothing pending passes to the next test.
        locations.clear();
        reconnect.willSleep();
        // Longer than the longest gap between attempts, 45 s from 47 s to 92 s, so a wait that
        // still runs comes to its end.
        clock->advanceBy(60s);
        EXPECT_TRUE(waitUntil([&] { return !reconnect.isReconnecting(); }));
        reconnect.setPaneHooks({});
        reconnect.setTimeSource(nullptr);
        ServerAutoMount::shared().setPasswordSourceForTesting({});
        ServerStore::shared().setConnections({});
        MountTable::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    static RemoteConnection nas()
    {
        RemoteConnection server;
        server.scheme = RemoteScheme::smb;
        server.host = QStringLiteral("nas");
        server.path = QStringLiteral("/share");
        return server;
    }

    // The fifth field is the mount point; the two after the lone dash are file system type and
    // source. The source //nas/share is what pending() reports along with the folder.
    QByteArray shareRow() const { return "50 28 0:50 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"; }
    QByteArray otherRow() const { return "51 28 0:51 / " + other.toUtf8() + " rw - cifs //nas/other rw\n"; }
    // The host is in capitals here while the share was remembered as //nas/share; the tests that
    // mount this row expect the panes to follow nonetheless.
    QByteArray gvfsRow() const { return "52 28 0:52 / " + gvfsShare.toUtf8() + " rw - cifs //NAS/share rw\n"; }

    // Replaces the whole table, so an empty list unmounts the shares and leaves just the root file
    // system. Without invalidate() a lookup could still answer from the old text.
    void mountRows(const QList<QByteArray> &rows)
    {
        QByteArray text = "28 1 254:0 / / rw - ext4 /dev/vda rw\n";
        for (const QByteArray &row : rows)
            text += row;
        m_tree.file(QStringLiteral("mountinfo"), text);
        if (m_table)
            m_table->invalidate();
    }

    /// Waits until the scripted mount has had `count` calls.
    static bool calledTimes(const ScriptedShareMounts &gvfs, int count)
    {
        return waitUntil([&] { return gvfs.calls.size() == count; });
    }

    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    TempTree m_tree;
    QString share;
    QString other;
    QString gvfsShare;
    QStringList locations;
    QStringList moves;
    QStringList reloads;

private:
    platform::MemoryDefaultsStore m_defaults;
    QString m_mountInfo;
    std::unique_ptr<MountTable> m_table;
};

} // namespace

TEST_F(ShareReconnectTest, NoPaneOnAShareLeavesNothingToDoAtWake)
{
    ScriptedShareMounts gvfs;
    locations = {m_tree.dir(QStringLiteral("home"))};
    ShareReconnect::shared().willSleep();
    EXPECT_TRUE(ShareReconnect::shared().pending().empty());
    mountRows({});
    ShareReconnect::shared().didWake();
    EXPECT_FALSE(ShareReconnect::shared().isReconnecting());
    // Past 92 s, the time of the last attempt, so a wait started by mistake would have shown
    // itself as a call.
    clock->advanceBy(100s);
    EXPECT_TRUE(gvfs.calls.isEmpty());
    EXPECT_TRUE(reloads.isEmpty());
}

TEST_F(ShareReconnectTest, AShareStillMountedAtWakeReloadsItsPanesAtOnce)
{
    ScriptedShareMounts gvfs;
    locations = {share + QStringLiteral("/a"), other};
    ShareReconnect::shared().willSleep();
    EXPECT_EQ(ShareReconnect::shared().pending(), (std::vector<MountTable::Share>{{share, QStringLiteral("//nas/share")}}))
        << "only the share a pane shows; the other folder is no share";
    // The clock is not moved in this test: the reload has to come within didWake() itself, without
    // the 1 s wait that precedes a mount.
    ShareReconnect::shared().didWake();
    EXPECT_EQ(reloads, QStringList{share + QStringLiteral("/a")});
    EXPECT_TRUE(gvfs.calls.isEmpty());
    EXPECT_FALSE(ShareReconnect::shared().isReconnecting());
}

TEST_F(ShareReconnectTest, AShareBackAtAnotherFolderTakesItsPanesAlong)
{
    ScriptedShareMounts gvfs;
    gvfs.answer = [this](const QUrl &) {
        mountRows({gvfsRow()});
        return InFlightMounts::Mounted(platform::fileUrl(gvfsShare));
    };
    const QString pane = share + QStringLiteral("/a/b");
    locations = {pane};
    ShareReconnect::shared().willSleep();
    mountRows({});
    ShareReconnect::shared().didWake();
    clock->advanceBy(1s);
    ASSERT_TRUE(calledTimes(gvfs, 1));
    EXPECT_EQ(gvfs.calls.first().url, QStringLiteral("smb://nas/share"));
    ASSERT_TRUE(waitUntil([&] { return !ShareReconnect::shared().isReconnecting(); }));
    EXPECT_EQ(locations, QStringList{gvfsShare + QStringLiteral("/a/b")}) << "the same place below the new folder";
    EXPECT_EQ(moves, QStringList{pane});
    EXPECT_TRUE(reloads.isEmpty()) << "the moved pane loads at its move; nothing is left on the old folder";
    clock->advanceBy(100s);
    EXPECT_EQ(gvfs.calls.size(), 1) << "found mounted at the next pass";
}

TEST_F(ShareReconnectTest, ASavedServerOfAFolderInsideTheShareBringsBackTheWholeShare)
{
    ScriptedShareMounts gvfs;
    gvfs.answer = [this](const QUrl &) {
        mountRows({gvfsRow()});
        return InFlightMounts::Mounted(platform::fileUrl(gvfsShare));
    };
    RemoteConnection photos = nas();
    // Deeper than the share and in another case than //nas/share, yet the server has to be found
    // for it. The mount is then asked for with the server's own path, spelled as saved.
    photos.path = QStringLiteral("/Share/photos/2024");
    ServerStore::shared().setConnections({photos});
    const QString pane = share + QStringLiteral("/a/b");
    locations = {pane};
    ShareReconnect::shared().willSleep();
    mountRows({});
    ShareReconnect::shared().didWake();
    clock->advanceBy(1s);
    ASSERT_TRUE(calledTimes(gvfs, 1));
    EXPECT_EQ(gvfs.calls.first().url, QStringLiteral("smb://nas/Share/photos/2024"));
    ASSERT_TRUE(waitUntil([&] { return !ShareReconnect::shared().isReconnecting(); }));
    // The mount answers the server's own folder; the panes follow the share's.
    EXPECT_EQ(locations, QStringList{gvfsShare + QStringLiteral("/a/b")});
}

TEST_F(ShareReconnectTest, AShareWithNoSavedServerIsMountedWithoutCredentialsOnce)
{
    ScriptedShareMounts gvfs;
    // Keeps the mount running until release(), which gives the test time to look into the table of
    // running mounts and to start a second one.
    gvfs.hold = true;
    gvfs.answer = [this](const QUrl &) {
        mountRows({shareRow()});
        return InFlightMounts::Mounted(platform::fileUrl(share));
    };
    ServerStore::shared().setConnections({});
    locations = {share + QStringLiteral("/a")};

    // Nothing else mounts it: a mount with neither user nor password.
    ShareReconnect::shared().willSleep();
    mountRows({});
    ShareReconnect::shared().didWake();
    clock->advanceBy(1s);
    ASSERT_TRUE(calledTimes(gvfs, 1));
    EXPECT_EQ(gvfs.calls.first().url, QStringLiteral("smb://nas/share"));
    EXPECT_EQ(gvfs.calls.first().user, std::nullopt);
    EXPECT_EQ(gvfs.calls.first().password, std::nullopt);
    EXPECT_TRUE(InFlightMounts::shared().isMounting(nas().mountTaskKey())) << "in the table of running mounts";
    gvfs.release();
    ASSERT_TRUE(waitUntil([&] { return !ShareReconnect::shared().isReconnecting(); }));
    EXPECT_EQ(reloads, QStringList{share + QStringLiteral("/a")});
    EXPECT_TRUE(moves.isEmpty()) << "back at its folder";

    // A connect of the share while that mount runs joins it.
    reloads.clear();
    ShareReconnect::shared().willSleep();
    mountRows({});
    ShareReconnect::shared().didWake();
    clock->advanceBy(1s);
    ASSERT_TRUE(calledTimes(gvfs, 2));
    RemoteConnection typed = nas();
    // The user is set before the key is taken, and the call must still join the mount that runs
    // without a user. The password pw starts no mount of its own, as the count stays at 2.
    typed.user = QStringLiteral("anna");
    QFuture<InFlightMounts::Mounted> connecting =
        InFlightMounts::shared().mount(typed.mountTaskKey(), QUrl(*typed.mountURLString()), typed, typed.user, QStringLiteral("pw"));
    gvfs.release();
    ASSERT_TRUE(waitUntil([&] { return !ShareReconnect::shared().isReconnecting() && connecting.isFinished(); }));
    EXPECT_EQ(gvfs.calls.size(), 2) << "one mount for both";
    ASSERT_EQ(connecting.resultCount(), 1);
    EXPECT_EQ(connecting.result(), InFlightMounts::Mounted(platform::fileUrl(share)));
    EXPECT_EQ(reloads, QStringList{share + QStringLiteral("/a")});
}

TEST_F(ShareReconnectTest, AServerThatStaysAwayIsTriedSixTimesThenItsPanesReload)
{
    ScriptedShareMounts gvfs;
    gvfs.answer = [](const QUrl &) { return InFlightMounts::Mounted(std::unexpected(RemoteError::mountFailed(61))); };
    locations = {share};
    ShareReconnect::shared().willSleep();
    mountRows({});
    ShareReconnect::shared().didWake();
    int attempts = 0;
    // Times since the clock's start, which is also the wake. The gaps grow: 1, 3, 6, 12, 25 and 45
    // s, so the third attempt comes at 1 + 3 + 6 = 10 s.
    for (const std::chrono::seconds at : {1s, 4s, 10s, 22s, 47s, 92s}) {
        SCOPED_TRACE(at.count());
        // One nanosecond early the count must still be that of the attempts before; at the full
        // second the next one follows. This pins each wait from both sides.
        clock->advanceTo(at - 1ns);
        EXPECT_EQ(gvfs.calls.size(), attempts);
        clock->advanceTo(at);
        ASSERT_TRUE(calledTimes(gvfs, ++attempts));
    }
    ASSERT_TRUE(waitUntil([&] { return !ShareReconnect::shared().isReconnecting(); }));
    EXPECT_EQ(reloads, QStringList{share});
    clock->advanceBy(100s);
    EXPECT_EQ(gvfs.calls.size(), 6);
}

TEST_F(ShareReconnectTest, ASleepDuringAReconnectStopsItWithoutAReload)
{
    ScriptedShareMounts gvfs;
    gvfs.answer = [](const QUrl &) { return InFlightMounts::Mounted(std::unexpected(RemoteError::mountFailed(61))); };
    locations = {share};
    ShareReconnect::shared().willSleep();
    mountRows({otherRow()});
    ShareReconnect::shared().didWake();
    // The first attempt fails and the reconnect goes into its wait for the 4 s mark, where the
    // next sleep finds it.
    clock->advanceTo(1s);
    ASSERT_TRUE(calledTimes(gvfs, 1));

    // Asleep again, now with a pane on the other share, which is what is mounted then.
    locations = {other + QStringLiteral("/x")};
    ShareReconnect::shared().willSleep();
    EXPECT_EQ(ShareReconnect::shared().pending(), (std::vector<MountTable::Share>{{other, QStringLiteral("//nas/other")}}));
    // It ends at once, in its wait, without the clock moving on.
    ASSERT_TRUE(waitUntil([&] { return !ShareReconnect::shared().isReconnecting(); }));
    // The timer of the wait has to be gone from the clock, not merely ignored when it fires.
    EXPECT_EQ(clock->activeTimerCount(), 0);
    clock->advanceTo(100s);
    EXPECT_EQ(gvfs.calls.size(), 1) << "the old reconnect stopped at its wait";
    EXPECT_TRUE(reloads.isEmpty());

    ShareReconnect::shared().didWake();
    EXPECT_EQ(reloads, QStringList{other + QStringLiteral("/x")}) << "the new list, mounted still";
}

TEST_F(ShareReconnectTest, AnNfsMountIsNeverRemembered)
{
    const QString exported = m_tree.dir(QStringLiteral("mnt/export"));
    // The source server:/export is a form for which remountURL() gives nothing, so there would be
    // no URL to mount it by after a wake.
    mountRows({"53 28 0:53 / " + exported.toUtf8() + " rw - nfs4 server:/export rw\n"});
    locations = {exported};
    ShareReconnect::shared().willSleep();
    EXPECT_TRUE(ShareReconnect::shared().pending().empty());
}

TEST_F(ShareReconnectTest, ALaunchMountStillRunningIsJoinedByTheReconnect)
{
    ScriptedShareMounts gvfs;
    gvfs.hold = true;
    RemoteConnection server = nas();
    server.mountOnLaunch = true;
    ServerStore::shared().setConnections({server});
    locations = {share};
    ShareReconnect::shared().willSleep();
    mountRows({});
    ServerAutoMount::shared().mountSavedServersAtLaunch();
    ASSERT_TRUE(calledTimes(gvfs, 1));
    ShareReconnect::shared().didWake();
    // The reconnect's first attempt falls due while the launch mount is held. Both use the same
    // key, so it joins and the scripted mount gets no second call.
    clock->advanceTo(1s);
    EXPECT_TRUE(InFlightMounts::shared().isMounting(nas().mountTaskKey()));
    // Set while the call is already held, so the scripted mount has to ask for its answer at
    // release().
    gvfs.answer = [this](const QUrl &) {
        mountRows({shareRow()});
        return InFlightMounts::Mounted(platform::fileUrl(share));
    };
    gvfs.release();
    ASSERT_TRUE(waitUntil([&] { return !ShareReconnect::shared().isReconnecting(); }));
    EXPECT_EQ(gvfs.calls.size(), 1);
    EXPECT_EQ(reloads, QStringList{share}) << "both answered: the reconnect finished with its reload";
}

TEST_F(ShareReconnectTest, RemountURLsComeFromTheTablesSpellings)
{
    // A source with two leading slashes gets the smb scheme; a full URL stays as it is. NFS
    // exports and local devices give no URL.
    EXPECT_EQ(ShareReconnect::remountURL(QStringLiteral("//nas/share")), QUrl(QStringLiteral("smb://nas/share")));
    EXPECT_EQ(ShareReconnect::remountURL(QStringLiteral("https://cloud.example/dav")), QUrl(QStringLiteral("https://cloud.example/dav")));
    EXPECT_EQ(ShareReconnect::remountURL(QStringLiteral("server:/export")), std::nullopt);
    EXPECT_EQ(ShareReconnect::remountURL(QStringLiteral("/dev/sda1")), std::nullopt);
}
