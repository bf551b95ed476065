// The small pieces the columns view composes: the title strip's count, the resize handle's
// clamped drags, the right-click catcher over the preview, and the folder menu of a column's
// empty space.

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/widgets/ResizeDragStrip.h"
#include "views/widgets/ColumnPieces.h"
#include "views/widgets/ColumnsView.h"
#include "views/widgets/RightClickCatcher.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QLocale>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

TEST(ColumnTitlePiece, TheCountIsGroupedByTheLocale)
{
    // A default-constructed QLocale is the current default. That default belongs to the whole
    // process, so it is kept here and put back before the title is built.
    const QLocale before;
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char *text;
    };
    const Case cases[] = {
        {QLocale::English, QLocale::UnitedStates, "12,345"},
        {QLocale::German, QLocale::Germany, "12.345"},
    };
    for (const Case &c : cases) {
        QLocale::setDefault(QLocale(c.language, c.territory));
        EXPECT_EQ(ColumnTitle::countText(12345), QString::fromLatin1(c.text));
        // A number below one thousand has no separator in either locale.
        EXPECT_EQ(ColumnTitle::countText(7), QStringLiteral("7"));
    }
    QLocale::setDefault(before);

    TempTree tree;
    ColumnTitle title(platform::fileUrl(tree.dir(QStringLiteral("Quarterly Reports"))), 3);
    EXPECT_EQ(title.title(), QStringLiteral("Quarterly Reports"));
    // Asks for 40 on purpose: the strip takes the width but holds to its own height.
    title.resize(240, 40);
    EXPECT_EQ(title.height(), ColumnTitle::kHeight);
    const QImage image = title.grab().toImage();
    // Compares the last pixel row with the one above it, halfway across, where a line under the
    // whole strip must show.
    const QColor bottom = image.pixelColor(120, image.height() - 1);
    EXPECT_NE(bottom, image.pixelColor(120, image.height() - 2)) << "a separator under the strip";
}

// Feeds travels straight to the handle, without mouse events. Each is the total distance since the
// press, not the step since the last call.
TEST(ColumnResizeHandlePiece, DragsAreMeasuredFromTheirStartAndClamped)
{
    struct Case {
        const char *name;
        QList<double> travels; ///< the pointer's travel since the press, in order
        QList<double> widths;  ///< the width after each
    };
    // Every width is 220 plus the travel, held within 140 and 600. Clamping acts on the result and
    // not on the travel: at 420 the pointer is still past the maximum (640 becomes 600), at 380 it
    // meets the edge again, and at 300 the width is 520. Coming back therefore has to undo the
    // overshoot first.
    const Case cases[] = {
        {"within the bounds", {30, 80, -20}, {250, 300, 200}},
        {"past the maximum and back", {500, 420, 380, 300}, {600, 600, 600, 520}},
        {"past the minimum and back", {-200, -100, -80, -50}, {140, 140, 140, 170}},
    };
    for (const Case &c : cases) {
        double width = 220;
        // The handle reads and writes the width through these two functions; the value itself
        // stays with the owner.
        ColumnResizeHandle handle([&] { return width; }, [&](double w) { width = w; }, 140, 600);
        for (qsizetype i = 0; i < c.travels.size(); ++i) {
            handle.dragChanged(c.travels[i]);
            EXPECT_EQ(width, c.widths[i]) << c.name << ", step " << i;
            // The start stays at 220 although the width has already changed. Were it read again on
            // each call, the travels would add up.
            EXPECT_EQ(handle.dragStartWidth(), std::optional(220.0)) << c.name;
        }
        // Ending the drag clears the start, so the next drag takes the width of that moment.
        handle.dragEnded();
        EXPECT_EQ(handle.dragStartWidth(), std::nullopt) << c.name;
    }
}

