/*
 * Runs the provider service against throwaway home folders and checks which domains it reports, in
 * what order, under what names, and when it announces a change. The first test is a table: each
 * case fills a home after the service has started on an empty one, calls refresh() and compares
 * the list as text. The other two follow a domain through hiding and showing, and a new folder
 * through the file watcher. CloudProviderHome redirects process-wide settings, so each test
 * declares it before the service; the service is then built inside the redirected home and
 * destroyed before the home is restored.
 */
#include "CloudProviderHome.h"

#include "model/cloud/CloudProvidersService.h"

#include "model/DirectoryWatcher.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace wf;
using wf::test::CloudProviderHome;

namespace {

// One domain a case should yield. The path leaves out the home folder because each case gets a new
// temp tree, whose location is not known when the table is written.
struct Expected {
    const char *id;
    const char *name;
    const char *path; ///< relative to the home folder
};

// Turns the list into one line per domain, in list order, so a single string comparison checks
// ids, names, paths and order together and a failure prints both lists. The home folder becomes
// "~": a Dropbox folder directly in the home gives "Dropbox-personal | Dropbox | ~/Dropbox".
QString describe(const QList<CloudProvidersService::Domain> &domains, const QString &home)
{
    QStringList lines;
    for (const CloudProvidersService::Domain &domain : domains)
        lines.append(QStringLiteral("%1 | %2 | %3").arg(domain.id, domain.displayName, domain.url.toLocalFile().replace(home, QStringLiteral("~"))));
    return lines.join(u'\n');
}

// Must produce exactly the same layout as the overload above, since the two results are compared
// as strings; change both together. The names go through fromUtf8 because some contain a long
// dash.
QString describe(const std::vector<Expected> &expected)
{
    QStringList lines;
    for (const Expected &e : expected)
        lines.append(QStringLiteral("%1 | %2 | ~/%3").arg(QString::fromUtf8(e.id), QString::fromUtf8(e.name), QString::fromUtf8(e.path)));
    return lines.join(u'\n');
}

// A row of the table: `build` fills the home folder, and `expected` lists the domains in display
// order. An empty `expected` also means that no notification may be posted.
struct Case {
    const char *name;
    std::function<void(CloudProviderHome &)> build;
    std::vector<Expected> expected;
};

} // namespace

