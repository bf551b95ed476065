// The Dev Tools page offscreen: what each control shows and writes, which rows show when, and
// what it asks of the terminal link and the assistant's connector.

#include "terminal/widgets/DevToolsSettings.h"

#include "connector/CoworkApproval.h"
#include "connector/CoworkConnector.h"
#include "connector/CoworkInstaller.h"
#include "operations/FileOperations.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/StandInCalls.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "terminal/TerminalApp.h"
#include "terminal/TerminalSyncService.h"
#include "ui/AppTheme.h"
#include "ui/IslandNoticeService.h"
#include "ui/ThemeService.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/FakeClaude.h"
#include "support/TaskSupport.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

class DevToolsSettingsTest : public FakeClaude
{
protected:
    void SetUp() override
    {
        FakeClaude::SetUp();
        platform::StandInCalls::takeForTesting();
        TerminalSyncService::shared().resetForTesting();
        CoworkConnector::shared().setListeningForTesting(false);
        // The page's switch is what is tested here, not the socket.
        CoworkConnector::setSyncHookForTesting([] { platform::StandInCalls::record(QStringLiteral("CoworkConnector::syncWithSetting()")); });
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
        EXPECT_TRUE(platform::StandInCalls::takeForTesting().isEmpty()) << "showing the page asks nothing";
        flip(page, DevToolsSettings::kCoworkConnectorKey);
        EXPECT_EQ(platform::StandInCalls::takeForTesting(), QStringList{"CoworkConnector::syncWithSetting()"});
        EXPECT_EQ(CoworkInstaller::isRegistered(), c.listening);
        if (c.written)
            EXPECT_TRUE(QFileInfo::exists(configPath()));
        else if (c.registered) {
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(configPath()).constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "not written again";
        }
        else
            EXPECT_FALSE(QFileInfo::exists(configPath()));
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
        ASSERT_TRUE(IslandNoticeService::shared().notice());
        EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("Wrenfold is ready for Claude"));
    }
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
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Changes without asking"));
    button->click();
    EXPECT_FALSE(defaults.contains(QString::fromLatin1(CoworkApproval::kAllowedToolsKey)));
    EXPECT_TRUE(row->isHidden());
}

} // namespace
} // namespace wf::test
