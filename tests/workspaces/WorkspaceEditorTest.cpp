// The workspace editor: its flow (start cards, steps, the primary action, cancelling), the
// name and its note, the look pickers and their keys, and what each commit stores.

#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceChoiceRow.h"
#include "workspaces/widgets/WorkspaceNameSection.h"
#include "workspaces/widgets/WorkspaceOptionRow.h"
#include "workspaces/widgets/WorkspaceOptionsSection.h"
#include "workspaces/widgets/WorkspaceSummarySection.h"
#include "workspaces/widgets/WorkspaceText.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButtonStyle.h"
#include "window/PinnedTabsStore.h"
#include "WorkspacesFixture.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {
namespace {

using Workspace = WorkspacesService::Workspace;
using Source = WorkspaceEditorSheet::Source;
using Request = AppState::WorkspaceSheetRequest;

// Fixture for the editor tests: one window state over temporary folders, on top of the stored
// preferences the base class sets up. Sheets made through sheet() report back into `closes` and
// `created`, so a test can tell a commit from a plain close without looking inside the sheet.
class WorkspaceEditorTest : public WorkspacesStore
{
protected:
    TempTree folders;
    // Paths of the folders Projects, Docs and Mail. The window opens on the first two; the third
    // is never a tab at the start, so a test can use it as a pane or as a newly chosen folder.
    QString a, b, c;
    std::unique_ptr<AppState> app;
    // Written by the callbacks in sheet(). Both add up over every sheet a test makes, so a test
    // that makes several has to reset them before it compares.
    int closes = 0;
    QList<Workspace> created;

