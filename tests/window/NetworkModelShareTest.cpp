// The Network page's model against a real smbd and gvfsd: a saved share listed, connected,
// opened and ejected; and a share whose server stopped answering, which holds up no window.
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/NetworkPageStatus.h"
#include "platform/DefaultsStore.h"
#include "platform/GvfsMounts.h"
#include "platform/Paths.h"
#include "platform/ShareMounter.h"
#include "platform/TimeSource.h"
#include "window/NetworkModel.h"

#include "support/MemorySecrets.h"
#include "support/SambaChild.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <signal.h>

using namespace wf;
using namespace wf::test;

namespace {

/// The child's side: GIO's own VFS, gvfsd on the private bus, the saved guest share, and a
/// model that finds nobody nearby (discovery is not what is tried here).
struct ShareWorld {
    // Empty once the constructor has run to its end. Otherwise it holds the reason to skip and
    // model is still null, so a test looks here before it touches the model.
    QString skipReason;
    std::optional<GvfsSession> session;
    platform::MemoryDefaultsStore defaults;
    MemorySecrets secrets;
    RemoteConnection saved;
    std::unique_ptr<NetworkModel> model;

    ShareWorld()
    {
        // GIO picks its VFS once per process, at first use, so the variable has to be gone before
        // the session or anything else reaches GIO.
        qunsetenv("GIO_USE_VFS");
        session.emplace();
        skipReason = session->skipReason;
        if (!skipReason.isEmpty())
            return;
        platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
        if (!gvfs || !waitUntil([&] { return gvfs->hasDaemon(); }, 20000)) {
            skipReason = QStringLiteral("GVfs is not seen on the bus");
            return;
        }
        // Set after the last early return, so the destructor undoes it exactly when skipReason is
        // empty.
        platform::DefaultsStore::setShared(&defaults);
        saved.scheme = RemoteScheme::smb;
        saved.host = QStringLiteral("127.0.0.1");
        saved.port = qEnvironmentVariableIntValue(kSambaPortVariable);
        saved.path = QStringLiteral("/public");
        ServerStore::shared().setConnections({saved});
        // Discovery alone is replaced; listing, mounting and ejecting keep their live hooks and
        // reach the real server.
        NetworkModel::Hooks hooks = NetworkModel::liveHooks();
        hooks.hosts = [] { return QList<NetworkHost>(); };
        hooks.startBrowsing = [] {};
        hooks.stopBrowsing = [] {};
        model = std::make_unique<NetworkModel>(NetworkModel::Source::live, hooks, platform::TimeSource::system());
    }
    // The model goes before the mounts and stores it works with. A skipped world changed none of
    // them, so nothing is undone. The shared defaults pointer is cleared here because defaults is
    // a member and dies right after this body.
    ~ShareWorld()
    {
        model.reset();
        if (skipReason.isEmpty()) {
            for (const platform::GvfsMounts::Mount &mount : platform::GvfsMounts::shared()->mounts())
                platform::ShareMounter::shared().unmount(mount).waitForFinished();
            ServerStore::shared().setConnections({});
            platform::DefaultsStore::setShared(nullptr);
        }
    }

    QString computerID() const { return QStringLiteral("127.0.0.1:") + QString::number(*saved.port); }
    std::optional<NetworkComputer> computer() const { return model->computerWithID(computerID()); }
    // Waits up to 60 s until the saved computer shows this many connected shares and the status
    // bar has caught up with the model; false on timeout or while the computer is not listed.
    bool refreshedTo(int connected)
    {
        return waitUntil([&] {
            const std::optional<NetworkComputer> c = computer();
            // Other network mounts of this machine count too: the status bar counts them all.
            return c && c->connectedCount() == connected && NetworkPageStatus::shared().connected() == model->mountedShareCount();
        }, 60000);
    }
};

QStringList shareNames(const NetworkComputer &computer)
{
    QStringList names;
    for (const NetworkShareEntry &share : computer.shares)
        names << share.name;
    return names;
}

// The result points into computer.shares, so it holds only while that computer lives unchanged;
// pass a variable, not a temporary. Null when no share has exactly this name, case included.
const NetworkShareEntry *shareNamed(const NetworkComputer &computer, const QString &name)
{
    const auto found = std::ranges::find(computer.shares, name, &NetworkShareEntry::name);
    return found == computer.shares.end() ? nullptr : &*found;
}

} // namespace

// The DISABLED_ prefix keeps the child out of an ordinary run, where the Samba port it reads from
// the environment would not be set.
TEST(NetworkModelShares, ASavedShareIsListedConnectedOpenedAndEjected)
{
    runChildBesideSamba(QStringLiteral("NetworkModelShares.DISABLED_SavedShareChild"));
}

