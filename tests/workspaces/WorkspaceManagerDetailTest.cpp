// The workspace manager's detail of the selected workspace: what opening it does, its tabs pane by
// pane, the banner of a window changed since it was saved, the banner of folders that cannot open
// with its repairs, and its keys. Over a real settings file, real folders and real windows.

#include "workspaces/widgets/WorkspaceDetailPane.h"
#include "workspaces/widgets/WorkspaceManagerSheet.h"
#include "workspaces/widgets/WorkspaceManagerTabList.h"
#include "workspaces/widgets/WorkspaceBanner.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceStatement.h"
#include "workspaces/widgets/WorkspaceSymbolView.h"
#include "workspaces/widgets/WorkspaceTabRow.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/WorkspaceTexts.h"
#include "ui/widgets/PillButtonStyle.h"

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "model/ViewMode.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "support/BrowserWindows.h"
#include "support/TestSupport.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"

#include <QtCore/QFileInfo>
#include <QtCore/QFuture>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {
namespace {

using Workspace = WorkspacesService::Workspace;
using Problem = WorkspaceAvailability::Problem;
using namespace std::chrono_literals;

// Runs a real manager sheet over workspace records and checks what its detail column shows and
// what its buttons and keys change. SetUp builds a throwaway home folder, settings file and app
// state; a test then stores records, usually made by record() with the id "W", and calls open(),
// which selects that id and waits for the column. Results are read from the widgets, from the
// window's AppState, or through jq from the settings file itself. The shared service, chooser and
// time source are process-wide, so TearDown puts them back, destroying the sheet before the state
// it points to.
class WorkspaceDetailTest : public BrowserWindowsTest
{
protected:
    TempTree tree;
    QByteArray oldHome;
    QString home;
    QString storePath;
    std::unique_ptr<platform::FileDefaultsStore> store;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<AppState> app;
    std::unique_ptr<WorkspaceManagerSheet> manager;
    /// Folders the check reports on a drive that is not connected.
    QSet<QUrl> disconnected;

    // The order matters. HOME is changed before anything is built that may ask for the home
    // folder, and the store is made the shared one before the settings are written and the service
    // loads, so that load() reads this test's empty file. AppState comes last, when all of this is
    // in place.
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        oldHome = qgetenv("HOME");
        // Canonical, because expected texts are built from this path and compared as plain
        // strings. If the temporary folder were reached through a symbolic link, the same folder
        // could otherwise have two spellings.
        home = platform::canonicalPath(tree.dir(QStringLiteral("home")));
        qputenv("HOME", home.toUtf8());
        storePath = tree(QStringLiteral("defaults.json"));
        store = std::make_unique<platform::FileDefaultsStore>(storePath);
        platform::DefaultsStore::setShared(store.get());
        // With no session to restore, the windows of a test hold only the folders it opened
        // itself.
        store->setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        // The name of this folder is what an empty pane is expected to offer when a record has no
        // tabs, as the first case of the statements test shows.
        store->setString(QStringLiteral("Wrenfold.settings.defaultStartFolder"), tree.dir(QStringLiteral("Start Here")));
        WorkspacesService::resetNoticeForTesting();
        WorkspacesService::shared().load();
        WorkspaceManagerSheet::setTimeSource(clock);
        PinnedTabsStore::shared().setEntries({});
        // The real check's rules, answered at once: what is not a folder is missing.
        WorkspaceManagerSheet::setProblemsCheckForTesting([this](const QList<QUrl> &urls) {
            WorkspaceManagerSheet::Problems found;
            for (const QUrl &url : urls) {
                // The set is asked before the disk. A folder on the pretend drive does not exist
                // here either, so the other order would report it as missing and the drive's own
                // message would never show.
                if (disconnected.contains(url))
                    found.insert(url, Problem{Problem::Kind::driveNotConnected, QStringLiteral("Backup")});
                else if (!QFileInfo(url.toLocalFile()).isDir())
                    found.insert(url, Problem{Problem::Kind::missing, {}});
            }
            return QtFuture::makeReadyFuture(found);
        });
        app = std::make_unique<AppState>(platform::fileUrl(dir("Work/start")));
    }
    // The sheet holds a plain pointer to a state, so it goes before app and before the base class
    // tears down. The problems check captured this fixture and is replaced while the fixture still
    // lives. The store goes after the records are removed and the windows are torn down, since
    // both may still write settings.
    void TearDown() override
    {
        manager.reset();
        app.reset();
        platform::FileChooser::shared().setTestAnswerer({});
        platform::FileChooser::shared().clearRequests();
        WorkspaceManagerSheet::setTimeSource(nullptr);
        WorkspaceManagerSheet::setProblemsCheckForTesting({});
        AppState::setWorkspaceSyncDelayForTesting(std::nullopt);
        WorkspacesService::shared().removeAllForTesting();
        BrowserWindowsTest::TearDown();
        store.reset();
        qputenv("HOME", oldHome);
    }

    /// A folder under the home folder, made.
    QString dir(const QString &relative) const { return platform::canonicalPath(tree.dir(QStringLiteral("home/") + relative)); }
    // Calling this also creates the folder, so a record built from text() has no problem to
    // report. Use goneText() for a folder that must be missing.
    QString text(const QString &relative) const { return savedLocationString(platform::fileUrl(dir(relative))); }
    /// The stored text of a folder that is not there.
    QString goneText(const QString &relative) const
    {
        // Built from the home path by hand instead of through dir(), which would create the folder
        // and so make it available.
        return savedLocationString(platform::fileUrl(home + QStringLiteral("/Gone/") + relative));
    }
    // Makes the smallest record: an id, a name and the tabs, with all else left at its default.
    // The change runs last and may therefore override any of these. The id must stay "W" for
    // open() to find the record.
    Workspace record(const QStringList &urls, const std::function<void(Workspace &)> &change = {}) const
    {
        Workspace w;
        w.id = QStringLiteral("W");
        w.name = QStringLiteral("Client");
        w.urls = urls;
        if (change)
            change(w);
        return w;
    }

