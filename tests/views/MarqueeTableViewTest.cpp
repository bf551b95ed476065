/*
 * Drives a table view with synthetic mouse, drag and key events and checks the selection, scroll
 * position, focus and callbacks that result. Fixtures show a table with known row geometry, so a
 * pixel position translates directly into a row number. Mouse and drag tests supply their own
 * clocks, which makes double-click and spring-loading delays depend on the numbers in the test and
 * not on the machine. Key tests tell a consumed key from one that fell through to QTableView by
 * means of a recording subclass. The last two tests form a pair: one starts the other in a child
 * process under Xvfb, where xdotool types real keys.
 */
#include "views/widgets/MarqueeTableView.h"

#include "app/AppState.h"
#include "app/KeyboardOwningView.h"
#include "browser/BrowserState.h"
#include "operations/FileDropOperation.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "settings/ShortcutSettings.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"
#include "views/widgets/PaneKeyboard.h"
#include "window/PaneSlot.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtGui/QStandardItemModel>
#include <QtGui/QStyleHints>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

// While the table is scrolled to the top, row r covers y = 10r to 10r + 9. The literal coordinates
// in the mouse tests depend on both values: y = 1905 is row 190 because 1905 / 10 = 190.
constexpr int kRows = 200;
constexpr int kRowHeight = 10;

/// Records what reached QTableView's own key handling.
class ProbeTable : public MarqueeTableView
{
public:
    using MarqueeTableView::MarqueeTableView;
    // Key codes in order of arrival. A pressed key that is absent from this list was consumed by
    // the view before the table's default handling.
    QList<int> tableKeys;
    // Drag events outside a real drag never pass QApplication's delivery; hand them over.
    void sendDragMove(QDragMoveEvent *event) { dragMoveEvent(event); }
    void sendDragLeave(QDragLeaveEvent *event) { dragLeaveEvent(event); }

protected:
    void tableKeyPressEvent(QKeyEvent *event) override
    {
        // Recorded first and then forwarded, so the table still reacts as it would without the
        // probe.
        tableKeys.append(event->key());
        MarqueeTableView::tableKeyPressEvent(event);
    }
};

/// A 200-row table of 10 px rows in a viewport tall enough to leave empty space below them.
struct Fixture {
    // Declared before the table and therefore destroyed after it. The view does not own its model,
    // so this order keeps the model alive for as long as the table uses it.
    QStandardItemModel model{kRows, 2};
    ProbeTable table;

    // The default height is 200 * 10 + 120 = 2120 px, which shows all rows without scrolling and
    // leaves 120 px free below them. Tests that need scrolling, or don't care about empty space,
    // pass 300, which shows 30 rows.
    explicit Fixture(int height = kRows * kRowHeight + 120)
    {
        table.setModel(&model);
        // Lowers the floor for row heights so that the style's own minimum cannot get in the way
        // of 10 px rows.
        table.verticalHeader()->setMinimumSectionSize(1);
        table.verticalHeader()->setDefaultSectionSize(kRowHeight);
        table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table.verticalHeader()->hide();
        table.horizontalHeader()->hide();
        // Without a frame the viewport starts at the table's own origin, so table and viewport
        // coordinates agree and a height of 300 means 300 px of rows.
        table.setFrameShape(QFrame::NoFrame);
        table.resize(400, height);
        table.show();
        // An EXPECT and not an ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    // Counts a row only when both of its columns are selected. The result is sorted because the
    // selection model reports rows in the order of its ranges, which depends on how the selection
    // was built up.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex &index : table.selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Adds to the current selection without clearing it. The Rows flag widens each index to the
    // whole row, which selectedRows() needs in order to see it.
    void select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            table.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// Both ends are included: range(195, 199) gives five rows. A start above the end gives an empty
// list.
QList<int> range(int from, int to)
{
    QList<int> rows;
    for (int row = from; row <= to; ++row)
        rows.append(row);
    return rows;
}

/// Mouse events with exact buttons, modifiers and timestamps, sent to the viewport.
struct Mouse {
    QWidget *viewport;
    // Time in milliseconds that moves only when an event is sent, so the gap between two clicks is
    // exact however slowly the test runs.
    ulong clock = 100000;

    // Advances the clock before stamping, so `advance` is the time since the previous event.
    // Delivery is synchronous: when send() returns, the view has handled the event and the test
    // can check its effect at once.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = {}, ulong advance = 300)
    {
        clock += advance;
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapTo(viewport->window(), at)),
                          QPointF(viewport->mapToGlobal(at)), button, buttons, modifiers);
        event.setTimestamp(clock);
        QApplication::sendEvent(viewport, &event);
    }
    // The default gap of one second is longer than a usual double-click interval, so a press
    // counts as a fresh click unless the caller passes a shorter gap.
    void press(QPoint at, Qt::KeyboardModifiers modifiers = {}, ulong advance = 1000)
    {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers, advance);
    }
    void move(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        // No button changes during a move, hence NoButton, while the button state still holds the
        // left one. That combination is what makes it a drag and not a hover.
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers, 10);
    }
    void release(QPoint at, Qt::KeyboardModifiers modifiers = {}, ulong advance = 10)
    {
        // The button state describes the situation after the event, so it is already empty here.
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers, advance);
    }
    // Stands in for the second press, as Qt delivers it: a full double click is press, release,
    // doubleClick, release.
    void doubleClick(QPoint at, ulong advance = 10)
    {
        send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, {}, advance);
    }
};

