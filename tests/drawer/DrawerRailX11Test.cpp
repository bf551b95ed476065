// The Drawer's button at the screen edge on a real X server with openbox, over an xterm that
// has the keyboard: its window, clicks against moves, the slim tab's clear part, drops from
// another application, the hint on rest and the slim tab's rest.

#include "DrawerX11Test.h"

#include "platform/Paths.h"
#include "support/PointerDrags.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// The round button's window for a 36 button, centred at the right edge of 1280 × 800.
const QRect kRoundFrame(1204, 362, 76, 76);
/// The slim tab's window there.
const QRect kSlimFrame(1090, 354, 190, 92);

class DrawerRailX11Test : public DrawerX11Test
{
protected:
    quint64 rail = 0;

    void SetUp() override
    {
        startSession(false);
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(child.send(QStringLiteral("rail 1")), QStringLiteral("rail 1"));
        ASSERT_TRUE(waitUntil([&] {
            const QString answer = child.send(QStringLiteral("railwin"));
            rail = answer == u"railwin none" ? 0 : idOf(answer.mid(8));
            return rail != 0 && mapped(rail);
        }, 20000));
    }

    void click(QPoint at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }
    /// Presses at `from`, moves by `dy` in single pixels and lets go.
    void pressMoveRelease(QPoint from, int dy)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int i = 1; i <= std::abs(dy); ++i)
            xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y() + (dy < 0 ? -i : i))});
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }
};

TEST_F(DrawerRailX11Test, TheButtonIsADockAtTheEdgeThatNeverTakesTheKeyboard)
{
    const QString type = property(rail, QStringLiteral("_NET_WM_WINDOW_TYPE"));
    EXPECT_TRUE(type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DOCK"))) << type.toStdString();
    const QString hints = property(rail, QStringLiteral("WM_HINTS"));
    EXPECT_TRUE(hints.contains(QStringLiteral("accepts input or input focus: False"))) << hints.toStdString();
    EXPECT_TRUE(property(rail, QStringLiteral("_NET_WM_DESKTOP")).contains(QStringLiteral("4294967295")));
    EXPECT_TRUE(waitUntil([&] { return geometry(rail) == kRoundFrame; }, 20000))
        << geometry(rail).x() << "," << geometry(rail).y() << " " << geometry(rail).width() << "x" << geometry(rail).height();
    EXPECT_EQ(active(), terminal) << "showing it left the keyboard with the xterm";
    EXPECT_EQ(child.send(QStringLiteral("buttoncommand")), QStringLiteral("buttoncommand ready"));

    // Clicked: the Drawer opens on the button's screen with the keyboard, and the button stays.
    click(kRoundFrame.center());
    EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=1 visible=1")));
    EXPECT_TRUE(mapped(rail));
    ASSERT_EQ(child.send(QStringLiteral("close")), QStringLiteral("ok"));
}

TEST_F(DrawerRailX11Test, TwoPixelsAreAClickAndFourMoveTheButton)
{
    pressMoveRelease(kRoundFrame.center(), -2);
    EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=1 visible=1"))) << "2 px is a click";
    EXPECT_EQ(child.send(QStringLiteral("position")), QStringLiteral("position none"));
    ASSERT_EQ(child.send(QStringLiteral("close")), QStringLiteral("ok"));
    ASSERT_TRUE(childSays(QStringLiteral("open=0 pinned=0 key=0 visible=0")));

    pressMoveRelease(kRoundFrame.center(), -4);
    EXPECT_TRUE(waitUntil([&] { return child.send(QStringLiteral("position")) == u"position 0.505"; }, 20000))
        << child.send(QStringLiteral("position")).toStdString();
    EXPECT_TRUE(childSays(QStringLiteral("open=0 pinned=0 key=0 visible=0"))) << "a move opens nothing";
    EXPECT_TRUE(waitUntil([&] { return geometry(rail) == kRoundFrame.translated(0, -4); }, 20000)) << "the button followed";
}

TEST_F(DrawerRailX11Test, TheSlimTabsClearPartLetsClicksThroughAndItsRestOpensWithoutTheKeyboard)
{
    ASSERT_EQ(child.send(QStringLiteral("style slim")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return geometry(rail) == kSlimFrame; }, 20000));
    // A click on the clear part of the tab's window reaches the window beneath: the browser-like
    // window, moved there from under the xterm, takes the keyboard from the xterm.
    xdotool({QStringLiteral("windowsize"), QString::number(terminal), QStringLiteral("700"), QStringLiteral("700")});
    xdotool({QStringLiteral("windowmove"), QString::number(browser), QStringLiteral("800"), QStringLiteral("300")});
    ASSERT_TRUE(waitUntil([&] {
        return geometry(browser).contains(kSlimFrame.topLeft() + QPoint(60, 10)) && geometry(terminal).right() < 800;
    }, 20000));
    click(kSlimFrame.topLeft() + QPoint(60, 10));
    EXPECT_TRUE(waitUntil([&] { return active() == browser; }, 20000)) << "the click went through to the window beneath";
    xdotool({QStringLiteral("windowactivate"), QString::number(terminal)});
    ASSERT_TRUE(waitUntil([&] { return active() == terminal; }, 20000));

    // Resting on the tab opens the Drawer, the keyboard staying with the xterm.
    xdotool({QStringLiteral("mousemove"), QString::number(kSlimFrame.right() - 3), QString::number(kSlimFrame.center().y())});
    EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=0 visible=1")));
    EXPECT_EQ(active(), terminal);
    // Left alone 0.6 s away from panel and tab: it closes.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300")});
    EXPECT_TRUE(childSays(QStringLiteral("open=0 pinned=0 key=0 visible=0")));

    // Opened on rest again, then clicked into: it takes the keyboard and stays.
    xdotool({QStringLiteral("mousemove"), QString::number(kSlimFrame.right() - 3), QString::number(kSlimFrame.center().y())});
    ASSERT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=0 visible=1")));
    click(QPoint(1280 - 200, 300)); // the column of the placeholder content
    EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=1 visible=1")));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("1100"), QStringLiteral("700")});
    xdotool({QStringLiteral("mousemove"), QStringLiteral("1000"), QStringLiteral("700")});
    EXPECT_EQ(child.send(QStringLiteral("state")), QStringLiteral("open=1 pinned=0 key=1 visible=1"));
}

