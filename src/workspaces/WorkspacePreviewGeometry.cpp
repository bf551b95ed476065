/*
 * Scales the layout's frames from a unit square to the area below the title bar, then works out
 * how many folder rows fit in each pane.
 */
#include "workspaces/WorkspacePreviewGeometry.h"

#include <cmath>

namespace wf {

WorkspacePreviewGeometry::WorkspacePreviewGeometry(PaneLayout layout, QSizeF size, double titleBar, const QList<int> &entries)
    : paneArea(0, titleBar, size.width(), std::max(0.0, size.height() - titleBar))
{
    const int count = paneLayouts::paneCount(layout);
    QList<QRectF> fractions(count);
    paneLayouts::tree(layout).paneFrames(QRectF(0, 0, 1, 1), fractions);
    const bool header = count >= 2;
    for (int i = 0; i < count; ++i) {
        const QRectF &r = fractions.at(i);
        Pane pane;
        pane.rect = QRectF(paneArea.x() + r.x() * paneArea.width(), paneArea.y() + r.y() * paneArea.height(),
                           r.width() * paneArea.width(), r.height() * paneArea.height());
        pane.header = header;
        const double allowance = header ? kHeaderAllowance : kSingleAllowance;
        pane.rowLimit = std::max(1, int(std::trunc((pane.rect.height() - allowance) / kRowHeight)));
        const int folders = i < entries.size() ? std::max(0, entries.at(i)) : 0;
        // When not all folders fit, one row of the limit is left free. With a limit of 3 and 5
        // folders, 2 are visible and 3 overflow; with a limit of 1 and 2 folders, none is visible.
        pane.visible = pane.rowLimit >= folders ? folders : pane.rowLimit - 1;
        pane.overflow = folders - pane.visible;
        panes << pane;
    }
}

} // namespace wf
