#include "app/UpdaterController.h"
#include "app/widgets/WindowOpener.h"
#include "settings/SettingsRouter.h"
#include "settings/widgets/BrandCard.h"
#include "settings/widgets/SettingsPages.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsRoot.h"
#include "settings/widgets/SettingsSidebarModel.h"

#include "platform/DefaultsStore.h"
#include "account/AuthClient.h"
#include "platform/MailStore.h"
#include "platform/SecretStore.h"
#include "share/ShareTerms.h"

#include "support/ChildTest.h"
#include "support/ControlNames.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtGui/QAccessible>

#include <functional>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::waitUntil;

namespace {

class SettingsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The About page uses the app's one updater: made over the process's own store, never
        // over a test's store that goes with the test.
        UpdaterController::shared();
        platform::DefaultsStore::setShared(&defaults);
        SettingsRouter::shared().setRequested(std::nullopt);
    }
    void TearDown() override
    {
        delete window.data();
        SettingsRouter::shared().setRequested(std::nullopt);
        platform::MailStore::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// Opens the window as the app does and waits until it is shown and active.
    SettingsRoot *open()
    {
        window = qobject_cast<SettingsRoot *>(WindowOpener::openSettings());
        EXPECT_TRUE(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    /// The section of the list's selected row, or none when no row is selected.
    static std::optional<SettingsSection> selectedRow(SettingsRoot *root)
    {
        const QModelIndexList selected = root->sectionList()->selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return std::nullopt;
        return fromRawValue<SettingsSection>(selected.first().data(SettingsSidebarModel::SectionRole).toString());
    }

    /// The section of the page shown, by its raw value.
    static QString pageName(SettingsRoot *root)
    {
        return root->page() ? QStringLiteral("settings.page.") + root->page()->property(SettingsPages::kSectionProperty).toString()
                            : QString();
    }

    platform::MemoryDefaultsStore defaults;
    QPointer<SettingsRoot> window;
};

} // namespace

/// The names of the objects of the window's accessible tree that report the focus.
static QStringList focusedObjects(QWidget *window)
{
    QStringList found;
    const std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        if (!node || depth > 60)
            return;
        const QAccessible::State state = node->state();
        if (state.focused && !state.invisible)
            found << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return found;
}

TEST_F(SettingsWindowTest, ListsTheSectionsWhosePagesExist)
{
    platform::MailStore::setShared(nullptr);
    SettingsRoot root;
    QAbstractItemModelTester tester(root.sectionList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<SettingsSection> withoutMail{SettingsSection::general, SettingsSection::appearance, SettingsSection::customizations,
                                             SettingsSection::workspaces, SettingsSection::behavior, SettingsSection::search,
                                             SettingsSection::keyboard, SettingsSection::servers, SettingsSection::clouds,
                                             SettingsSection::share, SettingsSection::devTools, SettingsSection::account};
    EXPECT_EQ(root.shownSections(), withoutMail);
    EXPECT_TRUE(SettingsPages::exists(SettingsSection::share));
    EXPECT_FALSE(root.shownSections().contains(SettingsSection::mailAttachments));
    root.setSelection(SettingsSection::account);
    EXPECT_EQ(pageName(&root), QStringLiteral("settings.page.account"));

    wf::test::TempTree tree;
    platform::FixedMailStore store{tree.dir(QStringLiteral("Mail")), {}};
    platform::MailStore::setShared(&store);
    SettingsRoot withMail;
    QAbstractItemModelTester mailTester(withMail.sectionList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(withMail.shownSections(), (QList<SettingsSection>{SettingsSection::general, SettingsSection::appearance,
                                                                SettingsSection::customizations, SettingsSection::workspaces,
                                                                SettingsSection::behavior, SettingsSection::search,
                                                                SettingsSection::mailAttachments, SettingsSection::keyboard,
                                                                SettingsSection::servers, SettingsSection::clouds,
                                                                SettingsSection::share, SettingsSection::devTools,
                                                                SettingsSection::account}));
    withMail.setSearchQuery(QStringLiteral("s"));
    withMail.setSearchQuery(QStringLiteral("mail"));
    EXPECT_EQ(withMail.shownSections(), QList<SettingsSection>{SettingsSection::mailAttachments});
    withMail.setSelection(SettingsSection::mailAttachments);
    EXPECT_EQ(pageName(&withMail), QStringLiteral("settings.page.mailAttachments"));
    platform::MailStore::setShared(nullptr);
}

TEST_F(SettingsWindowTest, TheLinksRowAsksForAttentionUntilTheTermsAreAccepted)
{
    platform::MemorySecretStore keyring;
    platform::SecretStore::setSharedForTesting(&keyring);
    const QString versionKey = QString::fromLatin1(ShareTerms::kAcceptedVersionKey);
    const auto dot = [](SettingsRoot &root) {
        QAbstractItemModel *model = root.sectionList()->model();
        const int row = int(root.shownSections().indexOf(SettingsSection::share));
        return model->index(row, 0).data(SettingsSidebarModel::AttentionRole).toBool();
    };
    const std::pair<std::optional<QString>, bool> cases[] = {
        {std::nullopt, true},
        {QStringLiteral("2025-12-01"), true},
        {QStringLiteral("2026-09-29"), false},
        {QStringLiteral("2027-01-01"), false},
    };
    for (const auto &[stored, shown] : cases) {
        SCOPED_TRACE(stored.value_or(QStringLiteral("none")).toStdString());
        if (stored)
            defaults.setString(versionKey, *stored);
        else
            defaults.remove(versionKey);
        SettingsRoot root;
        EXPECT_EQ(dot(root), shown);
    }

    defaults.setString(versionKey, QStringLiteral("2025-12-01"));
    SettingsRoot root;
    QSignalSpy changed(root.sectionList()->model(), &QAbstractItemModel::dataChanged);
    ShareTerms::shared().accept();
    EXPECT_FALSE(dot(root));
    EXPECT_GE(changed.count(), 1) << "the row is drawn again";
    EXPECT_EQ(root.sectionList()->model()->index(int(root.shownSections().indexOf(SettingsSection::share)), 0)
                  .data(Qt::AccessibleDescriptionRole)
                  .toString(),
              QString());
    // The confirmation's read of the session is over before the keyring goes.
    ASSERT_TRUE(waitUntil([] { return AuthClient::shared().isLoaded(); }));
    wf::test::finish(AuthClient::shared().whenLoaded());
    platform::SecretStore::setSharedForTesting(nullptr);
}

TEST_F(SettingsWindowTest, TheSearchNeverChangesTheSelectionOrThePage)
{
    SettingsRoot *root = open();
    root->setSelection(SettingsSection::search);
    QWidget *page = root->page();
    root->setSearchQuery(QStringLiteral("sea"));
    EXPECT_EQ(root->shownSections(), QList<SettingsSection>{SettingsSection::search});
    EXPECT_EQ(selectedRow(root), SettingsSection::search);
    root->setSearchQuery(QStringLiteral("work"));
    EXPECT_EQ(root->shownSections(), QList<SettingsSection>{SettingsSection::workspaces});
    EXPECT_EQ(root->selection(), SettingsSection::search);
    EXPECT_EQ(root->page(), page);
    EXPECT_EQ(selectedRow(root), std::nullopt) << "the selection has no visible row";
    root->setSearchQuery(QStringLiteral("nothing like it"));
    EXPECT_TRUE(root->shownSections().isEmpty());
    EXPECT_EQ(root->page(), page);
    root->setSearchQuery(QString());
    EXPECT_EQ(selectedRow(root), SettingsSection::search);
}

TEST_F(SettingsWindowTest, ARequestIsServedOnceAndTheLastOneWins)
{
    struct Case {
        const char *name;
        std::function<void(SettingsWindowTest &)> before; // with the window closed
        std::function<void(SettingsRoot *)> after;        // with the window open
        SettingsSection shown;
        bool aboutSelected = false;
    };
    const Case cases[] = {
        {"a request while closed", [](auto &) { SettingsRouter::shared().setRequested(SettingsSection::devTools); }, {},
         SettingsSection::devTools},
        {"two requests before opening",
         [](auto &) {
             SettingsRouter::shared().setRequested(SettingsSection::devTools);
             SettingsRouter::shared().setRequested(SettingsSection::workspaces);
         },
         {}, SettingsSection::workspaces},
        {"a request while open", {}, [](SettingsRoot *) { SettingsRouter::shared().setRequested(SettingsSection::search); },
         SettingsSection::search},
        {"a request for about", [](auto &) { SettingsRouter::shared().setRequested(SettingsSection::about); }, {},
         SettingsSection::about, true},
        {"mail attachments without a mail store",
         [](auto &) { SettingsRouter::shared().setRequested(SettingsSection::mailAttachments); }, {},
         SettingsSection::general},
        {"a request for links", [](auto &) { SettingsRouter::shared().setRequested(SettingsSection::share); }, {},
         SettingsSection::share},
        {"no request", {}, {}, SettingsSection::general},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before(*this);
        SettingsRoot *root = open();
        if (c.after)
            c.after(root);
        EXPECT_EQ(root->selection(), c.shown);
        EXPECT_EQ(pageName(root), QStringLiteral("settings.page.") + rawValue(c.shown));
        EXPECT_FALSE(SettingsRouter::shared().requested());
        EXPECT_EQ(root->brandCard()->isSelected(), c.aboutSelected);
        if (c.aboutSelected) {
            EXPECT_EQ(selectedRow(root), std::nullopt);
        }
        window->close();
        ASSERT_TRUE(waitUntil([&] { return !window; }));
    }
}

TEST_F(SettingsWindowTest, ARequestForTheSectionShownIsEmptiedWithoutRebuildingIt)
{
    SettingsRoot *root = open();
    root->setSelection(SettingsSection::devTools);
    const QPointer<QWidget> page = root->page();
    WindowOpener::openSettings(SettingsSection::devTools);
    EXPECT_FALSE(SettingsRouter::shared().requested());
    EXPECT_EQ(root->page(), page);
    EXPECT_EQ(WindowOpener::openSettings(SettingsSection::workspaces), root) << "one window";
    EXPECT_EQ(root->selection(), SettingsSection::workspaces);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page) << "only the selected page exists";
}

TEST_F(SettingsWindowTest, TheKeyboardFindsAndShowsAPage)
{
    SettingsRoot *root = open();
    QTest::keyClick(root, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return root->searchField()->hasFocus(); }));
    QTest::keyClicks(root->searchField(), QStringLiteral("serv"));
    EXPECT_EQ(root->shownSections(), QList<SettingsSection>{SettingsSection::servers});
    QTest::keyClick(root->searchField(), Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return root->sectionList()->hasFocus(); }));
    QTest::keyClick(root->sectionList(), Qt::Key_Return);
    EXPECT_EQ(root->selection(), SettingsSection::servers);
    EXPECT_EQ(pageName(root), QStringLiteral("settings.page.servers"));

    // Escape empties the field that holds text; the list is whole again.
    root->searchField()->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClick(root->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(root->searchQuery().isEmpty());
    EXPECT_EQ(root->shownSections(), SettingsPages::listedSections());

    // Up and Down in the list show the page of the row reached.
    root->sectionList()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(root->sectionList(), Qt::Key_Down);
    EXPECT_EQ(root->selection(), SettingsSection::clouds);
    QTest::keyClick(root->sectionList(), Qt::Key_Up);
    QTest::keyClick(root->sectionList(), Qt::Key_Up);
    EXPECT_EQ(root->selection(), SettingsSection::keyboard);
    QTest::keyClick(root->sectionList(), Qt::Key_Up);
    EXPECT_EQ(root->selection(), SettingsSection::search);
    EXPECT_EQ(pageName(root), QStringLiteral("settings.page.search"));

    // Tab: the search field, the list, the brand card, then the page's controls.
    root->searchField()->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 4; ++i) {
        QWidget *focused = QApplication::focusWidget();
        reached << (root->page()->isAncestorOf(focused) ? QStringLiteral("page") : focused->objectName());
        // A screen reader hears of one named focused object at each stop: in the list, its
        // current row alone; the row does not stay focused once Tab has left the list.
        const QStringList focusedNames = focusedObjects(root);
        const QStringList wanted =
            focused == root->sectionList() ? QStringList{QStringLiteral("Search")} : QStringList{focusedNames.value(0)};
        EXPECT_EQ(focusedNames, wanted) << "at " << reached.constLast().toStdString();
        EXPECT_FALSE(focusedNames.value(0).isEmpty()) << reached.constLast().toStdString();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(reached, (QStringList{"settings.search", "settings.sections", "settings.brandCard", "page"}));

    // Ctrl+W closes the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !window; }));
}

