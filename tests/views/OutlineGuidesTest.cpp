#include "views/FileTableNameCell.h"
#include "views/OutlineGuides.h"

#include "support/TestSupport.h"

#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

using namespace wf;
using Guide = FileTableNameCell::Guide;
using Shape = Guide::Shape;

namespace {

/// A row's guides as text: one word per level, with the lit parts after a colon
/// ("through:ab" is lit above and below, "last:as" above and at the stub).
QString describe(const QList<Guide> &guides)
{
    QStringList words;
    for (const Guide &guide : guides) {
        static const char *const names[] = {"none", "through", "branch", "last"};
        QString word = QLatin1String(names[int(guide.shape)]);
        QString lit;
        if (guide.litAbove)
            lit += u'a';
        if (guide.litBelow)
            lit += u'b';
        if (guide.litStub)
            lit += u's';
        if (!lit.isEmpty())
            word += u':' + lit;
        words << word;
    }
    return words.join(u' ');
}

QStringList describeAll(const QList<QList<Guide>> &rows)
{
    QStringList out;
    for (const QList<Guide> &row : rows)
        out << describe(row);
    return out;
}

TEST(OutlineGuides, IndexAndGuidesOfTheEdgeCases)
{
    struct Case {
        const char *name;
        QList<int> depths;
        std::optional<int> selected;
        OutlineIndex index;
        QStringList guides;
    };
    const Case cases[] = {
        {"a folder with a folder inside, then a top-level row", {0, 1, 1, 2, 0}, std::nullopt,
         {{-1, 0, 0, 2, -1}, {1, 1, 2, 1, 2}, {2, 0, 1, 0, 0}},
         {"", "branch", "last", "none last", ""}},
        {"a parent with a later sibling", {0, 1, 2, 1}, std::nullopt,
         {{-1, 0, 1, 0}, {1, 1, 1, 2}, {2, 1, 0, 0}},
         {"", "branch", "through last", "last"}},
        {"the lit path to row 3", {0, 1, 1, 2}, 3,
         {{-1, 0, 0, 2}, {1, 1, 2, 1}, {2, 0, 1, 0}},
         {"", "branch:ab", "last:as", "none last:as"}},
        {"all rows at the top level", {0, 0, 0}, 1, {{-1, -1, -1}, {1, 2, 3}, {0, 0, 0}}, {"", "", ""}},
        {"no rows", {}, std::nullopt, {}, {}},
        {"a top-level row selected", {0, 1, 1, 2}, 0,
         {{-1, 0, 0, 2}, {1, 1, 2, 1}, {2, 0, 1, 0}},
         {"", "branch", "last", "none last"}},
        {"a selection outside the rows", {0, 1}, 5, {{-1, 0}, {1, 1}, {1, 0}}, {"", "last"}},
        {"a row two levels deeper than its predecessor", {0, 2, 1}, std::nullopt,
         {{-1, 0, 0}, {1, 1, 2}, {2, 0, 0}}, {"", "none last", "last"}},
        {"a deep selection passing through siblings", {0, 1, 2, 2, 1, 2}, 5,
         {{-1, 0, 1, 1, 0, 4}, {1, 1, 1, 2, 2, 1}, {2, 2, 0, 0, 1, 0}},
         {"", "branch:ab", "through:ab branch", "through:ab last", "last:as", "none last:as"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildOutlineIndex(c.depths), c.index);
        EXPECT_EQ(describeAll(buildOutlineGuides(c.depths, c.selected)), c.guides);
    }
}

/// The glyphs `tree` draws for each guide shape.
QString glyphs(const QList<Guide> &guides)
{
    QString out;
    for (const Guide &guide : guides) {
        switch (guide.shape) {
        case Shape::none: out += QStringLiteral("    "); break;
        case Shape::through: out += QStringLiteral("│   "); break;
        case Shape::branch: out += QStringLiteral("├── "); break;
        case Shape::last: out += QStringLiteral("└── "); break;
        }
    }
    return out;
}

TEST(OutlineGuides, GuidesDrawTheSameTreeAsTheTreeTool)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tree")).isEmpty())
        GTEST_SKIP() << "tree is not installed";
    test::TempTree root;
    for (const char *path : {"a/b/c/d.txt", "a/b/e.txt", "a/f/g/h/i.txt", "a/f/j.txt", "a/k.txt", "l/m.txt", "l/n/o.txt",
                             "p.txt", ".hidden/q/r.txt", "s/t/u/v/w/x.txt", "s/y.txt"})
        root.file(QLatin1String(path), "x");
    root.dir(QStringLiteral("empty/inner"));
    const test::ProcessResult listing = test::run(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && tree -a --noreport --charset=UTF-8 -v ."),
                               QStringLiteral("sh"), root.path()});
    ASSERT_EQ(listing.exitCode, 0) << listing.err.constData();

    QStringList lines = QString::fromUtf8(listing.out).replace(QChar(0x00a0), u' ').split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 20);
    static const QStringList kGroups{QStringLiteral("    "), QStringLiteral("│   "), QStringLiteral("├── "),
                                     QStringLiteral("└── ")};
    QList<int> depths;
    QStringList prefixes;
    for (const QString &line : lines) {
        int depth = 0;
        while (kGroups.contains(line.mid(depth * 4, 4)))
            ++depth;
        depths << depth;
        prefixes << line.left(depth * 4);
    }
    ASSERT_EQ(depths.constFirst(), 0) << "the root";
    const QList<QList<Guide>> guides = buildOutlineGuides(depths, std::nullopt);
    for (qsizetype row = 0; row < lines.size(); ++row)
        EXPECT_EQ(glyphs(guides[row]), prefixes[row]) << qPrintable(lines[row]);
}

} // namespace
