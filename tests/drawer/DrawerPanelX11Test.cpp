// The Drawer's panel on a real X server with openbox, opened by its global hotkey over an
// xterm in front, read back with xprop and xwininfo: once plain and once under xcompmgr.

#include "DrawerX11Test.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class DrawerPanelX11Test : public DrawerX11Test, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override { startSession(GetParam()); }
};

TEST_P(DrawerPanelX11Test, TheHotkeySlidesItInOverTheAppInFrontAndEscapeGivesTheFocusBack)
{
    ASSERT_TRUE(browserBelowTerminal());
    const quint64 panel = openByHotkey();
    ASSERT_NE(panel, 0u);
    EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=1 visible=1")));

    const QString type = property(panel, QStringLiteral("_NET_WM_WINDOW_TYPE"));
    EXPECT_TRUE(type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY"))) << type.toStdString();
    const QString state = property(panel, QStringLiteral("_NET_WM_STATE"));
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << state.toStdString();
    // openbox knows no sticky state: a window on every desktop is one on desktop 0xFFFFFFFF.
    const QString desktop = property(panel, QStringLiteral("_NET_WM_DESKTOP"));
    EXPECT_TRUE(desktop.contains(QStringLiteral("4294967295"))) << desktop.toStdString();

    // 400 wide for the content's 360, as tall as the work area, at its right edge.
    EXPECT_TRUE(waitUntil([&] { return geometry(panel) == QRect(880, 0, 400, 800); }, 20000)) << "at " << geometry(panel).x();
    EXPECT_TRUE(browserBelowTerminal()) << "the app's other window was not raised";
    if (GetParam()) {
        EXPECT_EQ(field(info(panel), "Depth"), 32) << "translucent under a compositor";
    } else {
        // Nothing can be translucent: the window is cut to its column, once the slide is done.
        EXPECT_TRUE(waitUntil([&] {
            return info(panel, {QStringLiteral("-shape")}).contains(QStringLiteral("Window shape extents:  360x400+20+100"));
        }, 20000)) << info(panel, {QStringLiteral("-shape")}).toStdString();
    }

    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([&] { return !mapped(panel); }, 20000)) << "withdrawn after the slide";
    EXPECT_TRUE(waitUntil([&] { return active() == terminal; }, 20000)) << "the xterm has the keyboard again";
    EXPECT_TRUE(childSays(QStringLiteral("open=0 pinned=0 key=0 visible=0")));
}

TEST_P(DrawerPanelX11Test, AClickBesideTheColumnReachesTheWindowBeneathAndClosesAnUnpinnedDrawer)
{
    const quint64 panel = openByHotkey();
    ASSERT_NE(panel, 0u);
    // Inside the panel's frame, left of its column: the click lands on the xterm.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("890"), QStringLiteral("50")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return active() == terminal; }, 20000)) << "the click went through to the xterm";
    EXPECT_TRUE(childSays(QStringLiteral("open=0 pinned=0 key=0 visible=0")));

    // Pinned, a click into the xterm leaves it open.
    ASSERT_EQ(openByHotkey(), panel);
    ASSERT_EQ(child.send(QStringLiteral("pin 1")), QStringLiteral("ok"));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("200")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return active() == terminal; }, 20000));
    EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=1 key=0 visible=1")));
    EXPECT_TRUE(mapped(panel));
    const QList<quint64> order = stacking();
    EXPECT_GT(order.indexOf(panel), order.indexOf(terminal)) << "still above the xterm that has the keyboard";
}

TEST_P(DrawerPanelX11Test, OpenedOnRestTheKeysStayWithTheAppInFrontAndQuickLookLiesAboveThePanel)
{
    ASSERT_EQ(child.send(QStringLiteral("hover")), QStringLiteral("ok"));
    quint64 panel = 0;
    ASSERT_TRUE(waitUntil([&] {
        const QString answer = child.send(QStringLiteral("panel"));
        panel = answer == u"panel none" ? 0 : idOf(answer.mid(6));
        return panel != 0 && mapped(panel);
    }, 20000));
    EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=0 visible=1")));
    EXPECT_EQ(active(), terminal) << "shown without taking the keyboard";
    // A key typed now goes to the xterm, not to the panel: its Escape would close the Drawer.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    xdotool({QStringLiteral("key"), QStringLiteral("a")});
    EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=0 visible=1")));
    EXPECT_EQ(active(), terminal);

    // Quick Look of one of its files lies above the panel.
    const QString picture = QStringLiteral(WF_BINARY_DIR "/bin/wf_drawer_child");
    ASSERT_EQ(child.send(QStringLiteral("pin 1")), QStringLiteral("ok"));
    ASSERT_EQ(child.send(QStringLiteral("look ") + picture), QStringLiteral("ok"));
    quint64 preview = 0;
    ASSERT_TRUE(waitUntil([&] {
        const QString answer = child.send(QStringLiteral("preview"));
        preview = answer == u"preview none" ? 0 : idOf(answer.mid(8));
        return preview != 0 && stacking().contains(preview);
    }, 20000));
    EXPECT_TRUE(waitUntil([&] {
        const QList<quint64> order = stacking();
        return order.indexOf(preview) > order.indexOf(panel);
    }, 20000)) << "the preview is above the panel";
}

INSTANTIATE_TEST_SUITE_P(Compositing, DrawerPanelX11Test, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Composited" : "Plain"; });

} // namespace
} // namespace wf::test

namespace wf::test {
namespace {

// Two monitors side by side on one X screen: the hotkey opens the Drawer on the one under the
// pointer.
TEST(DrawerPanelX11Monitors, TheHotkeyOpensOnTheMonitorUnderThePointer)
{
    if (const std::optional<QString> missing = XDisplay::missingProgram(
            {QStringLiteral("xwininfo"), QStringLiteral("xdotool"), QStringLiteral("xrandr")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    ScopedEnvironment env;
    XDisplay display;
    display.start(env, QStringLiteral("2560x800x24"));
    ASSERT_FALSE(HasFatalFailure());
    const auto xrandr = [](const QStringList &arguments) { return run(QStringLiteral("xrandr"), arguments).exitCode == 0; };
    ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("First"), QStringLiteral("1280/338x800/254+0+0"), QStringLiteral("screen")}));
    ASSERT_TRUE(xrandr({QStringLiteral("--setmonitor"), QStringLiteral("Second"), QStringLiteral("1280/338x800/254+1280+0"), QStringLiteral("none")}));
    LineChild child;
    child.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_drawer_child"));
    ASSERT_FALSE(HasFatalFailure());
    if (child.send(QStringLiteral("screens")) != u"screens 2")
        GTEST_SKIP() << "Qt reports one screen for the two monitors";
    ASSERT_EQ(child.send(QStringLiteral("hotkeys")), QStringLiteral("hotkeys 1"));

    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("2000"), QStringLiteral("400")}).exitCode, 0);
    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+w")}).exitCode, 0);
    QRect frame;
    EXPECT_TRUE(waitUntil([&] {
        const QString answer = child.send(QStringLiteral("panel"));
        if (answer == u"panel none")
            return false;
        const QString text = QString::fromLatin1(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QStringLiteral("0x") + answer.mid(6)}).out);
        const auto field = [&](const char *name) {
            return QRegularExpression(QLatin1String(name) + QStringLiteral(R"(:\s*(-?\d+))")).match(text).captured(1).toInt();
        };
        frame = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
        return frame == QRect(2160, 0, 400, 800);
    }, 20000)) << "at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

} // namespace
} // namespace wf::test
