// Mounting, testing and ejecting SMB shares for real: smbd on loopback and gvfsd on a private
// session bus, in a child process whose GIO talks to that gvfsd.
#include "inspect/widgets/PropertiesWhereRow.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "model/locations/ServerStore.h"
#include "network/ServerAutoMount.h"
#include "network/ShareReconnect.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"
#include "network/InFlightMounts.h"
#include "network/MountWatcher.h"
#include "network/ShareMounting.h"
#include "operations/ChunkedCopier.h"
#include "operations/FileOperations.h"
#include "operations/ShareCopier.h"
#include "platform/Beep.h"
#include "platform/GvfsMounts.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "platform/ShareMounter.h"
#include "remote/RemoteFailure.h"
#include "sidebar/StartPageRules.h"

#include "support/ChildTest.h"
#include "support/GvfsSession.h"
#include "support/PrivateBus.h"
#include "support/QtPrinters.h"
#include "support/SambaChild.h"
#include "support/SambaServer.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <signal.h>

using namespace wf;

namespace {

// These names carry the server's details from the parent test to its child through the
// environment. The port goes into share URLs, the group is what kill signals, the user signs in to
// /team, and the configuration path leads to the folders smbd serves from disk.
constexpr const char *kPortVariable = test::kSambaPortVariable;
constexpr const char *kGroupVariable = test::kSambaGroupVariable;
constexpr const char *kUserVariable = test::kSambaUserVariable;
constexpr const char *kConfigVariable = test::kSambaConfigVariable;

// Runs a child test of this program on a private session bus, beside a running smbd.
void runBesideSamba(const QString &child)
{
    // The child is a DISABLED_ test, which an ordinary run of the program passes over, so its body
    // runs when a parent starts it by its full name. "MountsChild", for example, becomes
    // "ShareMounting.DISABLED_MountsChild"; renaming a child therefore means changing the string
    // in its parent too.
    test::runChildBesideSamba(QStringLiteral("ShareMounting.DISABLED_") + child);
}

// Describes a share of the smbd on loopback. The path holds the share's name first and perhaps a
// folder inside it, as in "/public" or "/PUBLIC/Sub Folder". Without a user the connection names
// nobody, which is how the guest share is reached.
RemoteConnection smbShare(const QString &host, const QString &path, std::optional<QString> user = std::nullopt)
{
    RemoteConnection connection;
    connection.scheme = RemoteScheme::smb;
    connection.host = host;
    // An unset or non-numeric variable reads as 0, and the connection then keeps the port it was
    // constructed with. WithoutGvfsChild builds its share with no smbd started for it.
    if (const int port = qEnvironmentVariableIntValue(kPortVariable); port > 0)
        connection.port = port;
    connection.path = path;
    connection.user = std::move(user);
    return connection;
}

// Waits for the future while the event loop keeps turning, up to timeoutMs. A timeout records a
// failure but does not end the test, and the caller gets a default-constructed T, so T must have a
// default constructor. The recorded "no answer", not the returned value, is what tells of a
// timeout.
template <typename T>
T resultOf(QFuture<T> future, int timeoutMs = 120000)
{
    EXPECT_TRUE(test::waitUntil([&] { return future.isFinished(); }, timeoutMs)) << "no answer";
    // result() would block on a future that has no result yet, and a cancelled future finishes
    // without one. Asking resultCount() first covers both.
    return future.resultCount() > 0 ? future.result() : T{};
}

// The child's side: GIO's own VFS (the test runner chose the local one), gvfsd on the bus.
class ShareChild
{
public:
    // Empty when the session can be used. Each child test checks it before anything else and skips
    // when it is set, because gvfs may then be null.
    QString skipReason;

    ShareChild()
    {
        // GIO chooses its default VFS once per process and keeps it. The runner sets this variable
        // to "local", which WithoutGvfsChild asserts, so once GIO has chosen, removing it would
        // change nothing.
        qunsetenv("GIO_USE_VFS"); // before anything asks GIO for its VFS
        // The session is an optional so that it can be built here, after the variable is gone. A
        // plain member would be constructed before this body runs.
        m_session.emplace();
        skipReason = m_session->skipReason;
        if (!skipReason.isEmpty())
            return;
        // The tracker has to notice the daemon on the bus, which can take a while after the
        // session starts. Having no tracker, or no daemon within 20 seconds, makes the case skip
        // rather than fail.
        gvfs = platform::GvfsMounts::shared();
        if (!gvfs || !test::waitUntil([&] { return gvfs->hasDaemon(); }, 20000))
            skipReason = QStringLiteral("GVfs is not seen on the bus");
    }
    // ShareMounter is shared by the whole process. EjectChild sets a made-up unmount failure and
    // clears it itself, but an ASSERT that returns in between would jump over that line; this
    // clears it on such a way out too.
    ~ShareChild() { platform::ShareMounter::shared().setUnmountFailureForTesting(std::nullopt); }

    test::GvfsSession &session() { return *m_session; }
    static int port() { return qEnvironmentVariableIntValue(kPortVariable); }
    static QString user() { return qEnvironmentVariable(kUserVariable); }
    static QString host() { return QStringLiteral("127.0.0.1"); }

    /// The share's mount, through the in-flight table as a connect makes it.
    static InFlightMounts::Mounted connect(const RemoteConnection &share, const std::optional<QString> &user = std::nullopt,
                                           const std::optional<QString> &password = std::nullopt)
    {
        // mountTaskKey() is what lets simultaneous connects to one share meet in the in-flight
        // table. The share must be one that has a mount URL, since the optional is dereferenced
        // here. User and password travel beside the share, so a case can name a user in the share
        // and choose freely what to sign in with.
        return resultOf(InFlightMounts::shared().mount(share.mountTaskKey(), QUrl(*share.mountURLString()), share, user, password));
    }

    /// `gio mount -l`'s lines that name a share of this smbd.
    QStringList listedShares()
    {
        // gio runs as a process of its own and asks the same gvfsd, so this view depends on
        // neither the mount table nor the tracker, and the cases use it to cross-check both.
        const test::ProcessResult listed = m_session->gio({QStringLiteral("mount"), QStringLiteral("-l")});
        QStringList lines;
        for (const QByteArray &line : listed.out.split('\n')) {
            // Both spellings of the host that the cases use count as a match. The result is lines,
            // not mounts, and one mount may fill several; callers therefore test for emptiness or
            // compare with an earlier count.
            if (line.contains("smb-share") || line.contains("127.0.0.1") || line.contains("localhost"))
                lines << QString::fromUtf8(line.trimmed());
        }
        return lines;
    }

    /// Unmounts every share of the session, so that the next case starts with none.
    void unmountAll()
    {
        // Each unmount is waited for before the next one starts, and its answer is dropped. What
        // counts is the check below that the tracker's list has become empty.
        for (const platform::GvfsMounts::Mount &mount : gvfs->mounts())
            resultOf(platform::ShareMounter::shared().unmount(mount), 60000);
        EXPECT_TRUE(test::waitUntil([&] { return gvfs->mounts().isEmpty(); }, 30000));
        // The table may still hold rows read before the unmounts. Dropping them after the tracker
        // is empty keeps the next existingMount() from answering with a folder that is gone.
        MountTable::shared().invalidate();
    }

    // Not owned: it points at the process-wide tracker. It stays null when the session could not
    // be set up.
    platform::GvfsMounts *gvfs = nullptr;

private:
    std::optional<test::GvfsSession> m_session;
};

// Reads a whole file for a comparison. A file that cannot be opened gives a marker text instead of
// an empty array, so a failed open shows up as such in the message and is not taken for an empty
// file.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A running total for the whole process. Cases note it first and compare the difference, or check
// that it has not moved.
int mountCalls()
{
    return platform::ShareMounter::shared().counts().mountCalls;
}

} // namespace

// ---- Mounting ---------------------------------------------------------------------------------

TEST(ShareMounting, MountsGuestAndPasswordSharesAndNamesWhatFails)
{
    runBesideSamba(QStringLiteral("MountsChild"));
}

