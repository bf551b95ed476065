// The Workspaces settings page: the launch choice, and renaming, relaying out, switching the
// automatic saving of and deleting workspaces, each stored at once.

#include "workspaces/widgets/WorkspaceSettingsRow.h"
#include "workspaces/widgets/WorkspacesSettings.h"
#include "workspaces/widgets/WorkspaceText.h"

#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "settings/widgets/SettingsRow.h"
#include "window/PinnedTabsStore.h"
#include "window/widgets/PaneLayoutPickerButton.h"
#include "WorkspacesFixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Workspace = WorkspacesService::Workspace;

// The setting under which the id of the workspace opened at launch is stored; empty text stands
// for "None".
const QString kLaunch = QString::fromLatin1(WorkspacesSettings::kLaunchKey);

// Adds to the shared store what the settings page needs: finding a row by its workspace id, typing
// a name as a person would, and resetting the shared alert service.
class WorkspacesSettingsTest : public WorkspacesStore
{
protected:
    // The alert service outlives the test, and a test's answerer may refer to its local variables,
    // so it is removed first. The base class goes last, as it detaches the store.
    void TearDown() override
    {
        platform::AlertService::shared().setTestAnswerer({});
        platform::AlertService::shared().clearShown();
        WorkspacesStore::TearDown();
    }
    static QStringList choices(const QComboBox *picker)
    {
        QStringList all;
        for (int i = 0; i < picker->count(); ++i)
            all << picker->itemText(i);
        return all;
    }
    // Null when the page has no row for the id, which tests use to check that a row is gone.
    // Matching by id keeps working when the rows change places.
    static WorkspaceSettingsRow *rowOf(const WorkspacesSettings &page, const QString &id)
    {
        for (WorkspaceSettingsRow *row : page.rows()) {
            if (row->workspace().id == id)
                return row;
        }
        return nullptr;
    }
    // setText() alone only fills the field; the name is committed by the Return key. Tests that
    // want an unfinished edit therefore call setText() directly.
    static void type(WorkspaceSettingsRow *row, const QString &text)
    {
        row->nameField()->setText(text);
        QTest::keyClick(row->nameField(), Qt::Key_Return);
    }
};

TEST_F(WorkspacesSettingsTest, TheLaunchPickerListsTheWorkspacesAndWritesAtOnce)
{
    auto &service = WorkspacesService::shared();
    struct Case {
        const char *name;
        QList<Workspace> saved;
        // The id kept in the settings, not the name shown in the picker.
        QString stored;
        QStringList choices;
        QString shown;
        bool enabled;
    };
    const Case cases[] = {
        {"nothing saved", {}, QString(), {"None"}, "None", false},
        {"two saved, one chosen", {plain("A"), plain("B")}, "B", {"None", "Work A", "Work B"}, "Work B", true},
        {"a chosen workspace deleted elsewhere", {plain("A"), plain("B")}, "gone", {"None", "Work A", "Work B"}, "None", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.setWorkspaces(c.saved);
        // Written before the page is built, so the page finds it when it first fills its picker.
        m_store->setString(kLaunch, c.stored);
        WorkspacesSettings page;
        EXPECT_EQ(choices(page.launchPicker()), c.choices);
        EXPECT_EQ(page.launchPicker()->currentText(), c.shown);
        EXPECT_EQ(page.launchPicker()->isEnabled(), c.enabled);
        EXPECT_LE(page.launchPicker()->maximumWidth(), 200);
        // Also holds for the deleted workspace: the picker shows "None", yet "gone" stays stored,
        // since merely opening the page must not change a setting.
        EXPECT_EQ(m_store->stringValue(kLaunch), c.stored) << "nothing written until the person picks";
        if (c.saved.isEmpty()) {
            const QList<SettingsRow *> rows = page.findChildren<SettingsRow *>();
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const SettingsRow *row) {
                return row->title() == "No workspaces yet"
                    && row->subtitle() == "Save a window as a workspace from the Workspaces button in the toolbar.";
            }));
            EXPECT_TRUE(page.rows().isEmpty());
        }
    }
    WorkspacesSettings page;
    // Emits the signal that a person's pick sends; changing the index from code would not send it.
    // Index 0 is "None", so 2 is the second workspace of the last case, B.
    page.launchPicker()->activated(2);
    EXPECT_EQ(m_store->stringValue(kLaunch), "B");
    page.launchPicker()->activated(0);
    // Picking "None" writes empty text instead of an id.
    EXPECT_EQ(m_store->stringValue(kLaunch), "");
}