// A screen reader (or any tool of the accessibility bus) chooses a section by selecting its
// row, which leaves the current row where it was: the page follows the selection all the same,
// and a mouse click and the keyboard go on from there.
TEST_F(SettingsWindowTest, ARowSelectedByAScreenReaderShowsItsPage)
{
    SettingsRoot *root = open();
    QListView *list = root->sectionList();
    auto *sections = qobject_cast<SettingsSidebarModel *>(list->model());
    ASSERT_TRUE(sections);
    root->setSelection(SettingsSection::customizations);
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(reader && reader->tableInterface());
    for (const SettingsSection section : {SettingsSection::general, SettingsSection::keyboard, SettingsSection::customizations}) {
        SCOPED_TRACE(rawValue(section).toStdString());
        ASSERT_TRUE(reader->tableInterface()->selectRow(sections->row(section)));
        EXPECT_EQ(root->selection(), section);
        EXPECT_EQ(pageName(root), QStringLiteral("settings.page.") + rawValue(section));
        EXPECT_EQ(selectedRow(root), section);
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
        EXPECT_EQ(list->currentIndex().row(), sections->row(section)) << "the keyboard goes on from the row chosen";
        root->searchField()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return root->searchField()->hasFocus(); }));
        EXPECT_FALSE(list->currentIndex().isValid()) << "no row reads as focused while the keyboard is elsewhere";
    }
    // The mouse, then the keyboard, from the row the reader chose.
    const QModelIndex general = sections->index(sections->row(SettingsSection::general));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(general).center());
    EXPECT_EQ(root->selection(), SettingsSection::general);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(root->selection(), SettingsSection::appearance);
    EXPECT_EQ(pageName(root), QStringLiteral("settings.page.appearance"));
}

