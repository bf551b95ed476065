/*
 * Drives real shells through PTYProcess on pseudo-terminals and checks how they start, what
 * environment they get, how output and input flow, and how they end. Output and the end of a shell
 * come in through the onData and onExit callbacks while waitUntil polls a condition, so a test
 * states what must become true instead of sleeping for it. Shell gathers that output, and its run
 * method cuts one command's text out of the stream by printing a marker before and after it. Each
 * spawn comes after a LoginShellOverride, which must therefore be in scope first. Facts the class
 * cannot prove about itself, such as process state, working folder and memory use, are read from
 * /proc.
 */
#include "ShellUnderTest.h"

#include "platform/ChildReaper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <csignal>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace wf {
namespace {

using test::waitUntil;

/// A spawned shell whose output is collected.
struct Shell {
    PTYProcess pty;
    QByteArray output;
    int chunks = 0;
    int exits = 0;
    // Last marker number used. Each run takes two, so the first call uses 1 and 2, the next 3 and
    // 4, and a late marker of one command cannot be taken for that of another.
    int next = 0;

    // Both callbacks hold this, so a Shell has to stay at the address where it was constructed.
    Shell()
    {
        pty.onData = [this](const QByteArray &bytes) {
            output += bytes;
            ++chunks;
        };
        pty.onExit = [this] { ++exits; };
    }

    /// Runs `command` and answers what it printed (up to the marker), or a null array on timeout.
    QByteArray run(const QByteArray &command, int timeoutMs = 20000)
    {
        const auto [shownStart, typedStart] = test::marker(++next);
        const auto [shownEnd, typedEnd] = test::marker(++next);
        // The searches below start here, which keeps text from earlier commands out of the result.
        const qsizetype from = output.size();
        pty.write("printf '%s\\n' " + typedStart + "; " + command + "; printf '%s\\n' " + typedEnd + "\r");
        // The command writes a bare newline, and the terminal's output processing turns it into
        // "\r\n". Requiring that ending ties the match to a marker that closes its line.
        const QByteArray begin = shownStart + "\r\n";
        const QByteArray end = shownEnd + "\r\n";
        // Null is kept for the timeout. A command that prints nothing gives an empty array that is
        // not null, and the tests that call run("true") rely on that difference.
        if (!waitUntil([&] { return output.indexOf(end, from) >= 0; }, timeoutMs))
            return {};
        const qsizetype startAt = output.indexOf(begin, from) + begin.size();
        const qsizetype endAt = output.indexOf(end, from);
        // bash turns bracketed paste off around every command it runs.
        return output.mid(startAt, endAt - startAt).replace("\x1b[?2004l\r", "").replace("\x1b[?2004h", "");
    }
};

bool processGone(pid_t pid)
{
    // Gone means reaped: not even a zombie left.
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Answers the one-letter state from /proc, or a null array once the process has no entry. The name
// in parentheses may itself hold spaces or parentheses, so the search is for the last one: "7 (a)
// b) S 1" gives "S".
QByteArray procState(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1);
}

class PTYProcessShells : public ::testing::TestWithParam<QString>
{
};

TEST_P(PTYProcessShells, RunsALoginShellInItsFolderAsForegroundSessionLeader)
{
    test::LoginShellOverride login(GetParam());
    test::ShellHome home;
    test::TempTree work;
    Shell shell;
    ASSERT_TRUE(shell.pty.spawn(90, 30, work.path(), home.environment()));
    ASSERT_GT(shell.pty.childPID, 0);
    EXPECT_TRUE(shell.pty.ttyPath.startsWith(QStringLiteral("/dev/pts/")));
    // A refused spawn must leave the running shell untouched, which the remaining checks on the
    // same object confirm.
    EXPECT_FALSE(shell.pty.spawn(80, 24, work.path())) << "a second spawn while attached";

    const QString name = QFileInfo(GetParam()).fileName();
    // A leading dash in argv[0] is how a shell is told that it is a login shell: /bin/bash has to
    // see "-bash".
    EXPECT_EQ(shell.run("echo $0").trimmed(), ('-' + name).toUtf8());
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(shell.pty.childPID)).symLinkTarget(), work.path());
    // stty prints rows before columns while spawn takes columns first, so spawn(90, 30) reads back
    // as "30 90".
    EXPECT_EQ(shell.run("stty size").trimmed(), "30 90");
    // ps pads its columns, and simplified() reduces that to single spaces. Session and group ids
    // both equal to the shell's pid mean that it leads its session and its process group.
    const QByteArray ids = shell.run("ps -o sid=,pgid= -p $$").simplified();
    const QByteArray pid = QByteArray::number(shell.pty.childPID);
    EXPECT_EQ(ids, pid + ' ' + pid);
    // Back at its prompt, the shell's own group holds the terminal.
    EXPECT_TRUE(waitUntil([&] { return ::tcgetpgrp(shell.pty.masterFD) == shell.pty.childPID; }, 20000));
    // The exported environment: bash keeps COLUMNS and LINES as variables of its own.
    EXPECT_EQ(shell.run("echo \"$TERM $COLORTERM $TERM_PROGRAM $(printenv COLUMNS || echo none) "
                        "$(printenv LINES || echo none)\"").trimmed(),
              "xterm-256color truecolor Wrenfold none none");
    // Only the terminal and the listing's own descriptor: nothing of the app leaks in.
    const QByteArray fds = shell.run("ls /proc/self/fd | tr '\\n' ' '").trimmed();
    EXPECT_EQ(fds, "0 1 2 3");
    // head leaves after 1 MiB and yes is then ended by SIGPIPE. With that signal ignored, yes
    // would get a write error instead and print a message, which would end up in the compared
    // text.
    EXPECT_EQ(shell.run("yes | head -c 1048576 | wc -c", 60000).trimmed(), "1048576")
        << "SIGPIPE must be at its default in the shell";
    shell.pty.write("exit\r");
    ASSERT_TRUE(waitUntil([&] { return shell.exits == 1; }, 20000));
}

