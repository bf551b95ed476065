/*
 * Exercises the zsh prompt wrappers at three levels: the prompt text alone, the files prepare()
 * writes, and real shells started either directly or through TerminalSession. PromptFolders
 * redirects the folder that holds the wrappers into a temporary tree, so it has to exist before
 * prepare() or a session's start() runs. The tests then compare what prepare() returns or what the
 * shell prints, and use made() to see that no wrapper folder is left behind. Tests that need a
 * real zsh skip themselves when it is not installed.
 */
#include "ShellUnderTest.h"

#include "platform/DefaultsStore.h"
#include "terminal/TerminalPromptInjection.h"
#include "terminal/TerminalSession.h"
#include "terminal/TerminalTheme.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace wf {
namespace {

using test::waitUntil;

constexpr char kZsh[] = "/usr/bin/zsh";

bool haveZsh()
{
    return QFileInfo(QString::fromLatin1(kZsh)).isExecutable();
}

// Besides the two colours under test, fixes the two palette entries the prompt draws on: entry 12
// colours the path and entry 2 the ❯ sign. The remaining entries keep their defaults.
TerminalThemeSpec themeWith(quint32 bg, quint32 fg)
{
    TerminalThemeSpec theme;
    theme.bg = bg;
    theme.fg = fg;
    theme.ansi16[2] = 0x98c379;
    theme.ansi16[12] = 0x61afef;
    return theme;
}

/// The prompt folders are made under a folder of the test's own.
struct PromptFolders {
    test::TempTree base;
    PromptFolders()
    {
        // The lambda owns a copy of the path, so it does not refer back to this object.
        TerminalPromptInjection::setBaseFolderForTesting([path = base.path()] { return path; });
    }
    // Both hooks are static and would carry over into the next test. This body runs before the
    // member `base` is destroyed, so the hook stops naming the folder before the folder goes.
    ~PromptFolders()
    {
        TerminalPromptInjection::setBaseFolderForTesting({});
        TerminalPromptInjection::setFileWriterForTesting({});
    }
    QStringList made() const
    {
        return QDir(base.path()).entryList({QStringLiteral("wrenfold-zsh-*")}, QDir::Dirs | QDir::Hidden);
    }
};

TEST(TerminalPromptInjection, DimColourIsHalfWayRoundedAwayFromZero)
{
    struct Case {
        quint32 bg, fg;
        const char *dim;
    };
    // Black and white give 127.5 per channel, which becomes 128 (80) in both directions; rounding
    // the difference instead would turn 255 - 127.5 into 127. In the third case 28 and AB give
    // 105.5, so 6A; 2C and B2 give exactly 111, so 6F; 34 and BF give 121.5, so 7A.
    for (const Case &c : {Case{0x000000, 0xFFFFFF, "#808080"}, Case{0xFFFFFF, 0x000000, "#808080"},
                          Case{0x282C34, 0xABB2BF, "#6A6F7A"}}) {
        const QString prompt = TerminalPromptInjection::promptText(themeWith(c.bg, c.fg));
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("%F{") + QLatin1String(c.dim) + u'}')) << prompt.toStdString();
    }
    // The conditional shortens paths of five or more elements to the first, an ellipsis and the
    // last two: ~/a/b/c/d shows as ~/…/c/d, while ~/a/b stays whole.
    EXPECT_EQ(TerminalPromptInjection::promptText(themeWith(0x282C34, 0xABB2BF)),
              QStringLiteral("%F{#6A6F7A}%D{%Y-%m-%d %H:%M:%S}%f  %B%F{#61AFEF}%(5~|%-1~/…/%2~|%~)%f%b %F{#98C379}❯%f "));
}

