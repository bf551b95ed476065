#pragma once

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QFont>

class QPainter;

namespace wf {

/// The system font at a list cell's size (pixels stand for points), as the list's cells draw
/// and measure their text.
QFont listCellFont(double size);

/// A cell of any list column but the name: one line of secondary text. GUI thread only.
struct FileTableTextCell {
    QString text;
    QFont font;
    double alpha = 1;
    /// Shown while the pointer rests on the cell; empty: none.
    QString toolTip;

    /// The text at a font size, faded when dimmed.
    void configure(const QString &text, bool dimmed, double fontSize);

    /// One line, cut at the end, 4 pixels in from either side: the secondary text colour, or
    /// the colour on accent while selected in a focused table.
    void paint(QPainter &painter, const QRectF &rect, bool selected, bool focused) const;
};

} // namespace wf
