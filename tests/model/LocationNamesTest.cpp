/*
 * Checks how locations are turned into titles, display paths and breadcrumb trails, and how typed
 * display paths are turned back into real ones. Most tests run on one fixture, which builds a home
 * folder in a temp tree and points the process-wide services (cloud probe, defaults store,
 * provider domains) at it before each test, then resets them. Tests that need a mount table or
 * GVfs shares install their own. Nearly every test walks a table of cases and streams the case
 * name into the expectation, so a failure tells which row broke. Shared state changed by one row
 * has to be put right before the next.
 */
#include "model/locations/LocationNames.h"

#include "ListingSupport.h"
#include "TrailSupport.h"

#include "model/MobileDeviceService.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/MountTable.h"
#include "platform/CloudProbe.h"
#include "platform/DefaultsStore.h"
#include "platform/GvfsMounts.h"
#include "platform/Paths.h"
#include "model/locations/ServerStore.h"
#include "model/locations/TrashLocations.h"
#include "support/GvfsTable.h"
#include "support/TestSupport.h"

#include <QtCore/QStorageInfo>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::everyFolderDownTo;
using wf::test::files;

namespace {

// Key written to the fixture's defaults store. It has three states that matter here: absent, true
// and false, where absent gives the same trails as true.
const QString kShowDrive = QStringLiteral("Wrenfold.settings.showICloudDrive");

// Answers only the container path and inherits the rest. Unlike the probe of the same name in
// wf::test, it does not register itself as the shared one, so the fixture does that. The two names
// do not clash because this file imports single names from wf::test, not the whole namespace.
class FakeCloudProbe : public platform::CloudProbe
{
public:
    QString container;
    QString mobileDocumentsPath() const override { return container; }
};

// Takes a plain path, not URL text, so spaces are passed as they are and a trailing slash is kept
// for the code under test to deal with.
QUrl file(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// Appends the rest unchanged: "Tags/" keeps its slash, and an empty rest gives the bare prefix,
// which is a case of its own below.
QUrl page(const QString &rest)
{
    return QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/") + rest);
}

// A temp home holding the synced drive's container (through a fake probe, since Linux has
// none) and a CloudStorage folder with the domains GoogleDrive-work and OneDrive-A.
class LocationNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before HOME is overwritten two lines down, since TearDown puts this value
        // back.
        m_oldHome = qgetenv("HOME");
        // Many expected strings are built from this path, and "~" stands for it in display paths,
        // so it is made canonical before HOME is set from it.
        home = platform::canonicalPath(m_tree.dir(QStringLiteral("home/me")));
        qputenv("HOME", home.toUtf8());
        container = m_tree.dir(QStringLiteral("home/me/Library/Mobile Documents"));
        // The drive is one folder inside the container. Application containers are siblings of it,
        // which is why the tests keep the two paths apart.
        drive = m_tree.dir(QStringLiteral("home/me/Library/Mobile Documents/com~apple~CloudDocs"));
        cloudStorage = m_tree.dir(QStringLiteral("home/me/CloudStorage"));
        google = m_tree.dir(QStringLiteral("home/me/CloudStorage/GoogleDrive-work"));
        oneDrive = m_tree.dir(QStringLiteral("home/me/CloudStorage/OneDrive-A"));
        // Deeper folders used in the cases, such as Plans/Q1 or X in the drive, are not created
        // here, so their expected names and trails must come out without the folder being there.
        m_tree.dir(QStringLiteral("home/me/CloudStorage/GoogleDrive-work/Plans"));

        // The container is filled in before the probe becomes the shared one, so nobody who asks
        // the shared probe sees it empty.
        m_probe.container = container;
        platform::CloudProbe::setShared(&m_probe);
        platform::DefaultsStore::setShared(&defaults);
        CloudProvidersService::setCloudStorageRootForTesting(cloudStorage);
        // The name given to each domain differs from its folder's name: GoogleDrive-work is shown
        // as "Google Drive". A test expecting the display name therefore cannot pass by taking the
        // last path component.
        CloudProvidersService::shared().setDomains({
            {QStringLiteral("GoogleDrive-work"), file(google), QStringLiteral("Google Drive")},
            {QStringLiteral("OneDrive-A"), file(oneDrive), QStringLiteral("OneDrive")},
        });
    }

