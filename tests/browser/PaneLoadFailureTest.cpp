// What a live pane does when its load fails: following a folder that moved, leaving one that
// vanished for its parent, keeping the message of one that cannot be read, the reconnect text
// of a volume that is not mounted, the failures of servers and archives, a superseded load and
// a prepared fallback. Folders are real, changed by child processes.

#include "PaneTestSupport.h"

#include "archives/ArchiveBrowser.h"
#include "model/FileIdentity.h"
#include "model/ListingSupport.h"
#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "network/ServerAutoMount.h"
#include "model/locations/VolumeRoot.h"
#include "platform/NotificationCenter.h"
#include "platform/PosixError.h"
#include "remote/RemoteSessionRegistry.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <QCoro/QCoroTask>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

/// A pane whose failure handler a test may call while a load is pending.
class FailingPane : public BrowserState
{
public:
    using BrowserState::BrowserState;
    using BrowserState::handleLoadFailure;
};

// The expected text comes from `PosixError` itself, so the checks on ENOENT and EACCES do not
// depend on its wording.
QString errorText(int code)
{
    return platform::PosixError::fromErrno(code).description;
}

// True when the pane rests at `url`, whether or not its load succeeded: a failed load sets
// `listedURL()` too. Tests that need a successful listing therefore check `loadError()` or the
// items as well, and a wait for the URL already shown can be met before a new load has begun.
bool listed(const BrowserState &pane, const QUrl &url)
{
    return pane.listedURL() == url && !pane.isLoading();
}

// An error alone is not enough, as the pane must also have stopped loading; after that its URLs
// and items can be compared without racing the load.
bool failed(const BrowserState &pane)
{
    return pane.loadError().has_value() && !pane.isLoading();
}

// The ASSERT needs a function that returns void, and it ends this helper alone. A failed command
// is reported with its error output while the calling test runs on to its own checks.
void shell(const QString &program, const QStringList &arguments)
{
    const ProcessResult result = run(program, arguments);
    ASSERT_EQ(result.exitCode, 0) << program.toStdString() << ": " << result.err.toStdString();
}

/// Lists `url` in a new pane and waits for the listing.
std::unique_ptr<BrowserState> listedPane(const QUrl &url)
{
    // EXPECT rather than ASSERT below, because a function that returns a value cannot hold a fatal
    // assertion. The caller gets the pane even when the listing did not arrive.
    auto pane = std::make_unique<BrowserState>(url);
    pane->load();
    EXPECT_TRUE(waitUntil([&] { return listed(*pane, url); })) << url.toString().toStdString();
    return pane;
}

/// Makes listings of chosen paths fail as long as it lives.
class ListingFault
{
public:
    // The fault matches the exact path string, so a parent or child of `path` still lists
    // normally. The lambda holds its own copies of both arguments, since the reader keeps it
    // beyond this constructor.
    ListingFault(const QString &path, int code)
    {
        FileItemReader::setListingFaultForTesting([path, code](const QString &listed) -> std::optional<platform::PosixError> {
            if (listed == path)
                return platform::PosixError::fromErrno(code);
            return std::nullopt;
        });
    }
    // Clears the one shared hook instead of putting back an earlier one, so two of these objects
    // must not overlap in time.
    ~ListingFault() { FileItemReader::setListingFaultForTesting({}); }
};

/// A mount table read from a fixture file, installed for the life of the object.
class FixtureMounts
{
public:
    // The initialisers run in the order the members are declared: `write()` needs `m_tree`, and
    // the table needs the path that `write()` returns. Moving the fields would break this.
    FixtureMounts(const TempTree &tree, const QByteArray &extraLines)
        : m_tree(tree), m_file(write(extraLines)), m_table(m_file)
    {
        MountTable::setShared(&m_table);
    }
    // The shared pointer refers to a member of this object, so it is cleared before that member is
    // destroyed.
    ~FixtureMounts() { MountTable::setShared(nullptr); }

