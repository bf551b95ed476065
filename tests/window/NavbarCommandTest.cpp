// The address bar's keyword commands: which typed texts are commands, and what each command
// starts, against real desktop entries whose programs record their runs, a real fallback on a
// PATH of the test's own, and a file manager on a private bus.
#include "window/NavbarCommand.h"

#include "terminal/TerminalApp.h"
#include "window/FileManagerReveal.h"

#include "support/FakeFileManager.h"
#include "support/PrivateBus.h"
#include "support/RecordingApps.h"
#include "support/TaskSupport.h"

#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <iostream>

namespace wf::test {
namespace {

// Settings key the terminal cases write. A case with an empty setting removes the key instead, so
// "not set" is tested rather than an empty value.
const QString kTerminalSetting = QStringLiteral("Wrenfold.settings.terminalApp");

// Runs commands from the real table and judges them by two outside signs: which programs recorded
// a run, and how far the beep count moved. Tests that need D-Bus reach it through connections
// named "app" and "file-manager", which are dropped after each test.
class NavbarCommandTest : public RecordingApps
{
protected:
    void TearDown() override
    {
        // The override is replaced before the named connections are dropped, so it does not
        // outlast the bus it was made for. A QDBusConnection built from an empty name is not
        // connected to anything.
        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        // Disconnecting a name that was not opened does nothing in Qt, so tests without a bus can
        // pass through here too.
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
        RecordingApps::TearDown();
    }

