#pragma once

#include "settings/BehaviorFolders.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;

namespace wf {

class FolderRulesSettingsSheet;
class GlassPillButton;
class MiddleElidedLabel;
class SettingsRow;
class SettingsToggle;

/// One folder of the Folder Rules page: its icon at 28 (half transparent when the folder is
/// not found), its name over the counts and where it lies, and "Rules…", which opens the
/// folder's rules sheet. Rows after the first draw a divider 54 px in. GUI thread.
class BehaviorFolderRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSide = 28;

    BehaviorFolderRow(const BehaviorFolders::Folder &folder, bool isFirst, QWidget *parent = nullptr);

    const BehaviorFolders::Folder &folder() const { return m_folder; }
    QString name() const;
    QString detail() const;
    GlassPillButton *rulesButton() const { return m_rules; }
    /// Whether the icon is drawn whole (the folder was found) or at half opacity.
    bool iconIsDimmed() const { return !m_folder.found; }
    /// Whether the folder's own icon has replaced the theme's folder icon shown at first.
    bool showsOwnIcon() const { return m_ownIcon; }

Q_SIGNALS:
    void rulesRequested(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showIcon(const QIcon &icon);

    BehaviorFolders::Folder m_folder;
    bool m_isFirst;
    bool m_ownIcon = false;
    QLabel *m_icon;
    QLabel *m_name;
    MiddleElidedLabel *m_detail;
    GlassPillButton *m_rules;
};

/// The Folder Rules page of the settings: every folder that has rules, each opening its rules
/// sheet, with a footer on where rules never run; and the switch that keeps folders tidy in
/// the background while Wrenfold is closed, whose subtitle says when the desktop's startup
/// programs have the agent switched off. The folders follow the rules service as rules are
/// added, edited or removed anywhere. GUI thread.
class BehaviorSettings : public QWidget
{
    Q_OBJECT
public:
    explicit BehaviorSettings(QWidget *parent = nullptr);

    /// The folder rows shown now (none while there is no folder).
    QList<BehaviorFolderRow *> folderRows() const;
    /// The "No folder rules yet" row while there is no folder.
    SettingsRow *emptyRow() const { return m_empty; }
    SettingsRow *backgroundRow() const { return m_backgroundRow; }
    SettingsToggle *backgroundToggle() const { return m_background; }
    QLabel *footer() const { return m_footer; }
    /// The rules sheet while it shows.
    FolderRulesSettingsSheet *rulesSheet() const;

    /// Opens the rules sheet of the folder at `path`.
    void showRules(const QString &path);
    /// Lists the folders again from the rules service.
    void reloadFolders();
    /// Reads the agent's entry again into the background row's subtitle.
    void refreshBackgroundState();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_folders = nullptr;
    QVBoxLayout *m_folderColumn = nullptr;
    SettingsRow *m_empty = nullptr;
    QLabel *m_footer = nullptr;
    SettingsRow *m_backgroundRow = nullptr;
    SettingsToggle *m_background = nullptr;
    QPointer<FolderRulesSettingsSheet> m_sheet;
};

} // namespace wf
