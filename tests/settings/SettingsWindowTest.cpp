#include "app/UpdaterController.h"
#include "app/widgets/WindowOpener.h"
#include "settings/SettingsRouter.h"
#include "settings/widgets/BrandCard.h"
#include "settings/widgets/SettingsPages.h"
#include "settings/widgets/SettingsRoot.h"
#include "settings/widgets/SettingsSidebarModel.h"

#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"

#include "support/ControlNames.h"
#include "support/TestSupport.h"

#include <QtCore/QPointer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollArea>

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

TEST_F(SettingsWindowTest, ListsTheSectionsWhosePagesExist)
{
    platform::MailStore::setShared(nullptr);
    SettingsRoot root;
    QAbstractItemModelTester tester(root.sectionList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<SettingsSection> withoutMail{SettingsSection::general, SettingsSection::appearance, SettingsSection::customizations,
                                             SettingsSection::workspaces, SettingsSection::behavior, SettingsSection::search,
                                             SettingsSection::keyboard, SettingsSection::servers, SettingsSection::clouds,
                                             SettingsSection::devTools};
    EXPECT_EQ(root.shownSections(), withoutMail);
    EXPECT_FALSE(SettingsPages::exists(SettingsSection::share)) << "not built yet";
    EXPECT_FALSE(root.shownSections().contains(SettingsSection::mailAttachments));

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
                                                                SettingsSection::devTools}));
    withMail.setSearchQuery(QStringLiteral("s"));
    withMail.setSearchQuery(QStringLiteral("mail"));
    EXPECT_EQ(withMail.shownSections(), QList<SettingsSection>{SettingsSection::mailAttachments});
    withMail.setSelection(SettingsSection::mailAttachments);
    EXPECT_EQ(pageName(&withMail), QStringLiteral("settings.page.mailAttachments"));
    platform::MailStore::setShared(nullptr);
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
        {"a section without a page", [](auto &) { SettingsRouter::shared().setRequested(SettingsSection::share); }, {},
         SettingsSection::general},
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
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(reached, (QStringList{"settings.search", "settings.sections", "settings.brandCard", "page"}));

    // Ctrl+W closes the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !window; }));
}

TEST_F(SettingsWindowTest, OpensAtItsSizeAndGrowsWithTheColumnCentred)
{
    SettingsRoot *root = open();
    EXPECT_EQ(WindowOpener::openSettings(), root);
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Wrenfold Settings"));
    EXPECT_EQ(root->size(), QSize(820, 660));
    EXPECT_EQ(root->minimumSize(), QSize(820, 660));
    root->resize(600, 400);
    EXPECT_EQ(root->size(), QSize(820, 660)) << "refuses a smaller size";

    root->resize(1400, 900);
    ASSERT_TRUE(waitUntil([&] { return root->size() == QSize(1400, 900) && root->pageColumn()->width() == 620; }));
    const QWidget *column = root->pageColumn();
    const QWidget *pane = column->parentWidget();
    const int left = column->x();
    const int right = pane->width() - column->geometry().right() - 1;
    EXPECT_LE(std::abs(left - right), 2) << "centred: " << left << " and " << right;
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
