#include "ShellUnderTest.h"
#include "TerminalScreenText.h"

#include "platform/DefaultsStore.h"
#include "platform/ProcessTable.h"
#include "platform/TimeSource.h"
#include "terminal/TerminalPromptInjection.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalTheme.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace wf {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

/// A session on a real bash in a home of its own, with a hand-moved clock for its watch.
struct Session {
    test::LoginShellOverride login;
    test::ShellHome home;
    test::ScopedEnvironment env;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    TerminalSession session{80, 24, clock};
    QByteArray output;
    std::vector<QUrl> folders;
    int finished = 0;
    int next = 0;

    explicit Session(const QString &shell = QStringLiteral("/bin/bash")) : login(shell)
    {
        env.set("HOME", home.tree.path());
        session.onDirectoryChanged = [this](const QUrl &url) { folders.push_back(url); };
        session.onCommandFinished = [this] { ++finished; };
    }

    bool start(const QString &folder = QString())
    {
        session.start(folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder));
        if (!session.isRunning())
            return false;
        auto feed = session.pty().onData;
        session.pty().onData = [this, feed](const QByteArray &bytes) {
            output += bytes;
            feed(bytes);
        };
        return waitForPrompt();
    }

    /// Types as the person does.
    void type(const QByteArray &bytes)
    {
        session.noteInput(bytes);
        session.pty().write(bytes);
    }

    /// Runs a command typed by the person and waits until the shell prints its marker and is back at its prompt.
    bool run(const QByteArray &command)
    {
        const auto [shown, typed] = test::marker(++next);
        const qsizetype from = output.size();
        type(command + "; printf '%s\\n' " + typed + "\r");
        return waitUntil([&] { return output.indexOf(shown, from) >= 0; }, 20000) && waitForPrompt();
    }

    bool waitForPrompt()
    {
        return waitUntil([&] { return session.atPrompt(); }, 20000);
    }

    std::optional<QString> shellFolder() const
    {
        return platform::ProcessTable::currentDirectory(const_cast<TerminalSession &>(session).pty().childPID);
    }

    void tick() { clock->advanceBy(TerminalSession::kWatchPeriod); }
};

TEST(TerminalSession, SizesBelowOneBecomeOne)
{
    TerminalSession session(0, -5);
    EXPECT_EQ(session.cols(), 1);
    EXPECT_EQ(session.rows(), 1);
}

TEST(TerminalSession, AFolderTheShellMovesToIsReportedOnceAtTheNextTick)
{
    Session s;
    test::TempTree tree;
    ASSERT_TRUE(s.start(tree.path()));
    EXPECT_EQ(s.session.syncedPath(), tree.path());
    const QString target = tree.dir(QStringLiteral("elsewhere"));
    ASSERT_TRUE(s.run("cd " + target.toUtf8()));
    EXPECT_TRUE(s.folders.empty());
    s.tick();
    ASSERT_EQ(s.folders.size(), 1u);
    EXPECT_EQ(s.folders[0], QUrl::fromLocalFile(target));
    s.tick();
    s.tick();
    EXPECT_EQ(s.folders.size(), 1u);
}

TEST(TerminalSession, ACommandFinishesAtTheFirstTickPastItsSettlingTime)
{
    Session s;
    ASSERT_TRUE(s.start());
    s.type("sleep 0.1\r");
    ASSERT_TRUE(waitUntil([&] { return !s.session.atPrompt(); }, 20000) || true);
    ASSERT_TRUE(s.waitForPrompt());
    // Wait for the sleep itself to be over: the prompt test above may have run before it began.
    ASSERT_TRUE(s.run("true"));
    const int before = s.finished;
    s.session.noteInput("\r");
    s.tick(); // 0.2 s after the line end
    EXPECT_EQ(s.finished, before);
    s.tick(); // 0.4 s
    EXPECT_EQ(s.finished, before + 1);
    s.tick();
    EXPECT_EQ(s.finished, before + 1);
}

TEST(TerminalSession, AReturnInsideAFullScreenProgramFinishesOnlyAfterItEnds)
{
    Session s;
    test::TempTree tree;
    tree.file(QStringLiteral("text"), "hello\n");
    ASSERT_TRUE(s.start(tree.path()));
    s.type("less text\r");
    ASSERT_TRUE(waitUntil([&] { return s.session.emulator().usingAlternate(); }, 20000));
    s.type("\r");
    for (int i = 0; i < 5; ++i)
        s.tick();
    EXPECT_EQ(s.finished, 0);
    s.type("q");
    ASSERT_TRUE(s.waitForPrompt());
    s.tick();
    EXPECT_EQ(s.finished, 1);
}

