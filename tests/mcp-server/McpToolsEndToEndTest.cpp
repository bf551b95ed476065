// Every tool of the catalogue called as the assistant calls it: a tools/call through the built
// wrenfold-mcp, over the real socket, to the app's dispatcher with the handlers the app itself
// installs, on a fixture folder in the sandbox home. A row holds valid arguments, what the
// person answers when asked, and the answer the assistant must read: its error flag, its text
// and the keys of its result. A family that builds its tools changes its rows to their real
// answers.

#include "mcp-server/CoworkCatalog.h"
#include "mcp-server/McpAppFixture.h"
#include "mcp-server/McpClient.h"

#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "app/AppState.h"
#include "app/CoworkToolFamilies.h"
#include "browser/WindowRegistry.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkService.h"
#include "share/ShareSession.h"
#include "share/ShareTerms.h"
#include "sidebar/PinnedItemsService.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// One call and its expected answer. The rows are filled by position, so a new field goes at the
// end or every row has to change.
struct Row {
    const char *tool;
    /// The arguments as JSON; "@" stands for the fixture folder.
    const char *arguments;
    /// What the person answers when the app asks about the change.
    bool allow = true;
    bool isError = false;
    // Null leaves the text unchecked, for answers that hold paths, ids or other varying values.
    const char *text = nullptr;
    /// The keys of an object result (structuredContent); empty when there is none.
    QStringList resultKeys;
};

/// What a server tool answers for the fixture's server, which no saved server matches. The
/// rows' "@" stands for the fixture folder, so that server is the host "me".
const char *const kUnknown = "No saved server matches sftp://me. Wrenfold has no saved servers: the person adds them from the sidebar.";