TEST(NetworkModelShares, DISABLED_SavedShareChild)
{
    ShareWorld world;
    if (!world.skipReason.isEmpty())
        GTEST_SKIP() << world.skipReason.toStdString();
    NetworkModel &model = *world.model;
    finish(model.refresh());
    ASSERT_TRUE(world.computer()) << "the saved server's computer, with its port";
    NetworkComputer computer = *world.computer();
    EXPECT_TRUE(computer.isYours);
    EXPECT_EQ(computer.status, NetworkComputer::Status::idle());
    EXPECT_EQ(shareNames(computer), QStringList{"public"});

    model.loadShares(computer);
    // loadShares returns before the server has answered; the computer's ID leaves loading() when
    // the listing is over.
    ASSERT_TRUE(waitUntil([&] { return !model.loading().contains(world.computerID()); }, 60000));
    computer = *world.computer();
    // Sorted without regard to case: by plain character codes "Team Files" would come before
    // "public".
    EXPECT_EQ(shareNames(computer), (QStringList{"public", "team", "Team Files"}));

    AppState app(platform::fileUrl(QDir::homePath()));
    BrowserState *pane = app.activeBrowser();
    ASSERT_NE(pane, nullptr);
    model.openOrConnect(*shareNamed(computer, QStringLiteral("public")), computer, app);
    // Checked with no wait in between: the share has to be busy by the time openOrConnect returns.
    EXPECT_EQ(model.busy(), QSet<QString>{NetworkModel::busyKey(world.computerID(), QStringLiteral("public"))});
    ASSERT_TRUE(world.refreshedTo(1));
    computer = *world.computer();
    // Points into the copy just taken, so computer must not be assigned again before the eject
    // below has used it.
    const NetworkShareEntry *shown = shareNamed(computer, QStringLiteral("public"));
    ASSERT_TRUE(shown && shown->mountURL);
    EXPECT_EQ(computer.status, NetworkComputer::Status::connected(1));
    EXPECT_EQ(pane->currentURL(), *shown->mountURL) << "the active pane shows the share";
    EXPECT_TRUE(platform::isSameOrInside(shown->mountURL->toLocalFile(), world.session->root()));

    finish(model.eject(*shown, &app));
    ASSERT_TRUE(world.refreshedTo(0));
    EXPECT_EQ(pane->currentURL(), networkPageURL());
}

TEST(NetworkModelShares, AStoppedServerHoldsUpNoWindow)
{
    runChildBesideSamba(QStringLiteral("NetworkModelShares.DISABLED_StoppedServerChild"));
}

TEST(NetworkModelShares, DISABLED_StoppedServerChild)
{
    ShareWorld world;
    if (!world.skipReason.isEmpty())
        GTEST_SKIP() << world.skipReason.toStdString();
    NetworkModel &model = *world.model;
    AppState app(platform::fileUrl(QDir::homePath()));
    finish(model.refresh());
    ASSERT_TRUE(world.computer());
    model.openOrConnect(world.computer()->shares.first(), *world.computer(), app);
    ASSERT_TRUE(world.refreshedTo(1));

    const pid_t smbd = pid_t(qEnvironmentVariableIntValue(kSambaGroupVariable));
    // A missing variable reads as 0, and kill with 0 would stop this test's own process group.
    ASSERT_GT(smbd, 0);
    // A negative ID signals the whole group. Made before the stop, so a failed assertion also
    // wakes the server, and it runs before ShareWorld's destructor has to unmount the share.
    const auto continueSmbd = qScopeGuard([smbd] { ::kill(-smbd, SIGCONT); });
    platform::ShareMounter::shared().setLimitsForTesting(std::nullopt, std::chrono::seconds(5));
    const auto limits = qScopeGuard([] { platform::ShareMounter::shared().setLimitsForTesting(std::nullopt, std::nullopt); });
    ASSERT_EQ(::kill(-smbd, SIGSTOP), 0);

    // A 50 ms timer never waits a second while the share's server says nothing.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        // restart() returns the time since the last tick. The timer fires on this thread's event
        // loop, so a call blocking it for 3 s shows up as a gap of about 3000 ms.
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    ticking.start(50);

    bool refreshed = false;
    // The coroutine reads its captures through this lambda object, so the lambda is a named
    // variable that outlives the task.
    auto refreshing = [&]() -> QCoro::Task<> {
        co_await model.refresh();
        refreshed = true;
    };
    // A QCoro task starts at once and runs to its first suspension, so the refresh is already
    // under way when the calls below pile onto it.
    QCoro::Task<> refresh = refreshing();
    model.rebuild();
    model.clearProbed();
    model.probeComputers();
    // A copy, since computer() returns a temporary and the refresh may replace the model's list
    // meanwhile.
    const NetworkShareEntry mounted = world.computer()->shares.first();
    bool ejected = false;
    auto ejecting = [&]() -> QCoro::Task<> {
        co_await model.eject(mounted, &app);
        ejected = true;
    };
    QCoro::Task<> eject = ejecting();
    // Both have to end, with success or not, although the server stays stopped throughout.
    EXPECT_TRUE(waitUntil([&] { return refreshed && ejected; }, 120000));
    EXPECT_LT(longestGap, 1000) << "the GUI thread kept turning";
    ticking.stop();
}
