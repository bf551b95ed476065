// What the pane header says: its title, count, summary, date and archive line, over panes set
// up as a load would leave them, a column listing or none, and fixed days.

#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveTrail.h"
#include "browser/LocationTrail.h"
#include "HeaderTestSupport.h"
#include "browser/PaneTestSupport.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/locations/ServerStore.h"
#include "model/locations/TrashLocations.h"
#include "window/BrowserHeaderTexts.h"
#include "window/HeaderTitle.h"
#include "window/widgets/BrowserHeader.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QLabel>

namespace wf::test {
namespace {

const QDate kToday(2026, 3, 14);

QDateTime at(const QDate &day)
{
    return QDateTime(day, QTime(10, 30));
}

QList<FileItem> itemsIn(const QString &folder, int count)
{
    QList<FileItem> items;
    for (int i = 0; i < count; ++i)
        items.append(FileItem::placeholderFor(platform::fileUrl(folder + QStringLiteral("/item%1.txt").arg(i))));
    return items;
}

/// A zip file of `count` entries made by zip(1).
QString makeZip(const TempTree &tree, const QString &name, int count)
{
    const QString source = tree.dir(QStringLiteral("zip-source-") + name);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("entry%1.txt").arg(i);
        tree.file(QStringLiteral("zip-source-%1/entry%2.txt").arg(name).arg(i), "z");
    }
    const QString zip = tree(name);
    const QStringList arguments = QStringList{QStringLiteral("-c"), QStringLiteral("cd \"$1\" && shift && zip -q \"$@\""),
                                              QStringLiteral("sh"), source, zip}
                                  + names;
    const ProcessResult made = run(QStringLiteral("sh"), arguments);
    EXPECT_EQ(made.exitCode, 0) << made.err.constData();
    return zip;
}

using BrowserHeaderTextsTest = HeaderTest;

TEST_F(BrowserHeaderTextsTest, TitlesOfPagesSearchesAndFolders)
{
    const QString cloud = tree.dir(QStringLiteral("CloudStorage"));
    tree.dir(QStringLiteral("CloudStorage/GoogleDrive-ann@example.com"));
    CloudProvidersService::setCloudStorageRootForTesting(cloud);
    const QString folder = tree.dir(QStringLiteral("Projects 2026"));

    struct Case {
        const char *name;
        QUrl url;
        bool searching = false;
        std::optional<QUrl> scope = std::nullopt;
        QString title;
    };
    const Case cases[] = {
        {"search of the whole computer", local(folder), true, std::nullopt, QStringLiteral("This Computer")},
        {"search of a folder keeps the location's title", local(folder), true, local(tree.path()),
         QStringLiteral("Projects 2026")},
        {"Recents", local(QStringLiteral("/__wrenfold__/Recents")), false, std::nullopt, QStringLiteral("Recents")},
        {"a colour tag in its canonical spelling", local(QStringLiteral("/__wrenfold__/Tags/red")), false, std::nullopt,
         QStringLiteral("Red")},
        {"another tag as written", local(QStringLiteral("/__wrenfold__/Tags/Projects")), false, std::nullopt,
         QStringLiteral("Projects")},
        {"the Tags page", local(QStringLiteral("/__wrenfold__/Tags")), false, std::nullopt, QStringLiteral("Tags")},
        {"Mail Attachments", local(QStringLiteral("/__wrenfold__/Mail Attachments")), false, std::nullopt,
         QStringLiteral("Mail Attachments")},
        {"a cloud domain without its account", local(cloud + QStringLiteral("/GoogleDrive-ann@example.com")), false,
         std::nullopt, QStringLiteral("Google Drive")},
        {"the home Trash", homeTrashURL(), false, std::nullopt, QStringLiteral("Trash")},
        {"a folder", local(folder), false, std::nullopt, QStringLiteral("Projects 2026")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane(c.url);
        pane.setSearchScopeURL(c.scope);
        pane.setIsSearching(c.searching);
        EXPECT_EQ(BrowserHeaderTexts::title(pane), c.title);
        if (!c.searching) {
            EXPECT_EQ(headerTitle(c.url), c.title) << "the columns' titles are the same";
        }
    }
}

TEST_F(BrowserHeaderTextsTest, CountsSummariesAndDates)
{
    const QString folder = tree.dir(QStringLiteral("f"));
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char *name;
        int items;
        std::optional<QDateTime> latest;
        std::optional<ColumnListing> listing = std::nullopt;
        QString search = {};
        QUrl url = {};
        QString count;
        QString summary;
    };
    const Case cases[] = {
        {"nothing shown: Empty without a date", 0, at(kToday), std::nullopt, {}, {}, "Empty", "Empty"},
        {"one item today", 1, at(kToday), std::nullopt, {}, {}, "1 item", "1 item · last modified today"},
        {"yesterday", 12, at(kToday.addDays(-1)), std::nullopt, {}, {}, "12 items", "12 items · last modified yesterday"},
        {"tomorrow is a date", 12, at(kToday.addDays(1)), std::nullopt, {}, {}, "12 items",
         "12 items · last modified Mar 15, 2026"},
        {"an older day", 2, at(QDate(2025, 12, 1)), std::nullopt, {}, {}, "2 items", "2 items · last modified Dec 1, 2025"},
        {"no date", 3, std::nullopt, std::nullopt, {}, {}, "3 items", "3 items · last modified —"},
        // The text starts a search: until it answers, the folder is not called empty.
        {"a search text hiding everything", 12, at(kToday), std::nullopt, QStringLiteral("no-such-name"), {}, "Empty",
         "Searching\u2026"},
        {"a column listing without a date wins over the pane's", 5, at(kToday), ColumnListing{4, std::nullopt}, {}, {},
         "4 items", "4 items · last modified —"},
        {"a column listing's date", 5, std::nullopt, ColumnListing{1, at(kToday.addDays(-1))}, {}, {}, "1 item",
         "1 item · last modified yesterday"},
        {"Mail Attachments are received", 2, at(kToday), std::nullopt, {}, local(QStringLiteral("/__wrenfold__/Mail Attachments")),
         "2 items", "2 items · last received today"},
        {"thousands in the locale's way", 12345, std::nullopt, std::nullopt, {}, {}, "12,345 items",
         "12,345 items · last modified —"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPane pane(c.url.isEmpty() ? local(folder) : c.url);
        pane.setItems(itemsIn(folder, c.items));
        pane.setLatestModifiedDate(c.latest);
        if (!c.search.isEmpty())
            pane.setSearchQuery(c.search);
        const int n = BrowserHeaderTexts::count(pane, c.listing);
        EXPECT_EQ(BrowserHeaderTexts::countText(n), c.count);
        EXPECT_EQ(BrowserHeaderTexts::summaryText(pane, c.listing, kToday), c.summary);
    }
    EXPECT_EQ(BrowserHeaderTexts::lastDateText(at(kToday), kToday), QStringLiteral("today"));
    EXPECT_EQ(BrowserHeaderTexts::lastDateText(std::nullopt, kToday), QStringLiteral("—"));
    // The local calendar day: late last night is yesterday, whatever the hour now.
    EXPECT_EQ(BrowserHeaderTexts::lastDateText(QDateTime(kToday.addDays(-1), QTime(23, 59)), kToday),
              QStringLiteral("yesterday"));
}

// Search results come from all over the scope: the header counts them as the search does,
// never with the folder's "last modified" line.
TEST_F(BrowserHeaderTextsTest, SearchResultsAreCountedAsTheSearchCountsThem)
{
    const QString folder = tree.dir(QStringLiteral("home0"));
    struct Case {
        const char *name;
        int items;
        bool working;
        int total;
        bool largeFiles;
        QString summary;
    };
    const Case cases[] = {
        {"still looking, nothing yet", 0, true, 0, false, QStringLiteral("Searching…")},
        {"still looking, three so far", 3, true, 3, false, QStringLiteral("Searching… 3 found")},
        {"done: every match shown", 2, false, 2, false, QStringLiteral("2 results")},
        {"done: one", 1, false, 1, false, QStringLiteral("1 result")},
        {"done: the best page of more", 500, false, 1234, false, QStringLiteral("500 of 1,234 results")},
        {"done: nothing", 0, false, 0, false, QStringLiteral("0 results")},
        {"the Large files listing lists files", 2, false, 2, true, QStringLiteral("2 items · last modified today")},
    };
    for (const bool isInline : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (isInline ? ", inline" : ""));
            RecordingPane pane(local(folder));
            pane.setSearchQuery(QStringLiteral("zebra"));
            pane.setItems(itemsIn(folder, c.items));
            pane.setLatestModifiedDate(at(QDate::currentDate()));
            pane.setSearchScopeURL(local(folder));
            pane.setIsSearching(true);
            pane.setIsLargeFiles(c.largeFiles);
            pane.setSearchIsWorking(c.working);
            pane.setSearchTotal(c.total);
            EXPECT_EQ(BrowserHeaderTexts::title(pane), QStringLiteral("home0")) << "the scope keeps its title";
            EXPECT_EQ(BrowserHeaderTexts::summaryText(pane, std::nullopt, QDate::currentDate()), c.summary);
            BrowserHeader header(&pane, isInline, std::nullopt);
            const auto *count = header.findChild<QLabel *>(QStringLiteral("browserHeaderCount"));
            ASSERT_TRUE(count);
            const QString inlineText = c.largeFiles ? QStringLiteral("2 items") : c.summary;
            EXPECT_EQ(count->text(), isInline ? inlineText : c.summary);
            // The count follows the search as it goes on.
            if (!c.largeFiles) {
                pane.setSearchIsWorking(false);
                pane.setSearchTotal(c.items + 7);
                EXPECT_EQ(count->text(), QStringLiteral("%1 of %2 results").arg(c.items).arg(c.items + 7));
            }
        }
    }
    // Out of search mode the folder's line comes back.
    RecordingPane pane(local(folder));
    pane.setItems(itemsIn(folder, 2));
    pane.setLatestModifiedDate(at(kToday));
    EXPECT_EQ(BrowserHeaderTexts::summaryText(pane, std::nullopt, kToday), QStringLiteral("2 items · last modified today"));
}

