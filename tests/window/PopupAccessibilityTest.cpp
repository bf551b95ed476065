// Every popup the app draws itself, as a screen reader and the keyboard meet it: a menu (or a
// list) of named items that the application lists, that has the keyboard once it shows, whose
// highlight the arrows and a first letter move and a reader hears as focus, and that Escape
// closes, giving the keyboard back to the control it opened from.

#include "app/AppState.h"
#include "inspect/widgets/AccessRow.h"
#include "inspect/widgets/AddPersonPopover.h"
#include "platform/Paths.h"
#include "window/FileContextMenuModel.h"
#include "window/FolderContextMenuModel.h"
#include "window/PinnedTabsStore.h"
#include "window/widgets/ChevronDropdown.h"
#include "window/widgets/ContextMenuPanel.h"
#include "workspaces/WorkspacesService.h"
#include "workspaces/widgets/WorkspaceChip.h"
#include "workspaces/widgets/WorkspaceMenu.h"

#include "browser/PaneTestSupport.h"
#include "support/AccessibleTree.h"
#include "support/BareItems.h"
#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// The context menu panel, the people source, the workspaces and the recording switch are shared by
// the whole process, so what a test changes in them has to be undone in TearDown.
class PopupAccessibilityTest : public PaneTest
{
protected:
    TempTree tree;

    void SetUp() override
    {
        PaneTest::SetUp();
        // The menus' actions record what they were asked and do nothing.
        FileContextMenuModel::setRecordingForTesting(true);
    }
    void TearDown() override
    {
        // Closes a menu that a failed assertion left open; the shared panel outlives the test
        // body.
        ContextMenuPanel::shared().dismiss();
        AddPersonPopover::setPeopleSourceForTesting(nullptr);
        WorkspacesService::shared().removeAllForTesting();
        FileContextMenuModel::setRecordingForTesting(false);
        PaneTest::TearDown();
    }
};

/// The one item the reader hears as focused among `node`'s children; -1 for none or several.
int focusedChild(QAccessibleInterface *node)
{
    // Callers treat -1 as a failure, so both no focus and more than one focused item fail the
    // check for a single highlight.
    int focused = -1;
    for (int i = 0; i < node->childCount(); ++i) {
        if (node->child(i)->state().focused) {
            if (focused >= 0)
                return -1;
            focused = i;
        }
    }
    return focused;
}

