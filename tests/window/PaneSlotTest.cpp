// A pane's slot: its identity, the writes that notify and the terminal dock's rules, through
// the window's layout changes and the terminal panel's drag and close button.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "terminal/widgets/TerminalPanel.h"
#include "ui/widgets/ResizeDragStrip.h"
#include "window/PaneSlot.h"

#include "support/TestSupport.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Gives each test its own in-memory defaults and temporary folders, since googletest builds a new
// fixture object per test.
class PaneSlotTest : public ::testing::Test
{
protected:
    // As a fixture member it outlives the objects in a test body, which may use the shared store
    // until they are destroyed.
    platform::MemoryDefaultsStore defaults;
    TempTree tree;

    void SetUp() override { platform::DefaultsStore::setShared(&defaults); }
    void TearDown() override
    {
        // No event loop runs here, so objects waiting on deleteLater are destroyed by hand. This
        // comes before the shared store is cleared, so their destructors still find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
    QUrl folder(const char *name) { return QUrl::fromLocalFile(tree.dir(QLatin1String(name))); }
};

TEST_F(PaneSlotTest, ANewSlotHasANewIdAndAHiddenDock240Tall)
{
    // Declared before the slots, which refer to it, so that it is destroyed after them.
    BrowserState pane(folder("a"));
    PaneSlot first(&pane);
    PaneSlot second(&pane);
    EXPECT_FALSE(first.id().isNull());
    // Both slots show the same pane, so the id belongs to the slot and can't be derived from the
    // browser.
    EXPECT_NE(first.id(), second.id());
    EXPECT_EQ(first.browser(), &pane);
    EXPECT_FALSE(first.isFocused());
    EXPECT_EQ(first.terminal(), (TerminalDock{false, 240}));
}

TEST_F(PaneSlotTest, OnlyRealChangesNotify)
{
    BrowserState a(folder("a"));
    BrowserState b(folder("b"));
    struct Case {
        const char *name;
        std::function<void(PaneSlot &)> write;
        int browserSignals, focusSignals, terminalSignals;
    };
    // Each write is judged against a new slot on pane a, unfocused, with a hidden dock 240 tall.
    // The height of a hidden dock counts as a change too.
    const Case cases[] = {
        {"the same pane", [&](PaneSlot &s) { s.setBrowser(&a); }, 0, 0, 0},
        {"another pane", [&](PaneSlot &s) { s.setBrowser(&b); }, 1, 0, 0},
        {"the same focus flag", [](PaneSlot &s) { s.setFocused(false); }, 0, 0, 0},
        {"focused", [](PaneSlot &s) { s.setFocused(true); }, 0, 1, 0},
        {"an equal dock", [](PaneSlot &s) { s.setTerminal(TerminalDock{false, 240}); }, 0, 0, 0},
        {"shown", [](PaneSlot &s) { s.setTerminal(TerminalDock{true, 240}); }, 0, 0, 1},
        {"taller", [](PaneSlot &s) { s.setTerminal(TerminalDock{false, 300}); }, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew per case, so no write carries over; the spies attach afterwards and count
        // only what the write emits.
        PaneSlot slot(&a);
        QSignalSpy browser(&slot, &PaneSlot::browserChanged);
        QSignalSpy focus(&slot, &PaneSlot::isFocusedChanged);
        QSignalSpy terminal(&slot, &PaneSlot::terminalChanged);
        c.write(slot);
        EXPECT_EQ(browser.count(), c.browserSignals);
        EXPECT_EQ(focus.count(), c.focusSignals);
        EXPECT_EQ(terminal.count(), c.terminalSignals);
    }
}

TEST_F(PaneSlotTest, ThePanelsDragKeepsTheHeightWithinItsRangeAndHidingKeepsIt)
{
    AppState app(folder("a"));
    PaneSlot *slot = app.panes().front();
    slot->setTerminal(TerminalDock{true, 240});
    // The panel is given only the pane and finds the slot that shows it through the app.
    TerminalPanel panel(&app, slot->browser());
    panel.resize(600, 240);
    EXPECT_EQ(panel.dockSlot(), slot);
    ResizeDragStrip *edge = panel.topEdge();
    // Delivers the event directly, so the slot's height can be checked on the next line. The local
    // position is worked out from the global one for each event, so the two agree.
    const auto send = [&](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        const QPointF local = edge->mapFromGlobal(global);
        QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(edge, &event);
    };
    // Drags are given as offsets from this point, so it can serve for the second drag as well.
    const QPointF start = edge->mapToGlobal(QPointF(100, 3));

    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(0, -100), Qt::LeftButton);
    EXPECT_EQ(slot->terminal().height, 340) << "up makes it taller";
    send(QEvent::MouseMove, start + QPointF(0, -1000), Qt::LeftButton);
    // 240 + 1000 would be 1240; the height stops at the upper limit of 800.
    EXPECT_EQ(slot->terminal().height, 800);
    send(QEvent::MouseMove, start + QPointF(0, 1000), Qt::LeftButton);
    // 240 - 1000 is held at the lower limit of 120.
    EXPECT_EQ(slot->terminal().height, 120);
    send(QEvent::MouseMove, start + QPointF(0, 40), Qt::LeftButton);
    // 240 - 40 = 200. Adding up the moves instead would go 960 up from the clamped 120 and end at
    // 800.
    EXPECT_EQ(slot->terminal().height, 200) << "measured from the height at the start of the drag";
    send(QEvent::MouseButtonRelease, start + QPointF(0, 40), Qt::NoButton);

    // A second drag starts from where the first ended.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(0, -50), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(0, -50), Qt::NoButton);
    // The first drag left 200, and 50 up makes 250.
    EXPECT_EQ(slot->terminal().height, 250);
    EXPECT_EQ(panel.panelHeight(), 250);

    panel.closeButton()->click();
    EXPECT_EQ(slot->terminal(), (TerminalDock{false, 250})) << "closing keeps the height";
    // Showing the dock again means passing the stored height along, because setTerminal replaces
    // the whole value.
    slot->setTerminal(TerminalDock{true, slot->terminal().height});
    EXPECT_EQ(panel.panelHeight(), 250);

    // A panel whose pane no slot shows asks for the default height and writes nothing.
    BrowserState stray(folder("b"));
    TerminalPanel strayPanel(&app, &stray);
    EXPECT_EQ(strayPanel.dockSlot(), nullptr);
    EXPECT_EQ(strayPanel.panelHeight(), 240);
    strayPanel.closeButton()->click();
    // The slot was shown again above, so a close that reached the wrong slot would turn this to
    // false.
    EXPECT_EQ(slot->terminal(), (TerminalDock{true, 250}));
}

TEST_F(PaneSlotTest, APaneAddedAgainGetsANewSlotWithTheDefaultDock)
{
    AppState app(folder("a"));
    const QUuid first = app.panes().front()->id();
    app.setPaneLayout(PaneLayout::row2);
    ASSERT_EQ(app.panes().size(), 2);
    PaneSlot *second = app.panes().at(1);
    // The id is copied because the slot leaves the app's panes on the switch to single, after
    // which the pointer is no longer used.
    const QUuid secondID = second->id();
    EXPECT_EQ(second->terminal(), (TerminalDock{false, 240}));
    EXPECT_FALSE(second->isFocused());
    // Both docks move away from the default, with different heights, so a dock that was kept can
    // be told from a new one.
    second->setTerminal(TerminalDock{true, 500});
    app.panes().front()->setTerminal(TerminalDock{true, 300});

    app.setPaneLayout(PaneLayout::single);
    ASSERT_EQ(app.panes().size(), 1);
    app.setPaneLayout(PaneLayout::row2);
    ASSERT_EQ(app.panes().size(), 2);
    EXPECT_EQ(app.panes().front()->id(), first);
    EXPECT_EQ(app.panes().front()->terminal(), (TerminalDock{true, 300})) << "the first slot stays";
    // Going back to two panes doesn't revive the earlier slot: its id, its height of 500 and its
    // visible dock are gone.
    EXPECT_NE(app.panes().at(1)->id(), secondID);
    EXPECT_EQ(app.panes().at(1)->terminal(), (TerminalDock{false, 240}));
    EXPECT_FALSE(app.panes().at(1)->isFocused());
}

} // namespace
} // namespace wf::test
