// The requests a window's sheets present: which assignments notify, and when two workspace
// notices are the same.

#include "app/AppState.h"
#include "browser/BrowserState.h"

#include "support/WindowStateTest.h"

#include <QtTest/QSignalSpy>

#include <functional>

namespace wf::test {
namespace {

using Toast = AppState::WorkspaceToast;

// Drives the setters of one AppState through the same four assignments and counts the change
// signal each one sends, then compares workspace notices that differ in one part at a time. Small
// lambdas build a request from an id, so a table row needs only an id, or none to clear its field.
// One loop runs the rows against the same state, each on its own field. The notice comparison
// needs no window state and so stands outside this fixture.
class WindowRequestsTest : public WindowStateTest
{
};

TEST_F(WindowRequestsTest, AssignmentsNotifyAsEachFieldPromises)
{
    AppState state(folder());
    BrowserState *pane = state.activeTab();
    const QUuid first = QUuid::createUuid();

    // The id is set last, so two calls with one id build requests that count as equal; the row
    // expecting no signal on an equal value rests on that.
    const auto server = [](const QUuid &id) {
        ServerConnectRequest request = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
        request.id = id;
        request.connection.host = QStringLiteral("files.example");
        return request;
    };
    const auto rename = [&](const QUuid &id) { return BatchRenameRequest{id, {pane->currentURL()}, pane}; };
    const auto organize = [&](const QUuid &id) {
        return AppState::OrganizeRequest{id, {}, pane->currentURL(), pane, AppState::OrganizeRequest::Tab::rules,
                                         AppState::OrganizeRequest::RulesRoute{AppState::OrganizeRequest::RulesRoute::Kind::history}};
    };
    const auto sheet = [](const QUuid &id) { return AppState::WorkspaceSheetRequest{id, std::nullopt, true}; };
    const auto toast = [](const QUuid &id) {
        return Toast{id, Toast::Kind::openedWindow(QStringLiteral("Trip"), WorkspaceColor::red, WorkspaceSymbol::book)};
    };
    const auto editor = [](const QUuid &id) { return AppState::TabGroupEditorTarget::forGroup(id); };

    // One field under test, with the number of signals expected from each kind of assignment.
    // onEqual is checked twice: for the same value again, and for clearing a field already clear.
    struct Case {
        const char *name;
        const char *signal;
        std::function<void(const std::optional<QUuid> &)> assign; ///< none clears the field
        int onEqual, onNewID, onNone;
    };
    // The last row's field is a bool, so the id is lost: a new id assigns true over true and sends
    // nothing, while clearing goes from true to false and sends one signal.
    const Case cases[] = {
        {"server connect: on a difference", SIGNAL(pendingServerConnectChanged()),
         [&](const std::optional<QUuid> &id) { state.setPendingServerConnect(id ? std::optional(server(*id)) : std::nullopt); }, 0, 1, 1},
        {"batch rename: every assignment", SIGNAL(pendingBatchRenameChanged()),
         [&](const std::optional<QUuid> &id) { state.setPendingBatchRename(id ? std::optional(rename(*id)) : std::nullopt); }, 1, 1, 1},
        {"organize: every assignment", SIGNAL(pendingOrganizeChanged()),
         [&](const std::optional<QUuid> &id) { state.setPendingOrganize(id ? std::optional(organize(*id)) : std::nullopt); }, 1, 1, 1},
        {"workspace sheet: every assignment", SIGNAL(workspaceSheetChanged()),
         [&](const std::optional<QUuid> &id) { state.setWorkspaceSheet(id ? std::optional(sheet(*id)) : std::nullopt); }, 1, 1, 1},
        {"workspace notice: on a difference", SIGNAL(workspaceToastChanged()),
         [&](const std::optional<QUuid> &id) { state.setWorkspaceToast(id ? std::optional(toast(*id)) : std::nullopt); }, 0, 1, 1},
        {"tab group editor: on a difference", SIGNAL(tabGroupEditorChanged()),
         [&](const std::optional<QUuid> &id) { state.setTabGroupEditor(id ? std::optional(editor(*id)) : std::nullopt); }, 0, 1, 1},
        {"workspace manager: on a change", SIGNAL(showWorkspaceManagerChanged()),
         [&](const std::optional<QUuid> &id) { state.setShowWorkspaceManager(id.has_value()); }, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.assign(first);
        // The spy starts after the first assignment, so the field already holds a value and the
        // signal for filling it is not counted.
        QSignalSpy spy(&state, c.signal);
        c.assign(first);
        EXPECT_EQ(spy.count(), c.onEqual) << "an equal value";
        // Without clearing, counts would add up: batch rename would show 2 after the new id
        // instead of 1.
        spy.clear();
        c.assign(QUuid::createUuid());
        EXPECT_EQ(spy.count(), c.onNewID) << "a request with a new id";
        spy.clear();
        c.assign(std::nullopt);
        EXPECT_EQ(spy.count(), c.onNone) << "cleared";
        spy.clear();
        // None over none is an equal value too: server connect stays at 0, batch rename sends 1
        // again.
        c.assign(std::nullopt);
        EXPECT_EQ(spy.count(), c.onEqual) << "cleared again";
    }
}

TEST(WorkspaceToast, EqualWhenIdsAndKindsAre)
{
    // One id is shared by the rows; a fresh id in each would make them all unequal and hide
    // whether name, colour, symbol or kind counts.
    const QUuid id = QUuid::createUuid();
    const auto opened = [](const char *name, WorkspaceColor color, WorkspaceSymbol symbol) {
        return Toast::Kind::openedWindow(QLatin1String(name), color, symbol);
    };
    const Toast toast{id, opened("Trip", WorkspaceColor::red, WorkspaceSymbol::book)};
    struct Case {
        const char *name;
        Toast other;
        bool equal;
    };
    const Case cases[] = {
        {"the same notice", Toast{id, opened("Trip", WorkspaceColor::red, WorkspaceSymbol::book)}, true},
        {"another id", Toast{QUuid::createUuid(), opened("Trip", WorkspaceColor::red, WorkspaceSymbol::book)}, false},
        {"another name", Toast{id, opened("Trap", WorkspaceColor::red, WorkspaceSymbol::book)}, false},
        {"another colour", Toast{id, opened("Trip", WorkspaceColor::none, WorkspaceSymbol::book)}, false},
        {"another symbol", Toast{id, opened("Trip", WorkspaceColor::red, WorkspaceSymbol::tray)}, false},
        {"the other kind", Toast{id, Toast::Kind::created(QStringLiteral("Trip"), WorkspaceColor::red, WorkspaceSymbol::book)}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toast == c.other, c.equal) << c.name;
}

} // namespace
} // namespace wf::test