TEST(ShareMounting, DISABLED_MountsChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();

    // A guest share: a folder inside this session's GVfs root, whose files read back.
    const InFlightMounts::Mounted guest = ShareChild::connect(smbShare(ShareChild::host(), QStringLiteral("/public")));
    ASSERT_TRUE(guest) << guest.error().description().toStdString();
    const QString folder = guest->toLocalFile();
    // The folder must lie under the root of this session's own GVfs. That shows the private gvfsd
    // made the mount, not one belonging to the desktop the tests run on.
    EXPECT_TRUE(platform::isSameOrInside(folder, child.session().root())) << folder.toStdString();
    QFile file(folder + QStringLiteral("/a.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "one\n");
    file.close(); // an open file keeps the share busy, and an unmount is refused
    EXPECT_FALSE(child.listedShares().isEmpty()) << "other GVfs programs see it";
    // The connect can finish before the mount table lists the new mount, so the row is polled for
    // instead of being read once.
    EXPECT_TRUE(test::waitUntil([&] {
        const std::vector<MountEntry> entries = MountTable::shared().networkEntries();
        return std::any_of(entries.begin(), entries.end(), [&](const MountEntry &e) { return e.mountPoint == folder; });
    }, 30000)) << "the mount table has its row";

    // The password share: a wrong password is asked for twice, the second question aborted.
    const RemoteConnection team = smbShare(ShareChild::host(), QStringLiteral("/team"), ShareChild::user());
    const platform::ShareMounter::Counts before = platform::ShareMounter::shared().counts();
    const InFlightMounts::Mounted refused = ShareChild::connect(team, ShareChild::user(), QStringLiteral("not-the-password"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), RemoteError::mountFailed(80)) << refused.error().debugDescription().toStdString();
    const platform::ShareMounter::Counts after = platform::ShareMounter::shared().counts();
    // The counters add up over the process, hence the differences. Two questions less one abort
    // leaves one answer given: the wrong password is sent to the server once, and a repeated
    // question is taken as its refusal.
    EXPECT_EQ(after.passwordQuestions - before.passwordQuestions, 2);
    EXPECT_EQ(after.aborted - before.aborted, 1);
    // The same share and key as the refused connect, now with the right password. The refusal must
    // leave nothing in the in-flight table that would answer this one.
    const InFlightMounts::Mounted signedIn = ShareChild::connect(team, ShareChild::user(), test::SambaServer::password());
    ASSERT_TRUE(signedIn) << signedIn.error().debugDescription().toStdString();
    EXPECT_TRUE(platform::isSameOrInside(signedIn->toLocalFile(), child.session().root()));

    // What fails, and how it reads.
    const struct {
        // name labels the case in a failure message, and callsGvfs says whether the request should
        // get as far as GVfs. The share "/" names no share at all, so it is refused before any
        // mount call, yet with the same error as a share the server does not have.
        const char *name;
        RemoteConnection share;
        RemoteError error;
        bool callsGvfs;
    } failures[] = {
        {"a missing share", smbShare(ShareChild::host(), QStringLiteral("/nothing-here")), RemoteError::mountFailed(2), true},
        {"a closed port", [] {
             RemoteConnection closed = smbShare(ShareChild::host(), QStringLiteral("/public"));
             // The port is free when it is picked, so nothing should be listening on it and the
             // connection is turned away. The lambda is there because the port has to be changed
             // inside an initializer.
             closed.port = test::freeLoopbackPort();
             return closed;
         }(), RemoteError::mountFailed(61), true},
        {"no share at all", smbShare(ShareChild::host(), QStringLiteral("/")), RemoteError::mountFailed(2), false},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.name);
        const int calls = mountCalls();
        // mountNetworkShare() is called directly, past the in-flight table, so the count below is
        // that of one plain mount attempt.
        const InFlightMounts::Mounted failed = resultOf(mountNetworkShare(QUrl(*c.share.mountURLString()), c.share, std::nullopt, std::nullopt));
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), c.error) << failed.error().debugDescription().toStdString();
        // For the closed port the count goes up by 1, for "/" by 0. The difference is taken per
        // case, as mounts from the cases before are in the total.
        EXPECT_EQ(mountCalls() - calls, c.callsGvfs ? 1 : 0);
    }
    child.unmountAll();
}

TEST(ShareMounting, WithoutGvfsAMountSaysWhatToInstall)
{
    // A fresh bus carries no gvfsd, which is the situation this case is about. An empty address
    // means that no dbus-daemon could be started, and the case is skipped.
    test::PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    test::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // The child inherits the environment, so the bus address has to be set before it starts. No
    // smbd runs here: the mount has to fail before any server would be asked.
    test::expectChildTestPasses(QStringLiteral("ShareMounting.DISABLED_WithoutGvfsChild"));
}

TEST(ShareMounting, DISABLED_WithoutGvfsChild)
{
    // No ShareChild is made in this case, because its constructor would remove the variable. With
    // GIO kept to local files there is nothing that can mount an SMB share, and that is what the
    // error has to name.
    ASSERT_EQ(qgetenv("GIO_USE_VFS"), "local") << "the test runner keeps GIO to local files";
    const RemoteConnection share = smbShare(QStringLiteral("127.0.0.1"), QStringLiteral("/public"));
    const InFlightMounts::Mounted failed = resultOf(mountNetworkShare(QUrl(*share.mountURLString()), share, std::nullopt, std::nullopt));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), RemoteError::mountServiceMissing(RemoteError::MountServicePart::backends));
    const RemoteFailure::Support support = RemoteFailure::supportCode(failed.error());
    EXPECT_EQ(support.code, QStringLiteral("WF-MNT-001"));
    // The whole text is compared because it is what the user reads and acts on; a change of
    // wording has to be made here as well.
    EXPECT_EQ(failed.error().description(),
              QStringLiteral("Wrenfold connects shared folders through GVfs, which isn’t available here. Install the “gvfs-backends” and "
                             "“gvfs-fuse” packages, then log out and back in."));
    EXPECT_FALSE(platform::ShareMounter::shared().isAvailable());
}

// ---- One mount per share ------------------------------------------------------------------------

TEST(ShareMounting, OneShareIsMountedOnceWhoeverAsks)
{
    runBesideSamba(QStringLiteral("OnceChild"));
}

TEST(ShareMounting, DISABLED_OnceChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();

    // Five connects at once, the host spelled two ways: one mount, one folder for all.
    const int calls = mountCalls();
    QList<QFuture<InFlightMounts::Mounted>> connects;
    for (int i = 0; i < 5; ++i) {
        // i = 0, 2 and 4 ask for "localhost", i = 1 and 3 for "LocalHost". Both spellings have to
        // lead to the same entry in the in-flight table, or the count below would be 2.
        const RemoteConnection share = smbShare(i % 2 ? QStringLiteral("LocalHost") : QStringLiteral("localhost"), QStringLiteral("/public"));
        // The five are started before the first is waited for. Waiting inside this loop would let
        // the first mount finish, and the others could then be answered from the mount table,
        // which is the next part's subject.
        connects.append(InFlightMounts::shared().mount(share.mountTaskKey(), QUrl(*share.mountURLString()), share, std::nullopt, std::nullopt));
    }
    QSet<QUrl> folders;
    for (const QFuture<InFlightMounts::Mounted> &connect : connects) {
        const InFlightMounts::Mounted mounted = resultOf(connect);
        ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();
        // Equal answers fall together in the set, so five connects that share one mount leave a
        // single URL.
        folders.insert(*mounted);
    }
    EXPECT_EQ(folders.size(), 1);
    EXPECT_EQ(mountCalls() - calls, 1);
    const QString mountPoint = folders.begin()->toLocalFile();

    // Once the table lists it, a connect is answered from the table, also for a folder inside.
    ASSERT_TRUE(test::waitUntil([&] { return existingMount(smbShare(QStringLiteral("localhost"), QStringLiteral("/public"))).has_value(); }, 30000));
    // The share's name is matched without regard to case, while the rest of the path is appended
    // as it was written: "/PUBLIC/Sub Folder" gives the mount point plus "/Sub Folder". A path
    // that climbs out, such as "/public/../../etc", gives the mount point itself and never a
    // folder above it.
    const struct {
        const char *path;
        QString folder;
    } cases[] = {
        {"/public", mountPoint},
        {"/PUBLIC/Sub Folder", mountPoint + QStringLiteral("/Sub Folder")},
        {"/public/../../etc", mountPoint},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const int before = mountCalls();
        const InFlightMounts::Mounted mounted = ShareChild::connect(smbShare(QStringLiteral("localhost"), QString::fromUtf8(c.path)));
        ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();
        EXPECT_EQ(mounted->toLocalFile(), c.folder);
        EXPECT_EQ(mountCalls(), before) << "no second mount";
    }
    child.unmountAll();

    // A share that another GVfs program mounted is used as it is.
    const QString url = QStringLiteral("smb://%1:%2/public").arg(ShareChild::host()).arg(ShareChild::port());
    // The option -a mounts anonymously, so gio asks nothing. The mount is made by a separate
    // process but held by the same gvfsd, which is how this process comes to see it.
    const test::ProcessResult mounted = child.session().gio({QStringLiteral("mount"), QStringLiteral("-a"), url});
    ASSERT_EQ(mounted.exitCode, 0) << mounted.err.constData();
    // The share now names a user, although the mount that exists was made for nobody. It must
    // still be recognised as the same share, and neither this name nor the password below is put
    // to use, as the unchanged count shows.
    const RemoteConnection share = smbShare(ShareChild::host(), QStringLiteral("/public"), QStringLiteral("someone"));
    ASSERT_TRUE(test::waitUntil([&] { return existingMount(share).has_value(); }, 30000));
    const int before = mountCalls();
    const InFlightMounts::Mounted theirs = ShareChild::connect(share, QStringLiteral("someone"), QStringLiteral("pw"));
    ASSERT_TRUE(theirs) << theirs.error().debugDescription().toStdString();
    EXPECT_EQ(theirs->toLocalFile(), *existingMount(share));
    EXPECT_EQ(mountCalls(), before);

    // Also when its URL named a user: gio asks for the domain, then the password, on its input.
    const QString team = QStringLiteral("smb://%1@%2:%3/team").arg(ShareChild::user(), ShareChild::host()).arg(ShareChild::port());
    // The input answers two questions in order: the empty first line accepts the domain that is
    // offered, and the second line is the password. Leaving out the leading line feed would hand
    // the password to the domain question.
    const test::ProcessResult signedIn = test::run(QStringLiteral("gio"), {QStringLiteral("mount"), team}, 60000,
                                                   "\n" + test::SambaServer::password().toUtf8() + "\n");
    ASSERT_EQ(signedIn.exitCode, 0) << signedIn.err.constData();
    // The lookup has to bridge two differences at once: the mount was made as "/team" with a user
    // in its URL, and this share says "/Team" and names none.
    const RemoteConnection teamShare = smbShare(ShareChild::host(), QStringLiteral("/Team"));
    ASSERT_TRUE(test::waitUntil([&] { return existingMount(teamShare).has_value(); }, 30000));
    const InFlightMounts::Mounted used = ShareChild::connect(teamShare);
    ASSERT_TRUE(used) << used.error().debugDescription().toStdString();
    EXPECT_EQ(used->toLocalFile(), *existingMount(teamShare));
    // Compared with the count from before the first gio mount was used, so it covers both shares
    // that another program mounted.
    EXPECT_EQ(mountCalls(), before);
    child.unmountAll();
}

