// Opening a terminal in a folder against real desktop entries whose programs record what they
// were started with, the fallback terminal found on PATH, and a real xterm on a private X
// server; and how desktop entries' Exec= lines become a command.

#include "operations/FileOperations.h"

#include "platform/Beep.h"
#include "platform/CloudProbe.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "terminal/DevApps.h"

#include "support/RecordingApps.h"
#include "support/TaskSupport.h"
#include "support/XDisplay.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

namespace wf::test {
namespace {

// Runs each row as its own entry: the row's exec and icon go into a copy of one base entry, and
// expandExec() must give exactly the expected list of words. A refused line gives no value at all,
// which is a different answer from an empty list.
TEST(DevAppsExecTest, ExecLinesBecomeTheCommandTheEntryMeans)
{
    // The exec field stays empty here because each row fills it in. The name and the entry's path
    // matter for the %c and %k row, which turns "--title=%c %k" into "--title=My Tool" and
    // "/apps/tool.desktop".
    const DevApps::App base{QStringLiteral("tool.desktop"), QStringLiteral("My Tool"), QStringLiteral("/apps/tool.desktop"),
                            QString(), QStringLiteral("tool-icon")};
    // Two items are needed to tell the single codes from the list codes: "tool %f" ends in one
    // path, "tool %F --end" in both paths followed by "--end". The blank in the first path shows
    // that a path stays one word without quotes.
    const QList<QUrl> items = {QUrl::fromLocalFile(QStringLiteral("/home/me/a b.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/-rf"))};
    // The icon has a default, so rows leave it out unless they test its absence. The row with an
    // empty icon expects %i to vanish together with its "--icon" word, leaving just "tool".
    const struct {
        const char *name;
        const char *exec;
        QList<QUrl> urls;
        std::optional<QStringList> expected;
        const char *icon = "tool-icon";
    } cases[] = {
        {"no codes", "tool --new-window", items, QStringList{"tool", "--new-window"}},
        {"blanks between words", "  tool \t  -x  ", {}, QStringList{"tool", "-x"}},
        {"a quoted program and argument", R"("/opt/My Tool/bin/tool" "two words" %f)", items,
         QStringList{"/opt/My Tool/bin/tool", "two words", "/home/me/a b.txt"}},
        {"escapes inside quotes", R"(tool "say \"hi\"" "\$HOME" "back\\slash" "\`tick\`")", {},
         QStringList{"tool", "say \"hi\"", "$HOME", "back\\slash", "`tick`"}},
        {"%% is a percent sign", "tool 100%% --ratio=%%f", {}, QStringList{"tool", "100%", "--ratio=%f"}},
        {"%f is the first path", "tool %f", items, QStringList{"tool", "/home/me/a b.txt"}},
        {"%u is the first item, a local one as its path", "tool --open=%u", items, QStringList{"tool", "--open=/home/me/a b.txt"}},
        {"%F is every path as its own word", "tool %F --end", items, QStringList{"tool", "/home/me/a b.txt", "/tmp/-rf", "--end"}},
        {"%U likewise", "tool %U", items, QStringList{"tool", "/home/me/a b.txt", "/tmp/-rf"}},
        {"a server item under %u stays a URL", "tool %u", {QUrl(QStringLiteral("sftp://host/a%20b"))},
         QStringList{"tool", "sftp://host/a%20b"}},
        {"%f with nothing to give leaves no word", "tool %f -x", {}, QStringList{"tool", "-x"}},
        {"%i gives the icon option", "tool %i %f", items, QStringList{"tool", "--icon", "tool-icon", "/home/me/a b.txt"}},
        {"%i without an icon gives nothing", "tool %i", {}, QStringList{"tool"}, ""},
        {"%c is the name, %k the entry", "tool --title=%c %k", {}, QStringList{"tool", "--title=My Tool", "/apps/tool.desktop"}},
        {"deprecated codes are dropped", "tool %d %D %n %N %v %m -x", {}, QStringList{"tool", "-x"}},
        {"an open quote is refused", R"(tool "unclosed)", {}, std::nullopt},
        {"an empty line is refused", "   ", {}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DevApps::App app = base;
        app.exec = QString::fromUtf8(c.exec);
        app.icon = QString::fromUtf8(c.icon);
        EXPECT_EQ(DevApps::expandExec(app, c.urls), c.expected);
    }
}

/// Terminals that record their runs, as the shared fixture makes them.
class OpenInTerminalTest : public RecordingApps
{
};

// Walks the choice of terminal: the preferred entry if it is installed, else the first installed
// one of a fixed list, else x-terminal-emulator on PATH, else a beep. Each case checks the process
// id, the number of beeps and what the started program recorded.
TEST_F(OpenInTerminalTest, TheChosenTerminalStartsInTheFolder)
{
    const QString folder = tree.dir(QStringLiteral("work/project"));
    const QString file = tree.file(QStringLiteral("work/project/notes.txt"), "n");
    // A leading dash, blanks, a dollar sign and quotes: the name comes back unchanged only if no
    // shell splits or expands it on the way to the terminal.
    const QString odd = tree.dir(QStringLiteral("work/-rf $HOME \"x\""));
    // Lies below the folder that the fake cloud drive is given in the loop, so it counts as a
    // cloud location while that drive is the shared probe.
    const QString cloud = tree.dir(QStringLiteral("cloud/Documents"));
    struct Case {
        const char *name;
        QStringList installed;
        QString preferred;
        // Whether x-terminal-emulator can be found on PATH in this case.
        bool fallback = false;
        QString open;
        bool cloudDrive = false;
        // expected: the program that ran (none: a beep) and what it recorded
        QString ran;
        // The first line is the folder the program ran in, the following ones its arguments. The
        // fallback is started without arguments, so its record is the folder alone.
        QStringList recordedLines;
    };
    // The order of the installed ids does not decide. With kitty named before Konsole and GNOME
    // Terminal preferred but missing, Konsole is started, and kitty in turn comes before foot even
    // when foot is named first. The cloud case has both kitty and the fallback at hand, so its
    // beep can come only from the location.
    const Case cases[] = {
        {"preferred and installed", {"kitty.desktop", "Alacritty.desktop"}, "Alacritty.desktop", false, folder, false,
         "Alacritty.desktop", {folder, "--working-directory", folder}},
        {"preferred but missing: the first installed of the list", {"kitty.desktop", "org.kde.konsole.desktop"},
         "org.gnome.Terminal.desktop", false, folder, false, "org.kde.konsole.desktop", {folder, "--workdir", folder}},
        {"only kitty and foot", {"foot.desktop", "kitty.desktop"}, "", false, folder, false, "kitty.desktop",
         {folder, "--directory", folder}},
        {"the desktop's own terminal first", {"org.wezfurlong.wezterm.desktop", "org.gnome.Terminal.desktop"}, "", false, folder,
         false, "org.gnome.Terminal.desktop", {folder, "--working-directory=" + folder}},
        {"wezterm's words", {"org.wezfurlong.wezterm.desktop"}, "", false, folder, false, "org.wezfurlong.wezterm.desktop",
         {folder, "start", "--cwd", folder}},
        {"foot under its newer id", {"org.codeberg.dnkl.foot.desktop"}, "", false, folder, false, "org.codeberg.dnkl.foot.desktop",
         {folder, "--working-directory=" + folder}},
        {"none: the system's fallback on PATH", {}, "", true, folder, false, "x-terminal-emulator", {folder}},
        {"a file: its parent folder", {"kitty.desktop"}, "", false, file, false, "kitty.desktop", {folder, "--directory", folder}},
        {"a folder name a shell would take apart", {"kitty.desktop"}, "", false, odd, false, "kitty.desktop",
         {odd, "--directory", odd}},
        {"a cloud location only beeps", {"kitty.desktop"}, "", true, cloud, true, QString(), {}},
        {"none and no fallback: a beep", {}, "", false, folder, false, QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each begins with a reset and then sets its own entries,
        // preference, PATH and cloud probe. Something left from an earlier case could otherwise be
        // the terminal that gets chosen.
        reset();
        for (const QString &id : c.installed)
            install(id);
        // The list of applications is shared and kept between calls, so it has to be read again
        // after the entries are installed and before the terminal is opened.
        platform::MimeApplications::shared().reload();
        // No preference is tested as a missing key, not as a stored empty string.
        if (c.preferred.isEmpty())
            defaults.remove(QStringLiteral("Wrenfold.settings.terminalApp"));
        else
            defaults.setString(QStringLiteral("Wrenfold.settings.terminalApp"), c.preferred);
        env.set("PATH", c.fallback ? bin : emptyPath);
        if (c.fallback)
            recorder(QStringLiteral("x-terminal-emulator"));
        else
            QFile::remove(bin + QStringLiteral("/x-terminal-emulator"));
        // The drive lives for one pass of the loop while the shared probe only points at it. The
        // probe is therefore taken back right after the open, ahead of the branch that leaves the
        // pass early.
        FakeCloudDrive drive(tree.path() + QStringLiteral("/cloud"));
        platform::CloudProbe::setShared(c.cloudDrive ? &drive : nullptr);
        // The beep count keeps growing over the whole run, so only its difference across the open
        // says anything.
        const int beeps = platform::beepCount();

        // Holds the process id of the started terminal, or nothing when the request ended in a
        // beep.
        const std::optional<qint64> pid = finish(FileOperations::openTerminal(QUrl::fromLocalFile(c.open)));

        platform::CloudProbe::setShared(nullptr);
        if (c.ran.isEmpty()) {
            EXPECT_FALSE(pid);
            EXPECT_EQ(platform::beepCount(), beeps + 1);
            EXPECT_TRUE(everythingRecorded().isEmpty()) << "nothing started";
            continue;
        }
        EXPECT_TRUE(pid);
        EXPECT_EQ(platform::beepCount(), beeps);
        EXPECT_EQ(recorded(c.ran), c.recordedLines);
        // A second terminal started by the same request would add its own name to this list, even
        // if the chosen one had recorded the right lines.
        EXPECT_EQ(everythingRecorded(), QStringList{c.ran}) << "one terminal, and only the one chosen";
    }
}

// Starts the real program instead of a recorder, so the folder is read from the running process
// itself. No desktop entry is installed here, which leaves the fallback on PATH as the choice.
TEST_F(OpenInTerminalTest, ARealXtermStartsInTheFolder)
{
    // The check for xterm and the start of the private display need the system's programs, so PATH
    // is wide here and narrowed only once the display is up.
    env.set("PATH", qEnvironmentVariable("WF_TEST_SYSTEM_PATH", QStringLiteral("/usr/local/bin:/usr/bin:/bin")));
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xterm")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    XDisplay display;
    display.start(env);
    // A fatal failure inside start() returns from that function only. Without this check the test
    // would go on without a display.
    if (HasFatalFailure())
        return;
    // From here on xterm is the one terminal to be found, whatever else the machine has installed.
    env.set("PATH", xtermOnlyPath());
    const QString folder = tree.dir(QStringLiteral("a folder with blanks"));

    QList<std::pair<QStringList, qint64>> started;
    DevApps::setStartObserverForTesting([&](const QStringList &command, const QString &, qint64 id) { started.append({command, id}); });
    const std::optional<qint64> pid = finish(FileOperations::openTerminal(QUrl::fromLocalFile(folder)));
    // The observer holds a reference to the local list. It is removed before the first ASSERT,
    // because a failing one returns at once and would leave the observer pointing at a list that
    // is gone.
    DevApps::setStartObserverForTesting({});

    ASSERT_TRUE(pid);
    ASSERT_EQ(started.size(), 1);
    // The command is the program's path and nothing more, so xterm can learn the folder only from
    // its working directory, which is checked next.
    EXPECT_EQ(started.front().first, QStringList{tree.path() + QStringLiteral("/xterm-only/xterm")}) << "the fallback, with no arguments";
    EXPECT_EQ(started.front().second, *pid);
    // On Linux this link names the working directory of a live process: for the id 4321 it is
    // /proc/4321/cwd.
    const QString cwd = QStringLiteral("/proc/%1/cwd").arg(*pid);
    EXPECT_EQ(QFileInfo(cwd).symLinkTarget(), folder);
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(cwd); }, 2000)) << "the terminal stays up on the display";
    ::kill(pid_t(*pid), SIGTERM);
}

} // namespace
} // namespace wf::test
