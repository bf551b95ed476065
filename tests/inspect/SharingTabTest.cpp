#include "inspect/widgets/ACLRow.h"
#include "inspect/widgets/AccessRow.h"
#include "inspect/widgets/AddPersonPopover.h"
#include "inspect/widgets/PropertiesSharingTab.h"
#include "inspect/widgets/UserRowButton.h"

#include "PermissionFixtures.h"
#include "platform/Paths.h"
#include "support/AccessibleTree.h"
#include "support/FatVolume.h"
#include "support/TestSupport.h"
#include "ui/widgets/MenuAccessibility.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtTest/QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace wf;
using test::octalMode;
using test::run;
using A = SharingAccess;

namespace {

bool settle(PropertiesSharingTab &tab)
{
    return test::waitUntil([&] { return !tab.model().isWorking(); }, 10000);
}

QAction *menuAction(AccessRow *row, const QString &level)
{
    return row->menu()->findChild<QAction *>(level, Qt::FindDirectChildrenOnly);
}

struct PeopleReset {
    ~PeopleReset() { AddPersonPopover::setPeopleSourceForTesting(nullptr); }
};

} // namespace

TEST(SharingTab, RowsShowAndChangeTheItemsAccess)
{
    test::TempTree tree;
    const QString path = tree.file(QStringLiteral("notes.txt"), "x");
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("644"), path}).exitCode, 0);
    PropertiesSharingTab tab(test::localFileItem(path));
    EXPECT_EQ(tab.accessRow(6)->levelText(), QStringLiteral("—"));
    EXPECT_FALSE(tab.accessRow(6)->menuButton()->isEnabled());
    tab.show();
    ASSERT_TRUE(settle(tab));
    const QString me = QString::fromUtf8(run(QStringLiteral("id"), {QStringLiteral("-un")}).out.trimmed());
    EXPECT_EQ(tab.accessRow(6)->title(), me + QStringLiteral(" (Me)"));
    EXPECT_EQ(tab.accessRow(6)->levelText(), QStringLiteral("Read & Write"));
    EXPECT_EQ(tab.accessRow(6)->menuButton()->text(), QStringLiteral("Read && Write")) << "the ampersand shown, not a mnemonic";
    EXPECT_EQ(tab.accessRow(0)->levelText(), QStringLiteral("Read only"));
    EXPECT_TRUE(tab.accessRow(0)->menuButton()->isEnabled());
    EXPECT_TRUE(tab.warningTexts().isEmpty());
    EXPECT_TRUE(tab.bannerText().isEmpty());
    ASSERT_NE(tab.addPersonButton(), nullptr);
    EXPECT_EQ(tab.addPersonButton()->objectName(), QStringLiteral("properties.addPerson"));

    // Everyone may write: the world-writable warning and an orange globe.
    menuAction(tab.accessRow(0), QStringLiteral("Read & Write"))->trigger();
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(octalMode(path), QStringLiteral("646"));
    EXPECT_EQ(tab.warningTexts(), QStringList{QStringLiteral("Anyone with an account on this computer can change this file.")});
    EXPECT_NE(tab.accessRow(0)->symbolTint(), tab.accessRow(3)->symbolTint());
}

