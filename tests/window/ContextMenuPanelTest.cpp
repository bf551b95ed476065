// The shared context-menu panel: where a menu goes on the screens, and the file menu's rows.

#include "window/widgets/ContextMenuPanel.h"

#include "platform/NotificationCenter.h"
#include "window/widgets/ContextMenuRows.h"
#include "window/widgets/SubmenuPanel.h"

#include "support/TestSupport.h"

#include <QtCore/QPointer>

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Screen = ContextMenuPanel::ScreenArea;

TEST(ContextMenuPlacement, HangsDownAndRightAndStaysOnScreen)
{
    const Screen one{QRectF(0, 0, 1000, 800), QRectF(0, 30, 1000, 770), 1};
    const Screen second{QRectF(1000, 0, 1000, 800), QRectF(1000, 0, 1000, 800), 1};
    const struct {
        const char *name;
        QSizeF size;
        QPointF point;
        QList<Screen> screens;
        std::optional<Screen> main;
        QRectF expected;
    } cases[] = {
        {"room below and right", {300, 200}, {100, 100}, {one}, one, {100, 100, 300, 200}},
        {"too far right", {300, 200}, {900, 100}, {one}, one, {692, 100, 300, 200}},
        {"too low", {300, 200}, {100, 750}, {one}, one, {100, 592, 300, 200}},
        {"taller than the screen", {300, 900}, {100, 100}, {one}, one, {100, 38, 300, 900}},
        {"wider than the screen", {1200, 200}, {100, 100}, {one}, one, {8, 100, 1200, 200}},
        {"a point outside every screen", {300, 200}, {-500, 2000}, {one, second}, second, {1008, 592, 300, 200}},
        {"the second of two screens", {300, 200}, {1900, 100}, {one, second}, one, {1692, 100, 300, 200}},
        {"no screen at all", {300, 200}, {10.3, 20.3}, {}, std::nullopt, {8, 8, 300, 200}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ContextMenuPanel::placement(c.size, c.point, c.screens, c.main), c.expected) << c.name;

    // Snapped to device pixels: the origin rounded half away from zero, the size rounded up.
    const Screen retina{QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 800), 2};
    EXPECT_EQ(ContextMenuPanel::placement({300.2, 100}, {100.3, 200.26}, {retina}, retina), QRectF(100.5, 200.5, 300.5, 100));
}

