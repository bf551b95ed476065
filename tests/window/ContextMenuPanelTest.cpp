// The shared context-menu panel: where a menu goes on the screens, and the file menu's rows.

#include "window/widgets/ContextMenuPanel.h"

#include "platform/NotificationCenter.h"
#include "window/widgets/ContextMenuRows.h"
#include "window/widgets/SubmenuPanel.h"

#include "support/AccessibleTree.h"
#include "support/TestSupport.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Screen = ContextMenuPanel::ScreenArea;

// Placement is checked as plain arithmetic on made-up screens, so no window is shown and the
// result does not depend on the displays of the machine running the test.
TEST(ContextMenuPlacement, HangsDownAndRightAndStaysOnScreen)
{
    // The first screen's two rectangles differ at the top, 0 against 30, so the expected values
    // show that the second one bounds the menu. Its bottom edge is still 30 + 770 = 800.
    const Screen one{QRectF(0, 0, 1000, 800), QRectF(0, 30, 1000, 770), 1};
    const Screen second{QRectF(1000, 0, 1000, 800), QRectF(1000, 0, 1000, 800), 1};
    // The expected values keep a gap of 8 to the edges of the area. Too far right gives x = 1000 -
    // 300 - 8 = 692, and too low gives y = 800 - 200 - 8 = 592. When the menu does not fit at all,
    // the top or left edge wins and the size is kept: a height of 900 starts at 30 + 8 = 38 and
    // runs off the bottom.
    const struct {
        const char *name;
        QSizeF size;
        QPointF point;
        QList<Screen> screens;
        // Used when no screen holds the point. With (-500, 2000) the menu goes to the second
        // screen, clamped to x = 1000 + 8 and y = 800 - 200 - 8. In the row for the second of two
        // screens, the point lies on that screen and wins over this one.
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
    // At scale 2 the steps are half units. x: 100.3 * 2 = 200.6, rounds to 201, gives 100.5. y:
    // 200.26 * 2 = 400.52, rounds to 401, gives 200.5. Width: 300.2 * 2 = 600.4, goes up to 601,
    // gives 300.5. The height of 100 is already whole and stays.
    EXPECT_EQ(ContextMenuPanel::placement({300.2, 100}, {100.3, 200.26}, {retina}, retina), QRectF(100.5, 200.5, 300.5, 100));
}

// The panel is one shared object, so the test brings it to idle first and then counts posts step
// by step, setting the count back to zero before each step it measures.
TEST(ContextMenuPanelNotices, AShowClosesWhatIsShownAndEachStepIsPosted)
{
    ContextMenuPanel &panel = ContextMenuPanel::shared();
    // Comes before the observer is added, so the post this call makes is not counted in the first
    // step.
    panel.dismiss();
    QObject context;
    int posts = 0;
    platform::NotificationCenter::shared().addObserver(QString::fromLatin1(ContextMenuPanel::kVisibilityChangedName), &context,
                                                       [&posts](const platform::Notification &) { ++posts; });
    // Builds a new widget for each show, because the content of the first menu goes away with its
    // panel and cannot be shown again.
    const auto content = [] {
        auto *widget = new QWidget;
        widget->setFixedSize(120, 40);
        return widget;
    };

    panel.show(content(), QPoint(30, 30), false);
    EXPECT_EQ(posts, 2) << "a show from idle: the closing, then the showing";
    EXPECT_TRUE(panel.isShowing());
    // A guarded pointer, since the next show replaces this panel and the test still asks about it
    // afterwards. It turns null when the widget is deleted.
    const QPointer<QWidget> first = panel.panel();
    ASSERT_TRUE(first && first->isVisible());

    posts = 0;
    panel.show(content(), QPoint(60, 60), false);
    EXPECT_EQ(posts, 2);
    EXPECT_TRUE(panel.isShowing());
    EXPECT_NE(panel.panel(), first.data()) << "a panel of its own";
    // Accepts both a panel already deleted and one only hidden, because deletion may still be
    // pending at this point.
    EXPECT_TRUE(!first || !first->isVisible());
    // Deferred deletes wait for an event loop, and none runs in this test body. Without this call
    // the first panel could still exist at the next check.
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

// Builds a model with one quick action and three sections, shows it, and reads the result back
// through object names: the pieces by their position, the rows by the ids given here. Then it
// clicks a row and follows the window to its deletion.
TEST(ContextMenuPanelMenus, AFileMenuShowsItsSectionsInOrderAndAChoiceClosesIt)
{
    using Row = FileContextMenuRow;
    int chosen = 0;
    // The handler closes the menu itself, so the closing checked after the click comes from the
    // row's action running, and the count shows that it ran exactly once.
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
    // Two rows in one section, so the order of rows inside a section can be checked as well as the
    // order of sections.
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
    // Measured at the menu surface and not at its window, so the requested point is where the
    // visible menu starts, whatever room the window keeps around it.
    EXPECT_EQ(content->mapToGlobal(QPoint(0, 0)), QPoint(40, 50));
    // The pieces from the top, each named.
    QStringList order;
    // Direct children only: the rows inside the sections have names too and would otherwise end up
    // in the list.
    for (QWidget *child : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().isEmpty())
            order.append(child->objectName());
    }
    // Child lists follow the order of creation, not the layout, so the names are sorted by where
    // their widgets actually stand. Each name has to be unique in the menu for the lookup to
    // measure the right widget.
    std::ranges::sort(order, [content](const QString &a, const QString &b) {
        return content->findChild<QWidget *>(a)->y() < content->findChild<QWidget *>(b)->y();
    });
    // A separator stands between neighbouring pieces from the bar downwards, and none follows the
    // last section.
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
    // Runs the pending delete. From here on the pointers to the content and to the clicked row
    // must not be used, as both belonged to that window.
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
        // The filter writes through this pointer, so it has to be set before a key event can
        // arrive. No events are processed between installing the filter and this line.
        counter.escapes = &escapes;
        // Clears anything an earlier test left open, since the panel is shared by all tests in the
        // process.
        ContextMenuPanel::shared().dismiss();
    }
    void TearDown() override
    {
        ContextMenuPanel::shared().dismiss();
        ContextMenuPanel::shared().clearCallsForTesting();
    }

    // Shows `content`, or a plain widget of 120 by 60 when none is given, and returns the menu's
    // window. The check inside is an EXPECT because ASSERT macros need a function returning void,
    // so a failed show is reported but the caller still gets whatever the panel holds.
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

    // Only watches: it returns false for each event, so the field still receives its keys and its
    // text can be used to detect a leak.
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

TEST_F(ClosingPaths, EscapeClosesGoesNoFurtherAndGivesTheKeyboardBack)
{
    QWidget *panel = showMenu();
    // Focus can move some time after the window is shown, so it is polled for instead of being
    // read once.
    EXPECT_TRUE(waitUntil([panel] { return QApplication::focusWidget() == panel; })) << "the menu takes the keyboard";
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(ContextMenuPanel::shared().isShowing());
    // Closing the menu must use up the key press. If it were passed on, the text field would see
    // an Escape of its own.
    EXPECT_EQ(escapes, 0);
    EXPECT_TRUE(waitUntil([this] { return field->hasFocus(); })) << "back to the widget the menu opened over";
}

// Sends a letter, an arrow and a Ctrl combination. The empty field rules out a typed letter
// getting through, and the menu still being open shows that none of the three counts as a reason
// to close.
TEST_F(ClosingPaths, NoKeyReachesTheWindowUnderTheMenu)
{
    QWidget *panel = showMenu();
    QTest::keyClicks(panel, QStringLiteral("a"));
    QTest::keyClick(panel, Qt::Key_Down);
    QTest::keyClick(panel, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(ContextMenuPanel::shared().isShowing());
}

// The fixture gives the text field the focus, so focus on the button at the end can only come from
// passing it as the opener. Without that the keyboard would go back to the field, as in the plain
// Escape test.
TEST_F(ClosingPaths, EscapeGivesTheKeyboardToTheControlThatOpenedTheMenu)
{
    auto *opener = new QPushButton(QStringLiteral("Open"), &window);
    window.layout()->addWidget(opener);
    opener->show();
    auto *content = new QWidget;
    content->setFixedSize(120, 60);
    ContextMenuPanel::shared().show(content, QPoint(50, 50), false, opener);
    QWidget *panel = ContextMenuPanel::shared().panel();
    ASSERT_TRUE(panel);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(ContextMenuPanel::shared().isShowing());
    EXPECT_TRUE(waitUntil([opener] { return opener->hasFocus(); }));
}

TEST_F(ClosingPaths, APressOnAnotherWindowOfTheAppCloses)
{
    QWidget other;
    // Starts at x = 500, clear of the fixture's window, which ends at 400, and of the menu at (50,
    // 50), so the press lands on this window alone.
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
    // Emits the signal by hand, so the test needs no real switch to another application. The close
    // is expected later, not inside the signal: the menu must still be there right after this line
    // and go once events are processed.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(ContextMenuPanel::shared().isShowing()) << "a turn later";
    EXPECT_TRUE(waitUntil([] { return !ContextMenuPanel::shared().isShowing(); }));
}

// The flyout is a window of its own, so a press in it is outside the menu's window and could be
// mistaken for a press elsewhere in the app. The test makes sure it is treated as part of the
// menu.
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
    // The enter event is made by hand and sent straight to the row, which opens the flyout without
    // moving the real pointer. The panel is read right after it, so opening has to happen within
    // the event.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(row->mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(row, &enter);
    QPointer<QWidget> flyout = SubmenuPanel::shared().panel();
    ASSERT_TRUE(flyout);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(flyout));
    auto *inner = flyout->findChild<ContextMenuRow *>(QStringLiteral("inner"));
    ASSERT_TRUE(inner);
    // A press without its release, so the row's choice is not yet complete and cannot be what
    // closes or keeps the menu.
    QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, 2));
    // Gives a close that was put off to a later turn the chance to happen, otherwise the two
    // checks below could pass too early.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ContextMenuPanel::shared().isShowing());
    EXPECT_TRUE(flyout && flyout->isVisible());
    // Lets go of the button only after the checks, so that no pressed state is carried into the
    // next test.
    QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(inner->width() / 2, 2));
}

