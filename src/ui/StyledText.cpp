/*
 * Turns styled text into positioned pieces and paints them. runs() cuts the text wherever its look
 * changes, layoutStyledLine() measures those runs and shortens them to a width, and
 * paintStyledLine() draws the result without measuring text again. For several lines,
 * layoutStyledLines() lets QTextLayout find the breaks, adjusts those inside words, and hands each
 * slice to layoutStyledLine(). Positions are QString indices throughout, and a slice counts them
 * from its own start.
 */
#include "StyledText.h"

#include <QtCore/QHash>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>

namespace wf {

namespace {

constexpr QChar kObjectReplacement(0xFFFC);

/// One stretch of the text drawn the same way: a glyph, or characters in one format.
struct Run {
    int start = 0;
    int length = 0;
    // Points into the glyph list of the StyledText given to runs(), so a run must not outlive that
    // object or a change to its list.
    const StyledText::Glyph *glyph = nullptr;
    QFont font;
    QColor foreground;
    QBrush background;

    double width() const
    {
        // The logical size is the pixel size divided by the device pixel ratio: an image 32 pixels
        // wide at ratio 2 takes 16.
        if (glyph)
            return glyph->image.deviceIndependentSize().width();
        return QFontMetricsF(font).horizontalAdvance(QStringView(text).mid(start, length).toString());
    }
    // The whole text, not just this run's part, since start and length index into it; QString
    // shares its data, so the copies are cheap.
    QString text;
};

// Cuts the text at both ends of each range and glyph, so that the look never changes inside a run.
// Five characters with a range at 1 of length 3 give the cuts 0, 1, 4 and 5, hence runs of 1, 3
// and 1 characters.
QList<Run> runs(const StyledText &styled)
{
    const int size = int(styled.text.size());
    QList<int> cuts{0, size};
    for (const QTextLayout::FormatRange &range : styled.formats) {
        // Clamped so that a range reaching past the text cannot make a run outside it.
        cuts.append(std::clamp(range.start, 0, size));
        cuts.append(std::clamp(range.start + range.length, 0, size));
    }
    for (const StyledText::Glyph &glyph : styled.glyphs) {
        cuts.append(std::clamp(glyph.position, 0, size));
        cuts.append(std::clamp(glyph.position + 1, 0, size));
    }
    std::ranges::sort(cuts);
    // Without duplicates, two neighbouring cuts enclose at least one character. An empty text
    // leaves the single cut 0 and so gives no runs.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    QList<Run> result;
    for (qsizetype at = 0; at + 1 < cuts.size(); ++at) {
        Run run;
        run.start = cuts[at];
        run.length = cuts[at + 1] - cuts[at];
        run.text = styled.text;
        for (const StyledText::Glyph &glyph : styled.glyphs)
            if (glyph.position == run.start)
                run.glyph = &glyph;
        run.font = styled.font;
        run.foreground = styled.foreground;
        for (const QTextLayout::FormatRange &range : styled.formats) {
            // Testing the run's first character is enough, because no range starts or ends inside
            // a run. The ranges are applied in list order, which is what lets a later one override
            // an earlier one.
            if (run.start < range.start || run.start >= range.start + range.length)
                continue;
            // The format's font replaces the run's font whole instead of being merged with it, so
            // the family comes from the format too.
            if (range.format.hasProperty(QTextFormat::FontPixelSize) || range.format.hasProperty(QTextFormat::FontWeight)
                || range.format.hasProperty(QTextFormat::FontPointSize))
                run.font = range.format.font();
            if (range.format.hasProperty(QTextFormat::ForegroundBrush))
                run.foreground = range.format.foreground().color();
            if (range.format.hasProperty(QTextFormat::BackgroundBrush))
                run.background = range.format.background();
        }
        result.append(run);
    }
    return result;
}

/// How many leading characters of the run fit into `width`.
int fittingLength(const Run &run, double width)
{
    const QFontMetricsF metrics(run.font);
    int low = 0;
    int high = run.length;
    // Binary search: low is the longest length known to fit, with 0 taken for granted, so a
    // negative width gives 0. The middle is rounded up to guarantee progress: from low 3 and high
    // 4 it tries 4, where rounding down would try 3 again without end.
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(run.text.mid(run.start, middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // Never split a surrogate pair.
    if (low > 0 && low < run.length && run.text.at(run.start + low - 1).isHighSurrogate())
        --low;
    return low;
}

/// The part [start, start + length) of the text, with its ranges and glyphs.
StyledText slice(const StyledText &styled, int start, int length)
{
    StyledText part;
    part.text = styled.text.mid(start, length);
    part.font = styled.font;
    part.foreground = styled.foreground;
    part.option = styled.option;
    const int end = start + length;
    for (const QTextLayout::FormatRange &range : styled.formats) {
        // Clips the range to the slice, then counts it from the slice's start: a range at 2 of
        // length 6, in a slice from 5 to 15, becomes 0 with length 3. A range wholly outside gives
        // from >= to and is dropped.
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, end);
        if (from < to)
            part.formats.append({from - start, to - from, range.format});
    }
    for (const StyledText::Glyph &glyph : styled.glyphs)
        if (glyph.position >= start && glyph.position < end)
            part.glyphs.append({glyph.position - start, glyph.image, glyph.drop});
    return part;
}

/// Characters a word broken across two lines keeps on each of them: never a letter alone.
constexpr int kLeastWordPart = 3;

/// The length of a line of `length` characters from `start` once a break inside a word is
/// moved back so that the next line gets kLeastWordPart characters of the word at least (and
/// this one keeps as many); a break where the text may break is kept.
int keepingWordParts(const QString &text, int start, int length)
{
    const int end = start + length;
    // Only a break with a non-space on both sides can be inside a word; the end of the text needs
    // no care either.
    if (length <= 0 || end >= text.size() || text.at(end - 1).isSpace() || text.at(end).isSpace())
        return length;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    breaks.setPosition(end);
    if (breaks.isAtBoundary())
        return length;
    // Counting goes by grapheme, so a letter with a combining accent, or a surrogate pair, is one
    // character and is never cut in two here.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    const auto countCharacters = [&](int from, int to) {
        int count = 0;
        characters.setPosition(from);
        while (characters.position() < to && characters.toNextBoundary() != -1)
            ++count;
        return count;
    };
    // The word runs from the last break before the line's end to the next one after it.
    breaks.setPosition(end);
    const int after = breaks.toNextBoundary();
    int wordEnd = after == -1 ? int(text.size()) : after;
    // A line boundary comes after the spaces that follow a word, so they are taken off before the
    // word's characters are counted.
    while (wordEnd > end && text.at(wordEnd - 1).isSpace())
        --wordEnd;
    breaks.setPosition(end);
    const int before = breaks.toPreviousBoundary();
    // Not before this line's start: the word may have begun on an earlier line, and only the part
    // on this one counts.
    const int wordStart = std::max(start, before == -1 ? 0 : before);
    const int carried = countCharacters(end, wordEnd);
    if (carried >= kLeastWordPart)
        return length;
    int cut = end;
    characters.setPosition(end);
    // Moves the cut back by as many characters as the next line lacks: "elephant" broken after 7
    // carries 1, so the cut goes back 2 and leaves "eleph" and "ant".
    for (int moved = carried; moved < kLeastWordPart; ++moved) {
        const int previous = characters.toPreviousBoundary();
        if (previous == -1)
            break;
        cut = previous;
    }
    // A word too short to serve both lines stays broken where it was: "abcde" broken after 4 would
    // leave only 2 here. Passing this test also means that the returned length is above zero.
    if (countCharacters(wordStart, cut) < kLeastWordPart)
        return length;
    return cut - start;
}

} // namespace

void StyledText::append(const QString &part, const QTextCharFormat &format)
{
    if (part.isEmpty())
        return;
    // Read before the text grows, so that the range begins at the first appended character.
    const int start = int(text.size());
    text += part;
    if (!format.properties().isEmpty())
        formats.append({start, int(part.size()), format});
}

void StyledText::appendGlyph(const QImage &image, double drop)
{
    if (image.isNull())
        return;
    // Recorded before the placeholder is added, so that the position is the placeholder's own
    // index.
    glyphs.append({int(text.size()), image, drop});
    text += kObjectReplacement;
}

QList<std::pair<int, int>> StyledText::backgroundRanges() const
{
    QList<std::pair<int, int>> ranges;
    for (const QTextLayout::FormatRange &range : formats)
        if (range.format.hasProperty(QTextFormat::BackgroundBrush))
            ranges.append({range.start, range.length});
    return ranges;
}

const QTextOption &truncatingTextOption(Qt::Alignment alignment)
{
    static QHash<int, QTextOption> cache;
    // Vertical flags are left out of the key, since the option is centred vertically in any case.
    const int key = int(alignment & Qt::AlignHorizontal_Mask);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    QTextOption option(Qt::Alignment(key) | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    return *cache.insert(key, option);
}

// Adds up the same run widths as layoutStyledLine(), so a line laid out at exactly this width is
// not cut.
double styledTextWidth(const StyledText &text)
{
    double width = 0;
    for (const Run &run : runs(text))
        width += run.width();
    return width;
}

// Measures all runs first and shortens the list only when their sum exceeds the width. The pieces
// copy what they need from the runs, so the result stays usable after `styled` is gone.
StyledLine layoutStyledLine(const StyledText &styled, double width)
{
    QList<Run> all = runs(styled);
    QList<double> widths;
    double natural = 0;
    for (const Run &run : all) {
        widths.append(run.width());
        natural += widths.back();
    }

    StyledLine line;
    line.width = width;
    line.font = styled.font;
    line.alignment = styled.option.alignment() & Qt::AlignHorizontal_Mask;
    const QFontMetricsF base(styled.font);
    line.ascent = base.ascent();
    line.descent = base.descent();
    if (natural > width) {
        line.elided = true;
        // The ellipsis gets its room first: with width 100 and an ellipsis of 10, runs of 50 and
        // 60 share 90, so the first stays whole and the second is cut to fit 40.
        const double budget = width - base.horizontalAdvance(QString(QChar(0x2026)));
        double used = 0;
        qsizetype kept = 0;
        for (; kept < all.size(); ++kept) {
            if (used + widths[kept] <= budget) {
                used += widths[kept];
                continue;
            }
            // Only text can be shortened; a glyph that does not fit is dropped whole.
            if (!all[kept].glyph) {
                all[kept].length = fittingLength(all[kept], budget - used);
                widths[kept] = all[kept].width();
                // A run cut to nothing is not kept, so the ellipsis takes its look from the run
                // before it.
                if (all[kept].length > 0) {
                    used += widths[kept];
                    ++kept;
                }
            }
            // Stops at the first run that does not fit, even if a later one is narrower; otherwise
            // characters would go missing in the middle.
            break;
        }
        all.resize(kept);
        widths.resize(kept);
        // From here on this is the width of the kept pieces, without the ellipsis.
        natural = used;
    }
    line.natural = natural;
    for (qsizetype at = 0; at < all.size(); ++at) {
        const Run &run = all[at];
        StyledLine::Piece piece;
        piece.width = widths[at];
        piece.background = run.background;
        if (run.glyph) {
            piece.glyph = run.glyph->image;
            piece.drop = run.glyph->drop;
        } else {
            piece.text = run.text.mid(run.start, run.length);
            piece.font = run.font;
            // The default colour is stored as an invalid one, so the same layout can be painted
            // with another foreground.
            piece.foreground = run.foreground == styled.foreground ? QColor() : run.foreground;
            const QFontMetricsF metrics(run.font);
            piece.ascent = metrics.ascent();
            piece.descent = metrics.descent();
        }
        line.pieces.append(piece);
    }
    if (line.elided) {
        // After a glyph, or when nothing was kept, there is no text style to continue, so the
        // ellipsis falls back to the base font and foreground.
        const bool lastIsText = !all.isEmpty() && !all.back().glyph;
        line.ellipsisFont = lastIsText ? all.back().font : styled.font;
        line.ellipsisColor = lastIsText ? line.pieces.back().foreground : QColor();
    }
    return line;
}

QList<StyledLine> layoutStyledLines(const StyledText &styled, double width, int maxLines)
{
    QList<std::pair<int, int>> spans;
    // One line or an empty text needs no wrapping and takes the single span added below.
    if (maxLines > 1 && !styled.text.isEmpty()) {
        QTextOption option(styled.option.alignment());
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const int size = int(styled.text.size());
        // Line by line, each laid out from where the one before ended: a break moved back
        // inside a word starts the next line there.
        for (int start = 0, line = 0; start < size && line < maxLines; ++line) {
            // The rest is laid out afresh for each line, because a break moved by
            // keepingWordParts() invalidates whatever QTextLayout would have placed after it.
            const StyledText rest = slice(styled, start, size - start);
            QTextLayout layout(rest.text, rest.font);
            layout.setTextOption(option);
            layout.setFormats(rest.formats);
            layout.beginLayout();
            QTextLine next = layout.createLine();
            if (next.isValid())
                next.setLineWidth(std::max(width, 1.0));
            layout.endLayout();
            if (!next.isValid())
                break;
            // The last allowed line skips the adjustment, since its length is replaced by all the
            // remaining text below.
            const int length = line + 1 < maxLines ? keepingWordParts(styled.text, start, next.textLength()) : next.textLength();
            spans.append({start, length});
            // Advances by at least one character, so that a line of length zero cannot stall the
            // loop.
            start += std::max(length, 1);
        }
    }
    if (spans.isEmpty())
        spans.append({0, int(styled.text.size())});
    // The last line holds the rest, so that what does not fit is cut with an ellipsis.
    spans.back().second = int(styled.text.size()) - spans.back().first;

    QList<StyledLine> lines;
    for (qsizetype at = 0; at < spans.size(); ++at) {
        auto [start, length] = spans[at];
        // A line that ends at a break keeps no trailing spaces, so centring sees its ink only.
        while (at + 1 < spans.size() && length > 0 && styled.text.at(start + length - 1).isSpace())
            --length;
        lines.append(layoutStyledLine(slice(styled, start, length), width));
    }
    return lines;
}

double paintStyledLine(QPainter &painter, const QRectF &rect, const StyledLine &line, const QColor &foreground)
{
    // Puts the middle of the ascent and descent on the rectangle's centre: with centre 10, ascent
    // 12 and descent 4 the baseline is 14, and the text spans 2 to 18.
    const double baseline = rect.center().y() + (line.ascent - line.descent) / 2;
    double x = rect.left();
    // A cut line starts at the left edge whatever its alignment.
    if (!line.elided) {
        if (line.alignment & Qt::AlignHCenter)
            x += (rect.width() - line.natural) / 2;
        else if (line.alignment & Qt::AlignRight)
            x += rect.width() - line.natural;
    }

    painter.save();
    // Intersecting keeps the clip the caller has set, instead of widening it to the rectangle.
    painter.setClipRect(rect, Qt::IntersectClip);
    // Taken before the loop, because pieces with their own colour change the painter's pen, and
    // later ones without a colour must still get this one.
    const QPen pen = foreground.isValid() ? QPen(foreground) : painter.pen();
    for (const StyledLine::Piece &piece : line.pieces) {
        if (piece.background.style() != Qt::NoBrush) {
            // A glyph piece carries no ascent or descent, so its background takes the height of
            // the line's base font.
            const double ascent = piece.glyph.isNull() ? piece.ascent : line.ascent;
            const double descent = piece.glyph.isNull() ? piece.descent : line.descent;
            painter.fillRect(QRectF(x, baseline - ascent, piece.width, ascent + descent), piece.background);
        }
        if (!piece.glyph.isNull()) {
            const QSizeF size = piece.glyph.deviceIndependentSize();
            // The image hangs from its bottom edge: with baseline 14, drop 1 and height 16 it
            // spans -1 to 15.
            painter.drawImage(QRectF(QPointF(x, baseline + piece.drop - size.height()), size), piece.glyph);
        } else {
            painter.setFont(piece.font);
            painter.setPen(piece.foreground.isValid() ? QPen(piece.foreground) : pen);
            painter.drawText(QPointF(x, baseline), piece.text);
        }
        x += piece.width;
    }
    if (line.elided) {
        painter.setFont(line.ellipsisFont);
        painter.setPen(line.ellipsisColor.isValid() ? QPen(line.ellipsisColor) : pen);
        painter.drawText(QPointF(x, baseline), QString(QChar(0x2026)));
    }
    painter.restore();
    return x - rect.left();
}

// Lays the text out anew on each call; a caller that paints the same text often can keep the
// StyledLine and use paintStyledLine() instead.
double paintStyledText(QPainter &painter, const QRectF &rect, const StyledText &styled)
{
    return paintStyledLine(painter, rect, layoutStyledLine(styled, rect.width()), styled.foreground);
}

} // namespace wf