// The vertical middle of a row, valid while the table is unscrolled: row 5 gives y = 5 * 10 + 5 =
// 55.
QPoint rowPoint(int row)
{
    return {50, row * kRowHeight + kRowHeight / 2};
}

// y = 2060, which is 60 px below the end of the last row. It lies inside the viewport only with
// the default fixture height.
const QPoint kEmpty{50, kRows * kRowHeight + 60};

} // namespace

// MARK: Mouse

TEST(MarqueeTableMouse, ClicksOnEmptySpace)
{
    struct Case {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        // Rows expected to stay selected when 3 and 7 were selected before the click.
        QList<int> after;
    };
    const Case cases[] = {
        {"a plain click clears", {}, {}},
        {"Ctrl keeps", Qt::ControlModifier, {3, 7}},
        {"Shift keeps", Qt::ShiftModifier, {3, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.select({3, 7});
        Mouse mouse{f.table.viewport()};
        mouse.press(kEmpty, c.modifiers);
        // hasFocus() also requires an active window, which a test platform may not grant. The
        // window's focus widget shows that the press moved the focus even then.
        EXPECT_TRUE(f.table.hasFocus() || f.table.window()->focusWidget() == &f.table);
        // Checked between press and release, so the press alone has to record the interaction.
        EXPECT_GT(f.table.lastPointerInteraction(), 0);
        mouse.release(kEmpty, c.modifiers);
        EXPECT_EQ(f.selectedRows(), c.after);
        // The second click of a double click on empty space acts the same.
        f.select({3, 7});
        mouse.send(QEvent::MouseButtonDblClick, kEmpty, Qt::LeftButton, Qt::LeftButton, c.modifiers, 10);
        mouse.release(kEmpty, c.modifiers);
        EXPECT_EQ(f.selectedRows(), c.after);
    }
}

TEST(MarqueeTableMouse, BandSelectsTheRowsItTouchesAndShrinksBack)
{
    Fixture f;
    f.select({3});
    Mouse mouse{f.table.viewport()};
    // Counting the signals shows that each move updates the selection in one step, without a clear
    // in between that listeners would see as an empty selection.
    QSignalSpy changes(f.table.selectionModel(), &QItemSelectionModel::selectionChanged);
    mouse.press(kEmpty);
    mouse.move({60, 1905}); // row 190 and below
    EXPECT_EQ(f.selectedRows(), range(190, 199)) << "a plain drag starts from an empty selection";
    ASSERT_TRUE(f.table.marqueeRect().has_value());
    // Press and first move together give one signal, so dropping row 3 and adding rows 190 to 199
    // arrive as a single change.
    EXPECT_EQ(changes.count(), 1);
    // The band now runs from y = 2060 up to 1005. Row 100 covers 1000 to 1009, so touching part of
    // it is enough to select it.
    mouse.move({70, 1005});
    EXPECT_EQ(f.selectedRows(), range(100, 199));
    EXPECT_EQ(changes.count(), 2);
    QTest::qWait(20);
    // The picture is for looking at by eye; no check reads it, and a failed save does not fail the
    // test. The grabbed strip starts at y = 960, so the band's upper edge at 1005 is in view.
    const QString pictures = qEnvironmentVariable("WF_TEST_PICTURES", QDir::tempPath() + QStringLiteral("/wf-pictures"));
    QDir().mkpath(pictures);
    f.table.grab(QRect(0, 960, 400, 120)).save(pictures + QStringLiteral("/marquee-band.png"));
    mouse.move({70, 1006}); // same rows: no change
    EXPECT_EQ(changes.count(), 2);
    mouse.move({70, 1955});
    EXPECT_EQ(f.selectedRows(), range(195, 199)) << "dragged back, the band shrinks";
    EXPECT_EQ(changes.count(), 3);
    // The band shrinks to y = 2030 to 2060, entirely below the last row, which ends at 2000.
    mouse.move({70, kRows * kRowHeight + 30});
    EXPECT_EQ(f.selectedRows(), QList<int>{}) << "back in empty space nothing is touched";
    mouse.release({70, kRows * kRowHeight + 30});
    EXPECT_FALSE(f.table.marqueeRect().has_value());
}

// With a modifier the band's rows are added to the selection that existed at the press, worked out
// anew on each move. At y = 1405 the band covers 140 to 199, including 150 and 197. Back at 1995
// it touches only row 199: row 198 goes, as it came from the band, while 150 and 197 stay because
// they were selected before.
TEST(MarqueeTableMouse, ExtendingBandNeverDropsEarlierRows)
{
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(int(modifier));
        Fixture f;
        f.select({2, 3, 150, 197});
        Mouse mouse{f.table.viewport()};
        mouse.press(kEmpty, modifier);
        mouse.move({60, 1985}, modifier);
        EXPECT_EQ(f.selectedRows(), (QList<int>{2, 3, 150, 197, 198, 199}));
        mouse.move({60, 1405}, modifier);
        QList<int> expected{2, 3};
        expected += range(140, 199);
        EXPECT_EQ(f.selectedRows(), expected);
        mouse.move({60, 1995}, modifier);
        EXPECT_EQ(f.selectedRows(), (QList<int>{2, 3, 150, 197, 199}));
        mouse.release({60, 1995}, modifier);
        EXPECT_EQ(f.selectedRows(), (QList<int>{2, 3, 150, 197, 199}));
    }
}

// A plain click is reported on release, if no modifier is held and the pointer moved less than 4
// px from the press.
TEST(MarqueeTableMouse, PlainClickReports)
{
    struct Click {
        int row;
        bool wasSelected;
        QPoint point;
    };
    struct Case {
        const char *name;
        int moveBy;
        Qt::KeyboardModifiers modifiers;
        bool reported;
    };
    const Case cases[] = {
        {"still", 0, {}, true},
        {"3 px", 3, {}, true},
        {"4 px", 4, {}, false},
        {"Shift-click", 0, Qt::ShiftModifier, false},
        {"Ctrl-click", 0, Qt::ControlModifier, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // With dragging off, a moved case cannot turn into a real drag, which would run its own
        // event loop and block the test.
        f.table.setDragEnabled(false);
        // Row 10 is selected before the press, so a reported click must carry wasSelected as true.
        f.select({10});
        QList<Click> clicks;
        f.table.onPlainClick = [&](int row, bool wasSelected, QPoint point) { clicks.append({row, wasSelected, point}); };
        Mouse mouse{f.table.viewport()};
        mouse.press(rowPoint(10), c.modifiers);
        if (c.moveBy)
            mouse.move(rowPoint(10) + QPoint(c.moveBy, 0), c.modifiers);
        mouse.release(rowPoint(10) + QPoint(c.moveBy, 0), c.modifiers);
        // Stops the test on a wrong count, since the checks below read the first element.
        ASSERT_EQ(clicks.size(), c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_EQ(clicks[0].row, 10);
            EXPECT_TRUE(clicks[0].wasSelected);
            // The reported point is that of the press: in the 3 px case the release is at x = 53,
            // yet the callback gets x = 50.
            EXPECT_EQ(clicks[0].point, rowPoint(10));
        }
    }
}

TEST(MarqueeTableMouse, DoubleAndTripleClicksReportNoPlainClick)
{
    Fixture f;
    int plain = 0;
    int doubleClicks = 0;
    f.table.onPlainClick = [&](int, bool, QPoint) { ++plain; };
    QObject::connect(&f.table, &QAbstractItemView::doubleClicked, [&] { ++doubleClicks; });
    Mouse mouse{f.table.viewport()};
    mouse.press(rowPoint(5));
    mouse.release(rowPoint(5));
    // The callback runs right at the first release, without waiting to see whether a second click
    // follows. Its owner must therefore expect a double click to come after a plain one.
    EXPECT_EQ(plain, 1) << "the first click of a double click is a plain click";
    mouse.doubleClick(rowPoint(5));
    mouse.release(rowPoint(5));
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(doubleClicks, 1) << "the double click went to QTableView";
    // Qt delivers the third press of a fast series as an ordinary press, not as a double click.
    // The view can tell it from a new click only by its timestamp, here 50 ms after the last
    // release.
    mouse.press(rowPoint(5), {}, 50); // a third fast click
    mouse.release(rowPoint(5));
    EXPECT_EQ(plain, 1);
    // Read from the platform's setting, as the interval differs between systems; the 500 ms added
    // to it below keep the next press clearly outside.
    const ulong interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    mouse.press(rowPoint(5), {}, interval + 500); // a slow one is a new click
    mouse.release(rowPoint(5));
    EXPECT_EQ(plain, 2);
}

// The group callback is asked first, and a true answer ends the matter. Row 4 is taken there, so
// the log has one entry for it. Row 6 is declined and goes on to the disclosure callback, which
// gives two entries; the final 1 is the Alt flag.
TEST(MarqueeTableMouse, RowPressesGoToTheOwnerFirst)
{
    Fixture f;
    QStringList calls;
    bool groupTakes = true;
    f.table.onGroupRowClick = [&](int row) {
        calls << QStringLiteral("group %1").arg(row);
        return groupTakes;
    };
    f.table.onDisclosureClick = [&](int row, bool alt, QPoint) {
        calls << QStringLiteral("disclosure %1 %2").arg(row).arg(alt);
        return true;
    };
    Mouse mouse{f.table.viewport()};
    mouse.press(rowPoint(4));
    mouse.release(rowPoint(4));
    groupTakes = false;
    mouse.press(rowPoint(6), Qt::AltModifier);
    mouse.release(rowPoint(6), Qt::AltModifier);
    EXPECT_EQ(calls, (QStringList{"group 4", "group 6", "disclosure 6 1"}));
    EXPECT_EQ(f.selectedRows(), QList<int>{}) << "a consumed press never reaches QTableView";
}

// MARK: Spring loading

namespace {

// Hovers over rows without a real drag and collects the folders that spring open. Only one
// instance may exist at a time, because each one installs its settings store for the whole process
// and removes it again on destruction.
struct SpringFixture : Fixture {
    // Shared with the table, which measures the delay by it. Advancing it takes the place of
    // waiting.
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    // Kept in memory, so the tests neither read nor change the settings of the user who runs them.
    platform::MemoryDefaultsStore defaults;
    QMimeData data;
    QList<QUrl> opened;

    SpringFixture()
    {
        platform::DefaultsStore::setShared(&defaults);
        table.setTimeSource(clock);
        table.setAcceptDrops(true);
        table.viewport()->setAcceptDrops(true);
        table.folderURL = [](int row) -> std::optional<QUrl> {
            if (row % 2)
                return std::nullopt; // odd rows are files
            return QUrl::fromLocalFile(QStringLiteral("/folder%1").arg(row));
        };
        table.onSpringLoad = [this](const QUrl &url) { opened.append(url); };
        data.setText(QStringLiteral("x"));
    }
    // Runs before the member store is destroyed, so the process-wide pointer is never left
    // pointing at a dead object.
    ~SpringFixture() { platform::DefaultsStore::setShared(nullptr); }

    // Returns the answer a drag source would get: the accepted drop action, or IgnoreAction if the
    // table refused the event.
    Qt::DropAction hover(int row)
    {
        QDragMoveEvent event(rowPoint(row), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        table.sendDragMove(&event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
    void leave()
    {
        QDragLeaveEvent event;
        table.sendDragLeave(&event);
    }
};

} // namespace

TEST(MarqueeTableSpring, OpensOnceAfterTheDelayAndRestartsOrCancels)
{
    SpringFixture f;
    f.hover(2);
    EXPECT_EQ(f.table.springRow(), 2);
    // The store is empty, so the default delay of 500 ms applies. 400 + 150 ms reaches it only if
    // the second hover left the timer running; a restart would leave it at 150 ms.
    f.clock->advanceBy(400ms);
    f.hover(2); // staying on the row keeps the timer
    f.clock->advanceBy(150ms);
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile("/folder2")});
    f.clock->advanceBy(5s);
    EXPECT_EQ(f.opened.size(), 1) << "opened once";

    f.opened.clear();
    f.hover(4);
    f.clock->advanceBy(400ms);
    f.hover(6); // another folder restarts the delay
    // 800 ms have now passed since the hover over row 4, but just 400 over row 6. The next 100 ms
    // make exactly 500, and row 6 opens.
    f.clock->advanceBy(400ms);
    EXPECT_TRUE(f.opened.isEmpty());
    f.clock->advanceBy(100ms);
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile("/folder6")});

    // Either action must clear the spring row at once, and not merely keep the folder from opening
    // once the delay is over.
    for (const auto &[name, cancel] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"a file row", [&] { f.hover(7); }},
             {"leaving the table", [&] { f.leave(); }},
         }) {
        SCOPED_TRACE(name);
        f.opened.clear();
        f.hover(8);
        f.clock->advanceBy(300ms);
        cancel();
        EXPECT_FALSE(f.table.springRow().has_value());
        f.clock->advanceBy(5s);
        EXPECT_TRUE(f.opened.isEmpty());
    }
}

