/*
 * Checks how the pieces of a rename pattern are joined into a new file name. The stem is built
 * from the item, a counter value, a moment and a time zone, and the new name is that stem with the
 * item's last extension put back. Moment and zone are passed in, so results do not depend on the
 * clock or the machine's zone. Long dates are the exception in one respect: they follow the
 * default locale, a process-wide setting that the date test changes and puts back.
 */
#include "rules/FolderRuleRenamePattern.h"

#include "model/FileItem.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

using namespace wf;
using Pattern = FolderRuleRenamePattern;
using Piece = FolderRuleRenamePattern::Piece;
using Format = FolderRuleRenamePattern::DateFormat;
using Source = FolderRuleRenamePattern::DateSource;

namespace {

// Sets only the URL and the name and creates no file. The dates stay unset, which the fallback
// test uses as its starting point.
FileItem itemNamed(const QString &name)
{
    FileItem item;
    item.url = platform::fileUrl(QStringLiteral("/data/") + name);
    item.name = name;
    return item;
}

// The zones lie on either side of UTC. In May they are at +2 and -4 hours, so 22:30 UTC is 00:30
// on the next day in Berlin and 18:30 on the same day in New York. Both need time zone data to be
// available at run time.
const QTimeZone kBerlin(QByteArrayLiteral("Europe/Berlin"));
const QTimeZone kNewYork(QByteArrayLiteral("America/New_York"));
// 22:30 UTC on 11 May 2024: already the 12th in Berlin, still the 11th in New York.
const QDateTime kMoment(QDate(2024, 5, 11), QTime(22, 30), Qt::UTC);

} // namespace

TEST(FolderRuleRenamePattern, NamesTable)
{
    // The piece carries only the least number of digits; the number itself comes from each row's
    // counterValue.
    const auto counter = [](qint64 digits) { return Piece::ofCounter(digits, Pattern::CounterMode::increment); };
    const auto text = [](const char *t) { return Piece::ofText(QString::fromUtf8(t)); };
    struct Case {
        const char *name;
        QList<Piece> pieces;
        QString itemName;
        std::optional<qint64> counterValue;
        QString stem;
        QString newName;
    };
    // 255 is the usual limit for one file name. The row with a huge digit count expects 254 zeros
    // and the 7, exactly that length, so padding is capped before any giant string is built.
    const QString zeros(255, u'0');
    // Trimming is one pass, blanks first and leading dots second. " .a" loses both and gives "a",
    // while ". a" has no blank at its start, loses the dot and keeps the blank behind it. In
    // "draft." the dot is at the end, so it stays.
    const Case cases[] = {
        {"the old name keeps all but its last extension", {Piece::ofOriginalName()}, "report.final.pdf", 1, "report.final", "report.final.pdf"},
        {"a hidden file without extension loses its dot", {Piece::ofOriginalName()}, ".profile", 1, "profile", "profile"},
        {"a trailing dot is no extension", {Piece::ofOriginalName()}, "draft.", 1, "draft.", "draft."},
        {"a counter is padded to its digits", {counter(3)}, "a.jpg", 7, "007", "007.jpg"},
        {"a longer counter is never cut", {counter(1)}, "a.jpg", 12, "12", "12.jpg"},
        {"no counter counts as 1", {counter(3)}, "a", std::nullopt, "001", "001"},
        {"a negative counter counts as 0", {counter(1)}, "a", -4, "0", "0"},
        {"no digits add no zeros", {counter(-2)}, "a", 7, "7", "7"},
        {"absurd digits stop at a name's length", {counter(1'000'000'000'000LL)}, "a", 7, zeros.left(254) + u'7', zeros.left(254) + u'7'},
        {"slashes and colons become hyphens", {text("a/b:c")}, "x.txt", 1, "a-b-c", "a-b-c.txt"},
        {"blanks then dots go", {text(" .a")}, "x", 1, "a", "a"},
        {"a blank after the dots stays", {text(". a")}, "x", 1, " a", " a"},
        {"line breaks are not trimmed", {text("\ta\n ")}, "x", 1, "a\n", "a\n"},
        {"an empty pattern", {}, "photo.JPG", 1, "", ".JPG"},
        {"pieces are joined in order", {text("Trip "), counter(2), text(" "), Piece::ofOriginalName()}, "IMG.HEIC", 3, "Trip 03 IMG", "Trip 03 IMG.HEIC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Pattern pattern{c.pieces};
        const FileItem item = itemNamed(c.itemName);
        EXPECT_EQ(pattern.stem(item, c.counterValue, kMoment, kBerlin), c.stem);
        EXPECT_EQ(pattern.newName(item, c.counterValue, kMoment, kBerlin), c.newName);
    }
}

TEST(FolderRuleRenamePattern, DatesFollowTheLocalDay)
{
    struct Case {
        Format format;
        const char *berlin;
        const char *newYork;
    };
    // The long date is left out because its text depends on the locale; it is checked separately
    // below.
    const Case cases[] = {
        {Format::iso, "2024-05-12", "2024-05-11"},
        {Format::dayMonthYear, "12-05-2024", "11-05-2024"},
        {Format::yearMonth, "2024-05", "2024-05"},
        {Format::year, "2024", "2024"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.format).toStdString());
        EXPECT_EQ(Pattern::string(c.format, kMoment, kBerlin), QLatin1StringView(c.berlin));
        EXPECT_EQ(Pattern::string(c.format, kMoment, kNewYork), QLatin1StringView(c.newYork));
    }
    // New Year's Eve in New York is already the next year in Berlin.
    const QDateTime newYear(QDate(2023, 12, 31), QTime(23, 30), Qt::UTC);
    // In winter Berlin is one hour ahead of UTC and New York five behind, so 23:30 UTC is 00:30 on
    // 1 January in one and 18:30 on 31 December in the other.
    EXPECT_EQ(Pattern::string(Format::year, newYear, kBerlin), QStringLiteral("2024"));
    EXPECT_EQ(Pattern::string(Format::year, newYear, kNewYork), QStringLiteral("2023"));

    // A default-constructed QLocale holds the current default, so it must be taken before the loop
    // replaces it. The loop uses only non-fatal checks, so the line restoring it is reached even
    // after a failure.
    const QLocale before;
    // German usually puts a dot after the day, as in "12. Mai 2024"; the expected text has none.
    for (const auto &[locale, expected] : {std::pair{"en_GB", "12 May 2024"}, std::pair{"de_DE", "12 Mai 2024"}, std::pair{"fr_FR", "12 mai 2024"}}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        EXPECT_EQ(Pattern::string(Format::longDate, kMoment, kBerlin), QString::fromUtf8(expected)) << locale << ": dots removed";
        EXPECT_EQ(Pattern::string(Format::longDate, kMoment, kNewYork).left(2), QStringLiteral("11")) << locale;
    }
    QLocale::setDefault(before);
}

