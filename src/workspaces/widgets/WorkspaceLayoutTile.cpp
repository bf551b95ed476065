/*
 * Draws one layout on a rounded tile and lets a single chosen flag decide its fill, the colour of
 * the drawing and whether it takes the focus. Key presses go to the handler set from outside
 * first, and those it declines get the button's usual treatment.
 */
#include "workspaces/widgets/WorkspaceLayoutTile.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/PaneLayoutGlyph.h"
#include "workspaces/widgets/WorkspaceAccessibility.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

namespace wf {

WorkspaceLayoutTile::WorkspaceLayoutTile(PaneLayout layout, QWidget *parent)
    : QAbstractButton(parent)
    , m_layout(layout)
{
    installWorkspaceAccessibility();
    setFixedSize(kSize);
    setCursor(Qt::PointingHandCursor);
    setToolTip(paneLayouts::title(layout));
    setAccessibleName(paneLayouts::title(layout));
    // Matches the initial m_chosen = false. setChosen(false) on a new tile returns early and would
    // not set this policy.
    setFocusPolicy(Qt::NoFocus);
    followTheme(this);
}

void WorkspaceLayoutTile::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    // Only the chosen tile is a tab stop: the grid is one stop, resting on the choice.
    setFocusPolicy(chosen ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void WorkspaceLayoutTile::keyPressEvent(QKeyEvent *event)
{
    // With no handler set, each key counts as declined. Space then reaches QAbstractButton, which
    // turns it into a click.
    if (m_arrows && m_arrows(event)) {
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void WorkspaceLayoutTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_chosen ? ControlColors::selection() : ControlColors::withOpacity(ControlColors::primary(), 0.06));
    painter.drawRoundedRect(box, 10, 10);
    // Centred on the 58 × 40 tile, the drawing starts at (11, 7.5).
    const QSizeF glyph(36, 25);
    const QRectF glyphBox(QPointF((box.width() - glyph.width()) / 2, (box.height() - glyph.height()) / 2), glyph);
    // On the selection fill the drawing takes the colour made to stand on it.
    PaneLayoutGlyph::paint(painter, m_layout, glyphBox, m_chosen, 1.2,
                           m_chosen ? ControlColors::onAccent() : ControlColors::primary());
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        // The 2 px line is centred on a path 1 px inside the tile, so it reaches the edge without
        // being cut off; radius 9 is the tile's 10 less that inset.
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    }
}

} // namespace wf
