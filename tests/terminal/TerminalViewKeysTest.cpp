// Real key presses into the terminal view running bash: a private X server with openbox, keys
// and mouse from xdotool, the clipboard read back with xclip. The parent test starts the
// display and runs the child tests in a process of their own on the xcb platform, first under a
// US layout, then under a German one with AltGr and dead keys.

#include "ShellUnderTest.h"
#include "TerminalScreenText.h"

#include "support/XDisplay.h"
#include "terminal/TerminalSession.h"
#include "terminal/widgets/TerminalRenderView.h"

#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::waitUntil;

constexpr char kChildFlag[] = "WF_TERMINAL_KEYS_CHILD";
constexpr int kDeadline = 20000;

bool isChild()
{
    return qEnvironmentVariableIsSet(kChildFlag);
}

/// Runs xdotool with `arguments` and waits for it.
void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

/// A window holding the view on a real bash, with a window action on Ctrl+T as a browser
/// window has New Tab.
struct KeyedTerminal {
    test::LoginShellOverride login{QStringLiteral("/bin/bash")};
    test::ShellHome home;
    test::ScopedEnvironment env;
    test::TempTree work;
    TerminalSession session{80, 24};
    QWidget window;
    TerminalRenderView *view = nullptr;
    QAction *newTab = nullptr;
    int newTabs = 0;

    KeyedTerminal()
    {
        env.set("HOME", home.tree.path());
        // No prompt decoration, so that rows read as typed.
        home.tree.file(QStringLiteral(".bash_profile"), "PS1='$ '\n");
        work.file(QStringLiteral("uniquefilename.txt"));
        view = new TerminalRenderView(&session, 13, &window);
        view->setOptionAsMeta(true);
        view->onResize = [this](int cols, int rows) { session.resize(cols, rows); };
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        newTab = new QAction(QStringLiteral("New Tab"), &window);
        newTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        QObject::connect(newTab, &QAction::triggered, [this] { ++newTabs; });
        window.addAction(newTab);
        window.resize(800, 500);
    }

    /// Shows the window with a shell at its prompt and the view focused.
    bool start()
    {
        session.start(QUrl::fromLocalFile(work.path()));
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, kDeadline)
               && waitUntil([&] { return QApplication::focusWidget() == view; }, kDeadline)
               && waitUntil([&] { return session.atPrompt() && row("$") >= 0; }, kDeadline);
    }

    std::vector<std::string> rows() const
    {
        std::vector<std::string> result;
        const TerminalBuffer &screen = const_cast<TerminalSession &>(session).emulator().screen();
        for (int r = 0; r < screen.rows(); ++r)
            result.push_back(test::screenRow(screen, r));
        return result;
    }
    /// The last row that reads exactly `text`, or -1.
    int row(const std::string &text) const
    {
        const std::vector<std::string> all = rows();
        for (int r = int(all.size()) - 1; r >= 0; --r)
            if (all[std::size_t(r)] == text)
                return r;
        return -1;
    }
    int count(const std::string &text) const
    {
        int n = 0;
        for (const std::string &r : rows())
            n += r == text ? 1 : 0;
        return n;
    }
    bool waitForRow(const std::string &text) const
    {
        return waitUntil([&] { return row(text) >= 0; }, kDeadline);
    }
    std::string dump() const
    {
        std::string out;
        for (const std::string &r : rows())
            out += r + "\n";
        return out;
    }
    void type(const char *text) { xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromUtf8(text)}); }
    void key(const char *chord) { xdotool({QStringLiteral("key"), QString::fromLatin1(chord)}); }
    QPoint global(int row, int col) const
    {
        const QPointF origin = view->cellOrigin(row, col);
        return view->mapToGlobal(QPoint(int(origin.x() + view->cellWidth() / 2), int(origin.y() + view->cellHeight() / 2)));
    }
};

/// The clipboard as another program reads it, while this one serves it.
QString readClipboard(const char *selection)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(selection)});
    waitUntil([&] { return xclip.state() == QProcess::NotRunning; }, kDeadline);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

