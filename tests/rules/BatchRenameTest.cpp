// The batch rename rule: every mode on a table of names, the extension rule, letter case under
// any locale, canonical matches that leave the rest of a name alone, bytes that are not UTF-8
// kept through every mode, numbering at its limits, and Perl's rename as the oracle of Find &
// Replace.

#include "rules/BatchRename.h"

#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>

using namespace wf;
using namespace wf::BatchRename;

namespace {

// The mode is not set because a fresh Options is already Find & Replace, which ExtensionsAndCases
// checks. Leaving out the second argument deletes each match.
Options replacing(const char *find, const char *with = "")
{
    Options o;
    o.find = QString::fromUtf8(find);
    o.replaceWith = QString::fromUtf8(with);
    return o;
}

// Text is read as UTF-8 and is used exactly as given, so a wanted space or hyphen has to be part
// of it: " copy" gives "Report copy.pdf".
Options adding(const char *text, Position position)
{
    Options o;
    o.mode = Mode::add;
    o.addText = QString::fromUtf8(text);
    o.addPosition = position;
    return o;
}

// The default arguments equal those of Options itself, so numbering() differs from Options{} in
// the mode alone. An empty base keeps each item's own name.
Options numbering(qint64 start = 1, qint64 padding = 2, Position position = Position::suffix, const char *base = "")
{
    Options o;
    o.mode = Mode::sequence;
    o.startNumber = start;
    o.padding = padding;
    o.sequencePosition = position;
    o.baseName = QString::fromUtf8(base);
    return o;
}

Options casing(CaseStyle style)
{
    Options o;
    o.mode = Mode::caseStyle;
    o.caseStyle = style;
    return o;
}

/// The code points of a text, for messages that show what differs.
std::string units(const QString &text)
{
    // Writes each UTF-16 unit as four hex digits. A composed é prints as 00e9 and a decomposed one
    // as 0065 0301, which look the same when printed as text.
    std::string out;
    for (const QChar c : text)
        out += QStringLiteral("%1 ").arg(c.unicode(), 4, 16, QChar(u'0')).toStdString();
    return out;
}

/// Restores the default locale a test changed.
struct DefaultLocale {
    // Takes a copy of the default locale at construction, so the object must be created before the
    // test calls setDefault().
    QLocale saved;
    ~DefaultLocale() { QLocale::setDefault(saved); }
};

} // namespace

