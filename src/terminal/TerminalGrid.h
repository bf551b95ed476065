#pragma once

#include "terminal/TerminalCell.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <compare>
#include <optional>
#include <vector>

namespace wf {

class TerminalBuffer;
struct TerminalTheme;

/// A position in a buffer's lines: the scrollback first (0 is its oldest line), then the screen.
struct GridPoint {
    qint64 line = 0;
    int col = 0;

    auto operator<=>(const GridPoint &) const = default;
};

/// How the terminal view lays a buffer out, picks its colours and turns a selection or the
/// clipboard into text: pure functions, so that they are tested without a widget.
namespace TerminalGrid {

constexpr double kPaddingTop = 8;
constexpr double kPaddingLeft = 12;
constexpr double kPaddingBottom = 8;
constexpr double kPaddingRight = 12;

/// Whole cells across `width` inside the padding, at least 1.
int visibleColumns(double width, double cellWidth);
/// Whole cells down `height` inside the padding, at least 1.
int visibleRows(double height, double cellHeight);
/// Scrollback lines plus screen lines.
qint64 totalLines(const TerminalBuffer &buffer);
/// The line shown in the view's first row, at least 0.
qint64 topLine(qint64 totalLines, int visibleRows, int scrollOffset);
/// Line `line` of scrollback + screen; nullptr past either end.
const TerminalLine *lineAt(const TerminalBuffer &buffer, qint64 line);

/// A colour as text: palette entries 0-7 of bold text drawn bright, the default the foreground.
QColor textColor(TerminalColor color, bool bold, const TerminalTheme &theme);
/// A colour as a cell's fill; none for the default, where the view's background shows.
std::optional<QColor> fillColor(TerminalColor color, const TerminalTheme &theme);
/// What a cell is filled with: the selection, else for an inverse cell its text colour, else its
/// background.
std::optional<QColor> cellFill(const TerminalCell &cell, bool selected, const TerminalTheme &theme);
/// The colour of a run's glyphs: dim blends 35 % towards the background; an inverse run is drawn
/// in its background colour (the default one the theme's background), undimmed.
QColor runTextColor(TerminalColor fg, TerminalColor bg, CellAttributes attrs, const TerminalTheme &theme);
/// The colour of a drawn separator or symbol: the cell's foreground without bold-as-bright.
QColor shapeColor(TerminalColor fg, const TerminalTheme &theme);

/// The separators drawn as shapes rather than as text.
enum class Powerline { none, rightTriangle, rightChevron, leftTriangle, leftChevron, rightHalfDisc, leftHalfDisc };
Powerline powerlineShape(char32_t scalar);
/// The symbol drawn for a scalar ("clock" for U+F8F0), or empty.
QString symbolName(char32_t scalar);

/// A stretch of a line drawn in one style: it starts at `col`, and the walk stopped at `end`.
struct Run {
    int col = 0;
    int end = 0;
    QString text;
    TerminalColor fg;
    /// Looked at only for an inverse run.
    TerminalColor bg;
    CellAttributes attrs;
};
/// The text runs of the first `count` cells of `line`: runs break at blanks, style changes and
/// cells drawn as shapes or symbols; a wide character's trailer adds nothing.
std::vector<Run> runs(const TerminalBuffer &buffer, const TerminalLine &line, int count);

/// The ordered ends of a selection, none when it selects nothing (no ends, or equal ones).
std::optional<std::pair<GridPoint, GridPoint>> orderedRange(std::optional<GridPoint> anchor, std::optional<GridPoint> head);
/// Whether a cell is inside [start, end).
inline bool isSelected(const std::optional<std::pair<GridPoint, GridPoint>> &range, qint64 line, int col)
{
    return range && range->first <= GridPoint{line, col} && GridPoint{line, col} < range->second;
}
/// The text of the cells from `start` up to, not including, `end`: trailing blanks of each
/// line removed, LF between lines, trailers skipped, nothing past what exists. None when empty.
std::optional<QString> selectedText(const TerminalBuffer &buffer, GridPoint start, GridPoint end);
/// The end of a select-all: the end of the last line holding anything but blanks; none for a
/// blank buffer.
std::optional<GridPoint> selectAllEnd(const TerminalBuffer &buffer);

/// A selection point as it is kept: its line counted from the first line the buffer ever had,
/// so that lines leaving the scrollback do not move it onto other text.
GridPoint anchoredPoint(GridPoint shown, quint64 droppedLines);
/// A kept point as a line of the buffer now; one whose line has left the scrollback becomes
/// the start of line 0.
GridPoint shownPoint(GridPoint anchored, quint64 droppedLines);

/// A path as one word for the shell: bare when every character is a letter, a digit or one of
/// "/._-+,:@%", else single-quoted.
QString shellWord(const QString &path);
/// What a paste sends: the clipboard's text when it has some, else its files' paths as shell
/// words joined by one blank; none when neither.
std::optional<QString> pasteText(const QString &text, const QList<QUrl> &fileURLs);

} // namespace TerminalGrid

} // namespace wf