TEST_F(PopupAccessibilityTest, EveryPopupIsAMenuOrListOfNamedItemsThatHasTheKeyboard)
{
    const FileItem alpha = fileAt(local(tree.file(QStringLiteral("Alpha 1.txt"), "a")));
    const FileItem beta = fileAt(local(tree.file(QStringLiteral("Beta 2.txt"), "b")));
    const FileItem folder = fileAt(local(tree.dir(QStringLiteral("Folder1"))), true);
    // Four folders give the crumb's list its count of 4, and Dates is the one the letter d can
    // find.
    for (const char *name : {"Apples", "Bananas", "Cherries", "Dates"})
        tree.dir(QStringLiteral("crumb/") + QLatin1String(name));
    RecordingPane pane(local(tree.path()));
    pane.setItems({alpha, beta, folder});
    pane.bumpItemsRevision();

    const QString home = tree.dir(QStringLiteral("home"));
    // Builds a workspace from its name alone: the name doubles as the id, and the location is the
    // home folder that exists in the test's tree.
    auto space = [&](const QString &name) {
        WorkspacesService::Workspace made;
        made.id = name;
        made.name = name;
        made.urls = {savedLocationString(platform::fileUrl(home))};
        made.paneLayout = QStringLiteral("single");
        return made;
    };
    // The first letters differ, so k can mean nothing but Kitchen.
    WorkspacesService::shared().setWorkspaces({space(QStringLiteral("Garden")), space(QStringLiteral("Kitchen"))});
    AppState app(platform::fileUrl(home));
    // Replaces the source of people for this test; its three names are the count the last case
    // expects.
    AddPersonPopover::setPeopleSourceForTesting([] { return QStringList{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")}; });

    // The window the popups open from: each opens from a control of it that has the keyboard.
    QWidget window;
    window.setGeometry(0, 0, 420, 120);
    auto *opener = new QToolButton(&window);
    opener->setText(QStringLiteral("Open"));
    // The opener must be able to hold the keyboard focus, since Escape is expected to give it back
    // there.
    opener->setFocusPolicy(Qt::StrongFocus);
    auto *chevron = new ChevronDropdown(local(tree(QStringLiteral("crumb"))), local(tree(QStringLiteral("crumb/Bananas"))), {}, &window);
    chevron->move(100, 0);
    auto *chip = new WorkspaceChip(&app, &window);
    chip->move(200, 0);
    // Declared after the window, its parent, so it is destroyed first and has left the window's
    // children before the window deletes the rest.
    AddPersonPopover people(&window);
    auto *access = new AccessRow(QStringLiteral("person.fill"), QStringLiteral("You"), QStringLiteral("Owner"), &window);
    access->setGeometry(0, 40, 400, 40);
    access->setLevel(SharingAccess::readOnly);
    window.show();
    window.activateWindow();
    // Focus is real only in the active window: without this wait the hasFocus checks after Escape
    // could not pass.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ContextMenuPanel &panel = ContextMenuPanel::shared();
    const auto fileMenu = [&](const FileItem &item, const QList<QUrl> &selected) {
        // The opener runs later, from the table's loop, so the item and the selection are copied:
        // they are parameters that end with this call. The pane and the panel outlive the loop and
        // are captured by reference.
        return [&, item, selected]() -> QWidget * {
            // The selection is set before the model is built from the pane, and it is what sets
            // the menu for several items apart from the one for a single file.
            pane.setSelection(QSet<QUrl>(selected.begin(), selected.end()));
            opener->setFocus();
            panel.show(FileContextMenuModel(item, &pane, nullptr, {}, [] { ContextMenuPanel::shared().dismiss(); }), QPoint(40, 40));
            return panel.isShowing() ? panel.panel() : nullptr;
        };
    };
    // Counts what the menu should offer from the model shown, so the test holds when the model's
    // sections change. It needs a file menu to have been shown.
    const auto fileMenuRows = [&] {
        const FileContextMenuModel &shown = *panel.lastFileMenu();
        int rows = int(shown.quickActions.size());
        for (const QList<FileContextMenuRow> *section : {&shown.primarySection, &shown.secondarySection, &shown.utilitySection}) {
            for (const FileContextMenuRow &row : *section) {
                const auto *tags = std::get_if<FileContextMenuRow::TagsRow>(&row.content);
                // A row of tags counts one item per colour: a section with two plain rows and a
                // tags row of five colours would count 7.
                rows += tags ? int(tags->colors.size()) : 1;
            }
        }
        return rows;
    };

    const auto fileMenuTitle = [&] { return panel.lastFileMenu()->headerTitle; };
    // Wraps a fixed title as a function, to match the cases whose title is known only once their
    // menu is up. The text is copied into it.
    const auto is = [](const QString &text) { return [text] { return text; }; };

    // Most columns are functions because the popup, its title and its count can be asked for only
    // after open has run.
    const struct {
        const char *name;
        std::function<QWidget *()> open;     ///< the popup's window once it shows, else none
        std::function<QAccessibleInterface *(QAccessibleInterface *)> items; ///< what holds its items, in the popup
        QAccessible::Role role;
        std::function<QString()> title;
        std::function<int()> count;          ///< how many items it offers
        QAccessible::Role itemRole;
        QWidget *back;                       ///< where Escape leaves the keyboard
        QString letter;                      ///< a first letter and the item it highlights; none where typing filters
        QString letterFinds;
    } cases[] = {
        {"a file's menu", fileMenu(alpha, {alpha.url}), [](QAccessibleInterface *popup) { return popup; }, QAccessible::PopupMenu,
         fileMenuTitle, fileMenuRows, QAccessible::MenuItem, opener, QStringLiteral("d"), QStringLiteral("Duplicate")},
        {"several items' menu", fileMenu(alpha, {alpha.url, beta.url}), [](QAccessibleInterface *popup) { return popup; },
         QAccessible::PopupMenu, fileMenuTitle, fileMenuRows, QAccessible::MenuItem, opener, QStringLiteral("d"),
         QStringLiteral("Duplicate")},
        {"a folder's menu", fileMenu(folder, {folder.url}), [](QAccessibleInterface *popup) { return popup; }, QAccessible::PopupMenu,
         fileMenuTitle, fileMenuRows, QAccessible::MenuItem, opener, QStringLiteral("d"), QStringLiteral("Duplicate")},
        {"the background's menu",
         [&]() -> QWidget * {
             // The focus goes to the control first in each opener, as the popup has to give the
             // keyboard back to whatever had it.
             opener->setFocus();
             panel.show(FolderContextMenuModel(&pane, nullptr, [] { ContextMenuPanel::shared().dismiss(); }), QPoint(40, 40));
             return panel.isShowing() ? panel.panel() : nullptr;
         },
         [](QAccessibleInterface *popup) { return popup; }, QAccessible::PopupMenu, [&] { return panel.lastFolderMenu()->folderName; },
         [&] {
             // Here every entry of the four lists is one item, so the sizes simply add up.
             const FolderContextMenuModel &shown = *panel.lastFolderMenu();
             return int(shown.quickActions.size() + shown.viewSection.size() + shown.createSection.size() + shown.utilitySection.size());
         },
         QAccessible::MenuItem, opener, QStringLiteral("k"), QStringLiteral("Keep Folders on Top")},
        {"a crumb's subfolders",
         [&]() -> QWidget * {
             chevron->setFocus();
             chevron->present(chevron->mapToGlobal(QPoint(0, chevron->height())));
             // The subfolders may arrive after the panel shows, so it waits for the list itself,
             // not just for the panel.
             const bool listed = waitUntil([&] { return panel.isShowing() && panel.panel()->findChild<QListView *>(); });
             return listed ? panel.panel() : nullptr;
         },
         [](QAccessibleInterface *popup) { return findAccessible(popup, [](QAccessibleInterface *node) { return node->role() == QAccessible::List; }); },
         QAccessible::List, is(QStringLiteral("Subfolders of crumb")), [] { return 4; }, QAccessible::ListItem, chevron, QStringLiteral("d"),
         QStringLiteral("Dates")},
        {"the workspace menu",
         [&]() -> QWidget * {
             chip->setFocus();
             chip->openMenu();
             // Returns null if no menu opened, which the check in the loop catches before anything
             // is read from it.
             return chip->menu();
         },
         [](QAccessibleInterface *popup) { return popup; }, QAccessible::PopupMenu, is(QStringLiteral("Workspaces")),
         [&] { return int(chip->menu()->rows().size()); }, QAccessible::MenuItem, chip, QStringLiteral("k"), QStringLiteral("Kitchen")},
        {"a permission's levels",
         [&]() -> QWidget * {
             access->menuButton()->setFocus();
             // popup returns at once, where exec would block the test until the menu closed.
             access->menu()->popup(access->menuButton()->mapToGlobal(QPoint(0, access->menuButton()->height())));
             return waitUntil([&] { return access->menu()->isVisible(); }) ? access->menu() : nullptr;
         },
         [](QAccessibleInterface *popup) { return popup; }, QAccessible::PopupMenu, is(QStringLiteral("Owner")),
         [&] { return int(access->menu()->actions().size()); }, QAccessible::MenuItem, access->menuButton(), QStringLiteral("n"),
         QStringLiteral("No Access")},
        {"Add person",
         [&]() -> QWidget * {
             opener->setFocus();
             people.open(opener, {});
             // The list is complete only after loading, so a check made earlier could count fewer
             // than three people.
             return waitUntil([&] { return !people.isLoading(); }) ? &people : nullptr;
         },
         [](QAccessibleInterface *popup) { return findAccessible(popup, QAccessible::List, QStringLiteral("People")); }, QAccessible::List,
         is(QStringLiteral("People")), [] { return 3; }, QAccessible::ListItem, opener, {}, {}},
    };
    // Each round must end with its popup closed: the next one expects to find exactly one open.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *popup = c.open();
        // Fatal, as the rest of the round reads from the popup.
        ASSERT_TRUE(popup && popup->isVisible());
        const QList<QAccessibleInterface *> popups = accessiblePopups();
        ASSERT_EQ(popups.size(), 1) << "the application lists the open popup, and only it";
        EXPECT_EQ(popups.first()->object(), popup);
        QAccessibleInterface *node = c.items(popups.first());
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), c.role);
        EXPECT_EQ(node->text(QAccessible::Name), c.title());
        // An empty name on both sides would satisfy the comparison above, so emptiness is ruled
        // out separately.
        EXPECT_FALSE(c.title().isEmpty());
        // The description of the children in the message shows which item is missing or extra.
        ASSERT_EQ(node->childCount(), c.count()) << qPrintable(describeChildren(node).join(u'\n'));
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *item = node->child(i);
            SCOPED_TRACE(qPrintable(describeAccessible(item)));
            EXPECT_EQ(item->role(), c.itemRole);
            EXPECT_FALSE(item->text(QAccessible::Name).trimmed().isEmpty());
            EXPECT_FALSE(item->state().invalid);
            EXPECT_EQ(item->parent(), node);
            // Parent and index must agree in both directions; a reader walks the tree up as well
            // as down.
            EXPECT_EQ(node->indexOfChild(item), i);
        }

        // The popup has the keyboard (a QMenu takes it as the active popup, leaving the focus
        // where it was): the keys move one highlight the reader hears as focus.
        const auto hasKeyboard = [popup] {
            QWidget *focus = QApplication::focusWidget();
            // For a QMenu the focus widget says nothing, so being the active popup counts instead.
            if (qobject_cast<QMenu *>(popup))
                return QApplication::activePopupWidget() == popup;
            return focus && (focus == popup || popup->isAncestorOf(focus));
        };
        ASSERT_TRUE(waitUntil(hasKeyboard)) << "the keyboard is the popup's";
        // Keys are sent to where real ones would arrive: the menu itself, or the widget inside the
        // popup that has the focus.
        QWidget *keys = qobject_cast<QMenu *>(popup) ? popup : QApplication::focusWidget();
        // Home sets a known starting point, whatever was highlighted on opening, and leaves room
        // for the Down and Up that follow.
        QTest::keyClick(keys, Qt::Key_Home);
        QTest::keyClick(keys, Qt::Key_Down);
        const int first = focusedChild(node);
        // Exactly one item must be heard as focused before its index can serve as the reference.
        ASSERT_GE(first, 0) << qPrintable(describeChildren(node).join(u'\n'));
        QTest::keyClick(keys, Qt::Key_Down);
        EXPECT_NE(focusedChild(node), first) << "Down moved on";
        QTest::keyClick(keys, Qt::Key_Up);
        EXPECT_EQ(focusedChild(node), first) << "Up came back";
        // Add person has no letter, since typing there filters the list instead of moving the
        // highlight.
        if (!c.letter.isEmpty()) {
            QTest::keyClicks(keys, c.letter);
            // Checked first, because the index is used to fetch the child on the next line.
            ASSERT_GE(focusedChild(node), 0);
            EXPECT_EQ(node->child(focusedChild(node))->text(QAccessible::Name), c.letterFinds) << "the first letter finds it";
        }

        QTest::keyClick(keys, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([popup] { return !popup->isVisible(); })) << "Escape closes it";
        // Waited for, since the focus can come back a moment after the popup has gone.
        EXPECT_TRUE(waitUntil([&] { return c.back->hasFocus(); })) << "and gives the keyboard back to its control";
        // A popup that is closed must also leave the list a screen reader gets from the
        // application.
        EXPECT_TRUE(accessiblePopups().isEmpty());
    }
}

} // namespace
} // namespace wf::test
