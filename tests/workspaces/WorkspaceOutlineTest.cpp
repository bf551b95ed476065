// A workspace's folders by pane, how each is presented, and whether each can open now.

#include "workspaces/WorkspaceAvailability.h"
#include "workspaces/WorkspaceLocation.h"
#include "workspaces/WorkspaceOutline.h"

#include "../model/ListingSupport.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"
#include "support/ChildTest.h"
#include "support/TestSupport.h"
#include "window/PinnedTabsStore.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace wf;
using Workspace = WorkspacesService::Workspace;
using Entry = WorkspaceOutline::Entry;
using Kind = WorkspaceLocation::Kind;
using Problem = WorkspaceAvailability::Problem;

namespace {

// The path is decoded as UTF-8, so a byte that is not valid UTF-8 can't pass through here intact;
// the one case that needs such a name builds its path with pathFromNative instead.
QUrl file(const char *path)
{
    return platform::fileUrl(QString::fromUtf8(path));
}

// `index` is the tab's position among the tabs shown, `stored` its position in the list it came
// from. The two part ways once an unusable string is dropped: tab(1, c, 2) is the second tab, read
// from the third string.
Entry tab(int index, const QUrl &url, qsizetype stored)
{
    return Entry{{Entry::Kind::tab, index}, url, stored};
}

// `index` counts panes from 0, and pane 0 is the one that holds the tabs. The list of pane folders
// begins at pane 1, so its entry 0 belongs to pane 1 and its entry 1 to pane 2, as in pane(2, g,
// 1).
Entry pane(int index, const QUrl &url, qsizetype stored)
{
    return Entry{{Entry::Kind::pane, index}, url, stored};
}

/// The stored indices of every entry, pane by pane.
QList<qsizetype> storedIndices(const WorkspaceOutline &outline)
{
    // Gathered on their own because comparing entries leaves the stored place out; a wrong index
    // would otherwise go unnoticed.
    QList<qsizetype> indices;
    for (const Entry &entry : outline.entries())
        indices << entry.storedIndex;
    return indices;
}

/// Media roots of the test's own for as long as it lives.
struct MediaRoots {
    // The setting is global, not tied to this object, so two of these must not overlap: the first
    // to be destroyed would clear the roots for the other as well.
    explicit MediaRoots(const QString &root) { setMediaRoots(QStringList{root}); }
    ~MediaRoots() { setMediaRoots(std::nullopt); }
};

} // namespace

