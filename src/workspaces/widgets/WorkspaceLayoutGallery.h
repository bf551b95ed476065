#pragma once

#include "workspaces/WorkspaceOutline.h"

#include <QtWidgets/QWidget>

namespace wf {

class WorkspaceLayoutPreview;
class WorkspaceLayoutTile;
class WorkspaceText;

/// The twelve pane layouts as 58 × 40 tiles in three columns (186 wide), beside a well with the
/// chosen layout's title, its description and a 300 × 170 preview of the workspace. A click or
/// an arrow key chooses; the grid is one tab stop resting on the chosen tile, Left and Right
/// step by one and Up and Down by a row of three, without wrapping. GUI thread.
class WorkspaceLayoutGallery : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 3;
    static constexpr int kSpacing = 6;

    WorkspaceLayoutGallery(PaneLayout layout, const WorkspaceOutline &outline, const QString &emptyPaneName,
                           QWidget *parent = nullptr);

    PaneLayout layout() const { return m_layout; }
    /// Chooses `layout` without signalling (the caller's own change).
    void setLayout(PaneLayout layout);
    void setOutline(const WorkspaceOutline &outline);
    void setEmptyPaneName(const QString &name);

    WorkspaceLayoutTile *tile(PaneLayout layout) const;
    WorkspaceLayoutPreview *preview() const { return m_preview; }

    /// What an arrow key does with `chosen`: the layout it moves to, `chosen` itself when the
    /// step would leave the grid (the key is still taken), none when the key is no arrow or
    /// `chosen` is not in the grid (the key is passed on). Pure.
    static std::optional<PaneLayout> steppedLayout(PaneLayout chosen, int key);

Q_SIGNALS:
    /// The person chose another layout.
    void layoutChanged(PaneLayout layout);

private:
    void choose(PaneLayout layout, bool fromPerson);
    bool handleArrow(QKeyEvent *event);

    PaneLayout m_layout;
    QList<WorkspaceLayoutTile *> m_tiles;
    WorkspaceText *m_title;
    WorkspaceText *m_description;
    WorkspaceLayoutPreview *m_preview;
};

} // namespace wf
