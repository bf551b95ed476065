#pragma once

#include <QtCore/QRectF>

class QPainter;
class QPalette;

namespace wf {

/// Paints the rows of the list: the selection behind a selected row and the stripes behind the
/// others. Qt has no row views, so the list's delegate (or viewport) calls the two entry points
/// in this order for each row it draws, selection first, then background; each call reads the
/// theme anew.
class ThemedTableRowView
{
public:
    static constexpr char kReuseIdentifier[] = "ThemedTableRowView";

    struct Row
    {
        QRectF rect;             ///< the row's rectangle in the painter's coordinates
        int index = -1;          ///< the row's index in its table; -1 when the table does not know it
        bool isGroupRow = false; ///< a group header row
        bool emphasized = false; ///< the table is the focused list
    };

    /// Fills the selection of a selected row. `palette` is the widget's, for the system look.
    static void drawSelection(QPainter &painter, const Row &row, const QPalette &palette);
    /// Fills the stripe of an unselected row, or nothing.
    static void drawBackground(QPainter &painter, const Row &row, const QPalette &palette);
};

} // namespace wf
