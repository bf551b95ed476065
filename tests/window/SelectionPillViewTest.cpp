// The selection pill as drawn: its buttons and dividers, the order of a press's notice and its
// action, the hover colours read from pictures, the grid's carrier panel and where it places
// the pill, and pictures of the pill of each kind of place.

#include "window/widgets/SelectionActionPillView.h"

#include "browser/BrowserState.h"
#include "model/locations/TrashLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/Divider.h"
#include "window/PillLayoutStore.h"
#include "window/widgets/SelectionPillButton.h"
#include "window/widgets/SelectionPillPanel.h"

#include "support/TestSupport.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Role = SelectionPillAction::Role;

// The id doubles as the help text, so one string is enough to check both the object name and the
// tooltip of the button made from it. A press does nothing of its own unless the test passes a run
// function.
SelectionPillAction action(const char *id, Role role = Role::normal, std::function<void()> run = {})
{
    return {QString::fromLatin1(id), QStringLiteral("doc.on.doc"), QString::fromLatin1(id), role, std::move(run)};
}

// Sends the enter or leave event straight to the button instead of moving the pointer. sendEvent
// delivers before it returns, so a test may read colours or grab a picture on the next line.
void hover(QWidget *button, bool on)
{
    if (on) {
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), button->mapToGlobal(QPointF(4, 4)));
        QCoreApplication::sendEvent(button, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
    }
}

// Red has to lead both green and blue by more than 20, so a grey such as (120, 120, 120) fails and
// (200, 100, 100) passes. A fully transparent pixel never counts, whatever its colour channels
// hold.
bool reddish(const QColor &color)
{
    return color.alpha() > 0 && color.red() > color.green() + 20 && color.red() > color.blue() + 20;
}

class SelectionPillViewTest : public ThemeServiceTest
{
};

