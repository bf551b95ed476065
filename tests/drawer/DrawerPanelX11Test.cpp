// The Drawer's panel on a real X server with openbox, opened by its global hotkey over an
// xterm in front, read back with xprop and xwininfo: once plain and once under xcompmgr.

#include "DrawerX11Test.h"

#include <QtCore/QScopeGuard>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace wf::test {
namespace {

class DrawerPanelX11Test : public DrawerX11Test, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override { startSession(GetParam()); }

    /// The colour the screen shows at a point, "#rrggbb".
    static QString screenPixel(const QPoint &at)
    {
        const QByteArray text = run(QStringLiteral("import"), {QStringLiteral("-silent"), QStringLiteral("-window"), QStringLiteral("root"),
                                                              QStringLiteral("-crop"), QStringLiteral("1x1+%1+%2").arg(at.x()).arg(at.y()),
                                                              QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("txt:-")}).out;
        return QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}")).match(QString::fromLatin1(text)).captured().toLower();
    }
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
        // Nothing can be translucent: the window is cut to its content's frame, square and
        // opaque, once the slide is done.
        EXPECT_TRUE(waitUntil([&] {
            return info(panel, {QStringLiteral("-shape")}).contains(QStringLiteral("Window shape extents:  368x408+16+96"));
        }, 20000)) << info(panel, {QStringLiteral("-shape")}).toStdString();
        if (hasProgram(QStringLiteral("import"))) {
            // On screen, inside the frame but outside the column's cut corners: the frame's
            // fill, not the xterm beneath nor the black of a window nothing composites.
            const QString fill = child.send(QStringLiteral("fill")).mid(5);
            QString seen;
            EXPECT_TRUE(waitUntil([&] { return (seen = screenPixel(QPoint(880 + 18, 98))) == fill; }, 20000))
                << "the corner reads " << seen.toStdString() << ", the fill is " << fill.toStdString();
            EXPECT_NE(screenPixel(QPoint(880 - 20, 98)), fill) << "beside the panel: the xterm";
        }
        // A click there is the Drawer's: the xterm beneath does not take the keyboard.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("%1").arg(880 + 18), QStringLiteral("98")});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_TRUE(childSays(QStringLiteral("open=1 pinned=0 key=1 visible=1")));
        EXPECT_EQ(active(), panel);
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

/// Whether a client of the server owns the selection.
bool hasSelectionOwner(const QByteArray &server, const QByteArray &selection)
{
    xcb_connection_t *connection = xcb_connect(server.constData(), nullptr);
    const auto disconnect = qScopeGuard([&] { xcb_disconnect(connection); });
    if (xcb_connection_has_error(connection))
        return false;
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, true, uint16_t(selection.size()), selection.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t name = atom->atom;
    std::free(atom);
    if (name == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, name), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

// A compositing manager claims the selection of its own X screen: the Drawer asks about the
// screen its display names, so that a manager on another screen of the same server never makes
// it translucent over nothing, and one on its own screen always does.
TEST(DrawerPanelX11Screens, TheCompositorCountsOnlyOnTheScreenTheDrawerIsOn)
{
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xcompmgr")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    ScopedEnvironment env;
    XDisplay display;
    display.start(env, QStringLiteral("640x480x24"), 2);
    ASSERT_FALSE(HasFatalFailure());
    const QString server = qEnvironmentVariable("DISPLAY");
    struct Case {
        const char *name;
        int drawerScreen;
        std::optional<int> compositorScreen;
        bool composited;
    };
    const Case cases[] = {
        {"on screen 1, a compositor on screen 1", 1, 1, true},
        {"on screen 1, a compositor on screen 0 only", 1, 0, false},
        {"on screen 0, a compositor on screen 1 only", 0, 1, false},
        {"on screen 0, a compositor on screen 0", 0, 0, true},
        {"on screen 1, no compositor", 1, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess compositor;
        if (c.compositorScreen) {
            compositor.start(QStringLiteral("xcompmgr"), {QStringLiteral("-d"), server + QStringLiteral(".%1").arg(*c.compositorScreen)});
            ASSERT_TRUE(compositor.waitForStarted(10000));
            // Up once it owns its screen's selection, as another client on that screen reads it.
            const QString owner = QStringLiteral("_NET_WM_CM_S%1").arg(*c.compositorScreen);
            ASSERT_TRUE(waitUntil([&] { return hasSelectionOwner(server.toLatin1(), owner.toLatin1()); }, 20000))
                << "xcompmgr did not claim " << owner.toStdString();
        }
        env.set("DISPLAY", server + QStringLiteral(".%1").arg(c.drawerScreen));
        {
            LineChild child;
            child.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_drawer_child"));
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(child.send(QStringLiteral("composited")), c.composited ? QStringLiteral("composited 1") : QStringLiteral("composited 0"));
        }
        env.set("DISPLAY", server);
        XDisplay::stop(compositor);
        // Gone once the server has let its selection go: the next case starts from none.
        if (c.compositorScreen) {
            const QByteArray owner = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(*c.compositorScreen);
            ASSERT_TRUE(waitUntil([&] { return !hasSelectionOwner(server.toLatin1(), owner); }, 20000));
        }
    }
}

} // namespace
} // namespace wf::test
