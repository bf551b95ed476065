// The pane layout miniatures, the menu images and the toolbar picker with its popover.

#include "app/AppState.h"
#include "model/RawValue.h"
#include "platform/DefaultsStore.h"
#include "ui/ControlColors.h"
#include "window/PaneLayoutGlyph.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/PaneArrangementMotion.h"
#include "window/widgets/PaneLayoutPickerButton.h"
#include "window/ToolbarLayoutStore.h"
#include "window/widgets/TopToolbar.h"

#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <QtCore/QPropertyAnimation>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

constexpr double kEps = 1e-9;

// Allows for rounding in sums of fractions, where two edges that should meet can differ in their
// last digits.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

TEST(PaneLayoutGlyphTest, MainPaneAndTwoInTheLayoutPickersCell)
{
    // Half the line on each side leaves 32.8 by 22.8 of the 34 by 24 box. Less the gap of 2, the
    // width of 30.8 is shared 60 to 40, giving 18.48 and 12.32, and the right column starts at 0.6
    // + 18.48 + 2 = 21.08. The two panes there are (22.8 - 2) / 2 = 10.4 high, and the lower one
    // starts at 13.
    const QList<QRectF> rects = PaneLayoutGlyph::paneRects(PaneLayout::main2, {34, 24}, 1.2);
    ASSERT_EQ(rects.size(), 3);
    const QRectF expected[] = {
        {0.6, 0.6, 18.48, 22.8},
        {21.08, 0.6, 12.32, 10.4},
        {21.08, 13.0, 12.32, 10.4},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rects[i].x(), expected[i].x(), kEps);
        EXPECT_NEAR(rects[i].y(), expected[i].y(), kEps);
        EXPECT_NEAR(rects[i].width(), expected[i].width(), 1e-6);
        EXPECT_NEAR(rects[i].height(), expected[i].height(), 1e-6);
    }
}

// Every side of a pane lies on the drawing rectangle's edge, or exactly one gap from a
// neighbour's facing side along a shared stretch; no two panes overlap.
TEST(PaneLayoutGlyphTest, EveryLayoutFillsItsBoxWithTwoPointGaps)
{
    const struct {
        QSizeF box;
        double line;
    } boxes[] = {{{34, 24}, 1.2}, {{22, 16}, 1}, {{120, 90}, 0}};
    for (const auto &b : boxes) {
        // An outline is drawn half to each side of its rectangle, so the panes stay half a line
        // inside the box. With a line of 0 the drawing rectangle is the whole box.
        const QRectF drawing = QRectF(QPointF(0, 0), b.box).adjusted(b.line / 2, b.line / 2, -b.line / 2, -b.line / 2);
        for (const PaneLayout layout : allCases<PaneLayout>()) {
            SCOPED_TRACE(qPrintable(rawValue(layout) + QStringLiteral(" in %1x%2").arg(b.box.width()).arg(b.box.height())));
            const QList<QRectF> rects = PaneLayoutGlyph::paneRects(layout, b.box, b.line);
            ASSERT_EQ(rects.size(), paneLayouts::paneCount(layout));
            double area = 0;
            for (int i = 0; i < rects.size(); ++i) {
                const QRectF r = rects[i];
                area += r.width() * r.height();
                EXPECT_GT(r.width(), 0);
                EXPECT_GT(r.height(), 0);
                EXPECT_GE(r.left(), drawing.left() - kEps);
                EXPECT_GE(r.top(), drawing.top() - kEps);
                EXPECT_LE(r.right(), drawing.right() + 1e-6);
                EXPECT_LE(r.bottom(), drawing.bottom() + 1e-6);
                for (int j = 0; j < rects.size(); ++j) {
                    if (j != i) {
                        // Counts as an overlap only when both sides of the common part exceed the
                        // rounding allowance.
                        EXPECT_FALSE(r.intersected(rects[j]).isValid() && r.intersected(rects[j]).width() > 1e-6
                                     && r.intersected(rects[j]).height() > 1e-6)
                            << "panes " << i << " and " << j << " overlap";
                    }
                }
                // True as soon as one other pane meets the condition. A side may face several
                // panes, and one at the right distance is enough.
                auto gapTo = [&](auto facing) {
                    for (int j = 0; j < rects.size(); ++j)
                        if (j != i && facing(rects[j]))
                            return true;
                    return false;
                };
                // True when the two panes share a stretch of height. The allowance keeps out panes
                // that only meet at a corner level, which are not neighbours across a vertical
                // gap.
                auto spansY = [&](const QRectF &s) { return s.top() < r.bottom() - kEps && s.bottom() > r.top() + kEps; };
                auto spansX = [&](const QRectF &s) { return s.left() < r.right() - kEps && s.right() > r.left() + kEps; };
                // In the main2 example above, the right column starts at 21.08 and the main pane
                // ends at 19.08, which is the gap of 2.
                EXPECT_TRUE(near(r.left(), drawing.left()) || gapTo([&](const QRectF &s) { return spansY(s) && near(r.left() - s.right(), 2); }))
                    << "left of pane " << i;
                EXPECT_TRUE(near(r.right(), drawing.right()) || gapTo([&](const QRectF &s) { return spansY(s) && near(s.left() - r.right(), 2); }))
                    << "right of pane " << i;
                EXPECT_TRUE(near(r.top(), drawing.top()) || gapTo([&](const QRectF &s) { return spansX(s) && near(r.top() - s.bottom(), 2); }))
                    << "top of pane " << i;
                EXPECT_TRUE(near(r.bottom(), drawing.bottom()) || gapTo([&](const QRectF &s) { return spansX(s) && near(s.top() - r.bottom(), 2); }))
                    << "bottom of pane " << i;
            }
            // For main2 in the first box the panes cover 677.6 of 747.84. A single pane has no
            // gaps and has to cover the whole drawing rectangle.
            if (rects.size() > 1)
                EXPECT_LT(area, drawing.width() * drawing.height()) << "the gaps take room";
            else
                EXPECT_NEAR(area, drawing.width() * drawing.height(), 1e-6);
        }
    }
}