// The parameter is the shell's path and the test's suffix is its file name, so /bin/bash runs as
// ".../bash". GoogleTest needs these suffixes to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Installed, PTYProcessShells, ::testing::ValuesIn(test::installedShells()),
                         [](const auto &info) { return QFileInfo(info.param).fileName().toStdString(); });

TEST(PTYProcess, ResizeReachesTheShellAndSizesBelowOneBecomeOne)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    Shell shell;
    ASSERT_TRUE(shell.pty.spawn(0, -3, QString(), home.environment()));
    winsize size{};
    ASSERT_EQ(::ioctl(shell.pty.masterFD, TIOCGWINSZ, &size), 0);
    EXPECT_EQ(size.ws_col, 1);
    EXPECT_EQ(size.ws_row, 1);
    size.ws_col = 120;
    size.ws_row = 40;
    // The kernel keeps one size for both ends of the terminal, so setting it on the master is
    // enough for stty on the shell's side to see it.
    ASSERT_EQ(::ioctl(shell.pty.masterFD, TIOCSWINSZ, &size), 0);
    EXPECT_EQ(shell.run("stty size").trimmed(), "40 120");
}

TEST(PTYProcess, EnvironmentKeepsAPresentLangAndDropsLauncherVariables)
{
    // An unset LANG and an empty one are different cases: only the unset one gets the default,
    // while an empty value is passed on as it is.
    struct Case {
        std::optional<QByteArray> lang;
        QByteArray expected;
    };
    for (const Case &c : {Case{std::nullopt, "C.UTF-8"}, Case{QByteArray(), ""}, Case{QByteArray("de_DE.UTF-8"), "de_DE.UTF-8"}}) {
        test::ScopedEnvironment env;
        if (c.lang)
            env.set("LANG", QString::fromUtf8(*c.lang));
        else
            env.unset("LANG");
        env.set("DESKTOP_STARTUP_ID", QStringLiteral("x"));
        env.set("XDG_ACTIVATION_TOKEN", QStringLiteral("y"));
        env.set("COLUMNS", QStringLiteral("80"));
        env.set("LINES", QStringLiteral("24"));
        const QList<QByteArray> entries = PTYProcess::childEnvironment({{QStringLiteral("TERM"), QStringLiteral("dumb")}});
        std::map<QByteArray, QByteArray> map;
        // Entries have the form NAME=value and are split at the first equals sign, so "A=b=c"
        // gives the name "A" and the value "b=c".
        for (const QByteArray &entry : entries)
            map[entry.left(entry.indexOf('='))] = entry.mid(entry.indexOf('=') + 1);
        // The count comes first because operator[] would insert an empty value, and an absent LANG
        // would then look like an empty one.
        EXPECT_EQ(map.count("LANG") ? map["LANG"] : QByteArray("<absent>"), c.expected);
        EXPECT_EQ(map["TERM"], "dumb") << "the caller's entries win";
        EXPECT_EQ(map["COLORTERM"], "truecolor");
        for (const char *gone : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "COLUMNS", "LINES"})
            EXPECT_EQ(map.count(gone), 0u) << gone;
    }
}