TEST(MarqueeTableSpring, SwitchedOffOpensNothingAndKeepsTheDropAnswer)
{
    // The block ends the first fixture before the second is built. If they overlapped, the first
    // one's destructor would take away the second one's settings store.
    Qt::DropAction withSpring;
    {
        SpringFixture f;
        withSpring = f.hover(2);
    }
    SpringFixture f;
    // Set after the fixture was built, so the switch has to take effect without a new table.
    f.defaults.setBool(QString::fromLatin1(FileDropOperation::kSpringingEnabledKey), false);
    EXPECT_EQ(f.hover(2), withSpring);
    f.clock->advanceBy(10s);
    EXPECT_TRUE(f.opened.isEmpty());
}

// The stored delay is limited to the range 0.1 to 3 seconds: 10 becomes 3, while 0 and -2 become
// 0.1 and 1.25 stays as it is. A value that is not a number, or none at all, gives 0.5.
TEST(MarqueeTableSpring, DelaySetting)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    const QString key = QString::fromLatin1(FileDropOperation::kSpringingDelayKey);
    struct Case {
        QVariant stored;
        double delay;
    };
    const Case cases[] = {
        {QVariant(10.0), 3.0}, {QVariant(0.0), 0.1}, {QVariant(QStringLiteral("x")), 0.5},
        {QVariant(), 0.5},     {QVariant(1.25), 1.25}, {QVariant(-2.0), 0.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // An invalid variant stands for no stored value, so the key is removed; otherwise the
        // previous case's value would still be there.
        if (c.stored.isValid())
            defaults.set(key, c.stored);
        else
            defaults.remove(key);
        EXPECT_DOUBLE_EQ(FileDropOperation::springLoadingDelay(), c.delay);
    }
    defaults.set(QString::fromLatin1(FileDropOperation::kSpringingEnabledKey), QStringLiteral("no"));
    EXPECT_TRUE(FileDropOperation::springLoadingEnabled()) << "a value that is not a bool counts as on";
    // The store is a local variable, so it must be withdrawn before the function returns.
    platform::DefaultsStore::setShared(nullptr);
}

