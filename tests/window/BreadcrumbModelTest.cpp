// The address bar's model: the trail of a location with one label per entry, the text the
// field starts with, which locations are special, the double-click rule and how the bar
// follows its pane.
#include "window/BreadcrumbModel.h"

#include "model/ListingSupport.h"
#include "model/TrailSupport.h"

#include "app/AppState.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "model/MobileDeviceService.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/locations/LocationNames.h"
#include "network/NetworkPageLocation.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "window/TypedPathHistory.h"

#include "support/GvfsTable.h"
#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

const QString kShowDrive = QStringLiteral("Wrenfold.settings.showICloudDrive");

// A tree holding the synced drive's container folder (through the fake probe, since Linux has
// none) and a CloudStorage folder with one provider domain, GoogleDrive-work.
class BreadcrumbModelTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        container = platform::canonicalPath(tree.dir(QStringLiteral("home/Library/Mobile Documents")));
        drive = platform::canonicalPath(tree.dir(QStringLiteral("home/Library/Mobile Documents/com~apple~CloudDocs")));
        cloudStorage = platform::canonicalPath(tree.dir(QStringLiteral("home/CloudStorage")));
        google = platform::canonicalPath(tree.dir(QStringLiteral("home/CloudStorage/GoogleDrive-work/Plans")));
        google = platform::deletingLastPathComponent(google);
        probe.container = container;
        CloudProvidersService::setCloudStorageRootForTesting(cloudStorage);
    }
    void TearDown() override
    {
        drainPools();
        MobileDeviceService::shared().setDevices({});
        CloudProvidersService::setCloudStorageRootForTesting({});
        WindowStateTest::TearDown();
    }

    QString folder(const QString &relative) { return platform::canonicalPath(tree.dir(relative)); }

    FakeCloudProbe probe;
    QString container, drive, cloudStorage, google;
};

TEST_F(BreadcrumbModelTest, TrailsAndLabels)
{
    const QString deep = folder(QStringLiteral("a/b/c"));
    const QString pages = folder(QStringLiteral("home/Library/Mobile Documents/iCloud~com~apple~Pages/Documents"));
    const QString letters = folder(QStringLiteral("home/Library/Mobile Documents/iCloud~com~apple~Pages/Documents/Letters"));
    const QString shortcuts = folder(QStringLiteral("home/Library/Mobile Documents/iCloud~is~workflow~my~workflows/Documents"));
    const QString partless = folder(QStringLiteral("home/Library/Mobile Documents/iCloud~~~/Documents"));
    // A name that is not UTF-8 has no readable text: its bytes are shown as they decode.
    const QString raw = folder(QStringLiteral("raw"));
    const QByteArray rawName = platform::nativePath(raw).value() + QByteArrayLiteral("/caf\xE9");
    ASSERT_EQ(::mkdir(rawName.constData(), 0755), 0);
    const QString unreadable = platform::pathFromNative(rawName);
    const QString root = rootVolumeTitle();

    struct Case {
        const char *name;
        QString path;
        std::optional<bool> showDrive; // none: the setting is absent
        QList<QUrl> trail;
        QStringList lastLabels; // the labels of the trail's last entries
        bool startsAtRoot;      // the first label is the root's
    };
    const Case cases[] = {
        {"the root alone", QStringLiteral("/"), {}, files({QStringLiteral("/")}), {root}, true},
        {"a deep folder", deep, {}, everyFolderDownTo(deep), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, true},
        {"an app's documents hang below the drive", letters, {}, files({drive, pages, letters}),
         {QStringLiteral("com~apple~CloudDocs"), QStringLiteral("Pages"), QStringLiteral("Letters")}, false},
        {"with the drive hidden, the chain from the root", letters, false, everyFolderDownTo(letters),
         {QStringLiteral("Mobile Documents"), QStringLiteral("iCloud~com~apple~Pages"), QStringLiteral("Pages"), QStringLiteral("Letters")},
         true},
        {"the Shortcuts container", shortcuts, true, files({drive, shortcuts}),
         {QStringLiteral("com~apple~CloudDocs"), QStringLiteral("Shortcuts")}, false},
        {"the Shortcuts container, drive hidden", shortcuts, false, everyFolderDownTo(shortcuts),
         {QStringLiteral("iCloud~is~workflow~my~workflows"), QStringLiteral("Shortcuts")}, true},
        {"a container name with no part reads its folder's name", partless, true, files({drive, partless}),
         {QStringLiteral("com~apple~CloudDocs"), QStringLiteral("Documents")}, false},
        {"a provider's domain folder", google, {}, files({google}), {QStringLiteral("Google Drive")}, false},
        {"a folder in a provider's domain", google + QStringLiteral("/Plans"), {},
         files({google, google + QStringLiteral("/Plans")}), {QStringLiteral("Google Drive"), QStringLiteral("Plans")}, false},
        {"a name that is not text", unreadable, {}, everyFolderDownTo(unreadable),
         {QStringLiteral("raw"), QStringLiteral("caf\uFFFD")}, true},
    };
    for (const Case &c : cases) {
        if (c.showDrive)
            defaults.setBool(kShowDrive, *c.showDrive);
        else
            defaults.remove(kShowDrive);
        BrowserState pane(platform::fileUrl(c.path));
        BreadcrumbModel bar(&pane, nullptr);
        EXPECT_TRUE(bar.cachedSegments().isEmpty()) << c.name << ": nothing is read before the bar is shown";
        bar.refreshSegments();
        EXPECT_EQ(bar.cachedSegments(), c.trail) << c.name;
        ASSERT_EQ(bar.cachedLabels().size(), bar.cachedSegments().size()) << c.name;
        EXPECT_EQ(bar.cachedLabels().mid(bar.cachedLabels().size() - c.lastLabels.size()), c.lastLabels) << c.name;
        if (c.startsAtRoot) {
            EXPECT_EQ(bar.cachedLabels().first(), root) << c.name;
        }
    }
    // The temporary folder's own clean-up encodes names as text and cannot remove this one.
    ::rmdir(rawName.constData());
}

