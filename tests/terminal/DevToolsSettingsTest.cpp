// The Dev Tools page offscreen: what each control shows and writes, which rows show when, and
// what it asks of the terminal link and the assistant's connector.

#include "terminal/widgets/DevToolsSettings.h"

#include "connector/CoworkApproval.h"
#include "connector/CoworkConnector.h"
#include "connector/CoworkInstaller.h"
#include "connector/widgets/CoworkSetupMessage.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/RecordedCalls.h"
#include "platform/TimeSource.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"
#include "terminal/TerminalSyncService.h"
#include "ui/AppTheme.h"
#include "ui/IslandNoticeService.h"
#include "ui/ThemeService.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/FakeClaude.h"
#include "support/ScreenReaderChild.h"
#include "support/TaskSupport.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>

#include <QtGui/QAccessible>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

class DevToolsSettingsTest : public FakeClaude
{
protected:
    void SetUp() override
    {
        FakeClaude::SetUp();
        platform::RecordedCalls::takeForTesting();
        TerminalSyncService::shared().resetForTesting();
        CoworkConnector::shared().setListeningForTesting(false);
        // The page's switch is what is tested here, not the socket.
        CoworkConnector::setSyncHookForTesting([] { platform::RecordedCalls::record(QStringLiteral("CoworkConnector::syncWithSetting()")); });
    }
    void TearDown() override
    {
        ThemeService::shared().apply(std::nullopt);
        CoworkConnector::setSyncHookForTesting({});
        CoworkConnector::shared().setListeningForTesting(false);
        TerminalSyncService::shared().resetForTesting();
        FakeClaude::TearDown();
    }
    static QString key(const char *name) { return QString::fromLatin1(name); }
    /// Writes the setting as the person's flip does: through the page's switch.
    static void flip(DevToolsSettings &page, const char *name) { page.toggle(key(name))->click(); }
    std::optional<QString> stored(const char *name) const { return defaults.stringValue(key(name)); }
};

TEST_F(DevToolsSettingsTest, AFreshPageShowsItsDefaultsAndWritesNothing)
{
    DevToolsSettings page;
    EXPECT_TRUE(page.toggle(key(DevToolsSettings::kPowerlinePromptKey))->isChecked());
    EXPECT_FALSE(page.toggle(key(DevToolsSettings::kGitBadgesKey))->isChecked());
    EXPECT_EQ(page.themePicker()->currentData().toString(), QStringLiteral("one-dark"));
    EXPECT_LE(page.themePicker()->maximumWidth(), 180);
    EXPECT_EQ(page.terminalPicker()->currentText(), QStringLiteral("Default Terminal"));
    for (const char *hidden : {"Terminal", "Editor", "Theme", "Wrenfold prompt", "Set up in Claude"})
        EXPECT_TRUE(page.row(QString::fromUtf8(hidden))->isHidden()) << hidden;
    EXPECT_EQ(stored(TerminalApp::kSettingKey), std::nullopt);
    EXPECT_EQ(stored(DevToolsSettings::kPreferredEditorKey), std::nullopt);
    EXPECT_TRUE(page.row(QStringLiteral("Embedded terminal"))->subtitle()->contains(u"(Ctrl+Alt+Shift+T)"));
    EXPECT_TRUE(page.row(QStringLiteral("Terminal sync"))->subtitle()->contains(u"(Ctrl+Alt+Shift+L)"));
    EXPECT_TRUE(page.row(QStringLiteral("Terminal sync"))->subtitle()->contains(u"Konsole or kitty"));
}