TEST(BatchRename, NamesTable)
{
    // Each accent is a combining mark after a plain e, so a replacement that normalized the whole
    // name would also alter the è it did not match. The table expects that è to keep its two code
    // points.
    const QString nfd = QString::fromUtf8("Cafe\xCC\x81 cre\xCC\x80me.txt"); // é and è decomposed
    struct Case {
        const char *name;
        QString item;
        // The item's place in the list, counted from 0. The number written is start + index, so
        // start 9 at index 1 gives 10. The limit rows use this: INT64_MAX with index 1 overflows,
        // and with index 0 it just fits.
        qint64 index;
        Options options;
        // No value means that no name can be formed, as when the number leaves the 64-bit range.
        // That differs from an empty name, which is what replacing every letter of "aa" gives.
        std::optional<QString> expected;
        // Decides whether a dot splits off an extension. "Photos.2024" numbered as a file gives
        // "Photos 01.2024", and as a folder "Photos.2024 01".
        bool isFolder = false;
    } cases[] = {
        // What the sheet's help shows.
        {"replace", "IMG_1234.JPG", 0, replacing("IMG", "Trip"), "Trip_1234.JPG"},
        {"replace is case-sensitive", "photo.JPG", 0, replacing("jpg"), "photo.JPG"},
        {"add after the name", "Report.pdf", 0, adding(" copy", Position::suffix), "Report copy.pdf"},
        {"add before the name", "Report.pdf", 0, adding("2024-", Position::prefix), "2024-Report.pdf"},
        {"numbering with the defaults", "IMG_1234.JPG", 0, numbering(), "IMG_1234 01.JPG"},
        {"numbering a common name first", "IMG_1235.JPG", 1, numbering(1, 2, Position::prefix, "Trip"), "02 Trip.JPG"},
        {"padding 0 means one digit", "a.txt", 1, numbering(9, 0), "a 10.txt"},
        {"upper case keeps the extension", "notes.txt", 0, casing(CaseStyle::upper), "NOTES.txt"},
        {"title case", "my summer trip.MOV", 0, casing(CaseStyle::title), "My Summer Trip.MOV"},
        {"capitalize an accented letter", "éclair recipe.md", 0, casing(CaseStyle::capitalize), "Éclair recipe.md"},
        // Edges.
        {"no dot: text added at the end", "README", 0, adding("-old", Position::suffix), "README-old"},
        {"no dot: numbered without a dot", "README", 0, numbering(), "README 01"},
        {"several dots: only the last extension", "archive.tar.gz", 0, adding("_v2", Position::suffix), "archive.tar_v2.gz"},
        {"replace changes the extension too", "txt notes.txt", 0, replacing("txt", "md"), "md notes.md"},
        {"nothing found: unchanged", "notes.txt", 0, replacing("zzz", "y"), "notes.txt"},
        {"replacing everything leaves nothing", "aa", 0, replacing("a"), ""},
        {"padding 1 writes 9", "a", 8, numbering(1, 1), "a 9"},
        {"padding 1 writes 10", "a", 9, numbering(1, 1), "a 10"},
        {"padding 3 writes 007", "a", 6, numbering(1, 3), "a 007"},
        {"the minus sign counts toward the width", "a", 0, numbering(-5, 3), "a -05"},
        {"an empty common name keeps the own name", "Beach.jpg", 2, numbering(1, 2, Position::suffix, ""), "Beach 03.jpg"},
        {"a common name replaces every name", "Beach.jpg", 2, numbering(1, 2, Position::suffix, "Trip"), "Trip 03.jpg"},
        {"title case lowers the rest of each word", "mY FILE.TXT", 0, casing(CaseStyle::title), "My File.TXT"},
        {"capitalize leaves a capital", "Notes.txt", 0, casing(CaseStyle::capitalize), "Notes.txt"},
        {"capitalize leaves a digit", "2024 notes.txt", 0, casing(CaseStyle::capitalize), "2024 notes.txt"},
        {"capitalize leaves the rest as it is", "iPHONE notes", 0, casing(CaseStyle::capitalize), "IPHONE notes"},
        {"nothing to find, nothing to add", "a.txt", 0, Options{}, "a.txt"},
        {"nothing to add", "a.txt", 0, adding("", Position::prefix), "a.txt"},
        {"lower case", "Ünïcode FILE.JPG", 0, casing(CaseStyle::lower), "ünïcode file.JPG"},
        {"a lone leading dot is no extension", ".profile", 0, numbering(), ".profile 01"},
        {"a trailing dot is no extension", "draft.", 0, numbering(), "draft. 01"},
        // Full case mappings, whatever the locale.
        {"ß upper-cased is SS", "straße.txt", 0, casing(CaseStyle::upper), "STRASSE.txt"},
        {"the ﬁ ligature upper-cased is FI", QString::fromUtf8("\xEF\xAC\x81le"), 0, casing(CaseStyle::upper), "FILE"},
        // Canonical matches change only what matched.
        {"a composed find matches a decomposed name", nfd, 0, replacing("é", "e"),
         QString::fromUtf8("Cafe cre\xCC\x80me.txt")},
        {"a decomposed find matches a composed name", "Café.txt", 0, replacing("e\xCC\x81", "E"), "CafE.txt"},
        {"an accent is not a letter of its own", "Café.txt", 0, replacing("e", "E"), "Café.txt"},
        // Folders have no extension.
        {"a folder numbered keeps its dot", "Photos.2024", 0, numbering(), "Photos.2024 01", true},
        {"a folder with text added", "Photos.2024", 0, adding("-old", Position::suffix), "Photos.2024-old", true},
        {"a folder's whole name changes case", "Photos.2024.OLD", 0, casing(CaseStyle::lower), "photos.2024.old", true},
        {"a file of the same name splits", "Photos.2024", 0, numbering(), "Photos 01.2024"},
        // Numbering at its limits.
        {"a sum beyond 64 bits: nothing", "a", 1, numbering(INT64_MAX), std::nullopt},
        {"below 64 bits: nothing either", "a", -1, numbering(INT64_MIN), std::nullopt},
        {"the greatest number", "a", 0, numbering(INT64_MAX), "a 9223372036854775807"},
        {"the least number", "a", 0, numbering(INT64_MIN, 1), "a -9223372036854775808"},
        {"a huge padding is cut to 255 digits", "a", 6, numbering(1, qint64(1) << 40), "a " + QString(254, u'0') + u'7'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> got = newName(c.item, c.index, c.options, c.isFolder);
        // Checked before the values are read, since dereferencing an empty optional is undefined.
        // Where both are empty the row has passed and there is nothing more to compare.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            // The units go into the message because a composed and a decomposed name can differ
            // and still print alike.
            EXPECT_EQ(*got, *c.expected) << units(*got);
        }
    }
}

