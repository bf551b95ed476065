#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

#include <functional>

class QLabel;
class QString;
class QWidget;

namespace wf {

/// A plain-text label of the rules views at `pixels` and `weight`, in a colour read again
/// whenever the theme changes. GUI thread.
QLabel *ruleTextLabel(const QString &text, qreal pixels, QFont::Weight weight, std::function<QColor()> color, QWidget *parent);

/// A plain-text label of the rules sheets at `pixels` (fractions allowed) and `weight`, in the
/// theme's secondary ink when `secondary` (kept when the theme changes), else the inherited
/// ink. GUI thread.
QLabel *ruleSheetLabel(const QString &text, qreal pixels, QFont::Weight weight, bool secondary, QWidget *parent);

/// `font` at `pixels`, fractions allowed.
QFont rulePixelFont(QFont font, qreal pixels, QFont::Weight weight);

} // namespace wf