TEST_F(DevToolsSettingsTest, TheMenuActionsShowBothPickersAndChooseTheFirstEditor)
{
    reset();
    install(QStringLiteral("kitty.desktop"));
    install(QStringLiteral("cursor.desktop"));
    install(QStringLiteral("code.desktop"));
    DevToolsSettings page;
    EXPECT_EQ(stored(DevToolsSettings::kPreferredEditorKey), std::nullopt) << "not shown yet";
    flip(page, DevToolsSettings::kMenuActionsKey);
    EXPECT_EQ(defaults.boolValue(key(DevToolsSettings::kMenuActionsKey)), true);
    EXPECT_FALSE(page.row(QStringLiteral("Terminal"))->isHidden());
    EXPECT_FALSE(page.row(QStringLiteral("Editor"))->isHidden());
    EXPECT_EQ(stored(DevToolsSettings::kPreferredEditorKey), QStringLiteral("code.desktop")) << "the first in the editors' order";
    EXPECT_EQ(stored(TerminalApp::kSettingKey), std::nullopt) << "the terminal picker writes nothing when shown";

    QStringList terminals;
    for (int i = 0; i < page.terminalPicker()->count(); ++i)
        terminals.append(page.terminalPicker()->itemData(i).toString());
    EXPECT_EQ(terminals, (QStringList{"terminal", "kitty.desktop"}));
    page.terminalPicker()->activated(1);
    EXPECT_EQ(stored(TerminalApp::kSettingKey), QStringLiteral("kitty.desktop"));
    const QString folder = tree.dir(QStringLiteral("work"));
    ASSERT_TRUE(finish(FileOperations::openTerminal(QUrl::fromLocalFile(folder))));
    EXPECT_EQ(recorded(QStringLiteral("kitty.desktop")), (QStringList{folder, "--directory", folder}));

    flip(page, DevToolsSettings::kMenuActionsKey);
    EXPECT_TRUE(page.row(QStringLiteral("Terminal"))->isHidden());
    EXPECT_EQ(stored(DevToolsSettings::kPreferredEditorKey), QStringLiteral("code.desktop")) << "kept while hidden";
}

TEST_F(DevToolsSettingsTest, NoEditorShowsNoneFoundAndAGoneTerminalStaysChosen)
{
    reset();
    defaults.setBool(key(DevToolsSettings::kMenuActionsKey), true);
    defaults.setString(key(TerminalApp::kSettingKey), QStringLiteral("kitty.desktop"));
    DevToolsSettings page;
    EXPECT_EQ(page.editorPicker(), nullptr);
    const auto *none = page.row(QStringLiteral("Editor"))->trailing();
    ASSERT_TRUE(qobject_cast<const QLabel *>(none));
    EXPECT_EQ(static_cast<const QLabel *>(none)->text(), QStringLiteral("None found"));
    EXPECT_EQ(static_cast<const QLabel *>(none)->font().pixelSize(), 12);
    EXPECT_EQ(stored(DevToolsSettings::kPreferredEditorKey), std::nullopt);
    EXPECT_EQ(page.terminalPicker()->currentText(), QStringLiteral("kitty.desktop (not installed)"));
    EXPECT_EQ(stored(TerminalApp::kSettingKey), QStringLiteral("kitty.desktop"));
}

TEST_F(DevToolsSettingsTest, TheThemeRowFollowsTheEmbeddedTerminalAndTheAppTheme)
{
    defaults.setString(key(DevToolsSettings::kTerminalThemeKey), QStringLiteral("tokyo-night"));
    DevToolsSettings page;
    flip(page, DevToolsSettings::kEmbeddedTerminalKey);
    EXPECT_FALSE(page.row(QStringLiteral("Theme"))->isHidden());
    EXPECT_FALSE(page.row(QStringLiteral("Wrenfold prompt"))->isHidden());
    ThemeService::shared().apply(AppTheme::named(QStringLiteral("paper")));
    EXPECT_TRUE(page.row(QStringLiteral("Theme"))->isHidden()) << "an app theme colours the terminal itself";
    ThemeService::shared().apply(std::nullopt);
    EXPECT_FALSE(page.row(QStringLiteral("Theme"))->isHidden());

    flip(page, DevToolsSettings::kPowerlinePromptKey);
    flip(page, DevToolsSettings::kEmbeddedTerminalKey);
    EXPECT_TRUE(page.row(QStringLiteral("Theme"))->isHidden());
    EXPECT_TRUE(page.row(QStringLiteral("Wrenfold prompt"))->isHidden());
    EXPECT_EQ(stored(DevToolsSettings::kTerminalThemeKey), QStringLiteral("tokyo-night")) << "kept while hidden";
    EXPECT_EQ(defaults.boolValue(key(DevToolsSettings::kPowerlinePromptKey)), false);
}

