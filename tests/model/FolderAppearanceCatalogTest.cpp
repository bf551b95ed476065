#include "model/icons/FolderAppearanceCatalog.h"

#include "model/icons/FolderCustomization.h"
#include "model/icons/widgets/FolderGlyphGrid.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <unicode/uchar.h>

using namespace wf;
namespace Catalog = wf::FolderAppearanceCatalog;

namespace {

const QString kEmojiData = QStringLiteral("/usr/share/unicode/emoji/emoji-data.txt");

// Both ends are inclusive, so a single code point has first equal to last.
struct Range {
    char32_t first;
    char32_t last;
};

/// The Emoji_Presentation ranges of emoji-data.txt and the Unicode version it is for ("15.0").
struct EmojiData {
    QList<Range> presentation;
    QString version;
};

// Gives no value just when the file cannot be opened. Lines that do not parse are passed over, so
// the list may come back empty and the caller has to check its size.
std::optional<EmojiData> readEmojiData()
{
    QFile file(kEmojiData);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    EmojiData data;
    static const QRegularExpression versionLine(QStringLiteral(R"(Emoji Version (\d+\.\d+))"));
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // The first match wins, so a later line with similar wording cannot change the version.
        if (data.version.isEmpty()) {
            if (const QRegularExpressionMatch match = versionLine.match(line); match.hasMatch())
                data.version = match.captured(1);
        }
        // Cuts the trailing remark. A line such as "231A..231B ; Emoji_Presentation # ..." then
        // splits into exactly two fields, while blank lines and pure remarks give one and are
        // skipped.
        const QString content = line.section(u'#', 0, 0);
        const QStringList fields = content.split(u';');
        if (fields.size() != 2 || fields[1].trimmed() != u"Emoji_Presentation")
            continue;
        const QStringList bounds = fields[0].trimmed().split(QStringLiteral(".."));
        // ok2 starts out true because a line with a single code point has no second bound to
        // convert. In that case `last` takes the value of `first`, and ok1 alone decides.
        bool ok1 = false, ok2 = true;
        const char32_t first = bounds[0].toUInt(&ok1, 16);
        const char32_t last = bounds.size() > 1 ? bounds[1].toUInt(&ok2, 16) : first;
        if (ok1 && ok2)
            data.presentation.append({first, last});
    }
    return data;
}

QString icuUnicodeVersion()
{
    UVersionInfo version;
    u_getUnicodeVersion(version);
    // ICU fills four version fields. Two are enough to match the "15.0" form read from the data
    // file.
    return QStringLiteral("%1.%2").arg(version[0]).arg(version[1]);
}

TEST(FolderAppearanceCatalog, EmojiAreThePresentationCodePointsOfTheBlocksInOrder)
{
    const std::optional<EmojiData> data = readEmojiData();
    if (!data)
        GTEST_SKIP() << qPrintable(kEmojiData) << " is missing (Debian package unicode-data)";
    // Versions of Unicode differ in which code points have emoji presentation. With mismatched
    // versions the lists could differ although the catalogue is right, so the comparison is
    // skipped.
    if (data->version != icuUnicodeVersion())
        GTEST_SKIP() << "emoji-data.txt is for Unicode " << qPrintable(data->version) << ", ICU has "
                     << qPrintable(icuUnicodeVersion());
    // Guards against a data file whose layout the parser did not recognise: an empty range list
    // would make the expected list empty too.
    ASSERT_GT(data->presentation.size(), 50);

    // The blocks in the order the picker offers them; 2, 4 and 6 overlap earlier ones.
    const Range blocks[] = {
        {0x1F600, 0x1F64F}, {0x1F90C, 0x1F9FF}, {0x1F400, 0x1F43F}, {0x1F980, 0x1F9AE}, {0x1F330, 0x1F37F},
        {0x1F950, 0x1F96F}, {0x1F680, 0x1F6D2}, {0x1F30D, 0x1F320}, {0x1F3A0, 0x1F3FF}, {0x1F4A0, 0x1F4FF},
        {0x1F500, 0x1F53D}, {0x1F5FB, 0x1F5FF}, {0x2600, 0x26FF},   {0x2700, 0x27BF},   {0x1FA70, 0x1FAFF},
    };
    const auto presented = [&](char32_t c) {
        return std::any_of(data->presentation.cbegin(), data->presentation.cend(),
                           [c](const Range &r) { return c >= r.first && c <= r.last; });
    };
    QStringList expected;
    QSet<char32_t> seen;
    for (const Range &block : blocks) {
        for (char32_t c = block.first; c <= block.last; ++c) {
            // Overlapping blocks must not repeat an emoji, and the first block that holds it fixes
            // its place. 0x1F990 lies in both 0x1F90C to 0x1F9FF and 0x1F980 to 0x1F9AE, so it is
            // taken with the former and skipped in the latter.
            if (presented(c) && !seen.contains(c)) {
                seen.insert(c);
                // A code point above 0xFFFF becomes two UTF-16 units in one string, so 0x1F600 is
                // still a single list element.
                expected.append(QString::fromUcs4(&c, 1));
            }
        }
    }

    const QStringList &emoji = Catalog::emoji();
    EXPECT_EQ(emoji.size(), expected.size());
    EXPECT_EQ(emoji, expected);
    EXPECT_EQ(QSet<QString>(emoji.cbegin(), emoji.cend()).size(), emoji.size()) << "no emoji twice";
    EXPECT_EQ(emoji.first(), QStringLiteral("\U0001F600")) << "faces first";
    // Compares addresses, not contents: callers may keep a reference to the list because a second
    // call returns the same object.
    EXPECT_EQ(&Catalog::emoji(), &emoji) << "built once";
}

