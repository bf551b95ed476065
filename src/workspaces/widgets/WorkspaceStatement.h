#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class WorkspaceSymbolView;
class WorkspaceText;

/// One line of what a workspace does when opened: the symbol (13 px, 16 wide) in the success
/// colour when active, else the secondary colour, beside the title (12.5 px) over the detail
/// (11.5 px, secondary). One element for assistive tools, named by its texts. GUI thread.
class WorkspaceStatement : public QWidget
{
    Q_OBJECT
public:
    WorkspaceStatement(const QString &symbol, bool active, const QString &title, const QString &detail,
                       QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    WorkspaceSymbolView *symbolView() const { return m_symbol; }
    WorkspaceText *titleLabel() const { return m_title; }
    WorkspaceText *detailLabel() const { return m_detail; }
    /// "title, detail".
    QString accessibleText() const;

private:
    bool m_active;
    WorkspaceSymbolView *m_symbol;
    WorkspaceText *m_title;
    WorkspaceText *m_detail;
};

} // namespace wf
