// The outside terminals: which are installed (by name and by category), the one setting that
// chooses among them, the default terminal's routes, Warp's URLs and launch configuration, and
// a real xterm running a command, all against desktop entries whose programs record their runs.

#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"

#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/CloudProbe.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"

#include "support/RecordingApps.h"
#include "support/TaskSupport.h"
#include "support/XDisplay.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace wf::test {
namespace {

// Taken from TerminalApp's own constant, so that these tests write the key the code reads,
// whatever it is called.
const QString kSetting = QString::fromLatin1(TerminalApp::kSettingKey);

/// Waits for the category scan that a call started.
void scanned(QFuture<void> future) { EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 20000)); }

// Tests follow one order: reset(), install entries, write the setting, let finish() wait for the
// opening, then compare recorded() with the expected lines. Each program made here is recorded
// under its desktop id, so the id is also the name to look its run up by.
class TerminalAppTest : public RecordingApps
{
protected:
    /// An entry found only by its category, whose program records its runs.
    void installByCategory(const QString &desktopId, const QString &name, const QString &extraLines = {})
    {
        const QString program = recorder(desktopId);
        // The extra lines come last but still inside the [Desktop Entry] group, so
        // "NoDisplay=true\n" becomes a key of this entry. All three texts go through one arg()
        // call, which fills them in a single pass: a percent sign inside a name or path is not
        // taken for a placeholder.
        tree.file(QStringLiteral("data/applications/") + desktopId,
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\"\nCategories=System;TerminalEmulator;\n%3")
                      .arg(name, program, extraLines)
                      .toUtf8());
        // The entries are shared by the whole process, so they are read again before a lookup can
        // count on the file just written.
        platform::MimeApplications::shared().reload();
    }
    /// Warp's URL handler, recording the URL it is given.
    void installWarp()
    {
        const QString program = recorder(QStringLiteral("dev.warp.Warp.desktop"));
        // arg() replaces %1 and leaves %u alone, which stays in the entry as the desktop field
        // code for one URL. The entry has the warp scheme and no TerminalEmulator category, so it
        // does not pass for a terminal known by its category.
        tree.file(QStringLiteral("data/applications/dev.warp.Warp.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Warp\nExec=\"%1\" %u\nMimeType=x-scheme-handler/warp;\n")
                      .arg(program)
                      .toUtf8());
        platform::MimeApplications::shared().reload();
    }
    QStringList terminalIds()
    {
        // The scan is waited for first, because installedTerminals() gives what is known at that
        // moment and does not block for a scan still running.
        scanned(DevApps::refreshTerminals());
        QStringList ids;
        for (const DevApps::App &app : DevApps::installedTerminals())
            ids.append(app.desktopId);
        return ids;
    }
    // Commands are expected to end in exec "$SHELL", and the xterm test really runs that line: a
    // fixed /bin/sh keeps the tester's own shell and its startup files out of it.
    void SetUp() override
    {
        RecordingApps::SetUp();
        env.set("SHELL", QStringLiteral("/bin/sh"));
    }
};

