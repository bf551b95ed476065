#include "browser/DisplayedListing.h"
#include "model/FileItemReader.h"
#include "operations/FolderComparison.h"

#include "support/TestSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace wf::test {
namespace {

using Status = ComparisonStatus;

const char *statusName(Status status)
{
    switch (status) {
    case Status::identical: return "identical";
    case Status::different: return "different";
    case Status::folderBoth: return "folderBoth";
    case Status::onlyLeft: return "onlyLeft";
    case Status::onlyRight: return "onlyRight";
    }
    return "?";
}

/// A listed item: a file with an optional size and a date, or a folder.
struct Entry {
    const char *name;
    bool folder;
    std::optional<qint64> size;
    int day;
};

Entry file(const char *name, std::optional<qint64> size, int day = 1)
{
    return {name, false, size, day};
}

Entry folder(const char *name)
{
    return {name, true, std::nullopt, 1};
}

FileItem itemOf(const Entry &entry, const char *side)
{
    FileItem item;
    item.name = QString::fromUtf8(entry.name);
    item.url = QUrl::fromLocalFile(QStringLiteral("/%1/%2").arg(QLatin1String(side), item.name));
    item.isDirectory = entry.folder;
    item.size = entry.folder ? std::nullopt : entry.size;
    item.modifiedDate = QDateTime(QDate(2024, 1, entry.day), QTime(12, 0), QTimeZone::utc());
    return item;
}

QList<FileItem> itemsOf(const std::vector<Entry> &entries, const char *side)
{
    QList<FileItem> items;
    for (const Entry &entry : entries)
        items.append(itemOf(entry, side));
    return items;
}

std::string describe(const FolderComparison::Result &result)
{
    std::map<std::string, std::string> sorted;
    for (auto it = result.byName.cbegin(); it != result.byName.cend(); ++it)
        sorted[it.key().toStdString()] = statusName(it.value());
    std::string text;
    for (const auto &[name, status] : sorted)
        text += name + "=" + status + " ";
    return text;
}

TEST(FolderComparisonTest, StatusesByLowerCasedName)
{
    struct Case {
        const char *name;
        std::vector<Entry> left;
        std::vector<Entry> right;
        std::map<QString, Status> expected;
    };
    const Case cases[] = {
        {"two empty lists", {}, {}, {}},
        {"a list against an empty list, left", {file("a.txt", 3), folder("Sub")}, {},
         {{"a.txt", Status::onlyLeft}, {"sub", Status::onlyLeft}}},
        {"a list against an empty list, right", {}, {file("a.txt", 3), folder("Sub")},
         {{"a.txt", Status::onlyRight}, {"sub", Status::onlyRight}}},
        {"names differing only in case, equal sizes", {file("Report.PDF", 10)}, {file("report.pdf", 10)},
         {{"report.pdf", Status::identical}}},
        {"equal sizes, different dates", {file("a", 5, 1)}, {file("a", 5, 20)}, {{"a", Status::identical}}},
        {"different sizes, equal dates", {file("a", 5)}, {file("a", 6)}, {{"a", Status::different}}},
        {"file left, folder right", {file("x", 0)}, {folder("X")}, {{"x", Status::different}}},
        {"folder left, file right", {folder("X")}, {file("x", 0)}, {{"x", Status::different}}},
        {"two folders", {folder("docs")}, {folder("Docs")}, {{"docs", Status::folderBoth}}},
        {"a file without a size, left", {file("a", std::nullopt)}, {file("a", 99)}, {{"a", Status::identical}}},
        {"a file without a size, right", {file("a", 1)}, {file("a", std::nullopt)}, {{"a", Status::identical}}},
        {"zero against a size", {file("a", 0)}, {file("a", 1)}, {{"a", Status::different}}},
        // A case-sensitive folder may hold both spellings: the later one stands for the name.
        {"later of two same-named items wins, left", {file("a", 1), file("A", 2)}, {file("a", 2)},
         {{"a", Status::identical}}},
        {"later of two same-named items wins, right", {file("a", 1)}, {file("A", 1), folder("a")},
         {{"a", Status::different}}},
        {"one side each and both",
         {file("both", 1), file("left only", 1), file("Ünïcode", 4)},
         {file("BOTH", 1), folder("right only"), file("üNÏCODE", 5)},
         {{"both", Status::identical}, {"left only", Status::onlyLeft}, {"right only", Status::onlyRight},
          {"ünïcode", Status::different}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<FileItem> left = itemsOf(c.left, "l");
        const QList<FileItem> right = itemsOf(c.right, "r");
        const FolderComparison::Result result = FolderComparison::compare(left, right);
        FolderComparison::Result expected;
        for (const auto &[name, status] : c.expected)
            expected.byName.insert(name, status);
        EXPECT_EQ(result, expected) << describe(result);
        // The displayed form of the same listings answers the same.
        EXPECT_EQ(FolderComparison::compare(DisplayedListing(left), DisplayedListing(right)), result);
        // Each row reads its own name's status, in any letter case.
        for (const FileItem &item : left + right)
            EXPECT_EQ(result.status(item), expected.byName.value(item.name.toLower())) << item.name.toStdString();
    }
}

TEST(FolderComparisonTest, ManyNamesAgreeWithAPlainMap)
{
    // Thousands of names, so that the table fills, probes and wraps; the expectation comes from
    // an ordered map of lower-cased names with the later item of each side.
    QList<FileItem> left;
    QList<FileItem> right;
    for (int i = 0; i < 6000; ++i) {
        const QString name = QStringLiteral("Entry %1.dat").arg(i);
        if (i < 4000)
            left.append(itemOf({"", i % 11 == 0, i % 7, 1}, "l"));
        if (i >= 2000)
            right.append(itemOf({"", i % 13 == 0, i % 5 == 0 ? i % 7 + 1 : i % 7, 1}, "r"));
        if (i < 4000)
            left.last().name = i % 3 == 0 ? name.toUpper() : name;
        if (i >= 2000)
            right.last().name = i % 4 == 0 ? name.toLower() : name;
    }
    // A later duplicate on each side.
    left.append(itemOf(file("ENTRY 2500.DAT", 123456), "l"));
    right.append(itemOf(file("entry 2600.dat", 654321), "r"));

    std::map<QString, const FileItem *> leftByName;
    std::map<QString, const FileItem *> rightByName;
    for (const FileItem &item : left)
        leftByName[item.name.toLower()] = &item;
    for (const FileItem &item : right)
        rightByName[item.name.toLower()] = &item;
    FolderComparison::Result expected;
    for (const auto &[name, item] : leftByName) {
        const auto other = rightByName.find(name);
        Status status = Status::onlyLeft;
        if (other != rightByName.end()) {
            const FileItem &r = *other->second;
            if (item->isDirectory || r.isDirectory)
                status = item->isDirectory && r.isDirectory ? Status::folderBoth : Status::different;
            else
                status = item->size && r.size && *item->size != *r.size ? Status::different : Status::identical;
        }
        expected.byName.insert(name, status);
    }
    for (const auto &[name, item] : rightByName) {
        if (!leftByName.contains(name))
            expected.byName.insert(name, Status::onlyRight);
    }
    EXPECT_EQ(FolderComparison::compare(left, right), expected);
    EXPECT_EQ(expected.byName.value(QStringLiteral("entry 2500.dat")), Status::different);
}

TEST(FolderComparisonTest, UnknownNameReadsIdentical)
{
    const FolderComparison::Result result =
        FolderComparison::compare(itemsOf({file("a", 1)}, "l"), itemsOf({file("b", 1)}, "r"));
    EXPECT_EQ(result.status(itemOf(file("elsewhere", 1), "x")), Status::identical);
    EXPECT_EQ(FolderComparison::Result().status(itemOf(file("a", 1), "l")), Status::identical);
}

TEST(FolderComparisonTest, TallyCountsNamesAndDisplayedItems)
{
    // Two spellings of one name on the left both count as missing on the right.
    const QList<FileItem> left = itemsOf({file("same", 1), file("changed", 1), folder("dir"), file("Extra", 1),
                                          file("extra", 2), folder("lonely")},
                                         "l");
    const QList<FileItem> right = itemsOf({file("same", 1), file("changed", 2), folder("DIR"), file("new", 1)}, "r");
    const FolderComparison::Result result = FolderComparison::compare(left, right);
    // The displayed listing is the left items in another order, without "same".
    const DisplayedListing shownLeft(left, {5, 4, 3, 1, 2});
    const FolderComparison::Tally tally = FolderComparison::tally(result, shownLeft, DisplayedListing(right));
    EXPECT_EQ(tally.identical, 2) << "same and dir";
    EXPECT_EQ(tally.modified, 1);
    EXPECT_EQ(tally.onlyLeft, (QList<QUrl>{left[5].url, left[4].url, left[3].url}));
    EXPECT_EQ(tally.onlyRight, QList<QUrl>{right[3].url});
}

/// The names that only one folder holds, without case, as `comm -3` prints them for the two
/// listings lower-cased and sorted.
QSet<QString> commOneSided(const QString &a, const QString &b)
{
    const ProcessResult comm = run(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("export LC_ALL=C.UTF-8; lower() { ls \"$1\" | tr '[:upper:]' '[:lower:]' | sort; }; "
                        "comm -3 <(lower \"$1\") <(lower \"$2\")"),
         QStringLiteral("comm"), a, b});
    EXPECT_EQ(comm.exitCode, 0) << comm.err.toStdString();
    QSet<QString> names;
    for (const QByteArray &line : comm.out.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty())
            names.insert(name.toLower());
    }
    return names;
}

TEST(FolderComparisonTest, OneSidedNamesAndSizesAgreeWithTools)
{
    if (!hasProgram(QStringLiteral("comm")) || !hasProgram(QStringLiteral("stat")))
        GTEST_SKIP() << "comm or stat missing";
    TempTree tree;
    // Mixed case on both sides; "Shared.TXT" and "shared.txt" are one name.
    tree.file(QStringLiteral("a/Shared.TXT"), "same size");
    tree.file(QStringLiteral("b/shared.txt"), "same size");
    tree.file(QStringLiteral("a/Grown.log"), "short");
    tree.file(QStringLiteral("b/GROWN.log"), "a good deal longer");
    tree.file(QStringLiteral("a/Alpha.md"), "x");
    tree.file(QStringLiteral("a/beta"), "");
    tree.dir(QStringLiteral("a/Photos"));
    tree.dir(QStringLiteral("b/photos/inner"));
    tree.file(QStringLiteral("b/Zeta.md"), "z");
    tree.dir(QStringLiteral("b/Gamma"));
    tree.file(QStringLiteral("a/Mixed"), "file here");
    tree.dir(QStringLiteral("b/mixed"));

    const auto listing = [&](const char *side) {
        const FileItemReader::Listing items =
            FileItemReader::listFolderNow(QUrl::fromLocalFile(tree(QLatin1String(side))), false, false);
        EXPECT_TRUE(items.has_value());
        return items.value_or(QList<FileItem>());
    };
    const QList<FileItem> left = listing("a");
    const QList<FileItem> right = listing("b");
    const FolderComparison::Result result = FolderComparison::compare(left, right);

    QSet<QString> oneSided;
    for (auto it = result.byName.cbegin(); it != result.byName.cend(); ++it) {
        if (it.value() == Status::onlyLeft || it.value() == Status::onlyRight)
            oneSided.insert(it.key());
    }
    EXPECT_EQ(oneSided, commOneSided(tree(QStringLiteral("a")), tree(QStringLiteral("b"))));
    EXPECT_EQ(result.byName.value(QStringLiteral("alpha.md")), Status::onlyLeft);
    EXPECT_EQ(result.byName.value(QStringLiteral("gamma")), Status::onlyRight);
    EXPECT_EQ(result.byName.value(QStringLiteral("photos")), Status::folderBoth);
    EXPECT_EQ(result.byName.value(QStringLiteral("mixed")), Status::different);

    // The files on both sides differ exactly when stat gives them different sizes.
    const auto statSize = [&](const QString &path) {
        return run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%s"), path}).out.trimmed().toLongLong();
    };
    const std::pair<const char *, const char *> pairs[] = {{"a/Shared.TXT", "b/shared.txt"}, {"a/Grown.log", "b/GROWN.log"}};
    for (const auto &[a, b] : pairs) {
        SCOPED_TRACE(a);
        const bool differ = statSize(tree(QLatin1String(a))) != statSize(tree(QLatin1String(b)));
        EXPECT_EQ(result.byName.value(QString::fromUtf8(b).mid(2).toLower()), differ ? Status::different : Status::identical);
    }
}

} // namespace
} // namespace wf::test
