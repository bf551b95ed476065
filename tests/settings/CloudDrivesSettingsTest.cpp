/*
 * Checks how cloud storage folders and installed apps become rows with switches, and how those
 * switches reach the settings and the sidebar. Folder names below a temporary root become domains
 * of the shared provider service, the page groups them into rows by provider, and a click stores
 * the hidden domain ids and rebuilds the shared sidebar cache. Folders, desktop entries and
 * settings have to be in place before the page is shown, since that is when it looks. The service,
 * the cache and the probe are shared by the process, so the tests point them at their own data and
 * detach the store, root and probe afterwards.
 */
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/CloudProbe.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "settings/CloudDrivesRows.h"
#include "settings/widgets/CloudDrivesSettings.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "sidebar/SidebarSectionsCache.h"

#include "support/ControlNames.h"
#include "support/DesktopSandbox.h"
#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace wf::test {
namespace {

// The first text stands for a provider with neither app nor folder, the second for one with an app
// but no folder, the third for one with a folder. The third stays when the switch is off, so the
// subtitle does not tell whether the drive is shown.
const QString kNotInstalled = QStringLiteral("Not installed on this computer.");
const QString kInstalled = QStringLiteral("Installed. Sign in to the app and its drive appears here.");
const QString kShown = QStringLiteral("Show in the sidebar.");

/// A home of the test's own for the providers: a CloudStorage root in a temp tree, desktop
/// entries in a sandbox, settings in memory. The shared provider service reads them afresh.
class CloudDrivesSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store and the root are set before anything reads through the shared services, so the
        // page never starts from the user's own drives or settings.
        platform::DefaultsStore::setShared(&defaults);
        root = tree.dir(QStringLiteral("CloudStorage"));
        CloudProvidersService::setCloudStorageRootForTesting(root);
        CloudProvidersService::replaceProviderRoots({});
        platform::MimeApplications::shared().reload();
    }
    void TearDown() override
    {
        // The page goes while the store and the root it was built on are still there. The refresh
        // follows the change of root, so that the shared service does not keep domains of a
        // temporary tree about to be deleted.
        page.reset();
        CloudProvidersService::setCloudStorageRootForTesting({});
        CloudProvidersService::shared().refresh();
        CloudProvidersService::replaceProviderRoots({});
        platform::DefaultsStore::setShared(nullptr);
        platform::MimeApplications::shared().reload();
    }

    /// The page, shown (which looks at the providers again).
    CloudSettings &showPage()
    {
        // The new page is made before the assignment deletes the old one. A test that must not
        // have two pages at once therefore resets `page` first. The returned reference lasts until
        // the next reset or call.
        page = std::make_unique<CloudSettings>();
        page->resize(700, 1000);
        page->show();
        // An ASSERT would not compile here, since it returns without a value from a function that
        // has to return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }

    // The ids in stored order, so the tests also see where a new one is added. A setting that was
    // never written reads as an empty list.
    QStringList disabled() const
    {
        QStringList ids;
        for (const QVariant &value : defaults.arrayValue(QLatin1String(kDisabledCloudDomainsKey)).value_or(QVariantList()))
            ids.append(value.toString());
        return ids;
    }

    // Looks at the sections the cache holds now and builds nothing itself. A changed answer after
    // a click therefore proves that the click rebuilt the cache.
    static bool sidebarShows(const QUrl &url)
    {
        for (const SidebarSection &section : SidebarSectionsCache::shared().sections()) {
            for (const SidebarItem &item : section.items) {
                if (item.url == url)
                    return true;
            }
        }
        return false;
    }

    // Sidebar items are matched by equal URL, so the path is made canonical; a temporary directory
    // behind a symbolic link would otherwise never match.
    QUrl folderUrl(const QString &name) const { return platform::fileUrl(platform::canonicalPath(root + u'/' + name)); }

    platform::MemoryDefaultsStore defaults;
    DesktopSandbox desktop;
    TempTree tree;
    QString root;
    // Declared last and so destroyed first, before the store, the sandbox and the tree above it.
    std::unique_ptr<CloudSettings> page;
};