// MARK: Reveal

TEST(MarqueeTableReveal, ScrollsTheLeastAmount)
{
    // 300 px show 30 rows, and the bar counts pixels. Row 100 ends at 1010, so the least scroll
    // that shows it is 1010 - 300 = 710. Row 50 starts at 500, above that, so the value becomes
    // 500. Rows 50 to 79 are then in view, and asking for row 70 or for an invalid index changes
    // nothing.
    Fixture f(300);
    QScrollBar *bar = f.table.verticalScrollBar();
    f.table.scrollTo(f.model.index(100, 0));
    EXPECT_EQ(bar->value(), 101 * kRowHeight - 300) << "a row below is aligned by its lower edge";
    f.table.scrollTo(f.model.index(50, 0));
    EXPECT_EQ(bar->value(), 50 * kRowHeight) << "a row above by its upper edge";
    f.table.scrollTo(f.model.index(70, 0));
    EXPECT_EQ(bar->value(), 50 * kRowHeight) << "a visible row does not scroll";
    f.table.scrollTo(QModelIndex());
    EXPECT_EQ(bar->value(), 50 * kRowHeight);
}

TEST(MarqueeTableReveal, TheStylesOwnScrollBarsUnlessOverlay)
{
    Fixture f(300);
    MarqueeTableView &table = f.table;
    // Asks the bar's own style, which can differ from the application's; the two are compared
    // first, before overlay bars are switched on.
    const auto transient = [&](QScrollBar *bar) { return bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar); };
    EXPECT_EQ(transient(table.verticalScrollBar()),
              QApplication::style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, table.verticalScrollBar()));
    table.setScrollerStyle(MarqueeTableView::ScrollerStyle::overlay);
    table.resize(table.size() + QSize(1, 0)); // the viewport's margins are laid out again on a resize
    EXPECT_TRUE(transient(table.verticalScrollBar()));
    EXPECT_TRUE(transient(table.horizontalScrollBar()));
    // A scroll bar sits in a container widget inside the table, so the container's geometry shares
    // the viewport's coordinates. Equal right edges mean that the viewport gives up no width to
    // the bar.
    EXPECT_EQ(table.verticalScrollBar()->parentWidget()->geometry().right(), table.viewport()->geometry().right())
        << "the bar lies over the viewport";
}

