#pragma once

#include "model/SystemColors.h"

#include <QtGui/QColor>

namespace wf {

/// The colours the shared controls (pills, chips, floating surfaces, notices) draw with: the
/// palette of the theme in force, else the system colour named beside each. Read while
/// painting, so a change of theme re-colours what is on screen at its next repaint. Any thread.
namespace ControlColors {

/// The side in force: a theme's own dark flag, else the theme service's scheme.
ColorScheme scheme();

/// Primary text and symbols: the theme's `text`, else plain black or white.
QColor primary();
/// The same on a given side: the theme's `text`, else black (light) or white (dark).
QColor primary(ColorScheme side);
/// Secondary text: the theme's `textSecondary`, else the system's secondary label.
QColor secondary();
/// Tertiary text and quiet symbols: the theme's `textTertiary`, else the system's tertiary label.
QColor tertiary();
/// The theme's `accent`, else the system accent.
QColor accent();
/// Fill of prominent controls: the theme's `selection`, else the system accent.
QColor selection();
/// Text on such fills: the theme's `onAccent`, else white.
QColor onAccent();
/// Selected rows of an unfocused list: the theme's `selectionInactive`, else the system's
/// unemphasized selection.
QColor selectionInactive();
/// Divider lines: the theme's `separator`, else the system separator.
QColor separator();
/// Behind text and list content: the theme's `content`, else the system text background.
QColor content();
/// Borders of controls: the theme's `controlBorder`, else the system separator.
QColor controlBorder();
/// An opaque surface: the theme's `floating`, else the system control background.
QColor solidFill();

/// Things that went well: the theme's `success`, else the system green.
QColor success();
/// Things that need a look: the theme's `warning`, else the system orange.
QColor warning();
/// Failures and destructive actions: the theme's `error`, else the system red.
QColor error();

/// The platform's own colours, whatever the theme: they keep their meaning under every theme.
QColor systemAccent();
QColor systemGreen();
QColor systemOrange();
QColor systemRed();

/// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

} // namespace ControlColors
} // namespace wf