    // The file is written before the table is invalidated, so a read that follows the invalidation
    // finds the new rows. Tests post their mount notification after this call.
    void rewrite(const QByteArray &extraLines)
    {
        write(extraLines);
        m_table.invalidate();
    }

private:
    QString write(const QByteArray &extraLines) const
    {
        // Row 28 is the root file system and is present in every version of the file. The rows
        // tests add name 28 as their parent, or another row that leads to it, so the table stays
        // one tree.
        return m_tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n" + extraLines);
    }
    // Held by reference: the tree must outlive this object, so tests declare the tree first.
    const TempTree &m_tree;
    QString m_file;
    MountTable m_table;
};

constexpr int kFallbackWaitMs = 2400; // past the 2 s of the delayed fallback

} // namespace

using PaneLoadFailure = PaneTest;

// A move inside one tree is a rename, which keeps the folder's inode and birth time. The pane can
// thus tell that the folder at the new path is the one it listed, and swaps its URL without
// showing an error or adding to the history.
TEST_F(PaneLoadFailure, AFolderMovedOnItsVolumeIsFollowedQuietly)
{
    struct Case {
        const char *name;
        const char *to;
    };
    const Case cases[] = {
        {"renamed in place", "work/renamed"},
        {"moved into a folder beside it", "work/archive/2024/listed"},
        // Deeper than any search near the old path reaches: the pane holds the folder itself.
        {"moved four levels down", "work/archive/2024/q1/jan/listed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.file(QStringLiteral("work/listed/plan.txt"));
        // Creating the deepest folder also creates `work/archive/2024`, so the parent of each
        // row's target exists. The target itself does not, which makes `mv` rename the folder to
        // that path instead of moving it inside.
        tree.dir(QStringLiteral("work/archive/2024/q1/jan"));
        const QUrl before = local(tree(QStringLiteral("work/listed")));
        const QUrl after = local(tree(QLatin1String(c.to)));
        const std::unique_ptr<BrowserState> pane = listedPane(before);
        ASSERT_TRUE(pane->listedIdentity().has_value());
        EXPECT_TRUE(pane->listedIdentity()->birthTime.has_value()) << "ext4 keeps birth times";
        EXPECT_TRUE(pane->listedIdentity()->handle) << "a folder on a fixed local disk is held";

        shell(QStringLiteral("mv"), {before.toLocalFile(), after.toLocalFile()});
        pane->reload();
        // Waits for the new URL, because the pane still rests at the old one when `reload()` is
        // called.
        ASSERT_TRUE(waitUntil([&] { return listed(*pane, after); }));
        EXPECT_EQ(pane->currentURL(), after);
        EXPECT_FALSE(pane->loadError().has_value());
        EXPECT_TRUE(pane->backStack().isEmpty()) << "no history entry";
        // The file inside proves that the new path was really read, which the URL alone would not.
        ASSERT_EQ(pane->items().size(), 1);
        EXPECT_EQ(pane->items().first().name, QStringLiteral("plan.txt"));
    }
}

TEST_F(PaneLoadFailure, AFolderRenamedAmongAHundredThousandEntriesIsFollowed)
{
    TempTree tree;
    const QString work = tree.dir(QStringLiteral("work"));
    tree.file(QStringLiteral("work/listed/plan.txt"));
    // More entries beside the folder than any search near its old path looks at.
    const int fd = ::open(work.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = "entry-" + QByteArray::number(i);
        const int file = ::openat(fd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
    }
    ::close(fd);
    const QUrl before = local(tree(QStringLiteral("work/listed")));
    const QUrl after = local(tree(QStringLiteral("work/renamed")));
    const std::unique_ptr<BrowserState> pane = listedPane(before);
    ASSERT_TRUE(pane->listedIdentity().has_value());

    shell(QStringLiteral("mv"), {before.toLocalFile(), after.toLocalFile()});
    pane->reload();
    // Allows ten seconds, since the look-ups may have to work beside a folder with 100001 entries.
    ASSERT_TRUE(waitUntil([&] { return listed(*pane, after); }, 10000));
    EXPECT_EQ(pane->currentURL(), after);
    EXPECT_FALSE(pane->loadError().has_value());
    ASSERT_EQ(pane->items().size(), 1);
    EXPECT_EQ(pane->items().first().name, QStringLiteral("plan.txt"));
}

// Two panes lose their folders together. One stays and must fall back after the delay; the other
// navigates away while its fallback is still pending, and that fallback must then do nothing.
TEST_F(PaneLoadFailure, AVanishedFolderShowsItsErrorThenItsParentUnlessThePaneMovedOn)
{
    TempTree tree;
    tree.dir(QStringLiteral("work/first/inner"));
    tree.dir(QStringLiteral("work/second"));
    tree.dir(QStringLiteral("elsewhere"));
    const QUrl work = local(tree(QStringLiteral("work")));
    const QUrl first = local(tree(QStringLiteral("work/first/inner")));
    const QUrl second = local(tree(QStringLiteral("work/second")));
    const QUrl elsewhere = local(tree(QStringLiteral("elsewhere")));
    const std::unique_ptr<BrowserState> staying = listedPane(first);
    const std::unique_ptr<BrowserState> leaving = listedPane(second);

    // Removing `work/first` takes `inner` and its parent, so the nearest folder left for the first
    // pane is `work`. The second pane loses just its own folder.
    shell(QStringLiteral("rm"), {QStringLiteral("-rf"), tree(QStringLiteral("work/first")), second.toLocalFile()});
    staying->reload();
    leaving->reload();
    ASSERT_TRUE(waitUntil([&] { return failed(*staying) && failed(*leaving); }));
    // The clock starts once both errors have been seen, a little after the pane began its own
    // delay. The lower bound below is therefore 1500 ms and not the full 2000.
    QElapsedTimer shown;
    shown.start();
    EXPECT_EQ(staying->loadError(), errorText(ENOENT));
    EXPECT_EQ(staying->listedURL(), first);
    EXPECT_TRUE(staying->items().isEmpty());
    // This must come before the delay has run out, or the pane would already have moved to its
    // parent and the test would prove nothing.
    leaving->navigate(elsewhere);

    // The nearest folder that exists, two levels up, about 2 s after the message.
    ASSERT_TRUE(waitUntil([&] { return listed(*staying, work); }, 5000));
    EXPECT_GE(shown.elapsed(), 1500);
    EXPECT_EQ(staying->currentURL(), work);
    EXPECT_FALSE(staying->loadError().has_value());
    EXPECT_TRUE(staying->backStack().isEmpty()) << "no history entry";

    // Both panes failed at about the same time, so once the first has fallen back, another half
    // second covers the moment at which the second would have moved.
    QTest::qWait(500);
    EXPECT_EQ(leaving->currentURL(), elsewhere) << "a pane that moved on stays where it went";
    EXPECT_TRUE(listed(*leaving, elsewhere));
}

TEST_F(PaneLoadFailure, AFolderFoundAgainIsNotFollowedIntoTheTrashOrWhenItIsANewFolder)
{
    // The per-user Trash name of a volume: for user id 1000 this gives `work/.Trash-1000/files`.
    // It lies beside the listed folder, within reach of a search near the old path.
    const QString trashFiles = QStringLiteral("work/.Trash-%1/files").arg(::getuid());
    struct Case {
        const char *name;
        QString to;
        bool newBirth; ///< the listed identity's birth time differs, as for a reused inode number
    };
    const Case cases[] = {
        {"moved into the volume's Trash beside it", trashFiles + QStringLiteral("/listed"), false},
        {"a new folder at the same inode number", QStringLiteral("work/renamed"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.dir(QStringLiteral("work/listed"));
        tree.dir(trashFiles);
        const QUrl before = local(tree(QStringLiteral("work/listed")));
        const QUrl after = local(tree(c.to));
        const std::unique_ptr<BrowserState> pane = listedPane(before);
        ASSERT_TRUE(pane->listedIdentity().has_value());
        // Changes a copy and hands it back, with the device and file number left as listed. A
        // birth time that is off by one stands for a different folder that was given the same
        // inode number.
        BrowserState::ListedIdentity identity = *pane->listedIdentity();
        if (c.newBirth) {
            ASSERT_TRUE(identity.birthTime.has_value());
            *identity.birthTime += 1;
            pane->setListedIdentity(identity);
        }

        shell(QStringLiteral("mv"), {before.toLocalFile(), after.toLocalFile()});
        // Shows that the plain search by device and file number does find the moved folder. The
        // error that follows is thus the pane's decision to refuse the match, not a search that
        // came up empty.
        EXPECT_EQ(resolveVolPath(identity.device, identity.fileID, before), after) << "within the search's reach";
        pane->reload();
        ASSERT_TRUE(waitUntil([&] { return failed(*pane); }));
        EXPECT_EQ(pane->currentURL(), before);
        EXPECT_EQ(pane->loadError(), errorText(ENOENT));
    }
}

TEST_F(PaneLoadFailure, AFolderThatCannotBeReadKeepsItsMessage)
{
    TempTree tree;
    const QUrl locked = local(tree.dir(QStringLiteral("locked")));
    // The folder exists and is readable on disk; the error is injected. Permission bits would not
    // stop a test that runs as root, whereas this does.
    const ListingFault fault(locked.toLocalFile(), EACCES);
    BrowserState pane(locked);
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return failed(pane); }));
    EXPECT_EQ(pane.loadError(), errorText(EACCES));
    EXPECT_EQ(pane.listedURL(), locked);

    // Outlasts the delay after which a vanished folder gives way to its parent. EACCES means the
    // folder is still there, so the pane has to stay on it.
    QTest::qWait(kFallbackWaitMs);
    EXPECT_EQ(pane.currentURL(), locked) << "no delayed move";
    EXPECT_EQ(pane.loadError(), errorText(EACCES));
}

// The path lies under a media root, but the mount table has no row for its volume. The pane then
// names the volume and asks for it to be mounted, where a plain missing folder would lead to the
// parent.
TEST_F(PaneLoadFailure, AFolderOnAnUnmountedVolumeAsksForTheDriveAndListsOnceItIsBack)
{
    TempTree tree;
    const QString media = tree.dir(QStringLiteral("media/anna"));
    setMediaRoots(QStringList{media});
    // No extra rows: just the root file system is mounted, so `Backup` counts as absent.
    FixtureMounts mounts(tree, {});
    // The request list is shared by the whole process, so leftovers of another test would upset
    // the exact comparison below.
    ServerAutoMount::shared().clearRequests();
    const QUrl projects = local(media + QStringLiteral("/Backup/Projects"));

    BrowserState pane(projects);
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return failed(pane); }));
    EXPECT_EQ(pane.loadError(), QStringLiteral("“Backup” isn’t connected. Reconnect the drive to see its files."));
    EXPECT_EQ(pane.listedURL(), projects);
    EXPECT_TRUE(pane.items().isEmpty());
    // The name is the path component right below the media root: `media/anna/Backup/Projects`
    // gives `Backup`. The request keeps the full folder URL beside it.
    EXPECT_EQ(ServerAutoMount::shared().requests(),
              (QList<ServerAutoMount::Request>{{projects, QStringLiteral("Backup")}}));
    QTest::qWait(kFallbackWaitMs);
    EXPECT_EQ(pane.currentURL(), projects) << "no move to a parent folder";

    // The drive is attached.
    tree.file(QStringLiteral("media/anna/Backup/Projects/plan.txt"));
    // The files and the mount row must be in place before the notification, because the pane loads
    // again in answer to it; the test itself calls no `reload()`.
    mounts.rewrite("50 28 8:17 / " + media.toUtf8() + "/Backup rw - exfat /dev/sdb1 rw\n");
    platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount),
                                                 local(media + QStringLiteral("/Backup")));
    // The failed load already left `listedURL()` at this folder, so the missing error is what
    // tells the new listing from the old failure.
    ASSERT_TRUE(waitUntil([&] { return listed(pane, projects) && !pane.loadError(); }));
    ASSERT_EQ(pane.items().size(), 1);
    EXPECT_EQ(pane.items().first().name, QStringLiteral("plan.txt"));

    ServerAutoMount::shared().clearRequests();
    setMediaRoots(std::nullopt);
}

