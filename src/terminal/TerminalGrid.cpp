/*
 * Works out what a terminal view draws and copies from a buffer and a theme, keeping no state of
 * its own. Lines are numbered from the oldest scrollback line at 0 down through the screen's rows,
 * and lineAt() turns such a number into a line for the selection functions. For drawing, each line
 * is cut into runs of equally styled text, with blanks and specially drawn characters left out.
 * Fills and text colours are chosen separately, so the two must agree on how inverse cells swap
 * them.
 */
#include "terminal/TerminalGrid.h"

#include "platform/Paths.h"
#include "terminal/TerminalBuffer.h"
#include "terminal/TerminalTheme.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace wf::TerminalGrid {

int visibleColumns(double width, double cellWidth)
{
    // The cell size is raised to at least 1 so that a zero width cannot divide. With 805 left
    // after the padding and cells 8 wide, 100.6 becomes 100 columns; a view narrower than its
    // padding still gets one.
    const double cells = (width - kPaddingLeft - kPaddingRight) / std::max(cellWidth, 1.0);
    return std::max(1, int(std::trunc(cells)));
}

int visibleRows(double height, double cellHeight)
{
    const double cells = (height - kPaddingTop - kPaddingBottom) / std::max(cellHeight, 1.0);
    return std::max(1, int(std::trunc(cells)));
}

qint64 totalLines(const TerminalBuffer &buffer)
{
    return qint64(buffer.scrollbackCount()) + buffer.rows();
}

qint64 topLine(qint64 totalLines, int visibleRows, int scrollOffset)
{
    // With 1000 lines, 24 visible and an offset of 10, the top line is 966. Content shorter than
    // the view starts at 0.
    return std::max<qint64>(0, totalLines - visibleRows - scrollOffset);
}

const TerminalLine *lineAt(const TerminalBuffer &buffer, qint64 line)
{
    const qint64 scrollback = buffer.scrollbackCount();
    if (line < 0 || line >= scrollback + buffer.rows())
        return nullptr;
    return line < scrollback ? &buffer.scrollbackLine(int(line)) : &buffer.line(int(line - scrollback));
}

QColor textColor(TerminalColor color, bool bold, const TerminalTheme &theme)
{
    switch (color.kind()) {
    case TerminalColor::Kind::indexed:
        // Bold moves the first eight palette colours to their bright counterparts: index 1 becomes
        // 9, while index 12 stays.
        return theme.palette[bold && color.index() < 8 ? color.index() + 8 : color.index()];
    case TerminalColor::Kind::rgb:
        return QColor::fromRgb(color.red(), color.green(), color.blue());
    case TerminalColor::Kind::defaultColor:
        break;
    }
    return theme.foreground;
}

// None for the default colour, so callers can tell an unset background from a painted one.
std::optional<QColor> fillColor(TerminalColor color, const TerminalTheme &theme)
{
    switch (color.kind()) {
    case TerminalColor::Kind::indexed:
        return theme.palette[color.index()];
    case TerminalColor::Kind::rgb:
        return QColor::fromRgb(color.red(), color.green(), color.blue());
    case TerminalColor::Kind::defaultColor:
        break;
    }
    return std::nullopt;
}

std::optional<QColor> cellFill(const TerminalCell &cell, bool selected, const TerminalTheme &theme)
{
    // Selection wins over every other fill. An inverse cell is filled with its text colour, bold
    // brightening included, and so has a fill even when both its colours are the default.
    if (selected)
        return theme.selection;
    const CellAttributes attrs = cell.attrs();
    if (attrs.contains(CellAttribute::inverse))
        return textColor(cell.fg, attrs.contains(CellAttribute::bold), theme);
    return fillColor(cell.bg, theme);
}

