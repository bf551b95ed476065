#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QLabel;
class QWidget;

namespace wf {

// The plain texts of the server sheet's header and cards. GUI thread.

/// A plain-text label in the system font at `pixels`, wrapping when asked.
QLabel *serverSheetLabel(qreal pixels, QFont::Weight weight, bool wraps, QWidget *parent);
/// Draws a label's text in `color`.
void setLabelColor(QLabel *label, const QColor &color);

} // namespace wf