TEST(PTYProcess, ShellChoiceFallsBackToShellVariableThenBinSh)
{
    test::TempTree tree;
    // This file exists, so the cases that use it show that existence alone does not qualify a
    // login shell.
    const QString notExecutable = tree.file(QStringLiteral("shell"), "#!/bin/sh\n");
    struct Case {
        QString login;
        std::optional<QByteArray> shellVariable;
        QString expected;
    };
    // Order of choice: a usable login shell, then a SHELL that is set and not empty, then /bin/sh.
    // The last two rows cover SHELL being unset and being empty, which must end the same way.
    const std::vector<Case> cases = {
        {QStringLiteral("/bin/bash"), QByteArray("/bin/dash"), QStringLiteral("/bin/bash")},
        {QStringLiteral("/nonexistent/zsh"), QByteArray("/bin/dash"), QStringLiteral("/bin/dash")},
        {notExecutable, QByteArray("/bin/dash"), QStringLiteral("/bin/dash")},
        {QString(), QByteArray("/bin/dash"), QStringLiteral("/bin/dash")},
        {notExecutable, std::nullopt, QStringLiteral("/bin/sh")},
        {QStringLiteral("/nonexistent/zsh"), QByteArray(), QStringLiteral("/bin/sh")},
    };
    for (const Case &c : cases) {
        test::LoginShellOverride login(c.login);
        test::ScopedEnvironment env;
        if (c.shellVariable)
            env.set("SHELL", QString::fromUtf8(*c.shellVariable));
        else
            env.unset("SHELL");
        EXPECT_EQ(PTYProcess::shellPath(), c.expected) << c.login.toStdString();
    }
}

TEST(PTYProcess, AShellThatCannotRunFailsTheSpawn)
{
    test::LoginShellOverride login{QString()};
    test::ScopedEnvironment env;
    env.set("SHELL", QStringLiteral("/nonexistent/shell"));
    PTYProcess pty;
    // The value of SHELL is answered even though nothing exists at that path, so it is left to
    // spawn to report the failure.
    EXPECT_EQ(PTYProcess::shellPath(), QStringLiteral("/nonexistent/shell"));
    EXPECT_FALSE(pty.spawn(80, 24, QString()));
    // A failed spawn leaves both fields at -1, the same value masterFD has after a shell has
    // ended.
    EXPECT_EQ(pty.masterFD, -1);
    EXPECT_EQ(pty.childPID, -1);
}

