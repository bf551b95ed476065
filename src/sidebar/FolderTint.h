#pragma once

#include <QtCore/QStringView>
#include <QtGui/QColor>

namespace wf {

/// The index into Palette::tintPalette() that a name picks: its first Unicode scalar value
/// (0 for an empty name) modulo 8. Pure; any thread.
int folderTintIndex(QStringView name);

/// The colour the sidebar and the window switcher give a name: tintPalette()'s entry at
/// folderTintIndex(). Pure; any thread.
QColor folderTint(QStringView name);

} // namespace wf
