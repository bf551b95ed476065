#pragma once

#include <QtGui/QColor>
#include <QtCore/QStringView>

namespace wf {

/// The colour the sidebar gives a name: an entry of a fixed 8-colour palette, chosen by the
/// name's first Unicode scalar value (0 for an empty name) modulo 8. Pure; any thread.
QColor nameTint(QStringView name);

} // namespace wf