TEST_F(TerminalAppTest, InstalledTerminalsAreTheKnownOnesInOrderThenTheOthersByName)
{
    struct Case {
        const char *name;
        QStringList known;
        QList<std::pair<QString, QString>> byCategory; // id, extra lines
        QStringList expected;
    };
    const QString own = platform::MimeApplications::ownDesktopId();
    // Where order matters, the entries are installed in another order than the expected one:
    // Xfce's terminal goes in before GNOME's but must come second, so the order cannot be that of
    // installation.
    const QList<Case> cases{
        {"none", {}, {}, {}},
        {"the 3rd and the 1st known", {"xfce4-terminal.desktop", "org.gnome.Terminal.desktop"}, {},
         {"org.gnome.Terminal.desktop", "xfce4-terminal.desktop"}},
        {"others by name after the known ones", {"kitty.desktop"}, {{"com.gexperts.Tilix.desktop", ""}, {"urxvt.desktop", ""}, {"st.desktop", ""}},
         {"kitty.desktop", "st.desktop", "com.gexperts.Tilix.desktop", "urxvt.desktop"}},
        {"not shown, hidden and our own left out", {},
         {{"quiet.desktop", "NoDisplay=true\n"}, {"gone.desktop", "Hidden=true\n"}, {own, ""}, {"terminator.desktop", ""}},
         {"terminator.desktop"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        for (const QString &id : c.known)
            install(id);
        for (const auto &[id, extra] : c.byCategory) {
            // The names are chosen so that sorting by id or by letter case would show. By name
            // without regard to case the order is st, Tilix, URxvt; capitals first would give
            // Tilix, URxvt, st, and ids would put com.gexperts.Tilix.desktop before st.desktop.
            const QString name = id == u"st.desktop" ? QStringLiteral("st") : id == u"urxvt.desktop" ? QStringLiteral("URxvt")
                                 : id == u"com.gexperts.Tilix.desktop"                              ? QStringLiteral("Tilix")
                                                                                                     : id;
            installByCategory(id, name, extra);
        }
        EXPECT_EQ(terminalIds(), c.expected);
    }
}

TEST_F(TerminalAppTest, TheCategoryScanRunsOffTheGuiThreadAndSeesATerminalInstalledMeanwhile)
{
    // Atomic, because the observer is expected to run on another thread while this one reads the
    // results.
    std::atomic<int> scans = 0;
    std::atomic<bool> onGui = false;
    QThread *gui = QThread::currentThread();
    DevApps::setTerminalScanObserverForTesting([&] {
        ++scans;
        if (QThread::currentThread() == gui)
            onGui = true;
    });
    reset();
    install(QStringLiteral("kitty.desktop"));
    EXPECT_EQ(terminalIds(), QStringList{"kitty.desktop"});
    // Read after the first scan has ended, so that a further count could come only from the second
    // refresh, which has nothing new to read.
    const int before = scans;
    EXPECT_EQ(terminalIds(), QStringList{"kitty.desktop"});
    EXPECT_EQ(scans, before) << "nothing changed, nothing read";

    installByCategory(QStringLiteral("com.gexperts.Tilix.desktop"), QStringLiteral("Tilix"));
    // Tilix is already on disk and its entry is loaded, but the scan that knew of kitty alone is
    // out of date. What remains is the known terminal, which needs no scan.
    EXPECT_EQ(DevApps::installedTerminals().size(), 1) << "a list made from older entries is not offered";
    // refreshTerminals() is not called here: the list has to catch up by itself once the entries
    // have changed.
    ASSERT_TRUE(waitUntil([&] { return DevApps::installedTerminals().size() == 2; }, 20000));
    EXPECT_EQ(terminalIds(), (QStringList{"kitty.desktop", "com.gexperts.Tilix.desktop"}));
    EXPECT_GT(scans, before);
    EXPECT_FALSE(onGui);
    DevApps::setTerminalScanObserverForTesting({});
}

TEST_F(TerminalAppTest, ThePreferredAppAndTheRepositoryPath)
{
    reset();
    install(QStringLiteral("kitty.desktop"));
    install(QStringLiteral("Alacritty.desktop"));
    const QList<DevApps::App> apps = DevApps::installedApps({QStringLiteral("kitty.desktop"), QStringLiteral("Alacritty.desktop")});
    ASSERT_EQ(apps.size(), 2);
    const QString key = QStringLiteral("Wrenfold.settings.devtools.preferredEditor");
    // A stored id counts only if it is among the apps passed in. "removed.desktop" is not, so the
    // first app, kitty, is taken instead.
    for (const auto &[stored, expected] : QList<std::pair<QString, QString>>{
             {QString(), "kitty.desktop"}, {"Alacritty.desktop", "Alacritty.desktop"}, {"removed.desktop", "kitty.desktop"}}) {
        defaults.setString(key, stored);
        EXPECT_EQ(DevApps::preferredApp(key, apps)->desktopId, expected) << qPrintable(stored);
    }
    // With no apps there is no first one to fall back on, so the result is empty and must be
    // checked before use.
    EXPECT_EQ(DevApps::preferredApp(key, {}), std::nullopt);

    // Outside the checkout the tests run in, which is a repository of its own.
    QTemporaryDir outside(QStringLiteral("/tmp/wf-repos-XXXXXX"));
    ASSERT_TRUE(outside.isValid());
    const QString root = outside.path() + QStringLiteral("/a/b");
    QDir().mkpath(root);
    QDir().mkpath(outside.path() + QStringLiteral("/a/bc"));
    // git is needed for real here, so PATH names the system's folders again, or those of
    // WF_TEST_SYSTEM_PATH where it is set.
    env.set("PATH", qEnvironmentVariable("WF_TEST_SYSTEM_PATH", QStringLiteral("/usr/local/bin:/usr/bin:/bin")));
    const ProcessResult init = run(QStringLiteral("git"), {"init", "-q", root});
    ASSERT_EQ(init.exitCode, 0) << init.err.constData();
    // Creates the file and hands back its path, so that it can stand inside an expression. It uses
    // EXPECT because gtest's ASSERT macros cannot return from a function that has a value.
    const auto touch = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    };
    const QString inRoot = touch(root + QStringLiteral("/x.txt"));
    // The root ends in /a/b and this file is in /a/bc. Comparing the bare text of the paths would
    // take the file as inside and call it "c/x"; the match has to end at a path separator.
    const QString sibling = touch(outside.path() + QStringLiteral("/a/bc/x"));
    EXPECT_EQ(DevApps::repositoryRelativePath(QUrl::fromLocalFile(root)), QStringLiteral("."));
    EXPECT_EQ(DevApps::repositoryRelativePath(QUrl::fromLocalFile(inRoot)), QStringLiteral("x.txt"));
    EXPECT_EQ(DevApps::repositoryRelativePath(QUrl::fromLocalFile(sibling)), std::nullopt) << "a name that merely begins with the root's";
    EXPECT_EQ(DevApps::repositoryRelativePath(QUrl::fromLocalFile(touch(outside.path() + QStringLiteral("/loose.txt")))), std::nullopt);
}

TEST_F(TerminalAppTest, TheOlderTerminalSettingIsAdoptedOnceWhenTheOneSettingIsAbsent)
{
    const QString older = QStringLiteral("Wrenfold.settings.devtools.preferredTerminal");
    struct Case {
        std::optional<QString> olderValue;
        std::optional<QString> current;
        std::optional<QString> expected;
    };
    // The second case has both keys: a choice already made under the one setting wins over the
    // older one, so running the adoption again cannot undo a later choice.
    for (const Case &c : {Case{"kitty.desktop", std::nullopt, "kitty.desktop"}, Case{"kitty.desktop", "warp", "warp"},
                          Case{"", std::nullopt, std::nullopt}, Case{std::nullopt, std::nullopt, std::nullopt}}) {
        // A new store for each case, since a value adopted in one would count as the current
        // setting in the next.
        platform::MemoryDefaultsStore store;
        if (c.olderValue)
            store.setString(older, *c.olderValue);
        if (c.current)
            store.setString(kSetting, *c.current);
        TerminalApp::adoptOlderSetting(store);
        EXPECT_EQ(store.stringValue(kSetting), c.expected);
        EXPECT_EQ(store.stringValue(older), c.olderValue) << "the older key stays as it was";
    }
}

TEST_F(TerminalAppTest, OpeningAFolderFollowsTheOneSetting)
{
    const QString folder = tree.dir(QStringLiteral("work/project"));
    // What the command "git status" is turned into: a shell runs it and then replaces itself with
    // $SHELL, which keeps the window in use after the command. These are three separate arguments,
    // so no terminal has to split a string.
    const QStringList git{"/bin/sh", "-c", "git status; exec \"$SHELL\""};
    struct Case {
        const char *name;
        QStringList known;
        QStringList byCategory;
        QStringList onPath; // recording programs on PATH
        std::optional<QString> setting;
        std::optional<QString> command;
        QString ran;
        // The first line is the program's working directory, the rest its arguments, one to a
        // line. {folder, "--workdir", folder} is thus a run inside the folder with two arguments,
        // and {folder} a run with none.
        QStringList recordedLines;
    };
    // Together the cases fix the order of choice: the terminal in the setting if it is installed,
    // then xdg-terminal-exec, the first installed entry, x-terminal-emulator and xterm. In the
    // third case kitty is installed before Konsole, yet Konsole runs, as it stands earlier among
    // the known terminals.
    const QList<Case> cases{
        {"nothing chosen: the desktop's own choice", {"kitty.desktop"}, {}, {"xdg-terminal-exec"}, std::nullopt, std::nullopt,
         "xdg-terminal-exec", {folder}},
        {"the desktop's choice with a command: no word between", {}, {}, {"xdg-terminal-exec", "xterm"}, std::nullopt, "git status",
         "xdg-terminal-exec", QStringList{folder} + git},
        {"without it: the first installed", {"kitty.desktop", "org.kde.konsole.desktop"}, {}, {"xterm"}, std::nullopt, std::nullopt,
         "org.kde.konsole.desktop", {folder, "--workdir", folder}},
        {"kitty chosen", {"org.kde.konsole.desktop", "kitty.desktop"}, {}, {"xdg-terminal-exec"}, "kitty.desktop", std::nullopt,
         "kitty.desktop", {folder, "--directory", folder}},
        {"kitty chosen but gone: the default", {"org.kde.konsole.desktop"}, {}, {}, "kitty.desktop", std::nullopt,
         "org.kde.konsole.desktop", {folder, "--workdir", folder}},
        {"a terminal known by its category: the working directory only", {}, {"com.gexperts.Tilix.desktop"}, {},
         "com.gexperts.Tilix.desktop", std::nullopt, "com.gexperts.Tilix.desktop", {folder}},
        {"and -e before a command", {}, {"com.gexperts.Tilix.desktop"}, {}, "com.gexperts.Tilix.desktop", "git status",
         "com.gexperts.Tilix.desktop", QStringList{folder, "-e"} + git},
        {"a command in a known terminal", {"org.kde.konsole.desktop"}, {}, {}, std::nullopt, "git status", "org.kde.konsole.desktop",
         QStringList{folder, "--workdir", folder, "-e"} + git},
        {"no entry: x-terminal-emulator with -e", {}, {}, {"x-terminal-emulator", "xterm"}, std::nullopt, "git status",
         "x-terminal-emulator", QStringList{folder, "-e"} + git},
        {"then xterm", {}, {}, {"xterm"}, "terminal", std::nullopt, "xterm", {folder}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        for (const QString &id : c.known)
            install(id);
        for (const QString &id : c.byCategory)
            installByCategory(id, QStringLiteral("Tilix"));
        for (const QString &program : c.onPath)
            recorder(program);
        // Recording programs are found by name only in the cases that ask for them. In the others
        // PATH leads to none, so the choice has to come from the desktop entries.
        env.set("PATH", c.onPath.isEmpty() ? emptyPath : bin);
        // The setting outlives reset(), so a case without one has to remove what the case before
        // it left.
        if (c.setting)
            defaults.setString(kSetting, *c.setting);
        else
            defaults.remove(kSetting);
        // A terminal known by its category can be chosen only once a scan has found it; waiting
        // here keeps the result from depending on timing.
        scanned(DevApps::refreshTerminals());
        // The count runs on through the process, so only the difference across one opening means
        // anything.
        const int beeps = platform::beepCount();

        const std::optional<qint64> pid = finish(TerminalApp::openFolder(QUrl::fromLocalFile(folder), c.command));

        EXPECT_TRUE(pid);
        EXPECT_EQ(platform::beepCount(), beeps);
        EXPECT_EQ(recorded(c.ran), c.recordedLines);
        EXPECT_EQ(everythingRecorded(), QStringList{c.ran}) << "one terminal, and only the one chosen";
    }

    // Open in Terminal and the address bar's "terminal" read the same setting.
    reset();
    install(QStringLiteral("org.kde.konsole.desktop"));
    install(QStringLiteral("kitty.desktop"));
    defaults.setString(kSetting, QStringLiteral("kitty.desktop"));
    // The older key names another installed terminal on purpose: Konsole would run if opening
    // still looked at it.
    defaults.setString(QStringLiteral("Wrenfold.settings.devtools.preferredTerminal"), QStringLiteral("org.kde.konsole.desktop"));
    ASSERT_TRUE(finish(FileOperations::openTerminal(QUrl::fromLocalFile(folder))));
    EXPECT_EQ(recorded(QStringLiteral("kitty.desktop")), (QStringList{folder, "--directory", folder}));
    EXPECT_EQ(everythingRecorded(), QStringList{"kitty.desktop"});
}

TEST_F(TerminalAppTest, WarpOpensByItsUrlsAndRunsACommandFromALaunchConfiguration)
{
    // The blank and the ampersand test the URL: a bare & would end the path value, and the query
    // would give back "a b" instead of "a b&c".
    const QString folder = tree.dir(QStringLiteral("work/a b&c"));
    reset();
    installWarp();
    defaults.setString(kSetting, QStringLiteral("warp"));
    const QString configuration = TerminalApp::warpLaunchConfigurationPath();
    EXPECT_EQ(configuration, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/warp-terminal/launch_configurations/wrenfold-command.yaml"));

    ASSERT_TRUE(finish(TerminalApp::openFolder(QUrl::fromLocalFile(folder), std::nullopt)));
    const QStringList opened = recorded(QStringLiteral("dev.warp.Warp.desktop"));
    // Two lines: the working directory and a single argument, the URL, which is read below from
    // index 1.
    ASSERT_EQ(opened.size(), 2);
    const QUrl url(opened.at(1));
    EXPECT_EQ(url.scheme() + "://" + url.host() + url.path(), QStringLiteral("warp://action/new_window"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), folder);
    EXPECT_FALSE(opened.at(1).contains(u' ')) << "the folder is percent-encoded";
    EXPECT_FALSE(QFile::exists(configuration)) << "no command, no launch configuration";

    // The setting is not written again. It still says warp after reset(), and the part below with
    // kitty alone relies on that too.
    reset();
    installWarp();
    ASSERT_TRUE(finish(TerminalApp::openFolder(QUrl::fromLocalFile(folder), QStringLiteral("git status"))));
    // value() gives an empty text where nothing was recorded, so a failed start shows as a
    // mismatch and not as an index out of range. The last part of the URL is the configuration's
    // name, which is also its file's base name.
    EXPECT_EQ(recorded(QStringLiteral("dev.warp.Warp.desktop")).value(1), QStringLiteral("warp://launch/wrenfold-command"));
    QFile file(configuration);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, indentation included, because in YAML the indentation carries the
    // structure. No line feed follows the last line.
    EXPECT_EQ(file.readAll(), ("---\nname: wrenfold-command\nwindows:\n  - tabs:\n      - layout:\n          cwd: \"" + folder.toUtf8()
                               + "\"\n          commands:\n            - exec: \"git status\""));

    // Warp chosen but not installed: the default terminal.
    reset();
    install(QStringLiteral("kitty.desktop"));
    ASSERT_TRUE(finish(TerminalApp::openFolder(QUrl::fromLocalFile(folder), std::nullopt)));
    EXPECT_EQ(recorded(QStringLiteral("kitty.desktop")), (QStringList{folder, "--directory", folder}));
    EXPECT_EQ(everythingRecorded(), QStringList{"kitty.desktop"});

    // A launch configuration that cannot be written opens nothing.
    reset();
    installWarp();
    QDir().mkpath(platform::deletingLastPathComponent(platform::deletingLastPathComponent(configuration)));
    QFile blocker(platform::deletingLastPathComponent(configuration));
    // The opening with a command above has already made this folder. It must go before the blocker
    // is opened, since a file cannot take the name of an existing folder.
    QDir(platform::deletingLastPathComponent(configuration)).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    const int beeps = platform::beepCount();
    EXPECT_FALSE(finish(TerminalApp::openFolder(QUrl::fromLocalFile(folder), QStringLiteral("git status"))));
    // One beep in all: the failed write is reported once, and no terminal is started without the
    // command it was asked to run.
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_TRUE(everythingRecorded().isEmpty());
    QFile::remove(blocker.fileName());
}

TEST_F(TerminalAppTest, NamesAShellWouldTakeApartArriveWholeAndReadBackFromWarpsFile)
{
    // Blanks, a dollar sign, quotes, a leading dash, a backslash and a line feed: each would
    // change the meaning if the path went through a shell or were put into the YAML as it is.
    const QString odd = tree.dir(QStringLiteral("work/-rf $HOME \"x\""));
    const QString worse = tree.dir(QStringLiteral("work/it's a \\ and\na line"));
    for (const QString &folder : {odd, worse}) {
        SCOPED_TRACE(qPrintable(folder));
        reset();
        install(QStringLiteral("kitty.desktop"));
        defaults.remove(kSetting);
        ASSERT_TRUE(finish(TerminalApp::openFolder(QUrl::fromLocalFile(folder), QStringLiteral("git status"))));
        // The recorder writes a line per argument: a line feed in the name spans two lines.
        EXPECT_EQ(recorded(QStringLiteral("kitty.desktop")).join(u'\n'),
                  (QStringList{folder, "--directory", folder, "/bin/sh", "-c", "git status; exec \"$SHELL\""}).join(u'\n'));

        const QByteArray yaml = TerminalApp::warpLaunchConfiguration(folder, QStringLiteral("git status"));
        // Seven line feeds part eight lines. The second folder's name holds one of its own, which
        // would make eight if it were not written as an escape.
        EXPECT_EQ(yaml.count('\n'), 7) << "eight lines, whatever the folder holds";
        const QString file = tree.file(QStringLiteral("read.yaml"), yaml);
        const ProcessResult read = run(QStringLiteral("python3"),
                                       {"-c", "import sys, yaml\nd = yaml.safe_load(open(sys.argv[1], encoding='utf-8'))\n"
                                              "sys.stdout.write(d['windows'][0]['tabs'][0]['layout']['cwd'])",
                                        file});
        // Python's yaml module may not be installed, so a failed run leads to a weaker check on
        // the text itself. There mid(1) drops yamlQuoted()'s opening quote, as the searched text
        // already supplies one.
        if (read.exitCode == 0)
            EXPECT_EQ(QString::fromUtf8(read.out), folder);
        else
            EXPECT_TRUE(yaml.contains("          cwd: \"" + TerminalApp::yamlQuoted(folder).toUtf8().mid(1)));
    }
    // Besides the quote and the backslash, control characters are escaped, and so are U+0085 and
    // U+2028, which YAML 1.1 reads as line breaks.
    EXPECT_EQ(TerminalApp::yamlQuoted(QStringLiteral("a\nb\t\"c\\\x1b\u0085\u2028")), QStringLiteral("\"a\\nb\\t\\\"c\\\\\\x1b\\u0085\\u2028\""));
}

TEST_F(TerminalAppTest, WhatIsNoLocalFolderOnlyBeeps)
{
    const QString file = tree.file(QStringLiteral("work/notes.txt"), "n");
    const QString cloud = tree.dir(QStringLiteral("cloud/Documents"));
    reset();
    install(QStringLiteral("kitty.desktop"));
    // Covers the cloud folder alone. That folder exists on disk like any other, so only the probe
    // can tell it from a local one.
    FakeCloudDrive drive(tree.path() + QStringLiteral("/cloud"));
    for (const QString &path : {file, tree(QStringLiteral("work/missing")), cloud}) {
        SCOPED_TRACE(qPrintable(path));
        // The drive is in place for its own path and absent for the others, so the refusals of the
        // plain file and the missing path owe nothing to it.
        platform::CloudProbe::setShared(path == cloud ? &drive : nullptr);
        const int beeps = platform::beepCount();
        EXPECT_FALSE(finish(TerminalApp::openFolder(QUrl::fromLocalFile(path), QStringLiteral("git status"))));
        EXPECT_EQ(platform::beepCount(), beeps + 1);
        EXPECT_TRUE(everythingRecorded().isEmpty());
    }
    // The shared probe points at a local object, so it is taken away before that object is
    // destroyed.
    platform::CloudProbe::setShared(nullptr);
}

TEST_F(TerminalAppTest, ARealXtermRunsTheCommandInTheFolderAndStaysOpen)
{
    env.set("PATH", qEnvironmentVariable("WF_TEST_SYSTEM_PATH", QStringLiteral("/usr/local/bin:/usr/bin:/bin")));
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xterm")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    XDisplay display;
    display.start(env);
    // A failed ASSERT inside start() leaves only start(), so the test has to look for it and stop
    // by itself.
    if (HasFatalFailure())
        return;
    // Narrowed once the display is up, which may need more programs. From here the default route
    // finds xterm and no xdg-terminal-exec or x-terminal-emulator that would come before it.
    env.set("PATH", xtermOnlyPath());
    const QString folder = tree.dir(QStringLiteral("a folder with blanks"));
    defaults.remove(kSetting);

    // The output file has a relative name, so finding it in the folder shows that the command
    // itself ran there, not just the terminal.
    const std::optional<qint64> pid = finish(TerminalApp::openFolder(QUrl::fromLocalFile(folder), QStringLiteral("pwd > out")));
    ASSERT_TRUE(pid);
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(*pid)).symLinkTarget(), folder);
    // The content is compared, not just the file's existence: the shell creates "out" empty before
    // pwd writes to it.
    ASSERT_TRUE(waitUntil([&] {
        QFile out(folder + QStringLiteral("/out"));
        return out.open(QIODevice::ReadOnly) && out.readAll() == (folder + u'\n').toUtf8();
    }, 20000));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(*pid))) << "the window stays open after the command";
    ::kill(pid_t(*pid), SIGTERM);
}

} // namespace
} // namespace wf::test