// ---- The share test and mounting without credentials ----------------------------------------

TEST(ShareMounting, TheShareTestCountsTheTopFolderAndLeavesNothingMounted)
{
    runBesideSamba(QStringLiteral("ProbeChild"));
}

TEST(ShareMounting, DISABLED_ProbeChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    const RemoteConnection publicShare = smbShare(ShareChild::host(), QStringLiteral("/public"));

    // Mounted for the test, counted, unmounted again.
    const std::expected<int, RemoteError> counted = test::finish(probeShare(publicShare, std::nullopt, std::nullopt));
    ASSERT_TRUE(counted) << counted.error().debugDescription().toStdString();
    // Entries of the top folder are counted, not what lies below it: the folder adds 1, whatever
    // it holds.
    EXPECT_EQ(*counted, 3) << "a.txt, b.txt and folder";
    // The probe's own mount has to be gone from two views, the tracker in this process and the
    // listing of a separate gio.
    EXPECT_TRUE(test::waitUntil([&] { return child.gvfs->mounts().isEmpty(); }, 30000)) << "the tracker lists no mount";
    EXPECT_TRUE(child.listedShares().isEmpty()) << child.listedShares().join(u'\n').toStdString();

    // A wrong password fails the test as it fails a mount.
    const RemoteConnection team = smbShare(ShareChild::host(), QStringLiteral("/team"), ShareChild::user());
    const std::expected<int, RemoteError> refused = test::finish(probeShare(team, ShareChild::user(), QStringLiteral("wrong")));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), RemoteError::mountFailed(80));

    // A share mounted already is counted and stays.
    ASSERT_TRUE(ShareChild::connect(publicShare));
    // The probe must find the share mounted already in order to leave it alone. The wait makes
    // sure that the table lists it; started earlier, the probe could take the share for unmounted.
    ASSERT_TRUE(test::waitUntil([&] { return existingMount(publicShare).has_value(); }, 30000));
    const int calls = mountCalls();
    const std::expected<int, RemoteError> again = test::finish(probeShare(publicShare, std::nullopt, std::nullopt));
    ASSERT_TRUE(again) << again.error().debugDescription().toStdString();
    EXPECT_EQ(*again, 3);
    EXPECT_EQ(mountCalls(), calls);
    EXPECT_EQ(child.gvfs->mounts().size(), 1) << "still mounted";
    child.unmountAll();

    // A test and a connect of one share, started together, each get their own kind of answer.
    std::optional<std::expected<int, RemoteError>> tested;
    // The coroutine reaches tested and publicShare through the lambda's captures, so the lambda
    // must stay alive until the coroutine ends. A named local does; a temporary would be gone at
    // the first suspension. The name does not get in the way of test::waitUntil below, because
    // only namespaces and types are considered before "::".
    auto test = [&]() -> QCoro::Task<> { tested = co_await probeShare(publicShare, std::nullopt, std::nullopt); };
    // A QCoro task starts running when it is called, up to its first suspension. The probe is
    // therefore already under way when the connect on the next line joins in, and the task object
    // is kept so that it can finish.
    QCoro::Task<> testing = test();
    QFuture<InFlightMounts::Mounted> connecting = InFlightMounts::shared().mount(
        publicShare.mountTaskKey(), QUrl(*publicShare.mountURLString()), publicShare, std::nullopt, std::nullopt);
    const InFlightMounts::Mounted connected = resultOf(connecting);
    ASSERT_TRUE(test::waitUntil([&] { return tested.has_value(); }, 120000));
    ASSERT_TRUE(*tested) << tested->error().debugDescription().toStdString();
    EXPECT_EQ(**tested, 3);
    ASSERT_TRUE(connected) << connected.error().debugDescription().toStdString();
    EXPECT_TRUE(platform::isSameOrInside(connected->toLocalFile(), child.session().root()));
    // The kernel may keep the folder of the mount unmounted a moment ago for its cache's second.
    QFile file(connected->toLocalFile() + QStringLiteral("/b.txt"));
    // The open is tried anew on each poll, and the first success ends the wait with the file open
    // for the read below. Had the probe unmounted the share when it was done, the connect would
    // have been left with a dead folder.
    ASSERT_TRUE(test::waitUntil([&] { return file.open(QIODevice::ReadOnly); }, 20000)) << "the connect's mount stays after the test";
    EXPECT_EQ(file.readAll(), "two\n");
    file.close(); // an open file keeps the share busy, and the unmount is refused
    child.unmountAll();

    // Without credentials: the guest share mounts as a guest; the password share does not mount.
    const std::optional<QString> guest = test::finish(mountWithoutCredentials(QUrl(*publicShare.mountURLString())));
    ASSERT_TRUE(guest);
    EXPECT_TRUE(platform::isSameOrInside(*guest, child.session().root()));
    // The password share is tried without credentials from here on, and the counters are compared
    // around that one attempt.
    const platform::ShareMounter::Counts before = platform::ShareMounter::shared().counts();
    EXPECT_FALSE(test::finish(mountWithoutCredentials(QUrl(*team.mountURLString()))));
    const platform::ShareMounter::Counts after = platform::ShareMounter::shared().counts();
    // At most a guest sign-in was tried; every other question was aborted.
    EXPECT_GE(after.aborted - before.aborted, 1);
    // With three questions, for example, at least two must have been aborted. With one question
    // this bound would allow zero, which is why the line above asks for at least one abort.
    EXPECT_GE(after.aborted - before.aborted, after.passwordQuestions - before.passwordQuestions - 1);
    child.unmountAll();
}

// Runs in the test process itself, with no smbd, bus or child. A connection that is not an SMB
// share has to be refused before any mounting starts, so nothing outside is needed.
TEST(ShareMounting, TheTestOfAServerWithoutAShareFolderIsRefused)
{
    RemoteConnection sftp;
    sftp.scheme = RemoteScheme::sftp;
    sftp.host = QStringLiteral("127.0.0.1");
    sftp.path = QStringLiteral("/srv");
    const int calls = mountCalls();
    const std::expected<int, RemoteError> answer = test::finish(probeShare(sftp, std::nullopt, std::nullopt));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), RemoteError::invalidURL());
    EXPECT_EQ(mountCalls(), calls);
}

// ---- Ejecting ---------------------------------------------------------------------------------

TEST(ShareMounting, EjectingAShareUnmountsItThroughGvfs)
{
    runBesideSamba(QStringLiteral("EjectChild"));
}

