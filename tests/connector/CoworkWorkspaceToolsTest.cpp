// The assistant's workspace tools, run through the dispatcher over a real settings file in a
// temp folder: what each call stores, read back from the file after it is flushed.

#include "support/TestSupport.h"

#include "app/AppState.h"
#include "app/CoworkToolFamilies.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "sidebar/PinnedItemsService.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QFuture>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

using Workspace = WorkspacesService::Workspace;

// Wraps strings as one tool value, used both for arguments and for the lists expected back in
// replies.
CoworkValue list(const QStringList &strings) { return CoworkValue(strings); }

// The user is fixed as "me", the same user as in the sftp address that TheRecordShowsWhatIsStored
// passes as a tab.
RemoteConnection server(const char *name, RemoteScheme scheme, const char *host)
{
    RemoteConnection connection;
    connection.name = QString::fromUtf8(name);
    connection.scheme = scheme;
    connection.host = QString::fromUtf8(host);
    connection.user = QStringLiteral("me");
    return connection;
}

class CoworkWorkspaceToolsTest : public ::testing::Test
{
protected:
    // Declared before `defaults`: members are destroyed in reverse order, so the store goes before
    // the folder that holds its file.
    QTemporaryDir settings;
    // Owned here, while the shared slot gets only the raw pointer. TearDown therefore has to clear
    // the slot before it frees the store.
    std::unique_ptr<platform::FileDefaultsStore> defaults;
    // Real folders and files to name in calls, since creating a workspace checks that local tabs
    // exist and are folders.
    TempTree tree;

    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs; its reset does
        // nothing on a null `defaults`.
        ASSERT_TRUE(settings.isValid());
        defaults = std::make_unique<platform::FileDefaultsStore>(settingsFile());
        // Has to precede the calls on the services below, so that what they load and save goes
        // through this test's file. The services are singletons and may still hold what an earlier
        // test left.
        platform::DefaultsStore::setShared(defaults.get());
        WorkspacesService::shared().load();
        WorkspacesService::shared().setWorkspaces({});
        ServerStore::shared().setConnections({});
        // Starts from an empty set of tools, whatever ran earlier in the same process.
        CoworkTools::uninstallAllForTesting();
        installCoworkTools();
    }
    void TearDown() override
    {
        CoworkTools::uninstallAllForTesting();
        ServerStore::shared().setConnections({});
        // Drops the source that UpdatingChangesOnlyWhatItNames installs; otherwise its pinned
        // folder would show up in later tests.
        PinnedItemsService::shared().setFileItemsSourceForTesting({});
        WorkspacesService::shared().removeAllForTesting();
        // Last of the shared state to go: the clearing above still has a store to write to, and
        // after the reset below the raw pointer would dangle.
        platform::DefaultsStore::setShared(nullptr);
        defaults.reset();
    }

    // One path for both the live store and the second one that `stored` opens.
    QString settingsFile() const { return settings.filePath(QStringLiteral("settings.json")); }

    /// The workspaces as the settings file holds them.
    QList<Workspace> stored()
    {
        // Without the flush, a change still held in memory would be missing from the file. This is
        // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(defaults->flush());
        // A second store on the same path, so the answer comes from disk and not from the live
        // store or the service's own list.
        platform::FileDefaultsStore file(settingsFile());
        const std::optional<QByteArray> text = file.dataValue(QLatin1StringView(WorkspacesService::kDefaultsKey));
        // A missing key reads as an empty list, so counts also work before anything has been
        // saved.
        return text ? WorkspacesService::read(*text).workspaces : QList<Workspace>();
    }

    // The match is exact, unlike the tools' own lookup, where "work" finds "Work". Each call
    // flushes and reads the file again, so a result taken earlier doesn't follow later changes.
    std::optional<Workspace> storedNamed(const QString &name)
    {
        for (const Workspace &workspace : stored()) {
            if (workspace.name == name)
                return workspace;
        }
        return std::nullopt;
    }

    CoworkResponse runTool(const QString &tool, CoworkArguments arguments = {})
    {
        QCoro::Task<CoworkResponse> running = CoworkTools::run(CoworkRequest{QStringLiteral("w"), tool, std::move(arguments)}, CoworkCall{});
        // Polls with a limit, and a timeout names the tool. Once the task is ready, the wait below
        // only collects its reply.
        EXPECT_TRUE(waitUntil([&] { return running.isReady(); }, 20000)) << qPrintable(tool);
        return QCoro::waitFor(running);
    }

    // For calls that must succeed and answer with an object. A failure is recorded but the test
    // goes on with an empty object, so later checks on its fields fail too. list_workspaces
    // answers with an array and goes through `runTool` instead.
    CoworkValue::Object ok(const QString &tool, CoworkArguments arguments = {})
    {
        const CoworkResponse reply = runTool(tool, std::move(arguments));
        EXPECT_TRUE(reply.ok) << qPrintable(tool) << ": " << qPrintable(reply.error.value_or(QString()));
        return reply.result ? reply.result->object() : CoworkValue::Object{};
    }

    // The form in which a folder is stored. Replies show a local folder as a plain path, so the
    // two are compared differently.
    QString folderURL(const QString &path) const { return savedLocationString(platform::fileUrl(path)); }
};

