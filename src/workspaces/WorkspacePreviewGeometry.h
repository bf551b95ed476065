#pragma once

#include "browser/PaneLayout.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

namespace wf {

/// Where the miniature window of a workspace puts each pane and how many of its folders fit:
/// the one computation the preview paints with and tests check. Pure; any thread.
struct WorkspacePreviewGeometry {
    struct Pane {
        /// In the preview's own coordinates: below the title bar, the pane area split by the
        /// layout's weights.
        QRectF rect;
        /// "Pane {n}" above the folders, from two panes on.
        bool header = false;
        /// How many rows the pane has room for, at least 1.
        int rowLimit = 1;
        /// How many folder chips are drawn.
        int visible = 0;
        /// How many folders do not fit ("+{n} more"); 0 when all show.
        int overflow = 0;
    };

    static constexpr double kRowHeight = 20;
    static constexpr double kHeaderAllowance = 24;
    static constexpr double kSingleAllowance = 10;

    /// `entries` counts the folders of each pane; a pane beyond the list has none.
    WorkspacePreviewGeometry(PaneLayout layout, QSizeF size, double titleBar, const QList<int> &entries);

    /// The area under the title bar the panes share.
    QRectF paneArea;
    /// One per pane of the layout, in pane order.
    QList<Pane> panes;
};

} // namespace wf