// MARK: Keys

namespace {

QKeyEvent keyEvent(int key, Qt::KeyboardModifiers modifiers, const QString &text = {}, bool repeat = false)
{
    // Returned directly as a temporary, so the event is built in the caller's variable and never
    // copied.
    return QKeyEvent(QEvent::KeyPress, key, modifiers, text, repeat);
}

} // namespace

// Each key is sent to two tables. With the callbacks set, the expected one runs alone and the key
// stops there. With none set, the same key must arrive in QTableView's handling. Space differs: it
// is consumed with a beep although onQuickLook is set.
TEST(MarqueeTableKeys, RoutingTable)
{
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        const char *callback; // the one that runs when set; none for a command waiting for its feature
    };
    const Case cases[] = {
        {"Left", Qt::Key_Left, {}, {}, "goUp"},
        {"Shift+Left is plain", Qt::Key_Left, Qt::ShiftModifier, {}, "goUp"},
        {"Backspace", Qt::Key_Backspace, {}, {}, "goBack"},
        {"Right", Qt::Key_Right, {}, {}, "openFolder"},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, {}, "open"},
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"), "open"},
        {"Space: Quick Look waits for its panel, and beeps", Qt::Key_Space, {}, QStringLiteral(" "), nullptr},
        {"Return", Qt::Key_Return, {}, QStringLiteral("\r"), "rename"},
        {"F5", Qt::Key_F5, {}, {}, "functionKey"},
        {"Escape", Qt::Key_Escape, {}, {}, "cancelCut"},
    };
    for (const Case &c : cases) {
        for (const bool set : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (set ? " set" : " unset"));
            Fixture f(300);
            QStringList ran;
            const auto record = [&](const char *name) { return [&ran, name] { ran << name; }; };
            if (set) {
                f.table.onGoUp = record("goUp");
                f.table.onGoBack = record("goBack");
                f.table.onOpen = record("open");
                f.table.onQuickLook = record("quickLook");
                f.table.onRename = record("rename");
                f.table.onOpenFolder = [&] { ran << "openFolder"; return true; };
                f.table.onFunctionKey = [&](QKeyEvent *e) {
                    // Claims just F5. Answering true to whatever it is offered could take keys
                    // that belong to other cases.
                    if (e->key() != Qt::Key_F5)
                        return false;
                    ran << "functionKey";
                    return true;
                };
                f.table.onCancelCut = [&] { ran << "cancelCut"; return true; };
            }
            // The counter is a running total for the process, so the checks compare against its
            // value before the key.
            const int beeps = platform::beepCount();
            QKeyEvent event = keyEvent(c.key, c.modifiers, c.text);
            QApplication::sendEvent(&f.table, &event);
            if (set) {
                EXPECT_EQ(ran, c.callback ? QStringList{QString::fromLatin1(c.callback)} : QStringList());
                EXPECT_EQ(platform::beepCount() - beeps, c.callback ? 0 : 1);
                EXPECT_TRUE(f.table.tableKeys.isEmpty());
            } else {
                EXPECT_TRUE(ran.isEmpty());
                EXPECT_EQ(f.table.tableKeys, QList<int>{c.key});
            }
        }
    }
}

