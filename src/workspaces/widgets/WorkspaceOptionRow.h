#pragma once

#include "workspaces/widgets/WorkspaceWell.h"

namespace wf {

class WorkspaceText;

/// One option of a workspace sheet in its own well (padding 11): the symbol (14 px, secondary
/// colour, 18 wide), the title (13 px medium) over the detail (12 px, secondary, wrapping), and
/// the caller's control at the end, which the row takes ownership of. GUI thread.
class WorkspaceOptionRow : public WorkspaceWell
{
    Q_OBJECT
public:
    WorkspaceOptionRow(const QString &symbol, const QString &title, const QString &detail, QWidget *control,
                       QWidget *parent = nullptr);

    WorkspaceText *titleLabel() const { return m_title; }
    WorkspaceText *detailLabel() const { return m_detail; }
    void setDetail(const QString &detail);

private:
    WorkspaceText *m_title;
    WorkspaceText *m_detail;
};

} // namespace wf
