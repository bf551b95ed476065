#pragma once

#include <QtGui/QPixmap>

class QColor;
class QString;

namespace wf {

/// A symbol ("chevron.right") drawn as a silhouette in one colour, `points` square at the
/// device pixel ratio `ratio`; transparent when no installed icon theme draws it. GUI thread.
QPixmap symbolPixmap(const QString &symbol, int points, const QColor &color, double ratio);

} // namespace wf
