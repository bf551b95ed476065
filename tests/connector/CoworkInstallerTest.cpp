// Adding Wrenfold to Claude: the configuration file it edits (what stays, what is left alone,
// its mode, its link and its backup), the notices, and the restart of a fake Claude on a
// manual clock.

#include "connector/CoworkInstaller.h"

#include "platform/ProcessTable.h"
#include "platform/TimeSource.h"
#include "ui/IslandNoticeService.h"

#include "support/FakeClaude.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class CoworkInstallerTest : public FakeClaude
{
protected:
    void SetUp() override
    {
        FakeClaude::SetUp();
        IslandNoticeService::shared().dismissNotice();
    }
    void TearDown() override
    {
        CoworkInstaller::setTimeSourceForTesting(nullptr);
        IslandNoticeService::shared().dismissNotice();
        FakeClaude::TearDown();
    }
    QString claudeProgram() const { return tree(QStringLiteral("bin/claude-%1").arg(::getpid())); }
    QString backupPath() const { return configPath() + QStringLiteral(".wrenfold-backup"); }
    QJsonObject ours() const { return QJsonObject{{"wrenfold", QJsonObject{{"command", server}}}}; }
    QString noticeTitle() const
    {
        const auto &notice = IslandNoticeService::shared().notice();
        return notice ? notice->title : QString();
    }
};

TEST_F(CoworkInstallerTest, TheEntryIsWrittenAndEverythingElseKept)
{
    const QByteArray others = R"({
        "globalShortcut": "Ctrl+Space",
        "mcpServers": {
            "files": {"command": "/opt/files/server", "args": ["--root", "/srv/a/b"], "env": {"TOKEN": "s3cret"}},
            "notes": {"command": "notes-mcp", "args": []}
        },
        "theme": {"name": "Dämmerung", "sizes": [1, 2.5]}
    })";
    struct Case {
        const char *name;
        std::optional<QByteArray> before; ///< none: no file at all
        QJsonObject expected;
    };
    const QJsonObject othersAfter = [&] {
        QJsonObject root = json(others);
        QJsonObject servers = root.value("mcpServers").toObject();
        servers.insert("wrenfold", ours().value("wrenfold"));
        root.insert("mcpServers", servers);
        return root;
    }();
    const QList<Case> cases{
        {"no folder and no file", std::nullopt, QJsonObject{{"mcpServers", ours()}}},
        {"an empty file", QByteArray(), QJsonObject{{"mcpServers", ours()}}},
        {"other servers and keys", others, othersAfter},
        {"servers as a string", R"({"mcpServers": "none", "x": 1})", QJsonObject{{"mcpServers", ours()}, {"x", 1}}},
        {"our entry with extra keys", R"({"mcpServers": {"wrenfold": {"command": "/old/wrenfold-mcp", "args": ["-v"]}}})",
         QJsonObject{{"mcpServers", ours()}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(configHome + QStringLiteral("/Claude")).removeRecursively();
        if (c.before) {
            tree.file(QStringLiteral("config/Claude/claude_desktop_config.json"), *c.before);
            ::chmod(QFile::encodeName(configPath()).constData(), 0640);
        }
        EXPECT_EQ(CoworkInstaller::writeConfig(server), std::nullopt);
        const QByteArray after = readAll(configPath());
        EXPECT_EQ(json(after), c.expected) << after.constData();
        // Sorted, indented: what a person reading it finds.
        EXPECT_TRUE(after.startsWith("{\n    \"")) << after.constData();
        if (c.before) {
            EXPECT_EQ(modeOf(configPath()), 0640u) << "an existing file keeps its mode";
            EXPECT_EQ(readAll(backupPath()), *c.before) << "the old bytes are kept aside";
            EXPECT_EQ(modeOf(backupPath()), 0640u);
        } else {
            EXPECT_EQ(modeOf(configPath()), 0600u) << "a new file is the person's alone";
            EXPECT_EQ(modeOf(configHome + QStringLiteral("/Claude")), 0700u);
            EXPECT_FALSE(QFileInfo::exists(backupPath()));
        }
        EXPECT_TRUE(CoworkInstaller::isRegistered());
    }
}

TEST_F(CoworkInstallerTest, AFileThatHoldsNoObjectIsLeftByteForByte)
{
    const QList<QByteArray> texts{
        R"(["mcpServers"])",
        "{\n  // Claude's own comment\n  \"mcpServers\": {}\n}\n",
        R"({"mcpServers": {"files": )",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.constData());
        QFile::remove(backupPath());
        const QString path = tree.file(QStringLiteral("config/Claude/claude_desktop_config.json"), text);
        EXPECT_EQ(CoworkInstaller::writeConfig(server),
                  QStringLiteral("Claude's settings file could not be read, so Wrenfold left it as it was."));
        EXPECT_EQ(readAll(path), text);
        EXPECT_FALSE(QFileInfo::exists(backupPath()));
        EXPECT_FALSE(CoworkInstaller::isRegistered());
    }
}