TEST(PaneLayoutGlyphTest, MenuImagesAreMadeOncePerLayoutAndDrawnInTheTextColour)
{
    const QIcon first = PaneLayoutGlyph::menuImage(PaneLayout::grid2x2);
    // Equal cache keys mean that the same icon came back and was not drawn a second time.
    EXPECT_EQ(PaneLayoutGlyph::menuImage(PaneLayout::grid2x2).cacheKey(), first.cacheKey());
    EXPECT_NE(PaneLayoutGlyph::menuImage(PaneLayout::row2).cacheKey(), first.cacheKey());

    // At a ratio of 2, the 22 by 16 image has 44 by 32 real pixels. The positions below count real
    // pixels, so (1, 8) lies at (0.5, 4) in the drawing.
    const QPixmap pixmap = first.pixmap(QSize(22, 16), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(44, 32));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    const QImage image = pixmap.toImage();
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
    // The left edge of the top left pane, half way down it: the outline in the text colour.
    const QColor edge = image.pixelColor(1, 8);
    // Compares the colour without its alpha, since the outline may be partly see-through. The next
    // line asks for enough opacity separately.
    EXPECT_EQ(edge.rgb() & 0xffffff, text.rgb() & 0xffffff);
    EXPECT_GT(edge.alpha(), 120);
    // The gap between the left and right columns stays clear.
    EXPECT_EQ(image.pixelColor(22, 8).alpha(), 0);
}

class PaneLayoutPickerTest : public WindowStateTest
{
};

/// The button alone in a shown window, as the toolbar will hold it.
struct PickerWindow {
    QWidget top;
    PaneLayoutPickerButton *button;

    explicit PickerWindow(AppState &app)
    {
        auto *row = new QHBoxLayout(&top);
        // The button belongs to the window widget and is deleted with it.
        button = new PaneLayoutPickerButton(&app, &top);
        row->addWidget(button);
        top.resize(300, 80);
        top.show();
        // EXPECT is needed here because a failed ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
    }
    void open()
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // A failed ASSERT leaves open() only, and the calling test goes on.
        ASSERT_TRUE(button->isOpen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(button->popover()));
    }
};

