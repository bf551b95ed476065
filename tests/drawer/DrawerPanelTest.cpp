// The Drawer's panel on the offscreen platform: its keys, Escape, closing when it loses the
// focus, its slides, following a pinned panel's moves, and its undo manager. It hosts a plain
// placeholder content with a text field and a list.

#include "drawer/widgets/DrawerPanel.h"

#include "drawer/DrawerService.h"
#include "drawer/widgets/DrawerPanelWindows.h"
#include "inspect/QuickLookCoordinator.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/ThemeService.h"
#include "support/TestSupport.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// Counts the layout work a widget is asked for.
class LayoutCounter : public QObject
{
public:
    // This rises by one for each Resize or LayoutRequest event, so zero means the watched widget
    // was neither resized nor asked to lay itself out again.
    int resizes = 0;
    // Sees events sent to the object it is installed on, not those sent to that object's children.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            ++resizes;
        // False lets the event go on to the widget; true would swallow it and change the very
        // layout being measured.
        return false;
    }
};

// One slide the panel asked its animator for. Tests call step with a progress from 0 to 1, and
// finished, by hand, so they can stop a slide half way or end an old one late.
struct Slide {
    bool slidesIn;
    std::function<void(double)> step;
    std::function<void()> finished;
};

class DrawerPanelTest : public ::testing::Test
{
protected:
    TempTree t;
    platform::MemoryDefaultsStore store;
    std::shared_ptr<FixedDrawerScreens> screens = std::make_shared<FixedDrawerScreens>();
    std::unique_ptr<DrawerService> service;
    std::unique_ptr<DrawerPanel> panel;
    // Guarded pointers to widgets inside the panel's content: they turn null when those widgets
    // are destroyed, so they cannot dangle after the panel is dropped.
    QPointer<QLineEdit> field;
    QPointer<QListWidget> list;
    QList<Slide> slides;

    // The order matters: the folder is in the store before the service is made on it, and the
    // content factory is set before the panel is made.
    void SetUp() override
    {
        t.file(QStringLiteral("shown/a.txt"));
        t.file(QStringLiteral("shown/b.txt"));
        screens->list = {{QStringLiteral("Only"), QRect(0, 0, 1200, 800), QRect(0, 0, 1200, 800)}};
        store.setString(QLatin1StringView(DrawerService::kFolderKey), t(QStringLiteral("shown")));
        service = std::make_unique<DrawerService>(store, screens, std::make_shared<platform::ManualTimeSource>());
        // The factory is static and captures this fixture, so it outlives the test unless TearDown
        // replaces it.
        DrawerPanel::setContentFactory([this](DrawerService &) {
            auto *content = new QWidget;
            auto *layout = new QVBoxLayout(content);
            // The field needs some text: with the cursor at 0, Right can move it to 1, which an
            // empty field would not allow.
            field = new QLineEdit(QStringLiteral("report"));
            list = new QListWidget;
            list->addItems({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
            layout->addWidget(field);
            layout->addWidget(list);
            return DrawerPanelContent{.widget = content, .interactiveRegion = {}};
        });
        panel = std::make_unique<DrawerPanel>(*service);
        // Nothing moves by itself here. Each slide is stored in the order it was asked for, so
        // slides.at(0) is the one that the first showing starts.
        panel->setAnimatorForTesting([this](bool in, std::function<void(double)> step, std::function<void()> finished) {
            slides.append({in, std::move(step), std::move(finished)});
        });
    }
    // Takes things down against the order of SetUp: the panel was made on a reference to the
    // service, so it goes first.
    void TearDown() override
    {
        panel.reset();
        DrawerPanel::setContentFactory({});
        // The presenter set by the focus test refers to a local variable of that test's body, so
        // it must not stay in the shared coordinator.
        QuickLookCoordinator::shared().resetForTesting();
        service.reset();
        drainPools();
    }

    /// Opens the Drawer on its folder and shows the panel with the keyboard.
    void open()
    {
        service->openOn(screens->list.first());
        // A failed ASSERT leaves this helper and not the test that called it, which is why callers
        // wrap open() and focus() in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] { return service->folderItems().size() == 2; }, 20000));
        panel->showAt(QRect(800, 0, 400, 800), false, true);
        ASSERT_TRUE(waitUntil([&] { return panel->isActiveWindow(); }, 20000));
    }
    void focus(QWidget *widget)
    {
        // The application's focus widget follows once the window is active, so the helper waits
        // until it really is this one before a key is sent.
        widget->setFocus();
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == widget; }, 20000));
    }
};