TEST_F(CoworkInstallerTest, ALinkStaysALinkAndItsTargetIsRewritten)
{
    const QString dotfile = tree.file(QStringLiteral("dotfiles/claude.json"), R"({"mcpServers": {"a": {"command": "a"}}})");
    ::chmod(QFile::encodeName(dotfile).constData(), 0600);
    tree.symlink(QStringLiteral("config/Claude/claude_desktop_config.json"), dotfile);

    EXPECT_EQ(CoworkInstaller::writeConfig(server), std::nullopt);
    EXPECT_EQ(QFileInfo(configPath()).symLinkTarget(), dotfile);
    EXPECT_EQ(json(readAll(dotfile)).value("mcpServers").toObject().keys(), (QStringList{"a", "wrenfold"}));
    EXPECT_EQ(modeOf(dotfile), 0600u);
    EXPECT_FALSE(QFileInfo(backupPath()).isSymLink());
    EXPECT_EQ(readAll(backupPath()), R"({"mcpServers": {"a": {"command": "a"}}})");
}

TEST_F(CoworkInstallerTest, AnEntryAlreadyRightIsNeitherWrittenNorBackedUp)
{
    tree.file(QStringLiteral("config/Claude/claude_desktop_config.json"), R"({"mcpServers": {}})");
    ASSERT_EQ(CoworkInstaller::writeConfig(server), std::nullopt);
    const QByteArray backup = readAll(backupPath());
    const QByteArray written = readAll(configPath());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(configPath()).constData(), &before), 0);

    EXPECT_EQ(CoworkInstaller::writeConfig(server), std::nullopt);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(configPath()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(readAll(configPath()), written);
    EXPECT_EQ(readAll(backupPath()), backup) << "the backup still holds the file before our first change";
}

TEST_F(CoworkInstallerTest, AMovedConnectorIsNoLongerRegistered)
{
    ASSERT_EQ(CoworkInstaller::writeConfig(server), std::nullopt);
    EXPECT_TRUE(CoworkInstaller::isRegistered());
    const QString moved = executable(QStringLiteral("moved/libexec/wrenfold/wrenfold-mcp"), "#!/bin/sh\n");
    platform::setConnectorExecutableForTesting(moved);
    EXPECT_FALSE(CoworkInstaller::isRegistered()) << "the entry names the old place";
    installClaude();
    CoworkInstaller::addToAssistant();
    EXPECT_TRUE(CoworkInstaller::isRegistered());
    EXPECT_EQ(json(readAll(configPath())).value("mcpServers").toObject().value("wrenfold").toObject().value("command"), moved);
}

TEST_F(CoworkInstallerTest, EachOutcomeIsToldInItsOwnNotice)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *title;
        const char *subtitle;
    };
    const QList<Case> cases{
        {"no connector", [&] { platform::setConnectorExecutableForTesting(tree("nowhere/wrenfold-mcp")); },
         "The connector is missing from Wrenfold", "Reinstall Wrenfold and try again."},
        {"a connector that cannot run", [&] { platform::setConnectorExecutableForTesting(tree.file("plain/wrenfold-mcp", "x")); },
         "The connector is missing from Wrenfold", "Reinstall Wrenfold and try again."},
        {"no Claude", [] {}, "Claude is not installed", "Install the Claude app first, then come back here."},
        {"a broken settings file",
         [&] {
             installClaude();
             tree.file(QStringLiteral("config/Claude/claude_desktop_config.json"), "{,");
         },
         "Couldn\u2019t add Wrenfold to Claude", "Claude's settings file could not be read, so Wrenfold left it as it was."},
        {"Claude on PATH only, not running", [&] { installProgram(); }, "Wrenfold is ready for Claude",
         "Open Claude and ask it to open a folder."},
        {"Claude's entry, not running", [&] { installClaude(); }, "Wrenfold is ready for Claude",
         "Open Claude and ask it to open a folder."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        QDir(configHome).removeRecursively();
        platform::setConnectorExecutableForTesting(server);
        c.arrange();
        IslandNoticeService::shared().dismissNotice();
        CoworkInstaller::addToAssistant();
        const auto &notice = IslandNoticeService::shared().notice();
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->title, QString::fromUtf8(c.title));
        EXPECT_EQ(notice->subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(notice->symbol, QStringLiteral("sparkles"));
        EXPECT_EQ(notice->tone, IslandNoticeService::Tone::accent);
        EXPECT_EQ(notice->autoDismiss, 8.0);
        EXPECT_FALSE(notice->primary);
    }
}

/// Starts Claude as the desktop would, and waits until it is seen running.
pid_t startClaude(const QString &program, const std::function<QList<pid_t>()> &pids)
{
    const qsizetype before = pids().size();
    if (!DevApps::start({program}, QDir::homePath()))
        return 0;
    if (!waitUntil([&] { return pids().size() > before; }, 20000))
        return 0;
    const pid_t pid = pids().last();
    const auto assistant = CoworkInstaller::installedAssistant();
    waitUntil([&] { return assistant && CoworkInstaller::runningProcesses(*assistant).contains(pid); }, 20000);
    return pid;
}

