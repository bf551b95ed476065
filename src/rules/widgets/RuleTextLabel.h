#pragma once

#include <QtGui/QFont>

class QLabel;
class QString;
class QWidget;

namespace wf {

/// A plain-text label of the rules sheets at `pixels` (fractions allowed) and `weight`, in the
/// theme's secondary ink when `secondary` (kept when the theme changes), else the inherited
/// ink. GUI thread.
QLabel *ruleTextLabel(const QString &text, qreal pixels, QFont::Weight weight, bool secondary, QWidget *parent);

/// `font` at `pixels`, fractions allowed.
QFont rulePixelFont(QFont font, qreal pixels, QFont::Weight weight);

} // namespace wf
