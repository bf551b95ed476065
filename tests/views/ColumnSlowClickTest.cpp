// The slow second click that renames in a Miller column: intervals on an injected monotonic
// clock, the clicks that never rename, and one real click sequence under Xvfb.

#include "ColumnListSupport.h"

#include "platform/TimeSource.h"
#include "support/XvfbChild.h"

#include <QtCore/QProcess>
#include <QtGui/QMouseEvent>

#include <chrono>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

// Gives each test a fresh folder with two files and a subfolder. The interval table clicks row 0
// and uses row 1 as the place where the selection can move in between.
class ColumnSlowClick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.file(QStringLiteral("alpha.txt"), "a");
        tree.file(QStringLiteral("beta.txt"), "b");
        tree.dir(QStringLiteral("gamma"));
    }
    TempTree tree;
};

/// A double click as the window system sends it: press, release, double click, release.
void doubleClick(QWidget *viewport, QPoint point)
{
    // One point is passed in viewport, window and screen coordinates. `buttons` is what is still
    // held after the event, so a press carries the left button and a release none. sendEvent
    // delivers synchronously: each handler has run before the next event is built.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(point), QPointF(viewport->mapTo(viewport->window(), point)),
                          QPointF(viewport->mapToGlobal(point)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Qt reports the second press of a double click with this type instead of another
    // MouseButtonPress.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

} // namespace

TEST_F(ColumnSlowClick, OnlyASecondClickOnASelectedNameWithinTheWindowRenames)
{
    enum class Where { name, icon };
    struct Click {
        std::chrono::milliseconds after; ///< since the previous click
        // The defaults let `{600ms}` stand for a plain click on the name.
        Where where = Where::name;
        Qt::KeyboardModifiers modifiers = {};
    };
    struct Case {
        const char *name;
        bool selected;       ///< the row is still selected when the later clicks come
        bool doubleClickFirst;
        QList<Click> clicks; ///< after a first plain click on the name
        int renames;
    };
    // The window includes both ends: 400 ms and 1500 ms rename, 390 ms and 1510 ms do not. The
    // interval runs from the previous click, not the first one. With {1510ms, 600ms} the third
    // click comes 2110 ms after the first and still renames, because only 600 ms separate it from
    // the second.
    const Case cases[] = {
        {"0.39 s", true, false, {{390ms}}, 0},
        {"0.4 s", true, false, {{400ms}}, 1},
        {"1.5 s", true, false, {{1500ms}}, 1},
        {"1.51 s", true, false, {{1510ms}}, 0},
        {"a third click after a late second", true, false, {{1510ms}, {600ms}}, 1},
        {"a third click after an early second", true, false, {{390ms}, {400ms}}, 1},
        {"on the icon", true, false, {{600ms, Where::icon}}, 0},
        {"with Shift", true, false, {{600ms, Where::name, Qt::ShiftModifier}}, 0},
        {"with Ctrl", true, false, {{600ms, Where::name, Qt::ControlModifier}}, 0},
        {"a row that was not selected", false, false, {{600ms}}, 0},
        // Its first press and release were a plain click 0.6 s before the next one.
        {"right after a double click", true, true, {}, 0},
    };
    // A new column per case keeps the click record and the renames of one case out of the next.
    for (const Case &c : cases) {
        ColumnList column(listedItems(tree.path()));
        // This clock moves only through advanceBy, so cases 10 ms apart stay exact on a slow
        // machine and nothing really waits.
        auto clock = std::make_shared<platform::ManualTimeSource>(100s);
        column.table->setTimeSource(clock);
        // Row 0 is selected before the first click, so that click already lands on a selected
        // name. The cases expecting no rename thereby also show that it does not rename by itself.
        column.select({0});
        (void)column.paint();
        QWidget *viewport = column.table->viewport();
        if (c.doubleClickFirst) {
            doubleClick(viewport, column.namePoint(0));
            EXPECT_EQ(column.activated, QList<QUrl>{column.url(0)}) << c.name;
            EXPECT_FALSE(column.coordinator->slowClick.last) << c.name << ": the double click forgets the last click";
            // 600 ms lies inside the window, so a click remembered from the double click would
            // turn the next one into a rename.
            clock->advanceBy(600ms);
        }
        QTest::mouseClick(viewport, Qt::LeftButton, {}, column.namePoint(0));
        if (!c.selected)
            column.select({1}); // the selection moved elsewhere before the next click
        for (const Click &click : c.clicks) {
            // Time has to move before the click is sent, since the interval is judged as the click
            // is handled.
            clock->advanceBy(click.after);
            const QPoint point = click.where == Where::name ? column.namePoint(0) : column.iconPoint(0);
            QTest::mouseClick(viewport, Qt::LeftButton, click.modifiers, point);
            if (click.modifiers)
                column.select({0}); // back to the one row the case is about
        }
        EXPECT_EQ(column.clickRenames.size(), c.renames) << c.name;
        if (c.renames) {
            EXPECT_EQ(column.clickRenames.first(), column.url(0)) << c.name;
        }
    }
}

// Row 1 is under rename when the click comes. The click must leave its URL and time behind as the
// last click without asking for another rename.
TEST_F(ColumnSlowClick, AClickWhileTheFieldIsOpenIsOnlyRecorded)
{
    ColumnList column(listedItems(tree.path()));
    auto clock = std::make_shared<platform::ManualTimeSource>(100s);
    column.table->setTimeSource(clock);
    column.select({1});
    column.view.renamingURL = column.url(1);
    column.apply();
    (void)column.paint();
    const QRect row = column.table->visualRect(column.coordinator->index(1, 0));
    const QPoint beside(row.right() - 4, row.center().y()); // beside the field, inside the row
    QTest::mouseClick(column.table->viewport(), Qt::LeftButton, {}, beside);
    // Fatal on purpose: the next two checks dereference the optional.
    ASSERT_TRUE(column.coordinator->slowClick.last);
    EXPECT_EQ(column.coordinator->slowClick.last->url, column.url(1));
    // The clock was never advanced, so the record holds its starting value, in seconds.
    EXPECT_EQ(column.coordinator->slowClick.last->time, 100.0);
    EXPECT_TRUE(column.clickRenames.isEmpty());
}

// MARK: A real click sequence under an X server

namespace {

// Tells the two runs of this binary apart: the launching test skips when the variable is set, the
// child test when it is not.
const char kRealClicksChild[] = "WF_COLUMN_REAL_CLICKS_CHILD";

} // namespace

TEST(ColumnSlowClickUnderX, ARealSlowSecondClickRenames)
{
    if (qEnvironmentVariableIsSet(kRealClicksChild))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    // The filter must spell the child test's name exactly, so renaming that test means changing it
    // here too.
    expectPassesUnderXvfb(kRealClicksChild, QStringLiteral("ColumnSlowClickUnderX.Child"));
}

TEST(ColumnSlowClickUnderX, Child)
{
    if (!qEnvironmentVariableIsSet(kRealClicksChild))
        GTEST_SKIP() << "runs under Xvfb, started by ColumnSlowClickUnderX.ARealSlowSecondClickRenames";
    // On another platform plugin the clicks xdotool sends to the X server would not reach this
    // window.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TempTree tree;
    tree.file(QStringLiteral("alpha.txt"), "a");
    tree.file(QStringLiteral("beta.txt"), "b");
    ColumnList column(listedItems(tree.path()));
    column.window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return column.window.isActiveWindow(); }));
    column.select({0});
    (void)column.paint();
    const QPoint global = column.table->viewport()->mapToGlobal(column.namePoint(0));
    // execute() blocks until xdotool exits, which keeps the move and the clicks in order.
    const auto xdotool = [](const QStringList &arguments) { QProcess::execute(QStringLiteral("xdotool"), arguments); };
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // No manual clock is set here, so real time counts. qWait runs the event loop, letting the
    // first click be handled meanwhile. Starting xdotool adds to the 600 ms, with about 900 ms to
    // spare before the upper limit.
    QTest::qWait(600);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return column.clickRenames.size() == 1; }, 3000)) << "the slow second click renames";
    EXPECT_TRUE(column.activated.isEmpty()) << "and is no double click";
}