TEST_F(DrawerPanelTest, OnlyTheDrawersKeysOutsideATextFieldGoToTheDrawer)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char *name;
        bool inField;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Whether the Drawer has a highlighted item after the key. Each case starts with none, so
        // having one at all proves the Drawer took the key.
        bool movesHighlight;
        bool movesCursor;
    };
    const Case cases[] = {
        {"Down in the field goes to the field", true, Qt::Key_Down, Qt::NoModifier, false, false},
        {"Right in the field moves its cursor", true, Qt::Key_Right, Qt::NoModifier, false, true},
        {"Down in the list is the Drawer's", false, Qt::Key_Down, Qt::NoModifier, true, false},
        {"Shift does not stand in the way", false, Qt::Key_Down, Qt::ShiftModifier, true, false},
        {"Ctrl+Down goes on", false, Qt::Key_Down, Qt::ControlModifier, false, false},
        {"Alt+Down goes on", false, Qt::Key_Down, Qt::AltModifier, false, false},
        {"a letter goes on", false, Qt::Key_A, Qt::NoModifier, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both results are put back for each case, otherwise a highlight or a cursor moved by an
        // earlier case would count for the next.
        service->setHighlighted(std::nullopt);
        field->setCursorPosition(0);
        ASSERT_NO_FATAL_FAILURE(focus(c.inField ? static_cast<QWidget *>(field) : list));
        // The key goes to the window and not straight to the widget, so it takes the route of a
        // real key press: through the panel's window to whatever has the focus.
        QTest::keyClick(panel->windowHandle(), c.key, c.modifiers);
        EXPECT_EQ(service->highlighted().has_value(), c.movesHighlight);
        // For Right in the field the cursor goes from 0 to 1 and no highlight appears; for Down in
        // the list it stays at 0 and a highlight does.
        EXPECT_EQ(field->cursorPosition(), c.movesCursor ? 1 : 0);
    }
}

// The focus is in the text field throughout: unlike Down, Escape is the Drawer's even there. The
// first press ends the search and leaves the Drawer open, the second closes it.
TEST_F(DrawerPanelTest, EscapeLeavesSearchFirstAndThenCloses)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(focus(field));
    service->setIsSearching(true);
    QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(service->isSearching());
    EXPECT_TRUE(service->isOpen());
    QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(service->isOpen());
}

TEST_F(DrawerPanelTest, LosingTheFocusClosesUnlessDraggingPinnedOrPreviewing)
{
    bool previewing = false;
    // The presenter reads the local variable by reference, so each case changes its answer by
    // assigning to it. The second function, which would show files, does nothing.
    QuickLookCoordinator::shared().setPresenter({[&] { return previewing; }, [](const QList<QUrl> &, QScreen *) {}});
    struct Case {
        const char *name;
        bool dragging;
        bool pinned;
        bool previewing;
        bool stays;
    };
    const Case cases[] = {
        {"nothing holds it", false, false, false, false},
        {"a drag out of it runs", true, false, false, true},
        {"pinned", false, true, false, true},
        {"Quick Look shows", false, false, true, true},
    };
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.resize(200, 200);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(open());
        // Whatever holds the panel open has to be in place before the other window is activated,
        // because the decision is taken when the focus goes.
        if (c.dragging)
            service->beginDrag();
        service->setIsPinned(c.pinned);
        previewing = c.previewing;
        other.show();
        other.activateWindow();
        // Both halves are needed: the other window has the focus and the panel has lost it. Only
        // then does an open Drawer mean that it chose to stay.
        ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow() && !panel->isActiveWindow(); }, 20000));
        EXPECT_EQ(service->isOpen(), c.stays);
        // Ends whatever the case set up, so that the next open() starts from a closed, unpinned
        // Drawer with no drag.
        service->endDrag(false);
        service->setIsPinned(false);
        service->close();
        other.hide();
    }
}