TEST_F(BreadcrumbModelTest, ArchiveTrailArrivesWithTheLoad)
{
    if (!hasProgram(QStringLiteral("zip")))
        GTEST_SKIP() << "zip is not installed";
    tree.file(QStringLiteral("staging/inner/deep/note.txt"), "a note");
    const QString holder = folder(QStringLiteral("z"));
    const QString archive = holder + QStringLiteral("/box.zip");
    const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && zip -qr \"$2\" inner"),
                                                            QStringLiteral("sh"), tree(QStringLiteral("staging")), archive});
    ASSERT_EQ(zipped.exitCode, 0) << zipped.err.constData();

    BrowserState pane(platform::fileUrl(tree.path()));
    BreadcrumbModel bar(&pane, nullptr);
    QSignalSpy segments(&bar, &BreadcrumbModel::segmentsChanged);
    const QUrl zip = platform::fileUrl(archive);
    pane.navigate(ArchiveBrowser::entryURL(zip, QStringLiteral("inner/deep")));

    // Finding where the archive ends reads the disk, so the pane's load does it; meanwhile the
    // trail shows the folder holding the archive.
    const QList<QUrl> holding = everyFolderDownTo(holder);
    EXPECT_EQ(bar.cachedSegments(), holding);
    ASSERT_TRUE(waitUntil([&] { return bar.cachedSegments().size() > holding.size(); }));
    const QList<QUrl> inside{ArchiveBrowser::entryURL(zip, {}), ArchiveBrowser::entryURL(zip, QStringLiteral("inner")),
                             ArchiveBrowser::entryURL(zip, QStringLiteral("inner/deep"))};
    EXPECT_EQ(bar.cachedSegments(), holding + inside);
    EXPECT_EQ(bar.cachedLabels().mid(holding.size() - 1),
              (QStringList{QStringLiteral("z"), QStringLiteral("box.zip"), QStringLiteral("inner"), QStringLiteral("deep")}));
    EXPECT_EQ(segments.count(), 2);
    EXPECT_EQ(ArchiveBrowser::breadcrumbTrail(pane.currentURL()), bar.cachedSegments());

    // A reload finds the same trail: nothing to announce.
    pane.reload();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(segments.count(), 2);
}

TEST_F(BreadcrumbModelTest, RootLabelIsTheFileSystemLabel)
{
    if (!hasProgram(QStringLiteral("findmnt")))
        GTEST_SKIP() << "findmnt is not installed";
    const ProcessResult found = run(QStringLiteral("findmnt"), {QStringLiteral("-no"), QStringLiteral("LABEL"), QStringLiteral("/")});
    const QString label = QString::fromUtf8(found.out).trimmed();
    EXPECT_EQ(rootVolumeTitle(), label.isEmpty() ? QStringLiteral("File System") : label);
}