TEST_F(DevToolsSettingsTest, TerminalSyncOffEndsTheLink)
{
    defaults.setBool(key(TerminalSyncService::kSettingKey), true);
    DevToolsSettings page;
    flip(page, TerminalSyncService::kSettingKey);
    EXPECT_EQ(defaults.boolValue(key(TerminalSyncService::kSettingKey)), false);
    ASSERT_FALSE(TerminalSyncService::shared().calls().isEmpty());
    EXPECT_EQ(TerminalSyncService::shared().calls().last().kind, TerminalSyncService::Call::Kind::unlink);
    const qsizetype calls = TerminalSyncService::shared().calls().size();
    flip(page, TerminalSyncService::kSettingKey);
    EXPECT_EQ(TerminalSyncService::shared().calls().size(), calls) << "switching it on does nothing at once";
}

TEST_F(DevToolsSettingsTest, TheConnectorRegistersOnlyWhenItListensAndIsNotRegistered)
{
    struct Case {
        const char *name;
        bool listening;
        bool registered;
        bool written;
        const char *subtitle;
    };
    const QList<Case> cases{
        {"listening, not registered", true, false, true, "If Claude does not see Wrenfold, add it again and restart Claude."},
        {"listening, registered", true, true, false, "If Claude does not see Wrenfold, add it again and restart Claude."},
        {"not listening", false, false, false, "Wrenfold could not open the connection. Turn this off and on again."},
    };
    installClaude();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults.remove(key(DevToolsSettings::kCoworkConnectorKey));
        QDir(configHome + QStringLiteral("/Claude")).removeRecursively();
        if (c.registered) {
            ASSERT_EQ(CoworkInstaller::writeConfig(server), std::nullopt);
        }
        struct stat before {};
        ::stat(QFile::encodeName(configPath()).constData(), &before);
        CoworkConnector::shared().setListeningForTesting(c.listening);
        DevToolsSettings page;
        EXPECT_TRUE(platform::RecordedCalls::takeForTesting().isEmpty()) << "showing the page asks nothing";
        flip(page, DevToolsSettings::kCoworkConnectorKey);
        EXPECT_EQ(platform::RecordedCalls::takeForTesting(), QStringList{"CoworkConnector::syncWithSetting()"});
        EXPECT_EQ(CoworkInstaller::isRegistered(), c.listening);
        if (c.written) {
            EXPECT_TRUE(QFileInfo::exists(configPath()));
        } else if (c.registered) {
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(configPath()).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "not written again";
        } else {
            EXPECT_FALSE(QFileInfo::exists(configPath()));
        }
        SettingsRow *setUp = page.row(QStringLiteral("Set up in Claude"));
        EXPECT_FALSE(setUp->isHidden());
        EXPECT_EQ(setUp->subtitle(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(page.addToClaudeButton()->isEnabled(), c.listening);
        CoworkConnector::shared().setListeningForTesting(!c.listening);
        EXPECT_EQ(page.addToClaudeButton()->isEnabled(), !c.listening) << "follows the listener";
    }
}

TEST_F(DevToolsSettingsTest, AddToClaudeWritesTheEntryEachTimeItIsPressed)
{
    installClaude();
    defaults.setBool(key(DevToolsSettings::kCoworkConnectorKey), true);
    CoworkConnector::shared().setListeningForTesting(true);
    DevToolsSettings page;
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        QFile::remove(configPath());
        page.addToClaudeButton()->click();
        EXPECT_TRUE(CoworkInstaller::isRegistered());
        EXPECT_EQ(page.setupMessage()->title(), QStringLiteral("Wrenfold is ready for Claude"));
    }
}

/// Starts the fake Claude as the desktop would and waits until the installer sees it run.
bool startRunningClaude(const QString &program)
{
    if (!DevApps::start({program}, QDir::homePath()))
        return false;
    return waitUntil([] {
        const auto assistant = CoworkInstaller::installedAssistant();
        return assistant && !CoworkInstaller::runningProcesses(*assistant).isEmpty();
    }, 20000);
}