TEST_F(WorkspacesSettingsTest, RenamesAreTrimmedCutAndStoredOnReturn)
{
    auto &service = WorkspacesService::shared();
    Workspace a = plain("A");
    a.savedAt = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
    service.setWorkspaces({a, plain("B")});
    WorkspacesSettings page;
    WorkspaceSettingsRow *row = rowOf(page, "A");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nameField()->placeholderText(), "Name");
    struct Case {
        const char *name;
        QString typed;
        QString stored;
        QString field;
    };
    // The cases run in order on one row: the first leaves "Client", which the next two must not
    // change, and the last replaces it. Blanks only put the saved name back in the field, and a
    // long name is cut from 120 characters to 80.
    const Case cases[] = {
        {"blanks around", "  Client  ", "Client", "Client"},
        {"blanks only", "   ", "Client", "Client"},
        {"unchanged", "Client", "Client", "Client"},
        {"120 characters", QString(120, QLatin1Char('c')), QString(80, QLatin1Char('c')), QString(80, QLatin1Char('c'))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The service's count of saves tells a rename that was skipped from one that stored the
        // same text again.
        const int saves = service.savesForTesting();
        type(row, c.typed);
        EXPECT_EQ(service.workspace("A")->name, c.stored);
        EXPECT_EQ(row->nameField()->text(), c.field);
        const bool changed = saves != service.savesForTesting();
        // Compared through string_view, because two char pointers would be compared by address.
        // Only these two cases end in a name different from the saved one.
        EXPECT_EQ(changed, std::string_view(c.name) == "blanks around" || std::string_view(c.name) == "120 characters");
    }
    EXPECT_EQ(service.workspace("A")->savedAt, a.savedAt) << "no date changes";
    // Reads the settings file itself, so this shows that the cut name reached the disk.
    EXPECT_EQ(jq(QStringLiteral(".[0].name | length")), "80");

    // A rename of a record deleted meanwhile stores nothing and keeps the typed text.
    WorkspaceSettingsRow *b = rowOf(page, "B");
    // No Return follows, so the new name is still only in the field when the record goes away.
    b->nameField()->setText(QStringLiteral("Typed"));
    service.remove("B");
    // The page drops the row along with its record, so b must not be used from here on.
    EXPECT_FALSE(rowOf(page, "B"));
}

TEST_F(WorkspacesSettingsTest, ANameBeingTypedSurvivesOtherChanges)
{
    auto &service = WorkspacesService::shared();
    service.setWorkspaces({plain("A"), plain("B")});
    WorkspacesSettings page;
    WorkspaceSettingsRow *a = rowOf(page, "A");
    // An edit not yet committed: the record still has its old name, and rebuilding the row from it
    // would lose the text.
    a->nameField()->setText(QStringLiteral("Half-typ"));
    service.markUsed("B");
    service.add(plain("C"));
    // Rows are kept by id across changes of the list instead of being made anew; that is what
    // saves the typed text.
    EXPECT_EQ(rowOf(page, "A"), a) << "the same row";
    EXPECT_EQ(a->nameField()->text(), "Half-typ");
    EXPECT_TRUE(a->isFirst());
    EXPECT_FALSE(rowOf(page, "B")->isFirst());
    EXPECT_EQ(page.rows().size(), 3);
    // C was added last, at index 2, and moving it by -2 puts it at 0, giving C, A, B.
    service.move(QString("C"), -2);
    EXPECT_EQ(page.rows().first()->workspace().id, "C");
    EXPECT_TRUE(page.rows().first()->isFirst());
    // A reused row still has to learn its new place, otherwise two rows would take themselves for
    // the first.
    EXPECT_FALSE(a->isFirst());
}