TEST_F(BrowserHeaderTextsTest, InsideAnArchiveAndANestedOne)
{
    if (!hasProgram(QStringLiteral("zip")))
        GTEST_SKIP() << "zip is not installed";
    const QString zip = makeZip(tree, QStringLiteral("photos.zip"), 12);
    const QUrl root = ArchiveBrowser::entryURL(local(zip), QString());
    RecordingPane pane(root);
    pane.setItems(itemsIn(zip, 12));
    EXPECT_FALSE(BrowserHeaderTexts::archiveName(pane)) << "not known until the load has found the archive";
    EXPECT_FALSE(BrowserHeaderTexts::isInsideArchive(pane));

    const std::optional<ArchiveBrowser::Split> parts = ArchiveBrowser::split(root);
    ASSERT_TRUE(parts);
    ArchiveTrails::shared().setTrail(&pane, root, archiveTrail(*parts));
    ASSERT_EQ(BrowserHeaderTexts::archiveName(pane), QStringLiteral("photos.zip"));
    EXPECT_EQ(BrowserHeaderTexts::archiveSummaryText(*BrowserHeaderTexts::archiveName(pane),
                                                     BrowserHeaderTexts::countText(BrowserHeaderTexts::count(pane, std::nullopt))),
              QStringLiteral("Inside photos.zip · Read only · 12 items"));
    EXPECT_TRUE(BrowserHeaderTexts::isInsideArchive(pane));

    // The same zip as a copy taken out of another archive: named after its entry there, and
    // no longer offered for extracting.
    const QUrl entry = ArchiveBrowser::entryURL(local(tree(QStringLiteral("outer.zip"))), QStringLiteral("inner/album.zip"));
    ArchiveBrowser::shared().addNestedArchive(local(zip), entry);
    EXPECT_EQ(BrowserHeaderTexts::archiveName(pane), QStringLiteral("album.zip"));
    EXPECT_FALSE(BrowserHeaderTexts::isInsideArchive(pane));
}

