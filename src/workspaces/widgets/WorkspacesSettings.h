#pragma once

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QComboBox;
class QVBoxLayout;

namespace wf {

class SettingsGroup;
class WorkspaceSettingsRow;

/// The Workspaces page of the settings window: the workspace to open at launch
/// ("Wrenfold.settings.launchWorkspaceID", written as soon as it is chosen) and one row per
/// saved workspace to rename it, change its layout, switch its automatic saving and delete it.
/// It follows the saved list; rows are kept by id, so a name being typed survives a redraw.
/// GUI thread.
class WorkspacesSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kLaunchKey = "Wrenfold.settings.launchWorkspaceID";

    explicit WorkspacesSettings(QWidget *parent = nullptr);

    QComboBox *launchPicker() const { return m_picker; }
    QList<WorkspaceSettingsRow *> rows() const;
    /// Forgets the launch choice when it named `id`.
    void forgetLaunchWorkspace(const QString &id);

private:
    void refresh();
    void refreshPicker();

    QComboBox *m_picker;
    QVBoxLayout *m_rows;
    SettingsGroup *m_group;
    QWidget *m_empty = nullptr;
    QList<QPointer<WorkspaceSettingsRow>> m_rowOrder;
    bool m_filling = false;
};

} // namespace wf