TEST(SharingTab, NotesForWhatHasNoPermissionsHere)
{
    test::TempTree tree;
    const QString link = tree.symlink(QStringLiteral("shortcut"), tree.file(QStringLiteral("target.txt"), "x"));
    FileItem server;
    server.url = QUrl(QStringLiteral("sftp://nas.local/home/a.txt"));
    FileItem archived;
    archived.url = QUrl(QStringLiteral("wrenfold-archive:///tmp/a.zip/inside.txt"));
    struct Case {
        const char *name;
        FileItem item;
        const char *note;
    };
    const Case cases[] = {
        {"server without a mode", server, "This server doesn’t report permissions for its items."},
        {"archive entry", archived, "Items inside an archive have no permissions to change."},
        {"link", test::localFileItem(link), "“shortcut” is a link. Its permissions belong to the item it points to."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesSharingTab tab(c.item);
        tab.show();
        EXPECT_EQ(tab.noteText(), QString::fromUtf8(c.note));
        EXPECT_EQ(tab.accessRow(6), nullptr);
        EXPECT_EQ(tab.addPersonButton(), nullptr);
    }
    FileItem listed = server;
    listed.posixMode = 04755;
    PropertiesSharingTab tab(listed);
    tab.show();
    EXPECT_NE(tab.accessRow(6), nullptr);
    EXPECT_EQ(tab.addPersonButton(), nullptr) << "no action bar for a server item";
    EXPECT_EQ(tab.warningTexts(), QStringList{QStringLiteral("Runs with its owner's privileges, whoever opens it.")});
}

TEST(SharingTab, AddPersonOffersThoseNotListedAndAddsThePick)
{
    test::TempTree tree;
    if (!test::keepsAccessLists(tree))
        GTEST_SKIP() << "the test folder's file system refuses access lists";
    const PeopleReset reset;
    const QString me = QString::fromUtf8(run(QStringLiteral("id"), {QStringLiteral("-un")}).out.trimmed());
    AddPersonPopover::setPeopleSourceForTesting([me] { return QStringList{QStringLiteral("alice"), QStringLiteral("nobody"), me}; });
    const QString path = tree.file(QStringLiteral("plan.txt"), "x");
    ASSERT_TRUE(test::setfacl({QStringLiteral("-m"), QStringLiteral("u:nobody:rw-"), path}));
    PropertiesSharingTab tab(test::localFileItem(path));
    tab.show();
    ASSERT_TRUE(settle(tab));
    ASSERT_EQ(tab.entryRows().size(), 1);
    EXPECT_EQ(tab.entryRows()[0]->title(), QStringLiteral("nobody"));
    EXPECT_EQ(tab.entryRows()[0]->levelText(), QStringLiteral("Read & Write"));

    tab.addPersonButton()->click();
    AddPersonPopover *popover = tab.addPersonPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !popover->isLoading(); }));
    EXPECT_EQ(popover->offeredNames(), QStringList{QStringLiteral("alice")});

    // "alice" may not exist here: pick one who does, the pick goes through the same path.
    popover->hide();
    ASSERT_TRUE(run(QStringLiteral("setfacl"), {QStringLiteral("-x"), QStringLiteral("u:nobody"), path}).exitCode == 0);
    tab.model().load();
    ASSERT_TRUE(settle(tab));
    tab.addPersonButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !popover->isLoading(); }));
    popover->searchField()->setText(QStringLiteral("  NOB "));
    const QList<UserRowButton *> rows = popover->findChildren<UserRowButton *>();
    ASSERT_EQ(rows.size(), 1);
    rows[0]->click();
    EXPECT_FALSE(popover->isVisible());
    ASSERT_TRUE(settle(tab));
    EXPECT_TRUE(test::facl(path).contains(QStringLiteral("user:65534:r--")));
    ASSERT_EQ(tab.entryRows().size(), 1);

    // Remove from the entry's menu.
    ACLRow *row = tab.entryRows()[0];
    QAction *remove = row->menu()->findChild<QAction *>(QStringLiteral("remove"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    ASSERT_TRUE(settle(tab));
    EXPECT_TRUE(tab.entryRows().isEmpty());
}

TEST(SharingTab, AddPersonMatchesAnywhereIgnoringCase)
{
    const QStringList people{QStringLiteral("Bob"), QStringLiteral("alice"), QStringLiteral("malik")};
    struct Case {
        const char *name;
        QStringList excluded;
        const char *query;
        QStringList expected;
    };
    const Case cases[] = {
        {"spaces offer everyone not left out", {QStringLiteral("Bob")}, "   ", {QStringLiteral("alice"), QStringLiteral("malik")}},
        {"any case, anywhere", {}, "ALI", {QStringLiteral("alice"), QStringLiteral("malik")}},
        {"all left out", people, "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddPersonPopover::matching(people, c.excluded, QString::fromUtf8(c.query)), c.expected) << c.name;

    const PeopleReset reset;
    AddPersonPopover::setPeopleSourceForTesting([people] { return people; });
    AddPersonPopover popover;
    popover.open(nullptr, people);
    ASSERT_TRUE(test::waitUntil([&] { return !popover.isLoading(); }));
    EXPECT_TRUE(popover.emptyLabel()->isVisible());
    EXPECT_EQ(popover.emptyLabel()->text(), QStringLiteral("No users found"));
}

TEST(SharingTab, EntryRowsByKind)
{
    ACLEntry group;
    group.kind = ACLEntry::Kind::group;
    group.name = QStringLiteral("staff");
    group.access = A::readOnly;
    ACLRow groupRow(group);
    EXPECT_EQ(groupRow.title(), QStringLiteral("staff"));
    EXPECT_EQ(groupRow.menuButton()->text(), QStringLiteral("Read only"));
    EXPECT_EQ(groupRow.subtitle(), QStringLiteral("Group"));
    ACLEntry person = group;
    person.kind = ACLEntry::Kind::user;
    ACLRow personRow(person);
    EXPECT_EQ(personRow.subtitle(), QStringLiteral("Added user"));

    // Choosing the level shown still asks for it.
    int chosen = 0;
    QObject::connect(&groupRow, &AccessRow::chosen, [&](SharingAccess level) { chosen += level == A::readOnly; });
    menuAction(&groupRow, QStringLiteral("Read only"))->trigger();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(menuAction(&groupRow, QStringLiteral("No Access")), nullptr);
}

// The menu opens on the level in force, checked and current, so that the keys start from it:
// Return keeps it, Up picks the one above. An arrow from nothing used to land on Read & Write.
TEST(SharingTab, TheLevelMenuOpensOnTheLevelInForce)
{
    test::TempTree tree;
    const QString path = tree.file(QStringLiteral("notes.txt"), "x");
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("640"), path}).exitCode, 0);
    PropertiesSharingTab tab(test::localFileItem(path));
    tab.show();
    ASSERT_TRUE(settle(tab));
    AccessRow *others = tab.accessRow(0);
    ASSERT_EQ(others->levelText(), QStringLiteral("No Access"));
    struct Case {
        const char *name;
        QList<Qt::Key> keys;
        std::optional<A> chosen;
    };
    const Case cases[] = {
        {"Return keeps the level", {Qt::Key_Return}, A::noAccess},
        {"Escape: nothing", {Qt::Key_Escape}, std::nullopt},
        {"Up, Return: the level above", {Qt::Key_Up, Qt::Key_Return}, A::readOnly},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<A> chosen;
        const QMetaObject::Connection connection =
            QObject::connect(others, &AccessRow::chosen, [&](SharingAccess level) { chosen = level; });
        QMenu *menu = others->menu();
        menu->popup(others->menuButton()->mapToGlobal(QPoint(0, others->menuButton()->height())));
        ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 10000));
        ASSERT_NE(menu->activeAction(), nullptr);
        EXPECT_EQ(menu->activeAction(), menuAction(others, QStringLiteral("No Access")));
        EXPECT_TRUE(menu->activeAction()->isChecked());
        EXPECT_EQ(std::count_if(menu->actions().cbegin(), menu->actions().cend(), [](QAction *a) { return a->isChecked(); }), 1);
        for (const Qt::Key key : c.keys)
            QTest::keyClick(menu, key);
        ASSERT_TRUE(test::waitUntil([&] { return !menu->isVisible(); }, 10000));
        EXPECT_EQ(chosen, c.chosen);
        QObject::disconnect(connection);
    }
}