TEST_F(DrawerRailX11Test, TheHintShowsAfterARestAndNotWhenAMenuOpens)
{
    xdotool({QStringLiteral("mousemove"), QString::number(kRoundFrame.center().x()), QString::number(kRoundFrame.center().y())});
    EXPECT_TRUE(waitUntil([&] { return child.send(QStringLiteral("hint")) == u"hint 1"; }, 20000));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300")});
    EXPECT_TRUE(waitUntil([&] { return child.send(QStringLiteral("hint")) == u"hint 0"; }, 20000)) << "leaving hides it";

    // A menu of the app opening during the rest: no hint.
    xdotool({QStringLiteral("mousemove"), QString::number(kRoundFrame.center().x()), QString::number(kRoundFrame.center().y())});
    ASSERT_TRUE(waitUntil([&] { return child.send(QStringLiteral("hint")) == u"hint 0 pending"; }, 20000));
    ASSERT_EQ(child.send(QStringLiteral("menu 1")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return child.send(QStringLiteral("hint")) != u"hint 0 pending"; }, 20000));
    EXPECT_EQ(child.send(QStringLiteral("hint")), QStringLiteral("hint 0"));
    ASSERT_EQ(child.send(QStringLiteral("menu 0")), QStringLiteral("ok"));
}

TEST_F(DrawerRailX11Test, FilesDroppedFromAnotherApplicationGoOnTheShelfAndTheDrawerStaysClosed)
{
    TempTree t;
    const QString file = t.file(QStringLiteral("given.txt"), "given");
    LineChild peer;
    peer.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_dndpeer_child"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("where")).startsWith(QLatin1String("at 700 ")); }, 20000));
    const QStringList where = peer.send(QStringLiteral("where")).split(u' ');
    const QPoint peerCentre(where.value(1).toInt() + where.value(3).toInt() / 2, where.value(2).toInt() + where.value(4).toInt() / 2);

    ASSERT_EQ(peer.send(QStringLiteral("drag copy,move,link ") + QString::fromLatin1(platform::fileUrl(file).toEncoded())),
              QStringLiteral("armed"));
    dragWithTheMouse(peerCentre, kRoundFrame.center());
    EXPECT_TRUE(waitUntil([&] { return child.send(QStringLiteral("shelf")) == u"shelf 1"; }, 20000)) << "the Shelf took the file";
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("dragged")) != QLatin1String("dragged pending"); }, 20000));
    const QString answered = peer.send(QStringLiteral("dragged"));
    EXPECT_TRUE(answered == u"dragged copy" || answered == u"dragged link") << answered.toStdString() << ": never a move";
    EXPECT_EQ(child.send(QStringLiteral("state")).left(6), QStringLiteral("open=0")) << "the Drawer stays closed";
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace
} // namespace wf::test