    // Leaves a window with two tabs, Projects and Docs, with Projects selected. The tests that
    // expect the suggested name "Projects" depend on this set-up. The base class goes first
    // because m_store is used right after it.
    void SetUp() override
    {
        WorkspacesStore::SetUp();
        m_store->setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        // Session restoring is off and the pinned tabs are emptied before the AppState is built,
        // so its constructor already finds both that way and the window starts with just the tabs
        // added here.
        PinnedTabsStore::shared().setEntries({});
        a = folders.dir(QStringLiteral("Projects"));
        b = folders.dir(QStringLiteral("Docs"));
        c = folders.dir(QStringLiteral("Mail"));
        app = std::make_unique<AppState>(platform::fileUrl(a));
        app->addTab(platform::fileUrl(b));
        app->selectTab(app->tabs().first()->id());
        // Comes last, so beepCount() counts from the start of the test body. The pinned tabs check
        // expects exactly one beep.
        platform::resetBeepCount();
    }
    // The alert service and the pinned tabs are shared between tests, so the canned answer, the
    // recorded alerts and the pins must be cleared here or they would show up in the next test.
    void TearDown() override
    {
        platform::AlertService::shared().setTestAnswerer({});
        platform::AlertService::shared().clearShown();
        app.reset();
        PinnedTabsStore::shared().setEntries({});
        // Objects queued with deleteLater() are normally destroyed by a running event loop.
        // Sending their events by hand makes them go now, while the base class's store is still in
        // place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WorkspacesStore::TearDown();
    }
    /// A sheet of its own that counts its closes and what it created.
    std::unique_ptr<WorkspaceEditorSheet> sheet(const Request &request, bool callbacks = true)
    {
        // The callbacks capture the fixture, and the sheet gets a bare pointer to the window
        // state, so a sheet must be gone before TearDown() resets `app`. Keeping the returned
        // pointer as a local of the test body ensures that. With `callbacks` false the sheet has
        // no handlers and has to close through the window itself.
        auto made = callbacks ? std::make_unique<WorkspaceEditorSheet>(
                                    request, app.get(), [this](const Workspace &w) { created << w; }, [this] { ++closes; })
                              : std::make_unique<WorkspaceEditorSheet>(request, app.get());
        return made;
    }
    // A request without a workspace means a new one. `fromFolders` picks the start: true opens the
    // sheet on Source::folders with its two steps, false on the window as it is now.
    static Request fresh(bool fromFolders = false) { return Request{QUuid::createUuid(), std::nullopt, fromFolders}; }
    static Request editing(const Workspace &w) { return Request{QUuid::createUuid(), w, false}; }
    // Looks the section up afresh on the page the sheet has now, since moving between steps can
    // change what is there. The result is null when that page has no name section, so check it
    // where the step is in doubt.
    static WorkspaceNameSection *nameSection(const WorkspaceEditorSheet &editor)
    {
        return editor.page()->findChild<WorkspaceNameSection *>();
    }
    // A small valid record: the base's plain record plus a name, one tab on Projects and a single
    // pane. The address goes through savedLocationString(), the same form the assertions compare
    // with.
    Workspace saved(const QString &id, const QString &name)
    {
        Workspace w = plain(id);
        w.name = name;
        w.urls = {savedLocationString(platform::fileUrl(a))};
        w.paneLayout = QStringLiteral("single");
        return w;
    }
};

// Each row puts a name and folders into the draft, runs the primary action once and compares the
// outcome. Together the rows fix the order of the demands: folders are asked for on the first step
// of the folder flow, the name only where the sheet would commit.
TEST_F(WorkspaceEditorTest, ThePrimaryActionMarksWhatIsMissingMovesOnOrCommits)
{
    const QUrl urlA = platform::fileUrl(a), urlB = platform::fileUrl(b);
    // The fields down to `tabs` are input, the rest is the expected outcome. `step` is the step on
    // which the tested action is pressed. `status` and `red` are compared only when the sheet
    // stays open, so rows that close leave them blank.
    struct Case {
        const char *name;
        bool edit;
        Source source;
        int step;
        QString typed;
        QList<QUrl> tabs;
        // Afterwards:
        bool tried, touched;
        int stepAfter;
        bool stored, closed;
        QString status;
        bool red;
    };
    const QString noName = QStringLiteral("Enter a name to continue.");
    // Blanks count as no name. `tried` and `touched` part ways in the row without a folder: the
    // attempt is remembered, but the name is not marked, as it is not what is missing. An
    // unchanged edit sets neither and merely reports "No changes".
    const Case cases[] = {
        {"window, no name", false, Source::window, 0, "", {urlA, urlB}, true, true, 0, false, false, noName, true},
        {"window, blanks", false, Source::window, 0, "   ", {urlA, urlB}, true, true, 0, false, false, noName, true},
        {"window, named", false, Source::window, 0, "Work", {urlA, urlB}, false, false, 0, true, true, "", false},
        {"folders, first step, no folder", false, Source::folders, 0, "Work", {}, true, false, 0, false, false,
         "Add at least one folder.", true},
        {"folders, first step, no name yet", false, Source::folders, 0, "", {urlA, urlB}, false, false, 1, false, false,
         "Step 2 of 2", false},
        {"folders, first step, named", false, Source::folders, 0, "Work", {urlA}, false, false, 1, false, false, "Step 2 of 2",
         false},
        {"folders, last step, blanks", false, Source::folders, 1, "  ", {urlA}, true, true, 1, false, false, noName, true},
        {"folders, last step, named", false, Source::folders, 1, "Work", {urlA, urlB}, false, false, 1, true, true, "", false},
        {"edit, unchanged", true, Source::window, 0, "Saved", {urlA}, false, false, 0, false, false, "No changes", false},
        {"edit, name emptied", true, Source::window, 0, "", {urlA}, true, true, 0, false, false, noName, true},
        {"edit, renamed", true, Source::window, 0, "Work", {urlA}, false, false, 0, true, true, "", false},
    };
    // Inside the loop `c` is the table row and hides the fixture's path of the same name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from one saved workspace, so the edit rows have a record to open and
        // nothing stored by an earlier row affects the counts.
        WorkspacesService::shared().setWorkspaces({saved("S", "Saved")});
        const Request request = c.edit ? editing(*WorkspacesService::shared().workspace("S")) : fresh(c.source == Source::folders);
        auto editor = sheet(request);
        editor->show();
        // Keyboard focus belongs to the active window. Without this the hasFocus() check further
        // down could fail even though the sheet had focused the right field.
        QApplication::setActiveWindow(editor.get());
        // The draft is read, altered and handed back whole, so whatever the row does not name
        // keeps the value the sheet gave it.
        WorkspaceDraft draft = editor->draft();
        draft.name = c.typed;
        draft.tabs = c.tabs;
        editor->setDraft(draft);
        // Rows for the last step get there the way a person would. Moving on can fill an empty
        // name with the suggestion, so the row's own name is put in a second time; otherwise the
        // test would not be sure to press the button with "  " in the field.
        if (c.step == 1) {
            editor->primaryAction(); // to the last step, with a folder chosen
            ASSERT_EQ(editor->step(), 1);
            draft = editor->draft();
            draft.name = c.typed;
            editor->setDraft(draft);
        }
        // Taken only now, after the way to the last step, so the differences below come from the
        // one action under test.
        const int before = int(WorkspacesService::shared().workspaces().size());
        const int savesBefore = WorkspacesService::shared().savesForTesting();
        closes = 0;
        editor->primaryAction();
        EXPECT_EQ(editor->triedToContinue(), c.tried);
        EXPECT_EQ(editor->nameTouched(), c.touched);
        EXPECT_EQ(editor->step(), c.stepAfter);
        // Compared as "did the number of saves change", because how many writes a commit takes is
        // not what this test is about.
        EXPECT_EQ(WorkspacesService::shared().savesForTesting() != savesBefore, c.stored);
        EXPECT_EQ(closes, c.closed ? 1 : 0);
        // A new workspace adds a record: with one saved at the start, "window, named" ends with
        // two. An edit rewrites its record in place, so its result shows in the save counter
        // instead.
        if (!c.edit) {
            EXPECT_EQ(int(WorkspacesService::shared().workspaces().size()), before + (c.stored ? 1 : 0));
        }
        if (!c.closed) {
            EXPECT_EQ(editor->footerStatus(), c.status);
            EXPECT_EQ(editor->statusLabel()->text(), c.status);
            EXPECT_EQ(editor->statusLabel()->color(), c.red ? ControlColors::error() : ControlColors::secondary());
            // The focus is expected in the name field in two situations: the action was refused
            // for want of a name, or a new workspace is on its last step. After "No changes" or a
            // missing folder no focus is demanded.
            if (c.touched || (c.stepAfter == 1 && !c.edit)) {
                ASSERT_TRUE(nameSection(*editor));
                EXPECT_TRUE(nameSection(*editor)->nameField()->hasFocus()) << "the name field takes the focus";
            }
        }
        // The string_view makes this compare the text. Comparing the two char pointers directly
        // would compare addresses.
        if (std::string_view(c.name) == "folders, first step, no name yet") {
            EXPECT_EQ(editor->draft().name, "Projects") << "the suggestion fills the empty name";
            EXPECT_TRUE(editor->nameSuggested());
        }
        if (std::string_view(c.name) == "folders, first step, named") {
            EXPECT_EQ(editor->draft().name, "Work") << "a typed name stays";
        }
    }
}