TEST(ShareMounting, DISABLED_EjectChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    // The watcher is given two sources, the kernel's mount table and the GVfs tracker. It is set
    // up with its observer before the share is mounted, so it sees the share both come and go.
    MountWatcher watcher(QStringLiteral("/proc/self/mountinfo"), nullptr, child.gvfs);
    QObject context;
    QList<QUrl> unmounted;
    platform::NotificationCenter::shared().addObserver(QLatin1String(MountWatcher::kDidUnmount), &context,
                                                       [&](const platform::Notification &n) { unmounted.append(n.object.toUrl()); });
    const RemoteConnection share = smbShare(ShareChild::host(), QStringLiteral("/public"));
    const InFlightMounts::Mounted mounted = ShareChild::connect(share);
    ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return existingMount(share).has_value(); }, 30000));

    // An unmount GVfs refuses: one beep, its text, and the share still there.
    platform::ShareMounter::shared().setUnmountFailureForTesting(QStringLiteral("The share is in use."));
    // The beep counter belongs to the process, so it is zeroed before the refused eject. It is not
    // zeroed again: the successful eject below has to leave it at 1.
    platform::resetBeepCount();
    const std::expected<void, QString> refused = test::finish(FileOperations::eject(*mounted));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("The share is in use."));
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(existingMount(share).has_value());
    EXPECT_FALSE(child.listedShares().isEmpty());
    // The made-up failure stays in force until it is cleared; the second eject would be refused
    // like the first.
    platform::ShareMounter::shared().setUnmountFailureForTesting(std::nullopt);

    const std::expected<void, QString> ejected = test::finish(FileOperations::eject(*mounted));
    ASSERT_TRUE(ejected) << ejected.error().toStdString();
    EXPECT_EQ(platform::beepCount(), 1) << "no beep for a success";
    // Whoever reads the mount table as the eject returns (the Network page refreshes then) finds it gone.
    EXPECT_FALSE(existingMount(share).has_value());
    EXPECT_TRUE(child.listedShares().isEmpty());
    // The announcement reaches the observer later, through the event loop, so unlike the table
    // check above it is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return unmounted.contains(*mounted) && !existingMount(share); }, 30000))
        << QDebug::toString(unmounted).toStdString();
    // Both sources of the watcher can report the same unmount, and the share must still be
    // announced once. The message prints the list, as a second URL in it would show where the
    // extra one came from.
    EXPECT_EQ(unmounted.count(*mounted), 1) << QDebug::toString(unmounted).toStdString();
}

TEST(ShareMounting, AShareAnotherProgramUnmountedAndMountedAgainIsEjected)
{
    runBesideSamba(QStringLiteral("RemountedEjectChild"));
}

TEST(ShareMounting, DISABLED_RemountedEjectChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    const RemoteConnection share = smbShare(ShareChild::host(), QStringLiteral("/public"));
    // The URI under which GVfs knows the share's mount. The gio calls below need it to unmount the
    // share from outside.
    const QString uri = gvfsMountUri(QUrl(*share.mountURLString()));
    // Two rounds leave two ended GVfs processes behind before the mount that matters. An eject
    // that still held on to either of them would not reach the third.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Mounted here, then taken away by another program: the share's GVfs process ends with it.
        ASSERT_TRUE(ShareChild::connect(share));
        ASSERT_TRUE(test::waitUntil([&] { return existingMount(share).has_value(); }, 30000));
        const test::ProcessResult unmounted = child.session().gio({QStringLiteral("mount"), QStringLiteral("-u"), uri});
        ASSERT_EQ(unmounted.exitCode, 0) << unmounted.err.constData();
        ASSERT_TRUE(test::waitUntil([&] { return child.gvfs->mounts().isEmpty(); }, 30000));
        // The unmount was made by another process, so rows this process has read may be stale.
        // Without this the next connect could be answered with the folder of the mount that has
        // just gone.
        MountTable::shared().invalidate();
    }
    // Mounted once more, by a new GVfs process: ejecting reaches that one.
    const InFlightMounts::Mounted mounted = ShareChild::connect(share);
    ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return existingMount(share).has_value(); }, 30000));
    // The outer optional says whether the path was a GVfs share at all, and the inner expected
    // whether its unmount worked. They are asserted one after the other, the outer first because
    // the inner cannot be read without it.
    const std::optional<std::expected<void, QString>> ejected = test::finish(unmountNetworkShare(mounted->toLocalFile()));
    ASSERT_TRUE(ejected) << "a GVfs share";
    ASSERT_TRUE(*ejected) << ejected->error().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return child.gvfs->mounts().isEmpty(); }, 30000));
    EXPECT_TRUE(child.listedShares().isEmpty()) << child.listedShares().join(u'\n').toStdString();

    // The share test of a share mounted and unmounted elsewhere meanwhile counts it all the same.
    ASSERT_TRUE(ShareChild::connect(share));
    const test::ProcessResult unmounted = child.session().gio({QStringLiteral("mount"), QStringLiteral("-u"), uri});
    ASSERT_EQ(unmounted.exitCode, 0) << unmounted.err.constData();
    ASSERT_TRUE(test::waitUntil([&] { return child.gvfs->mounts().isEmpty(); }, 30000));
    MountTable::shared().invalidate();
    // The share is not mounted at this point, so the probe has to mount it itself, count and
    // unmount again. Three entries and an empty tracker show that both halves worked.
    const std::expected<int, RemoteError> counted = test::finish(probeShare(share, std::nullopt, std::nullopt));
    ASSERT_TRUE(counted) << counted.error().debugDescription().toStdString();
    EXPECT_EQ(*counted, 3);
    EXPECT_TRUE(test::waitUntil([&] { return child.gvfs->mounts().isEmpty(); }, 30000)) << "the test leaves nothing mounted";
    child.unmountAll();
}

// ---- A share whose server stopped answering --------------------------------------------------

TEST(ShareMounting, AStoppedServerHoldsUpNeitherAConnectNorTheGuiThread)
{
    runBesideSamba(QStringLiteral("StoppedChild"));
}

TEST(ShareMounting, DISABLED_StoppedChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    const pid_t smbd = pid_t(qEnvironmentVariableIntValue(kGroupVariable));
    // An unset variable reads as 0, and kill(-0, SIGSTOP) would stop the test's own process group.
    // The negative number used below addresses the whole group, because smbd serves connections
    // from processes of its own.
    ASSERT_GT(smbd, 0);
    // Set up before smbd is stopped, so a failed ASSERT further down still lets the server run on.
    // A continue signal to a process that is already running does no harm, so the explicit one
    // near the end may come first.
    const auto continueSmbd = qScopeGuard([smbd] { ::kill(-smbd, SIGCONT); });
    const RemoteConnection share = smbShare(ShareChild::host(), QStringLiteral("/public"));
    const InFlightMounts::Mounted mounted = ShareChild::connect(share);
    ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();
    // The second connect has to be answered from the mount table while the server is silent, so
    // the row must be there before smbd is stopped.
    ASSERT_TRUE(test::waitUntil([&] { return existingMount(share).has_value(); }, 30000));

    ASSERT_EQ(::kill(-smbd, SIGSTOP), 0);
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    // The timer runs on this thread, and its ticks advance only while the event loop turns. They
    // are the measure of whether the thread was blocked.
    ticking.start(50);
    const int calls = mountCalls();
    QElapsedTimer clock;
    clock.start();
    // The stopped server cannot answer, so a lookup that reached into the share would hang. The
    // known folder has to come back without a mount call and in under 10 seconds.
    const InFlightMounts::Mounted again = resultOf(mountNetworkShare(QUrl(*share.mountURLString()), share, std::nullopt, std::nullopt));
    ASSERT_TRUE(again) << again.error().debugDescription().toStdString();
    EXPECT_EQ(again->toLocalFile(), mounted->toLocalFile());
    EXPECT_EQ(mountCalls(), calls);
    EXPECT_LT(clock.elapsed(), 10000);

    platform::ShareMounter::shared().setLimitsForTesting(std::nullopt, std::chrono::seconds(5));
    // The limits belong to the shared ShareMounter. The guard puts both back to their defaults
    // however the case ends.
    const auto limits = qScopeGuard([] { platform::ShareMounter::shared().setLimitsForTesting(std::nullopt, std::nullopt); });
    const int ticksBefore = ticks;
    std::optional<std::expected<void, QString>> ejected;
    // Whether the eject succeeds or reports an error is left open; what is asked for is that it
    // answers at all. The lambda is a named local for the reason given at the probe: its captures
    // must outlive the coroutine.
    auto eject = [&]() -> QCoro::Task<> { ejected = co_await FileOperations::eject(*mounted); };
    QCoro::Task<> ejecting = eject();
    EXPECT_TRUE(test::waitUntil([&] { return ejected.has_value(); }, 60000)) << "an answer within the limit";
    // If the eject waited on this thread instead of suspending, the timer could not fire and ticks
    // would still equal ticksBefore.
    EXPECT_GT(ticks, ticksBefore) << "the GUI thread kept turning";
    ::kill(-smbd, SIGCONT);
    child.unmountAll();
}

// ---- Passwords --------------------------------------------------------------------------------

TEST(ShareMounting, APasswordReachesGvfsOnlyInMemory)
{
    runBesideSamba(QStringLiteral("PasswordChild"));
}

