#pragma once

#include <QtWidgets/QWidget>

class QComboBox;
class QLabel;

namespace wf {

class CoworkSetupMessage;
class PillStyleButton;
class SettingsRow;
class SettingsToggle;

/// The Dev Tools page of the settings: git badges, the developer rows of the context menu
/// with the terminal and the editor they open, the embedded terminal with its theme and
/// prompt, terminal sync, the advanced permission controls, and the assistant's connector.
///
/// Every control writes its setting at once, and a change made elsewhere shows here. The
/// lists of terminals and editors are read when the page is made. GUI thread only.
class DevToolsSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kGitBadgesKey[] = "Wrenfold.settings.devtools.gitBadges";
    static constexpr char kMenuActionsKey[] = "Wrenfold.settings.devtools.menuActions";
    static constexpr char kPreferredEditorKey[] = "Wrenfold.settings.devtools.preferredEditor";
    static constexpr char kChmodAdvancedKey[] = "Wrenfold.settings.devtools.chmodAdvanced";
    static constexpr char kEmbeddedTerminalKey[] = "Wrenfold.settings.devtools.embeddedTerminal";
    static constexpr char kTerminalThemeKey[] = "Wrenfold.settings.devtools.terminalTheme";
    static constexpr char kPowerlinePromptKey[] = "Wrenfold.settings.devtools.terminalPowerlinePrompt";
    static constexpr char kCoworkConnectorKey[] = "Wrenfold.settings.devtools.coworkConnector";

    explicit DevToolsSettings(QWidget *parent = nullptr);

    /// The switch bound to `key`, or none.
    SettingsToggle *toggle(const QString &key) const;
    /// The row titled `title`, or none.
    SettingsRow *row(const QString &title) const;
    QComboBox *terminalPicker() const { return m_terminalPicker; }
    /// None when no editor is installed ("None found" shows instead).
    QComboBox *editorPicker() const { return m_editorPicker; }
    QComboBox *themePicker() const { return m_themePicker; }
    PillStyleButton *addToClaudeButton() const { return m_addToClaude; }
    /// How adding to Claude went, under the button.
    CoworkSetupMessage *setupMessage() const { return m_setupMessage; }

private:
    SettingsToggle *boundToggle(const char *key, bool fallback);
    void updateVisibility();
    void updateConnectorState();
    void connectorSwitched(bool on);
    void editorPickerShown();

    QList<SettingsRow *> m_rows;
    QComboBox *m_terminalPicker = nullptr;
    QComboBox *m_editorPicker = nullptr;
    QComboBox *m_themePicker = nullptr;
    PillStyleButton *m_addToClaude = nullptr;
    CoworkSetupMessage *m_setupMessage = nullptr;
    SettingsRow *m_terminalRow = nullptr;
    SettingsRow *m_editorRow = nullptr;
    SettingsRow *m_themeRow = nullptr;
    SettingsRow *m_promptRow = nullptr;
    SettingsRow *m_setUpRow = nullptr;
    SettingsRow *m_allowedToolsRow = nullptr;
    bool m_editorShown = false;
};

} // namespace wf