// Each row acts on the real name field, then checks two things that can differ: the issue the
// draft reports and the note the sheet shows for it.
TEST_F(WorkspaceEditorTest, TheNoteSaysWhatIsWrongWithTheName)
{
    // The same visible word in two encodings, once with a single accented letter and once with a
    // plain e followed by a combining accent. The names must be found equal even though the
    // strings differ code unit by code unit.
    const QString cafe = QString::fromUtf8("Caf\xC3\xA9"), cafeDecomposed = QStringLiteral("Cafe\u0301");
    WorkspacesService::shared().setWorkspaces(
        {saved("C", "Client"), saved("F", cafe), saved("W", "Work"), saved("L", QString(40, QLatin1Char('l'))), saved("B", "")});
    const QString taken = QStringLiteral("Another workspace is called “%1”. Both are kept; Wrenfold shows each one’s home folder to tell them apart.");
    const QString longNote = QStringLiteral("Long names are shortened in the tab bar. The full name shows on hover.");
    const QString suggested = QStringLiteral("Suggested from the home folder. Type to change it.");
    const QString empty = QStringLiteral("Enter a name for the workspace.");
    using Kind = WorkspaceDraft::NameIssue::Kind;
    // `editingID` opens that saved workspace, and is also passed to nameIssue() so that a record
    // is not reported as clashing with itself. Without it the row gets a new sheet with an emptied
    // name.
    struct Case {
        const char *name;
        std::optional<QString> editingID;
        std::function<void(WorkspaceEditorSheet &, QLineEdit *)> act;
        std::optional<Kind> issue;
        QString note;
    };
    // Names are compared without outer blanks and without regard to case, and the note quotes what
    // was typed: "  client " clashes with "Client" and is shown as "client". 32 characters pass
    // and 33 are too long, but forty letters that match a saved name report the clash, so being
    // taken wins over length. An empty name that nobody has touched is already an issue, yet shows
    // no note.
    const Case cases[] = {
        {"a saved name with blanks around, in other letters", std::nullopt,
         [](auto &, QLineEdit *field) { QTest::keyClicks(field, QStringLiteral("  client ")); }, Kind::taken,
         taken.arg("client")},
        {"the same accented name spelt another way", std::nullopt,
         [&](auto &, QLineEdit *field) { field->insert(cafeDecomposed); }, Kind::taken, taken.arg(cafeDecomposed)},
        {"full-width letters are another name", std::nullopt,
         [](auto &, QLineEdit *field) { field->insert(QStringLiteral("Ｗork")); }, std::nullopt, ""},
        {"32 characters", std::nullopt, [](auto &, QLineEdit *field) { QTest::keyClicks(field, QString(32, 'x')); }, std::nullopt, ""},
        {"33 characters", std::nullopt, [](auto &, QLineEdit *field) { QTest::keyClicks(field, QString(33, 'x')); }, Kind::tooLong,
         longNote},
        {"a long name that is taken", std::nullopt,
         [](auto &, QLineEdit *field) { QTest::keyClicks(field, QString(40, 'L')); }, Kind::taken, taken.arg(QString(40, 'L'))},
        {"editing Client itself", QStringLiteral("C"),
         [](auto &, QLineEdit *field) {
             // End first drops any selection; otherwise the typed character could replace the
             // whole name. The "!" and the Backspace then cancel out, leaving "Client" in a field
             // that has been typed in.
             QTest::keyClick(field, Qt::Key_End);
             QTest::keyClick(field, '!');
             QTest::keyClick(field, Qt::Key_Backspace);
         },
         std::nullopt, ""},
        {"a fresh empty field", QStringLiteral("B"), [](auto &, QLineEdit *) {}, Kind::empty, ""},
        {"emptied by the person", std::nullopt,
         [](auto &, QLineEdit *field) { QTest::keyClick(field, 'x'), QTest::keyClick(field, Qt::Key_Backspace); }, Kind::empty, empty},
        {"emptied, then tried", std::nullopt, [](WorkspaceEditorSheet &editor, QLineEdit *) { editor.primaryAction(); }, Kind::empty,
         empty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Request request = c.editingID ? editing(*WorkspacesService::shared().workspace(*c.editingID)) : fresh();
        auto editor = sheet(request);
        editor->show();
        QApplication::setActiveWindow(editor.get());
        QLineEdit *field = nameSection(*editor)->nameField();
        // A new sheet starts with the suggested "Projects". Draft and field are both emptied so
        // the row's typing stands alone; "  client " typed behind the suggestion would match no
        // saved name.
        if (!c.editingID) {
            WorkspaceDraft draft = editor->draft();
            draft.name.clear();
            editor->setDraft(draft);
            field->clear();
        }
        c.act(*editor, field);
        const std::optional<WorkspaceDraft::NameIssue> issue =
            editor->draft().nameIssue(WorkspacesService::shared().workspaces(), c.editingID);
        // Reduced to the kind, with "no issue" kept as an empty optional, so one comparison covers
        // both outcomes.
        EXPECT_EQ(issue ? std::optional(issue->kind) : std::nullopt, c.issue);
        EXPECT_EQ(nameSection(*editor)->noteText(), c.note);
        // Only the note about an empty name is checked for the error look here. The notes for a
        // taken or a long name are compared by text alone.
        if (c.note == empty) {
            EXPECT_EQ(nameSection(*editor)->noteColor(), ControlColors::error());
            EXPECT_EQ(nameSection(*editor)->noteSymbol(), "exclamationmark.circle.fill");
        }
    }

    // A suggested name shows its note until the first keystroke.
    auto editor = sheet(fresh());
    editor->show();
    QApplication::setActiveWindow(editor.get());
    EXPECT_EQ(editor->draft().name, "Projects");
    EXPECT_EQ(nameSection(*editor)->noteText(), suggested);
    EXPECT_EQ(nameSection(*editor)->noteColor(), ControlColors::secondary());
    // End keeps the suggestion and puts the letter behind it, giving "Projectss". One keystroke is
    // enough to make the name the person's own: the note goes and nameSuggested() turns false.
    QTest::keyClick(nameSection(*editor)->nameField(), Qt::Key_End);
    QTest::keyClick(nameSection(*editor)->nameField(), 's');
    EXPECT_TRUE(nameSection(*editor)->noteText().isEmpty());
    EXPECT_FALSE(editor->nameSuggested());
}

// The limit counts characters as a reader sees them, not code units, and a cut must not fall
// inside a joined emoji.
TEST_F(WorkspaceEditorTest, TheNameFieldKeepsEightyCharactersWhole)
{
    // One character on screen, made of several joined code points, so a QString needs more than
    // one code unit for it.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    auto editor = sheet(fresh());
    editor->show();
    QLineEdit *field = nameSection(*editor)->nameField();
    EXPECT_EQ(field->objectName(), "workspace.name");
    EXPECT_EQ(field->placeholderText(), "e.g. Client hand-off");
    // With everything selected, insert() replaces the suggested name instead of adding to it. The
    // 120 letters are cut to 80 in the field as well as in the draft, so the two stay in step.
    field->selectAll();
    field->insert(QString(120, QLatin1Char('p'))); // a paste
    EXPECT_EQ(editor->draft().name, QString(80, QLatin1Char('p')));
    EXPECT_EQ(field->text(), QString(80, QLatin1Char('p')));
    field->selectAll();
    // 79 letters and the emoji make exactly 80 characters, although the string's size() is above
    // 80. A limit on code units would cut the emoji apart; here it stays whole and just "tail" is
    // dropped.
    field->insert(QString(79, QLatin1Char('q')) + family + QStringLiteral("tail"));
    EXPECT_EQ(editor->draft().name, QString(79, QLatin1Char('q')) + family) << "the family stays whole";
    EXPECT_TRUE(editor->nameTouched());
}

// Gives the window a view, a sort order and a second pane that differ from the draft, so the
// stored record shows which of the two each value was taken from.
TEST_F(WorkspaceEditorTest, SavingTheWindowStoresItAsTheWindowsWorkspace)
{
    app->activeTab()->setViewMode(ViewMode::list);
    app->activeTab()->setSortKey(SortKey::size);
    app->activeTab()->setSortAscending(false);
    app->activeTab()->setSecondarySortKey(SortKey::kind);
    app->setPaneLayout(PaneLayout::row2, {platform::fileUrl(c)});
    for (const bool keepView : {false, true}) {
        SCOPED_TRACE(keepView ? "view kept" : "no view");
        // Each pass needs a window that belongs to no workspace and an empty store. Otherwise the
        // id from the first pass could satisfy the ownership checks of the second, and `.[0]`
        // could be the older record.
        app->setActiveWorkspaceID(std::nullopt);
        WorkspacesService::shared().setWorkspaces({});
        auto editor = sheet(fresh());
        WorkspaceDraft draft = editor->draft();
        draft.name = QStringLiteral(" Client ");
        draft.keepsView = keepView;
        draft.viewMode = ViewMode::gallery; // the window's view is stored, not the draft's
        editor->setDraft(draft);
        editor->primaryAction();
        ASSERT_EQ(created.size(), 1);
        // Takes the entry out of the list, so the size check in the next pass starts from zero
        // again.
        const QString id = created.takeFirst().id;
        EXPECT_EQ(closes, 1);
        closes = 0;
        // The draft's name was " Client ", so this also shows that outer blanks are cut before
        // storing.
        EXPECT_EQ(jq(".[0].name"), "\"Client\"");
        EXPECT_EQ(jq(".[0].urls"), QByteArray("[\"") + savedLocationString(platform::fileUrl(a)).toUtf8() + "\",\""
                                       + savedLocationString(platform::fileUrl(b)).toUtf8() + "\"]");
        // Holds just the extra pane. The two tabs are in `urls`, and with the row2 layout the
        // second pane is the one folder passed to setPaneLayout().
        EXPECT_EQ(jq(".[0].paneURLs"), QByteArray("[\"") + savedLocationString(platform::fileUrl(c)).toUtf8() + "\"]");
        EXPECT_EQ(jq(".[0].paneLayout"), "\"row.2\"");
        EXPECT_EQ(jq(".[0] | [has(\"lastUsed\"), has(\"savedAt\"), has(\"favorites\")]"), "[true,true,true]");
        if (keepView) {
            EXPECT_EQ(jq(".[0] | [.viewMode, .sortKey, .sortAscending, .secondarySortKey]"), R"(["list","size",false,"kind"])");
        } else {
            // Without a kept view the keys must be absent altogether. Testing with has() tells
            // that apart from a key stored as null.
            EXPECT_EQ(jq(".[0] | [has(\"viewMode\"), has(\"sortKey\"), has(\"sortAscending\"), has(\"secondarySortKey\")]"),
                      "[false,false,false,false]");
        }
        // Saving the window ties it to the new record in two places, the stored layout owner and
        // the active id in memory. Both must name the same workspace.
        EXPECT_EQ(m_store->stringValue(QString::fromLatin1(AppState::kLayoutOwnerKey)), id);
        EXPECT_EQ(app->activeWorkspaceID(), id);
        EXPECT_FALSE(app->workspaceToast()) << "no toast for the window's own workspace";
    }

    // A window of pinned tabs only: a beep, nothing stored, the sheet stays.
    app->setActiveWorkspaceID(std::nullopt);
    WorkspacesService::shared().setWorkspaces({});
    for (BrowserState *tab : app->tabs())
        app->pinTab(tab->id());
    auto editor = sheet(fresh());
    WorkspaceDraft draft = editor->draft();
    draft.name = QStringLiteral("Pins");
    editor->setDraft(draft);
    editor->primaryAction();
    // Counted since SetUp(), so it also shows that the two successful saves above made no sound.
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(WorkspacesService::shared().workspaces().isEmpty());
    EXPECT_EQ(closes, 0);
}

// Runs the folder flow once with handlers and once without. With them the caller is told through
// `created`; without them the sheet clears the window's own request and leaves a toast.
TEST_F(WorkspaceEditorTest, AWorkspaceFromFoldersIsAddedAtTheEndAndToldOf)
{
    WorkspacesService::shared().setWorkspaces({saved("S", "Saved")});
    for (const bool callbacks : {true, false}) {
        SCOPED_TRACE(callbacks ? "with a handler" : "in the window");
        app->setWorkspaceToast(std::nullopt);
        created.clear();
        // The request is set on the window and read back from it, since the pass without handlers
        // checks that closing the sheet removes it there.
        app->setWorkspaceSheet(fresh(true));
        auto editor = sheet(*app->workspaceSheet(), callbacks);
        EXPECT_EQ(editor->source(), Source::folders);
        EXPECT_EQ(editor->primaryTitle(), "Continue");
        // The name is left empty. Continue fills it from the first chosen folder, which is how
        // "Docs" reaches both the summary and the stored record.
        WorkspaceDraft draft = editor->draft();
        draft.tabs = {platform::fileUrl(b), platform::fileUrl(c)};
        editor->setDraft(draft);
        editor->primaryAction();
        EXPECT_EQ(editor->primaryTitle(), "Create Workspace");
        ASSERT_TRUE(editor->page()->findChild<WorkspaceSummarySection *>());
        EXPECT_EQ(editor->page()->findChild<WorkspaceSummarySection *>()->lines(),
                  (QStringList{"Docs", "2 tabs · Single Pane · Home: Docs", "Keeps each folder’s view · Stays as saved"}));
        editor->primaryAction();
        EXPECT_EQ(jq("[.[].name]"), R"(["Saved","Docs"])");
        // The record has a saving date but no date of use, because creating it from folders does
        // not open it. A saved window, by contrast, has both from the start.
        EXPECT_EQ(jq(".[1] | [has(\"savedAt\"), has(\"lastUsed\")]"), "[true,false]");
        if (callbacks) {
            ASSERT_EQ(created.size(), 1);
            EXPECT_FALSE(app->workspaceToast());
        } else {
            EXPECT_FALSE(app->workspaceSheet()) << "closed through the window's request";
            ASSERT_TRUE(app->workspaceToast());
            EXPECT_EQ(app->workspaceToast()->kind.which, AppState::WorkspaceToast::Kind::Case::created);
            EXPECT_EQ(app->workspaceToast()->kind.name, "Docs");
        }
        EXPECT_EQ(app->activeWorkspaceID(), std::nullopt) << "the window is not changed";
        // Drops the record just made, so the second pass again starts with "Saved" alone and its
        // new record is again at index 1.
        WorkspacesService::shared().remove(WorkspacesService::shared().workspaces().last().id);
    }
}

// The sheet may stay open while the record changes underneath. A commit must put the draft's
// fields into the current record and not write back the one it was opened with.
TEST_F(WorkspaceEditorTest, AnEditWritesIntoTheRecordAsItIsNow)
{
    Workspace w = saved("E", "Edited");
    w.savedAt = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
    w.favorites = QStringList{"fav"};
    WorkspacesService::shared().setWorkspaces({saved("A", "First"), w, saved("Z", "Last")});

    // Only the colour: same place, same id, the date and the sidebar fields kept.
    {
        auto editor = sheet(editing(w));
        EXPECT_EQ(editor->primaryTitle(), "Save Changes");
        EXPECT_FALSE(editor->primaryButton()->isEnabled()) << "nothing changed yet";
        WorkspaceDraft draft = editor->draft();
        draft.color = WorkspaceColor::purple;
        editor->setDraft(draft);
        EXPECT_TRUE(editor->primaryButton()->isEnabled());
        EXPECT_EQ(editor->footerStatus(), "Unsaved changes");
        // Meanwhile a server is hidden in it and it is opened elsewhere.
        WorkspacesService::shared().hideServer("srv", "E");
        WorkspacesService::shared().markUsed("E");
        editor->primaryAction();
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(jq("[.[].id]"), R"(["A","E","Z"])");
        // The stored date is the Unix time less 978'307'200, here 621'692'800. Finding it
        // unchanged shows that an edit does not count as a new save of the workspace.
        EXPECT_EQ(jq(".[1] | [.color, .savedAt, .favorites, .hiddenServers]"),
                  QByteArray("[\"purple\",") + QByteArray::number(1'600'000'000 - 978'307'200) + R"(,["fav"],["srv"]])");
        EXPECT_EQ(jq(".[1] | has(\"lastUsed\")"), "true") << "what changed it meanwhile stays";
    }
    // Deleted while the sheet was open: the sheet closes and nothing is stored.
    {
        closes = 0;
        auto editor = sheet(editing(*WorkspacesService::shared().workspace("Z")));
        WorkspaceDraft draft = editor->draft();
        draft.name = QStringLiteral("Renamed");
        editor->setDraft(draft);
        WorkspacesService::shared().remove("Z");
        // Read after the removal, so that the removal's own write is not taken for one made by the
        // sheet. The commit finds no record "Z", closes and must not bring it back.
        const int saves = WorkspacesService::shared().savesForTesting();
        editor->primaryAction();
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(WorkspacesService::shared().savesForTesting(), saves);
        EXPECT_EQ(jq("[.[].id]"), R"(["A","E"])");
    }
}

TEST_F(WorkspaceEditorTest, AnEditOfTheWindowsOwnSavingWorkspaceShowsThereAtOnce)
{
    // A static setting that applies beyond this one window, so it is put back with std::nullopt
    // before the test goes on.
    AppState::setWorkspaceSyncDelayForTesting(std::chrono::milliseconds(20));
    Workspace w = saved("O", "Own");
    w.autoSync = true;
    WorkspacesService::shared().setWorkspaces({w});
    // Makes the record the window's active workspace. Together with autoSync this is the case in
    // which an edit has to reach the open tabs as well as the store.
    app->applyWorkspace(w);
    auto editor = sheet(editing(*WorkspacesService::shared().workspace("O")));
    EXPECT_EQ(editor->subtitle(), "It’s open in this window and saves itself. Saved changes show here at once.");
    WorkspaceDraft draft = editor->draft();
    draft.tabs = {platform::fileUrl(b), platform::fileUrl(c)};
    editor->setDraft(draft);
    editor->primaryAction();
    EXPECT_EQ(app->sessionTabs().first, (QStringList{savedLocationString(platform::fileUrl(b)), savedLocationString(platform::fileUrl(c))}));
    // A sync writes the window's tabs into the record. Had the edit changed just the store, this
    // step would overwrite Docs and Mail with the old Projects tab; as the window already shows
    // the new tabs, the record stays as edited.
    app->syncActiveWorkspace(*app->activeWorkspace());
    EXPECT_EQ(WorkspacesService::shared().workspace("O")->urls,
              (QStringList{savedLocationString(platform::fileUrl(b)), savedLocationString(platform::fileUrl(c))}));
    AppState::setWorkspaceSyncDelayForTesting(std::nullopt);

    // The other subtitles.
    Workspace manual = saved("M", "Manual");
    WorkspacesService::shared().setWorkspaces({manual, saved("N", "Other")});
    // The subtitle goes by the active id, so setting it is enough here and the workspace need not
    // be applied. "M" is then open but does not save itself, while "N" is not open at all.
    app->setActiveWorkspaceID(QStringLiteral("M"));
    EXPECT_EQ(sheet(editing(manual))->subtitle(), "It’s open in this window. Saved changes apply the next time you open it.");
    EXPECT_EQ(sheet(editing(*WorkspacesService::shared().workspace("N")))->subtitle(),
              "Changes are kept only when you click Save Changes.");
    EXPECT_EQ(sheet(fresh())->subtitle(), "Save how this window is set up now, so you can come back to it later.");
    EXPECT_EQ(sheet(fresh(true))->subtitle(), "A workspace remembers a set of folders and how they’re arranged.");
}

TEST_F(WorkspaceEditorTest, StartCardsAndCancelling)
{
    // The other card drops what was entered; the chosen one changes nothing.
    auto editor = sheet(fresh());
    // The sheet has not been shown yet, so isVisible() would be false for everything in it.
    // isVisibleTo() asks whether the widget would show once the sheet does.
    EXPECT_TRUE(editor->startChoice()->isVisibleTo(editor.get()));
    ASSERT_EQ(editor->startChoice()->choices().size(), 2);
    EXPECT_EQ(editor->startChoice()->choices().first()->accessibleName(), "Save this window");
    WorkspaceDraft draft = editor->draft();
    draft.name = QStringLiteral("Typed");
    draft.color = WorkspaceColor::red;
    draft.symbol = WorkspaceSymbol::book;
    editor->setDraft(draft);
    // Choosing the source that is already chosen must leave the draft alone, or a second click on
    // the same card would wipe the typed name.
    editor->setSource(Source::window);
    EXPECT_EQ(editor->draft().name, "Typed");
    // Changing the source starts a new draft: name, colour, symbol and tabs return to their
    // defaults and the captured window is dropped. Going back below captures the window again and
    // does not restore "Typed".
    editor->startChoice()->choices().at(1)->click();
    EXPECT_EQ(editor->source(), Source::folders);
    EXPECT_EQ(editor->draft().name, "");
    EXPECT_EQ(editor->draft().color, WorkspaceColor::blue);
    EXPECT_EQ(editor->draft().symbol, WorkspaceSymbol::stack);
    EXPECT_TRUE(editor->draft().tabs.isEmpty());
    EXPECT_FALSE(editor->captured());
    EXPECT_EQ(editor->stepStates(), (QList<int>{0, 1}));
    EXPECT_TRUE(editor->stepIndicator()->isVisibleTo(editor.get()));
    editor->startChoice()->choices().at(0)->click();
    EXPECT_EQ(editor->draft().name, "Projects") << "a fresh capture";
    EXPECT_TRUE(editor->captured());
    EXPECT_FALSE(editor->stepIndicator()->isVisibleTo(editor.get()));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(editor->startChoice()->choices().at(0))->state().checked);
    EXPECT_EQ(static_cast<QWidget *>(editor->startChoice()->choices().at(0))->findChildren<QLabel *>().last()->text(),
              "Keeps its 2 tabs, panes and view as they are now.");

    // Escape on a new workspace closes at once.
    closes = 0;
    editor->show();
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());

    // An edit: unchanged closes at once, changed asks.
    WorkspacesService::shared().setWorkspaces({saved("S", "Saved")});
    platform::AlertService &alerts = platform::AlertService::shared();
    // -1 stands for an unchanged edit, where no question may appear. 0 and 1 are the index of the
    // pressed button: Keep Editing or Discard Changes.
    for (const int answer : {-1, 0, 1}) {
        SCOPED_TRACE(answer);
        closes = 0;
        alerts.clearShown();
        auto edit = sheet(editing(*WorkspacesService::shared().workspace("S")));
        edit->show();
        if (answer >= 0) {
            WorkspaceDraft changed = edit->draft();
            changed.color = WorkspaceColor::green;
            edit->setDraft(changed);
            alerts.setTestAnswerer([answer](const platform::Alert &) { return answer; });
        }
        // reject() returns before the answer has been handled, so the first look at `closes` finds
        // 0 whichever button was chosen.
        edit->reject(); // the window manager's close, as Escape
        if (answer < 0) {
            EXPECT_EQ(closes, 1);
            EXPECT_TRUE(alerts.shownAlerts().isEmpty());
            continue;
        }
        ASSERT_EQ(alerts.shownAlerts().size(), 1);
        const platform::Alert alert = alerts.shownAlerts().first();
        EXPECT_EQ(alert.title, "Discard changes to “Saved”?");
        EXPECT_EQ(alert.message, "Your edits haven’t been saved. The workspace stays as it was.");
        EXPECT_EQ(alert.buttons, (QStringList{"Keep Editing", "Discard Changes"}));
        EXPECT_EQ(alert.cancelButton, 0);
        EXPECT_EQ(closes, 0) << "the sheet stays while asking";
        // discardAlert() falling back to 0 marks the end of the question. Only then is it settled
        // whether the sheet closed, so checking earlier would miss the close after "Discard
        // Changes".
        ASSERT_TRUE(waitUntil([&] { return edit->discardAlert() == 0; }));
        EXPECT_EQ(closes, answer == 1 ? 1 : 0);
        EXPECT_EQ(WorkspacesService::shared().workspace("S")->color, WorkspaceColor::blue) << "nothing saved";
    }
}

// Return can act twice, once in the line edit and once through the dialog's default button. The
// test starts from an empty store and accepts exactly one record and one callback.
TEST_F(WorkspaceEditorTest, ReturnInTheNameFieldCommitsOnce)
{
    WorkspacesService::shared().setWorkspaces({});
    auto editor = sheet(fresh());
    editor->show();
    QApplication::setActiveWindow(editor.get());
    QLineEdit *field = nameSection(*editor)->nameField();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(WorkspacesService::shared().workspaces().size(), 1);
    EXPECT_EQ(created.size(), 1);
}

TEST_F(WorkspaceEditorTest, KeysWalkThePageAndPickTheLook)
{
    auto editor = sheet(fresh());
    editor->show();
    QApplication::setActiveWindow(editor.get());
    WorkspaceNameSection *name = nameSection(*editor);
    auto *options = editor->page()->findChild<WorkspaceOptionsSection *>();
    ASSERT_TRUE(name && options);
    EXPECT_TRUE(name->nameField()->hasFocus());
    QList<QWidget *> visited;
    for (int i = 0; i < 6; ++i) {
        // The key goes to whichever widget has the focus at that moment, as real typing would.
        // Sending all six to the same widget would not walk the page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, (QList<QWidget *>{name->colorRow(), name->symbolRow(), options->keepsViewSwitch(),
                                         options->autoSyncSwitch(), editor->cancelButton(), editor->primaryButton()}))
        << "the view pop-ups are not shown for the window's own view";

    name->colorRow()->setFocus();
    // The new draft starts on blue, and one step right is purple. End and Home reach the two ends
    // of the row, teal and no colour, and a further Right on teal stays put.
    QTest::keyClick(name->colorRow(), Qt::Key_Right);
    EXPECT_EQ(editor->draft().color, WorkspaceColor::purple);
    QTest::keyClick(name->colorRow(), Qt::Key_End);
    EXPECT_EQ(editor->draft().color, WorkspaceColor::teal);
    QTest::keyClick(name->colorRow(), Qt::Key_Right);
    EXPECT_EQ(editor->draft().color, WorkspaceColor::teal) << "no wrapping";
    QTest::keyClick(name->colorRow(), Qt::Key_Home);
    EXPECT_EQ(editor->draft().color, WorkspaceColor::none);
    QAccessibleInterface *none = QAccessible::queryAccessibleInterface(name->colorRow()->choices().first());
    EXPECT_TRUE(none->state().checked);
    EXPECT_EQ(none->text(QAccessible::Name), "No Color");
    EXPECT_EQ(name->symbolRow()->choices().at(1)->toolTip(), "Work");
    QTest::keyClick(name->symbolRow(), Qt::Key_End);
    EXPECT_EQ(editor->draft().symbol, WorkspaceSymbol::book);
    EXPECT_EQ(name->previewTexts(), (QStringList{"Projects", "Projects", "Docs"}));

    // Return with the colour row focused still saves, through the default button.
    name->colorRow()->setFocus();
    // Sent to the colour row itself, so it saves only if the row does not keep Return for itself
    // and the key travels on to the sheet.
    QTest::keyClick(name->colorRow(), Qt::Key_Return);
    EXPECT_EQ(created.size(), 1);
}