TEST(FolderAppearanceCatalog, SymbolSearchTrimsSpacesAndTabsAndIgnoresCase)
{
    const QStringList &all = Catalog::symbols();
    const QStringList circles{"dollarsign.circle.fill",  "play.circle.fill",      "person.crop.circle.fill",
                              "mappin.circle.fill",      "checkmark.circle.fill", "xmark.circle.fill",
                              "questionmark.circle.fill"};
    struct Case {
        const char *name;
        QString query;
        // Where the full answer is listed, order counts too. The "fill" query matches 94 of 117
        // names, so its count and the loop below stand in for a list.
        std::optional<QStringList> exactly; ///< none: checked by `expectedCount` and `part`
        qsizetype expectedCount;
        QString part;
    };
    const Case cases[] = {
        {"empty", "", all, all.size(), {}},
        {"fill", "fill", std::nullopt, 94, "fill"},
        {"capitals between spaces", "  STAR  ", QStringList{"star.fill"}, 1, {}},
        {"between tabs", "\tstar\t", QStringList{"star.fill"}, 1, {}},
        {"a line break is not trimmed", "\nstar", QStringList{}, 0, {}},
        {"nothing matches", "zzz", QStringList{}, 0, {}},
        {"capitals", "CIRCLE", circles, circles.size(), {}},
        {"blank", " \t ", all, all.size(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList found = Catalog::filteredSymbols(c.query);
        if (c.exactly) {
            EXPECT_EQ(found, *c.exactly);
        }
        EXPECT_EQ(found.size(), c.expectedCount);
        if (c.part.isEmpty())
            continue;
        // In catalogue order, each holding the text, and every name that holds it.
        qsizetype from = 0;
        for (const QString &name : found) {
            EXPECT_TRUE(name.contains(c.part)) << qPrintable(name);
            // The search starts just past the previous hit. After a hit at index 5 it begins at 6,
            // so a name that is repeated or belongs earlier gives -1 and fails the next check.
            const qsizetype at = all.indexOf(name, from);
            EXPECT_GE(at, from) << qPrintable(name) << " out of order";
            from = at + 1;
        }
        EXPECT_FALSE(found.contains(QStringLiteral("sparkles")));
        EXPECT_FALSE(found.contains(QStringLiteral("paperclip")));
    }
}

TEST(FolderAppearanceCatalog, EverySymbolIsOfferedOnceAndDrawsACell)
{
    const QStringList &symbols = Catalog::symbols();
    ASSERT_EQ(symbols.size(), 117);
    EXPECT_EQ(QSet<QString>(symbols.cbegin(), symbols.cend()).size(), symbols.size()) << "each name once";
    EXPECT_EQ(symbols.first(), QStringLiteral("star.fill"));
    EXPECT_EQ(symbols[5], QStringLiteral("crown.fill"));
    EXPECT_EQ(symbols.last(), QStringLiteral("wrench.adjustable.fill"));

    // Uses the same colour as the cells below. With another colour a cell showing the neutral
    // glyph would not compare equal to it.
    const QImage neutral = FolderGlyphGrid::neutralGlyphImage(Qt::black);
    QStringList neutralNames;
    for (const QString &name : symbols) {
        SCOPED_TRACE(qPrintable(name));
        const QImage cell = FolderGlyphGrid::labelImage(name, true, Qt::black);
        ASSERT_EQ(cell.size(), QSize(FolderGlyphGrid::kCell, FolderGlyphGrid::kCell));
        int drawn = 0;
        // Counts the pixels that are not fully transparent, so faint antialiased edges count as
        // well.
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                drawn += qAlpha(cell.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 10) << "an empty cell";
        if (cell == neutral)
            neutralNames << name;
    }
    EXPECT_TRUE(neutralNames.contains(QStringLiteral("crown.fill")));
    EXPECT_FALSE(neutralNames.contains(QStringLiteral("star.fill")));
    // Only names with no icon here fall back to the neutral glyph.
    for (const QString &name : std::as_const(neutralNames))
        EXPECT_TRUE(FolderGlyphGrid::drawsNeutralGlyph(name)) << qPrintable(name);
}

TEST(FolderAppearanceCatalog, AnUnmappedSymbolStillDrawsNothingOnAFoldersIcon)
{
    namespace FC = FolderCustomization;
    ASSERT_TRUE(FolderGlyphGrid::drawsNeutralGlyph(QStringLiteral("crown.fill")));
    const QImage plain = FC::composeIcon(std::nullopt, std::nullopt);
    EXPECT_EQ(FC::composeIcon(FC::Glyph::symbol(QStringLiteral("crown.fill")), std::nullopt), plain);
    // The counter-check: a symbol that does have an icon changes the picture, so the equality
    // above is not due to glyphs being ignored altogether.
    EXPECT_NE(FC::composeIcon(FC::Glyph::symbol(QStringLiteral("star.fill")), std::nullopt), plain);
}

} // namespace
