#pragma once

#include <QtCore/QStringList>
#include <QtCore/QStringView>

namespace wf::platform {

/// Splits text at the first separator into at most two pieces, dropping empty ones: separators
/// before the first other character are skipped, the first separator after that ends the first
/// piece, and all that follows it (further separators included) is the second piece, dropped
/// when empty. "a-b-c" gives "a" and "b-c"; "--a" and "a-" give "a"; "" and "--" give nothing.
/// Pure.
QStringList splitOnce(QStringView text, QChar separator);

/// The text without spaces and tabs at either end; line ends stay. Pure.
QStringView trimmedOfBlanks(QStringView text);

} // namespace wf::platform