TEST(WorkspaceOutlines, ArrangeFoldersByPaneAndKeepTheirStoredPlaces)
{
    const QUrl a = file("/srv/a"), b = file("/srv/b"), c = file("/srv/c"), f = file("/srv/f"), g = file("/srv/g");
    // Builds a saved record with tabs a and b. `change` runs last, so a case can add fields or
    // replace the tab list altogether.
    const auto record = [&](auto change) {
        Workspace w;
        w.id = QStringLiteral("W");
        w.urls = {savedLocationString(a), savedLocationString(b)};
        change(w);
        return w;
    };
    // `layout` is the layout the outline must end up with, which need not be the one in the
    // record: "hexagon" is not a known layout and falls back to a single pane.
    struct Case {
        const char *name;
        WorkspaceOutline outline;
        PaneLayout layout;
        QList<QList<Entry>> panes;
        QList<qsizetype> stored;
    };
    // Tabs close up over a bad string, while pane folders do not. With {nullopt, g} in a row of
    // three, the middle pane stays an empty list and g remains in pane 2, because a pane folder's
    // place in the list decides which pane it fills.
    const Case cases[] = {
        {"one pane ignores pane folders", WorkspaceOutline(PaneLayout::single, {a}, {f, g}), PaneLayout::single,
         {{tab(0, a, 0)}}, {0}},
        {"row of three with one folder", WorkspaceOutline(PaneLayout::row3, {a}, {f}), PaneLayout::row3,
         {{tab(0, a, 0)}, {pane(1, f, 0)}, {}}, {0, 0}},
        {"row of three with a gap", WorkspaceOutline(PaneLayout::row3, {a}, {std::nullopt, g}), PaneLayout::row3,
         {{tab(0, a, 0)}, {}, {pane(2, g, 1)}}, {0, 1}},
        {"no tabs", WorkspaceOutline(PaneLayout::row2, {}, {f}), PaneLayout::row2, {{}, {pane(1, f, 0)}}, {0}},
        {"saved two panes without folders", WorkspaceOutline(record([](Workspace &w) { w.paneLayout = "row.2"; })),
         PaneLayout::row2, {{tab(0, a, 0), tab(1, b, 1)}, {}}, {0, 1}},
        {"saved second folder of an old record",
         WorkspaceOutline(record([&](Workspace &w) { w.secondaryURL = savedLocationString(c); })), PaneLayout::row2,
         {{tab(0, a, 0), tab(1, b, 1)}, {pane(1, c, 0)}}, {0, 1, 0}},
        {"pane folders without a layout are not used",
         WorkspaceOutline(record([&](Workspace &w) { w.paneURLs = QStringList{savedLocationString(c)}; })),
         PaneLayout::single, {{tab(0, a, 0), tab(1, b, 1)}}, {0, 1}},
        {"unknown layout", WorkspaceOutline(record([&](Workspace &w) { w.paneLayout = "hexagon"; })), PaneLayout::single,
         {{tab(0, a, 0), tab(1, b, 1)}}, {0, 1}},
        {"a bad tab string between two good ones",
         WorkspaceOutline(record([&](Workspace &w) { w.urls = {savedLocationString(a), "", savedLocationString(c)}; })),
         PaneLayout::single, {{tab(0, a, 0), tab(1, c, 2)}}, {0, 2}},
        {"a bad pane string keeps the others in place",
         WorkspaceOutline(record([&](Workspace &w) {
             // The empty string takes up the place of pane 1, which stays empty. g is entry 1 of
             // the list and so still lands in pane 2 with stored index 1.
             w.paneLayout = "row.3";
             w.paneURLs = QStringList{"", savedLocationString(g)};
         })),
         PaneLayout::row3, {{tab(0, a, 0), tab(1, b, 1)}, {}, {pane(2, g, 1)}}, {0, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outline.layout, c.layout);
        // Compares kind, index and URL only; the check after it covers the stored places.
        EXPECT_EQ(c.outline.panes, c.panes);
        EXPECT_EQ(storedIndices(c.outline), c.stored);
        // Panes without a folder count too: the list has one element for each pane of the layout,
        // so code can index it by pane number.
        EXPECT_EQ(c.outline.panes.size(), paneLayouts::paneCount(c.layout));
    }
    // The home folder comes from the tabs alone. Here f fills pane 1, yet there is no home URL,
    // and the filled count is 1 out of three panes.
    const WorkspaceOutline noTabs(PaneLayout::row3, {}, {f});
    EXPECT_FALSE(noTabs.homeURL());
    EXPECT_EQ(noTabs.filledPaneCount(), 1);
    const WorkspaceOutline three(PaneLayout::row2, {a, b}, {c});
    EXPECT_EQ(three.homeURL(), a);
    // Entries run pane by pane: the tabs of pane 0 in order, then the folders of the later panes.
    EXPECT_EQ(three.entries(), (QList<Entry>{tab(0, a, 0), tab(1, b, 1), pane(1, c, 0)}));
    EXPECT_EQ(tab(0, a, 0), tab(0, a, 7)) << "the stored place is no part of equality";
}

TEST(WorkspaceLocations, PresentEachKindOfPlace)
{
    test::TempTree tree;
    const QString media = tree.dir(QStringLiteral("media/ann"));
    // Has to outlive the loop below, since the locations built there are sorted into drives and
    // ordinary folders by the media roots in force at that moment.
    MediaRoots roots(media);
    const QString home = QStringLiteral("/home/ann");
    // The lone byte E9 at the end is not valid UTF-8. The URL must still carry it, while the title
    // and path meant for display show the replacement character U+FFFD, written as EF BF BD in the
    // expected text.
    const QString nonUtf8 = platform::pathFromNative(QByteArray("/home/ann/caf\xE9"));
    // `home` is given for each case, so the results do not hang on the account that runs the test,
    // and a case can put the home folder on a drive.
    struct Case {
        const char *name;
        QUrl url;
        QString home;
        Kind kind;
        QString title;
        QString location;
        QString fullPath;
    };
    // A drive is the first folder below a media root. For Backup/Photos/2024 the title is the last
    // part, 2024, and the location joins the parts before it, "Backup › Photos"; the top folder
    // has none before it and says "Drive". The drive rule wins over the home rule, so a home
    // folder on a drive is a volume and gets no "~". For servers the location names the user but
    // not the port, which appears only in the full path.
    const Case cases[] = {
        {"home folder", file("/home/ann"), home, Kind::home, "ann", "Home folder", "/home/ann"},
        {"a folder in home", file("/home/ann/Documents"), home, Kind::folder, "Documents", "~", "/home/ann/Documents"},
        {"deeper in home", file("/home/ann/Documents/Work"), home, Kind::folder, "Work", "~/Documents",
         "/home/ann/Documents/Work"},
        {"outside home", file("/usr/share/doc"), home, Kind::folder, "doc", "/usr/share", "/usr/share/doc"},
        {"a sibling of home with the same start", file("/home/anna/x"), home, Kind::folder, "x", "/home/anna",
         "/home/anna/x"},
        {"root", file("/"), home, Kind::folder, "/", "/", "/"},
        {"a drive's top folder", platform::fileUrl(media + "/Backup"), home, Kind::volume, "Backup", "Drive",
         media + "/Backup"},
        {"inside a drive", platform::fileUrl(media + "/Backup/Photos/2024"), home, Kind::volume, "2024",
         QString::fromUtf8("Backup › Photos"), media + "/Backup/Photos/2024"},
        {"a home folder on a drive", platform::fileUrl(media + "/Disk/ann/Docs"), media + "/Disk/ann", Kind::volume,
         "Docs", QString::fromUtf8("Disk › ann"), media + "/Disk/ann/Docs"},
        {"the drive home itself", platform::fileUrl(media + "/Disk/ann"), media + "/Disk/ann", Kind::volume, "ann",
         "Disk", media + "/Disk/ann"},
        {"an app page", virtualPageURL(QLatin1StringView("Recents")), home, Kind::place, "Recents", "In Wrenfold",
         "Recents"},
        {"sftp root without a user", QUrl("sftp://h/"), home, Kind::server, "h", QString::fromUtf8("h · SFTP"),
         "sftp://h/"},
        {"sftp root with a user", QUrl("sftp://bo@h:2222/"), home, Kind::server, "h", QString::fromUtf8("bo@h · SFTP"),
         "sftp://bo@h:2222/"},
        {"sftp folder", QUrl("sftp://h/srv/share/Docs"), home, Kind::server, "Docs",
         QString::fromUtf8("h · SFTP /srv/share"), "sftp://h/srv/share/Docs"},
        {"ftps folder", QUrl("ftps://h/Docs"), home, Kind::server, "Docs", QString::fromUtf8("h · FTPS"), "ftps://h/Docs"},
        {"a name that is not UTF-8", platform::fileUrl(nonUtf8), home, Kind::folder, QString::fromUtf8("caf\xEF\xBF\xBD"),
         "~", QString::fromUtf8("/home/ann/caf\xEF\xBF\xBD")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const WorkspaceLocation location(c.url, c.home);
        EXPECT_EQ(location.url, c.url);
        // Compared as ints so that a mismatch prints as two plain numbers.
        EXPECT_EQ(int(location.kind), int(c.kind));
        EXPECT_EQ(location.name, c.title);
        EXPECT_EQ(location.location, c.location);
        EXPECT_EQ(location.fullPath, c.fullPath);
    }
    EXPECT_EQ(WorkspaceLocation::symbolName(Kind::place), "sparkles.rectangle.stack");
}

TEST(WorkspaceAvailabilityMessages, NameTheDriveOrTheMissingFolder)
{
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would split the macro's argument in two.
    EXPECT_EQ((Problem{Problem::Kind::driveNotConnected, "Backup"}.message()), QString::fromUtf8("“Backup” isn’t connected"));
    EXPECT_EQ((Problem{Problem::Kind::missing, {}}.message()), "Folder was moved or deleted");
}

TEST(WorkspaceAvailabilityChecks, LeaveSharesAndPlacesUnreadAndFindLocalFoldersGone)
{
    test::TempTree tree;
    const QString shares = tree.dir(QStringLiteral("shares"));
    // Three local cases are set up: a folder that exists, a regular file next to it, and later a
    // path "local/gone" that is never created.
    const QString local = tree.dir(QStringLiteral("local/here"));
    tree.file(QStringLiteral("local/a file"));
    MediaRoots roots(tree.dir(QStringLiteral("media")));
    // Written in the layout of Linux's mountinfo: the fifth field is the mount point and the type
    // follows the dash. arg() fills in each %1, so shares/smb/gone lies below the cifs mount and
    // counts as being on a network share.
    const QString fixture = tree.file(QStringLiteral("mountinfo"),
                                      QStringLiteral("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                     "40 22 0:50 / %1/smb rw - cifs //nas/share rw\n"
                                                     "41 22 0:51 / %1/nfs rw - nfs4 nas:/export rw\n"
                                                     "42 22 0:52 / %1/ssh rw - fuse.sshfs bo@h:/ rw\n")
                                          .arg(shares)
                                          .toUtf8());
    MountTable table(fixture);
    // `table` is a local, so the shared pointer to it must be taken back before this test ends;
    // the last line does that.
    MountTable::setShared(&table);
    test::CountingFileSystemCalls calls;
    // Nothing is mounted there really: a read would find these folders missing.
    const QList<QUrl> spared{platform::fileUrl(shares + "/smb/gone"), platform::fileUrl(shares + "/nfs/x/y"),
                             platform::fileUrl(shares + "/ssh"), virtualPageURL(QLatin1StringView("Recents")),
                             QUrl("sftp://h/gone"), QUrl("wrenfold-archive:///a.zip/x")};
    EXPECT_TRUE(WorkspaceAvailability::problems(spared).result().isEmpty());
    // An empty problem list alone would not prove that nothing was read. It also gives the later
    // count its starting point: zero calls so far, so the three seen there all come from the
    // second check.
    EXPECT_TRUE(calls.callsUnder(tree.path()).isEmpty());

    const QUrl gone = platform::fileUrl(tree(QStringLiteral("local/gone")));
    const QUrl aFile = platform::fileUrl(tree(QStringLiteral("local/a file")));
    const QHash<QUrl, Problem> found =
        WorkspaceAvailability::problems({platform::fileUrl(local), gone, aFile, gone}).result();
    // Only folders that can't open are in the result. `local` is absent because it can, and
    // `gone`, though passed twice, takes up one key.
    EXPECT_EQ(found.size(), 2);
    EXPECT_EQ(found.value(gone), (Problem{Problem::Kind::missing, {}}));
    // The path exists but is a regular file, which is reported just like a folder that is gone.
    EXPECT_EQ(found.value(aFile), (Problem{Problem::Kind::missing, {}}));
    EXPECT_EQ(calls.callsUnder(tree.path()).size(), 3) << "one status read per folder, a repeated URL once";
    MountTable::setShared(nullptr);
}

// Run by DrivesAreCheckedAgainstTheRealMountTable in a mount namespace of its own.
TEST(WorkspaceAvailabilityChild, DISABLED_DrivesAgainstTheMountTable)
{
    // The DISABLED_ prefix makes GoogleTest pass over this test in an ordinary run, which matters
    // because it mounts and unmounts a file system.
    test::TempTree tree;
    const QString media = tree.dir(QStringLiteral("media"));
    const QString drive = tree.dir(QStringLiteral("media/Backup"));
    MediaRoots roots(media);
    // Asks findmnt, so the mount state is confirmed independently of the MountTable being tested.
    // The output has one mount point a line without a heading, and whole lines are compared, so a
    // longer path that merely starts with the drive's does not match.
    const auto mounted = [&] {
        const test::ProcessResult targets = test::run(QStringLiteral("findmnt"), {"-rn", "-o", "TARGET"});
        return targets.out.split('\n').contains(QFile::encodeName(drive));
    };
    // Stops here on failure: without the mount, the folders made next would land in the plain
    // directory underneath.
    ASSERT_TRUE(test::mountTmpfs(drive, QStringLiteral("size=1m")));
    ASSERT_TRUE(mounted());
    ASSERT_TRUE(QDir().mkpath(drive + "/Photos"));
    const QUrl photos = platform::fileUrl(drive + "/Photos");
    const QUrl top = platform::fileUrl(drive);
    // On the mounted drive a folder that is gone, and a file where a folder was, cannot open.
    ASSERT_TRUE(QDir().mkpath(drive + "/Old"));
    ASSERT_TRUE(QDir().rmdir(drive + "/Old"));
    QFile standIn(drive + "/Notes");
    ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
    standIn.close();
    const QUrl old = platform::fileUrl(drive + "/Old");
    const QUrl notes = platform::fileUrl(drive + "/Notes");
    // The mounts have just changed, so a table read earlier must not be used for the check that
    // follows.
    MountTable::shared().invalidate();
    const QHash<QUrl, Problem> onDrive = WorkspaceAvailability::problems({photos, top, old, notes}).result();
    // Four URLs go in and two come back: Photos and the drive's top folder can open and are left
    // out.
    EXPECT_EQ(onDrive.size(), 2);
    EXPECT_EQ(onDrive.value(old), (Problem{Problem::Kind::missing, {}}));
    EXPECT_EQ(onDrive.value(notes), (Problem{Problem::Kind::missing, {}}));

    // Unmounting takes Photos away but leaves the empty mount point directory in place. A plain
    // existence test would therefore still find the top folder; that the drive is gone shows only
    // in the mount table.
    ASSERT_EQ(test::run(QStringLiteral("umount"), {drive}).exitCode, 0);
    ASSERT_FALSE(mounted());
    MountTable::shared().invalidate();
    const QHash<QUrl, Problem> found = WorkspaceAvailability::problems({photos, top}).result();
    // Photos no longer exists either, but the absent drive takes precedence over "missing", and
    // the name given is the drive's, not the folder's.
    EXPECT_EQ(found.value(photos), (Problem{Problem::Kind::driveNotConnected, "Backup"}));
    EXPECT_EQ(found.value(top), (Problem{Problem::Kind::driveNotConnected, "Backup"}));
}

TEST(WorkspaceAvailabilityChecks, DrivesAreCheckedAgainstTheRealMountTable)
{
    // The name must match the suite and test above exactly, DISABLED_ included. An empty string
    // means the child could be run; any other text says why not, and becomes a skip instead of a
    // failure.
    const QString refused = test::runWithPrivateMounts(QStringLiteral("WorkspaceAvailabilityChild.DISABLED_DrivesAgainstTheMountTable"));
    if (!refused.isEmpty())
        GTEST_SKIP() << refused.toStdString();
}
