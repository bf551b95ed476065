#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QTextLayout>

#include <optional>

namespace wf {

/// The share terms as the terms sheet draws them: the text shipped with the app, in a small
/// subset of Markdown, parsed into titles, headings, paragraphs, list items and tables. Pure
/// values; any thread.
struct ShareTermsDocument {
    /// Text with its inline styles: emphasis (italic), strong emphasis (bold), code spans
    /// (fixed pitch), strikethrough, and links (an anchor with its address).
    struct Text {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        bool operator==(const Text &) const = default;
    };

    struct Block {
        enum class Kind { title, heading, paragraph, item, table };
        Kind kind = Kind::paragraph;
        /// Every kind but a table.
        Text text;
        /// An item's marker: "•" for a bullet, the number with its full stop for a numbered one.
        QString marker;
        /// A table's rows of cells, each row as long as the text made it.
        QList<QList<Text>> rows;
    };

    /// Exactly as written after "version: " on the first line.
    QString version;
    QList<Block> blocks;
    /// The words of the body, markup included: the reading time.
    int wordCount = 0;

    /// The whole terms text parsed; none when its first line is no version line. Links to
    /// pages of the site ("/terms") point to the product website.
    static std::optional<ShareTermsDocument> parse(const QString &text);
    /// The first of "Terms.<language>.txt" and "Terms.en.txt" in the folder `resources` that
    /// reads as UTF-8, parses and is of the current terms version; none otherwise.
    static std::optional<ShareTermsDocument> load(const QString &language, const QString &resources);
    /// The app's own resources (":/terms") in the person's language, loaded once per process.
    static const std::optional<ShareTermsDocument> &shared();
    /// Where the app's terms texts are.
    static inline const QString kResourceFolder = QStringLiteral(":/terms");

    /// One block's inline Markdown: emphasis, strong emphasis, code spans, links and
    /// strikethrough. Site links ("](/") are first pointed at the product website; past 32
    /// levels of nesting the text stays plain and unrewritten.
    static Text inlineText(const QString &markdown);
    /// How many Unicode words `text` holds: segments with a letter or a digit.
    static int countWords(const QString &text);
    /// How deep inline styles may nest before a block is left plain.
    static constexpr int kNestingLimit = 32;
};

} // namespace wf