TEST_F(CoworkWorkspaceToolsTest, CreatingChecksTheWholeWorkspaceBeforeAnythingIsStored)
{
    // Folder 0 is the tab; 1 to 6 are panes, just enough to go one past the limit.
    QStringList folders;
    for (int i = 0; i < 7; ++i)
        folders << tree.dir(QStringLiteral("f%1").arg(i));
    const QString file = tree.file(QStringLiteral("plain.txt"), "x");
    // The flag is one visible character made of two code points, or four UTF-16 units. This name
    // has 60 visible characters but a QString size of 63, and it must pass; the next has 61 and
    // must fail. Counting units or code points would refuse both.
    const QString sixty = QString(59, QLatin1Char('n')) + QStringLiteral("🇫🇷");
    const QString sixtyOne = QString(60, QLatin1Char('n')) + QStringLiteral("🇫🇷");

    // One create_workspace call and its outcome. A row fills in `failure` or `layout`, never both.
    struct Case {
        const char *label;
        CoworkArguments arguments;
        QString failure;     ///< empty: it is stored
        QString layout = {}; ///< the stored layout of one that is stored
    };
    // The rows share one store and run in order: "taken" fails only because "four panes" has
    // already stored "Four", which " four " matches once trimmed and with case ignored. The tab's
    // own folder takes a pane too, so five in `panes` make six and fit grid.3x2, while six would
    // make seven, over the limit. Some rows pass a bare string where others pass a list; both are
    // accepted.
    const QList<Case> cases = {
        {"four panes", {{QStringLiteral("name"), "Four"}, {QStringLiteral("tabs"), folders[0]}, {QStringLiteral("panes"), list(folders.mid(1, 4))}}, {}, QStringLiteral("main.4")},
        {"five panes", {{QStringLiteral("name"), "Five"}, {QStringLiteral("tabs"), folders[0]}, {QStringLiteral("panes"), list(folders.mid(1, 5))}}, {}, QStringLiteral("grid.3x2")},
        {"no panes", {{QStringLiteral("name"), "One"}, {QStringLiteral("tabs"), folders[0]}, {QStringLiteral("panes"), CoworkValue(CoworkValue::Array{})}}, {}, QStringLiteral("single")},
        {"six panes", {{QStringLiteral("name"), "Six"}, {QStringLiteral("tabs"), folders[0]}, {QStringLiteral("panes"), list(folders.mid(1, 6))}},
         QStringLiteral("A window shows at most 6 panes.")},
        {"bad view", {{QStringLiteral("name"), "View"}, {QStringLiteral("tabs"), folders[0]}, {QStringLiteral("view_mode"), "icons"}},
         QStringLiteral("icons is not a view mode.")},
        {"no tabs", {{QStringLiteral("name"), "Empty"}, {QStringLiteral("tabs"), CoworkValue(CoworkValue::Array{})}},
         QStringLiteral("A workspace needs at least one folder, in tabs.")},
        {"a file", {{QStringLiteral("name"), "File"}, {QStringLiteral("tabs"), file}}, QStringLiteral("plain.txt is not a folder.")},
        {"smb", {{QStringLiteral("name"), "Share"}, {QStringLiteral("tabs"), "smb://nas/team"}}, QStringLiteral("Not on disk: team")},
        {"sixty", {{QStringLiteral("name"), sixty}, {QStringLiteral("tabs"), folders[0]}}, {}, QStringLiteral("single")},
        {"sixty-one", {{QStringLiteral("name"), sixtyOne}, {QStringLiteral("tabs"), folders[0]}}, QStringLiteral("Give the workspace a short name.")},
        {"blank", {{QStringLiteral("name"), "  "}, {QStringLiteral("tabs"), folders[0]}}, QStringLiteral("Give the workspace a short name.")},
        {"taken", {{QStringLiteral("name"), " four "}, {QStringLiteral("tabs"), folders[0]}}, QStringLiteral("There is already a workspace called four.")},
        {"unknown server", {{QStringLiteral("name"), "Servers"}, {QStringLiteral("tabs"), folders[0]}, {QStringLiteral("servers"), "nowhere"}},
         QStringLiteral("Wrenfold has no saved server called nowhere.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Read afresh for each row, as the count grows with every row that succeeds.
        const qsizetype before = stored().size();
        CoworkArguments arguments = c.arguments;
        // Added to a copy because the table is const. It keeps the rows from opening anything,
        // which the `open_now` check below confirms.
        arguments.insert(QStringLiteral("open"), false);
        const CoworkResponse reply = runTool(QStringLiteral("create_workspace"), arguments);
        if (!c.failure.isEmpty()) {
            // Compares an optional with a string, so a reply without any error fails here as well.
            EXPECT_EQ(reply.error, c.failure);
            EXPECT_EQ(stored().size(), before) << "a failure stores nothing";
            continue;
        }
        // Fatal, since the lines below dereference the result and the saved workspace. It ends the
        // whole test, not just this row.
        ASSERT_TRUE(reply.ok) << qPrintable(reply.error.value_or(QString()));
        const QString name = arguments.value(QStringLiteral("name")).string().trimmed();
        const std::optional<Workspace> saved = storedNamed(name);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->paneLayout, c.layout);
        // Only the tab belongs in `urls`; the folders given as panes must not turn up there.
        EXPECT_EQ(saved->urls, QStringList{folderURL(folders[0])});
        // No row passes a colour, symbol or sync setting, so these three are the defaults.
        EXPECT_EQ(saved->color, WorkspaceColor::blue);
        EXPECT_EQ(saved->symbol, WorkspaceSymbol::stack);
        EXPECT_TRUE(saved->autoSync);
        EXPECT_EQ(reply.result->object().value(QStringLiteral("open_now")), CoworkValue(false));
    }
}

TEST_F(CoworkWorkspaceToolsTest, TheRecordShowsWhatIsStored)
{
    const QString a = tree.dir(QStringLiteral("a"));
    const QString b = tree.dir(QStringLiteral("b"));
    // Two servers, so that choosing one leaves another to be hidden.
    ServerStore::shared().setConnections({server("Build box", RemoteScheme::sftp, "build.example"), server("Files", RemoteScheme::ftp, "files.example")});
    const CoworkValue::Object record = ok(QStringLiteral("create_workspace"),
                                          {{QStringLiteral("name"), "  Project  "},
                                           {QStringLiteral("tabs"), list({a, QStringLiteral("sftp://me@build.example/srv")})},
                                           {QStringLiteral("panes"), b},
                                           {QStringLiteral("color"), "violet"},
                                           {QStringLiteral("view_mode"), "list"},
                                           {QStringLiteral("favorites"), a},
                                           {QStringLiteral("servers"), "build box"},
                                           {QStringLiteral("open"), false}});
    // The call above uses loose forms on purpose: a padded name, bare strings for lists, a server
    // name in lower case. The reply must show the settled forms, such as "Build box" as the server
    // itself spells it.
    EXPECT_EQ(record.value(QStringLiteral("name")), CoworkValue("Project"));
    EXPECT_EQ(record.value(QStringLiteral("color")), CoworkValue("blue")) << "an unknown colour is ignored";
    EXPECT_EQ(record.value(QStringLiteral("tabs")), list({a, QStringLiteral("sftp://me@build.example/srv")}));
    EXPECT_EQ(record.value(QStringLiteral("panes")), list({b}));
    EXPECT_EQ(record.value(QStringLiteral("favorites")), list({a}));
    EXPECT_EQ(record.value(QStringLiteral("servers")), list({QStringLiteral("Build box")}));
    EXPECT_EQ(record.value(QStringLiteral("view_mode")), CoworkValue("list"));

    const std::optional<Workspace> saved = storedNamed(QStringLiteral("Project"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->urls.at(1), QStringLiteral("sftp://me@build.example/srv")) << "a server's folder is kept unchecked";
    // One folder in `panes` plus the tab's own makes two.
    EXPECT_EQ(saved->paneLayout, QStringLiteral("row.2"));
    // What is stored is the reverse of what was asked: the ids of the servers left out. Showing
    // "Build box" out of the two stores the id of "Files", at index 1.
    EXPECT_EQ(saved->hiddenServers, QStringList{ServerStore::shared().connections().at(1).id()});

    // An older record with the two-pane form reads as two panes.
    Workspace legacy = *saved;
    // The copy would otherwise share its id with the saved workspace.
    legacy.id = WorkspacesService::newID();
    legacy.name = QStringLiteral("Legacy");
    legacy.paneLayout.reset();
    legacy.secondaryURL = folderURL(b);
    // Holds two folders, yet only `a` is expected back: the first entry here wins over
    // `secondaryURL`, and the second is dropped, since two panes leave room for one folder beside
    // the tab.
    legacy.paneURLs = QStringList{folderURL(a), folderURL(b)};
    WorkspacesService::shared().add(legacy);
    const CoworkResponse listed = runTool(QStringLiteral("list_workspaces"));
    ASSERT_TRUE(listed.ok);
    // Fatal because the next line indexes the second entry, the one just added.
    ASSERT_EQ(listed.result->array().size(), 2);
    EXPECT_EQ(listed.result->array().at(1).object().value(QStringLiteral("panes")), list({a}));
}

TEST_F(CoworkWorkspaceToolsTest, NoWorkspacesListAsAnEmptyArray)
{
    const CoworkResponse listed = runTool(QStringLiteral("list_workspaces"));
    ASSERT_TRUE(listed.ok);
    // An empty list is still a result, an array with no entries and not a missing value.
    EXPECT_EQ(*listed.result, CoworkValue(CoworkValue::Array{}));
}

// One workspace goes through a chain of updates, so each step relies on what the earlier ones left
// stored.
TEST_F(CoworkWorkspaceToolsTest, UpdatingChangesOnlyWhatItNames)
{
    const QString a = tree.dir(QStringLiteral("a"));
    const QString b = tree.dir(QStringLiteral("b"));
    const QString c = tree.dir(QStringLiteral("c"));
    const QString pinned = tree.dir(QStringLiteral("pinned"));
    ServerStore::shared().setConnections({server("One", RemoteScheme::sftp, "one.example"), server("Two", RemoteScheme::sftp, "two.example")});
    ok(QStringLiteral("create_workspace"), {{QStringLiteral("name"), "Work"}, {QStringLiteral("tabs"), list({a, b, c})}, {QStringLiteral("open"), false}});
    Workspace active = *storedNamed(QStringLiteral("Work"));
    // Makes the third tab active through the service, so that removing it later shows what becomes
    // of the index.
    active.activeIndex = 2;
    WorkspacesService::shared().replace(active);

    EXPECT_EQ(runTool(QStringLiteral("update_workspace"), {{QStringLiteral("workspace"), "work"}, {QStringLiteral("remove_tabs"), list({a, b, c})}}).error,
              QStringLiteral("A workspace keeps at least one tab."));
    // The refusal must come before any tab is removed, so all three are still in the file.
    EXPECT_EQ(storedNamed(QStringLiteral("Work"))->urls.size(), 3);
    EXPECT_EQ(runTool(QStringLiteral("update_workspace"), {{QStringLiteral("rename"), "x"}}).error, QStringLiteral("There is no workspace called that."));
    EXPECT_EQ(runTool(QStringLiteral("update_workspace"), {{QStringLiteral("workspace"), "Play"}}).error, QStringLiteral("There is no workspace called Play."));

    // A relative entry names nothing the assistant can know of; the active last tab goes.
    const CoworkValue::Object removed = ok(QStringLiteral("update_workspace"),
                                           {{QStringLiteral("workspace"), "WORK"}, {QStringLiteral("remove_tabs"), list({QStringLiteral("a"), c + QStringLiteral("/")})}});
    // The bare "a" removes nothing, although a tab's folder has that name, while "c/" still
    // matches `c` despite the slash.
    EXPECT_EQ(removed.value(QStringLiteral("tabs")), list({a, b}));
    Workspace after = *storedNamed(QStringLiteral("Work"));
    // Index 2 would point past the two tabs left, so it falls back to the last one, 1.
    EXPECT_EQ(after.activeIndex, 1);

    // Its own name in another case; no own Favorites: the person's are the start.
    PinnedItemsService::shared().setFileItemsSourceForTesting([pinned] {
        // `pinned` is captured by value because the source stays installed until TearDown, after
        // the test's locals are gone.
        FileItem item;
        item.url = platform::fileUrl(pinned);
        return QtFuture::makeReadyFuture(QList<FileItem>{item});
    });
    const CoworkValue::Object updated = ok(QStringLiteral("update_workspace"),
                                           {{QStringLiteral("workspace"), "Work"}, {QStringLiteral("rename"), "WORK"}, {QStringLiteral("add_favorites"), a},
                                            {QStringLiteral("panes"), CoworkValue(CoworkValue::Array{})}, {QStringLiteral("add_servers"), "One"}});
    EXPECT_EQ(updated.value(QStringLiteral("name")), CoworkValue("WORK"));
    // The first added favourite doesn't start an empty list: the person's own pinned folder is
    // copied in ahead of it.
    EXPECT_EQ(updated.value(QStringLiteral("favorites")), list({pinned, a}));
    EXPECT_EQ(updated.value(QStringLiteral("panes")), list({}));
    // Looked up by the new spelling, since `storedNamed` minds case.
    after = *storedNamed(QStringLiteral("WORK"));
    EXPECT_EQ(after.paneLayout, QStringLiteral("single"));
    // Checks that the optional is unset, which is not the same as holding an empty list. All
    // servers were showing already, so adding "One" has nothing to take out.
    EXPECT_FALSE(after.hiddenServers) << "a workspace hiding nothing stays so";

    // An empty `servers` means show none, so both ids end up hidden; leaving the argument out
    // changes nothing. The workspace is found by its id here, not its name.
    const CoworkValue::Object hidden = ok(QStringLiteral("update_workspace"), {{QStringLiteral("workspace"), after.id}, {QStringLiteral("servers"), CoworkValue(CoworkValue::Array{})}});
    EXPECT_EQ(hidden.value(QStringLiteral("servers")), list({}));
    EXPECT_EQ(storedNamed(QStringLiteral("WORK"))->hiddenServers->size(), 2);
}

TEST_F(CoworkWorkspaceToolsTest, AnIdComesBeforeAName)
{
    const QString a = tree.dir(QStringLiteral("a"));
    ok(QStringLiteral("create_workspace"), {{QStringLiteral("name"), "First"}, {QStringLiteral("tabs"), a}, {QStringLiteral("open"), false}});
    const QString firstID = stored().first().id;
    ok(QStringLiteral("create_workspace"), {{QStringLiteral("name"), firstID}, {QStringLiteral("tabs"), a}, {QStringLiteral("open"), false}});
    // The second is named with the first's id: the id wins.
    WorkspacesService::shared().setWorkspaces({WorkspacesService::shared().workspaces().at(1), WorkspacesService::shared().workspaces().at(0)});
    // With the order reversed, the workspace whose name equals the id comes first. A single pass
    // that took either kind of match would stop there and open the wrong one.
    const CoworkValue::Object opened = ok(QStringLiteral("open_workspace"), {{QStringLiteral("name"), firstID}});
    EXPECT_EQ(opened.value(QStringLiteral("id")), CoworkValue(firstID));
    EXPECT_EQ(opened.value(QStringLiteral("name")), CoworkValue("First"));
    EXPECT_EQ(WindowOpenerBridge::shared().pendingWorkspaceID(), firstID) << "no window yet: the next one takes it";
    // The bridge is a singleton that TearDown doesn't reset, so the pending id would otherwise
    // carry over to later tests.
    WindowOpenerBridge::shared().setPendingWorkspaceID(std::nullopt);
    // A number is not taken as a name; it gets the same kind of answer as a call that names
    // nothing.
    EXPECT_EQ(runTool(QStringLiteral("open_workspace"), {{QStringLiteral("name"), 3}}).error, QStringLiteral("Say which workspace, by name."));
}

TEST_F(CoworkWorkspaceToolsTest, AnUpdateReachesTheWindowShowingTheWorkspaceAtOnce)
{
    const QString a = tree.dir(QStringLiteral("a"));
    const QString b = tree.dir(QStringLiteral("b"));
    ok(QStringLiteral("create_workspace"), {{QStringLiteral("name"), "Live"}, {QStringLiteral("tabs"), a}, {QStringLiteral("open"), false}});
    const Workspace live = *storedNamed(QStringLiteral("Live"));
    AppState state(platform::fileUrl(tree.path()));
    QWidget window;
    // Shown before registering, because `windowHandle` returns null until the native window has
    // been created.
    window.show();
    WindowEntry *entry = WindowRegistry::shared().registerWindow(window.windowHandle(), &state);
    state.applyWorkspace(live);
    // Confirms that applying the workspace tied this window to its id, which is how the update
    // below can find it.
    ASSERT_TRUE(WindowRegistry::shared().entryForWorkspaceID(live.id));
    const CoworkResponse listed = runTool(QStringLiteral("list_workspaces"));
    EXPECT_EQ(listed.result->array().first().object().value(QStringLiteral("open_now")), CoworkValue(true));

    ok(QStringLiteral("update_workspace"), {{QStringLiteral("workspace"), "Live"}, {QStringLiteral("add_tabs"), b}});
    // Reads the window's own tabs afresh on each call, not the stored record, so it can be polled.
    const auto tabFolders = [&] {
        QStringList folders;
        for (BrowserState *tab : state.tabs())
            folders << platform::localPathOrEmpty(tab->currentURL());
        return folders;
    };
    // The workspace isn't applied again by the test, so `b` can only appear here through the
    // update itself. A timeout prints the folders that were open.
    EXPECT_TRUE(waitUntil([&] { return tabFolders().contains(b); }, 20000)) << qPrintable(tabFolders().join(u','));
    // The registry was given pointers to `window` and `state`, both locals, so the entry has to go
    // before they are destroyed.
    WindowRegistry::shared().unregister(entry->id());
}

} // namespace
