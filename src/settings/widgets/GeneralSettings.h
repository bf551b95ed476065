#pragma once

#include "devices/DeviceImport.h"

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace wf {

class DefaultFolderPicker;
class LanguagePicker;
class SettingsGroup;
class SettingsRow;
class SettingsToggle;

/// The General page of the settings: the display language, what happens at login and at
/// launch, and the remembered photo import folders of phones and tablets. Every control writes
/// at once; the login entry and the devices are read again each time the page is shown.
/// GUI thread.
class GeneralSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kRestoreSessionKey[] = "Wrenfold.settings.restoreSession";
    static constexpr char kShowInMenuBarKey[] = "Wrenfold.settings.showInMenuBar";

    explicit GeneralSettings(QWidget *parent = nullptr);

    /// The row titled `title`, or none.
    SettingsRow *row(const QString &title) const;
    SettingsToggle *toggle(const QString &key) const;
    LanguagePicker *languagePicker() const { return m_languagePicker; }
    DefaultFolderPicker *folderPicker() const { return m_folderPicker; }
    /// The rows of the iPhone & iPad section, in order.
    QList<SettingsRow *> deviceRows() const;
    /// Whether the device list was read since the last reload began.
    bool deviceListRead() const { return m_devicesRead; }

    /// Reads the remembered devices again and rebuilds their rows when read.
    void reloadImportFolders();
    /// Reads the app's autostart entry back into the "Open at login" row.
    void refreshLoginState();

    /// `path` with the home folder, as a whole leading component, written "~". Pure.
    static QString tildePath(const QString &path, const QString &home);

protected:
    void showEvent(QShowEvent *event) override;

private:
    /// The Window & Tabs rows, in order.
    QList<SettingsRow *> windowAndTabsRows();
    void showDevices(const QList<DeviceImport::Remembered> &devices);
    SettingsRow *makeRow(const QString &title, const QString &subtitle, bool isFirst, QWidget *trailing,
                         const std::optional<QString> &symbol = std::nullopt);

    QList<SettingsRow *> m_rows;
    LanguagePicker *m_languagePicker = nullptr;
    DefaultFolderPicker *m_folderPicker = nullptr;
    SettingsToggle *m_loginToggle = nullptr;
    SettingsRow *m_loginRow = nullptr;
    QVBoxLayout *m_devicesSection = nullptr;
    SettingsGroup *m_devicesGroup = nullptr;
    quint64 m_devicesGeneration = 0;
    bool m_devicesRead = false;
};

} // namespace wf