/// A menu of six rows over the fixture's window: Alpha, Bravo (faint), Charlie (a submenu of
/// Xray and Yankee), Delta (Ctrl+D), Dusk and Echo. A choice is recorded, then closes the menu.
class MenuKeys : public ClosingPaths
{
protected:
    using Row = FileContextMenuRow;
    QStringList chosen;

    // The handler keeps the bare `id` pointer, so callers must pass string literals or other text
    // that outlives the menu. It also holds the fixture, which is valid because TearDown closes
    // the menu before the fixture is destroyed.
    Row::Action row(const char *id, const char *title)
    {
        return Row::Action::make(QString::fromLatin1(id), QString::fromLatin1(title), {}, [this, id] {
            chosen << QString::fromLatin1(id);
            ContextMenuPanel::shared().dismiss();
        });
    }

    // The rows are picked for the cases: the faint one lies between two others so that stepping
    // over it shows, Delta and Dusk share a first letter so that repeated letters can cycle, and
    // the first and last rows are enabled so that wrapping has clear ends.
    QWidget *open()
    {
        Row::Action bravo = row("bravo", "Bravo");
        bravo.enabled = false;
        Row::Submenu charlie;
        charlie.id = QStringLiteral("charlie");
        charlie.title = QStringLiteral("Charlie");
        charlie.buildItems = [this] { return QList<Row::SubmenuItem>{row("xray", "Xray"), row("yankee", "Yankee")}; };
        Row::Action delta = row("delta", "Delta");
        delta.shortcut = QStringLiteral("Ctrl+D");
        return showMenu(makeMenuContent({Row{row("alpha", "Alpha")}, Row{bravo}, Row{charlie}, Row{delta}, Row{row("dusk", "Dusk")},
                                         Row{row("echo", "Echo")}},
                                        220, 12));
    }

