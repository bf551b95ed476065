/*
 * Builds the developer settings page, whose controls read and write the shared DefaultsStore
 * directly, with no save step. boundToggle() ties a switch to a stored boolean in both directions,
 * while the pickers write when the person chooses. The constructor makes the rows section by
 * section, then runs updateConnectorState() and updateVisibility() once and connects them to the
 * connector, the theme and the store, so later changes update the dependent rows.
 * connectorSwitched() handles the assistant connector's switch, which also drives the connector
 * itself and, when needed, its registration.
 */
#include "terminal/widgets/DevToolsSettings.h"

#include "settings/CommandID.h"
#include "connector/CoworkApproval.h"
#include "connector/CoworkConnector.h"
#include "connector/CoworkInstaller.h"
#include "connector/widgets/CoworkSetupMessage.h"
#include "platform/DefaultsStore.h"
#include "settings/widgets/SettingsGroup.h"
#include "settings/widgets/SettingsGroupLabel.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsStyle.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/WindowTabsSection.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"
#include "terminal/TerminalSyncService.h"
#include "terminal/TerminalTheme.h"
#include "ui/ThemeService.h"
#include "ui/widgets/PillButtonStyle.h"
#include "window/TabContextMenuView.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

using platform::DefaultsStore;

QString key(const char *name) { return QString::fromLatin1(name); }

// The fallback counts just while nothing is stored, so each reader of a key has to pass the same
// one: on this page the prompt is on by default and the other switches are off.
bool storedBool(const char *name, bool fallback) { return DefaultsStore::shared().boolValue(key(name)).value_or(fallback); }

QComboBox *smallPicker(QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return picker;
}

} // namespace

// Makes a switch bound to one stored boolean. Both handlers compare with the store first, which
// ends the loop: after a flip is written, the store's signal finds the switch already right, and
// after a change from elsewhere, a toggled signal finds the value already stored. The handlers
// keep name as a bare pointer, so it must outlive the toggle, as a string constant does.
SettingsToggle *DevToolsSettings::boundToggle(const char *name, bool fallback)
{
    auto *toggle = new SettingsToggle(this);
    const QString k = key(name);
    // The key doubles as the object name, by which toggle() finds the switch.
    toggle->setObjectName(k);
    // Set before the handlers are connected, so showing the stored value writes nothing.
    toggle->setChecked(storedBool(name, fallback));
    // The person's flip writes the setting; a change made elsewhere shows here.
    connect(toggle, &SettingsToggle::toggled, this, [name, fallback](bool on) {
        if (on != storedBool(name, fallback))
            DefaultsStore::shared().setBool(key(name), on);
    });
    connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, toggle, [toggle, k, name, fallback](const QString &changed) {
        if (changed == k && toggle->isChecked() != storedBool(name, fallback))
            toggle->setChecked(storedBool(name, fallback));
    });
    return toggle;
}