TEST_F(PaneLayoutPickerTest, TheButtonShowsTheWindowsLayout)
{
    const struct {
        PaneLayout layout;
        const char *symbol;
        bool active;
    } cases[] = {
        {PaneLayout::single, "rectangle", false},
        {PaneLayout::row2, "rectangle.split.2x1", true},
        {PaneLayout::stack2, "rectangle.split.1x2", true},
        {PaneLayout::row3, "rectangle.split.3x1", true},
        {PaneLayout::row4, "rectangle.split.3x3", true},
        {PaneLayout::grid2x2, "rectangle.split.2x2", true},
        {PaneLayout::grid3x2, "rectangle.split.3x3", true},
        {PaneLayout::grid2x3, "rectangle.split.3x3", true},
        {PaneLayout::main2, "rectangle.split.2x1", true},
        {PaneLayout::main3, "rectangle.split.2x1", true},
        {PaneLayout::main3Below, "rectangle.split.1x2", true},
        {PaneLayout::main4, "rectangle.split.2x1", true},
    };
    // The table has to name each layout there is. A new layout fails here until it gets a row with
    // its symbol.
    ASSERT_EQ(std::size(cases), allCases<PaneLayout>().size());
    AppState app(folder());
    PaneLayoutPickerButton button(&app);
    // From another layout each time, so every case is a change the button must follow.
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(rawValue(c.layout)));
        // row2 is the usual layout to come from, and stack2 takes its place when row2 is itself
        // the case.
        app.setPaneLayout(c.layout == PaneLayout::row2 ? PaneLayout::stack2 : PaneLayout::row2);
        app.setPaneLayout(c.layout);
        EXPECT_EQ(button.symbol(), QLatin1StringView(c.symbol));
        // The mapping is checked on its own as well as through the button, so a failure tells a
        // wrong symbol from a button that did not follow.
        EXPECT_EQ(PaneLayoutPickerButton::symbolFor(c.layout), QLatin1StringView(c.symbol));
        EXPECT_EQ(button.isActive(), c.active);
        EXPECT_TRUE(button.isEnabled());
        EXPECT_EQ(button.grid()->selected(), c.layout);
    }
}

TEST_F(PaneLayoutPickerTest, APickClosesThePopoverBeforeTheLayoutChanges)
{
    AppState app(folder());
    PickerWindow window(app);
    struct Call {
        PaneLayout layout;
        bool popoverShown;
        bool open;
    };
    QList<Call> calls;
    window.button->setApplyForTesting([&](PaneLayout layout) {
        // Notes the popover's state at the very moment the layout is applied. Checked after the
        // click, it would be closed in either order.
        calls.append({layout, window.button->grid()->isVisible(), window.button->isOpen()});
        app.setPaneLayout(layout);
    });

    // A new layout, then the current one again: both reach the window, each after the close.
    for (const PaneLayout layout : {PaneLayout::grid2x2, PaneLayout::grid2x2}) {
        // The pick before closed the popover, so each pass has to open it again.
        window.open();
        QAbstractButton *cell = window.button->grid()->cell(layout);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        EXPECT_FALSE(window.button->isOpen());
    }
    // Two calls although the second pick changes nothing: the button passes on a pick of the
    // current layout too.
    ASSERT_EQ(calls.size(), 2);
    for (const Call &call : calls) {
        EXPECT_EQ(call.layout, PaneLayout::grid2x2);
        EXPECT_FALSE(call.popoverShown);
        EXPECT_FALSE(call.open);
    }
    EXPECT_EQ(app.paneLayout(), PaneLayout::grid2x2);
    EXPECT_EQ(app.panes().size(), 4);
    EXPECT_TRUE(window.button->isActive());
}