TEST(CloudProvidersRefresh, SourcesGiveDomainsInDisplayOrder)
{
    // The Google Drive and Synology Drive cases build their databases with the sqlite3 tool, so
    // without it the whole table is skipped, including the cases that need no database.
    if (!wf::test::hasProgram(QStringLiteral("sqlite3")))
        GTEST_SKIP() << "sqlite3 is not installed";

    // An ASSERT inside a build lambda leaves only that lambda; the loop below still goes on to
    // refresh and compare, so one failed setup can report more than one failure.
    const Case cases[] = {
        {"nothing anywhere", [](CloudProviderHome &) {}, {}},
        {"no CloudStorage root, every other source present",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("Dropbox"));
             // The account has its own "path" beside an unrelated "host" member. As it is the only
             // account, the expected name is plain "Dropbox", without the member name.
             h.dropboxInfo(R"j({"personal": {"path": "$HOME/Dropbox", "host": 1}})j");
             h.dir(QStringLiteral("Drive"));
             ASSERT_TRUE(h.googleDrive({QStringLiteral("$HOME/Drive")}));
             // This hidden folder is what makes the Synology source count as present; a case
             // further down has SynologyDrive without it and expects nothing.
             h.dir(QStringLiteral(".SynologyDrive"));
             h.dir(QStringLiteral("SynologyDrive"));
             h.dir(QStringLiteral("Box Sync"));
             // The text after the space is the bookmark's label, and the path is percent-encoded,
             // so "Box%20Sync" has to be decoded to find the folder "Box Sync".
             h.bookmarks("file://$HOME/Box%20Sync Box\n");
         },
         {{"Box-finder", "Box", "Box Sync"},
          {"Dropbox-personal", "Dropbox", "Dropbox"},
          {"GoogleDrive-mirror", "Google Drive", "Drive"},
          {"SynologyDrive-main", "Synology Drive", "SynologyDrive"}}},
        {"one folder of a provider is named by the provider alone",
         [](CloudProviderHome &h) { h.dir(QStringLiteral("CloudStorage/OneDrive-A")); },
         {{"OneDrive-A", "OneDrive", "CloudStorage/OneDrive-A"}}},
        {"two folders of a provider show their accounts",
         [](CloudProviderHome &h) {
             // B is made before A, while the expected list has A first, so creation order cannot
             // pass for sorting. Only OneDrive has two folders and shows accounts; the single
             // Google Drive folder keeps the bare name although its folder name carries an
             // account.
             h.dir(QStringLiteral("CloudStorage/OneDrive-B"));
             h.dir(QStringLiteral("CloudStorage/OneDrive-A"));
             h.dir(QStringLiteral("CloudStorage/GoogleDrive-me@x.org"));
         },
         {{"GoogleDrive-me@x.org", "Google Drive", "CloudStorage/GoogleDrive-me@x.org"},
          {"OneDrive-A", "OneDrive — A", "CloudStorage/OneDrive-A"},
          {"OneDrive-B", "OneDrive — B", "CloudStorage/OneDrive-B"}}},
        {"hidden folders, plain files and links in the root are no domains",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("CloudStorage/.Box-hidden"));
             h.file(QStringLiteral("CloudStorage/Box-file"));
             h.dir(QStringLiteral("elsewhere"));
             // The link leads to a real folder, so it can only be turned down for being a link,
             // not for a missing target.
             QFile::link(h.path(QStringLiteral("elsewhere")), h.path(QStringLiteral("CloudStorage/Box-link")));
         },
         {}},
        {"a Dropbox folder in the root stops the Dropbox reader",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("CloudStorage/Dropbox"));
             h.dir(QStringLiteral("Dropbox"));
             h.dropboxInfo(R"j({"personal": {"path": "$HOME/Dropbox"}})j");
         },
         {{"Dropbox", "Dropbox", "CloudStorage/Dropbox"}}},
        {"two Dropbox accounts are named by member, capitalized",
         [](CloudProviderHome &h) {
             // The shown account comes from the JSON member, not the folder: "business" gives
             // "Business" although its folder is "Dropbox (Acme)". The file lists personal first,
             // and the result is sorted by name.
             h.dir(QStringLiteral("Dropbox (Acme)"));
             h.dir(QStringLiteral("Dropbox"));
             h.dropboxInfo(R"j({"personal": {"path": "$HOME/Dropbox"}, "business": {"path": "$HOME/Dropbox (Acme)"}})j");
         },
         {{"Dropbox-business", "Dropbox — Business", "Dropbox (Acme)"},
          {"Dropbox-personal", "Dropbox — Personal", "Dropbox"}}},
        {"members without a usable path give nothing but still count",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("Dropbox"));
             // Besides "personal", the members have no path, the home folder itself, a missing
             // folder, a relative path, and a value that is no object. None gives a domain, yet
             // because the file has more than one member the survivor is named "Dropbox —
             // Personal" rather than "Dropbox".
             h.dropboxInfo(R"j({"personal": {"path": "$HOME/Dropbox"}, "business": {"host": 2}, "home": {"path": "$HOME"},)j"
                           R"j( "gone": {"path": "$HOME/missing"}, "relative": {"path": "Dropbox"}, "text": "x"})j");
         },
         {{"Dropbox-personal", "Dropbox — Personal", "Dropbox"}}},
        {"a Dropbox file that is no object gives nothing",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("Dropbox"));
             h.dropboxInfo(R"j([{"path": "$HOME/Dropbox"}])j");
         },
         {}},
        {"Google Drive listing one root twice gives one domain",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("My Drive"));
             // The two rows differ only in the trailing slash, so paths have to be normalized
             // before duplicates are dropped.
             ASSERT_TRUE(h.googleDrive({QStringLiteral("$HOME/My Drive"), QStringLiteral("$HOME/My Drive/")}));
         },
         {{"GoogleDrive-mirror", "Google Drive", "My Drive"}}},
        {"two Google Drive roots are numbered, same name in row order",
         [](CloudProviderHome &h) {
             // The first row gets the plain id and the next one the suffix "-1". Both share a
             // display name, so sorting must leave them in row order; ordering by folder would put
             // "My Drive" first.
             h.dir(QStringLiteral("Work Drive"));
             h.dir(QStringLiteral("My Drive"));
             ASSERT_TRUE(h.googleDrive({QStringLiteral("$HOME/Work Drive"), QStringLiteral("$HOME/My Drive")}));
         },
         {{"GoogleDrive-mirror", "Google Drive", "Work Drive"},
          {"GoogleDrive-mirror-1", "Google Drive", "My Drive"}}},
        {"a Google Drive root outside the home folder gives nothing",
         [](CloudProviderHome &h) {
             // The Drive folder exists so that the second root is a real path.
             // "$HOME/Drive/../../" starts with the home folder as text but resolves to its
             // parent, so the check has to work on the resolved path.
             h.dir(QStringLiteral("Drive"));
             ASSERT_TRUE(h.googleDrive({QDir::tempPath(), QStringLiteral("$HOME/Drive/../../")}));
         },
         {}},
        {"a GoogleDrive folder in the root stops the Google Drive reader",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("CloudStorage/GoogleDrive-me"));
             h.dir(QStringLiteral("Drive"));
             ASSERT_TRUE(h.googleDrive({QStringLiteral("$HOME/Drive")}));
         },
         {{"GoogleDrive-me", "Google Drive", "CloudStorage/GoogleDrive-me"}}},
        {"Synology Drive without a database falls back to ~/SynologyDrive",
         [](CloudProviderHome &h) {
             // The client's folder is there but holds no database, which is the one situation here
             // where the fixed folder name is used.
             h.dir(QStringLiteral(".SynologyDrive"));
             h.dir(QStringLiteral("SynologyDrive"));
         },
         {{"SynologyDrive-main", "Synology Drive", "SynologyDrive"}}},
        {"without ~/.SynologyDrive nothing is read",
         [](CloudProviderHome &h) { h.dir(QStringLiteral("SynologyDrive")); },
         {}},
        {"Synology Drive sync folders, even beside a CloudStorage domain",
         [](CloudProviderHome &h) {
             // Unlike Dropbox and Google Drive, a folder in the root does not stop this reader.
             // The first sync folder, Team, takes the id "SynologyDrive-main", Home is identified
             // by its folder name, and the repeated Team row adds nothing. Sorting by name then
             // puts Home before Team.
             h.dir(QStringLiteral("CloudStorage/SynologyDrive-x"));
             h.dir(QStringLiteral("Sync/Team"));
             h.dir(QStringLiteral("Sync/Home"));
             ASSERT_TRUE(h.synologyDrive({QStringLiteral("$HOME/Sync/Team"), QStringLiteral("$HOME/Sync/Home"),
                                          QStringLiteral("$HOME/Sync/Team")}));
         },
         {{"SynologyDrive-x", "Synology Drive", "CloudStorage/SynologyDrive-x"},
          {"SynologyDrive-Home", "Synology Drive — Home", "Sync/Home"},
          {"SynologyDrive-main", "Synology Drive — Team", "Sync/Team"}}},
        {"bookmarks named like a provider, in any case, once per provider",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("CloudStorage/OneDrive-A"));
             h.dir(QStringLiteral("Other Box"));
             h.dir(QStringLiteral("My Dropbox"));
             h.dir(QStringLiteral("Second"));
             h.file(QStringLiteral("notes.txt"));
             // Only the second line gives a domain. The others, in order, point into the
             // CloudStorage root, repeat a provider already taken, name a plain file, a missing
             // folder, the home folder itself and a server, or have no label. Without a label the
             // folder name counts, and "Other Box" is not equal to "Box". The label's odd case
             // does not reach the result, which reads "Dropbox".
             h.bookmarks("file://$HOME/CloudStorage/OneDrive-A dropbox\n"
                         "file://$HOME/My%20Dropbox drOPbox\n"
                         "file://$HOME/Second Dropbox\n"
                         "file://$HOME/notes.txt box\n"
                         "file://$HOME/gone Box\n"
                         "file://$HOME onedrive\n"
                         "sftp://host/Other%20Box Box\n"
                         "file://$HOME/Other%20Box\n");
         },
         {{"Dropbox-finder", "Dropbox", "My Dropbox"},
          {"OneDrive-A", "OneDrive", "CloudStorage/OneDrive-A"}}},
        {"a bookmark beside the root, named merely like it, is no CloudStorage folder",
         [](CloudProviderHome &h) {
             // "CloudStorage Old" begins with the text "CloudStorage", so the test for being
             // inside the root has to compare whole path components.
             h.dir(QStringLiteral("CloudStorage Old/Dropbox"));
             h.bookmarks("file://$HOME/CloudStorage%20Old/Dropbox\n");
         },
         {{"Dropbox-finder", "Dropbox", "CloudStorage Old/Dropbox"}}},
        {"a bookmark for a provider already present is skipped",
         [](CloudProviderHome &h) {
             h.dir(QStringLiteral("Dropbox"));
             h.dir(QStringLiteral("Box"));
             h.dropboxInfo(R"j({"personal": {"path": "$HOME/Dropbox"}})j");
             // The first line is dropped because the JSON file already supplied Dropbox, even
             // though it points to another folder. The second has no label and is recognized by
             // its folder name, "Box".
             h.bookmarks("file://$HOME/Box Dropbox\nfile://$HOME/Box\n");
         },
         {{"Box-finder", "Box", "Box"}, {"Dropbox-personal", "Dropbox", "Dropbox"}}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CloudProviderHome home;
        CloudProvidersService service;
        // The service must have seen the empty home before the case is built; otherwise refresh()
        // might find nothing new and the notification count below would mean nothing.
        ASSERT_TRUE(service.domains().isEmpty());
        // Discards what was posted during startup, so that the next count belongs to refresh()
        // alone.
        home.takePosted();
        c.build(home);

        service.refresh();
        EXPECT_EQ(describe(service.domains(), home.home()), describe(c.expected));
        // The list starts empty, so a case expecting no domains changes nothing and posts nothing;
        // any other posts once, however many domains appear.
        EXPECT_EQ(home.takePosted(), c.expected.empty() ? 0 : 1) << "one notification for a changed list";
        for (const CloudProvidersService::Domain &domain : service.domains()) {
            // Folders in the CloudStorage root are not entered in the list of provider roots,
            // while those from the other sources are. The slash at the end of the prefix keeps
            // "CloudStorage Old/Dropbox" on the outside.
            const bool inRoot = domain.url.toLocalFile().startsWith(home.path(QStringLiteral("CloudStorage/")));
            EXPECT_EQ(CloudProvidersService::isInsideProviderFolder(domain.url), !inRoot) << qPrintable(domain.id);
        }
        service.refresh();
        EXPECT_EQ(home.takePosted(), 0) << "an identical list posts nothing";
    }
}

