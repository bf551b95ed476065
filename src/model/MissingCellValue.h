#pragma once

#include <QtCore/QStringView>

namespace wf {

/// Shown for a value that is missing.
inline constexpr QStringView kMissingCellValue = u"\u2014";

} // namespace wf
