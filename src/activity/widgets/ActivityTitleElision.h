#pragma once

#include <QtCore/QString>
#include <QtGui/QFontMetricsF>

namespace wf {

/// A title cut to fit `width` by whole parts: a title that names an item in quotes gives up
/// room inside that name first (its middle, so its start and its extension stay), keeping the
/// words, the size in parentheses and the place around it whole; only when even a cut name
/// leaves too little room is the title cut at its end.
QString activityTitleElided(const QString &title, const QFontMetricsF &metrics, qreal width);

} // namespace wf