// Checks both directions: the switches write into the draft, and the section's texts and pickers
// follow from what the draft holds.
TEST_F(WorkspaceEditorTest, OptionsFollowTheDraft)
{
    auto editor = sheet(fresh(true));
    WorkspaceDraft draft = editor->draft();
    draft.tabs = {platform::fileUrl(b)};
    draft.sortKey = SortKey::sender; // from a mail page
    editor->setDraft(draft);
    // Goes on to the second step first, as the options are looked for on that page. The name is
    // still empty, which does not hold up this step.
    editor->primaryAction();
    auto *options = editor->page()->findChild<WorkspaceOptionsSection *>();
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->viewPickers()->isVisibleTo(editor.get()));
    EXPECT_EQ(options->viewRow()->detailLabel()->text(), "Not saved. Each folder opens with the view it had last time.");
    options->keepsViewSwitch()->click();
    EXPECT_TRUE(editor->draft().keepsView);
    EXPECT_TRUE(options->viewPickers()->isVisibleTo(editor.get()));
    EXPECT_EQ(options->viewRow()->detailLabel()->text(), "Every tab opens in this view.");
    QStringList keys;
    for (int i = 0; i < options->sortPicker()->count(); ++i)
        keys << options->sortPicker()->itemText(i);
    // Seven regular keys, with "From" added because the draft sorts by sender. Without that extra
    // entry the picker could not show the current key, and the person would see a sort order the
    // draft does not have.
    EXPECT_EQ(keys, (QStringList{"Name", "Kind", "Modified", "Date Added", "Date Last Opened", "Size", "Tags", "From"}))
        << "the draft's own key stays on offer";
    EXPECT_EQ(options->sortPicker()->currentText(), "From");
    options->autoSyncSwitch()->click();
    EXPECT_TRUE(editor->draft().autoSync);
    EXPECT_EQ(options->autoSyncRow()->detailLabel()->text(),
              "While the workspace is open, changes to its tabs, panes and view are saved as you work. Turn it off to keep a fixed version.");
    EXPECT_EQ(options->tabsRow()->detailLabel()->text(), "1 tab in Single Pane. Always saved; this is what a workspace is.");
    // The section belonged to the page being left, so `options` is not used after this.
    editor->goBack();
    EXPECT_EQ(editor->step(), 0);
    EXPECT_EQ(editor->footerStatus(), "Step 1 of 2");
}

} // namespace
} // namespace wf::test