TEST(TerminalPromptInjection, WritesFourWrappersThatFollowTheChosenFolder)
{
    if (!haveZsh())
        GTEST_SKIP() << "zsh is not installed";
    test::LoginShellOverride login{QString::fromLatin1(kZsh)};
    PromptFolders folders;
    const auto result = TerminalPromptInjection::prepare(themeWith(0, 0xFFFFFF));
    ASSERT_TRUE(result);
    // The suffix is a UUID in upper case without braces, which keeps folders of different sessions
    // apart.
    EXPECT_TRUE(QFileInfo(result->tempDir).fileName().contains(QRegularExpression(
        QStringLiteral("^wrenfold-zsh-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))));
    EXPECT_EQ(QFileInfo(result->tempDir).permissions() & QFileDevice::ReadOther, 0);
    const auto read = [&](const char *name) {
        QFile file(result->tempDir + u'/' + QLatin1String(name));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    // The person's .zshenv may itself move ZDOTDIR, so its value is saved after sourcing. The last
    // line then points zsh back at the wrapper folder; without it the next startup files would be
    // read straight from the person's folder and the prompt would never be set.
    EXPECT_EQ(read(".zshenv"), "ZDOTDIR=\"${WRENFOLD_USER_ZDOTDIR:-$HOME}\"\n"
                               "[ -f \"$ZDOTDIR/.zshenv\" ] && source \"$ZDOTDIR/.zshenv\"\n"
                               "WRENFOLD_USER_ZDOTDIR=\"$ZDOTDIR\"\n"
                               "ZDOTDIR=\"$WRENFOLD_ZDOTDIR\"");
    for (const char *name : {".zprofile", ".zlogin"})
        EXPECT_EQ(read(name), QByteArray("ZDOTDIR=\"${WRENFOLD_USER_ZDOTDIR:-$HOME}\"\n[ -f \"$ZDOTDIR/") + name
                                  + "\" ] && source \"$ZDOTDIR/" + name + "\"\nZDOTDIR=\"$WRENFOLD_ZDOTDIR\"");
    // The prompt is assigned after the person's .zshrc has been sourced, so it wins over theirs.
    // Unlike the other wrappers, this one ends with ZDOTDIR on the person's folder, which is what
    // the running shell and its children then see.
    EXPECT_EQ(read(".zshrc"), "ZDOTDIR=\"${WRENFOLD_USER_ZDOTDIR:-$HOME}\"\n"
                              "[ -f \"$ZDOTDIR/.zshrc\" ] && source \"$ZDOTDIR/.zshrc\"\n"
                              "# Wrenfold prompt\n"
                              "PROMPT='"
                                  + TerminalPromptInjection::promptText(themeWith(0, 0xFFFFFF)).toUtf8()
                                  + "'\n"
                                    "RPROMPT=''\n"
                                    "ZDOTDIR=\"${WRENFOLD_USER_ZDOTDIR:-$HOME}\"");
    EXPECT_EQ(result->env.at(QStringLiteral("ZDOTDIR")), result->tempDir);
    EXPECT_EQ(result->env.at(QStringLiteral("WRENFOLD_ZDOTDIR")), result->tempDir);
    EXPECT_EQ(result->env.size(), 3u);
    TerminalPromptInjection::cleanup(result->tempDir);
    EXPECT_TRUE(folders.made().isEmpty());
}

/// Runs an interactive zsh through the wrappers with `home` as its home; its standard output.
QByteArray zshThroughWrappers(const QString &home, const QByteArray &script)
{
    test::LoginShellOverride login{QString::fromLatin1(kZsh)};
    test::ScopedEnvironment env;
    env.set("HOME", home);
    // Cleared before prepare() and before the environment is copied, so a value from the machine
    // running the tests reaches neither.
    env.unset("ZDOTDIR");
    const auto result = TerminalPromptInjection::prepare(themeWith(0x282C34, 0xABB2BF));
    // This text matches none of the strings the callers look for, so a refused prepare() shows up
    // in their failure message.
    if (!result)
        return "<none>";
    QProcess zsh;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : result->env)
        environment.insert(name, value);
    zsh.setProcessEnvironment(environment);
    zsh.setWorkingDirectory(home);
    // With -c alone zsh would not read .zshrc; -i makes it interactive, so the wrapper runs before
    // the script does.
    zsh.start(QString::fromLatin1(kZsh), {QStringLiteral("-ic"), QString::fromUtf8(script)});
    // The wrappers must stay on disk until zsh has read them, so cleanup comes after the wait.
    zsh.waitForFinished(30000);
    TerminalPromptInjection::cleanup(result->tempDir);
    return zsh.readAllStandardOutput();
}

TEST(TerminalPromptInjection, ZshShowsOurPromptOverThePersonsOwn)
{
    if (!haveZsh())
        GTEST_SKIP() << "zsh is not installed";
    PromptFolders folders;
    test::TempTree home;
    home.file(QStringLiteral(".zshrc"), "PROMPT='mine> '\nRPROMPT='right'\nMARK_RC=read\n");
    // The -P flag expands the prompt as zsh would draw it, which yields today's date and "~" for
    // the home folder the shell runs in. The brackets make an emptied RPROMPT visible as "[]", and
    // MARK_RC proves that the person's file was read at all.
    const QByteArray shown = zshThroughWrappers(home.path(), "print -rP \"$PROMPT\"; print -r -- \"[$RPROMPT] $MARK_RC\"");
    EXPECT_TRUE(shown.contains(QDate::currentDate().toString(Qt::ISODate).toUtf8())) << shown.constData();
    EXPECT_TRUE(shown.contains("~")) << shown.constData();
    EXPECT_TRUE(shown.contains("❯")) << shown.constData();
    EXPECT_TRUE(shown.contains("[] read")) << shown.constData();
    EXPECT_FALSE(shown.contains("mine>"));
}

TEST(TerminalPromptInjection, AZdotdirChosenInZshenvStillReadsThatFoldersRc)
{
    if (!haveZsh())
        GTEST_SKIP() << "zsh is not installed";
    PromptFolders folders;
    test::TempTree home;
    // The .zshenv wrapper sources this line and saves the new folder in WRENFOLD_USER_ZDOTDIR; the
    // .zshrc wrapper then takes its source path from there. With $HOME instead, MARK_XDG would
    // stay empty.
    home.file(QStringLiteral(".zshenv"), "ZDOTDIR=\"$HOME/.config/zsh\"\n");
    home.file(QStringLiteral(".config/zsh/.zshrc"), "MARK_XDG=found\n");
    const QByteArray shown = zshThroughWrappers(home.path(), "print -r -- \"xdg=$MARK_XDG\"");
    EXPECT_TRUE(shown.contains("xdg=found")) << shown.constData();
}

TEST(TerminalPromptInjection, NothingForOtherShellsOrWhenTheSettingIsOff)
{
    PromptFolders folders;
    for (const char *shell : {"/bin/bash", "/bin/dash"}) {
        test::LoginShellOverride login{QString::fromLatin1(shell)};
        EXPECT_FALSE(TerminalPromptInjection::prepare(themeWith(0, 0xFFFFFF))) << shell;
    }
    EXPECT_TRUE(folders.made().isEmpty());
}

TEST(TerminalPromptInjection, AFailedWriteLeavesNoFolder)
{
    if (!haveZsh())
        GTEST_SKIP() << "zsh is not installed";
    test::LoginShellOverride login{QString::fromLatin1(kZsh)};
    PromptFolders folders;
    int writes = 0;
    // Creates each file but reports success only for the first: `writes` becomes 1, then 2, and 2
    // < 2 is false. The folder therefore already holds files when prepare() gives up, and it has
    // to remove those too.
    TerminalPromptInjection::setFileWriterForTesting([&](const QString &path, const QByteArray &) {
        QFile(path).open(QIODevice::WriteOnly);
        return ++writes < 2;
    });
    EXPECT_FALSE(TerminalPromptInjection::prepare(themeWith(0, 0xFFFFFF)));
    EXPECT_TRUE(folders.made().isEmpty());
}

TEST(TerminalPromptInjection, EachSessionHasItsFolderUntilItsShellEnds)
{
    if (!haveZsh())
        GTEST_SKIP() << "zsh is not installed";
    test::LoginShellOverride login{QString::fromLatin1(kZsh)};
    test::ShellHome home;
    test::ScopedEnvironment env;
    env.set("HOME", home.tree.path());
    PromptFolders folders;
    // A folder of a killed earlier run goes when a session starts.
    const QString leftover = folders.base.dir(QStringLiteral("wrenfold-zsh-LEFT"));
    // Gives the leftover folder some content, so removing it takes more than deleting an empty
    // directory.
    folders.base.file(QStringLiteral("wrenfold-zsh-LEFT/.zshrc"));
    TerminalSession first(80, 24);
    TerminalSession second(80, 24);
    first.start(QUrl());
    second.start(QUrl());
    ASSERT_TRUE(first.isRunning());
    ASSERT_TRUE(second.isRunning());
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_NE(first.promptTempDir(), second.promptTempDir());
    // Starting the second session also clears leftovers, and this shows that it spared the folder
    // of the first, which is still running.
    EXPECT_EQ(folders.made().size(), 2);
    for (TerminalSession *session : {&first, &second}) {
        // Taken before the shell exits, so the path can still be checked afterwards. In the second
        // round the exists check also proves that the end of the first shell left the other folder
        // alone.
        const QString folder = session->promptTempDir();
        EXPECT_TRUE(QFileInfo::exists(folder));
        session->pty().write("exit\r");
        ASSERT_TRUE(waitUntil([&] { return session->didExit(); }, 20000));
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    EXPECT_TRUE(folders.made().isEmpty());
}

TEST(TerminalPromptInjection, TheSettingTurnsItOffOnlyWhenItHoldsFalse)
{
    if (!haveZsh())
        GTEST_SKIP() << "zsh is not installed";
    test::LoginShellOverride login{QString::fromLatin1(kZsh)};
    test::ShellHome home;
    test::ScopedEnvironment env;
    env.set("HOME", home.tree.path());
    PromptFolders folders;
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    const QString key = QStringLiteral("Wrenfold.settings.devtools.terminalPowerlinePrompt");
    struct Case {
        QVariant stored;
        bool prepared;
    };
    // A missing value and a string such as "no" both leave the prompt on; just the stored boolean
    // false turns it off.
    for (const Case &c : {Case{QVariant(), true}, Case{QVariant(false), false}, Case{QVariant(true), true},
                          Case{QVariant(QStringLiteral("no")), true}}) {
        // An invalid QVariant stands for "nothing stored". The store is shared by all rounds, so
        // the key has to be removed rather than skipped.
        if (c.stored.isValid())
            defaults.set(key, c.stored);
        else
            defaults.remove(key);
        TerminalSession session(80, 24);
        session.start(QUrl());
        EXPECT_EQ(!session.promptTempDir().isEmpty(), c.prepared) << c.stored.toString().toStdString();
        session.stop();
    }
    // The shared pointer refers to a local object, so it is reset before `defaults` goes out of
    // scope.
    platform::DefaultsStore::setShared(nullptr);
    EXPECT_TRUE(folders.made().isEmpty());
}

TEST(TerminalPromptInjection, CleanupRemovesOnlyItsOwnFiles)
{
    PromptFolders folders;
    const QString folder = folders.base.dir(QStringLiteral("wrenfold-zsh-X"));
    const QString outside = folders.base.file(QStringLiteral("precious"), "keep");
    folders.base.file(QStringLiteral("wrenfold-zsh-X/.zshrc"));
    // The link carries the name of a real wrapper file, so cleanup will want to delete it. It must
    // remove the link itself and not follow it to the file outside the folder.
    folders.base.symlink(QStringLiteral("wrenfold-zsh-X/.zshenv"), outside);
    TerminalPromptInjection::cleanup(folder);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/.zshrc")));
}

} // namespace
} // namespace wf