DevToolsSettings::DevToolsSettings(QWidget *parent)
    : QWidget(parent)
{
    const auto makeRow = [this](const QString &title, const QString &subtitle, bool isFirst, QWidget *trailing) {
        auto *row = new SettingsRow(title, subtitle, isFirst, std::nullopt, trailing, this);
        m_rows.append(row);
        return row;
    };
    // Puts a label and a group of rows into a layout with no gap between them, and returns it so
    // the caller can add more below, as the assistant section does with its message.
    const auto section = [this](QVBoxLayout *layout, const QString &title, const QList<SettingsRow *> &rows) {
        auto *part = new QVBoxLayout;
        part->setSpacing(0);
        part->addWidget(new SettingsGroupLabel(title, std::nullopt, this));
        part->addWidget(new SettingsGroup(rows, this));
        layout->addLayout(part);
        return part;
    };

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(24);
    layout->addWidget(new SettingsPageHeader(tr("Dev Tools"), tr("Power features for developers."), this));

    section(layout, tr("Source Control"),
            {makeRow(tr("Git status badges"),
                     tr("Overlay a small badge on files inside a Git repository showing their status: modified, new/untracked, "
                        "ignored. Requires Git to be installed."),
                     true, boundToggle(kGitBadgesKey, false))});

    // The terminal picker binds the one terminal setting every way of opening a terminal reads.
    m_terminalPicker = smallPicker(this);
    m_terminalPicker->setObjectName(key(TerminalApp::kSettingKey));
    // The same choices as the General page's Terminal row.
    fillTerminalMenu(m_terminalPicker);
    // activated fires on the person's choice and not on setCurrentIndex(), so selecting an entry
    // in code writes no setting. The other pickers rely on this too.
    connect(m_terminalPicker, &QComboBox::activated, this, [this](int index) {
        DefaultsStore::shared().setString(key(TerminalApp::kSettingKey), m_terminalPicker->itemData(index).toString());
    });

    QWidget *editorControl = nullptr;
    const QList<DevApps::App> editors = DevApps::installedApps(DevApps::editorDesktopIds());
    // With no editor found the row gets a plain label and no picker, which is why
    // editorPickerShown() tests the pointer first.
    if (editors.isEmpty()) {
        auto *none = new QLabel(tr("None found"), this);
        none->setObjectName(QStringLiteral("noEditor"));
        QFont font = none->font();
        font.setPixelSize(12);
        none->setFont(font);
        SettingsStyle::makeSecondary(none);
        editorControl = none;
    } else {
        m_editorPicker = smallPicker(this);
        m_editorPicker->setObjectName(key(kPreferredEditorKey));
        for (const DevApps::App &app : editors)
            m_editorPicker->addItem(app.name.isEmpty() ? app.desktopId : app.name, app.desktopId);
        const QString stored = DefaultsStore::shared().stringValue(key(kPreferredEditorKey)).value_or(QString());
        // A stored editor that is gone is kept as a last entry, so the picker shows the real
        // choice instead of the first installed one.
        if (!stored.isEmpty() && m_editorPicker->findData(stored) < 0)
            m_editorPicker->addItem(tr("%1 (not installed)").arg(stored), stored);
        // findData() gives -1 for no match, which the max turns into the first entry; nothing is
        // stored by this.
        m_editorPicker->setCurrentIndex(std::max(0, m_editorPicker->findData(stored)));
        connect(m_editorPicker, &QComboBox::activated, this, [this](int index) {
            DefaultsStore::shared().setString(key(kPreferredEditorKey), m_editorPicker->itemData(index).toString());
        });
        editorControl = m_editorPicker;
    }
    m_terminalRow = makeRow(tr("Terminal"), tr("App used by “Open in Terminal”."), false, m_terminalPicker);
    m_editorRow = makeRow(tr("Editor"), tr("App used by “Open in Editor”."), false, editorControl);
    section(layout, tr("Menu Actions"),
            {makeRow(tr("Developer actions in menus"),
                     tr("Adds “Open in Terminal/Editor” and “Copy Path” variants (file://, repo-relative, shell-quoted) to the "
                        "right-click menu."),
                     true, boundToggle(kMenuActionsKey, false)),
             m_terminalRow, m_editorRow});

    m_themePicker = smallPicker(this);
    m_themePicker->setObjectName(key(kTerminalThemeKey));
    m_themePicker->setMaximumWidth(180);
    for (const TerminalThemeSpec &theme : TerminalThemeSpec::all())
        m_themePicker->addItem(theme.name, theme.id);
    // With nothing stored the picker shows one-dark; a stored id that matches no theme falls to
    // the first entry.
    m_themePicker->setCurrentIndex(
        std::max(0, m_themePicker->findData(DefaultsStore::shared().stringValue(key(kTerminalThemeKey)).value_or(QStringLiteral("one-dark")))));
    connect(m_themePicker, &QComboBox::activated, this, [this](int index) {
        DefaultsStore::shared().setString(key(kTerminalThemeKey), m_themePicker->itemData(index).toString());
    });
    m_themeRow = makeRow(tr("Theme"), tr("Color scheme for the terminal, whatever the system appearance."), false, m_themePicker);
    m_promptRow = makeRow(tr("Wrenfold prompt"),
                          tr("Show the date, the time and the folder on each line (zsh). Your dotfiles aren’t modified; turn off to "
                             "keep your own prompt."),
                          false, boundToggle(kPowerlinePromptKey, true));
    SettingsToggle *sync = boundToggle(TerminalSyncService::kSettingKey, false);
    // Switching off also unlinks; switching on does no more here than store the setting.
    connect(sync, &SettingsToggle::toggled, this, [](bool on) {
        if (!on)
            TerminalSyncService::shared().unlink();
    });
    section(layout, tr("Terminal"),
            {makeRow(tr("Embedded terminal"),
                     tr("A real shell in a panel docked below the file view that follows the current folder both ways: navigate and "
                        "it “cd”s; “cd” in the shell and the folder follows. Adds “Show Terminal Panel” (%1) to the View and "
                        "right-click menus.")
                         .arg(TabContextMenuView::shortcutText(CommandID::toggleTerminal)),
                     true, boundToggle(kEmbeddedTerminalKey, false)),
             m_themeRow, m_promptRow,
             makeRow(tr("Terminal sync"),
                     tr("Link a window to Konsole or kitty and keep the current folder in sync both ways, with no embedded panel. "
                        "Adds “Link Terminal” (%1) to the Go menu. Uses the terminal chosen in General.")
                         .arg(TabContextMenuView::shortcutText(CommandID::linkTerminal)),
                     false, sync)});

    section(layout, tr("File Info"),
            {makeRow(tr("Advanced permissions (chmod)"),
                     tr("Adds a raw read/write/execute grid + octal to Get Info → Sharing, and a “Permissions” column (ls -l style) "
                        "to List view. The plain-language access menus stay for everyone."),
                     true, boundToggle(kChmodAdvancedKey, false))});

    SettingsToggle *connector = boundToggle(kCoworkConnectorKey, false);
    m_addToClaude = new PillStyleButton(tr("Add to Claude…"), PillButtonStyle{false, std::nullopt, true, false}, this);
    m_addToClaude->setObjectName(QStringLiteral("addToClaude"));
    // How it went shows here, under the button, where the person is looking.
    m_setupMessage = new CoworkSetupMessage(this);
    connect(m_addToClaude, &QPushButton::clicked, this, [this] { CoworkInstaller::addToAssistant(m_setupMessage->presenter()); });
    m_setUpRow = makeRow(tr("Set up in Claude"), QString(), false, m_addToClaude);
    auto *askEveryTime = new PillStyleButton(tr("Ask Every Time"), PillButtonStyle{false, std::nullopt, true, false}, this);
    askEveryTime->setObjectName(QStringLiteral("askEveryTime"));
    // Drops the stored list of allowed tools as a whole. updateVisibility() hides this row once
    // the store reports the key as changed.
    connect(askEveryTime, &QPushButton::clicked, this,
            [] { DefaultsStore::shared().remove(QString::fromLatin1(CoworkApproval::kAllowedToolsKey)); });
    m_allowedToolsRow = makeRow(tr("Changes without asking"), QString(), false, askEveryTime);
    QVBoxLayout *claude = section(layout, tr("Claude"),
            {makeRow(tr("Let Claude use Wrenfold"),
                     tr("Ask Claude to file your downloads or find something, and it works in Wrenfold: it can open and read "
                        "folders, move, copy, rename, tag or trash files, and use your saved servers. Needs the Claude app, on a "
                        "paid plan. Wrenfold asks you before letting it in, nothing is deleted for good, and what it changes on "
                        "your computer you can undo from the Edit menu."),
                     true, connector),
             m_setUpRow, m_allowedToolsRow});
    claude->addSpacing(8);
    claude->addWidget(m_setupMessage);
    // Connected after boundToggle() made its own connection, and Qt calls slots in that order, so
    // the setting is stored before connectorSwitched() runs.
    connect(connector, &SettingsToggle::toggled, this, &DevToolsSettings::connectorSwitched);
    layout->addStretch(1);

    // Both touch rows made above, so they come after the last section; the signals below cover
    // later changes only.
    updateConnectorState();
    updateVisibility();
    connect(&CoworkConnector::shared(), &CoworkConnector::listeningChanged, this, &DevToolsSettings::updateConnectorState);
    connect(&ThemeService::shared(), &ThemeService::currentChanged, this, &DevToolsSettings::updateVisibility);
    connect(&DefaultsStore::shared(), &DefaultsStore::valueChanged, this, [this](const QString &changed) {
        // These keys decide which rows show. The editor key is not among them, so the write in
        // editorPickerShown() does not bring updateVisibility() back.
        if (changed == key(kMenuActionsKey) || changed == key(kEmbeddedTerminalKey) || changed == key(kCoworkConnectorKey)
            || changed == QLatin1String(CoworkApproval::kAllowedToolsKey))
            updateVisibility();
    });
}