struct RowLook {
    QString title;
    QString subtitle;
    bool on;
    bool enabled;
};

struct CloudCase {
    const char *name;
    QStringList folders;           ///< inside the CloudStorage root
    QStringList apps;              ///< desktop entries installed
    // Positions 0 to 6 are the known providers in fixed order, and 7 onwards the other domains. A
    // known provider left out here is expected to look not installed.
    QList<std::pair<int, RowLook>> rows; ///< rows by position that differ from "not installed"
    int rowCount;
};

RowLook notInstalled(const char *title)
{
    return {QLatin1String(title), kNotInstalled, false, false};
}

// A folder's key is the part before its hyphen: both GoogleDrive accounts share the key
// GoogleDrive and so row 2. "dropbox-me" gives "dropbox", which is not "Dropbox", so row 1 stays
// not installed and an eighth row appears. "-Dropbox" skips its leading hyphen and lands in row 1.
// The table copies the texts above while the program starts, so it must stay below them in the
// file.
const CloudCase kCases[] = {
    {"nothing installed", {}, {}, {}, 7},
    {"an app without a domain", {}, {"dropbox.desktop"}, {{1, {"Dropbox", kInstalled, false, false}}}, 7},
    {"two Google Drive accounts make one row",
     {"GoogleDrive-a@example.com", "GoogleDrive-b@example.com"}, {}, {{2, {"Google Drive", kShown, true, true}}}, 7},
    {"a provider no one knows gets its own row", {"pCloud"}, {}, {{7, {"pCloud", kShown, true, true}}}, 8},
    {"keys are compared exactly", {"dropbox-me"}, {}, {{1, notInstalled("Dropbox")}, {7, {"dropbox", kShown, true, true}}}, 8},
    {"a leading hyphen is skipped", {"-Dropbox"}, {}, {{1, {"Dropbox", kShown, true, true}}}, 7},
};

class CloudDrivesRowsTest : public CloudDrivesSettingsTest, public ::testing::WithParamInterface<CloudCase>
{
};

TEST_P(CloudDrivesRowsTest, TheSevenProvidersComeFirstThenEveryOtherDomain)
{
    const CloudCase &c = GetParam();
    for (const QString &folder : c.folders)
        tree.dir(QStringLiteral("CloudStorage/") + folder);
    for (const QString &app : c.apps)
        desktop.application(desktop.userApplications(), app, {});
    // The lookup reads the desktop's entries again now, not at its next recheck.
    platform::MimeApplications::shared().reload();
    CloudSettings &shown = showPage();

    const char *titles[] = {"Box", "Dropbox", "Google Drive", "OneDrive", "Proton Drive", "Sync", "Synology Drive"};
    ASSERT_EQ(shown.rows().size(), c.rowCount);
    for (int i = 0; i < c.rowCount; ++i) {
        SCOPED_TRACE(i);
        // A row past the seventh starts with an empty title, so it fails unless its case describes
        // it. No further domain can slip in unnoticed.
        RowLook look = i < 7 ? notInstalled(titles[i]) : RowLook{};
        for (const auto &[at, expected] : c.rows) {
            if (at == i)
                look = expected;
        }
        SettingsRow *row = shown.rows().at(i);
        // The cast is unchecked, so it holds as long as each row of this page ends in a
        // SettingsToggle.
        auto *toggle = static_cast<SettingsToggle *>(row->trailing());
        EXPECT_EQ(row->title(), look.title);
        EXPECT_EQ(row->subtitle().value_or(QString()), look.subtitle);
        EXPECT_EQ(toggle->isChecked(), look.on);
        EXPECT_EQ(toggle->isEnabled(), look.enabled);
        EXPECT_EQ(row->isFirst(), i == 0);
    }
    EXPECT_FALSE(shown.iCloudSection()) << "no iCloud Drive on this system";
}

