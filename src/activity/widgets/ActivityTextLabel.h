#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QLabel;
class QString;
class QWidget;

namespace wf {

/// A plain-text label of the Activity page at `pixels` in `weight` and `color`. GUI thread.
QLabel *activityTextLabel(const QString &text, qreal pixels, QFont::Weight weight, const QColor &color, QWidget *parent);
/// A tooltip that shows `text` as typed: a tooltip that looks like markup is read as markup,
/// so a name such as "<img src=x>" goes in escaped. Pure.
QString activityPlainToolTip(const QString &text);

} // namespace wf