// Drives the recorded slides by hand: 0 opens, 1 closes, 2 opens again before 1 has ended, and 3
// closes towards the left. The late end of slide 1 must leave slide 2 alone.
TEST_F(DrawerPanelTest, AnOlderSlidesEndNeitherWithdrawsNorMovesTheReopenedPanel)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(slides.size(), 1);
    EXPECT_TRUE(slides.at(0).slidesIn);
    EXPECT_EQ(panel->contentOffset(), DrawerPanel::kTravel) << "it starts off towards the right edge";
    LayoutCounter counter;
    // Installed after the first showing, so the layout done for that is not counted.
    panel->content()->installEventFilter(&counter);
    slides.at(0).step(0.5);
    EXPECT_EQ(panel->contentOffset(), 30);
    // Ended at half way, without a step to 1: the end alone must bring the content from 30 to its
    // resting place at 0.
    slides.at(0).finished();
    EXPECT_EQ(panel->contentOffset(), 0);
    const qint64 before = panel->slideCount();

    // Closed, and opened again while the slide out runs.
    service->close();
    // Closing the service starts no slide in this fixture, so the test asks for the slide out
    // itself. What to do at its end is passed in and looks at whether the Drawer is still closed
    // by then.
    panel->slide(false, false, [&] { panel->orderOutIfClosed(); });
    slides.at(1).step(0.5);
    EXPECT_EQ(panel->contentOffset(), 30);
    service->openOn(screens->list.first());
    panel->showAt(QRect(800, 0, 400, 800), false, true);
    // One for the slide out and one for the showing after it.
    EXPECT_EQ(panel->slideCount(), before + 2);
    slides.at(1).finished();
    EXPECT_TRUE(panel->isVisible()) << "the older slide's end does not withdraw it";
    // The new slide in has had no step yet, so the content still waits at its starting offset.
    EXPECT_EQ(panel->contentOffset(), DrawerPanel::kTravel) << "nor moves the content";
    slides.at(2).step(1);
    slides.at(2).finished();
    EXPECT_EQ(panel->contentOffset(), 0);
    EXPECT_DOUBLE_EQ(panel->contentOpacity(), 1.0);
    EXPECT_EQ(counter.resizes, 0) << "the content is never laid out again while it slides";

    // Towards the left edge the content goes left; closed, the end withdraws the panel.
    service->close();
    panel->slide(false, true, [&] { panel->orderOutIfClosed(); });
    slides.at(3).step(1);
    EXPECT_EQ(panel->contentOffset(), -DrawerPanel::kTravel);
    slides.at(3).finished();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->contentOffset(), 0) << "reset for the next showing";
}

// The recorded frame joins the panel's new position with the 400 by 800 size it was opened with.
TEST_F(DrawerPanelTest, APinnedPanelsMovesAreKeptAndAnUnpinnedOnesAreNot)
{
    ASSERT_NO_FATAL_FAILURE(open());
    panel->move(500, 40);
    // The move has to have arrived before the next line can show that it left no frame behind.
    ASSERT_TRUE(waitUntil([&] { return panel->pos() == QPoint(500, 40); }, 20000));
    EXPECT_FALSE(service->pinnedFrame);
    service->setIsPinned(true);
    panel->move(300, 60);
    ASSERT_TRUE(waitUntil([&] { return service->pinnedFrame == QRectF(300, 60, 400, 800); }, 20000));
    panel->move(200, 70);
    EXPECT_TRUE(waitUntil([&] { return service->pinnedFrame == QRectF(200, 70, 400, 800); }, 20000)) << "after each move";
}