// The same rule through real mouse events on the strip: press, two moves and a release.
TEST(ColumnResizeHandlePiece, TwoRealDragsInARowEachStartWhereTheLastEnded)
{
    double width = 220;
    QWidget window;
    // The window owns the handle. `width` is declared before the window and so outlives the
    // lambdas that refer to it.
    auto *handle = new ColumnResizeHandle([&] { return width; }, [&](double w) { width = w; }, 140, 600, &window);
    handle->setGeometry(100, 0, ColumnResizeHandle::kStripWidth, 200);
    window.resize(400, 200);
    window.show();
    QWidget *strip = handle->strip();
    ASSERT_EQ(strip->geometry(), handle->rect());
    const auto drag = [&](int travel) {
        const QPoint start(5, 100);
        const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(local), QPointF(strip->mapTo(&window, local)),
                              QPointF(strip->mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(strip, &event);
        };
        // The first move covers half the travel. If moves were added up, a drag of 50 would end at
        // 220 + 25 + 50 = 295 instead of 270.
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(travel / 2, 0), Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(travel, 0), Qt::LeftButton);
        // The release reports no held buttons, since Qt leaves the button just released out of
        // that set.
        send(QEvent::MouseButtonRelease, start + QPoint(travel, 0), Qt::NoButton);
    };
    drag(50);
    EXPECT_EQ(width, 270);
    EXPECT_EQ(handle->dragStartWidth(), std::nullopt);
    drag(50);
    EXPECT_EQ(width, 320) << "the second drag starts from the first one's width";
    // 320 − 400 is −80, which the minimum turns into 140.
    drag(-400);
    EXPECT_EQ(width, 140);
}

// The catcher is given only the preview, yet it has to act on events sent to the widgets inside
// it.
TEST(RightClickCatcherPiece, RightClicksAreCaughtAndEverythingElsePasses)
{
    QWidget preview;
    auto *layout = new QVBoxLayout(&preview);
    auto *button = new QPushButton(QStringLiteral("Open"), &preview);
    layout->addWidget(button);
    preview.resize(200, 100);
    preview.show();
    int rightClicks = 0;
    auto *catcher = new RightClickCatcher(&preview, [&] { ++rightClicks; });
    QSignalSpy clicks(button, &QPushButton::clicked);
    // With this policy a context-menu event that slipped through would show up as a signal the spy
    // can count.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menus(button, &QWidget::customContextMenuRequested);

    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks.count(), 1) << "a left click reaches the preview's button";
    EXPECT_EQ(rightClicks, 0);

    // A right click comes as a press, a menu event and a release. The action must run once for all
    // three, and none of them may act on the button.
    QTest::mousePress(button, Qt::RightButton, {}, button->rect().center());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, button->rect().center(), button->mapToGlobal(button->rect().center()));
    QApplication::sendEvent(button, &menu);
    QTest::mouseRelease(button, Qt::RightButton, {}, button->rect().center());
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(menus.count(), 0) << "no context menu of the covered widget";
    EXPECT_EQ(clicks.count(), 1);

    // A child added later is covered too, and the action is replaced by the owner's updates.
    auto *later = new QPushButton(QStringLiteral("Later"), &preview);
    layout->addWidget(later);
    int replaced = 0;
    // The action is read at the time of the click, so an owner can replace it without a new
    // catcher. The old counter staying at 1 shows that the earlier action no longer runs.
    catcher->onRightClick = [&] { ++replaced; };
    QTest::mouseClick(later, Qt::RightButton, {}, later->rect().center());
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(rightClicks, 1);
}

