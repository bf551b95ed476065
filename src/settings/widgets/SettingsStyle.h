#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QPainter;
class QRectF;
class QWidget;

namespace wf::SettingsStyle {

/// `font` scaled by `factor` with the given weight.
QFont scaledFont(const QFont &font, qreal factor, QFont::Weight weight);
/// Draws a label's text in the secondary text colour of the theme in force (the system's
/// secondary label under the system look), and again whenever the theme or the side changes.
void makeSecondary(QWidget *label);
/// Makes assistive tools read `label` as a heading named by its text.
void makeHeading(QWidget *label, const QString &text);
/// The line between rows of a group: the separator colour at 40 %.
QColor dividerColor(const QWidget *widget);
/// The card behind a group's rows: the theme's content colour, else the system text background.
QColor cardColor(const QWidget *widget);

/// Draws `symbol` `points` square, centred in `rect`, in `color`; a symbol that no installed
/// icon theme draws shows the neutral glyph (a small rounded square with a dot) instead.
void drawSymbol(QPainter &painter, const QRectF &rect, const QString &symbol, int points, const QColor &color);

inline constexpr int kCardRadius = 12;
/// The space around a row's contents, on every side.
inline constexpr int kRowPadding = 14;
/// Between the parts of a row: tile, texts, control.
inline constexpr int kRowSpacing = 12;

} // namespace wf::SettingsStyle