    // Clears servers and devices after every test, though only one test sets them, so a test that
    // ends early leaves nothing behind. The defaults store and the probe are members of the
    // fixture, so the shared pointers to them must be dropped here, before the fixture is
    // destroyed.
    void TearDown() override
    {
        CloudProvidersService::shared().setDomains({});
        ServerStore::shared().setConnections({});
        MobileDeviceService::shared().setDevices({});
        CloudProvidersService::setCloudStorageRootForTesting({});
        platform::DefaultsStore::setShared(nullptr);
        platform::CloudProbe::setShared(nullptr);
        qputenv("HOME", m_oldHome);
    }

    // Linux as it is: the system probe, which has no container.
    void useSystemProbe() { platform::CloudProbe::setShared(nullptr); }

    // Starts empty for each test, because GoogleTest builds a new fixture object per test. Tests
    // write to it directly to switch the drive setting.
    platform::MemoryDefaultsStore defaults;
    QString home, container, drive, cloudStorage, google, oneDrive;

private:
    wf::test::TempTree m_tree;
    FakeCloudProbe m_probe;
    QByteArray m_oldHome;
};

} // namespace

TEST_F(LocationNames, BreadcrumbTrails)
{
    // The Trash location is the folder named "files". Taking off that last component and adding
    // "/info" gives its sibling, which must not be treated as part of the Trash.
    const QString trash = platform::localPathOrEmpty(homeTrashURL());
    const QString trashInfo = platform::deletingLastPathComponent(trash) + QStringLiteral("/info");
    // An application's Documents folder lies two levels below the container: container,
    // application folder, Documents. The expected trail skips the application folder and goes from
    // the drive straight to Documents.
    const QString appDocuments = container + QStringLiteral("/iCloud~com~example~Notes/Documents");
    struct Case {
        const char *name;
        QUrl url;
        std::optional<bool> showDrive; // empty: setting absent
        // Compared in order and in full, outermost place first and the location itself last. An
        // empty list means that the function offers no trail for this URL.
        QList<QUrl> trail;
    };
    // The rows differ mainly in where the trail starts. "/usr/lib/../share//doc/" is first reduced
    // to "/usr/share/doc" and then gives four entries from "/", while drive/X gives two, drive and
    // X, when the drive is shown. With the setting false the same folder gets each folder from the
    // root down. The setting concerns the drive alone: the domain row has it false and still
    // starts at the domain folder.
    const Case cases[] = {
        {"the root", file(QStringLiteral("/")), {}, files({QStringLiteral("/")})},
        {"a plain nested path", file(QStringLiteral("/usr/share/doc")), {},
         files({QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/usr/share"), QStringLiteral("/usr/share/doc")})},
        {"standardized first", file(QStringLiteral("/usr/lib/../share//doc/")), {},
         files({QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/usr/share"), QStringLiteral("/usr/share/doc")})},
        {"a folder in the drive, shown by default", file(drive + QStringLiteral("/X")), {},
         files({drive, drive + QStringLiteral("/X")})},
        {"a folder in the drive, shown", file(drive + QStringLiteral("/X/Y")), true,
         files({drive, drive + QStringLiteral("/X"), drive + QStringLiteral("/X/Y")})},
        {"a folder in the drive, hidden", file(drive + QStringLiteral("/X")), false,
         everyFolderDownTo(drive + QStringLiteral("/X"))},
        {"inside an application's Documents", file(appDocuments + QStringLiteral("/Sub")), true,
         files({drive, appDocuments, appDocuments + QStringLiteral("/Sub")})},
        {"inside an application's Documents, drive hidden", file(appDocuments + QStringLiteral("/Sub")), false,
         everyFolderDownTo(appDocuments + QStringLiteral("/Sub"))},
        {"a folder named Documents in the drive is no container", file(drive + QStringLiteral("/Documents/Sub")), true,
         files({drive, drive + QStringLiteral("/Documents"), drive + QStringLiteral("/Documents/Sub")})},
        {"inside a domain folder", file(google + QStringLiteral("/Plans/Q1")), false,
         files({google, google + QStringLiteral("/Plans"), google + QStringLiteral("/Plans/Q1")})},
        {"the domain folder itself", file(oneDrive), {}, files({oneDrive})},
        {"the CloudStorage folder is an ordinary folder", file(cloudStorage), {}, everyFolderDownTo(cloudStorage)},
        {"a server folder starts at the server's root",
         QUrl(QStringLiteral("sftp://me@host:2222/srv/www/")), {},
         {QUrl(QStringLiteral("sftp://me@host:2222/")), QUrl(QStringLiteral("sftp://me@host:2222/srv")),
          QUrl(QStringLiteral("sftp://me@host:2222/srv/www"))}},
        {"a device location starts at the device",
         QUrl(QStringLiteral("wrenfold-device://abc123/DCIM")), {},
         {QUrl(QStringLiteral("wrenfold-device://abc123/")), QUrl(QStringLiteral("wrenfold-device://abc123/DCIM"))}},
        {"an archive entry has the archive browser's trail",
         QUrl(QStringLiteral("wrenfold-archive:///tmp/a.zip/inner")), {}, {}},
        {"the home Trash is a place of its own", homeTrashURL(), {}, {homeTrashURL()}},
        {"inside the home Trash", file(trash + QStringLiteral("/old photos/2019")), {},
         files({trash, trash + QStringLiteral("/old photos"), trash + QStringLiteral("/old photos/2019")})},
        {"the Trash's info folder is an ordinary folder", file(trashInfo), {}, everyFolderDownTo(trashInfo)},
    };
    for (const Case &c : cases) {
        // Tests whether the row gives a value, not whether that value is true, so a row with false
        // still writes false. Rows without a value must remove the key, or they would run with the
        // setting of an earlier row.
        if (c.showDrive)
            defaults.setBool(kShowDrive, *c.showDrive);
        else
            defaults.remove(kShowDrive);
        EXPECT_EQ(breadcrumbTrail(c.url), c.trail) << c.name;
    }
}

TEST_F(LocationNames, DriveRulesNeverMatchWithoutAContainer)
{
    // SetUp has already installed the fake probe, so it is replaced here. The drive's folder is
    // still on disk; what is gone is the container path, and the folder must then be treated like
    // any other.
    useSystemProbe();
    const QString x = drive + QStringLiteral("/X");
    EXPECT_EQ(breadcrumbTrail(file(x)), everyFolderDownTo(x));
    EXPECT_EQ(folderDisplayName(file(drive)), QStringLiteral("~/Library/Mobile Documents/com~apple~CloudDocs"));
    EXPECT_FALSE(hasCloudDisplayPath(file(x)));
    EXPECT_EQ(locationTitle(file(drive)), QStringLiteral("com~apple~CloudDocs"));
    // The typed text comes back exactly as it was, lower case included, since no drive is there to
    // match it.
    EXPECT_EQ(resolveDisplayPath(QStringLiteral("icloud drive/Notes")), QStringLiteral("icloud drive/Notes"));
}

TEST_F(LocationNames, DisplayPathsAndCloudDisplayTest)
{
    struct Case {
        const char *name;
        QUrl url;
        QString displayPath;
        bool cloud;
    };
    // Several rows guard against comparing bare string prefixes. With home at /t/me, the path
    // /t/me2/x starts with the same characters but is not inside it, so it stays absolute and does
    // not become "~2/x". The drive's sibling ending in "CloudDocsX" is the same trap. The server
    // row carries the home path on another host, so no "~" may appear.
    const Case cases[] = {
        {"the drive root", file(drive), QStringLiteral("iCloud Drive"), true},
        {"a folder in the drive", file(drive + QStringLiteral("/A/B/")), QStringLiteral("iCloud Drive/A/B"), true},
        {"the container beside the drive", file(container), QStringLiteral("~/Library/Mobile Documents"), false},
        {"a sibling whose name starts like the drive", file(drive + QStringLiteral("X")),
         QStringLiteral("~/Library/Mobile Documents/com~apple~CloudDocsX"), false},
        {"the Desktop", file(home + QStringLiteral("/Desktop")), QStringLiteral("~/Desktop"), false},
        {"the home folder", file(home), QStringLiteral("~"), false},
        {"a sibling of the home folder", file(home + QStringLiteral("2/x")), home + QStringLiteral("2/x"), false},
        {"a system folder", file(QStringLiteral("/usr/share")), QStringLiteral("/usr/share"), false},
        {"a domain subfolder", file(google + QStringLiteral("/Plans")), QStringLiteral("Google Drive/Plans"), true},
        {"a domain folder", file(oneDrive), QStringLiteral("OneDrive"), true},
        {"the CloudStorage folder", file(cloudStorage), QStringLiteral("~/CloudStorage"), false},
        {"a virtual page", page(QStringLiteral("Pinned")), QStringLiteral("All Favorites"), false},
        {"a server folder keeps its path", QUrl(QStringLiteral("sftp://h") + home + QStringLiteral("/x")),
         home + QStringLiteral("/x"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(folderDisplayName(c.url), c.displayPath) << c.name;
        EXPECT_EQ(hasCloudDisplayPath(c.url), c.cloud) << c.name;
    }
}

TEST_F(LocationNames, LocationTitles)
{
    // The id is what appears as the host part of a device URL. The row with an id ending in FFFF
    // has no entry here and falls back to the last path component, DCIM.
    MobileDeviceService::shared().setDevices({{.id = QStringLiteral("00008030-001A"), .name = QStringLiteral("Ana's iPhone")}});
    RemoteConnection named;
    named.name = QStringLiteral("Web server");
    named.host = QStringLiteral("web.example");
    RemoteConnection unnamed;
    unnamed.host = QStringLiteral("NAS.Example");
    unnamed.user = QStringLiteral("ana");
    unnamed.port = 2222;
    RemoteConnection ipv6;
    ipv6.name = QStringLiteral("Lab");
    // Stored without the brackets that the URL form "[fe80::1]" needs; QUrl::host() returns it
    // without them as well.
    ipv6.host = QStringLiteral("fe80::1");
    RemoteConnection sameHostOtherPort;
    sameHostOtherPort.name = QStringLiteral("Wrong one");
    sameHostOtherPort.host = QStringLiteral("files.example");
    // The table's URL for this host names no port, and an sftp URL without one must not match an
    // entry saved for port 23. The title is then the host, not "Wrong one".
    sameHostOtherPort.port = 23;
    ServerStore::shared().setConnections({named, unnamed, ipv6, sameHostOtherPort});

    struct Case {
        const char *name;
        QUrl url;
        QString title;
    };
    // A saved server is matched on user, host and port together: bob on nas.example:2222 gets the
    // bare host although ana's entry has the same host and port. In a tag page a colon stands for
    // a slash within the tag, because a real slash would divide the path: "Tags/Q1:Q2" is titled
    // "Q1/Q2". The last Trash row makes sure that a folder called "files" inside the Trash keeps
    // its name, since the Trash folder has that name too.
    const Case cases[] = {
        {"the drive root", file(drive + u'/'), QStringLiteral("iCloud Drive")},
        {"a domain folder", file(google), QStringLiteral("Google Drive")},
        {"a folder inside a domain", file(google + QStringLiteral("/Plans")), QStringLiteral("Plans")},
        {"a tag page", page(QStringLiteral("Tags/red")), QStringLiteral("Red")},
        {"a tag page with a slash in the tag", page(QStringLiteral("Tags/Q1:Q2")), QStringLiteral("Q1/Q2")},
        {"Free Up Space", page(QStringLiteral("Free Up Space")), QStringLiteral("Free Up Space")},
        {"Tags", page(QStringLiteral("Tags/")), QStringLiteral("Tags")},
        {"Mail Attachments", page(QStringLiteral("Mail Attachments")), QStringLiteral("Mail Attachments")},
        {"Activity", page(QStringLiteral("Activity")), QStringLiteral("Activity")},
        {"below Activity", page(QStringLiteral("Activity/2024/05")), QStringLiteral("Activity")},
        {"Links You Sent", page(QStringLiteral("Shared")), QStringLiteral("Links You Sent")},
        {"Home falls through to its name", page(QStringLiteral("Home")), QStringLiteral("Home")},
        {"the favorites' page by its sidebar row", page(QStringLiteral("Pinned")), QStringLiteral("All Favorites")},
        {"a connected device", QUrl(QStringLiteral("wrenfold-device://00008030-001A/DCIM")), QStringLiteral("Ana's iPhone")},
        {"a device not connected", QUrl(QStringLiteral("wrenfold-device://00008030-FFFF/DCIM")), QStringLiteral("DCIM")},
        {"a saved server's name", QUrl(QStringLiteral("sftp://web.example/var/www")), QStringLiteral("Web server")},
        {"a saved server without a name", QUrl(QStringLiteral("sftp://ana@nas.example:2222/home")),
         QStringLiteral("ana@NAS.Example")},
        {"a saved server by IPv6 address", QUrl(QStringLiteral("sftp://[fe80::1]/srv")), QStringLiteral("Lab")},
        {"an unsaved server", QUrl(QStringLiteral("sftp://other.example/srv")), QStringLiteral("other.example")},
        {"a saved host on another port", QUrl(QStringLiteral("sftp://files.example/srv")), QStringLiteral("files.example")},
        {"a saved host as another user", QUrl(QStringLiteral("sftp://bob@nas.example:2222/home")), QStringLiteral("nas.example")},
        {"an FTP folder", QUrl(QStringLiteral("ftp://ftp.example/pub")), QStringLiteral("ftp.example")},
        {"a plain folder", file(QStringLiteral("/usr/share/")), QStringLiteral("share")},
        {"the home Trash, whose folder is \"files\"", homeTrashURL(), QStringLiteral("Trash")},
        {"the home Trash written with a trailing slash", file(platform::localPathOrEmpty(homeTrashURL()) + u'/'),
         QStringLiteral("Trash")},
        {"a folder inside the Trash", file(platform::localPathOrEmpty(homeTrashURL()) + QStringLiteral("/files")),
         QStringLiteral("files")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(locationTitle(c.url), c.title) << c.name;

    EXPECT_TRUE(breadcrumbTrail(QUrl(QStringLiteral("wrenfold-archive:///srv/a.zip/x"))).isEmpty());
}

TEST_F(LocationNames, VirtualPageTitlesAndKnownPages)
{
    struct Case {
        const char *name;
        QUrl url;
        // No value means that the URL is not a virtual page at all, which differs from a page with
        // an empty title.
        std::optional<QString> title;
        bool known;
    };
    // Having a title and being known are separate answers. "Shared/x" is titled "Links You Sent/x"
    // but is not a known page, while "Activity/today" and "Network/nas/share" are both. Keys are
    // matched with their case, so "pinned" gets no title, and the prefix counts only at the start
    // of a local path, not on a server or below /srv.
    const Case cases[] = {
        {"Pinned", page(QStringLiteral("Pinned")), QStringLiteral("All Favorites"), true},
        {"the key in lower case", page(QStringLiteral("pinned")), std::nullopt, false},
        {"an unknown first component", page(QStringLiteral("Trash")), std::nullopt, false},
        {"the prefix alone", page({}), std::nullopt, false},
        {"Home", page(QStringLiteral("Home")), QStringLiteral("Home"), true},
        {"Recents", page(QStringLiteral("Recents/")), QStringLiteral("Recents"), true},
        {"Network and a share in it", page(QStringLiteral("Network/nas/share")), QStringLiteral("Network/nas/share"), true},
        {"Tags", page(QStringLiteral("Tags")), QStringLiteral("Tags"), true},
        {"a tag page", page(QStringLiteral("Tags/Red")), QStringLiteral("Tags/Red"), true},
        {"Links You Sent", page(QStringLiteral("Shared")), QStringLiteral("Links You Sent"), true},
        {"below Links You Sent", page(QStringLiteral("Shared/x")), QStringLiteral("Links You Sent/x"), false},
        {"Free Up Space", page(QStringLiteral("Free Up Space")), QStringLiteral("Free Up Space"), true},
        {"below Activity", page(QStringLiteral("Activity/today")), QStringLiteral("Activity/today"), true},
        {"Mail Attachments", page(QStringLiteral("Mail Attachments")), QStringLiteral("Mail Attachments"), true},
        {"a server path that reads the same", QUrl(QStringLiteral("sftp://h/__wrenfold__/Pinned")), std::nullopt, false},
        {"a folder of the same name elsewhere", file(QStringLiteral("/srv/__wrenfold__/Pinned")), std::nullopt, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(virtualPageTitle(c.url), c.title) << c.name;
        EXPECT_EQ(isKnownVirtualPage(c.url), c.known) << c.name;
    }
}

TEST_F(LocationNames, VirtualPageTableInLookupOrder)
{
    QStringList keys;
    for (const VirtualPageName &row : virtualPageNames())
        keys.append(row.key);
    // Compares the whole list at once, so a row added, dropped or moved in the table fails here
    // until this list is changed with it.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Home"), QStringLiteral("Recents"), QStringLiteral("Pinned"),
                                 QStringLiteral("Network"), QStringLiteral("Tags"), QStringLiteral("Shared"),
                                 QStringLiteral("Free Up Space"), QStringLiteral("Activity"), QStringLiteral("Mail Attachments")}));
    // Index 5 is the sixth key of the list above, "Shared". A change to the table's order has to
    // be followed here too, because the position is fixed.
    const VirtualPageName shared = virtualPageNames().at(5);
    EXPECT_EQ(shared.title, QStringLiteral("Links You Sent"));
    EXPECT_EQ(shared.comment, QStringLiteral("Sidebar row: the page listing links sent from the app"));
    EXPECT_TRUE(virtualPageNames().at(0).comment.isEmpty());
}

TEST_F(LocationNames, ResolvingTypedPaths)
{
    // Reads root's home folder from the user database, since HOME is redirected by the fixture and
    // belongs to another user anyway. It stays empty if the lookup fails, and the "~root" check is
    // then left out.
    const std::optional<QString> rootHome = [] () -> std::optional<QString> {
        const wf::test::ProcessResult result = wf::test::run(QStringLiteral("getent"), {QStringLiteral("passwd"), QStringLiteral("root")});
        const QList<QByteArray> fields = result.out.trimmed().split(':');
        // A passwd entry has seven fields divided by colons, the home folder being the sixth. For
        // example "root:x:0:0:root:/root:/bin/bash" gives "/root" at index 5.
        if (result.exitCode != 0 || fields.size() < 7)
            return std::nullopt;
        return QString::fromUtf8(fields.at(5));
    }();
    struct Case {
        const char *name;
        QString typed;
        QString path;
    };
    // Names are matched without regard to case after the outer white space is trimmed, but only as
    // a whole first component: "icloud drive/Notes" resolves, "icloud drivex" and "Google Drivers"
    // come back as typed. Pages can be typed by key or by title, so "Pinned" and "All Favorites"
    // give the same path. A tilde counts only at the start, and one with an unknown user is left
    // alone.
    const Case cases[] = {
        {"the drive, any case, padded", QStringLiteral("  icloud drive/Notes\n"), drive + QStringLiteral("/Notes")},
        {"the drive alone", QStringLiteral("iCloud Drive"), drive},
        {"no match glued to a name", QStringLiteral("icloud drivex"), QStringLiteral("icloud drivex")},
        {"a domain's name", QStringLiteral("Google Drive/Plans"), google + QStringLiteral("/Plans")},
        {"another domain in lower case", QStringLiteral("onedrive"), oneDrive},
        {"a domain name glued to more", QStringLiteral("Google Drivers"), QStringLiteral("Google Drivers")},
        {"a page title with a trailing slash", QStringLiteral("links you sent/"), QStringLiteral("/__wrenfold__/Shared")},
        {"a page key", QStringLiteral("Pinned"), QStringLiteral("/__wrenfold__/Pinned")},
        {"a page title", QStringLiteral("All Favorites"), QStringLiteral("/__wrenfold__/Pinned")},
        {"below a page", QStringLiteral("tags/Red//"), QStringLiteral("/__wrenfold__/Tags/Red")},
        {"the home folder", QStringLiteral("~"), home},
        {"in the home folder", QStringLiteral("~/Music"), home + QStringLiteral("/Music")},
        {"an unknown user's home", QStringLiteral("~nosuchuser-wf/x"), QStringLiteral("~nosuchuser-wf/x")},
        {"a tilde inside stays", QStringLiteral("/srv/~/x"), QStringLiteral("/srv/~/x")},
        {"a plain path", QStringLiteral(" /usr/share "), QStringLiteral("/usr/share")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveDisplayPath(c.typed), c.path) << c.name;

    if (rootHome) {
        EXPECT_EQ(resolveDisplayPath(QStringLiteral("~root/x")), *rootHome + QStringLiteral("/x"));
    }

    // A domain without a name must not claim every path that starts with "/".
    CloudProvidersService::shared().setDomains({{QStringLiteral("-"), file(google), QString()}});
    EXPECT_EQ(resolveDisplayPath(QStringLiteral("/usr/share")), QStringLiteral("/usr/share"));
}

// Needs a labelled local volume; machines without one skip.
TEST_F(LocationNames, LocalizedNameOfALabelledMountPoint)
{
    std::optional<QStorageInfo> labelled;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Takes the first volume that has a label and is not on a network file system, since the
        // label is expected as the name for local volumes only.
        if (!volume.name().isEmpty() && !MountTable::isNetworkFileSystem(QString::fromUtf8(volume.fileSystemType()))) {
            labelled = volume;
            break;
        }
    }
    if (!labelled)
        GTEST_SKIP() << "no labelled local volume is mounted here";
    const QString point = labelled->rootPath();
    EXPECT_EQ(localizedName(file(point)), labelled->name());
    EXPECT_EQ(localizedName(file(point + QStringLiteral("/"))), labelled->name());

    // The same folder listed as a network share keeps its last path component, unasked.
    wf::test::TempTree tree;
    // The line has the layout of /proc/self/mountinfo: id, parent, device, root, mount point,
    // options, then after the dash the type, source and options. The same folder is now listed as
    // nfs4, so only the table's entry differs from the check above.
    MountTable asShare(tree.file(QStringLiteral("mountinfo"), "40 1 0:40 / " + point.toUtf8() + " rw - nfs4 s:/x rw\n"));
    MountTable::setShared(&asShare);
    EXPECT_EQ(localizedName(file(point)), platform::lastPathComponent(point));
    // The fixture's TearDown does not touch the mount table, and the shared pointer refers to a
    // local object, so it is reset here. The checks before it are EXPECTs, which do not return; an
    // ASSERT could leave the pointer dangling.
    MountTable::setShared(nullptr);
}

// A FUSE daemon that hangs would hang any call reaching its file system, on the GUI thread
// that draws titles: every mount point that may be remote, or lies below one, is named from the
// mount table alone.
TEST_F(LocationNames, MountPointsThatMayBeRemoteAreNamedWithoutAskingTheirFileSystem)
{
    wf::test::TempTree tree;
    struct Row {
        const char *name;
        const char *type;
        const char *source;
        // How many calls through the file-system layer are expected on the mount point or below it
        // while it is named.
        int volumeReads;
    };
    // Only "disk" may be asked, once. "bucket/inner" is ext4 like it, but lies below a FUSE mount,
    // and reaching it would pass through that file system, so it must cost no call.
    const Row rows[] = {
        {"disk", "ext4", "/dev/wf-no-such-disk", 1},
        {"bucket", "fuse.s3fs", "s3fs", 0},
        {"vault", "fuse.gocryptfs", "/home/me/.vault", 0},
        {"pool", "fuse.mergerfs", "a:b", 0},
        {"plain", "fuse", "somefs", 0},
        {"ntfs", "fuseblk", "/dev/sdz1", 0},
        {"share", "nfs4", "nas:/export", 0},
        {"bucket/inner", "ext4", "/dev/wf-no-such-disk2", 0},
    };
    // The root mount, whose id 28 is the parent of every row below. That includes "bucket/inner",
    // so its place under "bucket" shows in the paths and not in the ids.
    QByteArray mountInfo = "28 1 254:0 / / rw - ext4 /dev/vda rw\n";
    int id = 40;
    for (const Row &row : rows) {
        // Raised before use, so the first row becomes "41 28 0:41 / <folder> rw - ext4
        // /dev/wf-no-such-disk rw" and each row has an id and device number of its own.
        ++id;
        mountInfo += QByteArray::number(id) + " 28 0:" + QByteArray::number(id) + " / " + tree.dir(QString::fromUtf8(row.name)).toUtf8()
            + " rw - " + row.type + " " + row.source + " rw\n";
    }
    MountTable table(tree.file(QStringLiteral("mountinfo"), mountInfo));
    MountTable::setShared(&table);
    // Registers itself on construction, after the folders and the table file have been made. As a
    // local declared last, it is destroyed and unregistered before the table and the tree go.
    wf::test::CountingFileSystemCalls calls;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString point = tree(QString::fromUtf8(row.name));
        // Without this the counts would add up across rows, and a call on "bucket/inner" would
        // also count for "bucket", since paths below the root are included.
        calls.reset();
        // Holds for "disk" as well: its device does not exist, so the one permitted call finds no
        // label and the folder's name is used.
        EXPECT_EQ(localizedName(file(point)), platform::lastPathComponent(point));
        EXPECT_EQ(calls.callsUnder(point).size(), row.volumeReads);
    }
    MountTable::setShared(nullptr);
}

TEST_F(LocationNames, LocalizedNameIsTheLastComponentElsewhere)
{
    struct Case {
        const char *name;
        QUrl url;
        QString expected;
    };
    // Neither local folder is created by the fixture, so the name has to come from the path alone.
    // In the server row "%C3%A9" is the percent-encoded UTF-8 of "é" and must be decoded for the
    // title.
    const Case cases[] = {
        {"a folder", file(home + QStringLiteral("/Music/")), QStringLiteral("Music")},
        {"a missing folder", file(QStringLiteral("/nonexistent/x y")), QStringLiteral("x y")},
        {"a server folder", QUrl(QStringLiteral("sftp://h/srv/caf%C3%A9")), QStringLiteral("café")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(localizedName(c.url), c.expected) << c.name;
}

// A share GVfs serves sits in a folder named after its mount spec ("smb-share:server=…"): it is
// named as its share wherever a location is named, and its trail starts at its own folder.
TEST(GvfsShareNames, AMountedShareIsNamedAsItsShare)
{
    // This test uses no fixture, so the domains, servers and redirected home of the other tests
    // are not set here. The table is given the folder below which the shares are taken to be
    // mounted.
    test::GvfsTable gvfs(QStringLiteral("/run/user/1000/gvfs"));
    struct Case {
        const char *type;
        const char *folder;
        QMap<QString, QByteArray> spec;
        const char *name;
    };
    // The expected names follow an order: the share if the spec has one, else the last component
    // of the prefix, else the host. So "/remote.php/webdav" gives "webdav", and the dav mount
    // without a prefix gives "files.example.org". The prefix is percent-encoded in the folder name
    // but plain in the spec.
    const Case cases[] = {
        {"smb-share", "smb-share:server=annsnas.local,share=team",
         {{QStringLiteral("server"), "annsnas.local"}, {QStringLiteral("share"), "team"}}, "team"},
        {"dav", "dav:host=127.0.0.1,port=8080,ssl=false,prefix=%2Fdav",
         {{QStringLiteral("host"), "127.0.0.1"}, {QStringLiteral("port"), "8080"}, {QStringLiteral("ssl"), "false"},
          {QStringLiteral("prefix"), "/dav"}}, "dav"},
        {"dav", "dav:host=cloud.example.org,ssl=true,prefix=%2Fremote.php%2Fwebdav",
         {{QStringLiteral("host"), "cloud.example.org"}, {QStringLiteral("ssl"), "true"},
          {QStringLiteral("prefix"), "/remote.php/webdav"}}, "webdav"},
        {"dav", "dav:host=files.example.org,ssl=true", {{QStringLiteral("host"), "files.example.org"}, {QStringLiteral("ssl"), "true"}},
         "files.example.org"},
        {"sftp", "sftp:host=box.local", {{QStringLiteral("host"), "box.local"}}, "box.local"},
        {"ftp", "ftp:host=ftp.example.org", {{QStringLiteral("host"), "ftp.example.org"}}, "ftp.example.org"},
    };
    QList<platform::GvfsMounts::Mount> mounts;
    for (const Case &c : cases) {
        platform::GvfsMounts::Mount mount;
        // The list's size is read before the mount is appended, so the ids end in 0, 1, 2 and so
        // on and no two mounts share one.
        mount.id = QStringLiteral(":1.2 /org/gtk/vfs/mount/%1").arg(mounts.size());
        mount.type = QString::fromLatin1(c.type);
        mount.fuseFolder = QByteArray("/run/user/1000/gvfs/") + c.folder;
        mount.spec = c.spec;
        mounts.append(mount);
    }
    // All shares are set at once, before any is named, so each must be told apart from the others.
    // An ASSERT, because the checks below mean nothing without the table.
    ASSERT_TRUE(gvfs.setShares(mounts));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        // The same path as the mount's fuseFolder. The "%2F" in some folder names is literal text
        // and must stay so; turned into a slash, it would no longer match the mount.
        const QString share = QStringLiteral("/run/user/1000/gvfs/") + QString::fromLatin1(c.folder);
        EXPECT_EQ(localizedName(platform::fileUrl(share)), QString::fromLatin1(c.name));
        // A pane in a folder of the share: its own name, and a trail from the share down.
        const QUrl inside = platform::fileUrl(share + QStringLiteral("/Projects/2024"));
        EXPECT_EQ(localizedName(inside), QStringLiteral("2024"));
        const QList<QUrl> trail = breadcrumbTrail(inside);
        // The three entries are the share, Projects and 2024, with none of the folders above the
        // share. An ASSERT, since first() below must not be called on an empty list.
        ASSERT_EQ(trail.size(), 3);
        EXPECT_EQ(trail.first(), platform::fileUrl(share));
        EXPECT_EQ(localizedName(trail.first()), QString::fromLatin1(c.name));
    }
}
