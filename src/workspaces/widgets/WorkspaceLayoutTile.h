#pragma once

#include "browser/PaneLayout.h"

#include <QtWidgets/QAbstractButton>

#include <functional>

namespace wf {

/// One layout of the layout gallery: the layout's drawing (36 × 25) on a 58 × 40 rounded tile,
/// in the selection colour when chosen. Named by the layout's title for tooltips and assistive
/// tools, which also learn whether it is the chosen one. GUI thread.
class WorkspaceLayoutTile : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QSize kSize{58, 40};

    WorkspaceLayoutTile(PaneLayout layout, QWidget *parent = nullptr);

    PaneLayout layout() const { return m_layout; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    /// Arrow keys go here first; a key it answers true for is taken.
    void setArrowHandler(std::function<bool(QKeyEvent *)> handler) { m_arrows = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    PaneLayout m_layout;
    bool m_chosen = false;
    std::function<bool(QKeyEvent *)> m_arrows;
};

} // namespace wf