    /// A private bus, its daemon found on the system's PATH rather than the test's own.
    std::unique_ptr<PrivateBus> startBus()
    {
        // PATH is widened only while PrivateBus is constructed, as its daemon has to be found
        // there. WF_TEST_SYSTEM_PATH replaces the built-in list where the daemon lives elsewhere.
        env.set("PATH", qEnvironmentVariable("WF_TEST_SYSTEM_PATH", QStringLiteral("/usr/local/bin:/usr/bin:/bin")));
        auto bus = std::make_unique<PrivateBus>();
        // This sets emptyPath, not the value PATH had before the call. A test that wants another
        // PATH has to set it after starting the bus.
        env.set("PATH", emptyPath);
        return bus;
    }
    // Reduces a match to its keyword, so it can be compared with a plain string; nullopt means the
    // text is no command.
    static std::optional<QString> matched(const QString &text)
    {
        const std::optional<NavbarCommand> command = NavbarCommand::match(text);
        return command ? std::optional(command->keyword) : std::nullopt;
    }
    // Looks the keyword up in the whole table without asking match(), so a command can be run even
    // when typing it would no longer match. The result is a reference into all(), whose elements
    // must therefore outlive this call.
    static const NavbarCommand &command(const QString &keyword)
    {
        for (const NavbarCommand &each : NavbarCommand::all()) {
            if (each.keyword == keyword)
                return each;
        }
        // Records a failure without ending the test, then returns the first command so the caller
        // still has a valid reference. That command is the one the caller goes on to use, and the
        // table must not be empty.
        ADD_FAILURE() << "no command " << keyword.toStdString();
        return NavbarCommand::all().front();
    }
    /// Runs the command as Return would, then waits for it to start something or beep.
    void run(const QString &keyword, const QString &folder) { run(keyword, QUrl::fromLocalFile(folder)); }
    void run(const QString &keyword, const QUrl &folder)
    {
        // Taken before the run, so a beep made inside run() itself already counts as the change
        // being waited for.
        const int beeps = platform::beepCount();
        command(keyword).run(folder);
        // The outcome of the wait is dropped: when neither sign appears within the limit, the
        // caller's own expectations fail.
        waitUntil([&] { return platform::beepCount() > beeps || !everythingRecorded().isEmpty(); }, 10000);
    }
};

TEST_F(NavbarCommandTest, TheTableInItsOrder)
{
    QStringList keywords;
    for (const NavbarCommand &command : NavbarCommand::all()) {
        keywords << command.keyword;
        // Each tip has to quote its own keyword in curly quotes followed by a space. For "git" the
        // required start is: Tip: type “git” and a space.
        EXPECT_TRUE(command.tip.startsWith(QStringLiteral("Tip: type “%1” ").arg(command.keyword))) << command.tip.toStdString();
    }
    // Compares order and number as well as the words, so adding, removing or moving a command
    // means changing this list.
    EXPECT_EQ(keywords, (QStringList{"claude", "terminal", "git", "files", "code", "cursor"}));
    EXPECT_EQ(command(QStringLiteral("files")).tip, QStringLiteral("Tip: type “files” to show this folder in the file manager"));
    EXPECT_EQ(command(QStringLiteral("git")).tip, QStringLiteral("Tip: type “git” to open a terminal here running git status"));
}

TEST_F(NavbarCommandTest, MatchingTakesExactlyAnAvailableKeyword)
{
    // One bus serves all the cases. Without a daemon its address is empty, which the loop checks
    // for.
    const std::unique_ptr<PrivateBus> started = startBus();
    const PrivateBus &bus = *started;
    // One typed text, the desktop entries present while it is matched, and whether the test's own
    // connection holds the file manager's name. An expected nullopt means the text is not taken as
    // a command.
    struct Case {
        const char *name;
        QString text;
        QStringList installed;
        bool ownsFileManager = false;
        std::optional<QString> expected;
    };
    // Case and outer white space are ignored, but the rest must be the whole keyword: " git\n"
    // gives "git", while "git status" and "gi" give nothing. The result has the table's spelling,
    // so "TERMINAL" gives "terminal". The editors also need an entry of their own, which is why
    // "cursor" is tried with only code.desktop installed.
    const Case cases[] = {
        {"any case", "Git", {}, false, "git"},
        {"white space and a newline around it", " git\n", {}, false, "git"},
        {"a longer text", "git status", {}, false, std::nullopt},
        {"a word the keyword begins", "gitlab", {}, false, std::nullopt},
        {"a prefix", "gi", {}, false, std::nullopt},
        {"a path", "/git", {}, false, std::nullopt},
        {"a home path", "~git", {}, false, std::nullopt},
        {"nothing", "  \n", {}, false, std::nullopt},
        {"terminal", "TERMINAL", {}, false, "terminal"},
        {"code without the editor", "code", {}, false, std::nullopt},
        {"code with its entry", "code", {"code.desktop"}, false, "code"},
        {"code under the other id", "code", {"com.visualstudio.code.desktop"}, false, "code"},
        {"cursor without the editor", "cursor", {"code.desktop"}, false, std::nullopt},
        {"cursor with its entry", "Cursor ", {"cursor.desktop"}, false, "cursor"},
        {"files while another program may hold the name", "files", {}, false, "files"},
        {"files while Wrenfold holds the name itself", "files", {}, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the entries of the case before, which could otherwise make an editor's keyword
        // match.
        reset();
        for (const QString &id : c.installed)
            install(id);
        // Starts out unconnected and stays so when there is no daemon.
        QDBusConnection own{QString()};
        if (!bus.address().isEmpty()) {
            own = bus.connect(QStringLiteral("app"));
            FileManagerReveal::setConnectionForTesting(own);
        } else if (c.ownsFileManager) {
            // Only the case that must own the name needs a bus; the others still run without one.
            // Leaving the loop body here skips the cleanup below, but neither the override nor the
            // connection was made.
            std::cout << "no dbus-daemon: skipped " << c.name << '\n';
            continue;
        }
        if (c.ownsFileManager) {
            // The name is claimed on the same connection that FileManagerReveal was given, which
            // is what makes Wrenfold itself the owner.
            ASSERT_TRUE(own.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
        }

        EXPECT_EQ(matched(c.text), c.expected);

        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        // Qt closes a connection once the last object referring to it is gone, so the bus sees it
        // end when "own" leaves scope. The next case then opens "app" afresh and does not inherit
        // a claimed name.
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }
}

TEST_F(NavbarCommandTest, TerminalCommandsRunInTheFolderThroughTheShell)
{
    const QString folder = tree.dir(QStringLiteral("work/project"));
    // A leading dash, spaces, a dollar sign and quotes: the name must arrive unchanged as a single
    // argument.
    const QString odd = tree.dir(QStringLiteral("work/-rf $HOME \"x\""));
    // Set as SHELL below and expected back as the program the terminal is told to run.
    const QString shell = QStringLiteral("/opt/test/shell");
    // The text after -c is one argument with $SHELL still unexpanded; the inner shell expands it.
    // The exec then puts an interactive shell in place of the finished command, so the terminal
    // stays open.
    const QStringList git = {shell, "-c", "git status; exec \"$SHELL\""};
    const QStringList claude = {shell, "-c", "claude; exec \"$SHELL\""};
    struct Case {
        const char *name;
        QString keyword;
        QStringList installed;
        QString setting;
        bool fallback = false;
        QString folder;
        // expected: the program that ran and what it recorded (its folder, then its arguments)
        QString ran;
        QStringList recordedLines;
    };
    // The rows differ in how each terminal takes its folder and what separates its options from
    // the program. For kitty and "git" the record is: folder, --directory, folder,
    // /opt/test/shell, -c, and the command text. With kitty and konsole both installed and the
    // setting "terminal", konsole runs, so the preference order decides and not the order of
    // installing.
    const Case cases[] = {
        {"gnome-terminal takes the program after --", "git", {"org.gnome.Terminal.desktop"}, "", false, folder,
         "org.gnome.Terminal.desktop", QStringList{folder, "--working-directory=" + folder, "--"} + git},
        {"konsole after -e", "claude", {"org.kde.konsole.desktop"}, "", false, folder, "org.kde.konsole.desktop",
         QStringList{folder, "--workdir", folder, "-e"} + claude},
        {"xfce4-terminal after -x", "git", {"xfce4-terminal.desktop"}, "", false, folder, "xfce4-terminal.desktop",
         QStringList{folder, "--working-directory=" + folder, "-x"} + git},
        {"ghostty after -e", "git", {"com.mitchellh.ghostty.desktop"}, "", false, folder, "com.mitchellh.ghostty.desktop",
         QStringList{folder, "--working-directory=" + folder, "-e"} + git},
        {"wezterm after start --cwd and --", "git", {"org.wezfurlong.wezterm.desktop"}, "", false, folder,
         "org.wezfurlong.wezterm.desktop", QStringList{folder, "start", "--cwd", folder, "--"} + git},
        {"kitty: the program follows", "git", {"kitty.desktop"}, "", false, folder, "kitty.desktop",
         QStringList{folder, "--directory", folder} + git},
        {"Alacritty after -e", "git", {"Alacritty.desktop"}, "", false, folder, "Alacritty.desktop",
         QStringList{folder, "--working-directory", folder, "-e"} + git},
        {"foot: the program follows", "git", {"foot.desktop"}, "", false, folder, "foot.desktop",
         QStringList{folder, "--working-directory=" + folder} + git},
        {"foot under its newer id", "claude", {"org.codeberg.dnkl.foot.desktop"}, "", false, folder,
         "org.codeberg.dnkl.foot.desktop", QStringList{folder, "--working-directory=" + folder} + claude},
        {"terminal runs nothing", "terminal", {"org.gnome.Terminal.desktop"}, "", false, folder, "org.gnome.Terminal.desktop",
         {folder, "--working-directory=" + folder}},
        {"terminal in kitty", "terminal", {"kitty.desktop"}, "", false, folder, "kitty.desktop", {folder, "--directory", folder}},
        {"the setting's terminal", "git", {"kitty.desktop", "Alacritty.desktop"}, "Alacritty.desktop", false, folder,
         "Alacritty.desktop", QStringList{folder, "--working-directory", folder, "-e"} + git},
        {"the setting's word \"terminal\": the first installed", "git", {"kitty.desktop", "org.kde.konsole.desktop"}, "terminal",
         false, folder, "org.kde.konsole.desktop", QStringList{folder, "--workdir", folder, "-e"} + git},
        {"a setting not installed: the first installed", "git", {"kitty.desktop"}, "org.gnome.Terminal.desktop", false, folder,
         "kitty.desktop", QStringList{folder, "--directory", folder} + git},
        {"no terminal entry: the system's choice on PATH", "git", {}, "", true, folder, "x-terminal-emulator",
         QStringList{folder, "-e"} + git},
        {"no terminal entry, terminal: no arguments", "terminal", {}, "", true, folder, "x-terminal-emulator", {folder}},
        {"a folder name a shell would take apart", "git", {"kitty.desktop"}, "", false, odd, "kitty.desktop",
         QStringList{odd, "--directory", odd} + git},
    };
    env.set("SHELL", shell);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        for (const QString &id : c.installed)
            install(id);
        if (c.setting.isEmpty())
            defaults.remove(kTerminalSetting);
        else
            defaults.setString(kTerminalSetting, c.setting);
        if (c.fallback)
            recorder(QStringLiteral("x-terminal-emulator"));
        // Set on every pass, because the case before may have left the other value. Only fallback
        // cases see bin.
        env.set("PATH", c.fallback ? bin : emptyPath);
        // Compared before and after, so beeps from earlier cases do not matter.
        const int beeps = platform::beepCount();

        run(c.keyword, c.folder);

        EXPECT_EQ(recorded(c.ran), c.recordedLines);
        EXPECT_EQ(everythingRecorded(), QStringList{c.ran}) << "one terminal, and only the one chosen";
        EXPECT_EQ(platform::beepCount(), beeps);
    }
}

TEST_F(NavbarCommandTest, TheOtherSettingDoesNotChooseThisTerminal)
{
    // The older terminal setting is read no more: the default terminal's first installed one opens.
    const QString folder = tree.dir(QStringLiteral("work"));
    install(QStringLiteral("org.kde.konsole.desktop"));
    install(QStringLiteral("kitty.desktop"));
    // Names a terminal that is installed, so if this key were still read, kitty would show up in
    // the record instead of konsole.
    defaults.setString(QStringLiteral("Wrenfold.settings.devtools.preferredTerminal"), QStringLiteral("kitty.desktop"));
    env.set("SHELL", QStringLiteral("/bin/sh"));

    // Calls TerminalApp directly rather than through the command, because the process id it yields
    // is checked too.
    const std::optional<qint64> pid = finish(TerminalApp::openFolder(QUrl::fromLocalFile(folder), QStringLiteral("git status")));

    EXPECT_TRUE(pid);
    EXPECT_EQ(recorded(QStringLiteral("org.kde.konsole.desktop")),
              (QStringList{folder, "--workdir", folder, "-e", "/bin/sh", "-c", "git status; exec \"$SHELL\""}));
    EXPECT_EQ(everythingRecorded(), QStringList{QStringLiteral("org.kde.konsole.desktop")});
}

TEST_F(NavbarCommandTest, WithoutSHELLTheCommandRunsInBinSh)
{
    // SHELL is still whatever the environment holds here, so the first element is left out and
    // only the arguments after it are compared.
    EXPECT_EQ(TerminalApp::shellRunning(QStringLiteral("claude")).mid(1), (QStringList{"-c", "claude; exec \"$SHELL\""}));
    env.unset("SHELL");
    EXPECT_EQ(TerminalApp::shellRunning(QStringLiteral("claude")).front(), QStringLiteral("/bin/sh"));
}

TEST_F(NavbarCommandTest, TerminalCommandsRefuseWhatIsNoLocalFolder)
{
    const QString file = tree.file(QStringLiteral("work/notes.txt"), "n");
    // This folder really exists, so its refusal comes from the cloud probe and not from a missing
    // path.
    const QString cloud = tree.dir(QStringLiteral("cloud/Documents"));
    const QString linked = tree.dir(QStringLiteral("work/real"));
    QFile::link(linked, tree.path() + QStringLiteral("/work/link"));
    FakeCloudDrive drive(tree.path() + QStringLiteral("/cloud"));
    // By default a terminal is installed and nothing may start, so a refusal rests on the
    // location. The row without a terminal uses a good folder instead, so there the missing
    // terminal is the reason.
    const struct {
        const char *name;
        QUrl folder;
        bool terminalInstalled = true;
        bool fallback = false;
        bool starts = false;
    } cases[] = {
        {"a missing folder", QUrl::fromLocalFile(tree.path() + QStringLiteral("/work/gone"))},
        {"a file", QUrl::fromLocalFile(file)},
        {"a cloud location", QUrl::fromLocalFile(cloud)},
        {"an app page", QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents"))},
        {"a server", QUrl(QStringLiteral("sftp://host/home/me"))},
        {"no terminal and no fallback", QUrl::fromLocalFile(linked), false, false},
        {"a link to a folder is that folder", QUrl::fromLocalFile(tree.path() + QStringLiteral("/work/link")), true, false, true},
    };
    env.set("SHELL", QStringLiteral("/bin/sh"));
    // The probe is a local object shared by pointer, so it must be taken back before the test
    // returns. The loop uses EXPECT checks, which carry on after a failure and reach that reset.
    platform::CloudProbe::setShared(&drive);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.terminalInstalled)
            install(QStringLiteral("kitty.desktop"));
        // Starting from zero lets the count be compared exactly: one beep for a refusal, none for
        // a start.
        platform::resetBeepCount();

        const std::optional<qint64> pid = finish(TerminalApp::openFolder(c.folder, QStringLiteral("git status")));

        EXPECT_EQ(pid.has_value(), c.starts);
        EXPECT_EQ(platform::beepCount(), c.starts ? 0 : 1);
        if (!c.starts) {
            EXPECT_TRUE(everythingRecorded().isEmpty()) << "nothing started";
        }
    }
    platform::CloudProbe::setShared(nullptr);
}

TEST_F(NavbarCommandTest, EditorsOpenTheFolderAndBeepOnceGone)
{
    const QString folder = tree.dir(QStringLiteral("work/my project"));
    install(QStringLiteral("com.visualstudio.code.desktop"));
    install(QStringLiteral("cursor.desktop"));

    ASSERT_EQ(matched(QStringLiteral("code")), QStringLiteral("code"));
    run(QStringLiteral("code"), folder);
    // The first recorded line is the working directory, which for an editor is the folder's
    // parent, unlike the terminals. The folder follows as one argument in spite of its space.
    EXPECT_EQ(recorded(QStringLiteral("com.visualstudio.code.desktop")),
              (QStringList{tree.path() + QStringLiteral("/work"), "--ignored-word", folder}));
    run(QStringLiteral("cursor"), folder);
    EXPECT_EQ(recorded(QStringLiteral("cursor.desktop")), (QStringList{tree.path() + QStringLiteral("/work"), "--ignored-word", folder}));
    EXPECT_EQ(platform::beepCount(), 0);

    // Removed between the chip and Return.
    reset();
    // The helper does not go through match(), so the command still runs with its entry gone and
    // has to beep by itself.
    run(QStringLiteral("code"), folder);
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_TRUE(everythingRecorded().isEmpty());

    // An app page is no folder an editor could open.
    install(QStringLiteral("cursor.desktop"));
    // The editor is installed again, so this beep can only be about the location. The count goes
    // on from 1 to 2.
    run(QStringLiteral("cursor"), QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents")));
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_TRUE(everythingRecorded().isEmpty());
}

TEST_F(NavbarCommandTest, FilesShowsTheFolderInTheFileManager)
{
    const std::unique_ptr<PrivateBus> started = startBus();
    const PrivateBus &bus = *started;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    const QString folder = tree.dir(QStringLiteral("work/a folder"));
    // Two connections are needed: "files" stops being a command when the app's own connection
    // holds the name, so the fake manager has to own it from another.
    QDBusConnection own = bus.connect(QStringLiteral("app"));
    FileManagerReveal::setConnectionForTesting(own);
    FakeFileManager fake;
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    // The object is registered before the name is claimed, so anyone who sees the name owned can
    // already call it.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));
    ASSERT_TRUE(service.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));

    ASSERT_EQ(matched(QStringLiteral("files")), QStringLiteral("files"));
    // Run directly and not through the helper, which waits for a recorded program or a beep;
    // success here shows neither, only a call on the fake.
    command(QStringLiteral("files")).run(QUrl::fromLocalFile(folder));
    ASSERT_TRUE(waitUntil([&] { return !fake.calls().isEmpty(); }));
    // The folder itself, selected in its parent: never its contents.
    EXPECT_EQ(fake.calls(), (QList<QStringList>{{QString::fromUtf8(QUrl::fromLocalFile(folder).toEncoded())}, {QString()}}));
    EXPECT_EQ(platform::beepCount(), 0);

    // Nobody answers any more: one beep.
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    service.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
    command(QStringLiteral("files")).run(QUrl::fromLocalFile(folder));
    EXPECT_TRUE(waitUntil([] { return platform::beepCount() == 1; }));
    // Still the two entries of the first call, so the second run did not reach the fake.
    ASSERT_EQ(fake.calls().size(), 2);
}

} // namespace
} // namespace wf::test
