// The window registry with a real X server and window manager: three tracked windows in a
// child process, checked with the window manager's own properties on the root window.

#include "support/XDisplay.h"

#include <QtCore/QPoint>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace wf::test {
namespace {

const QString kChild = QStringLiteral(WF_BINARY_DIR "/bin/wf_window_child");

class WindowManagerTest : public ::testing::Test
{
protected:
    ScopedEnvironment env;
    XDisplay display;
    QProcess child;
    std::map<QString, quint64> ids; ///< window name to X window id

    void SetUp() override
    {
        if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xdotool")}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        display.start(env);
        if (HasFatalFailure())
            return;

        QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
        childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(childEnv);
        child.start(kChild, {});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_EQ(readLine(), QStringLiteral("ready"));
        const QStringList words = send(QStringLiteral("ids")).split(QLatin1Char(' '));
        for (const QString &word : words.mid(1)) {
            const QStringList pair = word.split(QLatin1Char('='));
            ids[pair.value(0)] = pair.value(1).toULongLong(nullptr, 16);
        }
        ASSERT_EQ(ids.size(), 3u);
    }

    void TearDown() override { XDisplay::stop(child); }

    QString readLine()
    {
        QByteArray line;
        waitUntil([&] {
            if (!child.canReadLine())
                child.waitForReadyRead(50);
            if (child.canReadLine()) {
                line = child.readLine();
                return true;
            }
            return child.state() == QProcess::NotRunning;
        }, 20000);
        return QString::fromUtf8(line).trimmed();
    }

    QString send(const QString &command)
    {
        child.write(command.toUtf8() + '\n');
        child.waitForBytesWritten(5000);
        return readLine();
    }

    static QByteArray xprop(const QStringList &arguments) { return run(QStringLiteral("xprop"), arguments).out; }

    quint64 activeWindow() const
    {
        static const QRegularExpression id(QStringLiteral("# (0x[0-9a-f]+)"));
        const QRegularExpressionMatch match = id.match(QString::fromLatin1(xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})));
        return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
    }

    /// The windows from bottom to top.
    QList<quint64> stacking() const
    {
        QList<quint64> order;
        static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
        const QString text = QString::fromLatin1(xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
        for (const QRegularExpressionMatch &match : id.globalMatch(text))
            order << match.captured(0).toULongLong(nullptr, 16);
        return order;
    }

    QByteArray state(const QString &name) const
    {
        return xprop({QStringLiteral("-id"), QString::number(ids.at(name)), QStringLiteral("_NET_WM_STATE")});
    }

    QString mostRecent() { return send(QStringLiteral("order")).section(QLatin1Char(' '), 1, 1); }

    /// Waits until the window manager's active window and the registry's most recent window
    /// are both `name`.
    bool settlesOn(const QString &name)
    {
        return waitUntil([&] { return activeWindow() == ids.at(name) && mostRecent() == name; }, 10000);
    }

    void xdotool(const QStringList &arguments) const
    {
        const ProcessResult result = run(QStringLiteral("xdotool"), arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    }
};

TEST_F(WindowManagerTest, NextPreviousBringForwardAndRestoreFollowTheRegistry)
{
    for (const char *name : {"C", "B", "A"}) {
        ASSERT_EQ(send(QStringLiteral("activate %1").arg(QLatin1String(name))), QStringLiteral("ok"));
        ASSERT_TRUE(settlesOn(QLatin1String(name))) << name;
    }

    struct Step {
        const char *command;
        const char *expected;
    };
    const Step steps[] = {
        // Next toggles between the two most recent windows.
        {"next", "B"}, {"next", "A"},
        // Previous walks from the least recent one.
        {"previous", "C"}, {"previous", "B"}, {"previous", "A"}, {"previous", "C"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.command) + " → " + step.expected);
        ASSERT_EQ(send(QLatin1String(step.command)), QStringLiteral("ok"));
        EXPECT_TRUE(settlesOn(QLatin1String(step.expected)));
    }

    // Focus from outside the app stamps the window through its tracking view.
    const QString a = QString::number(ids.at(QStringLiteral("A")));
    if (hasProgram(QStringLiteral("wmctrl")))
        ASSERT_EQ(run(QStringLiteral("wmctrl"), {QStringLiteral("-ia"), a}).exitCode, 0);
    else
        xdotool({QStringLiteral("windowactivate"), a}); // the same request to the window manager
    ASSERT_TRUE(settlesOn(QStringLiteral("A")));

    // B minimized and C raised above the rest: bringing the windows forward restores B and
    // puts the most recent, A, on top.
    xdotool({QStringLiteral("windowminimize"), QString::number(ids.at(QStringLiteral("B")))});
    ASSERT_TRUE(waitUntil([&] { return state(QStringLiteral("B")).contains("_NET_WM_STATE_HIDDEN"); }));
    xdotool({QStringLiteral("windowraise"), QString::number(ids.at(QStringLiteral("C")))});
    ASSERT_TRUE(waitUntil([&] { return stacking().value(stacking().size() - 1) == ids.at(QStringLiteral("C")); }));
    ASSERT_EQ(send(QStringLiteral("bring")), QStringLiteral("ok"));
    EXPECT_TRUE(waitUntil([&] { return stacking().value(stacking().size() - 1) == ids.at(QStringLiteral("A")); }))
        << "stacking: " << xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}).constData();
    EXPECT_TRUE(waitUntil([&] { return !state(QStringLiteral("B")).contains("_NET_WM_STATE_HIDDEN"); })) << state(QStringLiteral("B")).constData();

    // A maximized window, minimized, comes back maximized through activate.
    ASSERT_EQ(send(QStringLiteral("maximize B")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return state(QStringLiteral("B")).contains("_NET_WM_STATE_MAXIMIZED_VERT"); }));
    xdotool({QStringLiteral("windowminimize"), QString::number(ids.at(QStringLiteral("B")))});
    ASSERT_TRUE(waitUntil([&] { return state(QStringLiteral("B")).contains("_NET_WM_STATE_HIDDEN"); }));
    ASSERT_EQ(send(QStringLiteral("activate B")), QStringLiteral("ok"));
    EXPECT_TRUE(settlesOn(QStringLiteral("B")));
    EXPECT_TRUE(waitUntil([&] { return !state(QStringLiteral("B")).contains("_NET_WM_STATE_HIDDEN"); }));
    EXPECT_TRUE(state(QStringLiteral("B")).contains("_NET_WM_STATE_MAXIMIZED_VERT")) << state(QStringLiteral("B")).constData();

    // Opening the workspace a minimized window shows restores that window and opens none.
    xdotool({QStringLiteral("windowminimize"), QString::number(ids.at(QStringLiteral("C")))});
    ASSERT_TRUE(waitUntil([&] { return state(QStringLiteral("C")).contains("_NET_WM_STATE_HIDDEN"); }));
    EXPECT_EQ(send(QStringLiteral("workspace C")), QStringLiteral("ok 0"));
    EXPECT_TRUE(waitUntil([&] { return !state(QStringLiteral("C")).contains("_NET_WM_STATE_HIDDEN"); }));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == ids.at(QStringLiteral("C")); }));
}

