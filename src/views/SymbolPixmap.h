#pragma once

#include <QtGui/QPixmap>

class QColor;
class QString;

namespace wf {

struct IconImage;

/// A file icon rendered `size` square at the device pixel ratio `ratio`. Renditions are kept
/// per icon, size and ratio, since icons are few (theme files, the tinted folder) while rows are
/// many. GUI thread.
QPixmap cellIconPixmap(const IconImage &icon, double size, double ratio);

/// A symbol ("chevron.right") drawn as a silhouette in one colour, `points` square at the
/// device pixel ratio `ratio`; transparent when no installed icon theme draws it. `bold`
/// thickens the theme's strokes, which come in one weight, by about a pixel. GUI thread.
QPixmap symbolPixmap(const QString &symbol, int points, const QColor &color, double ratio, bool bold = false);

/// Renders `symbol` at `points` and `ratio` on the pool, once, for a symbolPixmap() to come:
/// a control made before its window shows asks for its symbol, and the window's first paint
/// then finds the rendition instead of parsing the SVG. GUI thread.
void prepareSymbol(const QString &symbol, int points, double ratio);

} // namespace wf
