#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QWidget;

namespace wf::SettingsStyle {

// TODO(stand-in): final look; the theme palette will supply these.

/// `font` scaled by `factor` with the given weight.
QFont scaledFont(const QFont &font, qreal factor, QFont::Weight weight);
/// Draws a label's text in the palette's secondary (placeholder) colour.
void makeSecondary(QWidget *label);
/// The faint line between rows of a group.
QColor dividerColor(const QWidget *widget);
/// The card behind a group's rows.
QColor cardColor(const QWidget *widget);

inline constexpr int kCardRadius = 8;
inline constexpr int kRowHorizontalMargin = 12;
inline constexpr int kRowVerticalMargin = 8;

} // namespace wf::SettingsStyle