TEST(CloudProvidersRefresh, HidingKeepsTheDomainButDropsItsRoot)
{
    CloudProviderHome h;
    h.dir(QStringLiteral("Dropbox/Work"));
    h.dir(QStringLiteral("CloudStorage/OneDrive-A"));
    h.dropboxInfo(R"j({"personal": {"path": "$HOME/Dropbox"}})j");
    const QUrl inside = h.url(QStringLiteral("Dropbox/Work"));
    EXPECT_FALSE(CloudProvidersService::isInsideProviderFolder(inside)) << "before the first refresh";

    CloudProvidersService service;
    // There is no refresh() call before this: the service has read the home by itself by the time
    // domains() returns.
    ASSERT_EQ(service.domains().size(), 2);
    // Dropbox sorts before OneDrive, so it comes first. The copy is kept because the calls below
    // need the domain after the list has been queried again.
    const CloudProvidersService::Domain dropbox = service.domains().first();
    ASSERT_EQ(dropbox.id, QStringLiteral("Dropbox-personal"));
    EXPECT_TRUE(CloudProvidersService::isInsideProviderFolder(inside)) << "after the first refresh";
    EXPECT_FALSE(CloudProvidersService::isInsideProviderFolder(h.url(QStringLiteral("CloudStorage/OneDrive-A"))))
        << "the CloudStorage root's folders are never in the list";
    h.takePosted();

    service.setVisible(false, dropbox);
    // Repeated on purpose: the second call must not add the id to the stored array again.
    service.setVisible(false, dropbox);
    EXPECT_EQ(h.store().arrayValue(QLatin1String(kDisabledCloudDomainsKey)), QVariantList{dropbox.id}) << "hidden once";
    EXPECT_FALSE(CloudProvidersService::isVisible(dropbox));
    EXPECT_EQ(service.domains().size(), 2) << "a hidden domain stays a domain";
    // The lookup by provider also returns hidden domains; only visibleDomains() filters them out.
    EXPECT_EQ(service.domains(QStringLiteral("Dropbox")), QList{dropbox});
    EXPECT_EQ(service.visibleDomains().size(), 1);
    EXPECT_EQ(service.visibleDomains().first().id, QStringLiteral("OneDrive-A"));
    EXPECT_FALSE(CloudProvidersService::isInsideProviderFolder(inside)) << "after hiding";
    EXPECT_EQ(h.takePosted(), 0) << "the list of domains did not change";

    // Showing removes every entry of the id and leaves the others, of any type, alone.
    h.store().set(QLatin1String(kDisabledCloudDomainsKey), QVariantList{dropbox.id, QStringLiteral("Box-x"), dropbox.id, 7});
    EXPECT_FALSE(CloudProvidersService::isInsideProviderFolder(inside));
    service.setVisible(true, dropbox);
    // The stored array went from Dropbox-personal, Box-x, Dropbox-personal, 7 to Box-x, 7. An id
    // without a present domain and a number that is no id both survive, in their old order.
    EXPECT_EQ(h.store().arrayValue(QLatin1String(kDisabledCloudDomainsKey)), (QVariantList{QStringLiteral("Box-x"), 7}));
    EXPECT_TRUE(CloudProvidersService::isVisible(dropbox));
    EXPECT_EQ(service.visibleDomains(), service.domains());
    EXPECT_TRUE(CloudProvidersService::isInsideProviderFolder(inside)) << "after showing";
}