TEST_F(BreadcrumbModelTest, InitialDraftAndSpecialLocations)
{
    MobileDeviceService::shared().setDevices({
        {QStringLiteral("00008030-001A"), QStringLiteral("Ana's iPhone"), true, false, MobileDevice::Class::iPhone},
        {QStringLiteral("00008101-00FF"), QStringLiteral("Ana's iPad"), false, false, MobileDevice::Class::iPad},
    });
    const QString plain = folder(QStringLiteral("Projects/Wren"));
    const QString home = platform::homeFolderPath();
    const QString zip = folder(QStringLiteral("z")) + QStringLiteral("/box.zip");
    const QUrl recents = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents"));

    struct Case {
        const char *name;
        QUrl url;
        bool searching;
        QString draft;
        bool special;
    };
    const Case cases[] = {
        {"a connected phone", QUrl(QStringLiteral("wrenfold-device://00008030-001A/photos")), false,
         QStringLiteral("Ana's iPhone/Photos"), true},
        {"a phone's root", QUrl(QStringLiteral("wrenfold-device://00008030-001A")), false, QStringLiteral("Ana's iPhone"), true},
        {"a phone seen but not connected keeps its name", QUrl(QStringLiteral("wrenfold-device://00008101-00FF/photos/2024")), false,
         QStringLiteral("Ana's iPad/Photos/2024"), true},
        {"a phone never seen", QUrl(QStringLiteral("wrenfold-device://00008109-0000/photos")), false,
         QStringLiteral("Device/Photos"), true},
        {"a server with a user", QUrl(QStringLiteral("sftp://ann@files.example/home/ann")), false,
         QStringLiteral("sftp://ann@files.example/home/ann"), true},
        {"a server with a password", QUrl(QStringLiteral("sftp://ann:s3cret@files.example:2222/srv")), false,
         QStringLiteral("sftp://ann@files.example:2222/srv"), true},
        {"Recents", recents, false, QStringLiteral("Recents"), true},
        {"searching Recents", recents, true, home, true},
        {"searching a folder", platform::fileUrl(plain), true, home, true},
        {"a provider's folder", platform::fileUrl(google + QStringLiteral("/Plans")), false, QStringLiteral("Google Drive/Plans"), false},
        {"a plain folder", platform::fileUrl(plain), false, plain, false},
        {"an archive entry", ArchiveBrowser::entryURL(platform::fileUrl(zip), QStringLiteral("inner")), false,
         zip + QStringLiteral("/inner"), false},
    };
    for (const Case &c : cases) {
        BrowserState pane(c.url);
        pane.setIsSearching(c.searching);
        BreadcrumbModel bar(&pane, nullptr);
        EXPECT_EQ(bar.isSpecialLocation(), c.special) << c.name;
        bar.beginEditing();
        EXPECT_TRUE(bar.editing()) << c.name;
        EXPECT_EQ(bar.draftPath(), c.draft) << c.name;
        EXPECT_EQ(bar.editStartDraft(), c.draft) << c.name;
        EXPECT_FALSE(bar.draftPath().contains(QStringLiteral("s3cret"))) << c.name;
    }
}

TEST_F(BreadcrumbModelTest, DoubleClicks)
{
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    if (interval <= 100 || interval >= 1000)
        GTEST_SKIP() << "the double-click interval is " << interval << " ms";
    auto time = std::make_shared<platform::ManualTimeSource>(10s);
    BrowserState pane(platform::fileUrl(tree.path()));
    BreadcrumbModel bar(&pane, nullptr, time);
    EXPECT_FALSE(bar.lastClickAt()) << "the first click comes after the distant past";

    EXPECT_FALSE(bar.isSecondClick());
    EXPECT_EQ(bar.lastClickAt(), time->now());
    time->advanceBy(100ms);
    EXPECT_TRUE(bar.isSecondClick()) << "0.1 s later";
    EXPECT_FALSE(bar.lastClickAt()) << "a double click starts counting afresh";
    time->advanceBy(100ms);
    EXPECT_FALSE(bar.isSecondClick()) << "a third click is a first one";

    time->advanceBy(1s);
    EXPECT_FALSE(bar.isSecondClick()) << "1 s later";
    EXPECT_EQ(bar.lastClickAt(), time->now());

    // The interval is read at each click: the person may change it while the bar is shown.
    hints->setMouseDoubleClickInterval(2000);
    time->advanceBy(1s);
    EXPECT_TRUE(bar.isSecondClick()) << "1 s later with a 2 s interval";
    hints->setMouseDoubleClickInterval(interval);

    // One timestamp for the whole bar: a path chip, then the filler beside it.
    time->advanceBy(5s);
    EXPECT_FALSE(bar.isSecondClick()) << "a click on a chip";
    time->advanceBy(100ms);
    EXPECT_TRUE(bar.isSecondClick()) << "a click on another part of the bar";
}