// Checks which buttons get a divider, then measures the layout to the pixel. The pill is never
// shown here, so the buttons and dividers must already have their places once it is constructed.
TEST_F(SelectionPillViewTest, DividersSetDestructiveActionsApartButAFirstOne)
{
    struct Case {
        const char *name;
        QList<SelectionPillAction> actions;
        // Divider i is matched with entry i, so the list must run from left to right. An entry is
        // at least 1, because the button before it is looked up as well.
        QList<int> dividedBefore; ///< indexes of the buttons a divider precedes
    };
    // A destructive action in first place has nothing to be set apart from and gets no divider.
    // Two in a row get one each, so the second is divided from the first as well.
    const Case cases[] = {
        {"destructive first", {action("moveToTrash", Role::destructive), action("copy"), action("more")}, {}},
        {"destructive after copy", {action("copy"), action("moveToTrash", Role::destructive), action("more")}, {1}},
        {"two destructive", {action("copy"), action("a", Role::destructive), action("b", Role::destructive)}, {1, 2}},
        {"More alone", {action("more")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelectionActionPillView pill(SelectionActionPill{c.actions});
        // These sizes are asserted, not merely expected, because the loops below index the lists
        // by them and would run past the end.
        ASSERT_EQ(pill.buttons().size(), c.actions.size());
        ASSERT_EQ(pill.dividers().size(), c.dividedBefore.size());
        int buttons = 0;
        for (qsizetype i = 0; i < c.dividedBefore.size(); ++i) {
            const QRect line = pill.dividers().at(i)->geometry();
            const QRect before = pill.buttons().at(c.dividedBefore.at(i) - 1)->geometry();
            const QRect after = pill.buttons().at(c.dividedBefore.at(i))->geometry();
            EXPECT_EQ(line.size(), QSize(1, 18));
            // QRect::right() is the last pixel inside the rectangle (left + width - 1), hence the
            // extra - 1 to get the empty pixels between two neighbours. The divider keeps one
            // pixel free on either side on top of the usual spacing.
            EXPECT_EQ(line.left() - before.right() - 1, SelectionActionPillView::kSpacing + 1);
            EXPECT_EQ(after.left() - line.right() - 1, 1 + SelectionActionPillView::kSpacing);
            EXPECT_EQ(line.center().y(), after.center().y());
        }
        for (QAbstractButton *button : pill.buttons()) {
            EXPECT_EQ(button->size(), QSize(32, 32));
            EXPECT_EQ(button->objectName(), c.actions.at(buttons).id);
            EXPECT_EQ(button->toolTip(), c.actions.at(buttons).help);
            EXPECT_EQ(button->y(), SelectionActionPillView::kPaddingY);
            ++buttons;
        }
        // 8 by 5 around buttons 3 apart, a divider taking 3 with its sides.
        const int n = int(c.actions.size());
        const int d = int(c.dividedBefore.size());
        // For copy, moveToTrash, more there are n = 3 buttons and d = 1 divider: 16 + 96 + 3 + 3 *
        // 3 = 124 wide. The n + d - 1 counts the gaps between neighbours, dividers included. The
        // height is one button with its padding, 5 + 32 + 5 = 42.
        EXPECT_EQ(pill.sizeHint(), QSize(16 + 32 * n + 3 * d + 3 * (n + d - 1), 42));
        // Reaches the same width from the other side: the last button must end exactly one padding
        // before the edge, so no stray gap follows it.
        EXPECT_EQ(pill.buttons().last()->geometry().right() + 1 + SelectionActionPillView::kPaddingX, pill.sizeHint().width());
    }
}

// The observer and the action write to one list, so its order is the order in which they ran. The
// click is delivered synchronously and the list is read right after it, so a notice put off to the
// event loop would be missed.
TEST_F(SelectionPillViewTest, APressTellsTheViewsBeforeTheActionRuns)
{
    QStringList log;
    QObject context;
    platform::NotificationCenter::shared().addObserver(QString::fromLatin1(SelectionActionPillView::kInvokedName), &context,
                                                       [&](const platform::Notification &notice) {
                                                           EXPECT_FALSE(notice.object.isValid()) << "posted with no object";
                                                           log << QStringLiteral("notice");
                                                       });
    SelectionActionPillView pill(SelectionActionPill{{action("copy", Role::normal, [&] { log << QStringLiteral("run"); })}});
    pill.show();
    QTest::mouseClick(pill.buttons().first(), Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(log, (QStringList{QStringLiteral("notice"), QStringLiteral("run")}));
    // The corner of the square lies outside the circle: no press there.
    log.clear();
    // From (1, 1) to the middle (16, 16) is about 21 pixels, more than the circle's radius of 16,
    // though the point is still within the button's rectangle.
    QTest::mouseClick(pill.buttons().first(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(log.isEmpty());
}

// Compares a normal and a destructive button, plain and hovered, under the system look and a
// custom theme. The colours are checked twice: as the button reports them and as they come out in
// the grabbed pixels.
TEST_F(SelectionPillViewTest, OnlyADestructiveActionTurnsRedAndOnlyUnderThePointer)
{
    for (const char *look : {"system", "custom"}) {
        SCOPED_TRACE(look);
        use(std::string_view(look) == "custom" ? std::optional<const char *>("orchid") : std::nullopt);
        SelectionActionPillView pill(SelectionActionPill{{action("copy"), action("moveToTrash", Role::destructive)}});
        pill.show();
        // The list hands out the general button type; the cast is needed for circleColor() and
        // symbolColor().
        auto *normal = static_cast<SelectionPillButton *>(pill.buttons().at(0));
        auto *destructive = static_cast<SelectionPillButton *>(pill.buttons().at(1));
        const auto shot = [](QWidget *button) { return button->grab().toImage(); };
        // This point is 11 pixels left of the middle, so within the radius of 16, and clear of the
        // symbol, whose left edge is 7.5 pixels from the middle.
        const QPoint inCircle(5, 16);     // inside the circle, beside the symbol
        const QPoint symbol(16, 16);      // the middle of the 15 px symbol

        // A leave event first gives both buttons a known plain state, even if the pointer happens
        // to rest where the pill opened.
        hover(normal, false);
        hover(destructive, false);
        const QImage normalPlain = shot(normal);
        const QImage destructivePlain = shot(destructive);
        EXPECT_EQ(destructive->circleColor().alpha(), 0);
        EXPECT_EQ(destructive->symbolColor(), ControlColors::primary()) << "red only while hovered";
        EXPECT_FALSE(reddish(destructivePlain.pixelColor(inCircle)));

        hover(normal, true);
        hover(destructive, true);
        const QImage normalHovered = shot(normal);
        const QImage destructiveHovered = shot(destructive);
        // Both hover circles are faint tints, so the background shows through. That is why the
        // pixel checks ask for a difference or a lean towards red and not for an exact colour.
        EXPECT_EQ(normal->circleColor(), ControlColors::withOpacity(ControlColors::primary(), 0.1));
        EXPECT_EQ(destructive->circleColor(), ControlColors::withOpacity(ControlColors::systemRed(), 0.14));
        EXPECT_NE(normalHovered.pixelColor(inCircle), normalPlain.pixelColor(inCircle)) << "the hover circle";
        EXPECT_FALSE(reddish(normalHovered.pixelColor(inCircle)));
        EXPECT_TRUE(reddish(destructiveHovered.pixelColor(inCircle))) << "a red circle";
        // The symbol's own pixels: red for the destructive action alone.
        bool normalRed = false;
        bool destructiveRed = false;
        // Scans the 15 by 15 pixels around the middle, 9 to 23 both ways. On a transparent ground
        // the 14 % red tint has an alpha of about 36, so asking for more than 200 leaves the
        // strokes of the symbol and not the circle behind them.
        for (int y = symbol.y() - 7; y <= symbol.y() + 7; ++y) {
            for (int x = symbol.x() - 7; x <= symbol.x() + 7; ++x) {
                normalRed = normalRed || (reddish(normalHovered.pixelColor(x, y)) && normalHovered.pixelColor(x, y).alpha() > 200);
                destructiveRed = destructiveRed || (reddish(destructiveHovered.pixelColor(x, y)) && destructiveHovered.pixelColor(x, y).alpha() > 200);
            }
        }
        EXPECT_FALSE(normalRed);
        if (destructiveHovered != normalHovered) {
            EXPECT_TRUE(destructiveRed) << "a red symbol";
        }
    }
}

// ---- The grid's carrier -----------------------------------------------------------------------

TEST(SelectionPillPlacement, CentredUnderTheSelectionKeptInside)
{
    const QSizeF pill(120, 42);
    const QRectF bounds(0, 0, 600, 400);
    struct Case {
        const char *name;
        QRectF selection;
        QRectF bounds;
        QPointF at;
    };
    // In the middle, x = 250 + 50 - 60 = 240 and y = 160 + 6 = 166. Near the bottom, 390 + 6 + 42
    // = 438 passes 400, so the pill goes above. The "just fits" row ends at exactly 400, so
    // touching the bottom is allowed. Sideways 8 pixels stay free: the right edge would give x =
    // 530 and is held at 472. In the narrow bounds the right limit is -28 and the left one 8, and
    // the left one is kept.
    const Case cases[] = {
        {"in the middle", {250, 100, 100, 60}, bounds, {240, 166}},
        {"at the bottom edge: above", {250, 340, 100, 50}, bounds, {240, 340 - 6 - 42}},
        {"just fits below", {250, 300, 100, 52}, bounds, {240, 358}},
        {"at the left edge", {0, 100, 40, 40}, bounds, {8, 146}},
        {"at the right edge", {580, 100, 20, 40}, bounds, {600 - 8 - 120, 146}},
        {"bounds narrower than the pill: the left wins", {10, 10, 20, 20}, {0, 0, 100, 400}, {8, 36}},
        {"bounds away from the origin", {300, 100, 20, 20}, {280, 50, 200, 300}, {288, 126}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SelectionPillPanel::placement(c.selection, c.bounds, pill), QRectF(c.at, pill));
    }
}

// Takes one panel through its states in order: never shown, refused, shown, moved, hidden, shown
// again, and handed to another window. Each step builds on the state the one before it left.
TEST_F(SelectionPillViewTest, ThePanelLiesOverTheViewsWindowAndFollowsIt)
{
    SelectionPillPanel panel({action("copy"), action("more")});
    const QSizeF size = panel.size();
    // This is the size of the pill alone, the one to pass when asking for a place. The widget's
    // geometry checked further down is 40 pixels wider and taller.
    EXPECT_EQ(size, QSizeF(SelectionActionPillView(SelectionActionPill{{action("copy"), action("more")}}).sizeHint()));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.focusPolicy(), Qt::NoFocus);

    // A view in no window: nothing.
    QWidget loose;
    // The view has no parent and is not shown, so the panel must stay hidden and must not be
    // parented to it.
    panel.show(&loose, QRectF(QPointF(10, 10), size));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.parentWidget(), nullptr);

    QWidget first;
    first.resize(500, 300);
    auto *view = new QWidget(&first);
    view->setGeometry(40, 30, 400, 240);
    first.show();
    // The rectangle is in the view's coordinates, while the panel is a child of the window. The
    // view sits at (40, 30), so (10, 20) becomes (50, 50) in the window.
    panel.show(view, QRectF(QPointF(10, 20), size));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.parentWidget(), &first);
    // The panel reaches 20 pixels beyond the pill on each side, so it starts at (30, 30) for a
    // pill at (50, 50). Callers ask for the pill's place and never allow for this margin
    // themselves.
    EXPECT_EQ(panel.geometry(), QRect(QPoint(40 + 10 - 20, 30 + 20 - 20), (size + QSizeF(40, 40)).toSize()));
    EXPECT_EQ(panel.pill()->mapTo(&first, QPoint(0, 0)), QPoint(50, 50)) << "the pill itself where asked";
    // Clicks beside the pill go through: the panel takes only the pill's shape.
    EXPECT_FALSE(panel.mask().contains(QPoint(2, 2)));
    // Mask points are in the panel's own coordinates, so the margin of 20 is added to reach the
    // middle of the pill.
    EXPECT_TRUE(panel.mask().contains(QPoint(20 + int(size.width() / 2), 20 + int(size.height() / 2))));

    // Shown again in the same window: moved, still one panel.
    panel.show(view, QRectF(QPointF(100, 120), size));
    // The view's offset is added again: 40 + 100 and 30 + 120.
    EXPECT_EQ(panel.pill()->mapTo(&first, QPoint(0, 0)), QPoint(140, 150));
    EXPECT_EQ(first.findChildren<SelectionPillPanel *>().size(), 1);

    // Hidden, it keeps its pill for the next show.
    SelectionActionPillView *pill = panel.pill();
    panel.hide();
    EXPECT_TRUE(panel.isHidden());
    panel.show(view, QRectF(QPointF(0, 0), size));
    EXPECT_EQ(panel.pill(), pill);
    EXPECT_TRUE(panel.isVisible());

    // For a view of another window it moves into that one.
    QWidget second;
    second.resize(300, 200);
    auto *other = new QWidget(&second);
    other->setGeometry(0, 0, 300, 200);
    second.show();
    // QWidget::setParent() hides a widget, so a panel that changes windows has to be shown again
    // afterwards; the visibility check below covers that.
    panel.show(other, QRectF(QPointF(30, 40), size));
    EXPECT_EQ(panel.parentWidget(), &second);
    EXPECT_TRUE(first.findChildren<SelectionPillPanel *>().isEmpty());
    EXPECT_TRUE(panel.isVisible());
    // The windows are declared after the panel and so are destroyed before it. As its parent, the
    // second window would delete the panel, which lives on the stack. The checks above are all
    // EXPECTs, so this line is reached even when one of them fails.
    panel.setParent(nullptr); // the panel outlives both windows here
}

// ---- Pictures -----------------------------------------------------------------------------------

TEST_F(SelectionPillViewTest, PicturesOfThePillOfEachPlace)
{
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/selection-pill");
    QDir().mkpath(folder);
    // The layout store is shared, so it is put at its defaults before the first pill is built.
    PillLayoutStore::shared().setVisibleItems(PillLayoutStore::defaultItems());
    TempTree tree;
    const std::pair<const char *, QUrl> places[] = {
        {"trash", homeTrashURL()},
        {"archive", QUrl(QStringLiteral("wrenfold-archive:///box.zip/inner"))},
        {"phone", QUrl(QStringLiteral("wrenfold-device://00008030-001A/DCIM"))},
        {"mail", platform::fileUrl(QLatin1String(MailAttachmentsService::kPagePath))},
        {"server", QUrl(QStringLiteral("sftp://ann@files.example/home/ann"))},
        {"local", platform::fileUrl(tree.dir(QStringLiteral("work")))},
    };
    // Each look comes with its own colour scheme, the system look in light and the custom theme in
    // dark, so two passes show both.
    for (const bool custom : {false, true}) {
        use(custom ? std::optional<const char *>("orchid") : std::nullopt, custom ? ColorScheme::dark : ColorScheme::light);
        for (const auto &[name, url] : places) {
            SCOPED_TRACE(name);
            BrowserState pane(url);
            const std::optional<QList<SelectionPillAction>> actions = SelectionActionPill::buildActions(&pane, nullptr);
            // The optional is dereferenced just below, so a place without actions has to end the
            // test here.
            ASSERT_TRUE(actions);
            QWidget backdrop;
            backdrop.setAutoFillBackground(true);
            // The backdrop is the parent and deletes the pill at the end of each round.
            auto *pill = new SelectionActionPillView(SelectionActionPill{*actions}, &backdrop);
            pill->move(12, 12);
            // Leaves 12 pixels around the pill, matching the move to (12, 12).
            backdrop.resize(pill->width() + 24, pill->height() + 24);
            backdrop.show();
            // The last button hovered: on a destructive one it shows red.
            hover(pill->buttons().last(), true);
            // The size check keeps the index from becoming -1 for a pill with a single button. Two
            // buttons are hovered at once, which events sent by hand make possible.
            if (pill->buttons().size() > 1)
                hover(pill->buttons().at(pill->buttons().size() - 2), true);
            QCoreApplication::processEvents();
            EXPECT_TRUE(backdrop.grab().save(
                folder + QStringLiteral("/pill-%1-%2.png").arg(QLatin1String(name), custom ? u"custom" : u"system")));
        }
    }
}

} // namespace
} // namespace wf::test
