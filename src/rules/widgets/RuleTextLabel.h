#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QLabel>

#include <functional>

namespace wf {

/// A plain-text label of the rules views at `pixels` and `weight`, in a colour read again
/// whenever the theme changes. GUI thread.
QLabel *ruleTextLabel(const QString &text, qreal pixels, QFont::Weight weight, std::function<QColor()> color, QWidget *parent);

} // namespace wf