TEST_F(BreadcrumbModelTest, FollowsThePane)
{
    const QString first = folder(QStringLiteral("one"));
    const QString second = folder(QStringLiteral("two"));
    TypedPathHistory::record(QStringLiteral("/srv/often"));
    TypedPathHistory::record(QStringLiteral("/srv/often"));
    AppState app(platform::fileUrl(first));
    BrowserState *pane = app.activeBrowser();
    ASSERT_TRUE(pane);
    BreadcrumbModel bar(pane, &app);
    EXPECT_EQ(bar.typedPaths(), QStringList{QStringLiteral("/srv/often")}) << "read when the bar is made";
    EXPECT_TRUE(bar.frequentPaths().isEmpty()) << "not before the first refresh";

    QSignalSpy editing(&bar, &BreadcrumbModel::editingChanged);
    QSignalSpy drafts(&bar, &BreadcrumbModel::draftPathChanged);
    QSignalSpy focus(&bar, &BreadcrumbModel::fieldFocusedChanged);

    // A request to edit starts editing; the field takes the focus only at the next turn.
    pane->bumpAddressEditToken();
    EXPECT_TRUE(bar.editing());
    EXPECT_EQ(bar.draftPath(), first);
    EXPECT_FALSE(bar.fieldFocused());
    EXPECT_EQ(focus.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return bar.fieldFocused(); }));
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(editing.count(), 1);

    // A second request while editing changes nothing, not even a draft the person typed.
    bar.setDraftPath(QStringLiteral("/typed"));
    const int draftChanges = drafts.count();
    pane->bumpAddressEditToken();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.draftPath(), QStringLiteral("/typed"));
    EXPECT_EQ(bar.editStartDraft(), first);
    EXPECT_EQ(drafts.count(), draftChanges);
    EXPECT_EQ(editing.count(), 1);

    // A new location ends editing, closes the panel, clears the highlight and reads the
    // history and the trail again.
    bar.setShowingHistory(true);
    bar.setHighlightedIndex(2);
    QStringList recent;
    for (int i = 1; i <= 5; ++i) {
        recent.prepend(QStringLiteral("/r/%1").arg(i));
        TypedPathHistory::record(recent.first());
    }
    QSignalSpy segments(&bar, &BreadcrumbModel::segmentsChanged);
    QSignalSpy history(&bar, &BreadcrumbModel::showingHistoryChanged);
    QSignalSpy highlight(&bar, &BreadcrumbModel::highlightedIndexChanged);
    pane->navigate(platform::fileUrl(second));
    EXPECT_FALSE(bar.editing());
    EXPECT_FALSE(bar.showingHistory());
    EXPECT_FALSE(bar.highlightedIndex());
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(highlight.count(), 1);
    EXPECT_EQ(segments.count(), 1);
    EXPECT_EQ(bar.cachedSegments(), everyFolderDownTo(second));
    EXPECT_EQ(bar.typedPaths(), recent + QStringList{QStringLiteral("/srv/often")});
    EXPECT_EQ(bar.frequentPaths(), QStringList{QStringLiteral("/srv/often")}) << "the sixth recent path may be frequent";

    // Signals tell real changes only.
    bar.refreshSegments();
    bar.setShowingHistory(false);
    EXPECT_EQ(segments.count(), 1);
    EXPECT_EQ(history.count(), 1);

    // The bar moves its pane onto the history.
    bar.navigate(platform::fileUrl(first));
    EXPECT_EQ(pane->currentURL(), platform::fileUrl(first));
    EXPECT_EQ(pane->backStack().last(), platform::fileUrl(second));
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
}

} // namespace
} // namespace wf::test

namespace wf::test {

// A mounted share's address reads "annsnas.local › team › Projects", not GVfs's folders.
TEST(BreadcrumbModelShares, AGvfsSharesTrailStartsAtItsComputer)
{
    GvfsTable gvfs(QStringLiteral("/run/user/1000/gvfs"));
    const platform::GvfsMounts::Mount share = gvfs.smbShare(QStringLiteral("annsnas.local"), QStringLiteral("team"));
    ASSERT_TRUE(gvfs.setShares({share}));
    const QString folder = QStringLiteral("/run/user/1000/gvfs/smb-share:server=annsnas.local,share=team");
    BrowserState pane(platform::fileUrl(folder + QStringLiteral("/Projects")));
    BreadcrumbModel bar(&pane, nullptr);
    bar.refreshSegments();
    EXPECT_EQ(bar.cachedSegments(), (QList<QUrl>{networkComputerURL(QStringLiteral("annsnas.local")), platform::fileUrl(folder),
                                                 platform::fileUrl(folder + QStringLiteral("/Projects"))}));
    EXPECT_EQ(bar.cachedLabels(), (QStringList{"annsnas.local", "team", "Projects"}));
}

} // namespace wf::test