TEST(ShareMounting, DISABLED_PasswordChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    // A Secret Service on this bus, where GVfs would keep a password it was let save.
    QProcess keyring;
    // Also runs when the keyring was never started, where both calls do nothing. It stands ahead
    // of the start, so a failed ASSERT after it does not leave the daemon behind.
    const auto stopKeyring = qScopeGuard([&] {
        keyring.terminate();
        keyring.waitForFinished(10000);
    });
    // Both programs are needed, one to hold passwords and one to search them. Where either is
    // absent, the keyring comparison is left out and the rest of the case still runs.
    const bool hasKeyring = test::hasProgram(QStringLiteral("gnome-keyring-daemon")) && test::hasProgram(QStringLiteral("secret-tool"));
    if (hasKeyring) {
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        ASSERT_TRUE(keyring.waitForStarted(10000));
        // With --unlock the daemon reads its password from standard input up to the end of the
        // input, so the write channel has to be closed before it goes on.
        keyring.write("test");
        keyring.closeWriteChannel();
        // A started process has not necessarily taken its bus name yet. GVfs could find no Secret
        // Service if the share were mounted before the name is registered, and the comparison
        // below would then prove nothing.
        ASSERT_TRUE(test::waitUntil([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
        }, 30000));
    }
    // Searches for items stored with the attribute protocol=smb. The output is compared as a whole
    // before and after the mount, so entries that were there already do not disturb the result.
    const auto keptForSmb = [] {
        return test::run(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("protocol"),
                                                        QStringLiteral("smb")})
            .out.trimmed();
    };
    const QByteArray keptBefore = hasKeyring ? keptForSmb() : QByteArray();

    // A password made up here, given to smbd on smbpasswd's input.
    const QString password = QStringLiteral("pw-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    // With -s the new password and its repetition are read from standard input, hence the two
    // lines. On the command line it would be visible in /proc, which is searched further down. It
    // is random, "pw-" and up to 13 base-36 digits, so finding it anywhere is no coincidence.
    const test::ProcessResult set = test::run(QStringLiteral("smbpasswd"), {QStringLiteral("-c"), qEnvironmentVariable(kConfigVariable),
                                                                           QStringLiteral("-s"), ShareChild::user()},
                                              30000, (password + u'\n' + password + u'\n').toUtf8());
    ASSERT_EQ(set.exitCode, 0) << set.err.constData();
    const RemoteConnection team = smbShare(ShareChild::host(), QStringLiteral("/team"), ShareChild::user());
    const InFlightMounts::Mounted mounted = ShareChild::connect(team, ShareChild::user(), password);
    ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();

    if (hasKeyring) {
        EXPECT_EQ(keptForSmb(), keptBefore) << "GVfs kept no password";
    }

    // No process on this bus holds it on its command line or in its environment.
    const QByteArray secret = password.toUtf8();
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    int looked = 0;
    // Entries of /proc that are not processes have no environ file, and processes of other users
    // do not let theirs be read; the failed open passes over both.
    for (const QFileInfo &process : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environment(process.filePath() + QStringLiteral("/environ"));
        if (!environment.open(QIODevice::ReadOnly))
            continue;
        const QByteArray variables = environment.readAll();
        // The address of the private bus marks the processes that belong to this session. Others
        // on the machine are not looked at.
        if (!variables.contains("DBUS_SESSION_BUS_ADDRESS=" + bus))
            continue;
        ++looked;
        EXPECT_FALSE(variables.contains(secret)) << process.fileName().toStdString();
        QFile commandLine(process.filePath() + QStringLiteral("/cmdline"));
        ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
        EXPECT_FALSE(commandLine.readAll().contains(secret)) << process.fileName().toStdString();
    }
    // Without a lower bound the loop could pass after having looked at nothing, for instance if
    // the filter on the bus address matched no process.
    EXPECT_GE(looked, 3) << "this test, gvfsd and its smb backend";

    // No file of the sandbox holds it (GVfs saved nothing, the log has nothing). The GVfs root
    // is the share itself and is left out.
    const QString sandbox = qEnvironmentVariable("WF_TEST_SANDBOX");
    ASSERT_FALSE(sandbox.isEmpty());
    // Hidden files are included, since programs like to keep state in dot files. Symbolic links
    // are left out, so the search does not read files outside the sandbox.
    QDirIterator files(sandbox, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (platform::isSameOrInside(path, child.session().root()))
            continue;
        QFile file(path);
        // Entries that cannot be opened for reading, such as sockets, are passed over without a
        // failure.
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(file.readAll().contains(secret)) << path.toStdString();
        }
    }
    child.unmountAll();
}

// ---- Coming back after sleep ------------------------------------------------------------------

TEST(ShareMounting, ASavedShareUnmountedDuringSleepIsMountedAgainOnceAtWake)
{
    runBesideSamba(QStringLiteral("ReconnectChild"));
}

TEST(ShareMounting, DISABLED_ReconnectChild)
{
    using namespace std::chrono_literals;
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    platform::MemoryDefaultsStore defaults;
    // The in-memory store is put in place before the first use of the server list, so the saved
    // share goes there and not into the user's settings. The pointer is to a local, so it has to
    // be taken back before this function returns.
    platform::DefaultsStore::setShared(&defaults);
    const RemoteConnection saved = smbShare(ShareChild::host(), QStringLiteral("/public"));
    ServerStore::shared().setConnections({saved});
    // Answers at once that no password is known, so no keyring is asked. The share takes guests,
    // so it mounts without one.
    ServerAutoMount::shared().setPasswordSourceForTesting(
        [](const QString &) { return QtFuture::makeReadyFuture(std::optional<QString>()); });

    const std::expected<QUrl, RemoteError> mounted = test::finish(ServerAutoMount::shared().mount(saved));
    ASSERT_TRUE(mounted) << mounted.error().description().toStdString();
    // Normalised in the same way as the table's paths, because the folder is compared as a string
    // with mount points below.
    const QString folder = MountTable::normalizedPath(mounted->toLocalFile());
    // willSleep() further down has to find the share mounted, which the ASSERT on pending()
    // checks; the table must list it by then.
    ASSERT_TRUE(test::waitUntil([&] {
        const std::vector<MountTable::Share> shares = MountTable::shared().networkShares();
        return std::ranges::any_of(shares, [&](const MountTable::Share &share) { return share.mountPoint == folder; });
    }, 30000));
    // A count of gio's lines, not of mounts. It is kept as the measure for one mount, whatever
    // number of lines that takes.
    const qsizetype listedOnce = child.listedShares().size();

    // The time before a reconnect passes on this clock, so the case moves it forward by hand
    // instead of waiting.
    auto clock = std::make_shared<platform::ManualTimeSource>();
    ShareReconnect &reconnect = ShareReconnect::shared();
    reconnect.setTimeSource(clock);
    QStringList reloads;
    // Stands in for the window: one pane shows the share's folder, and each request to reload is
    // recorded. Both hooks refer to locals of this function, so they have to be removed before it
    // returns.
    reconnect.setPaneHooks({.openLocations = [&] { return QStringList{folder}; },
                            .reloadPanes = [&](const QStringList &mountPoints) { reloads << mountPoints; }});
    reconnect.willSleep();
    ASSERT_EQ(reconnect.pending().size(), 1u);

    // Another program unmounts the share while the computer sleeps.
    const test::ProcessResult unmounted = child.session().gio({QStringLiteral("mount"), QStringLiteral("-u"), gvfsMountUri(QUrl(*saved.mountURLString()))});
    ASSERT_EQ(unmounted.exitCode, 0) << unmounted.err.constData();
    ASSERT_TRUE(test::waitUntil([&] { return child.gvfs->mounts().isEmpty(); }, 30000));
    // As after any unmount by another program, the table must not go on listing the share, or the
    // wake could find it still mounted and do nothing.
    MountTable::shared().invalidate();

    const int before = mountCalls();
    reconnect.didWake();
    clock->advanceBy(1s);
    ASSERT_TRUE(test::waitUntil([&] { return !reconnect.isReconnecting(); }, 120000));
    // Exactly one more call: 0 would mean the share was not brought back, and 2 that it was
    // mounted twice.
    EXPECT_EQ(mountCalls(), before + 1) << "mounted again, once";
    EXPECT_EQ(child.listedShares().size(), listedOnce) << "one mount, as before the sleep";
    // The whole list is compared, so a second reload of the same folder would fail as well.
    EXPECT_EQ(reloads, QStringList{folder});
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.txt"))) << "the pane's folder lists again";

    // The singletons live longer than this function, while the hooks refer to folder and reloads
    // and the shared store to defaults. Those ties are undone here, the store last, after the
    // server list has been emptied and the share unmounted.
    reconnect.setPaneHooks({});
    reconnect.setTimeSource(nullptr);
    ServerAutoMount::shared().setPasswordSourceForTesting({});
    ServerStore::shared().setConnections({});
    child.unmountAll(); // reaches the share's new GVfs process, not the one from before the sleep
    platform::DefaultsStore::setShared(nullptr);
}

