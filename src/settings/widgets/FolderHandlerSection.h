#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class QPushButton;

namespace wf {

class FolderHandlerState;
class SettingsRow;
class SettingsToggle;

/// The "Your File Manager" section of the General page: the switch that makes folders and
/// "Show in folder" requests of other programs come to Wrenfold, how other file managers offer
/// Wrenfold, and the shortcut that shows the latest download. Each show reads the platform's
/// state again. GUI thread.
class FolderHandlerSection : public QWidget
{
    Q_OBJECT
public:
    explicit FolderHandlerSection(QWidget *parent = nullptr);

    FolderHandlerState *state() const { return m_state; }
    SettingsToggle *toggle() const { return m_toggle; }
    SettingsRow *row(const QString &title) const;
    /// The shortcut chip of "Show latest download"; hidden when there is no shortcut to show.
    QLabel *chip() const { return m_chip; }
    /// "Add to File Managers", shown while no file manager offers Open in Wrenfold.
    QPushButton *addToFileManagersButton() const { return m_addToFileManagers; }

    static QString normalSubtitle();
    static QString blockedSubtitle();
    /// Why the switch is off and greyed: the desktop entry is not installed.
    static QString notInstalledSubtitle();
    /// Why the switch stays on: no other application opens folders.
    static QString soleOpenerSubtitle();
    static QString openWithSubtitle();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateFromState();
    void updateShortcut();
    void updateOpenIn();
    void addToFileManagers();

    FolderHandlerState *m_state;
    SettingsToggle *m_toggle;
    QLabel *m_chip;
    QPushButton *m_addToFileManagers;
    QList<SettingsRow *> m_rows;
};

} // namespace wf