    WorkspaceManagerSheet &open(AppState *state = nullptr)
    {
        // Emptied first on purpose. Assigning straight to the pointer would build the new sheet
        // while the old one is still alive, and two sheets would then watch the same service.
        manager.reset();
        manager = std::make_unique<WorkspaceManagerSheet>(state ? state : app.get());
        manager->show();
        QApplication::setActiveWindow(manager.get());
        manager->setSelectedID(QStringLiteral("W"));
        // An EXPECT, since an ASSERT returns without a value and cannot be used in a function that
        // returns a reference. A test that goes on to use pane() gets null if the wait ran out.
        EXPECT_TRUE(waitUntil([&] { return manager->detailPane() != nullptr; }));
        return *manager;
    }
    // Asked of the sheet on each call and not kept, because the column can be gone, as it is when
    // nothing is selected.
    WorkspaceDetailPane *pane() const { return manager->detailPane(); }
    WrenfoldWindow *openWindow(const QString &folder)
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(dir(folder)));
        // Added to the fixture's list, which the tests also use to find the newest window again
        // when they delete it between cases.
        windows << window;
        return window;
    }
    // Gives the first banner of that tone, or nothing. The tone tells the two kinds apart: info is
    // the window that differs from its record, warning is the folders that cannot open.
    std::optional<WorkspaceBanner *> banner(WorkspaceBanner::Tone tone) const
    {
        for (WorkspaceBanner *shown : pane()->banners()) {
            if (shown->tone() == tone)
                return shown;
        }
        return std::nullopt;
    }
    // Returns nothing when there is no info banner, which keeps "no banner" distinct from a banner
    // with an empty message. The tests wait on and compare exactly that difference.
    std::optional<QString> outOfDateMessage() const
    {
        const std::optional<WorkspaceBanner *> shown = banner(WorkspaceBanner::Tone::info);
        return shown ? std::optional((*shown)->messageLabel()->text()) : std::nullopt;
    }

    /// `filter` of jq over the stored workspace list as the settings file holds it on disk.
    QByteArray jq(const QString &filter)
    {
        // The store may still hold changes in memory. Without the flush, jq would read the file as
        // it was before the step under test.
        store->flush();
        // The list is kept as base64 inside the settings JSON. The raw output option matters:
        // without it the decoded list would come out as one quoted JSON string, and the second jq
        // would see a string instead of an array.
        const ProcessResult stored = run(QStringLiteral("jq"), {QStringLiteral("-r"),
                                                                QStringLiteral(".values[\"Wrenfold.workspaces\"].data | @base64d"),
                                                                storePath});
        EXPECT_EQ(stored.exitCode, 0) << stored.err.constData();
        // Compact output has no spaces or line breaks between elements, so it can be compared byte
        // for byte with json(). Only the final newline has to be trimmed off.
        const ProcessResult result = run(QStringLiteral("jq"), {QStringLiteral("-c"), filter}, 30000, stored.out);
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
        return result.out.trimmed();
    }
    // Writes the same compact form as jq -c: two texts x and y become ["x","y"], and an empty text
    // becomes "". Nothing is escaped, so the texts must not contain quotes or backslashes.
    static QByteArray json(const QStringList &texts)
    {
        QStringList quoted;
        for (const QString &t : texts)
            quoted << QLatin1Char('"') + t + QLatin1Char('"');
        return (QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8();
    }
};

// ---- What opening it does, and whether this window shows it ------------------------------------