TEST_F(DevToolsSettingsTest, TheOutcomeOfAddToClaudeShowsUnderTheButtonNotBehindTheWindow)
{
    auto clock = std::make_shared<platform::ManualTimeSource>();
    CoworkInstaller::setTimeSourceForTesting(clock);
    const auto resetClock = qScopeGuard([] { CoworkInstaller::setTimeSourceForTesting(nullptr); });
    defaults.setBool(key(DevToolsSettings::kCoworkConnectorKey), true);
    CoworkConnector::shared().setListeningForTesting(true);
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *title;
        const char *detail;
        bool asks;
    };
    const QList<Case> cases{
        {"ready", [&] { installClaude(); }, "Wrenfold is ready for Claude", "Open Claude and ask it to open a folder.", false},
        {"a failure with its reason",
         [&] {
             installClaude();
             tree.file(QStringLiteral("config/Claude/claude_desktop_config.json"), "{,");
         },
         "Couldn\u2019t add Wrenfold to Claude", "Claude's settings file could not be read, so Wrenfold left it as it was.", false},
        {"Claude running",
         [&] {
             QFile::remove(configPath());
             installClaude(/*ignoreQuit=*/true);
             ASSERT_TRUE(startRunningClaude(tree(QStringLiteral("bin/claude-%1").arg(::getpid()))));
         },
         "Restart Claude to finish", "Claude only notices Wrenfold when it starts.", true},
    };
    DevToolsSettings page;
    page.resize(640, 1400);
    page.show();
    CoworkSetupMessage *message = page.setupMessage();
    EXPECT_FALSE(message->isVisible()) << "nothing to tell before the button is pressed";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        IslandNoticeService::shared().dismissNotice();
        page.addToClaudeButton()->click();
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(message->detail(), QString::fromUtf8(c.detail));
        EXPECT_GT(message->geometry().top(), page.addToClaudeButton()->mapTo(&page, QPoint(0, 0)).y()) << "under the button";
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(message);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::AlertMessage);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromUtf8(c.title));
        EXPECT_EQ(read->text(QAccessible::Description), QString::fromUtf8(c.detail));
        EXPECT_EQ(message->restartButton()->isVisible(), c.asks);
        EXPECT_EQ(message->laterButton()->isVisible(), c.asks);
        EXPECT_FALSE(IslandNoticeService::shared().notice()) << "nothing in the browser window's island";
    }

    // The question's buttons: Later puts it away; Restart asks Claude to quit, and one that
    // stays open is told here too.
    message->laterButton()->click();
    EXPECT_FALSE(message->isVisible());
    page.addToClaudeButton()->click();
    ASSERT_TRUE(message->restartButton()->isVisible());
    message->restartButton()->click();
    EXPECT_FALSE(message->restartButton()->isVisible()) << "answered once";
    clock->advanceBy(10s);
    EXPECT_EQ(message->title(), QStringLiteral("Claude is still open"));
    EXPECT_EQ(message->detail(), QStringLiteral("Quit it from its menu, then open it again."));
    EXPECT_FALSE(IslandNoticeService::shared().notice());

    // Switching the connector off puts the message away with it.
    flip(page, DevToolsSettings::kCoworkConnectorKey);
    EXPECT_FALSE(message->isVisible());
}