    /// Presses the keys of `keys` ("Down Down Right", a single character is typed) where the
    /// keyboard is: the popup on top.
    static void press(const QString &keys)
    {
        static const QMap<QString, Qt::Key> named{{"Down", Qt::Key_Down},     {"Up", Qt::Key_Up},       {"Home", Qt::Key_Home},
                                                  {"End", Qt::Key_End},       {"Right", Qt::Key_Right}, {"Left", Qt::Key_Left},
                                                  {"Return", Qt::Key_Return}, {"Space", Qt::Key_Space}, {"Escape", Qt::Key_Escape}};
        // The popup is looked up again for each key, because a key can open or close a flyout and
        // so change who gets the next one. In "Down Down Right Down" the last key goes to the
        // flyout. A key after the menu has closed fails here, and the ASSERT leaves only this
        // function, not the calling test.
        for (const QString &key : keys.split(u' ', Qt::SkipEmptyParts)) {
            QWidget *popup = QApplication::activePopupWidget();
            ASSERT_TRUE(popup) << "no menu for " << qPrintable(key);
            QWidget *target = popup->focusWidget() ? popup->focusWidget() : popup;
            // A word missing from the map is typed letter by letter, so a misspelled key name
            // gives no error of its own.
            if (named.contains(key))
                QTest::keyClick(target, named.value(key));
            else
                QTest::keyClicks(target, key);
        }
    }