TEST_F(WorkspaceDetailTest, StatementsAndStatusFollowTheRecord)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Five and a half minutes. The expected wording is worked out while the table is built and the
    // pane works out its own later, so the age stays half a minute away from the next whole
    // minute. The two hours below get thirty seconds extra for the same reason.
    const QDateTime savedAt = now.addSecs(-330);
    const QDateTime usedAt = now.addSecs(-2 * 3600 - 30);
    // Inside the temporary tree but beside the home folder, so its home line must show the whole
    // path and cannot be shortened with "~".
    const QString outside = platform::canonicalPath(tree.dir(QStringLiteral("elsewhere/Data")));
    // Stands in for a second window. Marking the workspace active here, and not in app, makes the
    // case where another window shows it.
    AppState other(platform::fileUrl(dir("Work/other")));

    struct Statement {
        QString title, detail, symbol;
        bool active;
    };
    // Expected both when a record names no view and when it names one that is not known. The three
    // statements always come in the order panes, view, updating.
    const Statement noView{"Keeps each folder’s own view", "View and sorting aren’t saved", "minus.circle", false};
    const Statement asSaved{"Stays as you saved it", "Update it yourself when you want", "pin", false};
    const Statement updated{"Keeps itself updated", "Saves your changes while it’s open", "arrow.triangle.2.circlepath", true};
    enum class Shown { nowhere, here, elsewhere };
    struct Case {
        const char *name;
        Workspace workspace;
        Shown shown;
        QList<Statement> statements;
        QString status;
        // Whether the line is visible is checked apart from its text, so a missing line is not the
        // same as an empty one.
        std::optional<QString> homeLine; ///< none: no line
        QString emptyPane;
        QString lastOpened;
        QStringList paneHeaders;
    };
    // The first statement counts tabs from the first pane's list and panes that have a folder,
    // while its detail names the whole layout. One tab in "row.3" with no other folders is
    // therefore "Opens 1 tab in 1 pane" under "Three in a Row", and the two empty panes each say
    // they open Alpha, the home folder.
    const Case cases[] = {
        {"no tabs", record({}), Shown::nowhere,
         {{"Opens 0 tabs in 1 pane", "Single Pane", "checkmark.circle", true}, noView, asSaved},
         "", std::nullopt, "Start Here", "Never opened", {}},
        {"panes without folders", record({text("Work/Alpha")}, [](Workspace &w) { w.paneLayout = QStringLiteral("row.3"); }),
         Shown::nowhere, {{"Opens 1 tab in 1 pane", "Three in a Row", "checkmark.circle", true}, noView, asSaved},
         "", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened",
         {"1 tab", "No folder saved · opens Alpha", "No folder saved · opens Alpha"}},
        {"two filled panes of three", record({text("Work/Alpha"), text("Work/Beta")}, [&](Workspace &w) {
             w.paneLayout = QStringLiteral("row.3");
             // This list starts at the second pane, because the first pane shows the tabs. The
             // empty text leaves pane two without a folder and Gamma goes to pane three. Two of
             // the three panes are filled, and Gamma is not added to the count of 2 tabs.
             w.paneURLs = QStringList{QString(), text("Work/Gamma")};
         }),
         Shown::nowhere, {{"Opens 2 tabs in 2 panes", "Three in a Row", "checkmark.circle", true}, noView, asSaved},
         "", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened", {"2 tabs", "No folder saved · opens Alpha", "1 tab"}},
        {"a list view with no sort key", record({text("Work/Alpha")}, [](Workspace &w) { w.viewMode = QStringLiteral("list"); }),
         Shown::nowhere,
         {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true},
          {"Switches to List view, sorted by Name", "View and sorting are saved", "checkmark.circle", true}, asSaved},
         "", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened", {}},
        {"an unknown sort key", record({text("Work/Alpha")}, [](Workspace &w) {
             w.viewMode = QStringLiteral("columns");
             // Not a known key, so the statement falls back to Name. The view itself is still
             // honoured, and the fallback reads the same as for a record with no sort key at all.
             w.sortKey = QStringLiteral("colour");
         }),
         Shown::nowhere,
         {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true},
          {"Switches to Columns view, sorted by Name", "View and sorting are saved", "checkmark.circle", true}, asSaved},
         "", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened", {}},
        {"a known sort key", record({text("Work/Alpha")}, [](Workspace &w) {
             // The stored word differs from the shown one: "grid" is displayed as Icons.
             w.viewMode = QStringLiteral("grid");
             w.sortKey = QStringLiteral("size");
         }),
         Shown::nowhere,
         {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true},
          {"Switches to Icons view, sorted by Size", "View and sorting are saved", "checkmark.circle", true}, asSaved},
         "", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened", {}},
        {"an unknown view", record({text("Work/Alpha")}, [](Workspace &w) {
             w.viewMode = QStringLiteral("cards");
             // A valid sort key does not help an unknown view. The record counts as keeping no
             // view at all, and the sort key is not mentioned.
             w.sortKey = QStringLiteral("size");
         }),
         Shown::nowhere, {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true}, noView, asSaved},
         "", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened", {}},
        {"saving itself, never saved, open here", record({text("Work/Alpha")}, [](Workspace &w) { w.autoSync = true; }),
         Shown::here, {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true}, noView, updated},
         "Open in this window", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened", {}},
        {"saving itself, saved a while ago, open here", record({text("Work/Alpha")}, [&](Workspace &w) {
             // Both are needed for the "Saved automatically" part of the status. The case before
             // has no time of saving, and the one after has a time but is saved by hand; each of
             // them shows only "Open in this window".
             w.autoSync = true;
             w.savedAt = savedAt;
             w.lastUsed = usedAt;
         }),
         Shown::here, {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true}, noView, updated},
         "Open in this window · Saved automatically " + workspaceRelativeTimeText(savedAt, QDateTime::currentDateTimeUtc()),
         QStringLiteral("~/Work/Alpha"), "Alpha", "Last opened " + workspaceRelativeTimeText(usedAt, QDateTime::currentDateTimeUtc()),
         {}},
        {"saved by hand, open here", record({text("Work/Alpha")}, [&](Workspace &w) { w.savedAt = savedAt; }), Shown::here,
         {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true}, noView, asSaved},
         "Open in this window", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened", {}},
        {"shown in another window", record({text("Work/Alpha")}, [&](Workspace &w) {
             // The same kind of record, saving itself and saved, but active in the other state.
             // The status stays empty and the button stays enabled, because both speak of this
             // window only.
             w.autoSync = true;
             w.savedAt = savedAt;
         }),
         Shown::elsewhere, {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true}, noView, updated},
         "", QStringLiteral("~/Work/Alpha"), "Alpha", "Never opened", {}},
        {"a home folder outside the home directory", record({savedLocationString(platform::fileUrl(outside))}), Shown::nowhere,
         {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true}, noView, asSaved},
         "", outside, "Data", "Never opened", {}},
        {"the home directory itself", record({savedLocationString(platform::fileUrl(home))}), Shown::nowhere,
         {{"Opens 1 tab in 1 pane", "Single Pane", "checkmark.circle", true}, noView, asSaved},
         "", QStringLiteral("~"), WorkspaceLocation(platform::fileUrl(home), home).name, "Never opened", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspacesService::shared().setWorkspaces({c.workspace});
        // Both states are set for every case, including to nothing, so a workspace marked active
        // by an earlier case does not carry over.
        app->setActiveWorkspaceID(c.shown == Shown::here ? std::optional<QString>(QStringLiteral("W")) : std::nullopt);
        other.setActiveWorkspaceID(c.shown == Shown::elsewhere ? std::optional<QString>(QStringLiteral("W")) : std::nullopt);
        open();
        ASSERT_TRUE(pane());
        EXPECT_EQ(pane()->nameLabel()->text(), "Client");
        QAccessibleInterface *name = QAccessible::queryAccessibleInterface(pane()->nameLabel());
        EXPECT_EQ(name->role(), QAccessible::Heading);
        EXPECT_EQ(name->text(QAccessible::Name), "Client");

        const QList<WorkspaceStatement *> statements = pane()->statements();
        // Stops the test on a wrong count, because the loop below indexes both lists with the same
        // number.
        ASSERT_EQ(statements.size(), c.statements.size());
        for (qsizetype i = 0; i < statements.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(statements.at(i)->titleLabel()->text(), c.statements.at(i).title);
            EXPECT_EQ(statements.at(i)->detailLabel()->text(), c.statements.at(i).detail);
            EXPECT_EQ(statements.at(i)->symbolView()->symbol(), c.statements.at(i).symbol);
            EXPECT_EQ(statements.at(i)->isActive(), c.statements.at(i).active);
        }
        EXPECT_EQ(pane()->lastOpenedText(), c.lastOpened);
        EXPECT_EQ(pane()->statusText(), c.status);
        EXPECT_EQ(manager->emptyPaneName(c.workspace), c.emptyPane);
        // Empty for a single pane, where no headers are needed. With more panes there is one entry
        // for each pane of the layout, filled or not.
        EXPECT_EQ(pane()->tabList()->headerDetails(), c.paneHeaders);

        const bool here = c.shown == Shown::here;
        EXPECT_EQ(pane()->openButton()->isEnabled(), !here);
        // The tooltip gives the reason while the button is disabled, and names the key while it
        // can be used.
        EXPECT_EQ(pane()->openButton()->toolTip(), here ? "Already open in this window" : "Open in this window (Return)");
        EXPECT_TRUE(pane()->openButton()->isDefault());
        EXPECT_EQ(pane()->openButton()->objectName(), "workspaces.open");
        // Visibility is asked relative to the pane, so the answer depends on the label and the
        // parents between them, not on whether the window has reached the screen.
        EXPECT_EQ(pane()->homeLabel()->isVisibleTo(pane()), c.homeLine.has_value());
        if (c.homeLine) {
            EXPECT_EQ(pane()->homeLabel()->text(), *c.homeLine);
            // Only a record with a readable first folder has a home folder to take out of the
            // optional, which is why this stands inside the branch.
            EXPECT_EQ(pane()->homeLabel()->toolTip(), WorkspaceLocation(*WorkspaceOutline(c.workspace).homeURL(), home).fullPath);
        }
    }

    // The footer and the header's buttons.
    EXPECT_EQ(pane()->deleteButton()->text(), "Delete Workspace…");
    EXPECT_EQ(pane()->deleteButton()->objectName(), "workspaces.delete");
    EXPECT_EQ(pane()->editButton()->toolTip(), "Edit (Ctrl+E)");
    EXPECT_EQ(pane()->duplicateButton()->toolTip(), "Duplicate (Ctrl+D)");
    EXPECT_EQ(pane()->deleteButton()->geometry().left() < pane()->duplicateButton()->geometry().left(), true);
}

// The checks directly after each change, with no wait between, also hold the column to updating at
// once and not on a later turn of the event loop.
TEST_F(WorkspaceDetailTest, TheColumnFollowsItsRecordAndThisWindow)
{
    WorkspacesService::shared().setWorkspaces({record({text("Work/Alpha")})});
    open();
    // A guarded pointer becomes null when its pane is deleted. A plain one could compare equal if
    // a new pane happened to be made at the same address.
    const QPointer<WorkspaceDetailPane> first = pane();
    EXPECT_EQ(pane()->statusText(), "");
    // The window takes the workspace: the status line and the disabled button, on the same column.
    app->setActiveWorkspaceID(QStringLiteral("W"));
    EXPECT_EQ(pane()->statusText(), "Open in this window");
    EXPECT_FALSE(pane()->openButton()->isEnabled());
    // An edit made elsewhere shows at once.
    Workspace changed = *WorkspacesService::shared().workspace("W");
    changed.name = QStringLiteral("Renamed");
    changed.autoSync = true;
    // A second entry in this list is a second tab of the first pane, not a second pane, hence "2
    // tabs in 1 pane" below.
    changed.urls << text("Work/Beta");
    WorkspacesService::shared().replace(changed);
    EXPECT_EQ(pane()->nameLabel()->text(), "Renamed");

    EXPECT_EQ(pane()->statements().first()->titleLabel()->text(), "Opens 2 tabs in 1 pane");
    EXPECT_EQ(pane()->statements().last()->titleLabel()->text(), "Keeps itself updated");
    EXPECT_EQ(pane()->tabList()->rows().size(), 2);
    EXPECT_EQ(pane(), first.data()) << "the same column, refreshed";
    // Nothing selected: the column says so.
    manager->setSelectedID(std::nullopt);
    EXPECT_EQ(manager->detailPane(), nullptr);
}

