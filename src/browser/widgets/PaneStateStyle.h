#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>

class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

namespace wf::paneState {

/// The look shared by a pane's empty, error and search states: a stack centred in its owner,
/// a tinted symbol, a headline and a secondary detail. Sizes are the design's points, drawn
/// as pixels. GUI thread only.

/// A vertical stack with `spacing`, centred both ways in `owner` (which it lays out).
QVBoxLayout *centredStack(QWidget *owner, int spacing);
/// A symbol `points` square in `color`; object name "symbol".
QLabel *symbol(const QString &name, int points, const QColor &color, QWidget *parent);
/// A semibold headline; object name "title".
QLabel *title(const QString &text, int pixels, QWidget *parent);
/// A line of secondary text.
QLabel *secondary(const QString &text, int pixels, const QString &objectName, QWidget *parent);
/// Secondary text, centred, at most 360 wide, on as many lines as it needs.
QLabel *detail(const QString &text, int pixels, const QString &objectName, QWidget *parent);
/// Puts new text in a detail label, sized for it.
void setDetailText(QLabel *label, const QString &text);

QFont font(const QWidget *widget, int pixels, QFont::Weight weight = QFont::Normal);

QColor secondaryText();
QColor tertiaryText();
QColor accent();
QColor orange();

/// The backdrop veil rule of the pane's surfaces: over the theme's backdrop, a theme that has
/// a veil for it fills with the veil; everywhere else the surface keeps `normal`.
QColor veiled(const QWidget *widget, const QColor &normal);

} // namespace wf::paneState