TEST(PTYProcess, LargeOutputArrivesInOrderInSeveralChunksAndTheLastLineBeforeExit)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    test::TempTree tree;
    QByteArray big;
    // Numbered lines make a lost, repeated or swapped piece show up in the comparison.
    for (int i = 0; big.size() < 200 * 1024; ++i)
        big += "line " + QByteArray::number(i) + '\n';
    const QString file = tree.file(QStringLiteral("big.txt"), big);
    Shell shell;
    ASSERT_TRUE(shell.pty.spawn(80, 24, tree.path(), home.environment()));
    // Waits until the shell has carried out a command, so that its startup output is not counted
    // among the chunks of the cat.
    ASSERT_FALSE(shell.run("true").isNull());
    const int chunksBefore = shell.chunks;
    const QByteArray printed = shell.run("cat big.txt");
    // The terminal adds a carriage return to each newline. Comparing inside EXPECT_TRUE keeps some
    // 200 KiB of text out of a failure message.
    EXPECT_TRUE(printed == QByteArray(big).replace("\n", "\r\n"));
    EXPECT_GE(shell.chunks - chunksBefore, 4);
    // The shell ends right after printing. The output is checked without another wait once onExit
    // has run, so the last bytes must have been delivered before that callback.
    shell.pty.write("printf 'last words\\n'; exit\r");
    ASSERT_TRUE(waitUntil([&] { return shell.exits == 1; }, 20000));
    EXPECT_TRUE(shell.output.contains("last words\r\n"));
    EXPECT_FALSE(shell.pty.isRunning());
    EXPECT_EQ(shell.pty.masterFD, -1);
    EXPECT_EQ(shell.exits, 1);
}

TEST(PTYProcess, AFloodWaitsInTheKernelNotInOurMemory)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    test::TempTree tree;
    {
        // The inner block closes the file, which flushes it before the shell reads it.
        QFile file(tree(QStringLiteral("flood")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(1024 * 1024, 'x');
        for (int i = 0; i < 50; ++i)
            file.write(block);
    }
    PTYProcess pty;
    qint64 received = 0;
    bool done = false;
    QByteArray tail;
    pty.onData = [&](const QByteArray &bytes) {
        received += bytes.size();
        // Only the last 64 bytes are kept. Storing the flood here would raise the very memory
        // figure that is being measured.
        tail = (tail + bytes).right(64);
    };
    pty.onExit = [&] { done = true; };
    ASSERT_TRUE(pty.spawn(80, 24, tree.path(), home.environment()));
    // Raw mode stops the terminal from altering the bytes. The split quotes keep the joined word
    // out of the echoed command line, so FLOODDONE can only come from printf itself.
    pty.write("stty raw -echo; cat flood; printf 'FLOOD''DONE'; exit\r");
    // A GUI thread that is busy: it does not take output for a while, yet reading must stop.
    const auto residentKiB = [] {
        // Reads this process's resident size: from "VmRSS:  12345 kB" the six characters of the
        // label are skipped and the first word gives 12345.
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        const QByteArray text = status.readAll();
        const qsizetype at = text.indexOf("VmRSS:");
        return text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong();
    };
    const qint64 before = residentKiB();
    ::usleep(1500 * 1000); // the busy GUI thread itself, not a wait for the condition
    const qint64 whileBusy = residentKiB();
    // The flood is 50 MiB, or 51200 KiB. Reading it all ahead would go far past the 16384 KiB
    // allowed here.
    EXPECT_LT(whileBusy - before, 16 * 1024) << "KiB grown while nothing was consumed";
    qint64 peak = whileBusy;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Sampled at each poll, so a passing rise while the output drains is caught as well as
            // the final size.
            peak = std::max(peak, residentKiB());
            return done;
        },
        120000));
    EXPECT_LT(peak - before, 16 * 1024);
    // A lower bound, since the prompt and the echoed command are counted too.
    EXPECT_GE(received, 50 * 1024 * 1024);
    EXPECT_TRUE(tail.contains("FLOODDONE"));
}