TEST_F(SettingsWindowTest, OpensAtItsSizeAndGrowsWithTheColumnCentred)
{
    SettingsRoot *root = open();
    EXPECT_EQ(WindowOpener::openSettings(), root);
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Settings")) << "the title bar adds the app's name";
    const QRect available = root->screen()->availableGeometry();
    EXPECT_EQ(root->geometry(), SettingsRoot::placement(available, QSize(820, 660), root->minimumSize(), root->windowHandle()->frameMargins()));
    EXPECT_LT(root->minimumWidth(), 820);
    EXPECT_LT(root->minimumHeight(), 660);
    root->resize(100, 100);
    EXPECT_EQ(root->size(), root->minimumSize()) << "refuses a size under its minimum";

    root->resize(1400, 900);
    ASSERT_TRUE(waitUntil([&] { return root->size() == QSize(1400, 900) && root->pageColumn()->width() == 620; }));
    const QWidget *column = root->pageColumn();
    const QWidget *pane = column->parentWidget();
    const int left = column->x();
    const int right = pane->width() - column->geometry().right() - 1;
    EXPECT_LE(std::abs(left - right), 2) << "centred: " << left << " and " << right;
}

TEST(SettingsWindowPlacement, ShrinksToTheScreenAndCentresTheFrame)
{
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        const char *name;
        QRect available;
        QSize minimum;
        QRect expected;
    };
    const Case cases[] = {
        {"room to spare: the preferred size, centred", QRect(0, 0, 1920, 1080), QSize(500, 300), QRect(550, 223, 820, 660)},
        {"a short screen: as tall as fits", QRect(0, 0, 960, 600), QSize(500, 300), QRect(70, 30, 820, 566)},
        {"a narrow and short one", QRect(0, 0, 640, 360), QSize(500, 200), QRect(4, 30, 632, 326)},
        {"a panel at the top: below it", QRect(0, 32, 960, 568), QSize(500, 300), QRect(70, 62, 820, 534)},
        {"a second screen to the right", QRect(1440, 0, 1280, 720), QSize(500, 300), QRect(1670, 43, 820, 660)},
        {"a minimum larger than the screen wins, from the corner", QRect(0, 0, 640, 360), QSize(700, 400), QRect(4, 30, 700, 400)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect inside = SettingsRoot::placement(c.available, QSize(820, 660), c.minimum, frame);
        EXPECT_EQ(inside, c.expected);
        if (c.minimum.width() <= c.available.width()) {
            EXPECT_TRUE(c.available.contains(inside.marginsAdded(frame)));
        }
    }
}

