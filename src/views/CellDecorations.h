#pragma once

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <utility>

class QPainter;

namespace wf {

struct FileItem;

/// The colours of a file's tag names, for its tag dots.
// TODO(stand-in): the shared cell decorations; no tag name has a colour yet.
QList<QColor> tagDotColors(const QStringList &tagNames);

/// A file's name as a cell draws it, with the ranges that match the search marked.
struct CellNameString {
    QString text;
    QList<std::pair<int, int>> marks; ///< (start, length) of each marked match
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;

    friend bool operator==(const CellNameString &, const CellNameString &) = default;
};

/// The name of an item with the occurrences of `highlight` marked.
// TODO(stand-in): the shared cell decorations; the display name comes without marks.
CellNameString cellNameString(const FileItem &item, const QString &highlight, const QFont &font,
                              Qt::Alignment alignment);

/// A row of overlapping tag dots of 9 pixels, drawn from the left of a rectangle.
// TODO(stand-in): the shared cell decorations' rims and hover.
struct TagDotsLayerView {
    QList<QColor> colors;

    void paint(QPainter &painter, const QRectF &rect) const;
};

/// The cloud state badge of a file.
// TODO(stand-in): the shared cell decorations; no item shows a badge yet.
struct CloudBadgeControl {
    bool isHidden = true;

    void configure(const FileItem &item, double size);
};

} // namespace wf
