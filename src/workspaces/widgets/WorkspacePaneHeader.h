#pragma once

#include "browser/PaneLayout.h"

#include <QtWidgets/QWidget>

namespace wf {

class PaneHighlightGlyph;
class WorkspaceText;

/// The header over one pane's folders: the layout's drawing with this pane picked out (20 × 14),
/// "Pane {n}" (11.5 px semibold) and the detail (11.5 px), all in the secondary colour. One
/// heading for assistive tools. `pane` is 0-based. GUI thread.
class WorkspacePaneHeader : public QWidget
{
    Q_OBJECT
public:
    WorkspacePaneHeader(PaneLayout layout, int pane, const QString &detail, QWidget *parent = nullptr);

    /// "Pane {n}, detail".
    QString accessibleText() const;
    WorkspaceText *paneLabel() const { return m_pane; }
    WorkspaceText *detailLabel() const { return m_detail; }

private:
    WorkspaceText *m_pane;
    WorkspaceText *m_detail;
};

} // namespace wf