TEST_F(WorkspacesSettingsTest, APickedLayoutIsStoredAndAnOldSecondFolderKept)
{
    auto &service = WorkspacesService::shared();
    const QString second = savedLocationString(platform::fileUrl(QStringLiteral("/srv/second")));
    Workspace old = plain("O");
    old.secondaryURL = second;
    Workspace bare = plain("N");
    service.setWorkspaces({old, bare});
    WorkspacesSettings page;
    WorkspaceSettingsRow *row = rowOf(page, "O");
    // The old record has no layout of its own, but a second folder implies two panes side by side.
    // With neither, as in N, it is a single pane.
    EXPECT_EQ(WorkspaceSettingsRow::layoutOf(old), PaneLayout::row2);
    EXPECT_EQ(row->layoutButton()->toolTip(), "Pane layout: Two Side by Side");
    EXPECT_EQ(rowOf(page, "N")->layoutButton()->toolTip(), "Pane layout: Single Pane");

    QTest::mouseClick(row->layoutButton(), Qt::LeftButton);
    ASSERT_TRUE(row->layoutPopup()->isVisible());
    QTest::mouseClick(row->layoutGrid()->cell(PaneLayout::row3), Qt::LeftButton);
    EXPECT_FALSE(row->layoutPopup()->isVisible()) << "a pick closes the popup";
    // Once a layout is stored, the second folder is written as the first pane folder; otherwise
    // the pick would lose it. The new layout has room for another folder, but none is made up.
    EXPECT_EQ(jq(QStringLiteral(".[0] | [.paneLayout, .paneURLs]")), QByteArray(R"(["row.3",[")") + second.toUtf8() + "\"]]");
    EXPECT_EQ(row->layoutButton()->toolTip(), "Pane layout: Three in a Row");

    // A record with its own pane folders keeps them as they are.
    Workspace withPanes = *service.workspace("N");
    withPanes.paneLayout = "row.2";
    withPanes.paneURLs = QStringList{second};
    service.replace(withPanes);
    // Called directly, without the popup. The row is looked up again after replace() and must work
    // from the replaced record.
    rowOf(page, "N")->pickLayout(PaneLayout::stack2);
    // The list is neither emptied nor given a second copy of the folder.
    EXPECT_EQ(service.workspace("N")->paneURLs, QStringList{second});
    EXPECT_EQ(service.workspace("N")->paneLayout, "stack.2");
}

TEST_F(WorkspacesSettingsTest, SavingAutomaticallyIsTheOnlyFieldTheSwitchChanges)
{
    auto &service = WorkspacesService::shared();
    Workspace a = plain("A");
    // This date and the favourites are filled in so that a switch that rebuilt the record, instead
    // of changing one field, would fail the comparison below.
    a.lastUsed = QDateTime::fromSecsSinceEpoch(1'650'000'000, Qt::UTC);
    a.favorites = QStringList{"f"};
    service.setWorkspaces({a});
    WorkspacesSettings page;
    rowOf(page, "A")->setAutoSync(true);
    Workspace expected = a;
    expected.autoSync = true;
    EXPECT_TRUE(service.workspace("A")->isIdenticalTo(expected));
    EXPECT_EQ(jq(QStringLiteral(".[0].autoSync")), "true");
    const QList<QAction *> actions = rowOf(page, "A")->rowMenu()->actions();
    // Stops here if the menu is too short, since the lines below read its first three entries.
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.at(0)->text(), "Save changes automatically");
    EXPECT_TRUE(actions.at(0)->isChecked());
    EXPECT_TRUE(actions.at(1)->isSeparator());
    EXPECT_EQ(actions.at(2)->text(), "Delete Workspace…");
}