TEST(TerminalViewKeysChild, UsLayout)
{
    if (!isChild())
        GTEST_SKIP() << "runs under a private X display, started by TerminalViewKeys.UnderARealKeyboard";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    KeyedTerminal t;
    ASSERT_TRUE(t.start()) << t.dump();

    t.type("echo hi");
    t.key("Return");
    EXPECT_TRUE(t.waitForRow("hi")) << t.dump();

    // Ctrl is the shell's Control key.
    t.type("sleep 100");
    t.key("Return");
    ASSERT_TRUE(waitUntil([&] { return !t.session.atPrompt(); }, kDeadline));
    t.key("ctrl+c");
    EXPECT_TRUE(waitUntil([&] { return t.session.atPrompt(); }, kDeadline)) << "Ctrl+C stopped the sleep";
    t.type("echo one two");
    t.key("ctrl+w");
    t.type("three");
    t.key("Return");
    EXPECT_TRUE(t.waitForRow("one three")) << "Ctrl+W deleted a word\n" << t.dump();
    // Alt is Meta: Alt+B moves back a word.
    t.type("echo abc");
    t.key("alt+b");
    t.type("X");
    t.key("Return");
    EXPECT_TRUE(t.waitForRow("Xabc")) << t.dump();

    // Copy with Ctrl+Shift+C, paste with Ctrl+Shift+V and Shift+Insert.
    t.type("echo copy''me");
    t.key("Return");
    ASSERT_TRUE(t.waitForRow("copyme")) << t.dump();
    const TerminalBuffer &screen = t.session.emulator().screen();
    const qint64 line = screen.scrollbackCount() + t.row("copyme");
    t.view->setSelection({line, 0}, {line, 6});
    t.key("ctrl+shift+c");
    EXPECT_TRUE(waitUntil([&] { return readClipboard("clipboard") == QStringLiteral("copyme"); }, kDeadline));
    t.type("echo ");
    t.key("ctrl+shift+v");
    t.key("Return");
    EXPECT_TRUE(waitUntil([&] { return t.count("copyme") == 2; }, kDeadline)) << t.dump();
    t.type("echo ");
    t.key("shift+Insert");
    t.key("Return");
    EXPECT_TRUE(waitUntil([&] { return t.count("copyme") == 3; }, kDeadline)) << t.dump();

    // A selection made with the mouse, then a middle click, pastes the primary selection.
    t.type("echo prim''ary");
    t.key("Return");
    ASSERT_TRUE(t.waitForRow("primary")) << t.dump();
    const int primaryRow = t.row("primary");
    const QPoint from = t.global(primaryRow, 0);
    const QPoint to = t.global(primaryRow, 7);
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
             QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return readClipboard("primary") == QStringLiteral("primary"); }, kDeadline));
    t.type("echo ");
    xdotool({QStringLiteral("click"), QStringLiteral("2")});
    t.key("Return");
    EXPECT_TRUE(waitUntil([&] { return t.count("primary") == 2; }, kDeadline)) << t.dump();

    // The window's chords move to Ctrl+Shift; Ctrl+T itself reaches the shell.
    t.key("ctrl+shift+t");
    EXPECT_TRUE(waitUntil([&] { return t.newTabs == 1; }, kDeadline)) << "the window's New Tab ran";
    t.type("cat -v");
    t.key("Return");
    ASSERT_TRUE(waitUntil([&] { return !t.session.atPrompt(); }, kDeadline));
    t.key("ctrl+t");
    t.key("Return");
    EXPECT_TRUE(t.waitForRow("^T")) << t.dump();
    t.key("ctrl+d");
    ASSERT_TRUE(waitUntil([&] { return t.session.atPrompt(); }, kDeadline));
    EXPECT_EQ(t.newTabs, 1);

    // Tab completes in the shell, and the focus stays.
    t.type("echo uniq");
    t.key("Tab");
    t.key("Return");
    EXPECT_TRUE(t.waitForRow("uniquefilename.txt")) << t.dump();
    EXPECT_EQ(QApplication::focusWidget(), t.view);
}

TEST(TerminalViewKeysChild, GermanLayout)
{
    if (!isChild())
        GTEST_SKIP() << "runs under a private X display, started by TerminalViewKeys.UnderARealKeyboard";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    KeyedTerminal t;
    ASSERT_TRUE(t.start()) << t.dump();

    // AltGr is no Alt: AltGr+Q types "@" rather than ESC q.
    t.type("echo ");
    t.key("ISO_Level3_Shift+q");
    t.key("Return");
    EXPECT_TRUE(t.waitForRow("@")) << t.dump();
    // A dead circumflex composes with the next letter. Qt hands composed text over at once but
    // queues plain keys, so the keys before it must have arrived first.
    t.type("echo ");
    ASSERT_TRUE(t.waitForRow("$ echo")) << t.dump();
    t.key("dead_circumflex");
    t.key("e");
    t.key("Return");
    EXPECT_TRUE(t.waitForRow("\xc3\xaa")) << t.dump();
}

/// Runs one child test on the display and expects it to pass.
void expectChildPasses(const QString &test)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kChildFlag), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    ASSERT_TRUE(child.waitForFinished(300000)) << "the child did not finish";
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

TEST(TerminalViewKeys, UnderARealKeyboard)
{
    if (isChild())
        GTEST_SKIP() << "this is the child run";
    if (const auto missing = test::XDisplay::missingProgram({QStringLiteral("xdotool"), QStringLiteral("xclip"),
                                                             QStringLiteral("setxkbmap")}))
        GTEST_SKIP() << "needs " << missing->toStdString();
    test::ScopedEnvironment env;
    test::XDisplay display;
    ASSERT_NO_FATAL_FAILURE(display.start(env));
    ASSERT_EQ(test::run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).exitCode, 0);
    expectChildPasses(QStringLiteral("TerminalViewKeysChild.UsLayout"));
    ASSERT_EQ(test::run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}).exitCode, 0);
    expectChildPasses(QStringLiteral("TerminalViewKeysChild.GermanLayout"));
}

} // namespace
} // namespace wf