TEST(PTYProcess, OutputIsFedForAboutEightMillisecondsATurnThenOtherEventsRun)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    test::TempTree tree;
    PTYProcess pty;
    // Each chunk costs the owner 3 ms, as a slow emulator would; a turn that keeps feeding
    // past its budget would take every queued chunk (up to 1 MiB of them) at once.
    constexpr auto kCostPerChunk = std::chrono::milliseconds(3);
    QObject context;
    int turn = 0;
    bool markerPosted = false;
    std::map<int, int> chunksInTurn;
    qint64 received = 0;
    bool done = false;
    pty.onData = [&](const QByteArray &bytes) {
        // A marker posted now runs after this turn ends and before the next one starts.
        if (!markerPosted) {
            // One marker per turn: the flag stays set until the queued call has run, so all chunks
            // fed before that share one turn number.
            markerPosted = true;
            QMetaObject::invokeMethod(
                &context,
                [&] {
                    ++turn;
                    markerPosted = false;
                },
                Qt::QueuedConnection);
        }
        ++chunksInTurn[turn];
        received += bytes.count('x');
        // Spins rather than returning to the event loop, so the cost falls inside the feeding turn
        // and counts against its budget.
        const auto until = std::chrono::steady_clock::now() + kCostPerChunk;
        while (std::chrono::steady_clock::now() < until) {
        }
    };
    pty.onExit = [&] { done = true; };
    ASSERT_TRUE(pty.spawn(80, 24, tree.path(), home.environment()));
    pty.write("stty raw -echo; head -c 1048576 /dev/zero | tr '\\0' x; exit\r");
    ASSERT_TRUE(waitUntil([&] { return done; }, 120000));
    EXPECT_GE(received, 1048576);
    int most = 0;
    for (const auto &[at, count] : chunksInTurn)
        most = std::max(most, count);
    // Chunks start at 0, 3 and 6 ms; the fourth would start past 8 ms.
    EXPECT_LE(most, 3) << "chunks fed in one turn";
    // Chunks that arrived together are fed together rather than one a turn.
    EXPECT_GE(most, 2);
    // Turns that fed nothing have no entry in the map, so this counts turns that really delivered
    // output.
    EXPECT_GE(chunksInTurn.size(), 10u);
}

TEST(PTYProcess, ALargeWriteArrivesWhole)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    test::TempTree tree;
    QByteArray data(1024 * 1024, Qt::Uninitialized);
    // Gives printable characters from space (32) to 'y' (121): index 0 is a space, index 1 is 32 +
    // 7919 % 90 = 121. No control byte occurs in the data.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(' ' + (i * 7919) % 90);
    Shell shell;
    ASSERT_TRUE(shell.pty.spawn(80, 24, tree.path(), home.environment()));
    // READY is printed after stty has taken effect. Data written before that would meet line
    // editing and echo, which limit and alter long input. GOTIT follows head, so the file is
    // complete by then.
    shell.pty.write("stty raw -echo; printf 'RE''ADY'; head -c 1048576 > f; stty sane; printf 'GOT''IT\\n'\r");
    ASSERT_TRUE(waitUntil([&] { return shell.output.contains("READY"); }, 20000));
    shell.pty.write(data);
    ASSERT_TRUE(waitUntil([&] { return shell.output.contains("GOTIT"); }, 60000));
    QFile file(tree(QStringLiteral("f")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == data);
}