// Takes the settings key, not the title; null when the page has no switch for it.
SettingsToggle *DevToolsSettings::toggle(const QString &k) const { return findChild<SettingsToggle *>(k); }

// Titles are compared as translated, and the first match wins; null when there is none.
SettingsRow *DevToolsSettings::row(const QString &title) const
{
    for (SettingsRow *row : m_rows) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

// Works from the stored values rather than the switches, so a change made elsewhere counts the
// same as a flip on this page.
void DevToolsSettings::updateVisibility()
{
    const bool menuActions = storedBool(kMenuActionsKey, false);
    const bool embedded = storedBool(kEmbeddedTerminalKey, false);
    m_terminalRow->setVisible(menuActions);
    m_editorRow->setVisible(menuActions);
    // The terminal's own colour scheme is offered only while ThemeService has no current theme;
    // with one, this row is hidden even if the panel is on.
    m_themeRow->setVisible(embedded && !ThemeService::shared().current());
    m_promptRow->setVisible(embedded);
    m_setUpRow->setVisible(storedBool(kCoworkConnectorKey, false));
    // The tools the person let change things without asking, by their titles, while there are any.
    QStringList titles;
    for (const QString &tool : CoworkApproval::allowedTools())
        titles << CoworkApproval::toolTitle(tool);
    m_allowedToolsRow->setSubtitle(titles.join(QStringLiteral(", ")));
    m_allowedToolsRow->setVisible(!titles.isEmpty());
    // The default editor is chosen once its row is on show, so with the menu actions off this page
    // leaves an unset editor unset.
    if (menuActions)
        editorPickerShown();
}

void DevToolsSettings::editorPickerShown()
{
    // A picker shown with nothing chosen chooses its first editor, which the menu then opens.
    if (!m_editorPicker || !DefaultsStore::shared().stringValue(key(kPreferredEditorKey)).value_or(QString()).isEmpty())
        return;
    // Entry 0 is an installed editor, since a missing one is appended behind them.
    // setCurrentIndex() then brings the picker in line without a second write.
    DefaultsStore::shared().setString(key(kPreferredEditorKey), m_editorPicker->itemData(0).toString());
    m_editorPicker->setCurrentIndex(0);
}

// The setup button is enabled just while the connector listens; otherwise the subtitle says what
// to try.
void DevToolsSettings::updateConnectorState()
{
    const bool listening = CoworkConnector::shared().isListening();
    m_setUpRow->setSubtitle(listening ? tr("If Claude does not see Wrenfold, add it again and restart Claude.")
                                      : tr("Wrenfold could not open the connection. Turn this off and on again."));
    m_addToClaude->setEnabled(listening);
}

void DevToolsSettings::connectorSwitched(bool on)
{
    // Comes first because isListening() below is asked for the outcome of this switch.
    CoworkConnector::shared().syncWithSetting();
    // Switching the connector on for the first time registers it without a further click.
    if (!on)
        m_setupMessage->hide();
    // Three things must hold: switched on, listening and not yet registered. Switching off and on
    // again after registration therefore does not repeat the setup; the button is there for that.
    if (on && CoworkConnector::shared().isListening() && !CoworkInstaller::isRegistered())
        CoworkInstaller::addToAssistant(m_setupMessage->presenter());
}

} // namespace wf