// ---- Partial copies on a share whose server went away -----------------------------------------

TEST(ShareMounting, APartialCopyLeftByADyingServerGoesAtTheNextMount)
{
    runBesideSamba(QStringLiteral("PartialLeftChild"));
}

using Copy = std::function<std::expected<ChunkedCopier::Result, CopyError>(const QString &, const QString &, bool,
                                                                         const ChunkedCopier::Hooks &)>;

// smbd dies part-way into a copy onto its share: nothing under the final name, and the partial
// copy the server kept goes at the share's next mount.
void partialLeftByADyingServer(ShareChild &child, const Copy &copy)
{
    // The value is not used. The call brings the shared watcher into being before the first mount,
    // so it is already watching when the share is mounted again at the end.
    MountWatcher::shared(); // what the app watches from its start
    // The share's folder as smbd keeps it, beside its configuration.
    const QString served = QFileInfo(qEnvironmentVariable(kConfigVariable)).path() + QStringLiteral("/team");
    // Looks at the server's disk and not through the mount, so it also works while smbd is dead.
    // The names begin with a dot, so without QDir::Hidden the list would be empty whatever was
    // there.
    auto partialsThere = [&] {
        return QDir(served).entryList({QStringLiteral(".wrenfold-partial-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    const RemoteConnection team = smbShare(ShareChild::host(), QStringLiteral("/team"), ShareChild::user());
    const InFlightMounts::Mounted mounted = ShareChild::connect(team, ShareChild::user(), test::SambaServer::password());
    ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();

    test::TempTree tree;
    QByteArray bytes(48 * 1024 * 1024, Qt::Uninitialized);
    // The seed is fixed, so each run copies the same bytes. fillRange() counts 32-bit words: 48
    // MiB are 50,331,648 bytes and so 12,582,912 words, which fill the buffer to its end.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    const QString source = tree.file(QStringLiteral("big.bin"), bytes);
    const QString destination = platform::appendingPathComponent(mounted->toLocalFile(), QStringLiteral("big.bin"));

    // A copy stopped while the server answers takes its partial copy with it at once.
    {
        ChunkedCopier::Hooks stopping;
        qint64 sent = 0;
        // The hook is told the size of each piece, not the total, so the sum is kept here. It
        // cancels once 4 MiB of the 48 have gone, through the same hooks object that the copy was
        // given.
        stopping.copyProgress = [&](qint64 chunk) {
            if ((sent += chunk) >= 4 * 1024 * 1024)
                stopping.cancel.cancel();
        };
        EXPECT_FALSE(copy(source, destination, false, stopping));
        EXPECT_TRUE(partialsThere().isEmpty()) << partialsThere().join(u' ').toStdString();
        // Shows that the list of remembered partials is empty before the server is killed. The
        // check after the kill then speaks of that copy alone.
        EXPECT_TRUE(ChunkedCopier::leftPartials().isEmpty());
    }

    // smbd dies 4 MiB into the copy.
    const pid_t smbd = pid_t(qEnvironmentVariableIntValue(kGroupVariable));
    ASSERT_GT(smbd, 0);
    qint64 written = 0;
    bool killed = false;
    ChunkedCopier::Hooks hooks;
    // The kill comes from inside the copy's own progress call, so the server dies with the copy
    // under way. SIGKILL cannot be caught, which leaves smbd no chance to remove the partial file.
    // The flag keeps the signal from being sent twice.
    hooks.copyProgress = [&](qint64 chunk) {
        written += chunk;
        if (written >= 4 * 1024 * 1024 && !killed)
            killed = ::kill(-smbd, SIGKILL) == 0;
    };
    const auto copied = copy(source, destination, false, hooks);
    // If the copy had ended before 4 MiB were reported, smbd would still be alive and the checks
    // below would mean nothing.
    ASSERT_TRUE(killed);
    EXPECT_FALSE(copied) << "a failure, not a copy";
    EXPECT_FALSE(QFileInfo::exists(served + QStringLiteral("/big.bin"))) << "nothing under the final name";
    ASSERT_FALSE(partialsThere().isEmpty()) << "what the fault leaves: the server kept the partial copy";
    EXPECT_FALSE(ChunkedCopier::leftPartials().isEmpty()) << "remembered for the next mount";

    // The server back, the share mounted again: the partial goes.
    QProcess again;
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.setStandardOutputFile(QFileInfo(served).path() + QStringLiteral("/logs/smbd-again.out"));
    // In the foreground smbd stays the process that QProcess started, so its process number is
    // known for the guard below. It uses the same configuration, and therefore the same port and
    // folders, as the one that was killed.
    again.start(QStringLiteral("/usr/sbin/smbd"), {QStringLiteral("--foreground"), QStringLiteral("--debug-stdout"),
                                                   QStringLiteral("-s"), qEnvironmentVariable(kConfigVariable)});
    // smbd leads a process group of its own, and the negative number reaches the processes it
    // started for connections too. The check for a number above 0 matters because kill(-0) would
    // signal the test's own group.
    const auto stopAgain = qScopeGuard([&] {
        if (again.processId() > 0)
            ::kill(-pid_t(again.processId()), SIGKILL);
        again.waitForFinished(10000);
    });
    ASSERT_TRUE(again.waitForStarted());
    // A started process is not yet listening. Connecting earlier could meet a closed port.
    ASSERT_TRUE(test::waitUntil([] { return test::acceptsOnLoopback(ShareChild::port()); }, 30000));
    // The old mount belongs to the dead server. It has to go first, as the connect below could
    // otherwise be answered with its folder and no new mount would happen.
    child.unmountAll();
    const InFlightMounts::Mounted remounted = ShareChild::connect(team, ShareChild::user(), test::SambaServer::password());
    ASSERT_TRUE(remounted) << remounted.error().debugDescription().toStdString();
    // The partial is cleared away after the mount, not as part of the connect, so it is waited for
    // on the server's disk; the list of remembered partials has to empty as well.
    EXPECT_TRUE(test::waitUntil([&] { return partialsThere().isEmpty(); }, 60000)) << partialsThere().join(u' ').toStdString();
    EXPECT_TRUE(test::waitUntil([] { return ChunkedCopier::leftPartials().isEmpty(); }, 60000));
    child.unmountAll();
}

TEST(ShareMounting, DISABLED_PartialLeftChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    // The same scenario runs for both copiers, here for the one that works on file paths and in
    // GioPartialLeftChild for ShareCopier. Their copy functions share one signature, which is what
    // Copy describes.
    partialLeftByADyingServer(child, &ChunkedCopier::copy);
}

// ---- Copies through GIO -----------------------------------------------------------------------

TEST(ShareMounting, APartialCopyThroughGioLeftByADyingServerGoesAtTheNextMount)
{
    runBesideSamba(QStringLiteral("GioPartialLeftChild"));
}

TEST(ShareMounting, DISABLED_GioPartialLeftChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    partialLeftByADyingServer(child, &ShareCopier::copy);
}

TEST(ShareMounting, CopiesToAndFromAShareGoThroughGioAndKeepTheCopiersPromises)
{
    // A loaded machine takes minutes over this many round trips to the server.
    test::runChildBesideSamba(QStringLiteral("ShareMounting.DISABLED_GioCopiesChild"), 600000);
}

TEST(ShareMounting, DISABLED_GioCopiesChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    const QString served = QFileInfo(qEnvironmentVariable(kConfigVariable)).path() + QStringLiteral("/team");
    // Searches the subfolders too, because folder copies can leave a partial at any depth. It is
    // used for the server's folder and for the local tree.
    auto partialsIn = [](const QString &folder) {
        QStringList found;
        QDirIterator walk(folder, {QStringLiteral(".wrenfold-partial-*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        while (walk.hasNext())
            found << walk.next();
        return found;
    };
    const RemoteConnection team = smbShare(ShareChild::host(), QStringLiteral("/team"), ShareChild::user());
    const InFlightMounts::Mounted mounted = ShareChild::connect(team, ShareChild::user(), test::SambaServer::password());
    ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();
    const QString share = platform::canonicalPath(mounted->toLocalFile());
    // uriOf() works from the mount table, so it has an answer once the share's row is there. The
    // calls to ShareCopier below depend on that.
    ASSERT_TRUE(test::waitUntil([&] { return ShareCopier::uriOf(share).has_value(); }, 30000)) << "the share's row is in the table";
    // The path is only translated; the file need not exist. The space becomes %20, and ü its two
    // UTF-8 bytes, %C3%BC. The slashes between the names stay as they are.
    EXPECT_EQ(ShareCopier::uriOf(share + QStringLiteral("/a b/ü.txt")),
              QStringLiteral("smb://127.0.0.1:%1/team/a%20b/%C3%BC.txt").arg(ShareChild::port()));

    test::TempTree tree;
    // 12 MiB and 5 bytes make 12,582,917, an odd number, so no even chunk size divides it and the
    // last piece is a short one.
    QByteArray large(12 * 1024 * 1024 + 5, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(large.data()), large.size() / 4);
    const QString source = tree.file(QStringLiteral("large.bin"), large);
    EXPECT_TRUE(ShareCopier::takes(source, share + QStringLiteral("/large.bin")));
    // One end on the share is enough, whichever end it is. Neither file has to exist yet for the
    // question to be answered.
    EXPECT_TRUE(ShareCopier::takes(share + QStringLiteral("/large.bin"), tree(QStringLiteral("back.bin"))));
    EXPECT_FALSE(ShareCopier::takes(source, tree(QStringLiteral("local.bin")))) << "local copies stay with the copier";

    // A file in and out, read back and compared, its progress counted once.
    ChunkedCopier::Hooks hooks;
    qint64 written = 0;
    qint64 verified = 0;
    hooks.copyProgress = [&](qint64 bytes) { written += bytes; };
    hooks.verifyProgress = [&](qint64 bytes) { verified += bytes; };
    const auto in = ShareCopier::copy(source, share + QStringLiteral("/large.bin"), true, hooks);
    ASSERT_TRUE(in) << in.error().description().toStdString();
    EXPECT_EQ(in->landedAt, share + QStringLiteral("/large.bin"));
    EXPECT_EQ(contentsOf(served + QStringLiteral("/large.bin")), large);
    // Copying and reading back report to separate hooks, and each has to add up to 12,582,917
    // bytes. A total of twice that would mean the read-back was counted as copying.
    EXPECT_EQ(written, large.size());
    EXPECT_EQ(verified, large.size());
    qint64 pulled = 0;
    qint64 pulledVerified = 0;
    ChunkedCopier::Hooks back;
    back.copyProgress = [&](qint64 bytes) { pulled += bytes; };
    back.verifyProgress = [&](qint64 bytes) { pulledVerified += bytes; };
    const auto out = ShareCopier::copy(share + QStringLiteral("/large.bin"), tree(QStringLiteral("back.bin")), true, back);
    // The way back is checked separately, since source and destination change sides: now the share
    // is read and the local file written.
    ASSERT_TRUE(out) << out.error().description().toStdString();
    EXPECT_EQ(contentsOf(tree(QStringLiteral("back.bin"))), large);
    EXPECT_EQ(pulled, large.size());
    EXPECT_EQ(pulledVerified, large.size());
    // A read-back copy keeps its file's time as a plain one does, both ways.
    const auto secondsOf = [](const QString &path) { return QFileInfo(path).lastModified().toSecsSinceEpoch(); };
    // Compared in whole seconds, so fractions that one of the two file systems does not keep make
    // no difference.
    EXPECT_EQ(secondsOf(served + QStringLiteral("/large.bin")), secondsOf(source));
    EXPECT_EQ(secondsOf(tree(QStringLiteral("back.bin"))), secondsOf(served + QStringLiteral("/large.bin")));

    // A taken name is never replaced: the caller's next name is used.
    ChunkedCopier::Hooks renaming;
    QStringList taken;
    // Called when the wanted name is taken, with that path, and answers with the name to try next.
    // The paths are recorded so that the check below can show it was asked once, about
    // "/large.bin".
    renaming.freeName = [&](const QString &path) {
        taken << path;
        return std::optional(share + QStringLiteral("/large copy.bin"));
    };
    tree.file(QStringLiteral("other.bin"), "other");
    const auto again = ShareCopier::copy(tree(QStringLiteral("other.bin")), share + QStringLiteral("/large.bin"), false, renaming);
    ASSERT_TRUE(again) << again.error().description().toStdString();
    EXPECT_EQ(again->landedAt, share + QStringLiteral("/large copy.bin"));
    EXPECT_EQ(taken, QStringList{share + QStringLiteral("/large.bin")});
    EXPECT_EQ(contentsOf(served + QStringLiteral("/large.bin")), large) << "the file there is untouched";
    EXPECT_EQ(contentsOf(served + QStringLiteral("/large copy.bin")), "other");

    // A folder tree with many small files, both ways, and a move's list of what it copied.
    for (int i = 0; i < 40; ++i)
        tree.file(QStringLiteral("folder/sub %1/f%2.txt").arg(i % 3).arg(i), QByteArray::number(i).repeated(i * 97 + 1));
    // An empty folder has no file that would bring it along, so it shows whether folders are
    // copied for their own sake. The files beside it grow with i: f0.txt holds 1 byte, f39.txt
    // "39" repeated 3,784 times, 7,568 bytes.
    tree.dir(QStringLiteral("folder/empty"));
    ChunkedCopier::Hooks listing;
    listing.listCopied = true;
    const auto folderIn = ShareCopier::copyFolder(tree(QStringLiteral("folder")), share + QStringLiteral("/folder"), true, listing);
    ASSERT_TRUE(folderIn) << folderIn.error().description().toStdString();
    // i % 3 spreads the files over "sub 0", "sub 1" and "sub 2", and "empty" is the fourth folder.
    // With the top folder and the forty files that makes 45 entries.
    EXPECT_EQ(folderIn->copied.size(), std::size_t(1 + 4 + 40)) << "the folder, its four folders and forty files";
    const auto folderOut = ShareCopier::copyFolder(share + QStringLiteral("/folder"), tree(QStringLiteral("folder back")), true, {});
    ASSERT_TRUE(folderOut) << folderOut.error().description().toStdString();
    for (int i = 0; i < 40; ++i) {
        const QString relative = QStringLiteral("/sub %1/f%2.txt").arg(i % 3).arg(i);
        const QByteArray expected = QByteArray::number(i).repeated(i * 97 + 1);
        // Contents are compared at both ends, on the server's disk after the copy in and in the
        // local tree after the copy out, so a file spoiled on either way is named by its relative
        // path.
        EXPECT_EQ(contentsOf(served + QStringLiteral("/folder") + relative), expected) << relative.toStdString();
        EXPECT_EQ(contentsOf(tree(QStringLiteral("folder back")) + relative), expected) << relative.toStdString();
    }
    EXPECT_TRUE(QFileInfo(served + QStringLiteral("/folder/empty")).isDir());
    EXPECT_TRUE(QFileInfo(tree(QStringLiteral("folder back/empty"))).isDir());

    // A cancel part-way leaves nothing: no final name, no hidden partial on the server.
    ChunkedCopier::Hooks stopping;
    qint64 sent = 0;
    // Cancels after 2 MiB of a little more than 12, so data has been written when the copy stops.
    stopping.copyProgress = [&](qint64 bytes) {
        if ((sent += bytes) >= 2 * 1024 * 1024)
            stopping.cancel.cancel();
    };
    const auto cancelled = ShareCopier::copy(source, share + QStringLiteral("/stopped.bin"), false, stopping);
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled()) << cancelled.error().description().toStdString();
    EXPECT_FALSE(QFileInfo::exists(served + QStringLiteral("/stopped.bin")));
    // The same while the written bytes are being read back, both ways.
    for (const auto &[from, to] : {std::pair(source, share + QStringLiteral("/stopped read back.bin")),
                                   std::pair(share + QStringLiteral("/large.bin"), tree(QStringLiteral("stopped back.bin")))}) {
        SCOPED_TRACE(to.toStdString());
        ChunkedCopier::Hooks stoppingVerified;
        qint64 moved = 0;
        stoppingVerified.copyProgress = [&](qint64 bytes) {
            if ((moved += bytes) >= 2 * 1024 * 1024)
                stoppingVerified.cancel.cancel();
        };
        const auto stoppedVerified = ShareCopier::copy(from, to, true, stoppingVerified);
        ASSERT_FALSE(stoppedVerified);
        EXPECT_TRUE(stoppedVerified.error().isCancelled()) << stoppedVerified.error().description().toStdString();
        EXPECT_FALSE(QFileInfo::exists(to));
    }
    // The check in the loop asks through the mount for a path on the share; this one asks the
    // server's disk, where no cache of the mount comes between.
    EXPECT_FALSE(QFileInfo::exists(served + QStringLiteral("/stopped read back.bin")));
    ChunkedCopier::Hooks stoppingFolder;
    int files = 0;
    // Counts calls of the hook and cancels at the 20th, which falls in the middle of a tree of 45
    // entries. Some of it has then been copied, and the folder "stopped" itself must be gone
    // afterwards, not just the unfinished file.
    stoppingFolder.pausePoint = [&] {
        if (++files == 20)
            stoppingFolder.cancel.cancel();
    };
    const auto folderCancelled = ShareCopier::copyFolder(tree(QStringLiteral("folder")), share + QStringLiteral("/stopped"), false,
                                                         stoppingFolder);
    ASSERT_FALSE(folderCancelled);
    EXPECT_TRUE(folderCancelled.error().isCancelled());
    EXPECT_FALSE(QFileInfo::exists(served + QStringLiteral("/stopped")));
    // A file the server was told to remove while the cancelled write still held it goes when
    // that write lets it go, however long a loaded server holds it.
    EXPECT_TRUE(test::waitUntil([&] { return partialsIn(served).isEmpty(); }, 120000)) << partialsIn(served).join(u' ').toStdString();
    // No wait here, unlike for the server: the local side has no other process holding the files,
    // so they must be gone already.
    EXPECT_TRUE(partialsIn(tree.path()).isEmpty()) << partialsIn(tree.path()).join(u' ').toStdString();

    // A full or refused destination names it: the share is mounted read-only for guests.
    const InFlightMounts::Mounted guest = ShareChild::connect(smbShare(ShareChild::host(), QStringLiteral("/public")));
    ASSERT_TRUE(guest);
    const QString readOnly = platform::canonicalPath(guest->toLocalFile());
    ASSERT_TRUE(test::waitUntil([&] { return ShareCopier::uriOf(readOnly).has_value(); }, 30000));
    const auto refused = ShareCopier::copy(source, readOnly + QStringLiteral("/large.bin"), false, {});
    ASSERT_FALSE(refused);
    // The same source was copied without trouble above, so the blame has to fall on the
    // destination. The kind is checked, as a plain failure would not tell the user which side to
    // look at.
    EXPECT_EQ(refused.error().kind, CopyError::Kind::destinationUnwritable) << refused.error().description().toStdString();
    child.unmountAll();
}

TEST(ShareMounting, AFolderOfOddNamesCopiedOffAShareStaysInsideItsDestination)
{
    runBesideSamba(QStringLiteral("GioOddNamesChild"));
}

// Names the server holds that a careless path join would misread: a line feed, dots, spaces,
// a link out of the share. Whatever the server shows of them, the copy lands only inside the
// folder asked for, with each file's own bytes, and leaves no partial anywhere.
TEST(ShareMounting, DISABLED_GioOddNamesChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    const QString served = QFileInfo(qEnvironmentVariable(kConfigVariable)).path() + QStringLiteral("/team");
    const QString odd = served + QStringLiteral("/odd");
    ASSERT_TRUE(QDir().mkpath(odd + QStringLiteral("/...")));
    // Holds the bytes of the files made here, and each file's bytes derive from its name. Copied
    // files are looked up by content, because the server may show odd names in another form.
    QSet<QByteArray> contents;
    for (const QString &name : {QStringLiteral("line\nfeed.txt"), QStringLiteral("..."), QStringLiteral(" lead"),
                                QStringLiteral("trail. "), QStringLiteral(".../inner.txt")}) {
        const QByteArray bytes = name.toUtf8() + "-bytes";
        // "..." is a folder, made above, so for that entry the bytes go into a file "x" inside it:
        // ".../x" holds "...-bytes". The other names are used as they are. The file is closed, and
        // its data written out, at the end of each pass.
        QFile file(odd + u'/' + name + (name == QStringLiteral("...") ? QStringLiteral("/x") : QString()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
        contents.insert(bytes);
    }
    // The link points at a folder that exists on the machine, so following it would bring in files
    // that are easy to tell from those made here.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), odd + QStringLiteral("/out")));

    const RemoteConnection team = smbShare(ShareChild::host(), QStringLiteral("/team"), ShareChild::user());
    const InFlightMounts::Mounted mounted = ShareChild::connect(team, ShareChild::user(), test::SambaServer::password());
    ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();
    const QString share = platform::canonicalPath(mounted->toLocalFile());
    ASSERT_TRUE(test::waitUntil([&] { return ShareCopier::uriOf(share).has_value(); }, 30000));

    test::TempTree tree;
    tree.dir(QStringLiteral("into"));
    const auto copied = ShareCopier::copyFolder(share + QStringLiteral("/odd"), tree(QStringLiteral("into/odd")), false, {});
    // Refusing the whole folder is an accepted outcome and is just logged. The checks below hold
    // for an empty destination as well as for a full one.
    if (!copied)
        qInfo() << "the odd folder was refused:" << copied.error().description();
    // A name that climbed out of the destination would land next to "into", so the top of the tree
    // must still hold that one entry.
    EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("into")}) << "nothing beside the destination";
    QDirIterator walk(tree(QStringLiteral("into")), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo item(walk.next());
        EXPECT_FALSE(item.fileName().startsWith(QLatin1String(".wrenfold-partial-"))) << item.filePath().toStdString();
        EXPECT_TRUE(platform::isSameOrInside(item.filePath(), tree(QStringLiteral("into/odd")))) << item.filePath().toStdString();
        // Links are left out, because reading one would give the contents of its target and not of
        // a copied file.
        if (item.isFile() && !item.isSymLink()) {
            EXPECT_TRUE(contents.contains(contentsOf(item.filePath()))) << item.filePath().toStdString();
        }
    }
    const QFileInfo out(tree(QStringLiteral("into/odd/out")));
    // Two outcomes are accepted: nothing there, or a link that was copied as a link. A real folder
    // would mean that the link's target had been copied.
    EXPECT_TRUE(!out.exists() || out.isSymLink()) << "the server's link out of the share was followed";
    EXPECT_TRUE(QDir(served).entryList({QStringLiteral(".wrenfold-partial-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    child.unmountAll();
}

// ---- Names ------------------------------------------------------------------------------------

TEST(ShareMounting, AMountedShareIsNamedAsTheShareNotAsGvfsFolder)
{
    runBesideSamba(QStringLiteral("NamesChild"));
}

TEST(ShareMounting, DISABLED_NamesChild)
{
    ShareChild child;
    if (!child.skipReason.isEmpty())
        GTEST_SKIP() << child.skipReason.toStdString();
    const QString served = QFileInfo(qEnvironmentVariable(kConfigVariable)).path() + QStringLiteral("/team");
    // The folders and the file are made on the server's disk and not through the mount, before the
    // share is connected. The file is closed so that its bytes are written when smbd comes to
    // serve it.
    ASSERT_TRUE(QDir().mkpath(served + QStringLiteral("/docs/2026")));
    QFile note(served + QStringLiteral("/docs/2026/note.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("note");
    note.close();

    const RemoteConnection team = smbShare(ShareChild::host(), QStringLiteral("/team"), ShareChild::user());
    const InFlightMounts::Mounted mounted = ShareChild::connect(team, ShareChild::user(), test::SambaServer::password());
    ASSERT_TRUE(mounted) << mounted.error().debugDescription().toStdString();
    const QString share = platform::canonicalPath(mounted->toLocalFile());
    // Makes sure there is something to translate: the folder on disk carries GVfs's own long name,
    // so the "team" expected below cannot come from the path itself.
    ASSERT_TRUE(platform::lastPathComponent(share).startsWith(QLatin1String("smb-share:"))) << share.toStdString();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The name is taken from the mount table, so the table is read anew on each poll.
            // Otherwise a reading made before the share's row appeared could be used until the
            // wait runs out.
            MountTable::shared().invalidate();
            return localizedName(platform::fileUrl(share)) == u"team";
        },
        30000))
        << localizedName(platform::fileUrl(share)).toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(share + QStringLiteral("/docs/2026/note.txt")); }, 30000));

    // Get Info's Where.
    EXPECT_EQ(PropertiesWhereRow::locationText(platform::fileUrl(share + QStringLiteral("/docs"))), QStringLiteral("team › docs"));
    // The text gives the enclosing folder and the item, no more: for the note that is "2026 ›
    // note.txt", with "docs" and "team" left out. One level below the share, the enclosing folder
    // is the share and appears as "team".
    EXPECT_EQ(PropertiesWhereRow::locationText(platform::fileUrl(share + QStringLiteral("/docs/2026/note.txt"))),
              QStringLiteral("2026 › note.txt"));
    // The share itself has no folder above it that would mean anything to a user, so the server's
    // host takes that place.
    EXPECT_EQ(PropertiesWhereRow::locationText(platform::fileUrl(share)), QStringLiteral("127.0.0.1 › team"));
    // A Recent row's folder line.
    const std::vector<MountEntry> mounts = MountTable::shared().entries();
    // Unlike the text above, this line gives the whole way from the share's name down to the
    // folder that holds the item, without the item: "team/docs/2026" for the note and plain "team"
    // for "docs". It works from the mount entries passed in, read once for both calls.
    EXPECT_EQ(recentFolderText(platform::fileUrl(share + QStringLiteral("/docs/2026/note.txt")), platform::homeFolderPath(), mounts),
              QStringLiteral("team/docs/2026"));
    EXPECT_EQ(recentFolderText(platform::fileUrl(share + QStringLiteral("/docs")), platform::homeFolderPath(), mounts),
              QStringLiteral("team"));
    child.unmountAll();
}
