#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QLabel;
class QString;
class QWidget;

namespace wf {

/// A plain-text label of the Activity page at `pixels` in `weight` and `color`. GUI thread.
QLabel *activityTextLabel(const QString &text, qreal pixels, QFont::Weight weight, const QColor &color, QWidget *parent);

} // namespace wf