TEST_F(PaneLoadFailure, AFolderInAGvfsShareNamesTheShareWhileItIsAwayAndListsOnceItIsBack)
{
    TempTree tree;
    const QString gvfs = tree.dir(QStringLiteral("gvfs"));
    // The GVfs root is a mount of its own, and the shares appear as folders inside it. Share rows
    // name row 46 as their parent.
    const QByteArray root = "46 28 0:46 / " + gvfs.toUtf8() + " rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw\n";
    // The `%20` is part of the folder's real name on disk. The message shows it decoded, as `team
    // files`.
    const QString team = gvfs + QStringLiteral("/smb-share:server=nas,share=team%20files");
    const QString other = tree.dir(QStringLiteral("gvfs/smb-share:server=nas,share=other"));
    const QByteArray otherRow = "48 46 0:48 / " + other.toUtf8() + " rw - fuse.gvfsd-fuse gvfsd-fuse rw\n";
    FixtureMounts mounts(tree, root + otherRow);
    ServerAutoMount::shared().clearRequests();
    const QUrl docs = local(team + QStringLiteral("/docs"));

    BrowserState pane(docs);
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return failed(pane); }));
    EXPECT_EQ(pane.loadError(), QStringLiteral("“team files” isn’t connected."));
    EXPECT_EQ(ServerAutoMount::shared().requests(), (QList<ServerAutoMount::Request>{{docs, QStringLiteral("team files")}}));
    const std::unique_ptr<BrowserState> elsewhere = listedPane(local(other));
    // Created after that pane has finished its first listing, so the count covers just the loads
    // that the two notifications below might cause.
    QSignalSpy elsewhereLoads(elsewhere.get(), &BrowserState::isLoadingChanged);

    // GVfs serves the share again, at the same folder.
    tree.file(QStringLiteral("gvfs/smb-share:server=nas,share=team%20files/docs/plan.txt"));
    mounts.rewrite(root + otherRow + "47 46 0:47 / " + team.toUtf8() + " rw - fuse.gvfsd-fuse gvfsd-fuse rw\n");
    platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount), local(team));
    ASSERT_TRUE(waitUntil([&] { return listed(pane, docs) && !pane.loadError(); }));
    ASSERT_EQ(pane.items().size(), 1);
    EXPECT_EQ(pane.items().first().name, QStringLiteral("plan.txt"));

    // And goes: the pane says so again.
    mounts.rewrite(root + otherRow);
    ASSERT_TRUE(QDir(team).removeRecursively());
    platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidUnmount), local(team));
    ASSERT_TRUE(waitUntil([&] { return failed(pane); }));
    EXPECT_EQ(pane.loadError(), QStringLiteral("“team files” isn’t connected."));
    EXPECT_TRUE(pane.items().isEmpty());
    EXPECT_EQ(elsewhereLoads.count(), 0) << "a pane in another share stays as it is";
    ServerAutoMount::shared().clearRequests();
}