TEST_F(PaneLayoutPickerTest, ThePopoverFollowsItsOwnClosing)
{
    AppState app(folder());
    PickerWindow window(app);
    window.open();
    QWidget *popover = window.button->popover();
    // Escape (or a click elsewhere) closes the popup itself; the button must know.
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(window.button->isOpen());
    // So the next click opens it again rather than "closing" it.
    window.open();
    // The pointer was taken before the closing, so this also shows that the button keeps one
    // popover and shows it again.
    EXPECT_TRUE(popover->isVisible());
    // Without this attribute Qt may hand the press that closed a popup on to the widget under it,
    // here the button, which would then open the popover anew.
    EXPECT_TRUE(popover->testAttribute(Qt::WA_NoMouseReplay)) << "the closing click on the button must not reopen it";
    window.button->setOpen(false);
}

TEST_F(PaneLayoutPickerTest, TheGridHighlightsTheCurrentLayout)
{
    AppState app(folder());
    app.setPaneLayout(PaneLayout::main2);
    PaneLayoutGrid grid(PaneLayout::main2);
    // Going to another layout and back makes the highlight move twice, so a cell that keeps its
    // old highlight is caught.
    grid.setSelected(PaneLayout::row3);
    grid.setSelected(PaneLayout::main2);
    // The grid is never shown, so it gets its proper size here before the picture is taken.
    grid.adjustSize();
    const QImage image = grid.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Adds a position inside a cell to the cell's place in the grid. It uses the result as an
    // image pixel, which holds at a device pixel ratio of 1.
    auto pixelIn = [&](PaneLayout layout, QPoint inCell) {
        return image.pixelColor(grid.cell(layout)->geometry().topLeft() + inCell);
    };
    const QColor selection = ControlColors::selection();
    const QColor onAccent = ControlColors::onAccent();
    // Inside the cell's backing, left of the glyph: the selection fill for the current cell only.
    for (const PaneLayout layout : allCases<PaneLayout>()) {
        SCOPED_TRACE(qPrintable(rawValue(layout)));
        const QColor backing = pixelIn(layout, QPoint(4, 20));
        if (layout == PaneLayout::main2)
            EXPECT_EQ(backing.rgb(), selection.rgb());
        else
            EXPECT_NE(backing.rgb(), selection.rgb());
    }
    // The glyph's left outline (x 12 to 13.2 in the cell), half way down: the on-accent colour.
    const QColor outline = pixelIn(PaneLayout::main2, QPoint(12, 20));
    // The outline covers pixel column 12 fully. The margin of 2 takes up small differences from
    // smoothing and blending.
    EXPECT_NEAR(outline.red(), onAccent.red(), 2);
    EXPECT_NEAR(outline.green(), onAccent.green(), 2);
    EXPECT_NEAR(outline.blue(), onAccent.blue(), 2);
    EXPECT_EQ(grid.cell(PaneLayout::main2)->toolTip(), paneLayouts::title(PaneLayout::main2));
}

TEST_F(PaneLayoutPickerTest, ThePopoverStaysOnTheScreenBelowTheButton)
{
    AppState app(folder());
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // At the screen's right edge, where the toolbar's end puts the button, in the middle, and in
    // the bottom right corner, where it opens above the button.
    const struct {
        // One past the last column, because QRect::right() is left + width - 1. On a screen 1920
        // wide that starts at 0, right() is 1919 and this value is 1920, so a window 300 wide goes
        // to x 1620.
        int right;
        bool atBottom;
    } places[] = {{room.right() + 1, false}, {room.center().x() + 150, false}, {room.right() + 1, true}};
    for (const auto [right, atBottom] : places) {
        SCOPED_TRACE(std::to_string(right) + (atBottom ? " at the bottom" : ""));
        PickerWindow window(app);
        const int top = atBottom ? room.bottom() + 1 - window.top.frameGeometry().height() : room.top() + 40;
        window.top.move(right - window.top.frameGeometry().width(), top);
        // The window system may carry out a move later, and the places compared below are only
        // right once it has.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.top.frameGeometry().right() + 1 == right; }, 2000));
        // The stretch in front pushes the button to the right end of the row, next to the window's
        // edge.
        static_cast<QHBoxLayout *>(window.top.layout())->insertStretch(0, 1);
        // Lays the row out now, so the button is at its final place when the popover is positioned
        // from it.
        window.top.layout()->activate();
        window.open();
        const QRect popover = window.button->popover()->frameGeometry();
        const QRect button(window.button->mapToGlobal(QPoint(0, 0)), window.button->size());
        EXPECT_TRUE(room.contains(popover)) << "popover " << popover.x() << "," << popover.width() << " screen " << room.width();
        if (atBottom)
            EXPECT_LE(popover.bottom(), button.top());
        else
            EXPECT_GE(popover.top(), button.bottom());
        // Even when the popover is pushed aside to stay on the screen, the button's middle must
        // lie within its width.
        EXPECT_TRUE(popover.left() <= button.center().x() && button.center().x() <= popover.right());
        // Centring is asked for only where half the popover fits to the right of the button's
        // middle. At the screen's edge it has to shift left instead.
        if (button.center().x() + popover.width() / 2 < room.right()) {
            // One pixel is allowed because whole-number centres of odd and even widths can differ
            // by that much.
            EXPECT_LE(std::abs(popover.center().x() - button.center().x()), 1) << "centred where there is room";
        }
        window.button->setOpen(false);
    }
}