TEST_F(WindowManagerTest, TheSwitcherIsAPlacedToolPanelThatBringsBackAMinimizedWindow)
{
    if (!hasProgram(QStringLiteral("xwininfo")))
        GTEST_SKIP() << "xwininfo is not installed";
    for (const char *name : {"C", "B", "A"}) {
        ASSERT_EQ(send(QStringLiteral("activate %1").arg(QLatin1String(name))), QStringLiteral("ok"));
        ASSERT_TRUE(settlesOn(QLatin1String(name))) << name;
    }
    const QString b = QString::number(ids.at(QStringLiteral("B")));
    xdotool({QStringLiteral("windowminimize"), b});
    ASSERT_TRUE(waitUntil([&] { return state(QStringLiteral("B")).contains("_NET_WM_STATE_HIDDEN"); }));

    const QString opened = send(QStringLiteral("switcher"));
    ASSERT_TRUE(opened.startsWith(QStringLiteral("switcher 0x"))) << qPrintable(opened);
    const quint64 panel = opened.section(QLatin1Char(' '), 1, 1).toULongLong(nullptr, 16);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == panel; })) << "the panel takes the focus";

    // No compositor runs here: the panel is opaque, exactly its own size, centred on the
    // 1280 × 800 screen and raised by 80 px.
    QString info = QString::fromLatin1(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(panel)}).out);
    auto field = [&](const char *name) {
        const QRegularExpression pattern(QLatin1String(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(info).captured(1).toInt();
    };
    EXPECT_EQ(field("Width"), 600) << qPrintable(info);
    EXPECT_EQ(field("Height"), 440);
    EXPECT_EQ(field("Absolute upper-left X"), (1280 - 600) / 2);
    EXPECT_EQ(field("Absolute upper-left Y"), 800 / 2 - 440 / 2 - 80);
    const QByteArray panelState = xprop({QStringLiteral("-id"), QString::number(panel), QStringLiteral("_NET_WM_STATE")});
    EXPECT_TRUE(panelState.contains("_NET_WM_STATE_SKIP_TASKBAR")) << panelState.constData();

    // A drag on the footer's background moves the panel through the window manager.
    const int left = field("Absolute upper-left X");
    const int top = field("Absolute upper-left Y");
    auto readPlace = [&] {
        info = QString::fromLatin1(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(panel)}).out);
        return QPoint(field("Absolute upper-left X"), field("Absolute upper-left Y"));
    };
    xdotool({QStringLiteral("mousemove"), QString::number(left + 400), QString::number(top + 425)});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    // The window manager takes the pointer a moment after the press, and motion before that
    // is not its: nudge until the panel follows, then check that it follows exactly.
    bool following = false;
    for (int nudge = 0; nudge < 20 && !following; ++nudge) {
        xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("5"), QStringLiteral("3")});
        following = waitUntil([&] { return readPlace() != QPoint(left, top); }, 250);
    }
    ASSERT_TRUE(following) << "the panel never moved with the drag: " << qPrintable(info);
    const QPoint dragged = readPlace();
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("100"), QStringLiteral("60")});
    EXPECT_TRUE(waitUntil([&] { return readPlace() == dragged + QPoint(100, 60); })) << qPrintable(info);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == panel; }));

    // One tab a window, in focus order: B's row is where the registry lists B.
    const QStringList order = send(QStringLiteral("order")).split(QLatin1Char(' ')).mid(1);
    const qsizetype row = order.indexOf(QStringLiteral("B"));
    ASSERT_GE(row, 0) << qPrintable(order.join(u' '));
    for (qsizetype i = 0; i < row; ++i)
        xdotool({QStringLiteral("key"), QStringLiteral("Down")});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    EXPECT_TRUE(waitUntil([&] { return !state(QStringLiteral("B")).contains("_NET_WM_STATE_HIDDEN"); }))
        << state(QStringLiteral("B")).constData();
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == ids.at(QStringLiteral("B")); }));
    EXPECT_TRUE(waitUntil([&] { return send(QStringLiteral("panel")) == u"panel closed"; }));
}

} // namespace
} // namespace wf::test
