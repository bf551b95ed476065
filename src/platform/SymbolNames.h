#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

namespace wf::platform {

/// Symbol names, the design's names for small monochrome glyphs ("star.fill"), and the
/// freedesktop icon-theme names that draw them here. Each name maps to the closest icon that
/// Breeze or Adwaita has, preferring their single-colour action and symbolic icons, since a
/// symbol is drawn as a silhouette. Pure; any thread.
namespace SymbolNames {

/// The theme icon standing for a symbol, or empty when no installed theme has a fitting one
/// (or the name is not known at all).
QString themeIconName(QStringView symbol);

/// Every symbol name the table knows, with or without an icon, in the table's order.
QStringList knownSymbols();

} // namespace SymbolNames
} // namespace wf::platform