/// The bottom-most shown part of a settings page, outside the lists that scroll on their own.
QWidget *lastRowOf(QWidget *page)
{
    QWidget *last = nullptr;
    int lastBottom = -1;
    const auto consider = [&](QWidget *widget) {
        if (!widget->isVisibleTo(page))
            return;
        // The parts themselves (a label, a control), not the groups that hold them.
        for (const QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(page))
                return;
        }
        for (QWidget *up = widget->parentWidget(); up && up != page; up = up->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea *>(up))
                return;
        }
        const int bottom = widget->mapTo(page, QPoint(0, widget->height())).y();
        if (bottom > lastBottom) {
            lastBottom = bottom;
            last = widget;
        }
    };
    for (QWidget *widget : page->findChildren<QWidget *>())
        consider(widget);
    return last;
}

// Run by SettingsWindowScreens below, in a process whose offscreen screen the parent chose.
TEST_F(SettingsWindowTest, DISABLED_FitsTheScreenItOpensOnAndEveryRowIsReachable)
{
    wf::test::TempTree tree;
    platform::FixedMailStore store{tree.dir(QStringLiteral("Mail")), {}};
    platform::MailStore::setShared(&store);
    SettingsRoot *root = open();
    const QRect available = root->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(root->frameGeometry()))
        << "frame " << root->frameGeometry().width() << "x" << root->frameGeometry().height() << " on " << available.width() << "x"
        << available.height();
    EXPECT_LE(root->minimumHeight(), int(available.height() * SettingsRoot::kMaximumMinimumHeightShare));
    EXPECT_LE(root->minimumWidth(), available.width());

    root->resize(root->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return root->size() == root->minimumSize(); }));
    // A picture of the smallest window, to look at, when WF_SHOT_DIR names a folder.
    if (const QString shots = qEnvironmentVariable("WF_SHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        root->grab().save(shots + QStringLiteral("/settings-%1x%2.png").arg(available.width()).arg(available.height()));
    }
    const QRect inWindow = root->rect();
    const QWidget *brand = root->brandCard();
    EXPECT_TRUE(inWindow.contains(QRect(brand->mapTo(root, QPoint()), brand->size()))) << "the About card shows";
    QScrollArea *scroller = root->pageScroller();
    for (SettingsSection section : SettingsPages::listedSections()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        root->setSelection(section);
        QWidget *viewport = scroller->viewport();
        QRect shown;
        const bool reached = waitUntil([&] {
            QWidget *last = lastRowOf(root->page());
            if (!last)
                return false;
            scroller->ensureWidgetVisible(last, 0, 0);
            shown = QRect(last->mapTo(viewport, QPoint()), last->size());
            // Its foot in view (a row taller than the view shows its end), nothing cut at the sides.
            return shown.left() >= 0 && shown.right() < viewport->width() && shown.bottom() >= 0 && shown.bottom() < viewport->height();
        });
        EXPECT_TRUE(reached) << "the last row at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
                             << " in a view of " << viewport->width() << "x" << viewport->height();
    }
}