bool gone(pid_t pid)
{
    const auto process = platform::ProcessTable::process(pid);
    return !process || process->state == 'Z';
}

TEST_F(CoworkInstallerTest, ARunningClaudeIsAskedToRestartAndStartsAgain)
{
    installClaude();
    auto clock = std::make_shared<platform::ManualTimeSource>();
    CoworkInstaller::setTimeSourceForTesting(clock);
    const pid_t first = startClaude(claudeProgram(), [&] { return startedPids(); });
    ASSERT_GT(first, 0);

    CoworkInstaller::addToAssistant();
    const auto &notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, QStringLiteral("Restart Claude to finish"));
    EXPECT_EQ(notice->subtitle, QStringLiteral("Claude only notices Wrenfold when it starts."));
    EXPECT_EQ(notice->autoDismiss, std::nullopt);
    ASSERT_TRUE(notice->primary && notice->secondary);
    EXPECT_EQ(notice->primary->title, QStringLiteral("Restart Claude"));
    EXPECT_EQ(notice->secondary->title, QStringLiteral("Later"));
    EXPECT_TRUE(CoworkInstaller::isRegistered());

    notice->primary->handler();
    ASSERT_TRUE(waitUntil([&] { return gone(first); }, 20000)) << "asked to quit, it quits";
    // The clock moves only once it has gone, so the start comes from a check that saw it gone.
    ASSERT_TRUE(waitUntil([&] {
        clock->advanceBy(250ms);
        return startedPids().size() == 2;
    }, 20000));
    EXPECT_NE(startedPids().last(), first);
}

TEST_F(CoworkInstallerTest, AClaudeThatWillNotQuitIsLeftOpen)
{
    installClaude(/*ignoreQuit=*/true);
    auto clock = std::make_shared<platform::ManualTimeSource>();
    CoworkInstaller::setTimeSourceForTesting(clock);
    const pid_t first = startClaude(claudeProgram(), [&] { return startedPids(); });
    ASSERT_GT(first, 0);

    CoworkInstaller::restartAssistant();
    clock->advanceBy(9750ms);
    EXPECT_NE(noticeTitle(), QStringLiteral("Claude is still open")) << "the checks last 10 s";
    clock->advanceBy(250ms);
    EXPECT_EQ(noticeTitle(), QStringLiteral("Claude is still open"));
    EXPECT_EQ(IslandNoticeService::shared().notice()->subtitle, QStringLiteral("Quit it from its menu, then open it again."));
    EXPECT_EQ(clock->activeTimerCount(), 0);
    EXPECT_FALSE(gone(first));
    EXPECT_EQ(startedPids(), QList<pid_t>{first}) << "never started a second time";
}

TEST_F(CoworkInstallerTest, AClaudeAlreadyQuitStartsAtOnce)
{
    installClaude();
    auto clock = std::make_shared<platform::ManualTimeSource>();
    CoworkInstaller::setTimeSourceForTesting(clock);
    CoworkInstaller::restartAssistant();
    ASSERT_TRUE(waitUntil([&] { return startedPids().size() == 1; }, 20000)) << "no time passed on the clock";
}

// Runs as uid 65534 inside TheUnreadableFileOfAnotherUserIsLeftAlone.
TEST(CoworkInstallerAsNobody, Child)
{
    const QString config = qEnvironmentVariable("WF_CLAUDE_NOBODY_CONFIG");
    if (config.isEmpty())
        GTEST_SKIP() << "runs only inside CoworkInstallerTest.TheUnreadableFileOfAnotherUserIsLeftAlone";
    ScopedEnvironment env;
    env.set("XDG_CONFIG_HOME", config);
    EXPECT_EQ(CoworkInstaller::writeConfig(QStringLiteral("/usr/libexec/wrenfold/wrenfold-mcp")),
              QStringLiteral("Claude's settings file could not be read, so Wrenfold left it as it was."));
}

TEST_F(CoworkInstallerTest, TheUnreadableFileOfAnotherUserIsLeftAlone)
{
    env.set("PATH", QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString config = nobody.folder() + QStringLiteral("/config");
    QDir().mkpath(config + QStringLiteral("/Claude"));
    ::chmod(QFile::encodeName(config).constData(), 0777);
    ::chmod(QFile::encodeName(config + QStringLiteral("/Claude")).constData(), 0777);
    const QString path = config + QStringLiteral("/Claude/claude_desktop_config.json");
    const QByteArray text = R"({"mcpServers": {"private": {"command": "x", "env": {"KEY": "k"}}}})";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);

    const ProcessResult child = nobody.runSelf({QStringLiteral("--gtest_filter=CoworkInstallerAsNobody.Child")},
                                               {{QStringLiteral("WF_CLAUDE_NOBODY_CONFIG"), config}});
    ASSERT_TRUE(child.finished);
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    EXPECT_EQ(readAll(path), text);
    EXPECT_EQ(QDir(config + QStringLiteral("/Claude")).entryList(QDir::Files | QDir::Hidden), QStringList{"claude_desktop_config.json"})
        << "no backup, no temporary file";
}

} // namespace
} // namespace wf::test