    /// The highlighted row of the popup `window` ("" for none).
    static QString highlightIn(QWidget *window)
    {
        MenuKeyboard *keyboard = window ? MenuKeyboard::of(window) : nullptr;
        MenuItemView *current = keyboard ? keyboard->current() : nullptr;
        return current ? widgetOf(current)->objectName() : QString();
    }
};

// Each case opens a new menu, presses its keys and compares four things: whether a flyout shows,
// what was chosen, whether the menu is still open and which row is highlighted.
TEST_F(MenuKeys, TheKeysMoveOneHighlightAndChoose)
{
    const struct {
        const char *name;
        const char *keys;
        const char *highlight; ///< in the flyout while it shows, else in the menu
        bool flyout;
        // What the handlers recorded. An empty list also means that the menu must still be open at
        // the end, and the highlight is compared only then.
        QStringList chosen;
    } cases[] = {
        {"Down takes the first row", "Down", "alpha", false, {}},
        {"Down steps over a faint row", "Down Down", "charlie", false, {}},
        {"Up from nothing takes the last row", "Up", "echo", false, {}},
        {"Down wraps from the last row", "Up Down", "alpha", false, {}},
        {"Up wraps from the first row", "Down Up", "echo", false, {}},
        {"End", "Down End", "echo", false, {}},
        {"Home", "End Home", "alpha", false, {}},
        {"a letter takes the next row it starts", "d", "delta", false, {}},
        {"the same letter steps on", "d d", "dusk", false, {}},
        {"and around", "d d d", "delta", false, {}},
        {"a capital letter too", "E", "echo", false, {}},
        {"a faint row is never reached", "b", "", false, {}},
        {"Return runs the highlighted row", "Down Return", "", false, {"alpha"}},
        {"Space too", "End Space", "", false, {"echo"}},
        {"Return with nothing highlighted does nothing", "Return", "", false, {}},
        {"the highlight does not open a submenu", "Down Down", "charlie", false, {}},
        {"Right opens it on its first row", "Down Down Right", "xray", true, {}},
        {"Return opens it too", "Down Down Return", "xray", true, {}},
        {"the keys move in the flyout", "Down Down Right Down", "yankee", true, {}},
        {"and choose there", "Down Down Right Down Return", "", false, {"yankee"}},
        {"Left goes back to its row", "Down Down Right Left", "charlie", false, {}},
        {"Escape closes the flyout alone", "Down Down Right Escape", "charlie", false, {}},
        {"Right on a plain row does nothing", "Right", "", false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        QWidget *menu = open();
        ASSERT_TRUE(menu);
        press(QString::fromLatin1(c.keys));
        QWidget *flyout = SubmenuPanel::shared().panel();
        // The submenu panel may still hold a window that is no longer shown, so visibility is
        // checked as well as the pointer.
        const bool flyoutShown = flyout && flyout->isVisible();
        EXPECT_EQ(flyoutShown, c.flyout);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(ContextMenuPanel::shared().isShowing(), c.chosen.isEmpty()) << "a choice closes the menu, nothing else";
        if (ContextMenuPanel::shared().isShowing()) {
            EXPECT_EQ(highlightIn(flyoutShown ? flyout : menu), QString::fromLatin1(c.highlight));
        }
        if (ContextMenuPanel::shared().isShowing() && !flyoutShown) {
            // One highlight in the menu: the pointer's rows agree with the keys.
            int hovered = 0;
            for (const ContextMenuRow *row : menu->findChildren<ContextMenuRow *>())
                hovered += row->isHovered() ? 1 : 0;
            // Submenu rows are a separate type and need their own pass. With "Down Down" the
            // highlight is on Charlie, which the first loop does not count.
            for (const ContextMenuSubmenuRow *row : menu->findChildren<ContextMenuSubmenuRow *>())
                hovered += row->isHovered() ? 1 : 0;
            EXPECT_EQ(hovered, *c.highlight ? 1 : 0);
        }
        ContextMenuPanel::shared().dismiss();
        // The field is not emptied between cases, so a letter that leaks in one case makes the
        // later ones fail too; the first failure is the one to look at.
        EXPECT_EQ(field->text(), QString()) << "no key reached the window under the menu";
    }
}

// Moves the highlight by key, then by pointer, then by key again. From Delta the next row down is
// Dusk; had the keys kept their own place at Alpha, the same key would have gone to Charlie.
TEST_F(MenuKeys, ThePointerAndTheKeysShareTheHighlight)
{
    QWidget *menu = open();
    auto *alpha = menu->findChild<ContextMenuRow *>(QStringLiteral("alpha"));
    auto *delta = menu->findChild<ContextMenuRow *>(QStringLiteral("delta"));
    ASSERT_TRUE(alpha && delta);
    press(QStringLiteral("Down"));
    EXPECT_TRUE(alpha->isHovered());
    // The pointer comes over Delta: the keys' highlight goes.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(delta->mapToGlobal(QPoint(5, 5))));
    QCoreApplication::sendEvent(delta, &enter);
    EXPECT_TRUE(delta->isHovered());
    EXPECT_FALSE(alpha->isHovered());
    // The keys go on from the pointer's row.
    press(QStringLiteral("Down"));
    EXPECT_EQ(highlightIn(menu), QStringLiteral("dusk"));
    EXPECT_FALSE(delta->isHovered());
}

// Reads the menu the way a screen reader would, as a tree of accessible items, and then works it
// through that tree without mouse or key events.
TEST_F(MenuKeys, TheMenuIsAMenuOfItsRowsToAssistiveTools)
{
    QWidget *menu = open();
    press(QStringLiteral("Down"));
    const QList<QAccessibleInterface *> popups = accessiblePopups();
    ASSERT_EQ(popups.size(), 1) << "the application lists the menu";
    QAccessibleInterface *popup = popups.first();
    EXPECT_EQ(popup->object(), menu);
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    // One Down was pressed before, so Alpha is the focused item. The faint row is still listed,
    // only marked disabled, though the keys step over it.
    EXPECT_EQ(describeChildren(popup), (QStringList{"MenuItem Alpha focused", "MenuItem Bravo disabled", "MenuItem Charlie submenu",
                                                    "MenuItem Delta [Ctrl+D]", "MenuItem Dusk", "MenuItem Echo"}));
    // Walks the tree both ways: an item found at index i must name the popup as its parent and be
    // found at i again. Items have no children, so the submenu's rows are not listed under
    // Charlie.
    for (int i = 0; i < popup->childCount(); ++i) {
        QAccessibleInterface *item = popup->child(i);
        EXPECT_EQ(item->parent(), popup);
        EXPECT_EQ(popup->indexOfChild(item), i);
        EXPECT_EQ(item->childCount(), 0);
    }
    EXPECT_EQ(popup->focusChild(), popup->child(0));
    // A press through the tree is the row's choice; a submenu's opens it.
    popup->child(2)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(SubmenuPanel::shared().panel());
    // Opening through the tree puts the highlight on the first row of the flyout, as the Right key
    // does.
    EXPECT_EQ(highlightIn(SubmenuPanel::shared().panel()), QStringLiteral("xray"));
    // Closes the flyout alone. The menu has to stay open, because its items are used again right
    // below.
    SubmenuPanel::shared().hide();
    QAccessibleInterface *alpha = popup->child(0);
    EXPECT_TRUE(alpha->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // This closes the menu through the row's handler, so the item and popup interfaces are not
    // touched afterwards; the last check asks the application for its popups anew.
    alpha->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, QStringList{"alpha"});
    EXPECT_TRUE(accessiblePopups().isEmpty()) << "the closed menu leaves the tree";
}

} // namespace
} // namespace wf::test