TEST(SettingsWindowScreens, TheWindowFitsEveryScreenAtEveryFontSize)
{
    struct Case {
        const char *name;
        int width;
        int height;
        int dpi; // 96 is 1x: Qt scales by the screen's logical DPI, as QT_FONT_DPI does under X11
    };
    const Case cases[] = {
        {"1440x900 at 1x", 1440, 900, 96},   {"1440x900 at 1.5x", 1440, 900, 144}, {"1440x900 at 2x", 1440, 900, 192},
        {"1280x720 at 1x", 1280, 720, 96},   {"1280x720 at 1.5x", 1280, 720, 144}, {"1280x720 at 2x", 1280, 720, 192},
    };
    wf::test::TempTree tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString config = tree.file(QStringLiteral("screen-%1.json").arg(c.name).replace(u' ', u'-'),
                                         QStringLiteral(R"({"screens":[{"name":"s","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":%3}]})")
                                             .arg(c.width)
                                             .arg(c.height)
                                             .arg(c.dpi)
                                             .toUtf8());
        wf::test::ScopedEnvironment environment;
        environment.set("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=") + config);
        wf::test::expectChildTestPasses(QStringLiteral("SettingsWindowTest.DISABLED_FitsTheScreenItOpensOnAndEveryRowIsReachable"));
    }
}

