#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace wf {

class PillStyleButton;
class WorkspaceBanner;
class WorkspaceManagerSheet;
class WorkspaceManagerTabList;
class WorkspaceStatement;
class WorkspaceText;

/// The workspace manager's detail of the selected workspace: its tile, name and home folder with
/// Edit… and Open Workspace (and whether this window shows it); the banner of a window that
/// changed since it was saved and the banner of folders that cannot open; what opening it does;
/// its tabs; and Delete Workspace… and Duplicate below. Built again whenever what it shows
/// changes. GUI thread.
class WorkspaceDetailPane : public QWidget
{
    Q_OBJECT
public:
    WorkspaceDetailPane(WorkspaceManagerSheet *manager, const QString &workspaceID, QWidget *parent = nullptr);

    const QString &workspaceID() const { return m_id; }
    void refresh();

    WorkspaceText *nameLabel() const { return m_name; }
    /// The home folder's line; hidden without a home folder.
    WorkspaceText *homeLabel() const { return m_home; }
    /// The status line's text; empty while this window does not show the workspace.
    QString statusText() const;
    QList<WorkspaceStatement *> statements() const;
    QString lastOpenedText() const;
    /// The banners shown, the out-of-date one first.
    QList<WorkspaceBanner *> banners() const;
    /// A banner's button by its text; none when it is not shown.
    QAbstractButton *bannerButton(const QString &text) const;
    PillStyleButton *editButton() const { return m_edit; }
    PillStyleButton *openButton() const { return m_open; }
    PillStyleButton *duplicateButton() const { return m_duplicate; }
    QAbstractButton *deleteButton() const { return m_delete; }
    WorkspaceManagerTabList *tabList() const { return m_tabs; }

private:
    void rebuildBanners();
    void rebuildOpening();

    QPointer<WorkspaceManagerSheet> m_manager;
    QString m_id;
    QWidget *m_tileHolder;
    WorkspaceText *m_name;
    QWidget *m_homeRow;
    WorkspaceText *m_home;
    QWidget *m_homeSymbolHolder;
    PillStyleButton *m_edit;
    PillStyleButton *m_open;
    QWidget *m_status;
    WorkspaceText *m_statusText;
    QWidget *m_banners;
    QVBoxLayout *m_bannersLayout;
    QWidget *m_opening;
    QVBoxLayout *m_openingLayout;
    WorkspaceManagerTabList *m_tabs;
    QAbstractButton *m_delete;
    PillStyleButton *m_duplicate;
    QString m_bannersKey;
    QString m_openingKey;
};

} // namespace wf