TEST_F(DrawerPanelTest, UndoAndRedoUseThePanelsManagerOutsideTextFields)
{
    ASSERT_NO_FATAL_FAILURE(open());
    int undone = 0;
    QObject target;
    panel->undoManager().registerUndo(&target, [&] { ++undone; });
    ASSERT_TRUE(waitUntil([&] { return panel->undoManager().canUndo(); }));

    // In the field Ctrl+Z is the field's own.
    ASSERT_NO_FATAL_FAILURE(focus(field));
    QTest::keyClick(panel->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    // The field's text was not edited, so it has nothing of its own to undo, and still the key is
    // not handed on to the panel's manager.
    EXPECT_EQ(undone, 0);
    ASSERT_NO_FATAL_FAILURE(focus(list));
    QTest::keyClick(panel->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
}

TEST_F(DrawerPanelTest, FadedForADragItLetsThePointerThroughUntilRestored)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const QWidget *content = panel->content();
    // The placeholder content names no interactive region, so the content's whole rectangle takes
    // the input.
    EXPECT_EQ(panel->inputRegion(), QRegion(QRect(content->mapTo(panel.get(), QPoint()), content->size())));
    panel->fadeOut();
    EXPECT_FALSE(panel->takesMouse());
    EXPECT_TRUE(panel->inputRegion().isEmpty());
    panel->restoreAfterDrag(true);
    EXPECT_TRUE(panel->takesMouse());
    EXPECT_FALSE(panel->inputRegion().isEmpty());
}

// Nothing composites the offscreen platform: the panel shows its content's frame, square and
// opaque, and the whole of it takes clicks.
TEST_F(DrawerPanelTest, WithoutACompositorTheFrameIsDrawnOpaqueAndTakesClicks)
{
    // The panel from SetUp already has its content from the earlier factory; a new factory takes
    // effect for a panel made after it.
    panel.reset();
    QPointer<QWidget> column;
    DrawerPanel::setContentFactory([&](DrawerService &) {
        auto *content = new QWidget;
        column = new QWidget(content);
        column->setGeometry(40, 100, 300, 200);
        return DrawerPanelContent{.widget = content,
                                  .interactiveRegion = [] { return QRegion(60, 120, 260, 160, QRegion::Ellipse); },
                                  .frame = [] { return QRect(35, 95, 310, 210); }};
    });
    panel = std::make_unique<DrawerPanel>(*service);
    // Runs each slide to its end at once, so the content is at rest when its offset is measured
    // below.
    panel->setAnimatorForTesting([](bool, std::function<void(double)> step, std::function<void()> finished) {
        step(1);
        finished();
    });
    open();
    const QPoint offset = panel->content()->mapTo(panel.get(), QPoint());
    const QRect frame = QRect(35, 95, 310, 210).translated(offset);
    EXPECT_EQ(panel->opaqueFrame(), frame);
    // Subtracting leaves nothing when the whole frame is covered, including the corners that lie
    // outside the content's ellipse.
    EXPECT_TRUE((QRegion(frame) - panel->inputRegion()).isEmpty()) << "the frame's corners take clicks too";

    // The theme's window colour, opaque: never the black of a window nothing composites.
    const QColor fill = ThemeService::windowStyle();
    const QImage image = panel->grab().toImage();
    // Beside the round interactive part, inside the frame: the frame's fill.
    const QPoint corner = frame.topLeft() + QPoint(3, 3);
    // The point is (38, 98) in the content, outside the column that starts at (40, 100). The
    // grabbed image counts device pixels, hence the scaling.
    EXPECT_EQ(image.pixelColor(corner * image.devicePixelRatio()).rgb(), fill.rgb());
}

// The windows the UI installs drive the shared Drawer they were made for. A test that drops the
// shared Drawer leaves the next one without them until they are installed again, made for it:
// its button shown and hidden never reaches the windows of the Drawer dropped.
TEST(DrawerPanelWindowsTest, ASharedDrawerMadeAgainNeverDrivesTheWindowsOfTheOneDropped)
{
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    DrawerService::resetSharedForTesting();
    // What the install sets for every panel and the service is put back for the tests after.
    const auto restore = qScopeGuard([] {
        DrawerService::resetSharedForTesting();
        DrawerPanel::setActivation({});
        DrawerService::setHotkeysAvailable({});
        platform::DefaultsStore::setShared(nullptr);
    });
    const auto install = [] { DrawerPanelWindows::install([](QWindow *) {}, [] { return false; }); };
    install();
    auto *first = static_cast<DrawerPanelWindows *>(DrawerService::shared().windows());
    ASSERT_TRUE(first);
    // The button, shown and hidden, made by the windows for the first Drawer.
    for (int turn = 0; turn < 2; ++turn)
        DrawerService::shared().toggleButton();

    DrawerService::resetSharedForTesting();
    EXPECT_EQ(DrawerService::shared().windows(), nullptr) << "the windows of the Drawer dropped";
    // Two turns leave the button's setting as it was, so the single toggle after the second
    // install shows it.
    for (int turn = 0; turn < 2; ++turn)
        DrawerService::shared().toggleButton();

    install();
    auto *second = static_cast<DrawerPanelWindows *>(DrawerService::shared().windows());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    DrawerService::shared().toggleButton();
    // Where the platform cannot place windows there is no button to frame, so the two must agree
    // whichever platform runs the test.
    EXPECT_EQ(second->railFrame().has_value(), second->canPlaceWindows()) << "the button shown by the windows made for it";
    DrawerService::shared().toggleButton();
    EXPECT_FALSE(second->railFrame());
    install();
    EXPECT_EQ(DrawerService::shared().windows(), second) << "installed again for the same Drawer: the same windows";
}

} // namespace
} // namespace wf::test
