// The workspace editor's folders: the home folder, the tabs with their order (drags, keys, menu,
// removals), the other panes' folders, the layout, what a window will save and taking the
// window's tabs into an edit.

#include "workspaces/WorkspaceTabOrder.h"
#include "workspaces/widgets/WorkspaceEditorSheet.h"
#include "workspaces/widgets/WorkspaceEditorTabRow.h"
#include "workspaces/widgets/WorkspaceHomeFolderSection.h"
#include "workspaces/widgets/WorkspaceLayoutGallery.h"
#include "workspaces/widgets/WorkspaceLayoutPreview.h"
#include "workspaces/widgets/WorkspaceLayoutSection.h"
#include "workspaces/widgets/WorkspaceLayoutTile.h"
#include "workspaces/widgets/WorkspaceNameSection.h"
#include "workspaces/widgets/WorkspaceOtherPanesSection.h"
#include "workspaces/widgets/WorkspaceTabsAndLayoutSection.h"
#include "workspaces/widgets/WorkspaceTabsSection.h"
#include "workspaces/widgets/WorkspaceText.h"
#include "workspaces/widgets/WorkspaceWhatWillBeSavedSection.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/Beep.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "window/PinnedTabsStore.h"
#include "WorkspacesFixture.h"

#include <QtGui/QDrag>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {
namespace {

using Workspace = WorkspacesService::Workspace;
using Request = AppState::WorkspaceSheetRequest;

QUrl url(const char *path)
{
    return platform::fileUrl(QString::fromUtf8(path));
}

// Dropping takes the tab out and puts it in at the target's old index, in both directions. C from
// 2 onto E at 4 leaves A, B, D, E and then goes in at 4. An active D at 3 slides to 2 when C
// leaves.
TEST(WorkspaceTabOrders, ADropMovesOneTabAndTheActiveOneIsFollowed)
{
    const QUrl A = url("/w/A"), B = url("/w/B"), C = url("/w/C"), D = url("/w/D"), E = url("/w/E");
    const QList<QUrl> tabs{A, B, C, D, E};
    struct Case {
        const char *name;
        qsizetype source, target, active;
        std::optional<QList<QUrl>> after; ///< none: refused
        qsizetype activeAfter;
    };
    // There are two ways of not moving. A row onto itself or a source outside the list is refused
    // with no value. A drop that involves the home folder gives a value with the order unchanged,
    // because index 0 stays where it is.
    const Case cases[] = {
        {"C onto E", 2, 4, 2, QList<QUrl>{A, B, D, E, C}, 4},
        {"C onto E, D active", 2, 4, 3, QList<QUrl>{A, B, D, E, C}, 2},
        {"E onto C", 4, 2, 4, QList<QUrl>{A, B, E, C, D}, 2},
        {"E onto C, C active", 4, 2, 2, QList<QUrl>{A, B, E, C, D}, 3},
        {"B onto C", 1, 2, 0, QList<QUrl>{A, C, B, D, E}, 0},
        {"B onto C, C active", 1, 2, 2, QList<QUrl>{A, C, B, D, E}, 1},
        {"a row onto itself", 3, 3, 3, std::nullopt, 3},
        {"A onto D", 0, 3, 0, tabs, 0},
        {"D onto A", 3, 0, 3, tabs, 3},
        {"a source past the tabs", 5, 2, 0, std::nullopt, 0},
        {"a source before them", -1, 2, 0, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WorkspaceTabOrder> moved = WorkspaceTabOrder{tabs, c.active}.dropped(c.source, c.target);
        // Asserted, since the expected list is read below as soon as a value came back.
        ASSERT_EQ(moved.has_value(), c.after.has_value());
        if (!moved)
            continue;
        EXPECT_EQ(moved->tabs, *c.after);
        EXPECT_EQ(moved->activeIndex, c.activeAfter);
        // Checks the index by its folder: the one found there after the move has to be the one
        // that was active before it.
        EXPECT_EQ(moved->tabs.at(moved->activeIndex), tabs.at(c.active)) << "the same folder stays active";
    }

    // The text has to be the prefix followed by digits alone up to the end of the first line. A
    // sign, letters or a trailing character give no index; with two lines, the 2 of the first wins
    // over the 4 of the second.
    struct Text {
        const char *text;
        std::optional<qsizetype> index;
    };
    const Text texts[] = {
        {"wrenfold-workspace-tab:3", 3},
        {"wrenfold-workspace-tab:2\nwrenfold-workspace-tab:4", 2}, // two texts: the first counts
        {"file:///w/A", std::nullopt},
        {"wrenfold-workspace-tab:", std::nullopt},
        {"wrenfold-workspace-tab:two", std::nullopt},
        {"wrenfold-workspace-tab:-1", std::nullopt},
        {"wrenfold-workspace-tab:3x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Text &t : texts)
        EXPECT_EQ(WorkspaceTabOrder::draggedIndex(QString::fromUtf8(t.text)), t.index) << t.text;
    EXPECT_EQ(WorkspaceTabOrder::dragText(3), "wrenfold-workspace-tab:3");
}

// Gives each test a window on a temporary folder tree and a file chooser that answers from the two
// fields below. Tests set those fields first and then click.
class WorkspaceEditorFolders : public WorkspacesStore
{
protected:
    TempTree folders;
    std::unique_ptr<AppState> app;
    // Read when the chooser answers, not when the button is clicked, so it must keep its value
    // until the answer has arrived.
    QList<QUrl> answer;
    // Turns the answer into an empty list, which is what a cancelled chooser gives, whatever the
    // field above holds.
    bool answerCancels = false;

    // The base class goes first because it provides m_store. The setting and the empty pinned list
    // come before the AppState, so the window starts with Projects as its one tab; later tests
    // count on that.
    void SetUp() override
    {
        WorkspacesStore::SetUp();
        m_store->setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        PinnedTabsStore::shared().setEntries({});
        app = std::make_unique<AppState>(folder("Projects"));
        platform::resetBeepCount();
        platform::FileChooser::shared().clearRequests();
        // The function holds a pointer to this fixture, so TearDown has to take it out before the
        // fixture goes.
        platform::FileChooser::shared().setTestAnswerer([this](const platform::FileChooserOptions &) {
            return answerCancels ? QList<QUrl>() : answer;
        });
    }
    // Runs against the order of SetUp. The window goes before the pinned tabs are cleared, and
    // objects waiting for deletion are deleted while the base class's store is still in place.
    void TearDown() override
    {
        platform::FileChooser::shared().setTestAnswerer({});
        app.reset();
        PinnedTabsStore::shared().setEntries({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WorkspacesStore::TearDown();
    }
    QUrl folder(const QString &name) { return platform::fileUrl(folders.dir(name)); }
    // Keeps the order of the names; the first becomes the home folder.
    QList<QUrl> tabsNamed(const QStringList &names)
    {
        QList<QUrl> tabs;
        for (const QString &name : names)
            tabs << folder(name);
        return tabs;
    }
    /// A new workspace from folders with these tabs, on its folders page, shown.
    std::unique_ptr<WorkspaceEditorSheet> foldersSheet(const QList<QUrl> &tabs, qint64 active = 0)
    {
        // No saved workspace and a true last argument open the editor on its folders page. The
        // callbacks do nothing, as these tests read the draft from the sheet.
        auto sheet = std::make_unique<WorkspaceEditorSheet>(Request{QUuid::createUuid(), std::nullopt, true}, app.get(),
                                                            [](const Workspace &) {}, [] {});
        // The draft is changed as a copy and handed back whole, so the tabs and the active index
        // reach the sheet in one step.
        WorkspaceDraft draft = sheet->draft();
        draft.tabs = tabs;
        draft.activeIndex = active;
        sheet->setDraft(draft);
        sheet->show();
        // Keyboard focus goes to widgets of the active window, which the tests that check the
        // focused row depend on.
        QApplication::setActiveWindow(sheet.get());
        return sheet;
    }
    template<typename Section>
    static Section *section(const WorkspaceEditorSheet &sheet)
    {
        return sheet.page()->findChild<Section *>();
    }
    static QStringList names(const QList<QUrl> &tabs)
    {
        QStringList all;
        for (const QUrl &tab : tabs)
            all << tab.fileName();
        return all;
    }
    // Deletions asked for with deleteLater are not carried out by processEvents here, so they are
    // sent on their own. Call it after a change that replaces rows, before looking at the new
    // ones.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(WorkspaceEditorFolders, DropsOnRowsTakeOnlyThisListsOwnRows)
{
    auto sheet = foldersSheet(tabsNamed({"A", "B", "C", "D", "E"}), 2);
    auto *list = section<WorkspaceTabsSection>(*sheet);
    ASSERT_EQ(list->rows().size(), 5);
    // Handed to the row itself: the application routes drops to the target of a real drag.
    const auto enter = [](WorkspaceEditorTabRow *row, const QMimeData &data) {
        QDragEnterEvent event(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // event() is protected in QWidget but public in QObject; the cast reaches it, and the call
        // still ends in the row's own override.
        static_cast<QObject *>(row)->event(&event);
        return event.isAccepted();
    };
    const auto drop = [](WorkspaceEditorTabRow *row, const QMimeData &data) {
        QDropEvent event(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Starts as not accepted, so a true result can only come from the row.
        event.setAccepted(false);
        static_cast<QObject *>(row)->event(&event);
        return event.isAccepted();
    };
    // The data carries the list it came from along with the text. A row looks at both, which the
    // refusals below take apart.
    WorkspaceTabDragData own(list);
    own.setText(WorkspaceTabOrder::dragText(4));
    EXPECT_TRUE(enter(list->rows().at(2), own));
    EXPECT_TRUE(list->rows().at(2)->isTargeted()) << "the bar shows on the third row";
    QDragLeaveEvent leave;
    static_cast<QObject *>(list->rows().at(2))->event(&leave);
    EXPECT_FALSE(list->rows().at(2)->isTargeted());
    enter(list->rows().at(0), own);
    EXPECT_FALSE(list->rows().at(0)->isTargeted()) << "never on the home folder";

    // Texts that are not a row of this list, and a row of another editor's list.
    auto other = foldersSheet(tabsNamed({"X", "Y", "Z", "W", "V"}));
    // The second editor has five tabs as well, so index 4 is valid in both lists and only the
    // origin can be the reason to refuse. The plain QMimeData after it has the right text but no
    // list at all.
    WorkspaceTabDragData foreign(section<WorkspaceTabsSection>(*other));
    foreign.setText(WorkspaceTabOrder::dragText(4));
    QMimeData fromElsewhere;
    fromElsewhere.setText(WorkspaceTabOrder::dragText(4));
    // The reverse of the above: the data belongs to this list, so a refusal has to come from the
    // text.
    const auto ownText = [&](const char *text) {
        auto *data = new WorkspaceTabDragData(list);
        data->setText(QString::fromUtf8(text));
        return std::unique_ptr<QMimeData>(data);
    };
    struct Refused {
        const char *name;
        std::unique_ptr<QMimeData> data;
    };
    Refused refused[6];
    refused[0] = {"a file URL", ownText("file:///w/A")};
    refused[1] = {"the bare prefix", ownText("wrenfold-workspace-tab:")};
    refused[2] = {"the prefix with letters", ownText("wrenfold-workspace-tab:four")};
    refused[3] = {"a number past the end", ownText("wrenfold-workspace-tab:9")};
    refused[4] = {"a row onto itself", ownText("wrenfold-workspace-tab:1")};
    refused[5] = {"no text", std::make_unique<WorkspaceTabDragData>(list)};
    // Each one is dropped on the second row, which is why the text with index 1 is a row onto
    // itself. The order is compared every time, since a refused drop must not have moved anything
    // either.
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(drop(list->rows().at(1), *r.data));
        EXPECT_EQ(names(sheet->draft().tabs), (QStringList{"A", "B", "C", "D", "E"}));
    }
    // The casts give both pointers the one type that the braced list needs.
    for (const QMimeData *data : {static_cast<const QMimeData *>(&foreign), static_cast<const QMimeData *>(&fromElsewhere)}) {
        EXPECT_FALSE(drop(list->rows().at(1), *data)) << "another list's row names a folder of that list";
        EXPECT_EQ(names(sheet->draft().tabs), (QStringList{"A", "B", "C", "D", "E"}));
        EXPECT_EQ(names(other->draft().tabs), (QStringList{"X", "Y", "Z", "W", "V"}));
    }

    // Two texts, the first counting: E onto C, C stays the active tab.
    WorkspaceTabDragData two(list);
    // Index 4 onto row 2 pushes C from 2 to 3, and the active index goes with it. Had the second
    // text counted, B would have moved instead.
    two.setText(QStringLiteral("wrenfold-workspace-tab:4\nwrenfold-workspace-tab:1"));
    EXPECT_TRUE(drop(list->rows().at(2), two));
    EXPECT_EQ(names(sheet->draft().tabs), (QStringList{"A", "B", "E", "C", "D"}));
    EXPECT_EQ(sheet->draft().activeIndex, 3);
    // The drop replaces the row widgets. The rows have to be fetched from the list again
    // afterwards; a pointer taken before may be gone.
    settle();
    ASSERT_EQ(list->rows().size(), 5);
    for (WorkspaceEditorTabRow *row : list->rows())
        EXPECT_TRUE(row->isVisible() && row->height() >= WorkspaceTabRow::kMinimumHeight) << "the new rows are on screen";
    // Dropping on the home folder, or the home folder anywhere: taken, nothing moves.
    WorkspaceTabDragData onHome(list);
    // Row 3 holds C by now. Unlike the refused drops, this one is accepted, because the order
    // gives back a value even though it is the same order.
    onHome.setText(WorkspaceTabOrder::dragText(3));
    EXPECT_TRUE(drop(list->rows().at(0), onHome));
    WorkspaceTabDragData home(list);
    home.setText(WorkspaceTabOrder::dragText(0));
    EXPECT_TRUE(drop(list->rows().at(3), home));
    EXPECT_EQ(names(sheet->draft().tabs), (QStringList{"A", "B", "E", "C", "D"}));
}

// Neither the menu nor the keys may put a tab in the home folder's place. The second row therefore
// has no Move Up, and the last row has no Move Down; with two tabs, the second row is both.
TEST_F(WorkspaceEditorFolders, RowsOfferWhatTheirPlaceAllows)
{
    struct Case {
        const char *name;
        int tabs;
        int row;
        QStringList menu;
    };
    const Case cases[] = {
        {"the home folder", 3, 0, {}},
        {"the second of two", 2, 1, {"Remove Tab"}},
        {"the second of three", 3, 1, {"Move Down", "Remove Tab"}},
        {"the last of three", 3, 2, {"Move Up", "Remove Tab"}},
        {"the middle of nine", 9, 4, {"Move Up", "Move Down", "Remove Tab"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList letters;
        for (int i = 0; i < c.tabs; ++i)
            letters << QString(QChar('A' + i));
        auto sheet = foldersSheet(tabsNamed(letters));
        WorkspaceEditorTabRow *row = section<WorkspaceTabsSection>(*sheet)->rows().at(c.row);
        EXPECT_EQ(row->menuItems(), c.menu);
        // Compares two conditions, so it fails both when the home folder takes the focus and when
        // a later row does not.
        EXPECT_EQ(row->focusPolicy() == Qt::NoFocus, c.row == 0) << "only rows after the home folder take the focus";
        EXPECT_EQ(row->removeButton() != nullptr, c.row > 0);
        if (row->removeButton()) {
            EXPECT_EQ(row->removeButton()->toolTip(), "Remove tab");
            EXPECT_EQ(row->removeButton()->accessibleName(), QStringLiteral("Remove %1").arg(letters.at(c.row)));
            EXPECT_EQ(row->removeButton()->size(), QSize(20, 20));
        }
    }

    // Alt with the arrows: taken at both ends, moving nothing; without Alt, left to the list.
    auto sheet = foldersSheet(tabsNamed({"A", "B", "C"}));
    // All keys go to the same sheet, one after the other. The one that moves something stands
    // last, so the cases before it start from A, B, C.
    struct Key {
        int row;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        QStringList after;
    };
    const Key keys[] = {
        {2, Qt::Key_Down, Qt::AltModifier, true, {"A", "B", "C"}},
        {1, Qt::Key_Up, Qt::AltModifier, true, {"A", "B", "C"}},
        {1, Qt::Key_Down, Qt::NoModifier, false, {"A", "B", "C"}},
        {1, Qt::Key_Down, Qt::AltModifier, true, {"A", "C", "B"}},
    };
    for (const Key &k : keys) {
        // The result says whether the key was used up, not whether a tab moved. At either end Alt
        // with an arrow is still taken, so it does not go on to the list.
        EXPECT_EQ(sheet->moveTab(k.row, k.key, k.modifiers), k.taken) << k.row << " " << k.key;
        EXPECT_EQ(names(sheet->draft().tabs), k.after);
    }
    // Through the row itself, the focus going with the folder.
    settle();
    // C stands on row 1 after the last key above. Moving it down puts B and C back in order.
    WorkspaceEditorTabRow *c = section<WorkspaceTabsSection>(*sheet)->rows().at(1);
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(names(sheet->draft().tabs), (QStringList{"A", "B", "C"}));
    // Moving rebuilds the rows, so the row that had the focus is replaced. The focus has to be on
    // the new row at C's new place, index 2.
    settle();
    EXPECT_EQ(QApplication::focusWidget(), section<WorkspaceTabsSection>(*sheet)->rows().at(2));

    // Removals follow the active tab.
    struct Removal {
        // The folder is compared along with the index, since an index that stays the same can mean
        // another folder: after removing the active tab 3 of five, 3 is E and no longer D.
        const char *name;
        qsizetype remove, active, activeAfter;
        QString activeFolder;
    };
    // Removing the home folder does nothing here: C is still at 2, where it would have slid to 1
    // had A gone. Removing the active last tab steps back to the new last one, from 4 to 3.
    const Removal removals[] = {
        {"before the active tab", 1, 3, 2, "D"},
        {"the active tab", 3, 3, 3, "E"},
        {"the active last tab", 4, 4, 3, "D"},
        {"after the active tab", 4, 2, 2, "C"},
        {"the home folder", 0, 2, 2, "C"},
    };
    for (const Removal &r : removals) {
        SCOPED_TRACE(r.name);
        auto editor = foldersSheet(tabsNamed({"A", "B", "C", "D", "E"}), r.active);
        editor->removeTab(r.remove);
        EXPECT_EQ(editor->draft().activeIndex, r.activeAfter);
        EXPECT_EQ(editor->draft().tabs.at(editor->draft().activeIndex).fileName(), r.activeFolder);
    }
}

// The layout decides how many pane folders are shown and saved, while the draft's own list keeps
// its length. Switching to a smaller layout and back loses nothing.
TEST_F(WorkspaceEditorFolders, PanesKeepTheirFoldersThroughLayoutChanges)
{
    auto sheet = foldersSheet(tabsNamed({"Home"}));
    auto *panes = section<WorkspaceOtherPanesSection>(*sheet);
    EXPECT_FALSE(panes->isVisibleTo(sheet.get())) << "one pane: no other panes";
    WorkspaceDraft draft = sheet->draft();
    draft.layout = PaneLayout::grid2x2;
    sheet->setDraft(draft);
    EXPECT_TRUE(panes->isVisibleTo(sheet.get()));
    // Panes are numbered with the home pane as 0, so pane 3 is the third entry of the list. The
    // two entries before it are filled with no folder.
    sheet->setPaneFolder(3, {folder("Four")});
    EXPECT_EQ(sheet->draft().paneFolders, (QList<std::optional<QUrl>>{std::nullopt, std::nullopt, folder("Four")}));
    EXPECT_EQ(panes->paneTexts(), (QStringList{"Opens Home", "Opens Home", "Four"}));
    // 0 is the home pane, whose folder comes from the first tab, and 6 is one past the last pane
    // of the largest layout used here. None of the three may lengthen the list.
    for (const int outside : {0, 6, -1}) {
        sheet->setPaneFolder(outside, {folder("Nope")});
        EXPECT_EQ(sheet->draft().paneFolders.size(), 3) << outside;
    }
    draft = sheet->draft();
    draft.layout = PaneLayout::row2;
    sheet->setDraft(draft);
    EXPECT_EQ(panes->paneTexts(), QStringList{"Opens Home"});
    EXPECT_EQ(sheet->draft().paneFolders.size(), 3) << "kept for when the layout grows";
    // This draft still carries the three entries. The larger layout shows Four in its old place
    // again and fills the two panes beyond the list with the home folder.
    draft.layout = PaneLayout::grid2x3;
    sheet->setDraft(draft);
    EXPECT_EQ(panes->paneTexts(), (QStringList{"Opens Home", "Opens Home", "Four", "Opens Home", "Opens Home"}));
    EXPECT_EQ(sheet->draft().paneURLStrings(),
              (QStringList{savedLocationString(folder("Home")), savedLocationString(folder("Home")), savedLocationString(folder("Four")),
                           savedLocationString(folder("Home")), savedLocationString(folder("Home"))}));
    // The gallery chooses only the layout.
    section<WorkspaceLayoutSection>(*sheet)->gallery()->tile(PaneLayout::main3)->click();
    EXPECT_EQ(sheet->draft().layout, PaneLayout::main3);
    EXPECT_EQ(sheet->draft().paneFolders.size(), 3);
    EXPECT_EQ(names(sheet->draft().tabs), QStringList{"Home"});
}

// A choice arrives through the event loop some time after the click. The tests set the answer,
// click, and wait for the draft to change before they compare.
TEST_F(WorkspaceEditorFolders, ChoosersAnswerLaterAndOnlyAConfirmedChoiceCounts)
{
    auto sheet = foldersSheet({});
    auto *home = section<WorkspaceHomeFolderSection>(*sheet);
    auto *tabs = section<WorkspaceTabsSection>(*sheet);
    EXPECT_EQ(home->nameLabel()->text(), "No folder chosen");
    EXPECT_EQ(home->chooseButton()->text(), "Choose…");
    // With no tabs the empty box takes the place of the add button; the first folder is then
    // chosen as the home folder.
    EXPECT_TRUE(tabs->emptyBox()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(tabs->addButton()->isVisibleTo(sheet.get()));
    EXPECT_EQ(tabs->detailText(), "");

    // Has to be set before the click, and stays as it is until the wait below has seen the new
    // tab.
    answer = {folder("Main")};
    home->chooseButton()->click();
    EXPECT_TRUE(sheet->draft().tabs.isEmpty()) << "the answer comes later";
    ASSERT_TRUE(waitUntil([&] { return !sheet->draft().tabs.isEmpty(); }));
    EXPECT_EQ(names(sheet->draft().tabs), QStringList{"Main"});
    EXPECT_EQ(home->chooseButton()->text(), "Change…");
    EXPECT_EQ(tabs->detailText(), "1 tab");

    // Three folders at once keep their order; one that is there already comes twice.
    answer = {folder("One"), folder("Main"), folder("Two")};
    tabs->addButton()->click();
    // One tab and three chosen ones make four. The second Main counts, so waiting for fewer would
    // hide a dropped duplicate.
    ASSERT_TRUE(waitUntil([&] { return sheet->draft().tabs.size() == 4; }));
    EXPECT_EQ(names(sheet->draft().tabs), (QStringList{"Main", "One", "Main", "Two"}));
    EXPECT_EQ(tabs->detailText(), "4 tabs · drag or Alt+↑↓ to reorder");
    // The list of requests was cleared in SetUp, so these two are the home folder's, for one
    // folder, and the add button's, for several.
    ASSERT_EQ(platform::FileChooser::shared().requests().size(), 2);
    EXPECT_FALSE(platform::FileChooser::shared().requests().first().multiple);
    EXPECT_TRUE(platform::FileChooser::shared().requests().last().multiple);
    EXPECT_EQ(platform::FileChooser::shared().requests().last().window, sheet.get());

    // A new home folder replaces the first tab and keeps the others.
    answer = {folder("Other")};
    home->chooseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->draft().tabs.first().fileName() == "Other"; }));
    EXPECT_EQ(names(sheet->draft().tabs), (QStringList{"Other", "One", "Main", "Two"}));

    // A cancel changes nothing; an answer after the sheet closed changes nothing either.
    answerCancels = true;
    tabs->addButton()->click();
    // Nothing is expected to change, so there is no condition to wait for. The events are run
    // twice to give a late answer time to arrive.
    settle();
    settle();
    EXPECT_EQ(sheet->draft().tabs.size(), 4);
    answerCancels = false;
    // This answer is a real folder again, so an unchanged count after closing cannot be put down
    // to the cancel.
    answer = {folder("Late")};
    tabs->addButton()->click();
    // Closes the sheet while the chooser still has to answer. The unique_ptr keeps the object, so
    // its draft can still be read afterwards.
    sheet->close();
    settle();
    settle();
    EXPECT_EQ(sheet->draft().tabs.size(), 4);
    // A pane's chooser.
    auto panes = foldersSheet(tabsNamed({"Home"}));
    WorkspaceDraft draft = panes->draft();
    draft.layout = PaneLayout::row3;
    panes->setDraft(draft);
    answer = {folder("Right")};
    // Pane 2 is the second of the two other panes. Its folder lands at index 1, and the entry
    // before it is filled in, which is why the wait is for two entries.
    section<WorkspaceOtherPanesSection>(*panes)->chooseButton(2)->click();
    ASSERT_TRUE(waitUntil([&] { return panes->draft().paneFolders.size() == 2; }));
    EXPECT_EQ(panes->draft().paneFolders.at(1), folder("Right"));
}

// Below the limit the list is as tall as its rows and has no scroll bar. From the limit on it may
// scroll, and its height stops at a maximum.
TEST_F(WorkspaceEditorFolders, TheListScrollsFromEightTabs)
{
    for (const int count : {7, 8, 12}) {
        SCOPED_TRACE(count);
        QStringList letters;
        for (int i = 0; i < count; ++i)
            letters << QStringLiteral("t%1").arg(i);
        auto sheet = foldersSheet(tabsNamed(letters));
        auto *tabs = section<WorkspaceTabsSection>(*sheet);
        // Lets the layout run first; the positions and heights read below are not final before
        // that.
        settle();
        QScrollArea *list = tabs->list();
        // QRect's bottom is the last row of pixels inside it, so one is added to get the height: a
        // rectangle from 0 with height 10 has its bottom at 9.
        const int rows = tabs->rows().last()->geometry().bottom() + 1;
        if (count < WorkspaceTabsSection::kScrollingFrom) {
            EXPECT_EQ(list->height(), rows) << "as tall as its rows";
            EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        } else {
            EXPECT_LE(list->height(), WorkspaceTabsSection::kMaximumListHeight);
            EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        }
        // Eight tabs need not fill the maximum, so they are only checked against it as an upper
        // bound. Twelve have to reach it and leave something to scroll.
        if (count == 12) {
            EXPECT_EQ(list->height(), WorkspaceTabsSection::kMaximumListHeight);
            EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the rows below scroll into view";
        }
    }
}

TEST_F(WorkspaceEditorFolders, UseThisWindowTakesTheWindowsTabsAndLayoutOnly)
{
    // The record differs from the window in tabs and layout, so each can be seen to change. Its
    // list view gives the draft a kept view that has to stay.
    Workspace saved = plain("S");
    saved.urls = {savedLocationString(folder("Old"))};
    saved.paneLayout = QStringLiteral("single");
    saved.viewMode = QStringLiteral("list");
    WorkspacesService::shared().setWorkspaces({saved});
    app->addTab(folder("Second"));
    app->setPaneLayout(PaneLayout::row2, {folder("Side")});
    auto sheet = std::make_unique<WorkspaceEditorSheet>(Request{QUuid::createUuid(), saved, false}, app.get(),
                                                        [](const Workspace &) {}, [] {});
    WorkspaceDraft draft = sheet->draft();
    // Typed before the button is clicked, to show that taking over the window's tabs leaves other
    // unsaved edits alone.
    draft.name = QStringLiteral("Typed");
    sheet->setDraft(draft);
    auto *summary = section<WorkspaceTabsAndLayoutSection>(*sheet);
    summary->useThisWindowButton()->click();
    EXPECT_EQ(names(sheet->draft().tabs), (QStringList{"Projects", "Second"}));
    // The tab added last is the window's active one, and its index comes along with the tabs.
    EXPECT_EQ(sheet->draft().activeIndex, 1);
    EXPECT_EQ(sheet->draft().layout, PaneLayout::row2);
    EXPECT_EQ(sheet->draft().paneFolders, QList<std::optional<QUrl>>{folder("Side")});
    EXPECT_EQ(sheet->draft().name, "Typed");
    EXPECT_TRUE(sheet->draft().keepsView) << "the view stays as it was";
    EXPECT_NE(sheet->draft(), sheet->original());
    EXPECT_EQ(summary->lines(), (QStringList{"2 tabs · Two Side by Side", "Home: Projects"}));

    // Only pinned tabs: one beep and nothing changed.
    for (BrowserState *tab : app->tabs())
        app->pinTab(tab->id());
    // All tabs are pinned by now, which leaves none to take. The draft is compared whole, so a
    // change to any field it compares would show, not just one to the tabs.
    const WorkspaceDraft before = sheet->draft();
    sheet->useThisWindow();
    // The count was set back in SetUp, and the successful click above must not have beeped either.
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(sheet->draft(), before);

    // Edit Tabs unfolds the folders and layout, Done Editing folds them.
    EXPECT_EQ(summary->editButton()->text(), "Edit Tabs…");
    auto *editor = sheet->page()->findChild<QWidget *>(QStringLiteral("workspace.tabEditor"));
    ASSERT_TRUE(editor);
    // The sheet is never shown in this test, so isVisible would be false throughout. isVisibleTo
    // asks whether the widget would show if the sheet did.
    EXPECT_FALSE(editor->isVisibleTo(sheet.get()));
    summary->editButton()->click();
    EXPECT_TRUE(sheet->editingTabs());
    EXPECT_TRUE(editor->isVisibleTo(sheet.get()));
    EXPECT_EQ(summary->editButton()->text(), "Done Editing");
    summary->editButton()->click();
    EXPECT_FALSE(editor->isVisibleTo(sheet.get()));
}

TEST_F(WorkspaceEditorFolders, AnUnknownLayoutOfTheWindowReadsAsOnePane)
{
    // A capture naming no known layout (written by a newer version) gives a single pane.
    auto sheet = std::make_unique<WorkspaceEditorSheet>(Request{QUuid::createUuid(), std::nullopt, false}, app.get(),
                                                        [](const Workspace &) {}, [] {});
    AppState::WorkspaceContents contents;
    contents.urls = {savedLocationString(folder("A"))};
    contents.paneLayout = QStringLiteral("hexagon");
    WorkspaceDraft draft;
    // fromRawValue gives no value for a text that names no layout, and value_or turns that into
    // one pane.
    draft.layout = fromRawValue<PaneLayout>(contents.paneLayout).value_or(PaneLayout::single);
    EXPECT_EQ(draft.layout, PaneLayout::single);
    // Changed after the sheet was made: useThisWindow has to read the window when it is called,
    // not what it looked like when the sheet opened.
    app->setPaneLayout(PaneLayout::stack2, {folder("B")});
    sheet->useThisWindow();
    EXPECT_EQ(sheet->draft().layout, PaneLayout::stack2);
}

TEST_F(WorkspaceEditorFolders, WhatAWindowWillSaveIsListedPaneByPane)
{
    // Eight tabs join the Projects tab from SetUp, which makes nine.
    for (int i = 1; i < 9; ++i)
        app->addTab(folder(QStringLiteral("t%1").arg(i)));
    {
        auto sheet = std::make_unique<WorkspaceEditorSheet>(Request{QUuid::createUuid(), std::nullopt, false}, app.get(),
                                                            [](const Workspace &) {}, [] {});
        auto *saved = section<WorkspaceWhatWillBeSavedSection>(*sheet);
        ASSERT_TRUE(saved);
        // Six of the nine tabs get a row of their own, and the other three are summed up in one
        // text.
        EXPECT_EQ(saved->rows().size(), 6);
        EXPECT_EQ(saved->moreTexts(), QStringList{"3 more"});
        EXPECT_EQ(saved->headerCount(), 0) << "one pane: no headers";
        EXPECT_EQ(saved->preview()->windowRect().size(), QSize(220, 136));
    }
    // Names a folder for one of the two other panes; the third pane still has a row in the list.
    app->setPaneLayout(PaneLayout::row3, {folder("Middle")});
    auto sheet = std::make_unique<WorkspaceEditorSheet>(Request{QUuid::createUuid(), std::nullopt, false}, app.get(),
                                                        [](const Workspace &) {}, [] {});
    auto *saved = section<WorkspaceWhatWillBeSavedSection>(*sheet);
    EXPECT_EQ(saved->headerCount(), 3);
    EXPECT_EQ(saved->rows().size(), 8) << "six tabs and the folders the window's other two panes show";
}

// Goes through the whole way a person takes, from an empty editor to the file. Each chooser has to
// have answered before the next step, because all of them read the same answer field.
TEST_F(WorkspaceEditorFolders, AWorkspaceBuiltFromFoldersIsStoredInOrder)
{
    auto sheet = std::make_unique<WorkspaceEditorSheet>(Request{QUuid::createUuid(), std::nullopt, true}, app.get(),
                                                        [](const Workspace &) {}, [] {});
    sheet->show();
    QApplication::setActiveWindow(sheet.get());
    answer = {folder("Base")};
    section<WorkspaceHomeFolderSection>(*sheet)->chooseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->draft().tabs.isEmpty(); }));
    answer = {folder("Second"), folder("Third")};
    section<WorkspaceTabsSection>(*sheet)->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->draft().tabs.size() == 3; }));
    section<WorkspaceLayoutSection>(*sheet)->gallery()->tile(PaneLayout::row3)->click();
    answer = {folder("Right")};
    // Pane 2 gets a folder while pane 1 is left without one, so the stored list needs the home
    // folder in its first place.
    section<WorkspaceOtherPanesSection>(*sheet)->chooseButton(2)->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->draft().paneFolders.size() == 2; }));
    sheet->primaryAction(); // Continue
    // Asserted because the name section is looked up on the page shown now, and that page comes
    // with the second step.
    ASSERT_EQ(sheet->step(), 1);
    QLineEdit *name = section<WorkspaceNameSection>(*sheet)->nameField();
    EXPECT_EQ(name->text(), "Base") << "suggested from the home folder";
    // Selects the suggested name so that typing replaces it; otherwise the letters would be added
    // to Base.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Trip"));
    sheet->primaryAction(); // Create Workspace
    // Builds the expected text with the same function that writes locations, as the temporary
    // folder's path differs from run to run.
    const auto stored = [&](const char *path) { return savedLocationString(folder(QString::fromUtf8(path))).toUtf8(); };
    EXPECT_EQ(jq(".[0].name"), "\"Trip\"");
    EXPECT_EQ(jq(".[0].urls"), "[\"" + stored("Base") + "\",\"" + stored("Second") + "\",\"" + stored("Third") + "\"]");
    EXPECT_EQ(jq(".[0].paneURLs"), "[\"" + stored("Base") + "\",\"" + stored("Right") + "\"]")
        << "a pane without a folder of its own keeps the home folder";
    EXPECT_EQ(jq(".[0].paneLayout"), "\"row.3\"");
}

} // namespace
} // namespace wf::test