const Row kRows[] = {
    {"get_current_view", "{}", true, false, nullptr, {"window"}},
    {"list_folder", R"({"path":"@","include_hidden":true,"limit":100})", true, false, nullptr, {"folder", "items", "total", "truncated"}},
    {"get_info", R"({"paths":["@/a.txt"]})", true, false, nullptr, {}},
    {"list_workspaces", "{}", true, false, "[]", {}},
    {"list_shelf", "{}", true, false, "[]", {}},
    {"list_favorites", "{}", true, false, "[]", {}},
    {"open_folder", R"({"path":"@/Sub","where":"current"})", true, false, nullptr, {"folder"}},
    {"reveal", R"({"path":"@/a.txt"})", true, false, nullptr, {"path"}},
    {"select", R"({"paths":["@/a.txt","@/b.txt"]})", true, true, "Wrenfold has no window open.", {}},
    {"set_view", R"({"mode":"list","sort_by":"size","ascending":false})", true, true, "Wrenfold has no window open.", {}},
    {"open_workspace", R"({"name":"Fixture"})", true, true, "There is no workspace called Fixture.", {}},
    {"create_workspace", R"({"name":"Fixture","tabs":["@","@/Sub"],"open":false})", true, false, nullptr, {"color", "id", "name", "open_now", "panes", "servers", "tabs"}},
    {"update_workspace", R"({"workspace":"Fixture","rename":"Fixture 2"})", true, false, nullptr, {"color", "id", "name", "open_now", "panes", "servers", "tabs"}},
    {"move", R"({"paths":["@/a.txt"],"destination":"@/Sub"})", true, false, nullptr, {"destination", "moved", "requested", "undoable"}},
    {"copy", R"({"paths":["@/b.txt"],"destination":"@/Sub"})", true, false, nullptr, {"copied", "destination", "requested", "undoable"}},
    {"rename", R"({"path":"@/r.txt","new_name":"c.txt"})", true, false, nullptr, {"path", "undoable"}},
    {"create_folder", R"({"parent":"@","name":"New"})", true, false, nullptr, {"moved", "path", "undoable"}},
    {"duplicate", R"({"paths":["@/b.txt"]})", true, false, nullptr, {"created", "undoable"}},
    {"set_tags", R"({"paths":["@/b.txt"],"add":["Red"]})", true, false, nullptr, {"changed", "undoable"}},
    {"compress", R"({"paths":["@/b.txt"],"format":"zip"})", true, false, nullptr, {"path", "undoable"}},
    {"extract", R"({"path":"@/archive.zip"})", true, true, "Wrenfold can\u2019t read this archive. It may be damaged or in a format this computer doesn\u2019t open.\n\nUnrecognized archive format", {}},
    {"add_to_shelf", R"({"paths":["@/b.txt"]})", true, false, nullptr, {"on_shelf"}},
    {"clear_shelf", "{}", true, false, nullptr, {"removed"}},
    {"add_favorite", R"({"path":"@/Sub"})", true, false, nullptr, {"favorite", "path"}},
    {"undo", "{}", true, true, "Wrenfold has no window open.", {}},
    {"create_file", R"({"folder":"@","name":"notes.md","text":"# Notes\n"})", true, false, nullptr, {"bytes", "path", "undoable"}},
    {"list_shared_links", "{}", true, false, nullptr, {"links", "signed_in"}},
    {"get_shared_link", R"({"id":"none"})", true, true, "There is no link with that id; list_shared_links has them.", {}},
    {"create_shared_link", R"({"paths":["@/b.txt"],"expires":"24h"})", false, true, "Wrenfold has no window open.", {}},
    {"list_clouds", "{}", true, false, "[]", {}},
    {"download_from_cloud", R"({"paths":["@/b.txt"]})", true, true, "b.txt is not in a cloud folder.", {}},
    {"remove_cloud_download", R"({"paths":["@/b.txt"]})", true, true, "b.txt is not in a cloud folder.", {}},
    {"list_rules", R"({"folder":"@"})", true, false, "[]", {}},
    {"preview_rules", R"({"folder":"@"})", true, false, nullptr, {"folder", "matches", "rules"}},
    {"run_rules", R"({"folder":"@"})", true, true, "Wrenfold has no window open.", {}},
    {"create_rule", R"({"folder":"@","conditions":[{"type":"extension","value":"txt"}],"action":{"type":"move_to_subfolder","name":"Text"}})", true, false, nullptr, {"created", "id", "note", "rule"}},
    {"set_rule_enabled", R"({"id":"none","enabled":false})", true, true, "There is no rule with that id; list_rules has them.", {}},
    {"list_servers", "{}", true, false, "[]", {}},
    {"connect_server", R"({"server":"Nowhere"})", true, true, "Wrenfold has no saved server called Nowhere. The person adds servers themselves, with their password.", {}},
    {"list_server_folder", R"({"url":"sftp://me@127.0.0.1:1/srv","limit":10})", true, true, kUnknown, {}},
    {"upload", R"({"paths":["@/b.txt"],"destination":"sftp://me@127.0.0.1:1/srv"})", true, true, kUnknown, {}},
    {"download", R"({"urls":["sftp://me@127.0.0.1:1/srv/a"],"destination":"@/Sub"})", true, true, kUnknown, {}},
    {"create_server_folder", R"({"parent":"sftp://me@127.0.0.1:1/srv","name":"new"})", true, true, kUnknown, {}},
    {"rename_on_server", R"({"url":"sftp://me@127.0.0.1:1/srv/a","new_name":"b"})", true, true, kUnknown, {}},
    {"delete_on_server", R"({"urls":["sftp://me@127.0.0.1:1/srv/a"]})", false, true, kUnknown, {}},
    {"trash", R"({"paths":["@/b.txt"]})", true, false, nullptr, {"requested", "trashed", "undoable"}},
};

/// A ready link of the person's, as the share service lists it; one the app made is encrypted.
QJsonObject sharedLinkJson(const QString &id, bool encrypted = false)
{
    // The expiry is counted from now, so the link can't run out during a test.
    QJsonObject link = readyLinkJson(id, QDateTime::currentDateTimeUtc().addDays(2));
    link.insert(QStringLiteral("encrypted"), encrypted);
    return link;
}

// Puts a signed-in person, a fake share service and a small folder around the app fixture. Much of
// what it sets up is shared by the whole process, so SetUp clears leftovers before use and
// TearDown undoes its own part in a fixed order.
class McpToolsEndToEndTest : public McpAppFixture
{
protected:
    // The name contains a space, so the paths in the calls are tested with one as well.
    QString folder;
    /// The share service, with the person signed in, one link listed and the share terms
    /// accepted.
    std::unique_ptr<FakeMakerService> service;
    // The process-wide secret store points at this member from SetUp on, so TearDown has to unset
    // that pointer before the fixture is destroyed.
    platform::MemorySecretStore keyring;

    void SetUp() override
    {
        McpAppFixture::SetUp();
        // Swapped in before the sign-in below, so test secrets stay in memory.
        platform::SecretStore::setSharedForTesting(&keyring);
        ShareKeyStore::shared().resetForTesting();
        service = std::make_unique<FakeMakerService>();
        // The service's addresses live in its own settings, which the app reads from now on.
        platform::DefaultsStore::setShared(&service->settings);
        service->answer("PATCH /me/client-info", {204});
        service->answer("POST /me/terms", {204});
        // Uses the current version constant, so a new version of the terms needs no change here.
        service->settings.setString(QLatin1String(ShareTerms::kAcceptedVersionKey), QLatin1String(ShareTerms::kCurrentVersion));
        // 1 << 30 is 1073741824 bytes; with nothing used, the remaining amount equals the limit.
        service->seedShares({sharedLinkJson(QStringLiteral("listed"))},
                            {{QStringLiteral("limitBytes"), 1 << 30},
                             {QStringLiteral("usedBytes"), 0},
                             {QStringLiteral("remainingBytes"), 1 << 30},
                             {QStringLiteral("periodEndsAt"), QStringLiteral("2027-01-01T00:00:00Z")}});
        // Has to follow the change of settings above, since the service's addresses are read from
        // them.
        signInForShares(AuthClient::shared());
        // The installed handlers outlive a single test, so they are removed before the app's own
        // set is installed again.
        CoworkTools::uninstallAllForTesting();
        installCoworkTools();
        // The rows expect a person with no workspaces and no Favorites yet, also on a test's
        // second run in the same process.
        WorkspacesService::shared().removeAllForTesting();
        PinnedItemsService &pinned = PinnedItemsService::shared();
        // Walks a copy of the list, because unpinning changes the pinned items during the loop.
        for (const QUrl &url : QList<QUrl>(pinned.items()))
            pinned.unpin(url);
        folder = QDir::homePath() + QStringLiteral("/Cowork fixture");
        QDir().mkpath(folder + QStringLiteral("/Sub"));
        // Each file holds its own name as content: a.txt is 5 bytes long. archive.zip is therefore
        // plain text and no archive, which is the error the extract row expects.
        for (const char *name : {"a.txt", "b.txt", "r.txt", "archive.zip"}) {
            QFile file(folder + u'/' + QLatin1StringView(name));
            // A failure here ends SetUp and skips the test body; TearDown still runs.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name);
        }
    }
    void TearDown() override
    {
        // A share still under way talks to the fake service, so it has to end before that object
        // is destroyed.
        EXPECT_TRUE(waitUntil([] { return !ShareLinkService::shared().isSharing(); }, 60000));
        // A made link's own reload ends before the service goes.
        finish(ShareLinkService::shared().refresh());
        // The sign-in, the list of links and the share keys live in shared objects, so they are
        // emptied here to keep them out of the next test.
        finish(AuthClient::shared().clear());
        ShareLinkService::shared().setLinksForTesting({});
        ShareKeyStore::shared().resetForTesting();
        QDir(folder).removeRecursively();
        McpAppFixture::TearDown();
        // The service owns the settings that SetUp made the shared defaults store, so it is kept
        // until the base fixture has shut down.
        service.reset();
        platform::SecretStore::setSharedForTesting(nullptr);
    }
};

// Sends the whole table through one client, and so one server session, checking each answer
// against its row.
TEST_F(McpToolsEndToEndTest, EveryToolAnswersThroughTheClient)
{
    QStringList covered;
    for (const Row &row : kRows)
        covered << QString::fromLatin1(row.tool);
    QStringList listed;
    for (const CoworkCatalog::Tool &tool : CoworkCatalog::tools())
        listed << tool.name;
    // Compares order as well as names, so a tool added to the catalogue fails here until it has a
    // row in the same place. Fatal, because the rows below depend on their order.
    ASSERT_EQ(covered, listed) << "one row per tool, in catalogue order";

    McpClient client(kServer);
    int id = 0;
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.tool);
        // Set before the call, because the app may ask the person while the call is still running.
        allowChanges = row.allow;
        const QByteArray json = QByteArray(row.arguments).replace("@", folder.toUtf8());
        const QJsonObject arguments = QJsonDocument::fromJson(json).object();
        // Malformed JSON also parses to an empty object, so an empty result is accepted only for a
        // row that is literally {}.
        ASSERT_FALSE(arguments.isEmpty() && json != "{}") << "the row's arguments are JSON";
        const QJsonObject result = client.callTool(++id, QString::fromLatin1(row.tool), arguments);
        // Checks the type first: toBool() on a missing flag gives false, and a lost answer would
        // pass as a success.
        ASSERT_TRUE(result.value(QStringLiteral("isError")).isBool()) << "no answer";
        EXPECT_EQ(result.value(QStringLiteral("isError")).toBool(), row.isError);
        if (row.text) {
            EXPECT_EQ(textOf(result), QString::fromUtf8(row.text));
        }
        // A missing or non-object structuredContent gives no keys. For get_info, whose text is
        // null too, this and the error flag are all that is checked.
        EXPECT_EQ(result.value(QStringLiteral("structuredContent")).toObject().keys(), row.resultKeys);
    }
    // The connector's list is capped, so the expected size is the smaller of the 46 calls and the
    // cap.
    EXPECT_EQ(connector->recent().size(), qMin<qsizetype>(46, CoworkConnector::kRecentCount)) << "every call reached the app";
}

// Follows one link from the assistant's call through the person's consent and the upload to the
// next listing. It needs a registered window; without one, create_shared_link answers with an
// error, as its row in the table shows.
TEST_F(McpToolsEndToEndTest, ALinkTheAssistantMakesIsHeldByTheShareServiceAndListed)
{
    AppState state{platform::fileUrl(folder)};
    QWidget window;
    // Shown before registering, because windowHandle() is null until the widget has a native
    // window.
    window.show();
    WindowEntry *entry = WindowRegistry::shared().registerWindow(window.windowHandle(), &state);
    // Declared after state and window, so it runs before they are destroyed and the registry never
    // keeps an entry to a dead object. It also runs when an ASSERT leaves the test early.
    const auto unregister = qScopeGuard([entry] { WindowRegistry::shared().unregister(entry->id()); });
    // The id "made" chosen here is the one expected later in the link, the storage path and the
    // listing.
    service->offerShare(QStringLiteral("made"));
    // Listed before the upload: the link the person had; afterwards the new one too.
    service->script("GET /shares", {200, QJsonDocument(QJsonArray{sharedLinkJson(QStringLiteral("listed"))}).toJson(QJsonDocument::Compact)});
    service->answer("GET /shares", {200, QJsonDocument(QJsonArray{sharedLinkJson(QStringLiteral("listed")), sharedLinkJson(QStringLiteral("made"), true)})
                                             .toJson(QJsonDocument::Compact)});

    McpClient client(kServer);
    const QJsonObject made = client.callTool(1, QStringLiteral("create_shared_link"),
                                             {{QStringLiteral("paths"), QJsonArray{folder + QStringLiteral("/b.txt")}}, {QStringLiteral("expires"), QStringLiteral("24h")}});
    // The default of true makes a missing flag count as a failure, so no answer can't pass as a
    // made link.
    ASSERT_FALSE(made.value(QStringLiteral("isError")).toBool(true)) << textOf(made).toStdString();
    EXPECT_EQ(changePrompts, 1) << "the person was asked";
    const QJsonObject link = made.value(QStringLiteral("structuredContent")).toObject();
    EXPECT_EQ(link.value(QStringLiteral("id")).toString(), QStringLiteral("made"));
    // Only the part up to "#" is fixed by the id; what follows differs from link to link and is
    // left open.
    EXPECT_TRUE(link.value(QStringLiteral("link")).toString().startsWith(QStringLiteral("https://wrenfold.link/s/made#")));
    // Exactly one request: a repeated creation would leave a second link behind.
    EXPECT_EQ(service->requestsTo("POST /shares").size(), 1);
    EXPECT_FALSE(service->storedBytes(QStringLiteral("/__storage/made")).isEmpty()) << "the sealed file reached the service's storage";

    const QJsonObject listed = client.callTool(2, QStringLiteral("list_shared_links"));
    ASSERT_FALSE(listed.value(QStringLiteral("isError")).toBool(true)) << textOf(listed).toStdString();
    QStringList ids;
    for (const QJsonValue &each : listed.value(QStringLiteral("structuredContent")).toObject().value(QStringLiteral("links")).toArray())
        ids << each.toObject().value(QStringLiteral("id")).toString();
    // The order counts too: the person's earlier link first, then the new one, as the service
    // returns them.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("listed"), QStringLiteral("made")}));
}

} // namespace
} // namespace wf::test