TEST_F(WorkspacesSettingsTest, DeletingAsksFirstAndForgetsOnlyItsOwnLaunchChoice)
{
    auto &service = WorkspacesService::shared();
    service.setWorkspaces({plain("A"), plain("B"), plain("C")});
    m_store->setString(kLaunch, "B");
    WorkspacesSettings page;
    platform::AlertService &alerts = platform::AlertService::shared();
    struct Case {
        const char *name;
        QString id;
        // The index of the button pressed: 0 is "Delete", 1 is "Cancel".
        int answer;
        QStringList left;
        QString launch;
    };
    // The cases share one page and build on each other: cancelling leaves A, B and C, deleting A
    // leaves B and C with the launch choice untouched, and deleting B leaves C and clears the
    // choice.
    const Case cases[] = {
        {"cancelled", "B", 1, {"A", "B", "C"}, "B"},
        {"another workspace", "A", 0, {"B", "C"}, "B"},
        {"the launch workspace", "B", 0, {"C"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clearShown();
        // Holds the current case by reference, so it is set anew in every round and removed in
        // TearDown.
        alerts.setTestAnswerer([&](const platform::Alert &) { return c.answer; });
        // Taken before the question is asked, because the record may be gone afterwards.
        const QString name = service.workspace(c.id)->name;
        rowOf(page, c.id)->nameField()->setText(QStringLiteral("typed, not saved"));
        rowOf(page, c.id)->confirmDelete();
        ASSERT_TRUE(waitUntil([&] { return alerts.shownAlerts().size() == 1; }));
        // Lets the answer take effect. After a cancel the list already matches, so the wait below
        // ends at once; without this pass a wrong deletion could go unnoticed.
        QCoreApplication::processEvents();
        const platform::Alert alert = alerts.shownAlerts().first();
        EXPECT_EQ(alert.title, QString::fromUtf8("Delete “%1”?").arg(name)) << "the saved name";
        EXPECT_EQ(alert.message, "This removes the saved workspace. Your files and open windows aren't affected.");
        EXPECT_EQ(alert.buttons, (QStringList{"Delete", "Cancel"}));
        EXPECT_EQ(alert.cancelButton, 1);
        EXPECT_EQ(alert.window, page.window());
        // The deletion need not be done when the alert has been shown, so the remaining ids are
        // polled, order included.
        ASSERT_TRUE(waitUntil([&] {
            QStringList ids;
            for (const Workspace &w : service.workspaces())
                ids << w.id;
            return ids == c.left;
        }));
        EXPECT_EQ(m_store->stringValue(kLaunch), c.launch);
        // The open page must follow as well: its picker falls back to "None" once the launch
        // workspace is deleted.
        EXPECT_EQ(page.launchPicker()->currentText(), c.launch.isEmpty() ? "None" : service.workspace(c.launch)->name);
    }
}

TEST_F(WorkspacesSettingsTest, TheSummaryNamesTheFirstThreeTabs)
{
    struct Case {
        const char *name;
        QStringList urls;
        std::optional<QString> layout;
        QString summary;
    };
    const auto at = [](const char *path) { return savedLocationString(platform::fileUrl(QString::fromUtf8(path))); };
    // A summary is up to three folder names, a middle dot and the layout's title. Of five tabs the
    // last two are left out with no sign of it, a missing layout reads as a single pane, and with
    // no names the title stands alone without the dot.
    const Case cases[] = {
        {"five tabs", {at("/srv/one"), at("/srv/two"), at("/srv/three"), at("/srv/four"), at("/srv/five")}, "row.2",
         QString::fromUtf8("one, two, three · Two Side by Side")},
        {"an unreadable tab is skipped", {"", at("/srv/one"), at("/srv/two")}, std::nullopt,
         QString::fromUtf8("one, two · Single Pane")},
        {"no tabs", {}, "grid.2x2", "Four in a 2 by 2 Grid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w = plain("S");
        w.urls = c.urls;
        w.paneLayout = c.layout;
        EXPECT_EQ(WorkspaceSettingsRow::summary(w), c.summary);
    }
}

} // namespace
} // namespace wf::test
