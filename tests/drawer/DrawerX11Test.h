/*
 * Sets up a desktop session on X and reads it back through command-line tools. startSession brings
 * up the display, an optional compositor, the child and the xterm in that order, waiting at each
 * stage. After that, tests send input with xdotool, ask the child for its own view over its line
 * protocol, and compare that with what the X server reports. Window ids are kept as numbers, since
 * the tools print them in different notations.
 */
#pragma once

// A private X server with openbox, the Drawer's child program and an xterm in front, and the
// readings of xprop and xwininfo that the Drawer's tests on X make.

#include "support/XDisplay.h"

#include <QtCore/QRect>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace wf::test {

/// The hex ids in an xprop answer, as numbers.
inline QList<quint64> windowIds(const QByteArray &text)
{
    QList<quint64> ids;
    const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    for (auto match = id.globalMatch(QString::fromLatin1(text)); match.hasNext();)
        ids << match.next().captured().toULongLong(nullptr, 16);
    return ids;
}

inline quint64 idOf(const QString &hex)
{
    return hex.toULongLong(nullptr, 16);
}

class DrawerX11Test : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the child goes before the display and the
    // environment is restored last.
    ScopedEnvironment env;
    XDisplay display;
    QProcess compositor;
    QProcess xterm;
    LineChild child;
    quint64 terminal = 0;
    quint64 browser = 0;

    /// Starts the display (with xcompmgr when `composited`), the Drawer's child with its
    /// browser-like window, and an xterm in front of it with the keyboard.
    void startSession(bool composited)
    {
        if (const std::optional<QString> missing = XDisplay::missingProgram(
                {QStringLiteral("xwininfo"), QStringLiteral("xdotool"), QStringLiteral("xterm")}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        if (composited && !hasProgram(QStringLiteral("xcompmgr")))
            GTEST_SKIP() << "xcompmgr is not installed";
        display.start(env);
        // A fatal failure inside start() ends just that call, so it has to be looked for here.
        if (HasFatalFailure())
            return;
        if (composited) {
            compositor.start(QStringLiteral("xcompmgr"), {});
            ASSERT_TRUE(compositor.waitForStarted(10000));
        }
        child.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_drawer_child"));
        if (HasFatalFailure())
            return;
        ASSERT_EQ(child.send(QStringLiteral("hotkeys")), QStringLiteral("hotkeys 1")) << "the hotkey could not be grabbed";
        // The panel is made translucent, or shaped, when it is first shown.
        const QString answer = composited ? QStringLiteral("composited 1") : QStringLiteral("composited 0");
        ASSERT_TRUE(waitUntil([&] { return child.send(QStringLiteral("composited")) == answer; }, 20000));
        const QString shown = child.send(QStringLiteral("browser"));
        ASSERT_TRUE(shown.startsWith(u"ok ")) << shown.toStdString();
        browser = idOf(shown.mid(3));
        // The browser window has to be managed before the xterm starts, so that the xterm comes up
        // above it.
        ASSERT_TRUE(waitUntil([&] { return stacking().contains(browser); }, 20000));

        xterm.start(QStringLiteral("xterm"), {QStringLiteral("-title"), QStringLiteral("drawer-xterm"), QStringLiteral("-geometry"),
                                             QStringLiteral("200x60+0+0")});
        ASSERT_TRUE(xterm.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] {
            const QByteArray ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("drawer-xterm")}).out;
            // xdotool prints decimal ids, one per line, unlike the hex of xprop. No match gives an
            // empty first line and so 0, and the wait goes on.
            terminal = ids.trimmed().split('\n').value(0).toULongLong();
            return terminal != 0 && active() == terminal;
        }, 20000)) << "the xterm did not come up in front";
    }
    void TearDown() override
    {
        for (QProcess *process : {&xterm, &compositor})
            XDisplay::stop(*process);
    }

    static quint64 active()
    {
        return windowIds(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}).out).value(0);
    }
    // The window manager lists its windows from bottom to top, so a higher index is nearer the
    // front.
    static QList<quint64> stacking()
    {
        return windowIds(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}).out);
    }
    static QString info(quint64 id, const QStringList &extra = {})
    {
        return QString::fromLatin1(run(QStringLiteral("xwininfo"), extra + QStringList{QStringLiteral("-id"), QString::number(id)}).out);
    }
    // Reads the first number after the name and a colon, as in "Width: 804"; negative positions
    // are accepted and a missing field gives 0. Matching is case-sensitive, so "Width" does not
    // hit "Border width". The name goes into the pattern unescaped.
    static int field(const QString &text, const char *name)
    {
        return QRegularExpression(QLatin1String(name) + QStringLiteral(R"(:\s*(-?\d+))")).match(text).captured(1).toInt();
    }
    static QRect geometry(quint64 id)
    {
        const QString text = info(id);
        return QRect(field(text, "Absolute upper-left X"), field(text, "Absolute upper-left Y"), field(text, "Width"), field(text, "Height"));
    }
    // xwininfo says IsViewable when the window and its ancestors are mapped; IsUnviewable does not
    // contain that word.
    static bool mapped(quint64 id) { return info(id).contains(QStringLiteral("IsViewable")); }
    static QString property(quint64 id, const QString &name)
    {
        return QString::fromLatin1(run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), name}).out);
    }
    static void xdotool(const QStringList &arguments)
    {
        ASSERT_EQ(run(QStringLiteral("xdotool"), arguments).exitCode, 0) << arguments.join(u' ').toStdString();
    }

    /// Presses the hotkey and waits for the panel to have the keyboard; its window id.
    quint64 openByHotkey()
    {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+w")});
        quint64 panel = 0;
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // timeout the last id read is returned, which may be 0.
        EXPECT_TRUE(waitUntil([&] {
            const QString answer = child.send(QStringLiteral("panel"));
            // Drops "panel " from an answer such as "panel 0x1a".
            panel = answer == u"panel none" ? 0 : idOf(answer.mid(6));
            return panel != 0 && active() == panel;
        }, 20000)) << "the panel did not come up with the keyboard";
        return panel;
    }
    /// Waits for the child's state to read `state`; a failure names the last one read.
    ::testing::AssertionResult childSays(const QString &state)
    {
        QString last;
        if (waitUntil([&] { return (last = child.send(QStringLiteral("state"))) == state; }, 20000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the child's state stayed " << last.toStdString();
    }
    bool browserBelowTerminal()
    {
        const QList<quint64> order = stacking();
        // indexOf gives -1 for an absent window. Without the first test a missing browser would
        // count as below; a missing terminal already makes the comparison false.
        return order.indexOf(browser) >= 0 && order.indexOf(browser) < order.indexOf(terminal);
    }
};

} // namespace wf::test