// A callback that returns false declines the key, which then goes on to the table as if no
// callback were set. The last two keys show the limits of the bindings: Meta+Left does not go up,
// though Shift+Left does, and Down without Ctrl has no command.
TEST(MarqueeTableKeys, FalseAnswersAndModifiersPassTheKeyOn)
{
    Fixture f(300);
    int goUp = 0;
    f.table.onGoUp = [&] { ++goUp; };
    f.table.onOpenFolder = [] { return false; };
    f.table.onCancelCut = [] { return false; };
    f.table.onFunctionKey = [](QKeyEvent *) { return false; };
    for (const auto &[key, modifiers] : std::initializer_list<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Right, {}}, {Qt::Key_Escape, {}}, {Qt::Key_Left, Qt::MetaModifier}, {Qt::Key_Down, {}}}) {
        f.table.tableKeys.clear();
        QKeyEvent event = keyEvent(key, modifiers);
        QApplication::sendEvent(&f.table, &event);
        EXPECT_EQ(f.table.tableKeys, QList<int>{key});
    }
    EXPECT_EQ(goUp, 0);
}

TEST(MarqueeTableKeys, RebindingRenameMovesIt)
{
    Fixture f(300);
    int renames = 0;
    f.table.onRename = [&] { ++renames; };
    // Shortcut bindings are shared by the whole process and are looked up when a key arrives, so
    // the table built above follows the change.
    ShortcutSettings::shared().setBinding(KeyboardShortcutBinding{QStringLiteral("F2"), 0}, CommandID::rename);
    QKeyEvent f2 = keyEvent(Qt::Key_F2, {});
    QApplication::sendEvent(&f.table, &f2);
    EXPECT_EQ(renames, 1);
    QKeyEvent enter = keyEvent(Qt::Key_Return, {}, QStringLiteral("\r"));
    QApplication::sendEvent(&f.table, &enter);
    EXPECT_EQ(renames, 1) << "the old chord no longer renames";
    EXPECT_EQ(f.table.tableKeys, QList<int>{Qt::Key_Return});
    // Restores the default bindings; otherwise later tests in this process would find Return no
    // longer renaming.
    ShortcutSettings::shared().resetForTesting();
}