TEST(SharingTab, TheLevelButtonsAndTheirMenuReadAsTheyShow)
{
    test::TempTree tree;
    const QString path = tree.file(QStringLiteral("notes.txt"), "x");
    ASSERT_EQ(run(QStringLiteral("chmod"), {QStringLiteral("640"), path}).exitCode, 0);
    PropertiesSharingTab tab(test::localFileItem(path));
    tab.show();
    ASSERT_TRUE(settle(tab));
    // Each button says whose access it is and what it is: its level is its value.
    const struct {
        int shift;
        const char *name;
    } buttons[] = {{6, "Owner: Read & Write"}, {3, "Group: Read only"}, {0, "All other users: No Access"}};
    for (const auto &button : buttons) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(tab.accessRow(button.shift)->menuButton());
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::ButtonMenu) << button.name;
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(button.name));
    }
    menuAction(tab.accessRow(0), QStringLiteral("Read only"))->trigger();
    ASSERT_TRUE(settle(tab));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tab.accessRow(0)->menuButton())->text(QAccessible::Name),
              QStringLiteral("All other users: Read only")) << "the name follows the level";

    // The level's menu is a popup the application lists, as it does once the app has started,
    // its levels menu items, the one in force checked.
    installMenuAccessibility();
    QMenu *menu = tab.accessRow(3)->menu();
    menu->popup(tab.accessRow(3)->menuButton()->mapToGlobal(QPoint(0, 20)));
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 10000));
    const QList<QAccessibleInterface *> popups = test::accessiblePopups();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups.first()->object(), menu);
    EXPECT_EQ(popups.first()->role(), QAccessible::PopupMenu);
    EXPECT_EQ(test::missingInOrder(test::describeChildren(popups.first()),
                                   {"MenuItem Read & Write unchecked", "MenuItem Read only checked focused", "MenuItem No Access unchecked"}),
              QString())
        << qPrintable(test::describeChildren(popups.first()).join(u'\n'));
    menu->hide();
}