TEST(RightClickCatcherPiece, WhatPassesAndWhatIsSwallowed)
{
    // A widget that counts what reaches it.
    struct Counting : QWidget {
        // Recorded on arrival, before the base class handles the event. Whatever the catcher
        // swallows never gets here, so an empty list means the event was stopped.
        QList<QEvent::Type> seen;
        bool event(QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::Enter:
            case QEvent::ContextMenu:
                seen << event->type();
                break;
            default:
                break;
            }
            return QWidget::event(event);
        }
    };
    const QPointF at(20, 20);
    // Makes a new event for each call; `at` is captured by value and serves as both the local and
    // the global position.
    const auto mouse = [at](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
        return std::make_shared<QMouseEvent>(type, at, at, button, buttons, modifiers);
    };
    const struct Case {
        const char *name;
        std::function<std::shared_ptr<QEvent>()> make;
        // `withAction` gives the catcher something to run, `actions` is how often it must run and
        // `reaches` tells whether the inner widget sees the event. The two results are
        // independent: a right press without an action runs nothing and is still swallowed.
        bool withAction;
        int actions;
        bool reaches;
    } cases[] = {
        {"Control+left is a left click", [&] { return mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier); }, true, 0, true},
        {"a left release", [&] { return mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {}); }, true, 0, true},
        {"hover", [&] { return mouse(QEvent::MouseMove, Qt::NoButton, {}); }, true, 0, true},
        {"the wheel", [at] {
             return std::make_shared<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
         }, true, 0, true},
        {"entering", [at] { return std::make_shared<QEnterEvent>(at, at, at); }, true, 0, true},
        {"a right press", [&] { return mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton); }, true, 1, false},
        {"a right press with no action", [&] { return mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton); }, false, 0, false},
        {"a right double click", [&] { return mouse(QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton); }, true, 0, false},
        {"a right release", [&] { return mouse(QEvent::MouseButtonRelease, Qt::RightButton, {}); }, true, 0, false},
        {"a right-button drag", [&] { return mouse(QEvent::MouseMove, Qt::NoButton, Qt::RightButton); }, true, 0, false},
        {"the mouse's context-menu event", [at] {
             // The press has already run the action, so the mouse's menu event is swallowed
             // without running it again. The keyboard's has no press before it and must reach the
             // widget.
             return std::make_shared<QContextMenuEvent>(QContextMenuEvent::Mouse, at.toPoint(), at.toPoint());
         }, true, 0, false},
        {"the keyboard's context-menu event", [at] {
             return std::make_shared<QContextMenuEvent>(QContextMenuEvent::Keyboard, at.toPoint(), at.toPoint());
         }, true, 0, true},
    };
    for (const Case &c : cases) {
        // Never shown, so no stray enter or move event can land in `seen`.
        QWidget outer;
        auto *inner = new Counting;
        inner->setParent(&outer);
        inner->setMouseTracking(true); // else Qt itself keeps button-less moves from it
        int actions = 0;
        // Declared after `outer`, so it is destroyed first, while the widget it covers still
        // exists. An empty function stands for no action.
        RightClickCatcher catcher(&outer, c.withAction ? std::function<void()>([&] { ++actions; }) : std::function<void()>());
        const std::shared_ptr<QEvent> event = c.make();
        QApplication::sendEvent(inner, event.get());
        EXPECT_EQ(actions, c.actions) << c.name;
        EXPECT_EQ(!inner->seen.isEmpty(), c.reaches) << c.name;
    }
}

TEST(ColumnsBackgroundMenu, OpensWhereThePointerWasAtTheClick)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    {
        // The inner block ends the view and the pane before the shared store they may read is
        // taken away.
        TempTree tree;
        BrowserState pane(platform::fileUrl(tree.path()));
        ColumnsView view(&pane);
        // The panel is shared by the whole process, so calls left by earlier tests are removed
        // before counting.
        ContextMenuPanel::shared().clearCallsForTesting();
        const QPoint clickedAt(120, 140);
        QCursor::setPos(clickedAt);
        if (QCursor::pos() != clickedAt)
            GTEST_SKIP() << "this platform does not move the pointer";
        // The position has to be taken during this call, although the menu opens later. The
        // pointer moves away in between, so a position read at opening time would be (400, 420).
        view.showBackgroundMenu();
        EXPECT_TRUE(ContextMenuPanel::shared().calls().empty()) << "shown on a later turn";
        QCursor::setPos(QPoint(400, 420));
        QCoreApplication::processEvents();
        ASSERT_FALSE(ContextMenuPanel::shared().calls().empty());
        const ContextMenuPanel::Call &call = ContextMenuPanel::shared().calls().back();
        EXPECT_EQ(call.kind, ContextMenuPanel::Call::Kind::folderMenu);
        EXPECT_EQ(call.at, clickedAt);
        // Closes the menu and lets the queued work finish while the view and the pane still exist.
        ContextMenuPanel::shared().dismiss();
        QCoreApplication::processEvents();
    }
    platform::DefaultsStore::setShared(nullptr);
}