TEST(BatchRename, CaseIgnoresTheLocale)
{
    const DefaultLocale restore;
    QLocale::setDefault(QLocale(QLocale::Turkish));
    EXPECT_EQ(newName(QStringLiteral("file.txt"), 0, casing(CaseStyle::upper)), QStringLiteral("FILE.txt")) << "no dotted İ";
    EXPECT_EQ(newName(QStringLiteral("FILE.TXT"), 0, casing(CaseStyle::lower)), QStringLiteral("file.TXT")) << "no dotless ı";
    EXPECT_EQ(newName(QStringLiteral("istanbul trip"), 0, casing(CaseStyle::title)), QStringLiteral("Istanbul Trip"));
}

TEST(BatchRename, BytesThatAreNotUtf8SurviveEveryMode)
{
    // E9 is é in Latin-1, but followed by a space it is not valid UTF-8. A Linux file name may
    // hold such a byte, and pathFromNative() has to carry it through QString so that it can be
    // written back.
    const QString name = platform::pathFromNative(QByteArray("caf\xE9 IMG.txt"));
    // If both forms were equal, the byte would already have been lost in conversion and the cases
    // below would prove nothing.
    ASSERT_NE(name, platform::displayText(name)) << "the byte is kept, not replaced";
    struct Case {
        const char *name;
        Options options;
        // Expected results are the bytes of the file name and not a QString, so a byte turned into
        // a replacement character or into proper UTF-8 is caught.
        QByteArray expected;
    } cases[] = {
        {"replace", replacing("IMG", "Trip"), "caf\xE9 Trip.txt"},
        {"replace around the byte", replacing("caf", "Caf"), "Caf\xE9 IMG.txt"},
        {"replace finding nothing", replacing("zzz"), "caf\xE9 IMG.txt"},
        {"add after", adding("_v2", Position::suffix), "caf\xE9 IMG_v2.txt"},
        {"add before", adding("2024 ", Position::prefix), "2024 caf\xE9 IMG.txt"},
        {"numbering", numbering(), "caf\xE9 IMG 01.txt"},
        {"numbering first", numbering(7, 3, Position::prefix), "007 caf\xE9 IMG.txt"},
        {"lower", casing(CaseStyle::lower), "caf\xE9 img.txt"},
        {"upper", casing(CaseStyle::upper), "CAF\xE9 IMG.txt"},
        {"title", casing(CaseStyle::title), "Caf\xE9 Img.txt"},
        {"capitalize", casing(CaseStyle::capitalize), "Caf\xE9 IMG.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each mode cuts or maps the text in its own way, so each could split or change the unit
        // that stands for the byte. In the title row the byte stays as it is, and the word after
        // the space still gets its capital.
        const std::optional<QString> got = newName(name, 0, c.options);
        ASSERT_TRUE(got);
        EXPECT_EQ(platform::nativePath(*got), std::optional<QByteArray>(c.expected));
    }
    // A byte that would start a word, and one beside a letter that changes length.
    EXPECT_EQ(platform::nativePath(*newName(platform::pathFromNative(QByteArray("\xFF" "abc stra\xC3\x9F" "e\xFE")), 0,
                                            casing(CaseStyle::upper))),
              std::optional<QByteArray>("\xFF" "ABC STRASSE\xFE"));
    // The FF byte takes the first place of the word and has no upper case, so the a after it is
    // not the word's start and stays small.
    EXPECT_EQ(platform::nativePath(*newName(platform::pathFromNative(QByteArray("\xFF" "abc")), 0, casing(CaseStyle::title))),
              std::optional<QByteArray>("\xFF" "abc"));
}

TEST(BatchRename, ExtensionsAndCases)
{
    // The split is at the last dot, and the dot belongs to neither part.
    EXPECT_EQ(splitExtension(QStringLiteral("archive.tar.gz")), std::pair(QStringLiteral("archive.tar"), QStringLiteral("gz")));
    // A dot at the very start or the very end makes no extension, so the whole name, dot included,
    // is the first part and the second is empty.
    EXPECT_EQ(splitExtension(QStringLiteral(".profile")), std::pair(QStringLiteral(".profile"), QString()));
    EXPECT_EQ(splitExtension(QStringLiteral("draft.")), std::pair(QStringLiteral("draft."), QString()));
    // No dot is added for an empty extension. That lets "draft." split and join back to "draft."
    // without gaining a second dot.
    EXPECT_EQ(joinExtension(QStringLiteral("a"), QString()), QStringLiteral("a"));
    EXPECT_EQ(joinExtension(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a.b"));

    EXPECT_EQ(Options{}, Options{});
    // The sheet opens with these defaults, and the helpers above rely on them for every field they
    // do not set.
    EXPECT_EQ(Options{}.mode, Mode::replace);
    EXPECT_EQ(Options{}.addPosition, Position::suffix);
    EXPECT_EQ(Options{}.startNumber, 1);
    EXPECT_EQ(Options{}.padding, 2);
    EXPECT_EQ(Options{}.sequencePosition, Position::suffix);
    EXPECT_EQ(Options{}.caseStyle, CaseStyle::lower);
    EXPECT_NE(Options{}, numbering());
    // Only caseStyle is changed, so a comparison that left this field out would call the two
    // equal.
    Options other;
    other.caseStyle = CaseStyle::title;
    EXPECT_NE(Options{}, other) << "the last field counts too";

    // The raw values are the English titles, in the order of the sheet's segments.
    EXPECT_EQ(allCases<Mode>(), (std::array{Mode::replace, Mode::add, Mode::sequence, Mode::caseStyle}));
    const QStringList modes{"Find & Replace", "Add Text", "Numbering", "Case"};
    const QStringList positions{"Before name", "After name"};
    const QStringList styles{"lowercase", "UPPERCASE", "Title Case", "Capitalize"};
    for (int i = 0; i < 4; ++i) {
        // Three things are tied together for each case: the raw value, the title, which is the
        // same text as no translator is installed here, and the way back from the raw value to the
        // case.
        EXPECT_EQ(rawValue(allCases<Mode>()[i]), modes[i]);
        EXPECT_EQ(title(allCases<Mode>()[i]), modes[i]);
        EXPECT_EQ(fromRawValue<Mode>(modes[i]), allCases<Mode>()[i]);
        EXPECT_EQ(rawValue(allCases<CaseStyle>()[i]), styles[i]);
        EXPECT_EQ(title(allCases<CaseStyle>()[i]), styles[i]);
        EXPECT_EQ(fromRawValue<CaseStyle>(styles[i]), allCases<CaseStyle>()[i]);
    }
    // Position has its own loop because it has two cases where the other enums have four.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rawValue(allCases<Position>()[i]), positions[i]);
        EXPECT_EQ(title(allCases<Position>()[i]), positions[i]);
        EXPECT_EQ(fromRawValue<Position>(positions[i]), allCases<Position>()[i]);
    }
    // Reading a raw value is exact. "Before Name" fails on one capital letter, and "replace" fails
    // because it is the name of the enumerator and not its raw value.
    for (const char *stranger : {"find & replace", "replace", "", "Upper", "Before Name"}) {
        EXPECT_FALSE(fromRawValue<Mode>(QString::fromUtf8(stranger)));
        EXPECT_FALSE(fromRawValue<Position>(QString::fromUtf8(stranger)));
        EXPECT_FALSE(fromRawValue<CaseStyle>(QString::fromUtf8(stranger)));
    }
}

TEST(BatchRename, FindAndReplaceAgreesWithPerlRename)
{
    // The other program is optional on a machine, so its absence skips the test and does not fail
    // it.
    if (!test::hasProgram(QStringLiteral("rename")))
        GTEST_SKIP() << "Perl's rename (Debian package rename) is not installed";
    // 200 ASCII names built to hold IMG, its pieces and its overlaps ("IMGIMG", "IIMGG").
    const test::TempTree tree;
    // Whole, partial and lower-case forms of the searched text are mixed. Joined at random they
    // give near misses such as "IMG" split over two pieces, or "img", which must not match.
    const QStringList pieces{"IMG", "IM", "G", "I", "MG", "_", "x", ".", "JPG", "img", "1"};
    // A fixed seed gives the same 200 names on every run, so a failure can be repeated. The
    // arithmetic is unsigned and wraps at 32 bits, which is well defined.
    quint32 seed = 20240511;
    QStringList names;
    while (names.size() < 200) {
        QString name;
        // Only the upper 16 bits are used, as the low bits of such a generator repeat in short
        // cycles. The remainder by 7 is 0 to 6, so a name has 1 to 7 pieces.
        const int length = 1 + int((seed = seed * 1103515245 + 12345) >> 16) % 7;
        for (int i = 0; i < length; ++i)
            name += pieces.at(int((seed = seed * 1103515245 + 12345) >> 16) % pieces.size());
        // A rejected name is drawn again, so the loop ends with 200 distinct ones. Names that
        // start with a dot are left out because "." and ".." would mean a folder and not a new
        // file.
        if (name.startsWith(u'.') || name.startsWith(u'-') || names.contains(name))
            continue;
        names.append(name);
        tree.file(name);
    }
    // With -n the program prints what it would do and renames nothing. \Q and \E make IMG literal,
    // g replaces every occurrence as Find & Replace does, and -- ends the options.
    QStringList arguments{QStringLiteral("-n"), QStringLiteral("s/\\QIMG\\E/Trip/g"), QStringLiteral("--")};
    for (const QString &name : std::as_const(names))
        arguments.append(tree(name));
    const test::ProcessResult peer = test::run(QStringLiteral("rename"), arguments);
    ASSERT_EQ(peer.exitCode, 0) << peer.err.constData();
    // "rename(<old>, <new>)" for each name that changes.
    QMap<QString, QString> theirs;
    // Whole paths are printed, so both captures are cut to their last component below. The
    // generated names hold no comma or space, so the ", " between the two paths cannot be mistaken
    // for part of a name.
    const QRegularExpression line(QStringLiteral("^rename\\((.*), (.*)\\)$"));
    for (const QString &text : QString::fromUtf8(peer.out).split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(text);
        theirs.insert(platform::lastPathComponent(match.captured(1)), platform::lastPathComponent(match.captured(2)));
    }
    // If the output were empty, both sides could agree that nothing changes and the comparison
    // would mean little.
    ASSERT_GT(theirs.size(), 50) << "the names hold IMG often enough to be worth comparing";
    int changed = 0;
    for (const QString &name : std::as_const(names)) {
        SCOPED_TRACE(qPrintable(name));
        const QString ours = *newName(name, 0, replacing("IMG", "Trip"));
        // Names that the program does not list are unchanged, so the name itself is the fallback.
        // "IMGIMG" should give "TripTrip" and "IIMGG" should give "ITripG" on both sides.
        EXPECT_EQ(ours, theirs.value(name, name));
        changed += ours != name;
    }
    // The loop looks up only our own names. Equal totals show that the program listed no further
    // name that the loop did not look at.
    EXPECT_EQ(changed, theirs.size());
}