TEST_F(SettingsWindowTest, EveryRowsControlIsLabelledByItsTitle)
{
    wf::test::TempTree tree;
    platform::FixedMailStore store{tree.dir(QStringLiteral("Mail")), {}};
    platform::MailStore::setShared(&store);
    SettingsRoot *root = open();
    const auto labels = [](QWidget *control) {
        QStringList names;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(control);
        for (const auto &[other, relation] : node->relations(QAccessible::Label))
            names << other->text(QAccessible::Name);
        return names;
    };
    int combos = 0;
    for (SettingsSection section : SettingsPages::listedSections()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        root->setSelection(section);
        for (SettingsRow *row : root->page()->findChildren<SettingsRow *>()) {
            QWidget *trailing = row->trailing();
            if (!trailing)
                continue;
            QList<QWidget *> controls;
            if (trailing->focusPolicy() & Qt::TabFocus)
                controls << trailing;
            for (QComboBox *combo : trailing->findChildren<QComboBox *>(Qt::FindDirectChildrenOnly))
                controls << combo;
            for (QWidget *control : controls) {
                SCOPED_TRACE(row->title().toStdString());
                combos += qobject_cast<QComboBox *>(control) ? 1 : 0;
                EXPECT_TRUE(labels(control).contains(row->title())) << labels(control).join(u'|').toStdString();
            }
        }
    }
    EXPECT_GT(combos, 0) << "the menus are among them";

    // The Activity row's menu: its value as its name, its row's title through the relation.
    root->setSelection(SettingsSection::general);
    auto *retention = root->page()->findChild<QComboBox *>(QStringLiteral("settings.activityRetention"));
    ASSERT_TRUE(retention);
    EXPECT_EQ(labels(retention), QStringList{QStringLiteral("Keep activity")});
}

TEST_F(SettingsWindowTest, EveryControlOfEveryListedPageIsNamed)
{
    wf::test::TempTree tree;
    platform::FixedMailStore store{tree.dir(QStringLiteral("Mail")), {}};
    platform::MailStore::setShared(&store);
    SettingsRoot *root = open();
    EXPECT_EQ(wf::test::expectEveryControlNamed(root->sectionList()->parentWidget()), 3);
    for (SettingsSection section : SettingsPages::listedSections()) {
        SCOPED_TRACE(rawValue(section).toStdString());
        root->setSelection(section);
        wf::test::expectEveryControlNamed(root->page());
    }
}

namespace {

constexpr const char *kTitleChildVariable = "WF_SETTINGS_TITLE_X_CHILD";

} // namespace

TEST(SettingsWindowTitle, TheTitleBarNamesTheAppOnce)
{
    if (qEnvironmentVariableIsSet(kTitleChildVariable))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = wf::test::missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();
    if (!wf::test::hasProgram(QStringLiteral("xprop")))
        GTEST_SKIP() << "needs xprop";
    wf::test::expectPassesUnderXvfb(kTitleChildVariable, QStringLiteral("SettingsWindowTitle.Child"));
}

TEST(SettingsWindowTitle, Child)
{
    if (!qEnvironmentVariableIsSet(kTitleChildVariable))
        GTEST_SKIP() << "runs under Xvfb, started by TheTitleBarNamesTheAppOnce";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    UpdaterController::shared();
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    // As the app names itself at launch: the title bar of every window then ends with it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Wrenfold"));
    QPointer<QWidget> window = WindowOpener::openSettings();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    // What the window manager reads and draws in the title bar.
    const QString id = QString::number(window->winId());
    QByteArray shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = wf::test::run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")}).out;
        return shown.contains('=');
    }, 20000)) << shown.constData();
    EXPECT_TRUE(shown.contains("= \"Settings")) << shown.constData();
    EXPECT_EQ(shown.count("Wrenfold"), 1) << shown.constData();
    delete window.data();
    platform::DefaultsStore::setShared(nullptr);
}
