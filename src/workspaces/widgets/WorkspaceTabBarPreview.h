#pragma once

#include "workspaces/WorkspaceDraft.h"

#include <QtWidgets/QWidget>

namespace wf {

/// How a workspace will look in the tab bar, in the editor: the workspace's tab (its tile and
/// name on its tint at 18 %, "Untitled" for a blank name) and its first two folders' tabs, on a
/// faint rounded strip, with the caption "In the tab bar". One element for assistive tools,
/// "Preview in the tab bar". GUI thread.
class WorkspaceTabBarPreview : public QWidget
{
    Q_OBJECT
public:
    explicit WorkspaceTabBarPreview(QWidget *parent = nullptr);

    void setDraft(const WorkspaceDraft &draft);
    /// The workspace tab's name, then the folder tabs' names.
    QStringList texts() const;
    QString accessibleText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Folder {
        QString name;
        QString symbol;
    };
    QString workspaceName() const;
    double stripWidth() const;

    WorkspaceColor m_color = WorkspaceColor::blue;
    WorkspaceSymbol m_symbol = WorkspaceSymbol::stack;
    QString m_name;
    QList<Folder> m_folders;
};

} // namespace wf
