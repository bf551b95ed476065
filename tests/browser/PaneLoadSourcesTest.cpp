// Which source a pane's load asks for each kind of location, and what it gives that source:
// the app's pages, servers, archives, Recents, Pinned, Tags, Mail Attachments, the iCloud
// Drive root and ordinary folders.

#include "LoadTestSupport.h"

#include "../model/MailFixture.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"

using namespace wf;
using namespace wf::test;

namespace {

constexpr char kShowHidden[] = "Wrenfold.settings.showHiddenFiles";

// App pages are paths below a reserved folder name: `Network/nas.local` becomes
// `/__wrenfold__/Network/nas.local`. No such folder has to exist on disk.
QUrl page(const QString &name)
{
    return local(QStringLiteral("/__wrenfold__/") + name);
}

} // namespace

// Adds nothing of its own: `fakes`, `defaults` and `loadAndWait()` come from the base fixture.
class PaneLoadSources : public LoadTest
{
};

// The fakes answer with one item named after themselves and record their arguments. A row passes
// if the right source was asked once, with the right arguments, and no other faked source was
// asked.
TEST_F(PaneLoadSources, EachLocationIsListedByItsSourceWithItsLimits)
{
    TempTree tree;
    tree.file(QStringLiteral("folder/a.txt"));
    tree.file(QStringLiteral("folder/.dot"));
    // `none` is a page whose load asks no source. `lister` is the real reading of a folder, which
    // has no fake and so leaves no recorded call.
    enum Source { none, remote, archive, recents, pinned, tags, lister };
    struct Case {
        const char *name;
        QUrl url;
        Source source;
        QStringList items;
        bool showHidden = false;
        std::optional<QString> tagName = std::nullopt; ///< what the tag source is asked for
        int limit = 0;                                 ///< the limit a source is given
        bool fails = false;
    };
    // The rows differ in what decides the source. `Tags/Work:Home` asks for the tag `Work/Home`,
    // as a slash would split the path, and gets a limit of 1000 against 5000 for the whole Tags
    // page. The `wrenfold-smart` rows carry page paths under another scheme: the path alone must
    // not pick the page's source, and the load ends in an error.
    const Case cases[] = {
        {"server folder", QUrl(QStringLiteral("sftp://me@host:2222/srv/x")), remote, {"from-remote"}},
        {"device folder", QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM")), remote, {"from-remote"}},
        {"Home page", page(QStringLiteral("Home")), none, {}},
        {"Network page", page(QStringLiteral("Network")), none, {}},
        {"inside the Network page", page(QStringLiteral("Network/nas.local")), none, {}},
        {"Shared links page", page(QStringLiteral("Shared")), none, {}},
        {"Free Up Space page", page(QStringLiteral("Free Up Space")), none, {}},
        {"Activity page", page(QStringLiteral("Activity")), none, {}},
        {"under the Activity page", page(QStringLiteral("Activity/today")), none, {}},
        {"archive entry", QUrl(QStringLiteral("wrenfold-archive:///data/a.zip/inner")), archive, {"from-archive"}},
        {"archive entry, hidden shown", QUrl(QStringLiteral("wrenfold-archive:///data/a.zip/inner")), archive, {"from-archive"}, true},
        {"Recents page", page(QStringLiteral("Recents")), recents, {"from-recents"}, false, std::nullopt, 200},
        {"Pinned page", page(QStringLiteral("Pinned")), pinned, {"from-pinned"}},
        {"Tags page", page(QStringLiteral("Tags")), tags, {"from-tags"}, false, std::nullopt, 5000},
        {"a tag's page", page(QStringLiteral("Tags/Work:Home")), tags, {"from-tags"}, false, QStringLiteral("Work/Home"), 1000},
        {"Tags path of a saved search", QUrl(QStringLiteral("wrenfold-smart:///__wrenfold__/Tags")), none, {}, false, std::nullopt, 0, true},
        {"Mail path of a saved search", QUrl(QStringLiteral("wrenfold-smart:///__wrenfold__/Mail Attachments")), none, {}, false, std::nullopt, 0, true},
        {"ordinary folder", local(tree("folder")), lister, {"a.txt"}},
        {"ordinary folder, hidden shown", local(tree("folder")), lister, {".dot", "a.txt"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh fakes for each row, installed before the pane loads, so calls recorded for an
        // earlier row do not count here.
        fakes = SourceFakes();
        fakes.install();
        // Written for the false rows too, or the setting would carry over from a row that turned
        // it on.
        defaults.setBool(QLatin1String(kShowHidden), c.showHidden);
        LoadingPane pane(c.url);
        ASSERT_TRUE(loadAndWait(pane));

        EXPECT_EQ(namesOf(pane.items()), c.items);
        EXPECT_EQ(pane.listedURL(), c.url);
        EXPECT_EQ(pane.loadError().has_value(), c.fails);
        // The total over all fakes, so a second source asked by mistake is noticed even though the
        // switch below looks at one record.
        EXPECT_EQ(fakes.calls(), c.source == none || c.source == lister ? 0 : 1);
        switch (c.source) {
        case remote:
            EXPECT_EQ(fakes.remote, QList<QUrl>{c.url});
            break;
        case archive:
            // The archive source is given the hidden-files setting along with the URL. For
            // ordinary folders the same setting shows in the items instead: `.dot` is listed or
            // left out.
            EXPECT_EQ(fakes.archive, (QList<std::pair<QUrl, bool>>{{c.url, c.showHidden}}));
            break;
        case recents:
            EXPECT_EQ(fakes.recents, (QList<std::pair<int, int>>{{30, c.limit}}));
            break;
        case pinned:
            EXPECT_EQ(fakes.pinned, 1);
            break;
        case tags:
            EXPECT_EQ(fakes.tags, (QList<std::pair<std::optional<QString>, int>>{{c.tagName, c.limit}}));
            break;
        // Nothing was recorded for these two; the items and the call count of zero above already
        // cover them.
        case none:
        case lister:
            break;
        }
    }
}

// Both sources return a ready future holding an error, so no server or archive is opened. The
// server's text ends in a support code and the archive's has none.
TEST_F(PaneLoadSources, ArchiveAndServerFailuresReachTheFailureHandler)
{
    struct Case {
        const char *name;
        QUrl url;
        QString message;
    };
    const Case cases[] = {
        {"server, with its support code", QUrl(QStringLiteral("sftp://me@host/srv")), QStringLiteral("The connection was lost. Reconnect from the sidebar to continue. (WF-NET-003)")},
        {"archive", QUrl(QStringLiteral("wrenfold-archive:///data/a.zip/gone")), QStringLiteral("This item is no longer in the archive.")},
    };
    RemoteSessionRegistry::shared().setListSourceForTesting([](const QUrl &) {
        return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(std::unexpected(RemoteError::sessionExpired())));
    });
    ArchiveBrowser::shared().setItemsSourceForTesting([](const QUrl &, bool) {
        return QtFuture::makeReadyFuture(ArchiveBrowser::Listing(std::unexpected(ArchiveBrowser::Failure{ArchiveBrowser::Failure::Case::notFound, {}})));
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadingPane pane(c.url);
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_TRUE(pane.items().isEmpty());
        EXPECT_EQ(pane.listedURL(), c.url);
        // Equal only if an error is set and its text matches, so a load that wrongly succeeded
        // fails here too.
        EXPECT_EQ(pane.loadError(), c.message);
    }
}

// An unreadable index is told through `mailUnreadable()` and not as a load error. That flag has to
// be cleared again by a later load that can read the index or finds the switch off.
TEST_F(PaneLoadSources, MailAttachmentsFollowTheSwitchAndTellWhenTheIndexIsUnreadable)
{
    MailFixture mail;
    ASSERT_TRUE(mail.add({mailRow(1, 1, QStringLiteral("report.pdf"), 1700000000)}));
    const QString data = mail.mailbox(QStringLiteral("ACCOUNT-1"), QStringLiteral("/INBOX"));
    mail.attachment(data, 1, QStringLiteral("2"), QStringLiteral("report.pdf"), "%PDF");
    const platform::NoMailStore noStore;
    struct Step {
        const char *name;
        std::optional<bool> enabled;
        const platform::MailStore *store;
        bool unreadable;
        int items;
    };
    // One pane through every step: each load reads the switch afresh.
    const Step steps[] = {
        {"switch absent", std::nullopt, &mail.store, false, 0},
        {"switch on, no mail index", true, &noStore, true, 0},
        {"switch on, a readable index", true, &mail.store, false, 1},
        {"switch on, no mail index again", true, &noStore, true, 0},
        {"switch off", false, &noStore, false, 0},
    };
    LoadingPane pane(local(QLatin1String(MailAttachmentsService::kPagePath)));
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // An empty value leaves the setting unwritten, which is a different case from writing
        // false.
        if (step.enabled)
            defaults.setBool(QLatin1String(MailAttachmentsService::kEnabledKey), *step.enabled);
        platform::MailStore::setShared(step.store);
        // Without this, attachments remembered from the previous step could answer in place of the
        // store just installed.
        MailAttachmentsService::Cache::shared().clear();
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_EQ(pane.mailUnreadable(), step.unreadable);
        EXPECT_EQ(pane.items().size(), step.items);
        EXPECT_EQ(pane.loadError(), std::nullopt);
    }
}

// The same folder is loaded twice with one setting changed, so a difference in the items can come
// only from which listing was chosen.
TEST_F(PaneLoadSources, TheICloudDriveRootHasItsOwnListingOnlyWhileTheDriveIsShown)
{
    TempTree tree;
    const QString container = tree.dir(QStringLiteral("Mobile Documents"));
    const QString root = container + QStringLiteral("/com~apple~CloudDocs");
    tree.file(QStringLiteral("Mobile Documents/com~apple~CloudDocs/doc.txt"));
    // An application's own container, which only the drive's root listing shows.
    tree.file(QStringLiteral("Mobile Documents/iCloud~com~example~notes/Documents/n.txt"));
    // The probe has to be shared before the table of cases is built, because its first row calls
    // the drive's listing at once to get the expected names.
    ContainerProbe probe(container);
    platform::CloudProbe::setShared(&probe);

    struct Case {
        const char *name;
        bool shown;
        QStringList items;
    };
    const Case cases[] = {
        {"drive shown: the drive's own root listing", true, namesOf(ICloudStatusService::iCloudDriveRootItemsNow(false))},
        {"drive hidden: an ordinary folder", false, {"doc.txt"}},
    };
    // If both listings gave the same names, the loop below would pass whichever one the pane used.
    ASSERT_NE(cases[0].items, cases[1].items) << "the fixture tells the two sources apart";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setBool(QStringLiteral("Wrenfold.settings.showICloudDrive"), c.shown);
        LoadingPane pane(local(root));
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_EQ(namesOf(pane.items()), c.items);
        EXPECT_EQ(pane.listedURL(), local(root));
        EXPECT_EQ(pane.loadError(), std::nullopt);
    }
}

// Two kinds of folder ask for a rescan: those under a registered provider root and the iCloud
// Drive root. The plain folder is the counterexample.
TEST_F(PaneLoadSources, CloudLocationsAskForARescanOfDownloadStatesFirst)
{
    TempTree tree;
    tree.file(QStringLiteral("plain/a.txt"));
    tree.file(QStringLiteral("provider/a.txt"));
    const QString container = tree.dir(QStringLiteral("Mobile Documents/com~apple~CloudDocs"));
    ContainerProbe probe(tree("Mobile Documents"));
    platform::CloudProbe::setShared(&probe);
    CloudProvidersService::replaceProviderRoots({tree("provider")});
    struct Case {
        const char *name;
        QString folder;
        bool rescans;
    };
    const Case cases[] = {
        {"plain folder", tree("plain"), false},
        {"provider folder", tree("provider"), true},
        {"the drive's root", container, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each row starts without a scan, so `hasScanned()` speaks for this load
        // alone.
        ICloudStatusService service;
        ICloudStatusService::setShared(&service);
        LoadingPane pane(local(c.folder));
        ASSERT_TRUE(loadAndWait(pane));
        // Nothing is ever cloud-only here, so a rescan is applied at once.
        EXPECT_EQ(service.hasScanned(), c.rescans);
        // The service is local to the loop body, so the shared pointer is cleared before it goes
        // out of scope. The pane was declared later and is destroyed first.
        ICloudStatusService::setShared(nullptr);
    }
    // The provider roots are shared by the process and point into this test's temporary tree, so
    // they are emptied before the tree goes.
    CloudProvidersService::replaceProviderRoots({});
}
