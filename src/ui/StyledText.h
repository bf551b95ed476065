#pragma once

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>

class QPainter;

namespace wf {

/// A short text with styled ranges and small inline images, drawn on one line: what name cells
/// and search results show. A glyph takes one character (U+FFFC) of `text` at its position, so
/// ranges always count in the units of `text`. A value; GUI thread for painting, any thread else.
struct StyledText {
    /// A small image standing in for the character at `position`; its bottom sits `drop`
    /// pixels below the baseline.
    struct Glyph {
        int position = 0;
        QImage image; ///< with its device pixel ratio set; its logical size is what it takes
        double drop = 1;

        friend bool operator==(const Glyph &, const Glyph &) = default;
    };

    QString text;
    QFont font;         ///< where no range sets another
    QColor foreground;  ///< where no range sets another; invalid: the painter's pen
    QList<QTextLayout::FormatRange> formats; ///< later ranges win where they overlap
    QList<Glyph> glyphs;
    QTextOption option; ///< alignment and wrapping; one line, cut at the tail

    /// Appends text, styled by `format` when it sets anything.
    void append(const QString &part, const QTextCharFormat &format = {});
    /// Appends a glyph; a null image appends nothing.
    void appendGlyph(const QImage &image, double drop = 1);

    /// The ranges whose background is set, as (start, length), in order.
    QList<std::pair<int, int>> backgroundRanges() const;

    friend bool operator==(const StyledText &a, const StyledText &b)
    {
        return a.text == b.text && a.font == b.font && a.foreground == b.foreground && a.formats == b.formats
            && a.glyphs == b.glyphs && a.option.alignment() == b.option.alignment();
    }
};

/// A cached text option for an alignment: one line, no wrapping. Made once per alignment for
/// the life of the process. GUI thread.
const QTextOption &truncatingTextOption(Qt::Alignment alignment);

/// The text laid out on one line of a width, cut at its tail when it does not fit: what a cell
/// keeps between paints while neither its text nor its width changes.
struct StyledLine {
    struct Piece {
        QString text;      ///< empty for a glyph
        QImage glyph;
        double drop = 0;
        QFont font;
        QColor foreground; ///< invalid: the text's own foreground
        QBrush background;
        double width = 0;
        double ascent = 0;
        double descent = 0;
    };
    QList<Piece> pieces;
    double width = -1;   ///< the width laid out for
    double natural = 0;  ///< the width the pieces take
    bool elided = false;
    QFont font;
    QFont ellipsisFont;
    QColor ellipsisColor;
    double ascent = 0;
    double descent = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

StyledLine layoutStyledLine(const StyledText &text, double width);
/// The text wrapped into at most `maxLines` lines of `width`, at word boundaries (anywhere in a
/// word too long for a line); the last line takes the rest, cut at its tail when it does not
/// fit. At least one line, empty for an empty text.
QList<StyledLine> layoutStyledLines(const StyledText &text, double width, int maxLines);

/// Draws a laid-out line in `rect`, vertically centred; `foreground` is the colour of text
/// without its own (invalid: the painter's pen). Returns the width drawn.
double paintStyledLine(QPainter &painter, const QRectF &rect, const StyledLine &line, const QColor &foreground);

/// Draws the text on one line in `rect`, vertically centred, cut at the tail with an ellipsis
/// (glyphs included) when it does not fit. Returns the width drawn.
double paintStyledText(QPainter &painter, const QRectF &rect, const StyledText &text);

/// The natural width of the text on one line.
double styledTextWidth(const StyledText &text);

} // namespace wf