INSTANTIATE_TEST_SUITE_P(Rows, CloudDrivesRowsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CloudCase> &info) {
                             // GoogleTest allows no spaces or hyphens in these names, so they are
                             // dropped: "keys are compared exactly" becomes
                             // "keysarecomparedexactly". Two cases must still differ after that.
                             // The cast matters because isalnum() is undefined for negative char
                             // values.
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             }
                             return name;
                         });

TEST_F(CloudDrivesSettingsTest, OneSwitchShowsOrHidesEveryDomainOfItsProviderAndRebuildsTheSidebarOnce)
{
    tree.dir(QStringLiteral("CloudStorage/GoogleDrive-a@example.com"));
    tree.dir(QStringLiteral("CloudStorage/GoogleDrive-b@example.com"));
    tree.dir(QStringLiteral("CloudStorage/pCloud"));
    // An id without a folder is stored beforehand to show that the switches leave entries of
    // absent domains alone.
    defaults.set(QLatin1String(kDisabledCloudDomainsKey), QVariantList{QStringLiteral("Gone-1")});
    CloudSettings &shown = showPage();
    // The cache is filled by hand to give a starting point with both accounts in it. The spy is
    // made later, so this change is not counted.
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
    const QUrl a = folderUrl(QStringLiteral("GoogleDrive-a@example.com"));
    const QUrl b = folderUrl(QStringLiteral("GoogleDrive-b@example.com"));
    ASSERT_TRUE(sidebarShows(a));
    ASSERT_TRUE(sidebarShows(b));
    EXPECT_GT(expectEveryControlNamed(&shown), 0);

    QSignalSpy rebuilt(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);
    SettingsToggle *google = shown.toggle(QStringLiteral("GoogleDrive"));
    ASSERT_TRUE(google);
    google->click();
    // One click adds both account ids behind the one already there, yet the sidebar is rebuilt
    // once and not once per account.
    EXPECT_EQ(disabled(), (QStringList{"Gone-1", "GoogleDrive-a@example.com", "GoogleDrive-b@example.com"}));
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_FALSE(sidebarShows(a));
    EXPECT_FALSE(sidebarShows(b));
    ASSERT_TRUE(waitUntil([&] {
        SettingsToggle *again = shown.toggle(QStringLiteral("GoogleDrive"));
        // The click replaces the rows, so the test waits for a different toggle object. The old
        // pointer is compared but not followed, since its widget may be gone.
        return again && again != google && !again->isChecked() && again->isEnabled();
    }, 10000));

    // One account shown again by hand is enough for the row to read on.
    defaults.set(QLatin1String(kDisabledCloudDomainsKey), QVariantList{QStringLiteral("Gone-1"), QStringLiteral("GoogleDrive-a@example.com")});
    page.reset();
    CloudSettings &reopened = showPage();
    ASSERT_TRUE(reopened.toggle(QStringLiteral("GoogleDrive")));
    EXPECT_TRUE(reopened.toggle(QStringLiteral("GoogleDrive"))->isChecked());

    // Switching off and on again shows both.
    QSignalSpy again(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);
    reopened.toggle(QStringLiteral("GoogleDrive"))->click();
    // The toggle is fetched again for each use because a click rebuilds the rows. Without this
    // wait the second click could reach the old switch.
    ASSERT_TRUE(waitUntil([&] { return !reopened.toggle(QStringLiteral("GoogleDrive"))->isChecked(); }, 10000));
    reopened.toggle(QStringLiteral("GoogleDrive"))->click();
    EXPECT_EQ(disabled(), QStringList{QStringLiteral("Gone-1")}) << "an id that matches no domain stays";
    // One rebuild for switching off and one for switching on.
    EXPECT_EQ(again.count(), 2);
    EXPECT_TRUE(sidebarShows(a));
    EXPECT_TRUE(sidebarShows(b));

    // A further domain's own switch.
    SettingsToggle *other = nullptr;
    // The assignment inside the condition is intended: it keeps the toggle found by the last try
    // for the click below.
    ASSERT_TRUE(waitUntil([&] { return (other = reopened.toggle(QStringLiteral("pCloud"))) && other->isEnabled(); }, 10000));
    other->click();
    EXPECT_EQ(disabled(), (QStringList{"Gone-1", "pCloud"}));
    EXPECT_FALSE(sidebarShows(folderUrl(QStringLiteral("pCloud"))));
}

