#pragma once

#include <QtCore/QStringView>

#include <optional>

namespace wf::platform {

/// The integer a text spells in decimal: ASCII digits with an optional leading "+" or "-" and
/// nothing else (no spaces). Nothing for any other text and for a value beyond 64 bits. Pure.
std::optional<qint64> decimalInteger(QStringView text);

} // namespace wf::platform
