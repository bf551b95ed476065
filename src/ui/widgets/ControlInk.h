#pragma once

#include <QtGui/QPalette>

class QCheckBox;
class QWidget;

namespace wf {

/// Keeps `box` seen on a dark window: the style fills a check box with the text background,
/// nearly black there, so on the dark side the box takes a fill a step lighter than the
/// window; on the light side it keeps the application's palette. Follows changes of the side
/// while the box lives. GUI thread.
void keepCheckBoxSeen(QCheckBox *box);

/// Draws `widget`'s text (the palette's `role`) in the secondary text colour of the theme in
/// force, and again after every change of theme or side. GUI thread.
void drawInSecondaryColour(QWidget *widget, QPalette::ColorRole role = QPalette::WindowText);

} // namespace wf