TEST(CloudProvidersRefresh, NewFolderInTheRootIsFoundThroughTheWatcher)
{
    CloudProviderHome h;
    // The root has to exist before the service is created, so that there is a folder to watch from
    // the start.
    h.dir(QStringLiteral("CloudStorage"));
    CloudProvidersService service;
    QSignalSpy changed(&service, &CloudProvidersService::domainsChanged);
    // Setting up the watch takes place in the background. A folder made before it is finished
    // might not be reported as a change, so the test waits first.
    ASSERT_TRUE(wf::test::waitUntil([&] { return !service.watcher().isSettingUp(); }));
    ASSERT_EQ(service.watcher().sourceCount(), 1) << "the root has a kernel watch";

    // A separate process makes the folder, and the test never calls refresh(), so the domain can
    // only arrive through the service's own watching.
    ASSERT_EQ(wf::test::run(QStringLiteral("mkdir"), {h.path(QStringLiteral("CloudStorage/Box-x"))}).exitCode, 0);
    ASSERT_TRUE(wf::test::waitUntil([&] { return !service.domains().isEmpty(); }));
    EXPECT_EQ(describe(service.domains(), h.home()), QStringLiteral("Box-x | Box | ~/CloudStorage/Box-x"));
    // Give a late second report the time to arrive: there must be none.
    wf::test::waitUntil([] { return false; }, 600);
    EXPECT_EQ(changed.count(), 1);
    // The counter was not cleared after the service was created, so this also requires that
    // starting on an empty root posted nothing.
    EXPECT_EQ(h.takePosted(), 1);
}