TEST_F(BrowserHeaderTextsTest, TheServerAPaneShows)
{
    ServerStore &store = ServerStore::shared();
    const QList<RemoteConnection> saved = store.connections();
    const auto restore = qScopeGuard([&] { store.setConnections(saved); });
    RemoteConnection named;
    named.name = QStringLiteral("Build box");
    named.host = QStringLiteral("build.example");
    named.user = QStringLiteral("ci");
    store.setConnections({named});

    struct Case {
        const char *name;
        QUrl url;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {"an unsaved server: user and host", QUrl(QStringLiteral("sftp://ann@h/home/ann")), QStringLiteral("ann@h")},
        {"an IPv6 host in brackets", QUrl(QStringLiteral("sftp://[::1]:2222/")), QStringLiteral("[::1]")},
        {"a saved server by its name", QUrl(QStringLiteral("sftp://ci@build.example/srv")), QStringLiteral("Build box")},
        {"the saved server's key includes its user", QUrl(QStringLiteral("sftp://build.example/srv")),
         QStringLiteral("build.example")},
        {"a phone is no server", QUrl(QStringLiteral("wrenfold-device://abc/DCIM")), std::nullopt},
        {"a local folder", local(tree.path()), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RemoteConnection> server = BrowserHeaderTexts::serverConnection(c.url);
        EXPECT_EQ(server ? std::optional<QString>(server->displayName()) : std::nullopt, c.shown);
    }
}

} // namespace
} // namespace wf::test
