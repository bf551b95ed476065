#pragma once

#include "settings/CloudDrivesRows.h"

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace wf {

class SettingsPageHeader;
class SettingsRow;
class SettingsToggle;

/// The Cloud Drives page of the settings: which cloud drives the sidebar lists. iCloud Drive
/// as a whole where the system has it (never on Linux), then the seven known providers, found
/// or not, and every further provider folder found. Each switch goes through the provider
/// service and rebuilds the sidebar's sections at once, so every open sidebar follows. The
/// page asks the service to look again each time it is shown, and follows its domains.
/// GUI thread only.
class CloudSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr char kShowICloudDriveKey[] = "Wrenfold.settings.showICloudDrive";

    explicit CloudSettings(QWidget *parent = nullptr);
    ~CloudSettings() override;

    SettingsPageHeader *header() const { return m_header; }
    /// The iCloud Drive section; none where the system has no iCloud Drive.
    QWidget *iCloudSection() const { return m_iCloud; }
    SettingsToggle *iCloudToggle() const { return m_iCloudToggle; }
    /// The rows shown now, with what each stands for.
    QList<SettingsRow *> rows() const { return m_rows; }
    const QList<CloudDriveRow> &rowModels() const { return m_models; }
    /// The switch of the row for `key` (a known provider's key, or a further domain's id).
    SettingsToggle *toggle(const QString &key) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRebuild();
    void rebuildRows();
    void switchRow(const CloudDriveRow &row, bool shown);

    SettingsPageHeader *m_header = nullptr;
    QWidget *m_iCloud = nullptr;
    SettingsToggle *m_iCloudToggle = nullptr;
    QVBoxLayout *m_providers = nullptr;
    QWidget *m_group = nullptr;
    QList<SettingsRow *> m_rows;
    QList<CloudDriveRow> m_models;
    bool m_rebuildScheduled = false;
};

} // namespace wf