TEST(PTYProcess, TerminateHangsUpShellAndForegroundJobAndReapsThem)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    Shell shell;
    ASSERT_TRUE(shell.pty.spawn(80, 24, QString(), home.environment()));
    ASSERT_FALSE(shell.run("true").isNull());
    // Written directly instead of through run, whose end marker would not appear until the sleep
    // was over.
    shell.pty.write("sleep 100\r");
    const pid_t shellPid = shell.pty.childPID;
    pid_t sleeper = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            // arg() fills both %1 places with the same pid, which names the main thread's list of
            // children.
            QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(shellPid));
            if (!children.open(QIODevice::ReadOnly))
                return false;
            const QList<QByteArray> words = children.readAll().simplified().split(' ');
            for (const QByteArray &word : words) {
                // An empty list still splits into one empty word, which converts to 0 and is
                // dropped by the pid > 0 test below.
                const pid_t pid = word.toInt();
                QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
                // The sleep itself, past the exec: the shell's forked copy still has the shell's
                // own signal handlers.
                if (pid > 0 && ::tcgetpgrp(shell.pty.masterFD) == pid && comm.open(QIODevice::ReadOnly)
                    && comm.readAll().trimmed() == "sleep") {
                    sleeper = pid;
                    return true;
                }
            }
            return false;
        },
        20000));
    shell.pty.terminate();
    // Calling terminate again must do no harm.
    shell.pty.terminate();
    EXPECT_EQ(shell.pty.masterFD, -1);
    EXPECT_TRUE(waitUntil([&] { return processGone(shellPid); }, 20000)) << procState(shellPid).constData();
    // The sleep is not our child: once dead it waits for whoever adopted it.
    EXPECT_TRUE(waitUntil([&] { return processGone(sleeper) || procState(sleeper) == "Z"; }, 20000));
    // onExit tells of a shell that ended by itself; a shell ended through terminate does not
    // trigger it.
    EXPECT_EQ(shell.exits, 0);
}

TEST(PTYProcess, AShellIgnoringHangupIsKilledAfterItsGrace)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    Shell shell;
    ASSERT_TRUE(shell.pty.spawn(80, 24, QString(), home.environment()));
    // A shell that ignores the hangup and never reads its terminal again.
    shell.pty.write("trap '' HUP; exec sleep 100\r");
    // exec keeps the pid, and an ignored signal stays ignored across it. This pid therefore
    // becomes a sleep that a hangup cannot end, and waiting for that name proves the trap was set
    // first.
    const pid_t pid = shell.pty.childPID;
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep";
        },
        20000));
    QElapsedTimer clock;
    clock.start();
    shell.pty.terminate();
    ASSERT_TRUE(waitUntil([&] { return processGone(pid); }, 30000));
    // A lower bound on the grace: a process gone sooner was not given its time to leave.
    EXPECT_GE(clock.elapsed(), 4500);
    EXPECT_EQ(shell.exits, 0);
}

TEST(PTYProcess, AnotherTerminalsShellHoldsNoneOfTheFirstsMaster)
{
    test::LoginShellOverride login(QStringLiteral("/bin/bash"));
    test::ShellHome home;
    Shell first;
    Shell second;
    ASSERT_TRUE(first.pty.spawn(80, 24, QString(), home.environment()));
    ASSERT_TRUE(second.pty.spawn(80, 24, QString(), home.environment()));
    // The second shell's descriptors, as it sees them: only its own terminal.
    const QByteArray links = second.run("for f in /proc/$$/fd/*; do readlink $f; done | sort -u | tr '\\n' ' '");
    EXPECT_FALSE(links.contains("ptmx")) << links.constData();
    const pid_t firstPid = first.pty.childPID;
    first.pty.terminate();
    // The kernel hangs a terminal up when the last copy of its master closes, so a copy held by
    // the second shell could keep the first one alive.
    EXPECT_TRUE(waitUntil([&] { return processGone(firstPid); }, 20000));
}

TEST(ChildReaper, ReapsAnAdoptedChildThatEnds)
{
    PTYProcess pty;
    test::LoginShellOverride login(QStringLiteral("/bin/sh"));
    test::ShellHome home;
    ASSERT_TRUE(pty.spawn(80, 24, QString(), home.environment()));
    const pid_t pid = pty.childPID;
    pty.terminate();
    EXPECT_TRUE(waitUntil([&] { return processGone(pid); }, 20000));
    // The process vanishing is not enough: the shared reaper must also have dropped its record of
    // it.
    EXPECT_TRUE(waitUntil([] { return platform::ChildReaper::shared().pendingCount() == 0; }, 20000));
}

} // namespace
} // namespace wf