TEST(SharingTab, AddPersonIsAListTheSearchFieldsKeysWalk)
{
    const PeopleReset reset;
    AddPersonPopover::setPeopleSourceForTesting([] {
        return QStringList{QStringLiteral("alice"), QStringLiteral("albert"), QStringLiteral("bob"), QStringLiteral("carol")};
    });
    QWidget window;
    window.setGeometry(0, 0, 300, 80);
    auto *add = new QToolButton(&window);
    add->setText(QStringLiteral("Add"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    AddPersonPopover popover(&window);
    QStringList picked;
    QObject::connect(&popover, &AddPersonPopover::picked, [&](const QString &name) { picked << name; });

    const struct {
        const char *name;
        const char *typed;
        QList<Qt::Key> keys;
        int highlighted;  ///< among the people offered; -1 for none
        QStringList picked;
    } cases[] = {
        {"nothing is highlighted at first", "", {}, -1, {}},
        {"Down takes the first person", "", {Qt::Key_Down}, 0, {}},
        {"Up the last", "", {Qt::Key_Up}, 3, {}},
        {"Down wraps", "", {Qt::Key_Up, Qt::Key_Down}, 0, {}},
        {"typing filters, Down walks what is left", "al", {Qt::Key_Down, Qt::Key_Down}, 1, {}},
        {"Return picks the highlighted person", "", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, -1, {"albert"}},
        {"Escape closes", "", {Qt::Key_Escape}, -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        picked.clear();
        popover.open(add, {});
        ASSERT_TRUE(test::waitUntil([&] { return !popover.isLoading(); }));
        QLineEdit *field = popover.searchField();
        ASSERT_TRUE(test::waitUntil([field] { return field->hasFocus(); })) << "the search field has the keyboard";
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        for (const Qt::Key key : c.keys)
            QTest::keyClick(field, key);
        EXPECT_EQ(picked, c.picked);
        EXPECT_EQ(popover.isVisible(), c.picked.isEmpty() && QString::fromLatin1(c.name) != u"Escape closes");
        if (!popover.isVisible()) {
            if (c.picked.isEmpty()) {
                EXPECT_TRUE(test::waitUntil([add] { return add->hasFocus(); })) << "Escape gives the button the focus back";
            }
            continue;
        }
        // The popup is in the tree; in it the list of people, each a list item, the highlighted one focused.
        const QList<QAccessibleInterface *> popups = test::accessiblePopups();
        ASSERT_EQ(popups.size(), 1);
        EXPECT_EQ(popups.first()->text(QAccessible::Name), QStringLiteral("Add Person"));
        QAccessibleInterface *list = test::findAccessible(popups.first(), QAccessible::List, QStringLiteral("People"));
        ASSERT_TRUE(list);
        const QStringList offered = popover.offeredNames();
        QStringList wanted;
        for (qsizetype i = 0; i < offered.size(); ++i)
            wanted << QStringLiteral("ListItem ") + offered[i] + (i == c.highlighted ? QStringLiteral(" focused") : QString());
        EXPECT_EQ(test::describeChildren(list), wanted);
        EXPECT_TRUE(test::findAccessible(popups.first(), QAccessible::EditableText, QStringLiteral("Search users"))) << "the field";
        popover.hide();
    }
}

TEST(SharingTab, AddPersonIsDisabledWhereTheDiskKeepsNoLists)
{
    const test::FatVolume volume;
    if (!volume.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(volume.skipReason());
    const QString path = volume.path(QStringLiteral("A.TXT"));
    ASSERT_TRUE(test::touch(path));
    PropertiesSharingTab tab(test::localFileItem(path));
    EXPECT_FALSE(tab.addPersonButton()->isEnabled()) << "not before the read either";
    tab.show();
    ASSERT_TRUE(settle(tab));
    EXPECT_FALSE(tab.addPersonButton()->isEnabled());
    EXPECT_EQ(tab.addPersonButton()->toolTip(), QStringLiteral("This disk doesn’t keep access lists."));
    EXPECT_TRUE(tab.accessRow(6)->menuButton()->isEnabled());
}

TEST(SharingTab, TheActionBarButtonsAreCapsulesOfTheTextColour)
{
    test::TempTree tree;
    const QString folder = tree.dir(QStringLiteral("projects"));
    QWidget window;
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    auto *tab = new PropertiesSharingTab(test::localFileItem(folder), &window);
    column->addWidget(tab);
    window.resize(360, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    ASSERT_TRUE(settle(*tab));
    ASSERT_TRUE(test::waitUntil([&] { return tab->applyToEnclosedButton()->isVisible(); }, 30000));
    const QString review = QStringLiteral(WF_BINARY_DIR "/review/inspect");
    QDir().mkpath(review);
    window.grab().save(review + QStringLiteral("/sharing-action-bar.png"));
    for (QToolButton *button : {tab->addPersonButton(), tab->applyToEnclosedButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << "reached by keyboard";
        EXPECT_EQ(button->height(), 34);
        const QImage drawn = window.grab().toImage();
        const QPoint origin = button->mapTo(&window, QPoint(0, 0));
        const int ground = qGray(drawn.pixel(origin.x() - 2 < 0 ? origin.x() + button->width() + 2 : origin.x() - 2, origin.y() + 17));
        EXPECT_LE(std::abs(qGray(drawn.pixel(origin + QPoint(1, 1))) - ground), 2) << "no frame in the corner: a capsule";
        const int fill = qGray(drawn.pixel(origin + QPoint(button->width() / 2, 4)));
        EXPECT_GE(std::abs(fill - ground), 8) << "a faint fill of the text colour";
        EXPECT_LE(std::abs(fill - ground), 40) << "faint";
    }
    EXPECT_EQ(tab->addPersonButton()->width(), tab->applyToEnclosedButton()->width()) << "the two share the row";
}