QColor runTextColor(TerminalColor fg, TerminalColor bg, CellAttributes attrs, const TerminalTheme &theme)
{
    // The counterpart of cellFill(): inverse text takes the cell's background, or the theme's
    // where none is set. It returns before dimming, so dim has no effect on inverse text.
    if (attrs.contains(CellAttribute::inverse))
        return fillColor(bg, theme).value_or(theme.background);
    QColor color = textColor(fg, attrs.contains(CellAttribute::bold), theme);
    if (attrs.contains(CellAttribute::dim)) {
        const QColor &to = theme.background;
        // Moves each channel 35% of the way to the background: 0.8 over 0.1 gives 0.555. Alpha is
        // kept.
        const auto mix = [](float a, float b) { return a + (b - a) * 0.35f; };
        color = QColor::fromRgbF(mix(color.redF(), to.redF()), mix(color.greenF(), to.greenF()),
                                 mix(color.blueF(), to.blueF()), color.alphaF());
    }
    return color;
}

QColor shapeColor(TerminalColor fg, const TerminalTheme &theme)
{
    return textColor(fg, false, theme);
}

Powerline powerlineShape(char32_t scalar)
{
    switch (scalar) {
    case 0xE0B0:
        return Powerline::rightTriangle;
    case 0xE0B1:
        return Powerline::rightChevron;
    case 0xE0B2:
        return Powerline::leftTriangle;
    case 0xE0B3:
        return Powerline::leftChevron;
    case 0xE0B4:
        return Powerline::rightHalfDisc;
    case 0xE0B6:
        return Powerline::leftHalfDisc;
    default:
        return Powerline::none;
    }
}

QString symbolName(char32_t scalar)
{
    return scalar == 0xF8F0 ? QStringLiteral("clock") : QString();
}

namespace {

bool isBlank(const TerminalCell &cell)
{
    // A space with something attached is not blank, so it still reaches a run and is drawn.
    return cell.scalar == U' ' && cell.attached == 0;
}

bool isSpecial(const TerminalCell &cell)
{
    // A shape or symbol with something attached is treated as ordinary text.
    if (cell.attached != 0)
        return false;
    return powerlineShape(cell.scalar) != Powerline::none || !symbolName(cell.scalar).isEmpty();
}

bool sameStyle(const TerminalCell &cell, const Run &run)
{
    if (cell.fg != run.fg || cell.attrs() != run.attrs)
        return false;
    // The background matters only for inverse cells, whose text colour comes from it. Otherwise a
    // change of background does not split a run.
    return !run.attrs.contains(CellAttribute::inverse) || cell.bg == run.bg;
}

} // namespace

// The text runs within the first `count` columns, or fewer if the line is shorter. "ab cd" in one
// style gives two runs, columns 0 to 2 and 3 to 5, with `end` exclusive.
std::vector<Run> runs(const TerminalBuffer &buffer, const TerminalLine &line, int count)
{
    std::vector<Run> result;
    const int n = std::min<int>(count, int(line.cells.size()));
    int i = 0;
    while (i < n) {
        const TerminalCell &first = line.cells[std::size_t(i)];
        if (first.isWideTrailer || isBlank(first) || isSpecial(first)) {
            ++i;
            continue;
        }
        Run run;
        run.col = i;
        run.fg = first.fg;
        run.attrs = first.attrs();
        if (run.attrs.contains(CellAttribute::inverse))
            run.bg = first.bg;
        int j = i;
        for (; j < n; ++j) {
            const TerminalCell &cell = line.cells[std::size_t(j)];
            // A trailer adds no text but still advances `j`, so a lone wide character at column 4
            // gives a run ending at 6.
            if (cell.isWideTrailer)
                continue;
            if (isBlank(cell) || !sameStyle(cell, run) || isSpecial(cell))
                break;
            run.text += buffer.text(cell);
        }
        run.end = j;
        if (!run.text.isEmpty())
            result.push_back(std::move(run));
        i = std::max(i + 1, j);
    }
    return result;
}