TEST(ContextMenuPanelNotices, AShowClosesWhatIsShownAndEachStepIsPosted)
{
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    panel.dismiss();
    QObject context;
    int posts = 0;
    platform::NotificationCenter::shared().addObserver(QString::fromLatin1(ContextMenuPanel::kVisibilityChangedName), &context,
                                                       [&posts](const platform::Notification &) { ++posts; });
    const auto content = [] {
        auto *widget = new QWidget;
        widget->setFixedSize(120, 40);
        return widget;
    };

    panel.show(content(), QPoint(30, 30), false);
    EXPECT_EQ(posts, 2) << "a show from idle: the closing, then the showing";
    EXPECT_TRUE(panel.isShowing());
    const QPointer<QWidget> first = panel.panel();
    ASSERT_TRUE(first && first->isVisible());

    posts = 0;
    panel.show(content(), QPoint(60, 60), false);
    EXPECT_EQ(posts, 2);
    EXPECT_TRUE(panel.isShowing());
    EXPECT_NE(panel.panel(), first.data()) << "a panel of its own";
    EXPECT_TRUE(!first || !first->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the first panel is deleted";

    posts = 0;
    panel.dismiss();
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(panel.isShowing());
    posts = 0;
    panel.dismiss();
    EXPECT_EQ(posts, 1) << "posted even when nothing was shown";
    EXPECT_FALSE(panel.isShowing());
    panel.clearCallsForTesting();
}

TEST(ContextMenuPanelMenus, AFileMenuShowsItsSectionsInOrderAndAChoiceClosesIt)
{
    using Row = FileContextMenuRow;
    int chosen = 0;
    const auto action = [&chosen](const char *id) {
        Row::Action row;
        row.id = QString::fromLatin1(id);
        row.title = row.id;
        row.handler = [&chosen] {
            ++chosen;
            ContextMenuPanel::shared().dismiss();
        };
        return Row{row};
    };
    FileContextMenuModel model;
    FileContextMenuModel::QuickAction cut;
    cut.id = FileContextMenuModel::QuickAction::Kind::cut;
    cut.title = QStringLiteral("Cut");
    model.quickActions << cut;
    model.primarySection << action("open");
    model.secondarySection << action("duplicate") << action("compress");
    model.utilitySection << action("properties");

    ContextMenuPanel &panel = ContextMenuPanel::shared();
    panel.show(model, QPoint(40, 50));
    ASSERT_TRUE(panel.isShowing());
    QPointer<QWidget> window = panel.panel();
    ASSERT_TRUE(window && window->isVisible());
    auto *content = window->findChild<MenuSurface *>(QStringLiteral("fileContextMenu"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->width(), 300);
    EXPECT_EQ(content->mapToGlobal(QPoint(0, 0)), QPoint(40, 50));
    // The pieces from the top, each named.
    QStringList order;
    for (QWidget *child : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().isEmpty())
            order.append(child->objectName());
    }
    std::ranges::sort(order, [content](const QString &a, const QString &b) {
        return content->findChild<QWidget *>(a)->y() < content->findChild<QWidget *>(b)->y();
    });
    EXPECT_EQ(order, (QStringList{QStringLiteral("contextMenuHeader"), QStringLiteral("quickActionBar"),
                                  QStringLiteral("separator.bar"), QStringLiteral("section.primary"),
                                  QStringLiteral("separator.primary"), QStringLiteral("section.secondary"),
                                  QStringLiteral("separator.secondary"), QStringLiteral("section.utility")}));
    QStringList rows;
    for (const auto *row : content->findChild<QWidget *>(QStringLiteral("section.secondary"))->findChildren<ContextMenuRow *>())
        rows << row->objectName();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("duplicate"), QStringLiteral("compress")}));

    auto *duplicate = window->findChild<ContextMenuRow *>(QStringLiteral("duplicate"));
    ASSERT_TRUE(duplicate);
    QTest::mouseClick(duplicate, Qt::LeftButton, {}, duplicate->rect().center());
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(panel.isShowing());
    EXPECT_EQ(panel.panel(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the menu's window goes with it";
    panel.clearCallsForTesting();
}

/// A window with a text field that counts the Escape presses reaching it, and a menu shown over it.
class ClosingPaths : public ::testing::Test
{
protected:
    QWidget window;
    QLineEdit *field = nullptr;
    int escapes = 0;

    void SetUp() override
    {
        window.setGeometry(0, 0, 400, 300);
        field = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        field->installEventFilter(&counter);
        counter.escapes = &escapes;
        ContextMenuPanel::shared().dismiss();
    }
    void TearDown() override
    {
        ContextMenuPanel::shared().dismiss();
        ContextMenuPanel::shared().clearCallsForTesting();
    }

    QWidget *showMenu(QWidget *content = nullptr)
    {
        if (!content) {
            content = new QWidget;
            content->setFixedSize(120, 60);
        }
        ContextMenuPanel::shared().show(content, QPoint(50, 50), false);
        EXPECT_TRUE(ContextMenuPanel::shared().isShowing());
        return ContextMenuPanel::shared().panel();
    }

    struct EscapeCounter : QObject {
        int *escapes = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                ++*escapes;
            return false;
        }
    } counter;
};

TEST_F(ClosingPaths, EscapeClosesAndGoesNoFurther)
{
    QWidget *panel = showMenu();
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(ContextMenuPanel::shared().isShowing());
    EXPECT_EQ(escapes, 0);
}

TEST_F(ClosingPaths, OtherKeysReachTheWindowUnderTheMenu)
{
    QWidget *panel = showMenu();
    QTest::keyClicks(panel, QStringLiteral("a"));
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_TRUE(ContextMenuPanel::shared().isShowing());
}

TEST_F(ClosingPaths, APressOnAnotherWindowOfTheAppCloses)
{
    QWidget other;
    other.setGeometry(500, 0, 200, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    showMenu();
    // Through the window, as the window system delivers a press.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(waitUntil([] { return !ContextMenuPanel::shared().isShowing(); }));
}

TEST_F(ClosingPaths, TheAppBecomingInactiveCloses)
{
    showMenu();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(ContextMenuPanel::shared().isShowing()) << "a turn later";
    EXPECT_TRUE(waitUntil([] { return !ContextMenuPanel::shared().isShowing(); }));
}

TEST_F(ClosingPaths, APressInsideASubmenusFlyoutLeavesBothOpen)
{
    using Row = FileContextMenuRow;
    Row::Submenu submenu;
    submenu.id = QStringLiteral("more");
    submenu.title = QStringLiteral("More");
    submenu.buildItems = [] {
        return QList<Row::SubmenuItem>{Row::Action::make(QStringLiteral("inner"), QStringLiteral("Inner"), {}, [] {})};
    };
    QWidget *panel = showMenu(makeMenuContent({Row{submenu}}, 200, 12));
    auto *row = panel->findChild<ContextMenuSubmenuRow *>(QStringLiteral("more"));
    ASSERT_TRUE(row);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(row->mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(row, &enter);
    QPointer<QWidget> flyout = SubmenuPanel::shared().panel();
    ASSERT_TRUE(flyout);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(flyout));
    auto *inner = flyout->findChild<ContextMenuRow *>(QStringLiteral("inner"));
    ASSERT_TRUE(inner);
    QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ContextMenuPanel::shared().isShowing());
    EXPECT_TRUE(flyout && flyout->isVisible());
    QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, 2));
}

} // namespace
} // namespace wf::test