// ---- The tab list ----------------------------------------------------------------------------

TEST_F(WorkspaceDetailTest, TheTabListFoldsFiltersAndScrolls)
{
    // Makes the list of the first pane: two deep folders called one and two, then t03, t04 and so
    // on, padded to two digits. No name after the first two contains a word that the filters below
    // look for.
    const auto tabs = [&](int count) {
        QStringList urls;
        // The first two sit deeper, for the filter on part of their parent's path.
        for (int i = 1; i <= count; ++i)
            urls << (i == 1 ? text("Work/proj/alpha/one") : i == 2 ? text("Work/proj/alpha/two")
                                                                  : text(QStringLiteral("Work/t%1").arg(i, 2, 10, QLatin1Char('0'))));
        return urls;
    };
    // The panes argument counts all panes, the first included. Three panes therefore add two
    // folders, pane2 and pane3, and the whole list of 11 tabs has 13 rows.
    const auto withPanes = [&](int count, const char *layout, int panes) {
        return record(tabs(count), [&](Workspace &w) {
            w.paneLayout = QString::fromLatin1(layout);
            QStringList folders;
            for (int i = 2; i <= panes; ++i)
                folders << text(QStringLiteral("Work/pane%1").arg(i));
            w.paneURLs = folders;
        });
    };
    struct Case {
        const char *name;
        Workspace workspace;
        bool expanded;
        QString filter;
        qsizetype rows;
        QStringList more;
        std::optional<QString> showAll; ///< none: no button
        std::optional<QString> filterPlaceholder; ///< none: no field
        int blocks;
    };
    // The table sits on the limits. Ten tabs show without a button and 11 fold; 20 whole tabs have
    // no filter and 21 do. Folded, one or two panes show three tabs, and so do three panes, 3 + 2
    // = 5 rows with 11 - 3 = 8 more. Four panes show only two tabs, 2 + 3 = 5 rows with 9 more.
    // Filters ignore case and outer blanks, and a pane without a match loses its block.
    const Case cases[] = {
        {"10 tabs", record(tabs(10)), false, "", 10, {}, std::nullopt, std::nullopt, 1},
        {"11 tabs in three panes, folded", withPanes(11, "row.3", 3), false, "", 5, {"8 more in this pane"},
         QStringLiteral("Show All 11 Tabs"), std::nullopt, 3},
        {"11 tabs in a grid of four, folded", withPanes(11, "grid.2x2", 4), false, "", 5, {"9 more in this pane"},
         QStringLiteral("Show All 11 Tabs"), std::nullopt, 4},
        {"11 tabs in three panes, whole", withPanes(11, "row.3", 3), true, "", 13, {}, QStringLiteral("Show Fewer"),
         std::nullopt, 3},
        {"20 tabs whole", record(tabs(20)), true, "", 20, {}, QStringLiteral("Show Fewer"), std::nullopt, 1},
        {"21 tabs folded", record(tabs(21)), false, "", 3, {"18 more in this pane"}, QStringLiteral("Show All 21 Tabs"),
         std::nullopt, 1},
        {"21 tabs whole", withPanes(21, "row.2", 2), true, "", 22, {}, QStringLiteral("Show Fewer"),
         QStringLiteral("Filter 21 tabs by name or location"), 2},
        {"part of a parent path", withPanes(21, "row.2", 2), true, "oj/ALP", 2, {}, QStringLiteral("Show Fewer"),
         QStringLiteral("Filter 21 tabs by name or location"), 1},
        {"a name and its place together", withPanes(21, "row.2", 2), true, " one ~/work/PROJ\t", 1, {}, QStringLiteral("Show Fewer"),
         QStringLiteral("Filter 21 tabs by name or location"), 1},
        {"the other pane's folder", withPanes(21, "row.2", 2), true, "pane2", 1, {}, QStringLiteral("Show Fewer"),
         QStringLiteral("Filter 21 tabs by name or location"), 1},
        {"nothing matches", withPanes(21, "row.2", 2), true, "zzz", 0, {}, QStringLiteral("Show Fewer"),
         QStringLiteral("Filter 21 tabs by name or location"), 0},
        {"only spaces and tabs", withPanes(21, "row.2", 2), true, " \t ", 22, {}, QStringLiteral("Show Fewer"),
         QStringLiteral("Filter 21 tabs by name or location"), 2},
        {"a filter on a folded list does nothing", withPanes(21, "row.2", 2), false, "zzz", 4, {"18 more in this pane"},
         QStringLiteral("Show All 21 Tabs"), std::nullopt, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspacesService::shared().setWorkspaces({c.workspace});
        open();
        // The folding is set before the filter. Folding with the button clears the filter, so the
        // case of a filter on a folded list has to put its filter in once the list is already
        // folded.
        manager->setShowingAll(c.expanded ? QSet<QString>{QStringLiteral("W")} : QSet<QString>{});
        manager->setTabFilter(c.filter);
        // Fetched again for every case, because open() has built a new sheet and with it a new
        // list.
        WorkspaceManagerTabList *list = pane()->tabList();
        EXPECT_EQ(list->rows().size(), c.rows);
        EXPECT_EQ(list->moreTexts(), c.more);
        EXPECT_EQ(list->blockCount(), c.blocks);
        EXPECT_EQ(list->showAllButton()->isVisibleTo(pane()), c.showAll.has_value());
        if (c.showAll) {
            EXPECT_EQ(list->showAllButton()->text(), *c.showAll);
        }
        EXPECT_EQ(list->filterCapsule()->isVisibleTo(pane()), c.filterPlaceholder.has_value());
        if (c.filterPlaceholder) {
            EXPECT_EQ(list->filterField()->placeholderText(), *c.filterPlaceholder);
        }
        // The first tab is the home folder.
        if (c.rows > 0 && c.filter.trimmed().isEmpty()) {
            // The row count and the blank filter are both checked first, since a filter may leave
            // no row or hide the home folder. The unfiltered cases all have at least three rows,
            // so looking at the second one is in range.
            EXPECT_TRUE(list->rows().first()->homeBadge());
            EXPECT_FALSE(list->rows().at(1)->homeBadge());
        }
    }

    // Typing filters; folding clears the filter, and unfolding shows an empty field.
    WorkspacesService::shared().setWorkspaces({withPanes(21, "row.2", 2)});
    open();
    WorkspaceManagerTabList *list = pane()->tabList();
    list->showAllButton()->click();
    EXPECT_TRUE(manager->showingAll().contains("W"));
    list->filterField()->setFocus();
    QTest::keyClicks(list->filterField(), QStringLiteral("alpha"));
    EXPECT_EQ(manager->tabFilter(), "alpha");
    // The word is in the parent path of the first two tabs and in neither name, so this also shows
    // that typed text is matched against locations.
    EXPECT_EQ(list->rows().size(), 2);
    EXPECT_EQ(list->filterField()->text(), "alpha") << "the field keeps what was typed";
    list->showAllButton()->click();
    EXPECT_FALSE(manager->showingAll().contains("W"));
    EXPECT_EQ(manager->tabFilter(), "");
    // The sheet's filter is already empty here. This unfolding checks the field as well, which
    // could otherwise still show the old word above an unfiltered list of 21 tabs and one pane.
    list->showAllButton()->click();
    EXPECT_EQ(list->filterField()->text(), "");
    EXPECT_EQ(list->rows().size(), 22);
}

// The scroll area has two heights: as high as its rows while folded, and a fixed cap once the
// whole list is shown. The test measures both and then scrolls to the end, so that the cap cannot
// hide rows for good.
TEST_F(WorkspaceDetailTest, AWholeLongListScrollsToItsLastRow)
{
    QStringList urls;
    for (int i = 1; i <= 21; ++i)
        urls << text(QStringLiteral("Work/t%1").arg(i, 2, 10, QLatin1Char('0')));
    WorkspacesService::shared().setWorkspaces({record(urls)});
    open();
    WorkspaceManagerTabList *list = pane()->tabList();
    // Folded: as high as its rows, nothing to scroll.
    QCoreApplication::processEvents();
    EXPECT_LT(list->paneScroll()->height(), WorkspaceManagerTabList::kCappedHeight);
    EXPECT_EQ(list->paneScroll()->verticalScrollBar()->maximum(), 0);

    manager->setShowingAll({QStringLiteral("W")});
    ASSERT_EQ(list->rows().size(), 21);
    QScrollArea *scroll = list->paneScroll();
    EXPECT_EQ(scroll->height(), WorkspaceManagerTabList::kCappedHeight);
    // Taken after unfolding. The folded list had only three rows, and its last one was not the
    // last tab.
    WorkspaceTabRow *last = list->rows().last();
    // Gives the row's bottom edge in viewport coordinates, where 0 is the top of the visible part.
    // Pending events are handled first, so that a layout or scroll still under way does not give
    // an old position.
    const auto lastBottom = [&] {
        QCoreApplication::processEvents();
        return last->mapTo(scroll->viewport(), QPoint(0, last->height())).y();
    };
    // The scroll range follows the layout and may come some turns later. Without the wait, the
    // jump to the maximum below could be a jump to 0.
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    EXPECT_GT(lastBottom(), scroll->viewport()->height()) << "the last row starts out below the cap";
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_LE(lastBottom(), scroll->viewport()->height()) << "and scrolls into view";
    // The bottom edge must lie at least one row height down, which means the top edge is not above
    // the viewport. A row 40 high whose bottom is at 30 would start at -10 and be cut off,
    // although the check before would pass.
    EXPECT_GE(lastBottom(), last->height());
}

// ---- A window changed since it was saved --------------------------------------------------------

TEST_F(WorkspaceDetailTest, TheOutOfDateBannerComparesTheWindowWithItsRecord)
{
    // Set in local time, because the banner shows a local clock time, and stored as UTC. It lies
    // on the current day and the expected message carries a time with no date. The locale writes
    // the expected text, so the test does not depend on a 12 or 24 hour clock.
    const QDateTime fivepast = QDateTime(QDate::currentDate(), QTime(14, 5)).toUTC();
    const QString atFivePast = QLocale().toString(QTime(14, 5), QLocale::ShortFormat);
    const QString a = text("Work/a"), b = text("Work/b");
    const QUrl c = platform::fileUrl(dir("Work/c"));
    // With applied, the window really opens the record and starts out equal to it. With
    // onlyMarked, it just carries the id and keeps its own tabs. With elsewhere, the window is
    // applied and changed too, but the sheet belongs to a different window.
    enum class Opening { applied, onlyMarked, elsewhere };
    struct Case {
        const char *name;
        Workspace workspace;
        Opening opening;
        std::function<void(AppState *)> change;
        std::optional<QString> message; ///< none: no banner
    };
    const auto saved = [&](const std::function<void(Workspace &)> &more = {}) {
        return record({a, b}, [&](Workspace &w) {
            // The view as the window writes it.
            w.viewMode = QStringLiteral("grid");
            // The view, key and direction must equal what a freshly applied window has. Otherwise
            // the view would already count as changed, and the check for no banner before the
            // change would fail.
            w.sortKey = QStringLiteral("name");
            w.sortAscending = true;
            w.savedAt = fivepast;
            if (more)
                more(w);
        });
    };
    // A new tab becomes the active one, so the view is changed on the tab just added. One call
    // gives two separate differences, tabs and view.
    const auto tabsAndView = [&](AppState *window) {
        window->addTab(c);
        window->activeTab()->setViewMode(ViewMode::list);
    };
    const Case cases[] = {
        {"unchanged", saved(), Opening::applied, [](AppState *) {}, std::nullopt},
        {"saving itself", saved([](Workspace &w) { w.autoSync = true; }), Opening::applied, tabsAndView, std::nullopt},
        {"shown in another window", saved(), Opening::elsewhere, tabsAndView, std::nullopt},
        {"no view kept and the view changed", saved([](Workspace &w) {
             // With no view in the record there is nothing to compare the window's view with, so
             // switching to a list must not raise the banner.
             w.viewMode.reset();
             w.sortKey.reset();
             w.sortAscending.reset();
         }),
         Opening::applied,
         [](AppState *window) { window->activeTab()->setViewMode(ViewMode::list); }, std::nullopt},
        {"fewer pane folders captured than saved", saved([&](Workspace &w) {
             w.paneLayout = QStringLiteral("row.2");
             // Two folders for a layout that has room for only one pane besides the first. The
             // window can capture only the first of them, and the leftover must not count as a
             // change, or the banner could never be cleared.
             w.paneURLs = QStringList{text("Work/p2"), text("Work/p3")};
         }),
         Opening::applied, [](AppState *) {}, std::nullopt},
        {"tabs and view changed", saved(), Opening::applied, tabsAndView,
         "The tabs changed and the view changed. The workspace still has the version from " + atFivePast + "."},
        {"tabs, layout and view changed", saved(), Opening::applied,
         [&](AppState *window) {
             tabsAndView(window);
             // Adds the layout to the two changes before it. The parts are named in a fixed order,
             // tabs, layout, view, joined by commas with "and" before the last.
             window->setPaneLayout(PaneLayout::row2, {platform::fileUrl(dir("Work/p2"))});
         },
         "The tabs changed, the layout changed and the view changed. The workspace still has the version from " + atFivePast + "."},
        {"a pane shows another folder", saved([&](Workspace &w) {
             w.paneLayout = QStringLiteral("row.2");
             // The layout stays the same and only the second pane goes from p2 to p3, so the
             // message names the pane alone and not the layout.
             w.paneURLs = QStringList{text("Work/p2")};
         }),
         Opening::applied, [&](AppState *window) { window->panes().at(1)->browser()->navigate(platform::fileUrl(dir("Work/p3"))); },
         "A pane shows another folder. The workspace still has the version from " + atFivePast + "."},
        {"never saved nor opened", record({a}), Opening::onlyMarked, [](AppState *) {},
         QStringLiteral("The tabs changed. The workspace still has the saved version.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspacesService::shared().setWorkspaces({c.workspace});
        AppState *window = openWindow(QStringLiteral("Work/start"))->appState();
        if (c.opening == Opening::onlyMarked)
            window->setActiveWorkspaceID(QStringLiteral("W"));
        else
            window->applyWorkspace(c.workspace);
        open(c.opening == Opening::elsewhere ? app.get() : window);
        // A window that was only marked shows its start folder instead of the record's tab, so its
        // banner is right from the beginning and there is no quiet state to check.
        if (c.opening != Opening::onlyMarked) {
            EXPECT_EQ(outOfDateMessage(), std::nullopt) << "nothing before the change";
        }
        c.change(window);
        if (c.message) {
            ASSERT_TRUE(waitUntil([&] { return outOfDateMessage().has_value(); }));
            EXPECT_EQ(*outOfDateMessage(), *c.message);
            EXPECT_EQ((*banner(WorkspaceBanner::Tone::info))->titleLabel()->text(),
                      "This window has changed since you saved the workspace");
            EXPECT_TRUE(pane()->bannerButton("Update Workspace"));
            EXPECT_TRUE(pane()->bannerButton("Keep Saved Version"));
        } else {
            // There is nothing to wait for when no banner should come, so the pending events are
            // handled once to give a wrong banner its chance to appear.
            QCoreApplication::processEvents();
            EXPECT_EQ(outOfDateMessage(), std::nullopt);
        }
        // The sheet points at this window's state and must go first. The window is taken off the
        // list as it is deleted, and the next case starts with a fresh one.
        manager.reset();
        delete windows.takeLast().data();
    }

    // The last time it was opened, when it was never saved.
    WorkspacesService::shared().setWorkspaces({record({a, b})});
    AppState *window = openWindow(QStringLiteral("Work/start"))->appState();
    window->applyWorkspace(*WorkspacesService::shared().workspace("W"));
    // Applying a workspace writes the time of opening into the stored record, so it is read back
    // from the service afterwards. With no time of saving, the banner falls back to this one.
    const QDateTime opened = *WorkspacesService::shared().workspace("W")->lastUsed;
    open(window);
    window->addTab(c);
    ASSERT_TRUE(waitUntil([&] { return outOfDateMessage().has_value(); }));
    EXPECT_EQ(*outOfDateMessage(), "The tabs changed. The workspace still has the version from "
                                       + QLocale().toString(opened.toLocalTime().time(), QLocale::ShortFormat) + ".");
}

// Keeping stores the window's present fingerprint and hides the banner only while the window still
// matches it. The test leaves that state, returns to it and leaves it again, then updates the
// record, which also drops the stored fingerprint.
TEST_F(WorkspaceDetailTest, KeepingTheSavedVersionAndUpdatingFromTheWindow)
{
    const QString a = text("Work/a"), b = text("Work/b");
    const QUrl c = platform::fileUrl(dir("Work/c")), d = platform::fileUrl(dir("Work/d")), e = platform::fileUrl(dir("Work/e"));
    WorkspacesService::shared().setWorkspaces({record({a, b}, [](Workspace &w) { w.savedAt = QDateTime::currentDateTimeUtc(); })});
    AppState *window = openWindow(QStringLiteral("Work/start"))->appState();
    window->applyWorkspace(*WorkspacesService::shared().workspace("W"));
    open(window);
    window->addTab(c);
    ASSERT_TRUE(waitUntil([&] { return outOfDateMessage().has_value(); }));

    // Keep: the banner goes, the record stays.
    pane()->bannerButton("Keep Saved Version")->click();
    EXPECT_EQ(outOfDateMessage(), std::nullopt);
    ASSERT_TRUE(manager->toast());
    EXPECT_EQ(manager->toast()->title, "Kept the saved version");
    EXPECT_EQ(manager->toast()->detail, "This window stays as it is");
    // Read from the file to show that Keep writes nothing to the record: the third tab is in the
    // window but not in the list.
    EXPECT_EQ(jq(".[0].urls"), json({a, b}));
    EXPECT_EQ(window->dismissedWorkspaceDrift, window->workspaceFingerprint());

    // A tab that goes elsewhere and comes back: still kept. Elsewhere again: the banner is back.
    window->activeTab()->navigate(d);
    ASSERT_TRUE(waitUntil([&] { return outOfDateMessage().has_value(); })) << "another change than the one kept";
    // Back on the folder that was kept, the fingerprint is the stored one again. The banner goes
    // without another click, since the choice was not forgotten while the tab was elsewhere.
    window->activeTab()->navigate(c);
    ASSERT_TRUE(waitUntil([&] { return !outOfDateMessage().has_value(); }));
    window->activeTab()->navigate(e);
    ASSERT_TRUE(waitUntil([&] { return outOfDateMessage().has_value(); }));
    EXPECT_EQ(*outOfDateMessage(), "The tabs changed. The workspace still has the version from "
                                       + QLocale().toString(WorkspacesService::shared().workspace("W")->savedAt->toLocalTime().time(),
                                                            QLocale::ShortFormat)
                                       + ".");

    // Update: the stored record is the window, and the banner goes.
    pane()->bannerButton("Update Workspace")->click();
    EXPECT_EQ(jq(".[0].urls"), json({a, b, savedLocationString(e)}));
    // Counted from zero, so 2 is the third tab, the one that was added and then navigated to the
    // last folder.
    EXPECT_EQ(jq(".[0].activeIndex"), "2");
    EXPECT_EQ(window->dismissedWorkspaceDrift, std::nullopt);
    EXPECT_EQ(outOfDateMessage(), std::nullopt);
    ASSERT_TRUE(manager->toast());
    EXPECT_EQ(manager->toast()->title, "“Client” updated from this window");
    EXPECT_EQ(manager->toast()->detail, std::nullopt);
}

// ---- Folders that cannot open ------------------------------------------------------------------

TEST_F(WorkspaceDetailTest, RepairsWriteTheFolderIntoItsOwnSlot)
{
    const QString a = text("Work/a"), b = text("Work/b");
    const QString found = dir("Found/Here");
    // Locate must store the chosen folder in the same text form as all other saved locations, so
    // the expected text is made with the same function.
    const QString foundText = savedLocationString(platform::fileUrl(found));
    const QString drive = savedLocationString(platform::fileUrl(QStringLiteral("/media/Backup/Pictures")));
    // Only remove works without the chooser. With deleteMeanwhile the chooser does return a
    // folder, but by then the record it was meant for is gone.
    enum class Act { locate, remove, cancel, deleteMeanwhile };
    struct Case {
        const char *name;
        Workspace workspace;
        QString title;
        QString message;
        // False for a record whose only problem is the home folder: that can be located but not
        // removed, and the button is then not there at all.
        bool removable;
        Act act;
        QString asked; ///< the chooser's title, for Locate
        QString storedFilter; ///< jq over the stored record after the repair
        QByteArray stored;
        std::optional<QString> toast;
    };
    // Locate repairs only the first problem, tabs before panes, and Remove takes all of them. Both
    // must hit the slot in the stored list: with an empty text at 0 and the missing folder at 2,
    // entry 2 changes and the empty text stays. An active index of 7 ends on the last of two tabs,
    // 1. An older record's second pane is repaired in its own field, and no list of panes is
    // added.
    const Case cases[] = {
        {"only the home folder missing", record({goneText("Home"), a}), "1 folder isn’t available",
         "“Home”: Folder was moved or deleted. The rest of the workspace still opens.", false, Act::locate,
         "Where is “Home” now?", ".[0].urls", json({foundText, a}), "Found “Here”"},
        {"three missing: the first in outline order", record({a, goneText("One"), goneText("Two")}, [&](Workspace &w) {
             w.paneLayout = QStringLiteral("row.2");
             w.paneURLs = QStringList{goneText("Three")};
         }),
         "3 folders aren’t available",
         "“One”: Folder was moved or deleted · “Two”: Folder was moved or deleted · “Three”: Folder was moved or deleted. "
         "The rest of the workspace still opens.",
         true, Act::locate, "Where is “One” now?", "[.[0].urls, .[0].paneURLs]",
         "[" + json({a, foundText, goneText("Two")}) + "," + json({goneText("Three")}) + "]", "Found “Here”"},
        {"the active tab removed while it pointed past the end", record({a, b, goneText("Last")}, [](Workspace &w) { w.activeIndex = 7; }),
         "1 folder isn’t available", "“Last”: Folder was moved or deleted. The rest of the workspace still opens.", true,
         Act::remove, "", "[.[0].urls, .[0].activeIndex]", "[" + json({a, b}) + ",1]", "Removed 1 folder from “Client”"},
        {"three removed: tabs dropped, a pane given the home folder", record({a, goneText("One"), goneText("Two")}, [&](Workspace &w) {
             w.paneLayout = QStringLiteral("row.2");
             w.paneURLs = QStringList{goneText("Three")};
             // The active tab is One, which is removed along with Two, so the index falls back to
             // 0, the only tab left. The missing tabs are dropped, but the missing pane keeps its
             // place and gets the home folder.
             w.activeIndex = 1;
         }),
         "3 folders aren’t available", "", true, Act::remove, "", "[.[0].urls, .[0].paneURLs, .[0].activeIndex]",
         "[" + json({a}) + "," + json({a}) + ",0]", "Removed 3 folders from “Client”"},
        {"a missing second pane's folder", record({a, b}, [&](Workspace &w) {
             w.paneLayout = QStringLiteral("row.3");
             // The missing folder belongs to the third pane. Its entry is filled with the home
             // folder, not deleted, so the list still has one folder for each further pane of the
             // layout.
             w.paneURLs = QStringList{text("Work/p2"), goneText("Pane")};
         }),
         "1 folder isn’t available", "“Pane”: Folder was moved or deleted. The rest of the workspace still opens.", true,
         Act::remove, "", ".[0].paneURLs", json({text("Work/p2"), a}), "Removed 1 folder from “Client”"},
        {"a disconnected drive", record({a, drive}), "1 folder isn’t available",
         "“Pictures”: “Backup” isn’t connected. The rest of the workspace still opens.", true, Act::remove, "", ".[0].urls",
         json({a}), "Removed 1 folder from “Client”"},
        {"an unreadable text before the missing folder, located", record({QString(), a, goneText("Gone"), b}),
         "1 folder isn’t available", "“Gone”: Folder was moved or deleted. The rest of the workspace still opens.", true,
         Act::locate, "Where is “Gone” now?", ".[0].urls", json({QString(), a, foundText, b}), "Found “Here”"},
        {"an unreadable text before the missing folder, removed", record({QString(), a, goneText("Gone"), b}),
         "1 folder isn’t available", "", true, Act::remove, "", ".[0].urls", json({QString(), a, b}),
         "Removed 1 folder from “Client”"},
        {"an unreadable pane text before the missing one, removed", record({a}, [&](Workspace &w) {
             w.paneLayout = QStringLiteral("row.3");
             // The first text cannot be read as a location, so only the second is reported. The
             // repair must still write to position 1 and leave the unreadable text alone; counting
             // only readable entries would overwrite position 0.
             w.paneURLs = QStringList{QStringLiteral("%zz"), goneText("Pane")};
         }),
         "1 folder isn’t available", "", true, Act::remove, "", ".[0].paneURLs", json({QStringLiteral("%zz"), a}),
         "Removed 1 folder from “Client”"},
        {"an older record's second pane, located", record({a}, [&](Workspace &w) { w.secondaryURL = goneText("Old"); }),
         "1 folder isn’t available", "“Old”: Folder was moved or deleted. The rest of the workspace still opens.", true,
         Act::locate, "Where is “Old” now?", "[.[0].secondaryURL, (.[0] | has(\"paneURLs\"))]",
         "[\"" + foundText.toUtf8() + "\",false]", "Found “Here”"},
        {"an older record's second pane, removed", record({a}, [&](Workspace &w) { w.secondaryURL = goneText("Old"); }),
         "1 folder isn’t available", "", true, Act::remove, "", "[.[0].secondaryURL, (.[0] | has(\"paneURLs\"))]",
         "[\"" + a.toUtf8() + "\",false]", "Removed 1 folder from “Client”"},
        {"the chooser cancelled", record({a, goneText("Gone")}), "1 folder isn’t available", "", true, Act::cancel,
         "Where is “Gone” now?", ".[0].urls", json({a, goneText("Gone")}), std::nullopt},
        {"the record deleted while the chooser was open", record({a, goneText("Gone")}), "1 folder isn’t available", "", true,
         Act::deleteMeanwhile, "Where is “Gone” now?", "length", "0", std::nullopt},
    };
    // Set before any sheet is opened. The check installed in SetUp looks at this set each time it
    // runs.
    disconnected = {platform::fileUrl(QStringLiteral("/media/Backup/Pictures"))};
    platform::FileChooser &chooser = platform::FileChooser::shared();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspacesService::shared().setWorkspaces({c.workspace});
        // Written out explicitly, because a cancelled chooser changes nothing and so saves
        // nothing. The file must already hold this case's record for jq to find it unchanged.
        WorkspacesService::shared().save();
        open();
        ASSERT_TRUE(waitUntil([&] { return banner(WorkspaceBanner::Tone::warning).has_value(); }));
        const WorkspaceBanner *shown = *banner(WorkspaceBanner::Tone::warning);
        EXPECT_EQ(shown->titleLabel()->text(), c.title);
        // An empty message in the table means that the text is not checked in that case, not that
        // the banner is expected to be blank.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(shown->messageLabel()->text(), c.message);
        }
        EXPECT_TRUE(pane()->bannerButton("Locate…"));
        EXPECT_EQ(pane()->bannerButton("Remove from Workspace") != nullptr, c.removable);

        // The chooser is shared and keeps its requests, so they are cleared for the count of
        // exactly one below to mean this case's click.
        chooser.clearRequests();
        // Called when the chooser is asked. An empty list means cancelled. The record is removed
        // in here because this is the moment between the question and the answer.
        chooser.setTestAnswerer([&](const platform::FileChooserOptions &) -> QList<QUrl> {
            if (c.act == Act::cancel)
                return {};
            if (c.act == Act::deleteMeanwhile)
                WorkspacesService::shared().remove(QStringLiteral("W"));
            return {platform::fileUrl(found)};
        });
        if (c.act == Act::remove) {
            pane()->bannerButton("Remove from Workspace")->click();
        } else {
            pane()->bannerButton("Locate…")->click();
            ASSERT_EQ(chooser.requests().size(), 1);
            EXPECT_EQ(chooser.requests().first().title, c.asked);
            // The chooser answers on a later turn, and the repair comes a turn after that.
            if (c.toast) {
                ASSERT_TRUE(waitUntil([&] { return manager->toast().has_value(); }));
            } else {
                // A cancel, or a record gone meanwhile, changes nothing: there is nothing to wait
                // for but the two turns of the answer.
                QTest::qWait(20);
                QCoreApplication::processEvents();
            }
        }
        EXPECT_EQ(jq(c.storedFilter), c.stored);
        // Every case has a new sheet, so a toast seen here comes from this case's repair, and its
        // absence shows that nothing was reported for a cancel or a deleted record.
        EXPECT_EQ(manager->toast() ? std::optional(manager->toast()->title) : std::nullopt, c.toast);
        // The other two acts are left out. A cancel has repaired nothing, and after
        // deleteMeanwhile there is no record "W" to look up.
        if (c.act == Act::locate || c.act == Act::remove) {
            // The check runs again, and the banner shrinks or goes.
            const qsizetype left = manager->unavailableEntries(*WorkspacesService::shared().workspace("W")).size();
            ASSERT_TRUE(waitUntil([&] {
                const std::optional<WorkspaceBanner *> now = banner(WorkspaceBanner::Tone::warning);
                if (left == 0)
                    return !now;
                return now && (*now)->titleLabel()->text()
                    == (left == 1 ? QStringLiteral("1 folder isn’t available") : QStringLiteral("%1 folders aren’t available").arg(left));
            }));
        }
    }
}

// The repair is made in a sheet on another state than the window that shows the workspace. It has
// to reach that window through the record, or a window saving itself could write its old three
// tabs back over the repaired list.
TEST_F(WorkspaceDetailTest, AWindowSavingItselfTakesTheRepairedTabs)
{
    const QString a = text("Work/a");
    WorkspacesService::shared().setWorkspaces({record({a, goneText("Gone"), text("Work/b")}, [](Workspace &w) { w.autoSync = true; })});
    AppState *window = openWindow(QStringLiteral("Work/start"))->appState();
    window->applyWorkspace(*WorkspacesService::shared().workspace("W"));
    ASSERT_EQ(window->tabs().size(), 3) << "the missing folder keeps its tab";
    // Opened on the fixture's own state, which does not show this workspace, and not on the window
    // above.
    open();
    ASSERT_TRUE(waitUntil([&] { return pane()->bannerButton("Remove from Workspace") != nullptr; }));
    pane()->bannerButton("Remove from Workspace")->click();
    ASSERT_TRUE(waitUntil([&] { return window->tabs().size() == 2; }));
    EXPECT_EQ(window->tabs().first()->currentURL(), platform::fileUrl(dir("Work/a")));
    EXPECT_EQ(window->tabs().last()->currentURL(), platform::fileUrl(dir("Work/b")));
}

// ---- Keys ---------------------------------------------------------------------------------------

TEST_F(WorkspaceDetailTest, KeysActOnTheShownWorkspace)
{
    Workspace other = record({text("Work/b")});
    other.id = QStringLiteral("X");
    other.name = QStringLiteral("Other");
    WorkspacesService::shared().setWorkspaces({record({text("Work/a")}), other});
    // This window shows the other workspace at first. That leaves the open button of "W" enabled,
    // which Return needs further down.
    app->applyWorkspace(other);
    open();
    // Ctrl+D duplicates it.
    QTest::keyClick(manager->list(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(WorkspacesService::shared().workspaces().size(), 3);
    // The copy stands directly after its original, at index 1, which moves the other workspace to
    // index 2.
    EXPECT_EQ(WorkspacesService::shared().workspaces().at(1).name, "Client copy");
    // Selected again explicitly, so the next keys act on the original wherever the duplicate left
    // the selection.
    manager->setSelectedID(QStringLiteral("W"));
    // Ctrl+E edits it.
    QTest::keyClick(pane()->duplicateButton(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(manager->editor());
    ASSERT_TRUE(manager->editor()->editing);
    EXPECT_EQ(manager->editor()->editing->id, "W");
    manager->editorSheet()->reject();
    // The editor must be gone before Return is pressed, so that the key reaches the manager's own
    // button.
    ASSERT_TRUE(waitUntil([&] { return !manager->editor(); }));

    // Return opens it in this window; on this window's own workspace it does nothing.
    app->setShowWorkspaceManager(true);
    pane()->setFocus();
    QTest::keyClick(manager.get(), Qt::Key_Return);
    EXPECT_EQ(app->activeWorkspaceID(), "W");
    EXPECT_FALSE(app->showWorkspaceManager());
    app->setShowWorkspaceManager(true);
    // A new sheet on the same state, whose active workspace is now "W". Its open button is
    // disabled, so Return has nothing to press and must leave both the flag and the sheet alone.
    open();
    pane()->setFocus();
    QTest::keyClick(manager.get(), Qt::Key_Return);
    EXPECT_EQ(app->activeWorkspaceID(), "W");
    EXPECT_TRUE(app->showWorkspaceManager());
    EXPECT_TRUE(manager->isVisible());
}

// One record gives both banners at once: its missing folder brings the warning, and a tab added
// after it was applied brings the notice that the window has changed. Tab alone must then reach
// all four buttons, starting from the list.
TEST_F(WorkspaceDetailTest, TabReachesBothBannersButtons)
{
    const QString a = text("Work/a");
    WorkspacesService::shared().setWorkspaces({record({a, goneText("Gone")}, [](Workspace &w) {
        w.savedAt = QDateTime::currentDateTimeUtc();
    })});
    AppState *window = openWindow(QStringLiteral("Work/start"))->appState();
    window->applyWorkspace(*WorkspacesService::shared().workspace("W"));
    open(window);
    window->addTab(platform::fileUrl(dir("Work/c")));
    ASSERT_TRUE(waitUntil([&] { return pane()->banners().size() == 2; }));
    EXPECT_EQ(pane()->banners().first()->tone(), WorkspaceBanner::Tone::info) << "the out-of-date banner comes first";
    const QSet<QString> wanted{"Update Workspace", "Keep Saved Version", "Locate…", "Remove from Workspace"};
    QSet<QString> reached;
    manager->list()->setFocus();
    // Stops as soon as all wanted texts have been seen. The limit of 60 presses ends the loop when
    // a button is out of reach, since Tab goes round and would never finish.
    for (int i = 0; i < 60 && !reached.contains(wanted); ++i) {
        // Each press goes to the widget that has the focus now, as a real key would, and to the
        // sheet if none has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : manager.get(), Qt::Key_Tab);
        if (const auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget()))
            reached << button->text();
    }
    // Checked one by one, so a failure names the button that could not be reached.
    for (const QString &text : wanted)
        EXPECT_TRUE(reached.contains(text)) << qPrintable(text);
}

} // namespace
} // namespace wf::test
