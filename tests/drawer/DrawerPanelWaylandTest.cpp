// The Drawer on native Wayland, under a headless weston: the panel is an ordinary window the
// compositor places, and there is no button at the screen edge.

#include "support/TestSupport.h"
#include "support/XDisplay.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Runs the Drawer in a child process on its own compositor and its own session bus, and talks to
// it line by line: each command sent is answered by one line. What the machine lacks skips the
// test instead of failing it.
TEST(DrawerPanelWayland, ThePanelShowsAndNoButtonWindowIsMadeNorOffered)
{
    for (const char *program : {"weston", "dbus-run-session"}) {
        if (!hasProgram(QLatin1String(program)))
            GTEST_SKIP() << program << " is not installed";
    }
    TempTree t;
    const QString runtime = t.dir(QStringLiteral("runtime"));
    // Wayland expects its runtime directory to be open to its owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Without this, a desktop's X server could be found and used by the programs started with this
    // environment.
    environment.remove(QStringLiteral("DISPLAY"));
    QProcess weston;
    weston.setProcessEnvironment(environment);
    weston.start(QStringLiteral("weston"), {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=wf-drawer"),
                                           QStringLiteral("--idle-time=0")});
    ASSERT_TRUE(weston.waitForStarted(10000));
    // Set up right after the start, so the skips and failed assertions below stop weston too, and
    // before the temporary tree with its socket goes away.
    const auto stopWeston = qScopeGuard([&] { XDisplay::stop(weston); });
    // The wait also ends when weston exits, so a failed start does not use up the whole time; the
    // second check tells that case from a socket that is ready.
    if (!waitUntil([&] { return QFileInfo::exists(runtime + QStringLiteral("/wf-drawer")) || weston.state() == QProcess::NotRunning; }, 20000)
        || weston.state() == QProcess::NotRunning)
        GTEST_SKIP() << "weston did not start: " << weston.readAllStandardError().toStdString();

    LineChild child;
    // The same name weston was given as its socket, looked up in the runtime directory that the
    // child inherits through this environment.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wf-drawer"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    child.process.setProcessEnvironment(environment);
    child.process.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--"), QStringLiteral(WF_BINARY_DIR "/bin/wf_drawer_child")});
    ASSERT_TRUE(child.process.waitForStarted(10000));
    const QString first = child.readLine();
    // Any other first line, including none, counts as a child that could not start on this
    // platform.
    if (first != u"ready")
        GTEST_SKIP() << "the Qt Wayland plugin did not start the child: " << child.process.readAllStandardError().toStdString();

    EXPECT_EQ(child.send(QStringLiteral("hotkeys")), QStringLiteral("hotkeys 0")) << "no global hotkeys on Wayland";
    // The command asks for the button to be shown, and the answer tells what came of it: 0, there
    // is none.
    EXPECT_EQ(child.send(QStringLiteral("rail 1")), QStringLiteral("rail 0")) << "no button window";
    ASSERT_EQ(child.send(QStringLiteral("open")), QStringLiteral("ok"));
    // The state is asked for again and again, because the window shows some time after the command
    // to open has been answered.
    EXPECT_TRUE(waitUntil([&] { return child.send(QStringLiteral("state")).endsWith(u"visible=1"); }, 20000));
    EXPECT_TRUE(child.send(QStringLiteral("state")).startsWith(u"open=1"));
    EXPECT_EQ(child.send(QStringLiteral("rail 1")), QStringLiteral("rail 0")) << "opening made none either";

    // "Show or Hide Drawer Button" waits, greyed, and the settings page has its reason.
    EXPECT_EQ(child.send(QStringLiteral("buttoncommand")), QStringLiteral("buttoncommand waits for the Drawer's button (it needs X11)"));
    EXPECT_EQ(child.send(QStringLiteral("reason")),
              QStringLiteral("The Drawer\u2019s button needs an X11 desktop. Bind \u201cwrenfold --command global.drawer\u201d to a key "
                             "in your desktop\u2019s keyboard settings to open the Drawer."));
}

} // namespace
} // namespace wf::test