TEST(TerminalSession, ChangeDirectoryTypesACdOnlyWhenItIsSafe)
{
    test::TempTree tree;
    const QString plain = tree.dir(QStringLiteral("plain"));
    const QString quote = tree.dir(QStringLiteral("it's"));
    const QString lineFeed = tree.dir(QStringLiteral("a\nb"));
    const QString escape = tree.dir(QStringLiteral("a\x1b[2Jb"));
    const QString interrupt = tree.dir(QStringLiteral("a\x03") + u'b');
    const QByteArray rawName = QFile::encodeName(tree.path()) + "/raw\xff\xfe";
    ASSERT_EQ(::mkdir(rawName.constData(), 0755), 0);
    const QString raw = QFile::decodeName(rawName);
    const QString virtualPage = QStringLiteral("/__wrenfold__/home");

    struct Case {
        const char *name;
        QString folder;
        std::function<void(Session &)> before;
        bool moves;
        std::function<void(Session &)> after = nullptr;
    };
    const std::vector<Case> cases = {
        {"plain folder", plain, nullptr, true},
        {"a quote in the name", quote, nullptr, true},
        {"a virtual page", virtualPage, nullptr, false},
        {"a line feed in the name", lineFeed, nullptr, false},
        {"an escape in the name", escape, nullptr, false},
        {"a ^C in the name", interrupt, nullptr, false},
        {"a name that is not UTF-8", raw, nullptr, false},
        {"the folder already synced", tree.path(), nullptr, false},
        {"while a command runs", plain,
         [](Session &s) {
             s.type("sleep 5\r");
             waitUntil([&] { return !s.session.atPrompt(); }, 20000);
         },
         false, [](Session &s) { s.waitForPrompt(); }},
        {"on the alternate screen", plain, [](Session &s) { s.session.emulator().feed("\x1b[?1049h"); }, false,
         [](Session &s) { s.session.emulator().feed("\x1b[?1049l"); }},
        {"after a half-typed line", plain, [](Session &s) { s.type("echo x"); }, false,
         [](Session &s) { s.type("\x15"); }},
        {"after the line was erased", plain,
         [](Session &s) {
             s.type("echo x");
             s.type("\x15");
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.start(tree.path()));
        if (c.before)
            c.before(s);
        s.session.changeDirectory(QUrl::fromLocalFile(c.folder));
        // A marker typed after it shows that the shell read everything before it.
        if (c.moves) {
            EXPECT_TRUE(waitUntil([&] { return s.shellFolder() == c.folder; }, 20000)) << s.shellFolder().value_or("none").toStdString();
            s.tick();
            EXPECT_TRUE(s.folders.empty()) << "a change the session made is not reported back";
        } else {
            if (c.after)
                c.after(s);
            ASSERT_TRUE(s.run("true"));
            EXPECT_EQ(s.shellFolder(), tree.path());
            EXPECT_FALSE(s.output.contains("cd '")) << s.output.toStdString();
        }
        s.session.stop();
    }
    // Qt cannot name it to remove it with the tree.
    ::rmdir(rawName.constData());
}

/// Reads exactly `size` bytes the shell receives into a file, raw.
QByteArray received(Session &s, const test::TempTree &tree, qsizetype size, const std::function<void()> &send)
{
    const qsizetype from = s.output.size();
    s.session.pty().write("stty raw -echo; printf 'RE''ADY'; head -c " + QByteArray::number(size)
                          + " > got; stty sane; printf 'GOT''IT\\n'\r");
    waitUntil([&] { return s.output.indexOf("READY", from) >= 0; }, 20000);
    send();
    waitUntil([&] { return s.output.indexOf("GOTIT", from) >= 0; }, 20000);
    QFile file(tree(QStringLiteral("got")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(TerminalSession, PasteTurnsLineEndsIntoReturnsAndBracketsItWhenAsked)
{
    const QString text = QStringLiteral("one\r\ntwo\nthree");
    for (const bool bracketed : {false, true}) {
        SCOPED_TRACE(bracketed);
        Session s;
        test::TempTree tree;
        ASSERT_TRUE(s.start(tree.path()));
        const QByteArray expected = bracketed ? QByteArray("\x1b[200~one\rtwo\rthree\x1b[201~") : QByteArray("one\rtwo\rthree");
        const QByteArray got = received(s, tree, expected.size(), [&] {
            s.session.emulator().feed(bracketed ? "\x1b[?2004h" : "\x1b[?2004l");
            s.session.paste(text);
        });
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(s.session.commandSentAt().has_value()) << "a paste counts as typed";
    }
}

TEST(TerminalSession, ALargePasteReachesTheShellWholeAndBracketedOnce)
{
    // A CR LF over the first slice's end, a four-byte letter over the second's, then lines of
    // many lengths, some ending in CR LF, with letters of two and four bytes.
    const qsizetype slice = TerminalSession::kPasteSlice;
    QString text = QString(slice - 1, u'x') + QStringLiteral("\r\n") + QString(slice - 1, u'y') + QStringLiteral("\U0001F600");
    for (int line = 0; text.size() < 6 * slice; ++line)
        text += QString(line * 37 % 9001, QChar(u'a' + line % 26)) + QStringLiteral("\u00E9\U0001F600") + (line % 3 ? QStringLiteral("\n") : QStringLiteral("\r\n"));
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalized.replace(u'\n', u'\r');
    const QByteArray expected = "\x1b[200~" + normalized.toUtf8() + "\x1b[201~";

    Session s;
    test::TempTree tree;
    ASSERT_TRUE(s.start(tree.path()));
    const QByteArray got = received(s, tree, expected.size(), [&] {
        s.session.emulator().feed("\x1b[?2004h");
        s.session.paste(text);
    });
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the first difference at " << std::ranges::mismatch(got, expected).in1 - got.begin();
}

TEST(TerminalSession, APastedEndMarkerCannotEndTheBracketedPaste)
{
    Session s;
    test::TempTree tree;
    ASSERT_TRUE(s.start(tree.path()));
    const QByteArray got = received(s, tree, 6 + 11 + 6, [&] {
        s.session.emulator().feed("\x1b[?2004h");
        s.session.paste(QStringLiteral("a\x1b[201~rm x\r"));
    });
    EXPECT_EQ(got, QByteArray("\x1b[200~a[201~rm x\r\x1b[201~"));
}

TEST(TerminalSession, OnlyTheLastResizeOfABurstReachesTheShell)
{
    Session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.run("n=0; trap 'n=$((n+1))' WINCH"));
    s.session.resize(100, 30);
    s.clock->advanceBy(20ms);
    s.session.resize(110, 35);
    s.clock->advanceBy(20ms);
    s.session.resize(120, 40);
    s.session.resize(80, 40);
    s.clock->advanceBy(TerminalSession::kResizeDelay);
    EXPECT_EQ(s.session.cols(), 80);
    EXPECT_EQ(s.session.rows(), 40);
    EXPECT_EQ(s.session.emulator().cols(), 80);
    const qsizetype from = s.output.size();
    ASSERT_TRUE(s.run("echo \"size $(stty size) winch $n\""));
    EXPECT_TRUE(s.output.indexOf("size 40 80 winch 1", from) >= 0) << s.output.mid(from).toStdString();
    // The current size asks for nothing.
    s.session.resize(80, 40);
    s.clock->advanceBy(TerminalSession::kResizeDelay * 2);
    const qsizetype again = s.output.size();
    ASSERT_TRUE(s.run("echo \"winch $n\""));
    EXPECT_TRUE(s.output.indexOf("winch 1", again) >= 0);
}

TEST(TerminalSession, TheShellsEndStopsTheSessionAndKeepsItsLastLine)
{
    Session s;
    ASSERT_TRUE(s.start());
    s.type("printf 'goodbye\\n'; exit\r");
    ASSERT_TRUE(waitUntil([&] { return s.session.didExit(); }, 20000));
    EXPECT_FALSE(s.session.isRunning());
    EXPECT_TRUE(s.session.promptTempDir().isEmpty());
    bool seen = false;
    const TerminalBuffer &screen = s.session.emulator().screen();
    for (int row = 0; row < screen.rows(); ++row)
        seen = seen || test::screenRow(screen, row) == "goodbye";
    EXPECT_TRUE(seen);
    EXPECT_EQ(s.clock->activeTimerCount(), 0);
}

TEST(TerminalSession, AShellThatCannotStartFails)
{
    Session s(QStringLiteral("/nonexistent/shell"));
    s.env.set("SHELL", QStringLiteral("/nonexistent/shell"));
    s.session.start(QUrl());
    EXPECT_FALSE(s.session.isRunning());
    EXPECT_TRUE(s.session.didExit());
}

TEST(TerminalSession, StopHangsUpWithoutReportingAnExit)
{
    Session s;
    ASSERT_TRUE(s.start());
    s.type("sleep 100\r");
    ASSERT_TRUE(waitUntil([&] { return !s.session.atPrompt(); }, 20000));
    const pid_t pid = s.session.pty().childPID;
    s.session.stop();
    EXPECT_FALSE(s.session.isRunning());
    EXPECT_FALSE(s.session.didExit());
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 20000));
}

TEST(ProcessTable, AnswersTheForegroundProcessOfATerminal)
{
    Session s;
    test::TempTree tree;
    ASSERT_TRUE(s.start(tree.path()));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(s.session.pty().ttyPath).constData(), &st), 0);
    const pid_t shell = s.session.pty().childPID;
    // A login shell may run a program of its start-up files in front of itself at first, and a
    // program its prompt runs can still be in front a moment after the prompt shows.
    ASSERT_TRUE(waitUntil([&] { return s.session.atPrompt(); }, 20000));
    // Such a program may also have left the shell's tree while still in its group: asked with
    // and without the shell, the table answers the shell once it is alone in front.
    EXPECT_TRUE(waitUntil([&] {
        return platform::ProcessTable::foregroundProcess(st.st_rdev, shell) == shell
               && platform::ProcessTable::foregroundProcess(st.st_rdev) == shell;
    }, 20000)) << "in front: " << platform::ProcessTable::foregroundProcess(st.st_rdev, shell).value_or(-1) << ", of all processes "
               << platform::ProcessTable::foregroundProcess(st.st_rdev).value_or(-1) << ", the terminal says "
               << ::tcgetpgrp(s.session.pty().masterFD);
    EXPECT_EQ(platform::ProcessTable::foregroundProcess(0, shell), std::nullopt);
    s.type("sleep 30\r");
    // The prompt goes when the shell puts its child in front, which runs the shell's own code
    // until it execs: the sleeper is known by its name.
    const auto inFront = [&]() -> pid_t {
        const pid_t group = ::tcgetpgrp(s.session.pty().masterFD);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(group));
        return group > 0 && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep" ? group : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return inFront() != 0; }, 20000)) << "in front: " << ::tcgetpgrp(s.session.pty().masterFD);
    const pid_t sleeper = inFront();
    EXPECT_EQ(platform::ProcessTable::foregroundProcess(st.st_rdev, shell), sleeper);
    EXPECT_NE(sleeper, shell);
}

