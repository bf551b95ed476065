#pragma once

#include "workspaces/WorkspacesService.h"

#include <QtWidgets/QWidget>

class QPainter;

namespace wf {

/// A workspace's colour and symbol as a rounded square `size` across: the tint at 0.2 under the
/// symbol at full strength, or on an accent fill white at 0.25 under a white symbol. Hidden from
/// assistive tools: the name beside it says what it is. GUI thread.
class WorkspaceTile : public QWidget
{
    Q_OBJECT
public:
    WorkspaceTile(WorkspaceColor color, WorkspaceSymbol symbol, double size, bool onAccent = false,
                  QWidget *parent = nullptr);

    /// The larger of 0.27 × size and 4.
    static double cornerRadius(double size);
    /// Draws a tile into `box` (a square) of a painter, for views that draw one themselves.
    static void paint(QPainter &painter, const QRectF &box, WorkspaceColor color, WorkspaceSymbol symbol, bool onAccent,
                      double ratio);

    void setLook(WorkspaceColor color, WorkspaceSymbol symbol);
    void setOnAccent(bool onAccent);
    WorkspaceColor color() const { return m_color; }
    WorkspaceSymbol symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkspaceColor m_color;
    WorkspaceSymbol m_symbol;
    double m_size;
    bool m_onAccent;
};

} // namespace wf
