// The four location tests over the app's pages, real folders and other schemes.

#include "model/locations/VirtualLocations.h"

#include "diskspace/DiskSpaceService.h"
#include "operations/TrashFolders.h"
#include "platform/CloudProbe.h"
#include "platform/Paths.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "sidebar/StartPage.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Places the cloud folder below the home folder, so the cloud rows give the same answers on a
// machine that has no such folder.
class FakeCloudProbe : public platform::CloudProbe
{
public:
    QString mobileDocumentsPath() const override { return QDir::homePath() + QStringLiteral("/Library/Mobile Documents"); }
};

// Takes a decoded path, so names with spaces are written as they are. Rows that need another
// scheme, no scheme or a dot segment build their QUrl from text instead.
QUrl file(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

// Ties the page URL of each service to a literal path. The table of the next test spells out the
// same paths by hand, so a moved page is noticed here and not only as a wrong classification
// there.
TEST(VirtualLocations, PageLocationsHaveTheirFixedPaths)
{
    struct Case {
        QUrl url;
        const char *path;
    };
    const Case cases[] = {
        {StartPage::pageURL(), "/__wrenfold__/Home"},
        {RecentsCache::pageURL(), "/__wrenfold__/Recents"},
        {PinnedItemsService::pageURL(), "/__wrenfold__/Pinned"},
        {DiskSpaceService::pageURL(), "/__wrenfold__/Free Up Space"},
        {ShareLinkService::pageURL(), "/__wrenfold__/Shared"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(c.url.isLocalFile()) << c.path;
        // toLocalFile() gives the decoded path, which is why "Free Up Space" is compared with its
        // spaces.
        EXPECT_EQ(c.url.toLocalFile(), QLatin1String(c.path));
    }
    // The expected path is built from the data location instead of a literal, so the check holds
    // when the environment moves that folder.
    EXPECT_EQ(homeTrashURL().toLocalFile(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files"));
}

// The four answers are independent, so each row states all of them. The Trash is virtual and still
// an ordinary folder, the cloud root is on the file system but not ordinary, and a saved search is
// false for all four.
TEST(VirtualLocations, TheFourTestsClassifyEveryKindOfLocation)
{
    FakeCloudProbe probe;
    // The shared slot holds a pointer to a local object, so it has to be cleared before this
    // function returns.
    platform::CloudProbe::setShared(&probe);
    struct Case {
        const char *name;
        QUrl url;
        bool isVirtual;
        bool allowsOutline;
        bool isOrdinary;
        bool isFileSystem;
    };
    // The fake probe builds its path from the same home folder; with another base the cloud rows
    // would be judged as plain folders.
    const QString home = QDir::homePath();
    // Page paths match by whole components: "/Tags/Red" belongs to the Tags page and gets no
    // outline, while "/Tagsmore" does get one. The scheme matters as well: smb with the Recents
    // path is virtual like the local page, yet it allows an outline. Without a scheme,
    // "/home/anna" is not a file system location, although the same text as a file URL would be a
    // local folder.
    const Case cases[] = {
        {"a plain local folder", file(QStringLiteral("/home/anna/Work")), false, true, true, true},
        {"the root", file(QStringLiteral("/")), false, true, true, true},
        {"the iCloud Drive root", file(home + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs")), false, true, false, true},
        {"a folder in iCloud Drive", file(home + QStringLiteral("/Library/Mobile Documents/com~apple~CloudDocs/A")), false, true, true, true},
        {"the Trash", homeTrashURL(), true, true, true, false},
        {"the Trash written with a trailing slash", file(homeTrashURL().toLocalFile() + QLatin1Char('/')), true, true, true, false},
        {"Home", file(QStringLiteral("/__wrenfold__/Home")), true, true, false, false},
        {"favourites", file(QStringLiteral("/__wrenfold__/Pinned")), true, true, false, false},
        {"Links You Sent", file(QStringLiteral("/__wrenfold__/Shared")), true, true, false, false},
        {"Free Up Space", file(QStringLiteral("/__wrenfold__/Free Up Space")), true, true, false, false},
        {"Activity", file(QStringLiteral("/__wrenfold__/Activity")), true, true, false, false},
        {"a scoped history", file(QStringLiteral("/__wrenfold__/Activity/home/anna")), true, true, false, false},
        {"Recents", file(QStringLiteral("/__wrenfold__/Recents")), true, false, false, false},
        {"Recents with a trailing slash", file(QStringLiteral("/__wrenfold__/Recents/")), true, false, false, false},
        {"Recents with a dot segment", QUrl(QStringLiteral("file:///__wrenfold__/./Recents")), true, false, false, false},
        {"the Tags page", file(QStringLiteral("/__wrenfold__/Tags")), true, false, false, false},
        {"a tag page", file(QStringLiteral("/__wrenfold__/Tags/Red")), true, false, false, false},
        {"the Tags path with letters appended", file(QStringLiteral("/__wrenfold__/Tagsmore")), true, true, false, false},
        {"Mail Attachments", file(QStringLiteral("/__wrenfold__/Mail Attachments")), true, true, false, false},
        {"an entry below Mail Attachments", file(QStringLiteral("/__wrenfold__/Mail Attachments/a.pdf")), true, true, false, false},
        {"the Network page", file(QStringLiteral("/__wrenfold__/Network")), true, true, false, false},
        {"a page of no name", file(QStringLiteral("/__wrenfold__/Elsewhere")), true, true, false, false},
        {"a server folder", QUrl(QStringLiteral("sftp://me@host:2222/srv")), true, true, false, false},
        {"an ftps folder", QUrl(QStringLiteral("ftps://host/pub")), true, true, false, false},
        {"a phone", QUrl(QStringLiteral("wrenfold-device://ABC123/DCIM")), true, true, false, false},
        {"an archive entry", QUrl(QStringLiteral("wrenfold-archive:///home/anna/a.zip/docs")), true, true, false, false},
        {"a saved search", QUrl(QStringLiteral("wrenfold-smart://1A2B")), false, false, false, false},
        {"an smb URL of no page", QUrl(QStringLiteral("smb://nas/share")), false, true, false, false},
        {"an smb URL with the Recents path", QUrl(QStringLiteral("smb://nas/__wrenfold__/Recents")), true, true, false, false},
        {"an smb URL with a tag page path", QUrl(QStringLiteral("smb://nas/__wrenfold__/Tags/Red")), false, true, false, false},
        {"no scheme, no page", QUrl(QStringLiteral("/home/anna")), false, true, false, false},
        {"no scheme, the Home path", QUrl(QStringLiteral("/__wrenfold__/Home")), true, true, false, false},
    };
    // EXPECT lets the loop go on after a failure, so one run reports all wrong rows and the reset
    // below is still reached.
    for (const Case &c : cases) {
        EXPECT_EQ(isVirtualLocation(c.url), c.isVirtual) << c.name << ": isVirtualLocation";
        EXPECT_EQ(allowsOutline(c.url), c.allowsOutline) << c.name << ": allowsOutline";
        EXPECT_EQ(isOrdinaryFolder(c.url), c.isOrdinary) << c.name << ": isOrdinaryFolder";
        EXPECT_EQ(isFileSystemLocation(c.url), c.isFileSystem) << c.name << ": isFileSystemLocation";
    }
    // Clears the slot while the probe is still alive; later tests in this process would otherwise
    // reach a destroyed object.
    platform::CloudProbe::setShared(nullptr);
}