// Qt offers a key to the focused widget before it matches shortcuts, and the widget can claim it.
// The table must do so just when it has a handler, or the window's shortcut would be dead.
// QTest::keyClick is used because, unlike a plain sendEvent, it goes through shortcut matching.
TEST(MarqueeTableKeys, TheTableGoesBeforeWindowShortcuts)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *table = new MarqueeTableView(&window);
    layout->addWidget(table);
    QAction windowOpen(&window);
    windowOpen.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    window.addAction(&windowOpen);
    int windowOpens = 0;
    QObject::connect(&windowOpen, &QAction::triggered, [&] { ++windowOpens; });
    window.show();
    window.activateWindow();
    // Window shortcuts fire only in an active window, so going on without one would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    table->setFocus();

    QTest::keyClick(table, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(windowOpens, 1) << "without onOpen the window's shortcut runs";
    int tableOpens = 0;
    table->onOpen = [&] { ++tableOpens; };
    QTest::keyClick(table, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(tableOpens, 1);
    EXPECT_EQ(windowOpens, 1);
}

// The flag describes the key being handled at that moment. It follows each event and falls back to
// false afterwards, even though the last event was a repeat.
TEST(MarqueeTableKeys, RepeatIsSeenOnlyWhileHandled)
{
    Fixture f(300);
    QList<bool> seen;
    f.table.onOpenFolder = [&] {
        seen.append(f.table.keyIsRepeat());
        return true;
    };
    QKeyEvent first = keyEvent(Qt::Key_Right, {});
    QKeyEvent repeated = keyEvent(Qt::Key_Right, {}, {}, true);
    QApplication::sendEvent(&f.table, &first);
    QApplication::sendEvent(&f.table, &repeated);
    EXPECT_EQ(seen, (QList<bool>{false, true}));
    EXPECT_FALSE(f.table.keyIsRepeat());
}

// MARK: Pane focus

namespace {

/// A window with two panes side by side, each with a table, and a text field.
struct TwoPanes {
    TempTree tree;
    AppState app{platform::fileUrl(tree.dir(QStringLiteral("a")))};
    QWidget window;
    // A child of the window but also a member declared after it, so it is destroyed first and the
    // window does not try to delete it.
    QLineEdit field{&window};
    QStandardItemModel model{5, 1};
    // Owned by the window; the index is that of the pane whose browser the table is tied to.
    MarqueeTableView *tables[2];

    TwoPanes()
    {
        // Must come before the loop, which asks for pane 1: the second pane comes from this
        // two-pane layout.
        app.setPaneLayout(PaneLayout::row2, {platform::fileUrl(tree.dir(QStringLiteral("b")))});
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(&field);
        for (int i = 0; i < 2; ++i) {
            tables[i] = new MarqueeTableView(&window);
            tables[i]->setModel(&model);
            tables[i]->setPaneState(app.panes().at(i)->browser());
            layout->addWidget(tables[i]);
            installPaneFocusObserver(tables[i]);
        }
        window.resize(600, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace

TEST(MarqueeTableFocus, PaneFocusMovesTheKeyboard)
{
    TwoPanes w;
    w.tables[0]->setFocus();
    ASSERT_EQ(w.window.focusWidget(), w.tables[0]);
    w.app.focusPane(1, true);
    // Polled, because the keyboard is claimed from the event loop some time after focusPane()
    // returns.
    EXPECT_TRUE(waitUntil([&] { return w.window.focusWidget() == w.tables[1]; }));

    w.field.setFocus();
    w.app.focusPane(0, true);
    // Here nothing is expected to happen, so there is no condition to wait for. The fixed pause
    // gives an unwanted claim time to run before the check.
    QTest::qWait(50);
    EXPECT_EQ(w.window.focusWidget(), &w.field) << "a field being typed in keeps the keyboard";
}

TEST(MarqueeTableFocus, ClickingIntoATableFocusesItsPane)
{
    TwoPanes w;
    // Pane 1 is focused first, so that the click has something to change.
    w.app.focusPane(1, false);
    Mouse mouse{w.tables[0]->viewport()};
    mouse.press({20, 280});
    mouse.release({20, 280});
    EXPECT_EQ(w.app.focusedPaneIndex(), 0);
}

TEST(MarqueeTableFocus, ViewsOutsideAWindow)
{
    TwoPanes w;
    w.tables[0]->setFocus();
    w.tables[1]->setParent(nullptr); // out of its window before the notice
    // A running total, so both halves of the test measure against this starting value.
    const int before = paneKeyboardClaimRetriesForTesting();
    w.app.focusPane(1, true);
    QTest::qWait(100);
    EXPECT_EQ(paneKeyboardClaimRetriesForTesting(), before) << "a notice for a view outside any window is ignored";

    // In its window at the notice, out of it before the claim runs.
    w.tables[1]->setParent(&w.window);
    // Changing the parent hides a widget, so it has to be shown again.
    w.tables[1]->show();
    // Pane 1 is still focused from the first half. Going through pane 0 makes the next call a real
    // change that sends a notice.
    w.app.focusPane(0, false);
    w.app.focusPane(1, true);
    w.tables[1]->setParent(nullptr);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(waitUntil([&] { return paneKeyboardClaimRetriesForTesting() == before + 10; }));
    // Long enough for about three more tries at 50 ms apart, if the claim had not given up after
    // ten.
    QTest::qWait(150);
    EXPECT_EQ(paneKeyboardClaimRetriesForTesting(), before + 10) << "then it gives up";
    // Ten tries have at least nine gaps of 50 ms between them, hence 450 ms.
    EXPECT_GE(elapsed.elapsed(), 9 * 50);
    // Without a parent the table has no other owner, so the window will not delete it.
    delete w.tables[1];
}

namespace {

// A bare widget apart from the interface. As a plain QWidget counts as free, only the interface
// can make isFreeResponder() treat this one as busy.
struct FakeTerminal : QWidget, KeyboardOwningView {
    bool handleCommand(CommandID) override { return false; }
};

} // namespace

// A responder is free if pane focus may take the keyboard from it: no widget, the window itself, a
// plain widget or one from another window. Widgets that use keys themselves are not free.
TEST(MarqueeTableFocus, FreeResponders)
{
    QWidget window;
    QWidget other;
    auto *layout = new QHBoxLayout(&window);
    QComboBox editable;
    editable.setEditable(true);
    QWidget *plain = new QWidget;
    QWidget *elsewhere = new QWidget(&other);
    struct Case {
        const char *name;
        QWidget *responder;
        bool free;
    };
    const Case cases[] = {
        {"none", nullptr, true},
        {"the window", &window, true},
        {"another window's widget", elsewhere, true},
        {"a plain widget", plain, true},
        {"a line edit", new QLineEdit, false},
        {"a text edit", new QTextEdit, false},
        {"a spin box", new QSpinBox, false},
        {"an editable combo box", &editable, false},
        {"a button", new QPushButton, false},
        {"a slider", new QSlider, false},
        {"a table", new MarqueeTableView, false},
        {"a keyboard-owning view", new FakeTerminal, false},
    };
    // Adding a widget to the layout makes it a child of the window, which the check depends on.
    // The window cannot be put into its own layout, and the other window's widget has to stay
    // where it is.
    for (const Case &c : cases)
        if (c.responder && c.responder != &window && c.responder != elsewhere)
            layout->addWidget(c.responder);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isFreeResponder(c.responder, &window), c.free);
    }
    layout->removeWidget(&editable);
    // The combo box lives on the stack, so it is taken out of the window, which deletes its
    // remaining children.
    editable.setParent(nullptr);
}

// MARK: Real keys: X events through an X server, as a person types them

namespace {

// Set in the child process only. It decides which of the two tests below runs and which skips, and
// so keeps the child from starting a child of its own.
const char kRealKeysChild[] = "WF_MARQUEE_REAL_KEYS_CHILD";

// Blocks until xdotool exits and ignores its result. The key may still be on its way to the window
// then, so callers have to wait for its effect.
void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

} // namespace

TEST(MarqueeTableRealKeys, UnderX)
{
    if (qEnvironmentVariableIsSet(kRealKeysChild))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    expectPassesUnderXvfb(kRealKeysChild, QStringLiteral("MarqueeTableRealKeys.Child"));
}

TEST(MarqueeTableRealKeys, Child)
{
    if (!qEnvironmentVariableIsSet(kRealKeysChild))
        GTEST_SKIP() << "runs under Xvfb, started by MarqueeTableRealKeys.UnderX";
    // xdotool speaks to the X server, so on another platform plugin its keys would never reach
    // this window.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Fixture f(300);
    f.table.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return f.table.isActiveWindow(); }));
    f.table.setFocus();
    ASSERT_TRUE(waitUntil([&] { return f.table.hasFocus(); }));

    QList<bool> rights;
    f.table.onOpenFolder = [&] {
        rights.append(f.table.keyIsRepeat());
        return true;
    };
    // The key goes down without coming up, and the X server then produces the repeats. The wait
    // that follows keeps the event loop running so that they are handled.
    xdotool({QStringLiteral("keydown"), QStringLiteral("Right")});
    QTest::qWait(1500);
    xdotool({QStringLiteral("keyup"), QStringLiteral("Right")});
    EXPECT_TRUE(waitUntil([&] { return rights.size() >= 3; }, 3000)) << "held Right repeats";
    ASSERT_FALSE(rights.isEmpty());
    EXPECT_FALSE(rights.first()) << "the first press is no repeat";
    // Qt tells a repeat from a fresh press by finding the repeat's press already queued behind
    // its release; on a busy machine that press can come a moment late, and that one repeat
    // then reads as a fresh press. The held key still repeats as repeats.
    std::string presses;
    // One letter per press, such as "prrr", or "prprr" if one repeat was read as a fresh press.
    // Both pass, since one r after the first letter is enough.
    for (const bool repeat : std::as_const(rights))
        presses += repeat ? 'r' : 'p';
    EXPECT_NE(presses.find('r', 1), std::string::npos) << "the later ones are: " << presses;
    EXPECT_FALSE(f.table.keyIsRepeat());

    int opens = 0;
    f.table.onOpen = [&] { ++opens; };
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Down")});
    EXPECT_TRUE(waitUntil([&] { return opens == 1; }, 3000)) << "Ctrl+Down opens";

    bool pendingCut = true;
    int cancels = 0;
    f.table.onCancelCut = [&] {
        ++cancels;
        // Answers true once, while the cut is pending, and false from then on. The true answer is
        // what keeps Escape from the table.
        return std::exchange(pendingCut, false);
    };
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([&] { return cancels == 1; }, 3000)) << "Escape with a pending cut calls the hook";
    // Looks for single keys and does not expect an empty list, as the Ctrl press in ctrl+Down is a
    // key event of its own and may be recorded.
    EXPECT_FALSE(f.table.tableKeys.contains(Qt::Key_Escape)) << "and the table never saw it";
    EXPECT_FALSE(f.table.tableKeys.contains(Qt::Key_Right));
    EXPECT_FALSE(f.table.tableKeys.contains(Qt::Key_Down));
}