TEST_F(PaneLayoutPickerTest, APickInTheToolbarMovesThePanesAndCrossFadesTheCurrentLayout)
{
    // The picker is a toolbar item the default list leaves out.
    ToolbarLayoutStore::shared().setItems({ToolbarItemID::split});
    AppState app(folder());
    app.setSidebarVisible(false);
    ContentView view(&app);
    view.resize(900, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(view.toolbar());
    auto *button = view.toolbar()->findChild<PaneLayoutPickerButton *>(QStringLiteral("toolbar.split"));
    ASSERT_TRUE(button);
    QList<PaneLayout> applied;
    // Stands in for the button's own way of applying a pick, so it has to set the layout itself as
    // well as note it.
    button->setApplyForTesting([&](PaneLayout layout) {
        applied.append(layout);
        app.setPaneLayout(layout);
    });

    // The same layout twice on purpose: the first pick rearranges the panes, the second one leaves
    // them as they are and takes the other path.
    for (const PaneLayout layout : {PaneLayout::row2, PaneLayout::row2}) {
        // Taken before the click and in the view's coordinates, to compare with the place of the
        // fade later.
        const QRect area(view.paneArea()->mapTo(&view, QPoint(0, 0)), view.paneArea()->size());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->isOpen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(button->popover()));
        QAbstractButton *cell = button->grid()->cell(layout);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        EXPECT_FALSE(button->isOpen());
        EXPECT_EQ(app.paneLayout(), layout);

        // The hook has run once after the first pick, so this branch belongs to the first pass
        // only.
        if (applied.size() == 1) {
            // A new arrangement: the panes move to their places, with no fade over them.
            auto *motion = PaneArrangementMotion::of(&view);
            ASSERT_TRUE(motion);
            EXPECT_FALSE(view.findChild<QWidget *>(QStringLiteral("pane.layoutFade")));
            EXPECT_TRUE(motion->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the new panes at once";
            // The motion is gone once the panes have arrived. Waiting for that keeps it out of the
            // second pass.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !PaneArrangementMotion::of(&view); }, 10000));
            continue;
        }
        // The same one again: the picture of the panes lies over them and fades away.
        auto *fade = view.findChild<QWidget *>(QStringLiteral("pane.layoutFade"));
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->geometry(), area);
        EXPECT_TRUE(fade->isVisible());
        EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the new panes at once";
        auto *animation = fade->findChild<QPropertyAnimation *>();
        ASSERT_TRUE(animation);
        EXPECT_EQ(animation->duration(), PaneLayoutPickerButton::layoutChangeMs);
        EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InOutQuad);
        // The fade must also remove itself at its end. One that only became invisible would still
        // be found here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.findChild<QWidget *>(QStringLiteral("pane.layoutFade")); }, 10000));
    }
    EXPECT_EQ(applied, (QList<PaneLayout>{PaneLayout::row2, PaneLayout::row2}));
    EXPECT_EQ(app.panes().size(), 2);
}

} // namespace
} // namespace wf::test