TEST_F(CloudDrivesSettingsTest, ADriveThatAppearsWhileThePageIsOpenGetsItsRowOnTheNextLook)
{
    CloudSettings &shown = showPage();
    ASSERT_EQ(shown.rows().size(), 7);
    tree.dir(QStringLiteral("CloudStorage/OneDrive-Personal"));
    // The look is asked for directly here, so the test does not depend on the new folder being
    // noticed by itself.
    CloudProvidersService::shared().refresh();
    ASSERT_TRUE(waitUntil([&] {
        SettingsToggle *toggle = shown.toggle(QStringLiteral("OneDrive"));
        return toggle && toggle->isEnabled() && toggle->isChecked();
    }, 10000));
}

/// A system with a synced drive: its container folder is a folder of the test's.
class SyncedDriveProbe : public platform::CloudProbe
{
public:
    explicit SyncedDriveProbe(QString container) : m_container(std::move(container)) { }
    QString mobileDocumentsPath() const override { return m_container; }

private:
    QString m_container;
};

TEST_F(CloudDrivesSettingsTest, WhereTheSystemHasAnICloudDriveItsSwitchWritesTheSettingAndRebuildsTheSidebar)
{
    const QString container = tree.dir(QStringLiteral("Mobile Documents"));
    tree.dir(QStringLiteral("Mobile Documents/com~apple~CloudDocs"));
    SyncedDriveProbe probe(container);
    // The probe is a local object, so the guard clears the shared pointer when the test ends, also
    // when an assertion leaves early. The guard is declared after the probe and therefore runs
    // before the probe is destroyed.
    platform::CloudProbe::setShared(&probe);
    const auto restore = qScopeGuard([] { platform::CloudProbe::setShared(nullptr); });

    CloudSettings &shown = showPage();
    ASSERT_TRUE(shown.iCloudSection());
    ASSERT_TRUE(shown.iCloudToggle());
    EXPECT_TRUE(shown.iCloudToggle()->isChecked());
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
    const QUrl drive = platform::fileUrl(ICloudStatusService::iCloudDriveRootPath());
    ASSERT_TRUE(sidebarShows(drive));

    QSignalSpy rebuilt(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged);
    shown.iCloudToggle()->click();
    EXPECT_EQ(defaults.boolValue(QLatin1String(CloudSettings::kShowICloudDriveKey)), false);
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_FALSE(sidebarShows(drive));
    // The page is closed here because the fixture would otherwise keep it until TearDown, after
    // the probe has gone.
    page.reset();
}

// Calls the row rules directly, with one function answering whether an app is installed and one
// whether a domain is shown, so neither folders nor a page are needed.
TEST(CloudDrivesRowsRulesTest, AnAppIsAskedAboutOnlyForAKnownProviderWithoutDomains)
{
    QStringList asked;
    const QList<CloudProvidersService::Domain> domains{
        {QStringLiteral("Box-work"), QUrl(), QStringLiteral("Box")},
        {QStringLiteral("Other"), QUrl(), QStringLiteral("Other")},
    };
    const QList<CloudDriveRow> rows = CloudDrivesRows::rows(
        domains, [&](const QString &key) { asked << key; return false; },
        [](const CloudProvidersService::Domain &) { return false; });
    // Box is not asked about because Box-work already gives it a domain, and Other is not because
    // it is no known provider. The six left are asked once each, in row order.
    EXPECT_EQ(asked, (QStringList{"Dropbox", "GoogleDrive", "OneDrive", "ProtonDrive", "Sync", "SynologyDrive"}));
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.at(0).subtitle, kShown);
    EXPECT_FALSE(rows.at(0).isOn) << "its only domain is hidden";
    EXPECT_TRUE(rows.at(0).isEnabled);
    EXPECT_EQ(rows.at(7).key, QStringLiteral("Other"));
    EXPECT_FALSE(rows.at(7).isKnown);
}

} // namespace
} // namespace wf::test