TEST_F(DevToolsSettingsTest, TheRestartQuestionIsScrolledIntoViewWithItsFirstButtonFocused)
{
    defaults.setBool(key(DevToolsSettings::kCoworkConnectorKey), true);
    CoworkConnector::shared().setListeningForTesting(true);
    installClaude(/*ignoreQuit=*/true);
    ASSERT_TRUE(startRunningClaude(tree(QStringLiteral("bin/claude-%1").arg(::getpid()))));
    // The page as the Settings window holds it: in a scroll area shorter than the page.
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto *page = new DevToolsSettings;
    scroll.setWidget(page);
    scroll.resize(640, 420);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll, 30000));
    ASSERT_GT(page->height(), scroll.viewport()->height());
    CoworkSetupMessage *message = page->setupMessage();
    page->addToClaudeButton()->click();
    ASSERT_TRUE(message->restartButton()->isVisible());
    const QRect viewport = scroll.viewport()->rect();
    for (QPushButton *button : {message->restartButton(), message->laterButton()}) {
        SCOPED_TRACE(qPrintable(button->text()));
        EXPECT_TRUE(waitUntil(
            [&] { return viewport.contains(QRect(button->mapTo(scroll.viewport(), QPoint(0, 0)), button->size())); }, 30000))
            << "within the viewport";
    }
    EXPECT_EQ(scroll.focusWidget(), message->restartButton());
    message->laterButton()->click();
}

constexpr char kSetupAlertChild[] = "WF_CLAUDE_SETUP_ALERT_CHILD";

std::vector<std::pair<QAccessible::Role, QString>> &heardAlerts()
{
    static std::vector<std::pair<QAccessible::Role, QString>> heard;
    return heard;
}

void hearAlert(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::Alert && event->accessibleInterface())
        heardAlerts().emplace_back(event->accessibleInterface()->role(), event->accessibleInterface()->text(QAccessible::Name));
}

// Runs under a screen reader's bus inside DevToolsSettingsAnnouncing.TheOutcomeOfAddToClaudeIsAnnounced.
TEST_F(DevToolsSettingsTest, AnnouncingChild)
{
    if (!qEnvironmentVariableIsSet(kSetupAlertChild))
        GTEST_SKIP() << "runs only inside DevToolsSettingsAnnouncing.TheOutcomeOfAddToClaudeIsAnnounced";
    ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }, 30000));
    installClaude();
    defaults.setBool(key(DevToolsSettings::kCoworkConnectorKey), true);
    CoworkConnector::shared().setListeningForTesting(true);
    DevToolsSettings page;
    page.show();
    heardAlerts().clear();
    QAccessible::installUpdateHandler(hearAlert);
    page.addToClaudeButton()->click();
    QAccessible::installUpdateHandler(nullptr);
    const std::vector<std::pair<QAccessible::Role, QString>> expected{{QAccessible::AlertMessage, QStringLiteral("Wrenfold is ready for Claude")}};
    EXPECT_EQ(heardAlerts(), expected);
}

TEST(DevToolsSettingsAnnouncing, TheOutcomeOfAddToClaudeIsAnnounced)
{
    // Only a platform with an accessibility bridge dispatches events: the test runs again under
    // Xvfb with the bridge on.
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << missing->toStdString() << " is missing";
    if (!QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        GTEST_SKIP() << "at-spi2-core's bus launcher is missing";
    if (!expectPassesWithScreenReader(kSetupAlertChild, QStringLiteral("DevToolsSettingsTest.AnnouncingChild")))
        GTEST_SKIP() << "no private session bus";
}

} // namespace
} // namespace wf::test

namespace wf::test {
namespace {

TEST_F(DevToolsSettingsTest, TheToolsAllowedWithoutAskingAreListedUntilAskedAgain)
{
    DevToolsSettings page;
    SettingsRow *row = page.row(QStringLiteral("Changes without asking"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isHidden()) << "nothing allowed yet";
    defaults.set(QString::fromLatin1(CoworkApproval::kAllowedToolsKey), QVariantList{QStringLiteral("move"), QStringLiteral("set_tags")});
    EXPECT_FALSE(row->isHidden());
    EXPECT_EQ(row->subtitle(), QStringLiteral("Move files, Tag files"));
    auto *button = page.findChild<QPushButton *>(QStringLiteral("askEveryTime"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Ask Every Time"));
    // Read by its caption; the row's title tells what it is about.
    QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Ask Every Time"));
    EXPECT_TRUE(readable->text(QAccessible::Description).contains(QStringLiteral("Changes without asking")));
    button->click();
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(CoworkApproval::kAllowedToolsKey)));
    EXPECT_TRUE(row->isHidden());
}

} // namespace
} // namespace wf::test