TEST(FolderRuleRenamePattern, DateSourcesFallBack)
{
    FileItem item = itemNamed(QStringLiteral("a.jpg"));
    // Captures the item by reference, so each date assigned below shows in the next call.
    const auto stem = [&](Source source) {
        return Pattern{{Piece::ofDate(source, Format::iso)}}.stem(item, 1, kMoment, kBerlin);
    };
    EXPECT_EQ(stem(Source::added), QStringLiteral("2024-05-12")) << "no dates at all: now";
    // With only this date set, both "added" and "created" fall back to it. Noon UTC is the same
    // calendar day in Berlin, so the zone cannot blur the result.
    item.modifiedDate = QDateTime(QDate(2020, 1, 2), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(stem(Source::added), QStringLiteral("2020-01-02"));
    EXPECT_EQ(stem(Source::created), QStringLiteral("2020-01-02"));
    // Three different dates from here on, so each source can be told apart and a fallback used by
    // mistake would show.
    item.dateAdded = QDateTime(QDate(2021, 3, 4), QTime(12, 0), Qt::UTC);
    item.createdDate = QDateTime(QDate(2019, 5, 6), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(stem(Source::added), QStringLiteral("2021-03-04"));
    EXPECT_EQ(stem(Source::created), QStringLiteral("2019-05-06"));
    EXPECT_EQ(stem(Source::modified), QStringLiteral("2020-01-02"));
    EXPECT_EQ(stem(Source::today), QStringLiteral("2024-05-12"));
}

TEST(FolderRuleRenamePattern, ExampleCounterAndTitles)
{
    const Pattern trip{{Piece::ofText(QStringLiteral("Trip ")), Piece::ofCounter(2, Pattern::CounterMode::increment)}};
    // The example counts from 1, padded to two digits.
    EXPECT_EQ(trip.example(kMoment, kBerlin), QStringLiteral("Trip 01"));
    EXPECT_TRUE(trip.usesCounter());
    const Pattern dated{{Piece::ofDate(Source::today, Format::iso), Piece::ofOriginalName()}};
    // A sample name stands in for the original one. Nothing is put between pieces, so the date
    // runs straight into it.
    EXPECT_EQ(dated.example(kMoment, kBerlin), QStringLiteral("2024-05-12IMG_4021"));
    EXPECT_FALSE(dated.usesCounter());
    EXPECT_EQ(Pattern::title(Source::added), QStringLiteral("Date added"));
    EXPECT_EQ(Pattern::title(Source::created), QStringLiteral("Date created"));
    EXPECT_EQ(Pattern::title(Source::modified), QStringLiteral("Date modified"));
    EXPECT_EQ(Pattern::title(Source::today), QStringLiteral("Today"));
}

// A name that is not UTF-8 keeps its bytes through a rename, so the new name is that file's
// name and no other.
TEST(FolderRuleRenamePattern, ANameThatIsNotUtf8KeepsItsBytes)
{
    test::TempTree tree;
    const QByteArray folder = platform::nativePath(tree.path()).value();
    // The byte 0xE9 followed by a space is not valid UTF-8. That space also ends the hex escape,
    // which would otherwise swallow any hex digits after it.
    const QString path = platform::pathFromNative(folder + "/caf\xe9 list.txt");
    FileItem item;
    item.url = platform::fileUrl(path);
    // The name goes through the display form while the URL is made from the path itself, as for a
    // real item whose shown name may differ from its bytes.
    item.name = platform::displayText(platform::lastPathComponent(path));
    // The leading blank is there to be trimmed, so the odd byte has to survive trimming as well as
    // joining.
    const Pattern pattern{{Piece::ofText(QStringLiteral(" ")), Piece::ofOriginalName(), Piece::ofText(QStringLiteral(" 2"))}};
    const QString stem = pattern.stem(item, 1, kMoment, kBerlin);
    EXPECT_EQ(platform::nativePath(stem), QByteArray("caf\xe9 list 2"));
    EXPECT_EQ(platform::nativePath(pattern.newName(item, 1, kMoment, kBerlin)), QByteArray("caf\xe9 list 2.txt"));
    // The leading dot goes and the colon becomes a hyphen, while the byte 0xFF between them passes
    // through untouched.
    EXPECT_EQ(platform::nativePath(Pattern::sanitized(platform::pathFromNative(QByteArray(".\xff:x")))), QByteArray("\xff-x"));
}
