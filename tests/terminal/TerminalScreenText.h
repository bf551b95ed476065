#pragma once

// Screens as text, for the terminal's tests.

#include "terminal/TerminalBuffer.h"

#include <string>

namespace wf::test {

/// A line as text: trailers as "+", trailing spaces cut, "/" at the end of a wrapped line.
inline std::string lineText(const TerminalLine &line, const TerminalBuffer &b)
{
    QString text;
    for (const TerminalCell &cell : line.cells)
        text += cell.isWideTrailer ? QStringLiteral("+") : b.text(cell);
    while (text.endsWith(u' '))
        text.chop(1);
    if (line.wrapped)
        text += u'/';
    return text.toStdString();
}

inline std::string screenRow(const TerminalBuffer &b, int row)
{
    return lineText(b.line(row), b);
}

} // namespace wf::test