TEST(ProcessTable, CurrentDirectoryOfADeletedFolderOrAMissingProcessIsNone)
{
    Session s;
    test::TempTree tree;
    ASSERT_TRUE(s.start(tree.path()));
    EXPECT_EQ(platform::ProcessTable::currentDirectory(s.session.pty().childPID), tree.path());
    ASSERT_TRUE(s.run("mkdir d; cd d; rmdir ../d"));
    EXPECT_EQ(platform::ProcessTable::currentDirectory(s.session.pty().childPID), std::nullopt);
    EXPECT_EQ(platform::ProcessTable::currentDirectory(0x3fffffff), std::nullopt);
}

// Run by the next test as uid 65534, in its own process; skipped otherwise.
TEST(ProcessTableAsNobody, Child)
{
    const QByteArray shell = qgetenv("WF_TERMINAL_ROOT_SHELL");
    if (shell.isEmpty())
        GTEST_SKIP() << "runs only inside ProcessTable.AnotherUsersProcessHasNoFolder";
    ASSERT_NE(::geteuid(), 0u);
    const pid_t pid = pid_t(shell.toLong());
    ASSERT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    // The shell's folder is its user's to know: it counts as absent.
    EXPECT_EQ(platform::ProcessTable::currentDirectory(pid), std::nullopt);
    // The control: this user's own process is read.
    EXPECT_EQ(platform::ProcessTable::currentDirectory(::getpid()), QDir::currentPath());
}

TEST(ProcessTable, AnotherUsersProcessHasNoFolder)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    Session s;
    test::TempTree tree;
    ASSERT_TRUE(s.start(tree.path()));
    ASSERT_EQ(s.shellFolder(), tree.path());
    const test::ProcessResult child =
        nobody.runSelf({QStringLiteral("--gtest_filter=ProcessTableAsNobody.Child")},
                       {{QStringLiteral("WF_TERMINAL_ROOT_SHELL"), QString::number(s.session.pty().childPID)}});
    ASSERT_TRUE(child.finished);
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

} // namespace
} // namespace wf
