// Searching an index snapshot: which rows a request finds with which scores and in which order,
// the compiled terms and their anchors, kinds, the byte pattern matcher against fnmatch, split
// ranges against one range, and which queries the index can answer.

#include "search/IndexSearch.h"

#include "QuerySupport.h"
#include "search/FileIndex.h"
#include "support/IndexRows.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <locale.h>

#include <random>

using namespace wf;
using namespace wf::test;
using Row = FileIndex::Row;
using Node = IndexSearch::Node;

namespace {

constexpr qint64 kNow = 1'717'200'000; // 2024-06-01
constexpr qint64 kOld = kNow - 400 * 86'400; // no recency bonus
constexpr qint64 kDay = 86'400;

const QString home = QStringLiteral("/home/ann");

/// A home folder with a second root inside it, a hidden folder, a walked scope, a skipped
/// folder and names that tell the scores apart.
FileIndex fixture()
{
    const auto at = [](const char *relative, qint64 time = kOld, qint64 size = 10) {
        return IndexRow{home + u'/' + QString::fromUtf8(relative), false, size, time};
    };
    QList<IndexRow> rows = {
        at("Invoices/2023.pdf"),
        at("Invoices/2023/notes.txt"),
        at("Projects/App/README.md"),
        at("Projects/Lib/README.md"),
        {home + QStringLiteral("/Projects/node_modules"), true, 0, kOld},
        at("Other/README.md"),
        at("Docs/Report7.pdf"),
        at("Docs/report.pdf"),
        at("Docs/resume.pdf"),
        {home + QStringLiteral("/Docs/Archive.pdf"), true, 0, kOld},
        at("Misc/notes"),
        at("Misc/notes.txt"),
        at("Misc/notes.old.txt"),
        at("csv/export.csv", kOld - kDay),
        at("csv/my-port.csv", kOld),
        at("csv/MyPort.csv", kOld),
        at("csv/2port.csv", kOld - 2 * kDay),
        at(".hidden/visible.txt"),
        at(".dotfile"),
        at("big/exact.bin", kOld, 24'576),
        at("big/less.bin", kOld, 24'575),
        at("big/huge.iso", kOld, 5LL << 32),
        at("future.txt", kNow + 1000),
        at("recent/week.txt", kNow - 3 * kDay),
        at("recent/month.txt", kNow - 20 * kDay),
        at("recent/year.txt", kNow - 200 * kDay),
        at("a/b/c/d/e/f/g/h/i/j/k/deep.txt"),
        at("a/b/c/shallow.txt"),
        at("w01w02w03w04w05w06w07w08w09w10w11w12w13w14w15w16w17w18w19w20w21w22w23w24w25w26w27w28w29w30"),
        {home + QStringLiteral("/Cloud/cloud-report.txt"), false, 10, kOld},
    };
    FileIndex index = buildIndex({home, home + QStringLiteral("/Cloud")}, rows);
    index.flags[*index.row(home + QStringLiteral("/Projects/node_modules"))] |= char(FileIndex::skipped);
    return index;
}

struct Expect {
    QString path; ///< relative to the home folder
    qint32 score;
    friend bool operator==(const Expect &, const Expect &) = default;
};

void PrintTo(const Expect &e, std::ostream *os)
{
    *os << e.path.toStdString() << "=" << e.score;
}

QList<Expect> found(const FileIndex &index, const IndexSearch::Result &result)
{
    QList<Expect> list;
    for (const IndexSearch::Hit &hit : result.hits)
        list.append({index.path(hit.id).mid(home.size() + 1), hit.score});
    return list;
}

IndexSearch::Request request(const char *text, const char *scope = nullptr, int limit = 50)
{
    IndexSearch::Request r;
    r.query = SearchQuery::parse(QString::fromUtf8(text));
    if (scope)
        r.scope = home + QString::fromUtf8(scope);
    r.limit = limit;
    r.now = QDateTime::fromSecsSinceEpoch(kNow, QTimeZone::utc());
    return r;
}

/// The names `text` finds in `index`, sorted, joined by spaces.
QString namesFound(const FileIndex &index, const char *text)
{
    IndexSearch::Request r;
    r.query = SearchQuery::parse(QString::fromUtf8(text));
    r.limit = 100;
    r.now = QDateTime::fromSecsSinceEpoch(kNow, QTimeZone::utc());
    QStringList list;
    for (const IndexSearch::Hit &hit : IndexSearch::search(r, index).hits)
        list << index.name(hit.id);
    list.sort();
    return list.join(u' ');
}

} // namespace

TEST(IndexSearch, FindsScoresAndOrders)
{
    const FileIndex index = fixture();
    struct Case {
        const char *name;
        IndexSearch::Request request;
        QList<Expect> hits;
        int total;
    };
    const auto with = [](IndexSearch::Request r, const std::function<void(IndexSearch::Request &)> &change) {
        change(r);
        return r;
    };
    const Case cases[] = {
        // A word missing from the name but in a folder above scores 150; the file itself must
        // hold one word: notes.txt in Invoices/2023 holds neither.
        {"folder words", request("invoice 2023"), {{"Invoices/2023", 160}, {"Invoices/2023.pdf", 150}}, 2},
        {"the scope's own name is a folder word", request("projects readme", "/Projects"),
         {{"Projects/App/README.md", 150}, {"Projects/Lib/README.md", 150}}, 2},
        {"a pattern with brackets", request("report[0-9]*"), {{"Docs/Report7.pdf", 0}}, 1},
        {"brackets alone are part of a name", request("report[0-9].pdf"), {}, 0},
        {"a lone star tests every row", request("*", "/csv"),
         {{"csv/my-port.csv", 0}, {"csv/MyPort.csv", 0}, {"csv/export.csv", 0}, {"csv/2port.csv", 0}}, 4},
        {"accents are folded away", request("R\u00e9sum\u00e9"), {{"Docs/resume.pdf", 1024}}, 1},
        {"only 30 words count",
         request("w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 w22 w23 w24 w25 "
                 "w26 w27 w28 w29 w30 nowhere"),
         {{"w01w02w03w04w05w06w07w08w09w10w11w12w13w14w15w16w17w18w19w20w21w22w23w24w25w26w27w28w29w30", 501}}, 1},
        {"the name, the name with one extension, a longer one", request("notes", "/Misc"),
         {{"Misc/notes", 1040}, {"Misc/notes.txt", 1022}, {"Misc/notes.old.txt", 715}}, 3},
        {"where in the name a word starts", request("port", "/csv"),
         {{"csv/2port.csv", 517}, {"csv/MyPort.csv", 516}, {"csv/my-port.csv", 514}, {"csv/export.csv", 316}}, 4},
        {"direct children without a scope", with(request("notes"), [](auto &r) { r.directChildrenOnly = true; }), {}, 0},
        {"direct children of a scope", with(request("txt", "/a/b/c"), [](auto &r) { r.directChildrenOnly = true; }),
         {{"a/b/c/shallow.txt", 500 + 40 * 3 / 11}}, 1},
        {"limit 0 counts everything", request("port", "/csv", 0), {}, 4},
        {"the extension filter never takes a folder", with(request("", "/Docs"), [](auto &r) { r.extensions = {"pdf"}; }),
         {{"Docs/report.pdf", 0}, {"Docs/Report7.pdf", 0}, {"Docs/resume.pdf", 0}}, 3},
        {"an ext term takes a folder", request("ext:pdf", "/Docs"),
         {{"Docs/Archive.pdf", 10}, {"Docs/report.pdf", 0}, {"Docs/Report7.pdf", 0}, {"Docs/resume.pdf", 0}}, 4},
        {"a time ahead counts as recent", request("future"), {{"future.txt", 1024 + 60}}, 1},
        {"recency", request("txt", "/recent"),
         {{"recent/week.txt", 500 + 15 + 60}, {"recent/month.txt", 500 + 13 + 40}, {"recent/year.txt", 500 + 15 + 20}}, 3},
        {"depth below the second level", request("deep"), {{"a/b/c/d/e/f/g/h/i/j/k/deep.txt", 1000 + 20 - 24}}, 1},
        {"maxSize is exclusive, minSize inclusive",
         with(request("", "/big"), [](auto &r) { r.minSize = 24'575, r.maxSize = 24'576; }), {{"big/less.bin", 0}}, 1},
        {"largest first", with(request("", "/big"), [](auto &r) { r.order = IndexSearch::Order::largest; }),
         {{"big/huge.iso", qint32((5LL << 32) >> 12)}, {"big/exact.bin", 6}, {"big/less.bin", 5}}, 3},
        {"a hidden scope does not hide what it holds", request("", "/.hidden"), {{".hidden/visible.txt", 0}}, 1},
        {"hidden rows only when asked", request("visible"), {}, 0},
        {"hidden rows cost 200", with(request("visible"), [](auto &r) { r.includeHidden = true; }),
         {{".hidden/visible.txt", 1000 + 40 * 7 / 11 - 200}}, 1},
        {"a nested root is part of the scope", request("report", ""),
         {{"Docs/report.pdf", 1024}, {"Docs/Report7.pdf", 700 + 40 * 6 / 11}, {"Cloud/cloud-report.txt", 500 + 40 * 6 / 16}}, 3},
        {"a boost on a file", with(request("notes", "/Misc"), [](auto &r) { r.boosts = {{home + "/Misc/notes.old.txt", 500}}; }),
         {{"Misc/notes.old.txt", 1215}, {"Misc/notes", 1040}, {"Misc/notes.txt", 1022}}, 3},
        {"a boost on a folder", with(request("misc"), [](auto &r) { r.boosts = {{home + "/Misc", 100}}; }),
         {{"Misc", 1040 + 10 + 100}}, 1},
        {"two boosts reaching one row: the larger", with(request("notes", "/Misc"), [](auto &r) {
             r.boosts = {{home + "/Misc/notes.txt", 50}, {home + "/Misc/NOTES.TXT", 80}, {home + "/Elsewhere/x", 999}};
         }),
         {{"Misc/notes.txt", 1102}, {"Misc/notes", 1040}, {"Misc/notes.old.txt", 715}}, 3},
        {"an empty word is left out", request("\u0301", "/big"),
         {{"big/exact.bin", 0}, {"big/huge.iso", 0}, {"big/less.bin", 0}}, 3},
        {"conditions only select", request("notes -name:old", "/Misc"), {{"Misc/notes", 1040}, {"Misc/notes.txt", 1022}}, 2},
        {"a creation date never holds", request("notes created:2020-01-01", "/Misc"), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IndexSearch::Result result = IndexSearch::search(c.request, index);
        EXPECT_TRUE(result.scopeIsIndexed);
        EXPECT_EQ(found(index, result), c.hits);
        EXPECT_EQ(result.total, c.total);
    }
}

// The folder lists its files in the disk's own order, which says nothing to the person: equal
// matches come newest first, then by their names as people read them.
TEST(IndexSearch, EqualMatchesComeNewestFirstThenInNameOrder)
{
    QList<IndexRow> rows;
    for (const char *name : {"letter 2", "letter 3", "letter 4", "Letter 1", "letter 5", "letter 9", "letter 7"})
        rows.append({home + QStringLiteral("/Post/") + QString::fromUtf8(name), false, 10, kOld});
    rows.append({home + QStringLiteral("/Post/letter 8"), false, 10, kOld + 60});
    rows.append({home + QStringLiteral("/Post/letter 6"), false, 10, kOld + 60});
    // Names that differ in case alone keep the index's order.
    rows.append({home + QStringLiteral("/Post/LETTER 5"), false, 10, kOld});
    const FileIndex index = buildIndex({home}, rows);
    const QList<Expect> all = {
        {"Post/letter 6", 715}, {"Post/letter 8", 715}, {"Post/Letter 1", 715}, {"Post/letter 2", 715},
        {"Post/letter 3", 715}, {"Post/letter 4", 715}, {"Post/letter 5", 715}, {"Post/LETTER 5", 715},
        {"Post/letter 7", 715}, {"Post/letter 9", 715},
    };
    const IndexSearch::Result result = IndexSearch::search(request("let", "/Post"), index);
    EXPECT_EQ(found(index, result), all);
    EXPECT_EQ(result.total, 10);

    // More equals than the limit: which are kept is the index's affair (the newest, then by
    // row), but those kept come in name order all the same.
    const IndexSearch::Result four = IndexSearch::search(request("let", "/Post", 4), index);
    EXPECT_EQ(found(index, four), (QList<Expect>{{"Post/letter 6", 715}, {"Post/letter 8", 715}, {"Post/letter 2", 715},
                                                 {"Post/letter 3", 715}}));
    EXPECT_EQ(four.total, 10);
}

TEST(IndexSearch, ScopesThatCannotBeSearched)
{
    const FileIndex index = fixture();
    for (const char *scope : {"/Projects/node_modules", "/Misc/notes.txt", "/Missing", "/Projects/node_modules/pkg"}) {
        SCOPED_TRACE(scope);
        const IndexSearch::Result result = IndexSearch::search(request("readme", scope), index);
        EXPECT_FALSE(result.scopeIsIndexed);
        EXPECT_EQ(result.total, 0);
        EXPECT_TRUE(result.hits.isEmpty());
    }
    IndexSearch::Request outside = request("readme");
    outside.scope = QStringLiteral("/srv/media");
    EXPECT_FALSE(IndexSearch::search(outside, index).scopeIsIndexed);

    const IndexSearch::Result empty = IndexSearch::search(request("readme"), FileIndex());
    EXPECT_TRUE(empty.scopeIsIndexed);
    EXPECT_EQ(empty.total, 0);

    // A scope row given by the caller, as a walk's own index is searched.
    const Row misc = *index.row(home + QStringLiteral("/Misc"));
    EXPECT_EQ(IndexSearch::search(request("notes"), index, misc).total, 3);
    EXPECT_EQ(IndexSearch::search(request("notes"), index, FileIndex::none).total, 4);
}

TEST(IndexSearch, TermsAndTheirAnchors)
{
    const auto nodeOf = [](const char *text) { return IndexSearch::node(*SearchQuery::parse(QString::fromUtf8(text))); };
    using Anchors = std::optional<QList<QByteArray>>;
    struct Case {
        const char *text;
        Anchors anchors;
    };
    const Case cases[] = {
        {"report[0-9].pd?", QList<QByteArray>{"report"}},
        {"report[0-9].pdf", QList<QByteArray>{"report[0-9].pdf"}}, // no star or question mark: a name
        {"[report]-x*", QList<QByteArray>{"-x"}},
        {"ab[cd*", QList<QByteArray>{"ab"}},
        {"a\\*bcd*", QList<QByteArray>{"bcd"}},
        {"*", std::nullopt},
        {"?*?", std::nullopt},
        {"name:Caf\u00e9", QList<QByteArray>{"cafe"}},
        {"ext:PDF", QList<QByteArray>{".pdf"}},
        {"size:>1mb name:x", std::nullopt}, // two top-level terms: see the and below
        {"kind:image", std::nullopt},
        {"-report", std::nullopt},
        {"a OR name:b", QList<QByteArray>{"a", "b"}},
        {"a OR size:>1k", std::nullopt},
        {"created:2020-01-01", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const SearchQuery query = *SearchQuery::parse(QString::fromUtf8(c.text));
        if (query.which == SearchQuery::Case::and_)
            continue;
        EXPECT_EQ(IndexSearch::node(query).anchors(), c.anchors);
    }
    // An and takes the anchors of its first operand that has any.
    const Node andNode = IndexSearch::node(SearchQuery::and_({*SearchQuery::parse(QStringLiteral("size:>1mb")),
                                                              *SearchQuery::parse(QStringLiteral("name:x*y")),
                                                              *SearchQuery::parse(QStringLiteral("name:zz"))}));
    EXPECT_EQ(andNode.anchors(), (Anchors{QList<QByteArray>{"x"}}));
    EXPECT_EQ(IndexSearch::node(SearchQuery::or_({})).anchors(), (Anchors{QList<QByteArray>{}})) << "an empty or has an empty list";
    EXPECT_EQ(nodeOf("created:2020-01-01").which, Node::Case::never);
    EXPECT_EQ(nodeOf("contents:x").which, Node::Case::never);
    EXPECT_EQ(nodeOf("report*").bytes, QByteArray("report*", 8)) << "a pattern ends in its 0 byte";
    EXPECT_FALSE(IndexSearch::canAnswer(SearchQuery::parse(QStringLiteral("a OR created:2020-01-01")), false));
}

TEST(IndexSearch, SizesAndKindsOfSingleRows)
{
    QList<IndexRow> rows;
    for (const char *name : {"a.ts", "b.cts", "c.tar.gz", ".bashrc", "d.abcdefgh", "e.png", "f.unknownext", "g.ods", "h.md",
                             "i.cpp", "j.pdf", "k.odt", "l.odp", "m.mp4", "n.zip", "o.desktop"})
        rows.append({QStringLiteral("/r/") + QString::fromUtf8(name), false, 1024, kOld});
    rows.append({QStringLiteral("/r/2048.bin"), false, 2048, kOld});
    rows.append({QStringLiteral("/r/Photos.png"), true, 0, kOld});
    const FileIndex index = buildIndex({QStringLiteral("/r")}, rows);
    const auto names = [&](const char *text) { return namesFound(index, text); };
    struct Case {
        const char *text;
        const char *names;
    };
    const Case cases[] = {
        {"kind:code", "a.ts b.cts i.cpp"},
        {"kind:folder", "Photos.png"},
        {"kind:image", "e.png"},
        {"kind:archive", "c.tar.gz n.zip"},
        {"kind:pdf", "j.pdf"},
        {"kind:movie", "m.mp4"},
        {"kind:app", "o.desktop"},
        {"kind:text", "a.ts b.cts h.md i.cpp o.desktop"},
        {"kind:docs", "a.ts b.cts e.png g.ods h.md i.cpp j.pdf k.odt l.odp m.mp4 o.desktop"},
        {"ext:png", "Photos.png e.png"},
        {"size:1k..2k", "2048.bin a.ts b.cts c.tar.gz d.abcdefgh e.png f.unknownext g.ods h.md i.cpp j.pdf k.odt l.odp m.mp4 "
                        "n.zip o.desktop"},
        {"size:>1k", "2048.bin"},
        {"size:<2k", "a.ts b.cts c.tar.gz d.abcdefgh e.png f.unknownext g.ods h.md i.cpp j.pdf k.odt l.odp m.mp4 n.zip "
                     "o.desktop"},
        {"date:<2024-01-01", "2048.bin Photos.png a.ts b.cts c.tar.gz d.abcdefgh e.png f.unknownext g.ods h.md i.cpp "
                             "j.pdf k.odt l.odp m.mp4 n.zip o.desktop"},
    };
    const test::ZoneScope zone("UTC");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(names(c.text), QString::fromUtf8(c.names));
    }
    // Hidden rows are left out above; the kind test itself gives .bashrc no extension.
    IndexSearch::Request hidden;
    hidden.query = SearchQuery::parse(QStringLiteral("kind:text"));
    hidden.includeHidden = true;
    hidden.limit = 100;
    EXPECT_EQ(IndexSearch::search(hidden, index).total, 5);
    // A size between bounds: the low end inclusive, the high end only with includesHigh.
    const auto between = [&](qint64 low, qint64 high, bool includesHigh) {
        IndexSearch::Request r;
        r.query = SearchQuery::size(SearchQuery::Between<qint64>{low, high, includesHigh});
        r.limit = 100;
        return IndexSearch::search(r, index).total;
    };
    EXPECT_EQ(between(1024, 2048, false), 15);
    EXPECT_EQ(between(1024, 2048, true), 16);
    EXPECT_EQ(between(1025, 2048, false), 0);
}

TEST(IndexSearch, ATypedDayCountsWholeWhicheverBoundItIs)
{
    const test::ZoneScope zone("UTC");
    // 2024-03-10 and the moments around it.
    const qint64 day = QDateTime(QDate(2024, 3, 10), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    QList<IndexRow> rows;
    const std::pair<const char *, qint64> files[] = {
        {"before", day - 60}, {"midnight", day}, {"noon", day + 12 * 3600}, {"late", day + kDay - 60}, {"after", day + kDay},
    };
    for (const auto &[name, time] : files)
        rows.append({QStringLiteral("/r/") + QString::fromUtf8(name), false, 1, time});
    const FileIndex index = buildIndex({QStringLiteral("/r")}, rows);
    const auto names = [&](const char *text) { return namesFound(index, text); };
    struct Case {
        const char *text;
        const char *names;
    };
    const Case cases[] = {
        {"date:2024-03-01..2024-03-10", "before late midnight noon"},
        {"date:2024-03-10..2024-03-31", "after late midnight noon"},
        {"date:2024-03-10..2024-03-10", "late midnight noon"},
        {"date:<=2024-03-10", "before late midnight noon"},
        {"date:<2024-03-10", "before"},
        {"date:>2024-03-10", "after"},
        {"date:>=2024-03-10", "after late midnight noon"},
        {"date:=2024-03-10", "late midnight noon"},
        {"date:2024-03-10", "after late midnight noon"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(names(c.text), QString::fromUtf8(c.names));
    }
}

TEST(IndexSearch, PatternsMatchAsFnmatchDoesInTheCLocale)
{
    locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    ASSERT_NE(c, locale_t(0));
    const locale_t previous = uselocale(c);
    const auto restore = qScopeGuard([&] {
        uselocale(previous);
        freelocale(c);
    });
    std::mt19937 random(120);
    const QList<QByteArray> pieces = {"*", "?", "[a-c]", "[!b]", "[^x-z]", "[]a]", "[!]]", "\\", "\\*", "/", ".", "a", "b",
                                      "c", "x", "\xC3\xA9", "-", "[a-]", "[", "]", "[\\]]", "ab"};
    const QByteArray nameBytes("abcx./-]\\[*?\xC3\xA9z");
    for (int i = 0; i < 20'000; ++i) {
        QByteArray pattern;
        const int parts = int(random() % 6);
        for (int k = 0; k < parts; ++k)
            pattern += pieces[qsizetype(random() % pieces.size())];
        QByteArray name;
        const int length = int(random() % 8);
        if (random() % 4 == 0)
            name += '.';
        for (int k = 0; k < length; ++k)
            name += nameBytes[qsizetype(random() % nameBytes.size())];
        const bool expected = ::fnmatch(pattern.constData(), name.constData(), 0) == 0;
        ASSERT_EQ(IndexSearch::matchesPattern(pattern, name), expected)
            << "pattern \"" << pattern.constData() << "\" name \"" << name.constData() << "\"";
    }
    // Forty stars against a long name that almost matches: the work stays bounded.
    const QByteArray stars = QByteArray("*a").repeated(40) + "b";
    EXPECT_FALSE(IndexSearch::matchesPattern(stars, QByteArray(255, 'a')));
    EXPECT_TRUE(IndexSearch::matchesPattern(stars, QByteArray(254, 'a') + 'b'));
}

TEST(IndexSearch, SplitRangesGiveWhatOneRangeGives)
{
    // 400,000 names in 997 folders: more than 4 MiB of folded names.
    std::mt19937 random(117);
    const QStringList words{QStringLiteral("Report"), QStringLiteral("caf\u00e9"), QStringLiteral("notes"), QStringLiteral("IMG"),
                            QStringLiteral("Budget"), QStringLiteral("r\u00e9sum\u00e9"), QStringLiteral("draft")};
    const QStringList extensions{QStringLiteral(".pdf"), QStringLiteral(".md"), QStringLiteral(".jpg"), QString()};
    FileIndex index;
    const Row root = index.addRoot(QStringLiteral("/r"));
    QList<Row> folders;
    for (int i = 0; i < 997; ++i) {
        folders.append(index.append("f" + QByteArray::number(i), root, FileIndex::directory, 0, 0));
        index.link(folders.last(), root);
    }
    for (int i = 0; i < 400'000; ++i) {
        const QString name = words[qsizetype(random() % words.size())] + u' ' + QString::number(random() % 10000)
            + extensions[qsizetype(random() % extensions.size())];
        const Row folder = folders[i % folders.size()];
        index.link(index.append(name.toUtf8(), folder, 0, qint64(random() % 1'000'000), kOld + qint64(random() % 5000)), folder);
    }
    ASSERT_GT(index.folded.size(), 0x400000);
    ASSERT_GT(index.searchChunks().size(), 1) << "needs a machine of two processors or more";
    const auto unsplit = qScopeGuard([] { IndexSearch::setMaxRangesForTesting(0); });
    for (const char *text : {"report", "caf\u00e9 2", "*.pdf", "ext:md size:>100k", "f12 notes"}) {
        SCOPED_TRACE(text);
        IndexSearch::Request r;
        r.query = SearchQuery::parse(QString::fromUtf8(text));
        r.limit = 300;
        r.now = QDateTime::fromSecsSinceEpoch(kNow, QTimeZone::utc());
        for (const IndexSearch::Order order : {IndexSearch::Order::bestMatch, IndexSearch::Order::largest}) {
            r.order = order;
            IndexSearch::setMaxRangesForTesting(0);
            const IndexSearch::Result split = IndexSearch::search(r, index);
            IndexSearch::setMaxRangesForTesting(1);
            const IndexSearch::Result one = IndexSearch::search(r, index);
            EXPECT_GT(one.total, 300);
            EXPECT_EQ(split, one);
        }
    }
}

TEST(IndexSearch, WhichQueriesTheIndexCanAnswer)
{
    struct Case {
        const char *text;
        bool namesOnly;
        bool withContents;
    };
    const Case cases[] = {
        {"report", true, false},
        {"rep*", true, true},
        {"re?ort", true, true},
        {"name:report ext:pdf kind:image size:>1mb", true, true},
        {"date:2024-01-01", true, true},
        {"created:2024-01-01", false, false},
        {"a OR created:2024-01-01", false, false},
        {"-created:2024-01-01", false, false},
        {"contents:x", false, false},
        {"author:ann", false, false},
        {"tag:Red", false, false},
        {"-report", true, false},
        {"name:a OR -name:b", true, true},
        {"a*b OR c", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<SearchQuery> query = SearchQuery::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(query);
        EXPECT_EQ(IndexSearch::canAnswer(query, false), c.namesOnly);
        EXPECT_EQ(IndexSearch::canAnswer(query, true), c.withContents);
    }
    EXPECT_TRUE(IndexSearch::canAnswer(std::nullopt, true));
}