std::optional<std::pair<GridPoint, GridPoint>> orderedRange(std::optional<GridPoint> anchor, std::optional<GridPoint> head)
{
    // Equal points, as from a click without a drag, select nothing.
    if (!anchor || !head || *anchor == *head)
        return std::nullopt;
    return std::pair{std::min(*anchor, *head), std::max(*anchor, *head)};
}

std::optional<QString> selectedText(const TerminalBuffer &buffer, GridPoint start, GridPoint end)
{
    if (start == end)
        return std::nullopt;
    if (end < start)
        std::swap(start, end);
    QString result;
    // Limiting both ends to existing lines is what lets the loop use lineAt() without a null
    // check.
    const qint64 last = std::min(end.line, totalLines(buffer) - 1);
    for (qint64 number = std::max<qint64>(start.line, 0); number <= last; ++number) {
        const TerminalLine *line = lineAt(buffer, number);
        const int size = int(line->cells.size());
        const int from = std::clamp(number == start.line ? start.col : 0, 0, size);
        const int to = std::clamp(number == end.line ? end.col : size, 0, size);
        QString text;
        for (int col = from; col < to; ++col) {
            const TerminalCell &cell = line->cells[std::size_t(col)];
            // A wide character's text sits in its first cell, so a selection starting on the
            // second half leaves it out.
            if (!cell.isWideTrailer)
                text += buffer.text(cell);
        }
        // Trailing spaces are dropped from each line, since blank cells cannot be told from typed
        // spaces.
        qsizetype keep = text.size();
        while (keep > 0 && text[keep - 1] == QLatin1Char(' '))
            --keep;
        result += QStringView(text).left(keep);
        if (number != end.line)
            result += QLatin1Char('\n');
    }
    // A range ending past the content leaves a line feed after the last line that exists.
    if (end.line > last && result.endsWith(QLatin1Char('\n')))
        result.chop(1);
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<GridPoint> selectAllEnd(const TerminalBuffer &buffer)
{
    // Searches upwards so that blank rows below the last text stay out of the selection. The end
    // column is the full line size; selectedText() trims the spaces.
    for (qint64 number = totalLines(buffer) - 1; number >= 0; --number) {
        const TerminalLine *line = lineAt(buffer, number);
        const bool hasText = std::any_of(line->cells.begin(), line->cells.end(),
                                         [](const TerminalCell &cell) { return !isBlank(cell); });
        if (hasText)
            return GridPoint{number, int(line->cells.size())};
    }
    return std::nullopt;
}

GridPoint anchoredPoint(GridPoint shown, quint64 droppedLines)
{
    return {shown.line + qint64(droppedLines), shown.col};
}

GridPoint shownPoint(GridPoint anchored, quint64 droppedLines)
{
    const qint64 line = anchored.line - qint64(droppedLines);
    // The point's own line has been dropped, so it moves to the very start of what remains, column
    // included.
    if (line < 0)
        return {0, 0};
    return {line, anchored.col};
}

QString shellWord(const QString &path)
{
    static const QString allowed = QStringLiteral("/._-+,:@%");
    const bool bare = !path.isEmpty() && std::all_of(path.begin(), path.end(), [](QChar c) {
        return c.isLetterOrNumber() || allowed.contains(c);
    });
    if (bare)
        return path;
    // A quote inside single quotes has to close them, add an escaped quote and reopen them: it's
    // becomes 'it'\''s'. An empty path becomes '', which still counts as one word.
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

std::optional<QString> pasteText(const QString &text, const QList<QUrl> &fileURLs)
{
    // Text wins over files. Otherwise the local files become shell words joined by spaces, such as
    // /a '/b c', and none is returned if no path remains.
    if (!text.isEmpty())
        return text;
    QStringList words;
    for (const QUrl &url : fileURLs) {
        if (!url.isLocalFile())
            continue;
        if (const std::optional<QString> path = platform::localPath(url))
            words << shellWord(*path);
    }
    if (words.isEmpty())
        return std::nullopt;
    return words.join(QLatin1Char(' '));
}

} // namespace wf::TerminalGrid
