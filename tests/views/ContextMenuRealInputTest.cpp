// A list view's context menu under a real X server and window manager: a click into another
// program closes it, and that program gets the focus.

#include "views/widgets/ListView.h"
#include "window/widgets/ContextMenuPanel.h"

#include "ListTableSupport.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"

#include <QtCore/QDir>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <cstdio>

namespace wf::test {
namespace {

constexpr char kChildFlag[] = "WF_MENU_REAL_INPUT_CHILD";

/// The child: a list view on a real display, its menu opened at a row; says "menu-open", then
/// waits for the menu to close and says "menu-closed".
TEST(DISABLED_ContextMenuRealInputChild, OpensAListsMenuAndWaitsForItToClose)
{
    if (qEnvironmentVariableIsEmpty(kChildFlag))
        GTEST_SKIP() << "run by ContextMenuRealInput only";
    TempTree tree;
    for (const char *name : {"alpha.txt", "beta.txt", "gamma.txt"})
        tree.file(QStringLiteral("list/") + QLatin1String(name), "x");
    ListPane list(tree(QStringLiteral("list")));
    list.host.move(20, 20);
    list.host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return list.host.isActiveWindow(); }, 10000));
    ASSERT_EQ(list.pane->items().size(), 3);
    QCursor::setPos(120, 120);
    ASSERT_TRUE(waitUntil([] { return QCursor::pos() == QPoint(120, 120); }, 5000));
    list.view->buildContextMenu(list.pane->items().first());
    ASSERT_TRUE(ContextMenuPanel::shared().isShowing());
    ASSERT_TRUE(waitUntil([] { return ContextMenuPanel::shared().panel()->isVisible(); }));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // For a person to look at: the menu over the list.
    const QString shot = qEnvironmentVariable(kChildFlag);
    QDir().mkpath(QFileInfo(shot).path());
    QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    std::printf("menu-open\n");
    std::fflush(stdout);
    ASSERT_TRUE(waitUntil([] { return !ContextMenuPanel::shared().isShowing(); }, 20000)) << "the menu stayed open";
    std::printf("menu-closed\n");
    std::fflush(stdout);
}

TEST(ContextMenuRealInput, AClickIntoAnotherProgramClosesTheMenuAndFocusesThatProgram)
{
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xdotool"), QStringLiteral("xterm")}))
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    ScopedEnvironment env;
    XDisplay display;
    display.start(env);
    if (HasFatalFailure())
        return;

    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("wf-xterm"), QStringLiteral("-geometry"),
                                          QStringLiteral("40x10+800+100")});
    ASSERT_TRUE(xterm.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("wf-xterm")})
            .exitCode == 0;
    }, 20000)) << "the xterm did not map";

    const QString shot = QStringLiteral(WF_BINARY_DIR "/renders/context-menu-real-input.png");
    QProcess child;
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnv.insert(QString::fromLatin1(kChildFlag), shot);
    child.setProcessEnvironment(childEnv);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DISABLED_ContextMenuRealInputChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    const auto said = [&](const char *line) {
        return waitUntil([&] {
            child.waitForReadyRead(50);
            out += child.readAllStandardOutput();
            return out.contains(line) || child.state() == QProcess::NotRunning;
        }, 30000) && out.contains(line);
    };
    ASSERT_TRUE(said("menu-open")) << out.constData() << child.readAllStandardError().constData();

    // A real click into the xterm, through the X server.
    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("150"),
                                              QStringLiteral("click"), QStringLiteral("1")}).exitCode, 0);
    EXPECT_TRUE(said("menu-closed")) << out.constData();
    ASSERT_TRUE(child.waitForFinished(20000));
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();

    // The click went on to the xterm, which the window manager focused.
    EXPECT_TRUE(waitUntil([] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")})
            .out.contains("wf-xterm");
    }, 10000)) << run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}).out.constData();
    XDisplay::stop(xterm);
}

} // namespace
} // namespace wf::test
