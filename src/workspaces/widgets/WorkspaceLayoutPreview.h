#pragma once

#include "workspaces/WorkspaceOutline.h"

#include <QtWidgets/QWidget>

namespace wf {

/// A miniature window showing what a workspace opens: a title bar, then each pane at its place
/// and share with "Pane {n}" from two panes on, the folders as chips as far as they fit, "+{n}
/// more" for the rest, and "Opens {folder}" in a pane without a folder of its own. Laid out by
/// WorkspacePreviewGeometry; the widget is the window's size plus room for its shadow. One
/// element for assistive tools: "{layout} preview". GUI thread.
class WorkspaceLayoutPreview : public QWidget
{
    Q_OBJECT
public:
    /// Room around the window for its shadow (radius 5, 2 down).
    static constexpr int kShadowMargin = 5;
    static constexpr int kShadowOffset = 2;

    WorkspaceLayoutPreview(const WorkspaceOutline &outline, QSize size, const QString &emptyPaneName, double titleBar,
                           QWidget *parent = nullptr);

    void setOutline(const WorkspaceOutline &outline);
    void setEmptyPaneName(const QString &name);
    const WorkspaceOutline &outline() const { return m_outline; }
    /// Where the miniature window itself lies in the widget.
    QRect windowRect() const;
    QString accessibleText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkspaceOutline m_outline;
    QSize m_size;
    QString m_emptyPaneName;
    double m_titleBar;
};

} // namespace wf