// The folders are ordinary local ones; the fixture's cifs row is what makes one of them a network
// mount. The look-ups must decide from the table, since a status read on a server that is away can
// block.
TEST_F(PaneLoadFailure, TheLookUpsNeverTouchAFolderOnANetworkMount)
{
    TempTree tree;
    const QString share = tree.dir(QStringLiteral("net/share"));
    tree.dir(QStringLiteral("disk/share"));
    FixtureMounts mounts(tree, "60 28 0:60 / " + share.toUtf8() + " rw - cifs //nas/share rw\n");
    CountingFileSystemCalls calls;

    struct Case {
        const char *name;
        QString root;
        bool network;
    };
    const Case cases[] = {
        {"under a network mount: nothing, without a status read", share, true},
        {"on a local disk: the parent, after reading the disk", tree(QStringLiteral("disk/share")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.reset();
        const QUrl gone = local(c.root + QStringLiteral("/gone"));
        EXPECT_EQ(QCoro::waitFor(BrowserState::nearestExistingFolder(gone)),
                  c.network ? std::nullopt : std::optional<QUrl>(local(c.root)));

        BrowserState pane(gone);
        // A made-up identity with neither birth time nor handle, so there is no held folder to ask
        // and the look-up has to go by path and numbers.
        pane.setListedIdentity(BrowserState::ListedIdentity{gone, 1, 2, std::nullopt, nullptr});
        EXPECT_EQ(QCoro::waitFor(pane.relocatedListedFolder(gone)), std::nullopt);
        // Checks both directions: no call under the share, and at least one under the local
        // folder, which shows that the counter does see these look-ups.
        EXPECT_EQ(calls.callsUnder(c.root).isEmpty(), c.network);
    }
}

TEST_F(PaneLoadFailure, LeavingAnArchiveOnANetworkMountReadsItOffTheGuiThread)
{
    TempTree tree;
    const QString share = tree.dir(QStringLiteral("net/share"));
    const QString disk = tree.dir(QStringLiteral("disk"));
    FixtureMounts mounts(tree, "60 28 0:60 / " + share.toUtf8() + " rw - cifs //nas/share rw\n");
    CountingFileSystemCalls calls;

    enum class Way { up, backOut };
    struct Case {
        const char *name;
        QString folder;
        Way way;
        bool network;
    };
    const Case cases[] = {
        {"up from a local archive", disk, Way::up, false},
        {"up from an archive on a share", share, Way::up, true},
        {"backing out of a local archive, no history", disk, Way::backOut, false},
        {"backing out of an archive on a share, no history", share, Way::backOut, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // `tree.file()` takes a path inside the tree, so the tree's own path and one slash are cut
        // off: `<tree>/disk` becomes `disk`, and the file `disk/photos.zip`.
        const QString archive = tree.file(c.folder.mid(tree.path().size() + 1) + QStringLiteral("/photos.zip"), "PK");
        QUrl root;
        root.setScheme(QLatin1String(kArchiveEntryScheme));
        root.setHost(QString());
        // The path ends at the archive file with nothing after it, which makes this the archive's
        // root. Leaving it leads to the folder that holds the file.
        root.setPath(archive);
        BrowserState pane(root);
        // Reset after the pane is built, so the calls counted are those made while leaving the
        // archive.
        calls.reset();
        if (c.way == Way::up)
            pane.goUp();
        else
            pane.backOut(root);
        ASSERT_TRUE(waitUntil([&] { return listed(pane, local(c.folder)); }));
        EXPECT_EQ(pane.selection(), QSet<QUrl>{local(archive)});
        EXPECT_FALSE(calls.callsUnder(archive).isEmpty()) << "the archive was looked for";
        // Together with the check above, this means the archive on the share was looked for, but
        // from another thread, so a slow server cannot freeze the window.
        if (c.network) {
            EXPECT_EQ(calls.guiThreadCallsUnder(share), QList<QByteArray>{});
        }
        // Going up is a navigation and adds a history entry, while backing out adds none.
        EXPECT_EQ(pane.backStack().isEmpty(), c.way == Way::backOut);
    }
}

TEST_F(PaneLoadFailure, ServerAndArchiveFailuresShowTheirOwnMessages)
{
    // The session saw ECONNREFUSED; the code carries the number every system reads the same.
    RemoteSessionRegistry::shared().setListSourceForTesting([](const QUrl &) {
        // On Linux ECONNREFUSED is 111, while Darwin uses 61. The conversion is why the expected
        // support code ends in 61.
        return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(
            std::unexpected(RemoteError::network(platform::darwinErrorNumber(ECONNREFUSED)))));
    });
    BrowserState server(QUrl(QStringLiteral("sftp://h/x")));
    server.load();
    ASSERT_TRUE(waitUntil([&] { return failed(server); }));
    EXPECT_EQ(server.loadError(), QStringLiteral("The server refused the connection. (WF-NET-61)"));
    RemoteSessionRegistry::shared().setListSourceForTesting({});

    TempTree tree;
    const QUrl start = local(tree.dir(QStringLiteral("start")));
    QUrl docs;
    docs.setScheme(QLatin1String(kArchiveEntryScheme));
    docs.setHost(QString());
    // Gives `<tree>/start/a.zip/docs`: the archive file is real, the folder inside it exists just
    // in the URL.
    docs.setPath(tree.file(QStringLiteral("start/a.zip"), "PK") + QStringLiteral("/docs"));
    using Case = ArchiveBrowser::Failure::Case;
    struct Row {
        const char *name;
        ArchiveBrowser::Failure failure;
        bool backsOut;
    };
    const Row rows[] = {
        {"a cancelled password prompt backs out without a word", {Case::cancelled, {}}, true},
        {"an archive that cannot be read", {Case::unreadable, QStringLiteral("Truncated header")}, false},
        {"a path that is not in the archive", {Case::notFound, {}}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ArchiveBrowser::shared().setItemsSourceForTesting([failure = row.failure](const QUrl &, bool) {
            return QtFuture::makeReadyFuture(ArchiveBrowser::Listing(std::unexpected(failure)));
        });
        BrowserState pane(start);
        // Navigating puts `start` on the back stack. The cancelled row must take that entry off
        // again as it returns, so the stack ends up empty.
        pane.navigate(docs);
        if (row.backsOut) {
            ASSERT_TRUE(waitUntil([&] { return listed(pane, start); }));
            EXPECT_FALSE(pane.loadError().has_value());
            EXPECT_TRUE(pane.backStack().isEmpty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return failed(pane); }));
            EXPECT_EQ(pane.loadError(), row.failure.localizedDescription());
            EXPECT_EQ(pane.currentURL(), docs);
            EXPECT_EQ(pane.listedURL(), docs);
        }
    }
    ArchiveBrowser::shared().setItemsSourceForTesting({});
}

// `work/gone` is not created, so the pane's own load is bound to fail as well. Neither that
// failure nor the one passed in by hand may touch the pane after it has moved on.
TEST_F(PaneLoadFailure, AFailureOfASupersededLoadChangesNothing)
{
    TempTree tree;
    const QUrl gone = local(tree(QStringLiteral("work/gone")));
    const QUrl here = local(tree.dir(QStringLiteral("work/here")));
    tree.file(QStringLiteral("work/here/notes.txt"));
    FailingPane pane(gone);
    pane.load();
    // The failure reaches the handler, whose look-ups wait for the disk while a newer load
    // takes over.
    pane.handleLoadFailure(LoadFailure{platform::PosixError::fromErrno(ENOENT)}, gone);
    pane.navigate(here);
    ASSERT_TRUE(waitUntil([&] { return listed(pane, here); }));
    // Gives late look-ups time to finish, so a result that wrongly overwrote the new listing would
    // show in the checks below.
    QTest::qWait(500);
    EXPECT_EQ(pane.listedURL(), here);
    EXPECT_FALSE(pane.loadError().has_value());
    EXPECT_EQ(pane.items().size(), 1);
    EXPECT_FALSE(pane.isLoading());
}

TEST_F(PaneLoadFailure, APreparedFallbackIsUsedOnce)
{
    TempTree tree;
    const QUrl locked = local(tree.dir(QStringLiteral("locked")));
    const QUrl fallback = local(tree.dir(QStringLiteral("fallback")));
    const ListingFault fault(locked.toLocalFile(), EACCES);
    BrowserState pane(locked);
    // Must be set before the load, which consults it on failure. It pairs the one folder it
    // applies to with the folder to show in its place.
    pane.setUnreadableFallback(BrowserState::UnreadableFallback{locked, fallback});
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return listed(pane, fallback); }));
    EXPECT_EQ(pane.currentURL(), fallback);
    EXPECT_FALSE(pane.loadError().has_value());
    EXPECT_FALSE(pane.unreadableFallback().has_value());
    EXPECT_TRUE(pane.backStack().isEmpty()) << "no history entry";

    // The fault is still active, so the same folder fails again. With the fallback used up, the
    // pane now stays and shows the error.
    pane.navigate(locked);
    ASSERT_TRUE(waitUntil([&] { return failed(pane); }));
    EXPECT_EQ(pane.currentURL(), locked);
    EXPECT_EQ(pane.loadError(), errorText(EACCES));
}
