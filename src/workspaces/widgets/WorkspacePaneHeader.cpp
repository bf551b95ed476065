/*
 * Lays out the line over one pane's folders: the layout's drawing with the pane marked, the pane's
 * number, then the detail, which takes the remaining width.
 */
#include "workspaces/widgets/WorkspacePaneHeader.h"

#include "ui/ControlColors.h"
#include "workspaces/widgets/PaneHighlightGlyph.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"
#include "workspaces/widgets/WorkspaceText.h"

#include <QtWidgets/QHBoxLayout>

namespace wf {

WorkspacePaneHeader::WorkspacePaneHeader(PaneLayout layout, int pane, const QString &detail, QWidget *parent)
    : QWidget(parent)
    //: Header of one pane's folders in a workspace; %1 is the pane's number from 1
    , m_pane(new WorkspaceText(tr("Pane %1").arg(pane + 1), 11.5, QFont::DemiBold, &ControlColors::secondary, this))
    , m_detail(new WorkspaceText(detail, 11.5, QFont::Normal, &ControlColors::secondary, this))
{
    installWorkspaceAccessibility();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(7);
    row->addWidget(new PaneHighlightGlyph(layout, pane, QSize(20, 14), this), 0, Qt::AlignVCenter);
    row->addWidget(m_pane, 0, Qt::AlignVCenter);
    row->addWidget(m_detail, 1, Qt::AlignVCenter);
}

// Reads the labels at the time of the call, so later changes to their texts are included. Pane 0
// with the detail "3 tabs" gives "Pane 1, 3 tabs"; with an empty detail the comma goes too.
QString WorkspacePaneHeader::accessibleText() const
{
    return m_detail->text().isEmpty() ? m_pane->text() : m_pane->text() + QStringLiteral(", ") + m_detail->text();
}

} // namespace wf
