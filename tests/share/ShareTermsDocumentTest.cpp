#include "share/ShareTermsDocument.h"

#include "account/MakerServices.h"
#include "platform/DefaultsStore.h"
#include "share/ShareTerms.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtGui/QFont>

#include <gtest/gtest.h>

namespace wf {
namespace {

using Block = ShareTermsDocument::Block;
using Text = ShareTermsDocument::Text;

/// The blocks in short: "T:" title, "H:" heading, "P:" paragraph, "I(marker):" item, "Tab[rows]"
/// with each row's cells in braces, joined by "|".
QString shape(const ShareTermsDocument &document)
{
    QStringList parts;
    for (const Block &block : document.blocks) {
        switch (block.kind) {
        case Block::Kind::title: parts << QStringLiteral("T:") + block.text.text; break;
        case Block::Kind::heading: parts << QStringLiteral("H:") + block.text.text; break;
        case Block::Kind::paragraph: parts << QStringLiteral("P:") + block.text.text; break;
        case Block::Kind::item: parts << QStringLiteral("I(%1):%2").arg(block.marker, block.text.text); break;
        case Block::Kind::table: {
            QString table = QStringLiteral("Tab[%1]").arg(block.rows.size());
            for (const QList<Text> &row : block.rows) {
                QStringList cells;
                for (const Text &cell : row)
                    cells << cell.text;
                table += QLatin1Char('{') + cells.join(QLatin1Char(',')) + QLatin1Char('}');
            }
            parts << table;
            break;
        }
        }
    }
    return parts.join(QLatin1Char('|'));
}

/// The text with its styles marked per run: "{em}a{} b", styles sorted, a link as "a=<href>".
QString runs(const QString &text, const QList<QStringList> &styles)
{
    QString out;
    QStringList current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QStringList here = styles.at(i);
        here.sort();
        if (i == 0 || here != current)
            out += QLatin1Char('{') + here.join(QLatin1Char(',')) + QLatin1Char('}');
        current = here;
        out += text.at(i);
    }
    return out;
}

QString runsOf(const Text &text)
{
    QList<QStringList> styles(text.text.size());
    for (const QTextLayout::FormatRange &range : text.formats) {
        QStringList names;
        if (range.format.fontItalic())
            names << QStringLiteral("em");
        if (range.format.fontWeight() >= QFont::Bold)
            names << QStringLiteral("strong");
        if (range.format.fontFixedPitch())
            names << QStringLiteral("code");
        if (range.format.fontStrikeOut())
            names << QStringLiteral("del");
        if (range.format.isAnchor())
            names << QStringLiteral("a=") + range.format.anchorHref();
        for (int i = range.start; i < range.start + range.length; ++i)
            styles[i] << names;
    }
    return runs(text.text, styles);
}

/// The same from the HTML that cmark-gfm writes for one paragraph.
QString runsOfHtml(QString html)
{
    html = html.trimmed();
    html.remove(QRegularExpression(QStringLiteral("^<p>")));
    html.remove(QRegularExpression(QStringLiteral("</p>$")));
    static const QRegularExpression token(QStringLiteral("<(/?)(em|strong|code|del|a)(?: href=\"([^\"]*)\")?>|&(amp|lt|gt|quot);|(.)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString text;
    QList<QStringList> styles;
    QStringList open;
    for (auto match = token.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        if (!m.captured(2).isEmpty()) {
            const QString name = m.captured(2) == QLatin1String("a") ? QStringLiteral("a=") + m.captured(3) : m.captured(2);
            if (m.captured(1).isEmpty()) {
                open << name;
            } else {
                for (qsizetype i = open.size() - 1; i >= 0; --i)
                    if (open.at(i).startsWith(m.captured(2))) {
                        open.removeAt(i);
                        break;
                    }
            }
            continue;
        }
        const QString entity = m.captured(4);
        const QString c = entity == QLatin1String("amp")    ? QStringLiteral("&")
                          : entity == QLatin1String("lt")   ? QStringLiteral("<")
                          : entity == QLatin1String("gt")   ? QStringLiteral(">")
                          : entity == QLatin1String("quot") ? QStringLiteral("\"")
                                                            : m.captured(5);
        text += c;
        styles << open;
    }
    return runs(text, styles);
}

QString versioned(const QString &body)
{
    return QStringLiteral("version: 2026-09-29\n") + body;
}

class ShareTermsDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        defaults.setString(MakerServices::kWebsiteURLKey, QStringLiteral("https://wrenfold.example"));
    }
    void TearDown() override { platform::DefaultsStore::setShared(nullptr); }

    platform::MemoryDefaultsStore defaults;
};

TEST_F(ShareTermsDocumentTest, TheVersionLineDecidesWhetherThereIsADocument)
{
    struct Case {
        const char *text;
        std::optional<QString> version;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"Version: 2026-09-29\n## A", std::nullopt},
        {"version:x\n## A", std::nullopt},
        {" version: x\n## A", std::nullopt},
        {"version: ", QString()},
        {"version:  2026 ", QStringLiteral(" 2026 ")},
        {"version: 2026-09-29\r\n## A\r\n", QStringLiteral("2026-09-29\r")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ShareTermsDocument> document = ShareTermsDocument::parse(QString::fromUtf8(c.text));
        ASSERT_EQ(document.has_value(), c.version.has_value());
        if (document) {
            EXPECT_EQ(document->version, *c.version);
        }
    }
    const std::optional<ShareTermsDocument> bare = ShareTermsDocument::parse(QStringLiteral("version: 2026-09-29"));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->blocks.isEmpty());
    EXPECT_EQ(bare->wordCount, 0);
}

TEST_F(ShareTermsDocumentTest, TheBodyLinesMakeTheirBlocks)
{
    struct Case {
        const char *body;
        const char *blocks;
    };
    const Case cases[] = {
        {"", ""},
        {"## Terms\n### 1. Scope\n#### Detail", "T:Terms|H:1. Scope|H:Detail"},
        {"##  Two spaces", "T: Two spaces"},
        {"# x", "P:# x"},
        {"##### x", "P:##### x"},
        {"- x", "I(•):x"},
        {"-x", "P:-x"},
        {"-", "P:-"},
        {"Intro\n\n1. x", "P:Intro|I(1.):x"},
        {"12.   twelve", "I(12.):twelve"},
        {"1.x", "P:1.x"},
        {"Intro\n2. x", "P:Intro 2. x"},
        {"Intro\n1. x", "P:Intro|I(1.):x"},
        {"Intro\n- x", "P:Intro|I(•):x"},
        {"- first\n  more", "I(•):first more"},
        {"- first\nafter", "I(•):first|P:after"},
        {"- first\n  - second", "I(•):first|I(•):second"},
        {"\t- tabbed\n\tnot continued", "I(•):tabbed|P:not continued"},
        {"> quoted\n>kept", "P:quoted >kept"},
        {"one\n---\ntwo", "P:one|P:two"},
        {"one\n----", "P:one ----"},
        {"* x", "P:* x"},
        {"| A | B |\n|---|:-:|\n| 1 | 2 |", "Tab[2]{A,B}{1,2}"},
        {"| a |\n| | |\n|b|", "Tab[2]{a}{b}"},
        {"| a | b | c |\n| d |", "Tab[2]{a,b,c}{d}"},
        {"||x||", "Tab[1]{x}"},
        {"| a |\ntext", "Tab[1]{a}|P:text"},
        {"Intro\n| a |", "P:Intro|Tab[1]{a}"},
        {"- item\n| a |", "I(•):item|Tab[1]{a}"},
        {"| a |\n- item", "Tab[1]{a}|I(•):item"},
        {"  padded  \n   lines", "P:padded lines"},
        {"para\n## Title\nafter", "P:para|T:Title|P:after"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const std::optional<ShareTermsDocument> document = ShareTermsDocument::parse(versioned(QString::fromUtf8(c.body)));
        ASSERT_TRUE(document);
        EXPECT_EQ(shape(*document), QString::fromUtf8(c.blocks));
    }
}

TEST_F(ShareTermsDocumentTest, ACarriageReturnStaysInItsLine)
{
    const std::optional<ShareTermsDocument> document = ShareTermsDocument::parse(QStringLiteral("version: 2026-09-29\r\n## A\r\ntext\r\n"));
    ASSERT_TRUE(document);
    EXPECT_EQ(shape(*document), QStringLiteral("T:A\r|P:text\r"));
}

TEST_F(ShareTermsDocumentTest, SiteLinksPointToTheWebsiteAndFullAddressesStay)
{
    const Text site = ShareTermsDocument::inlineText(QStringLiteral("See [the terms](/terms) or [elsewhere](https://other.example/x)."));
    EXPECT_EQ(runsOf(site), QStringLiteral("{}See {a=https://wrenfold.example/terms}the terms{} or {a=https://other.example/x}elsewhere{}."));

    // The website's own path is not part of the rewriting.
    defaults.setString(MakerServices::kWebsiteURLKey, QStringLiteral("https://wrenfold.example/app/"));
    EXPECT_EQ(runsOf(ShareTermsDocument::inlineText(QStringLiteral("[t](/terms)"))), QStringLiteral("{a=https://wrenfold.example/terms}t"));
}

TEST_F(ShareTermsDocumentTest, ABlockPastTheNestingLimitIsPlainAndUnrewritten)
{
    // Each pair of stars is one level of strong emphasis.
    const int past = 2 * ShareTermsDocument::kNestingLimit + 2;
    const QString deep = QStringLiteral("[see](/terms) ") + QString(past, u'*') + QStringLiteral("deep") + QString(past, u'*');
    const Text plain = ShareTermsDocument::inlineText(deep);
    EXPECT_EQ(plain.text, deep);
    EXPECT_TRUE(plain.formats.isEmpty());

    // Just within the limit, the styles and the rewriting are there.
    const int limit = 2 * ShareTermsDocument::kNestingLimit;
    const QString within = QStringLiteral("[see](/terms) ") + QString(limit, u'*') + QStringLiteral("deep") + QString(limit, u'*');
    const Text styled = ShareTermsDocument::inlineText(within);
    EXPECT_EQ(styled.text, QStringLiteral("see deep"));
    ASSERT_FALSE(styled.formats.isEmpty());
    EXPECT_EQ(styled.formats.first().format.anchorHref(), QStringLiteral("https://wrenfold.example/terms"));

    // A long run of markers is no trouble: it holds nothing to nest.
    const QString stars(100000, u'*');
    EXPECT_EQ(ShareTermsDocument::inlineText(stars).text, stars);
}

TEST_F(ShareTermsDocumentTest, TheStylesAreThoseCmarkGfmFinds)
{
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark-gfm"));
    if (cmark.isEmpty())
        GTEST_FAIL() << "cmark-gfm is missing: it is in scripts/test-packages.txt";
    const char *const texts[] = {
        "plain text only",
        "*emphasis* and _also_",
        "**strong** and __also__",
        "`code *with* stars` after",
        "`` a ` b ``",
        "[a link](https://example.org/a) here",
        "[*styled* link](https://example.org/b)",
        "~~struck~~ and ~single~",
        "***both*** at once",
        "*outer **inner** outer*",
        "**outer *inner* outer**",
        "*a **b** c* d",
        "snake_case_name stays",
        "2 * 3 * 4",
        "*not closed",
        "**unbalanced*",
        "\\*escaped\\* star",
        "[not a link] (x)",
        "[nested [brackets]](https://example.org/c)",
        "*[emphasis across](https://example.org/d)*",
        "a ~~~three~~~ b",
        "mixed *em `code*` end*",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        QTemporaryFile input;
        ASSERT_TRUE(input.open());
        input.write(text);
        input.close();
        QProcess process;
        process.start(cmark, {QStringLiteral("-e"), QStringLiteral("strikethrough"), input.fileName()});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QString html = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(runsOf(ShareTermsDocument::inlineText(QString::fromUtf8(text))), runsOfHtml(html)) << html.toStdString();
    }
}

TEST_F(ShareTermsDocumentTest, WordsAreSegmentsWithALetterOrADigit)
{
    struct Case {
        const char *body;
        int words;
    };
    const Case cases[] = {
        {"two, words", 2},
        {"---\n|---|---|\n| | |\n---", 0},
        {"## 1. Scope", 2},
        {"[the terms](https://example/terms)", 5},
        {"\n\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        const std::optional<ShareTermsDocument> document = ShareTermsDocument::parse(versioned(QString::fromUtf8(c.body)));
        ASSERT_TRUE(document);
        EXPECT_EQ(document->wordCount, c.words);
    }
}

TEST_F(ShareTermsDocumentTest, LoadingFallsBackToEnglishOfTheCurrentVersion)
{
    test::TempTree tree;
    const QString folder = tree.dir(QStringLiteral("terms"));
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("Terms.de.txt"), "version: 2025-01-01\n## Alte Bedingungen\n");
    write(QStringLiteral("Terms.en.txt"), "version: 2026-09-29\n## Wrenfold Share\nText.\n");
    const std::optional<ShareTermsDocument> english = ShareTermsDocument::load(QStringLiteral("de"), folder);
    ASSERT_TRUE(english);
    EXPECT_EQ(shape(*english), QStringLiteral("T:Wrenfold Share|P:Text."));

    struct Case {
        const char *name;
        QByteArray english;
    };
    const Case refused[] = {
        {"no English file", {}},
        {"English of another version", "version: 2026-01-01\n## A\n"},
        {"English saved with carriage returns", "version: 2026-09-29\r\n## A\r\n"},
        {"English that is no UTF-8", "version: 2026-09-29\n## \xff\xfe\n"},
        {"English without its version line", "## A\n"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(folder).filePath(QStringLiteral("Terms.en.txt")));
        if (!c.english.isEmpty())
            write(QStringLiteral("Terms.en.txt"), c.english);
        EXPECT_FALSE(ShareTermsDocument::load(QStringLiteral("de"), folder));
    }

    write(QStringLiteral("Terms.pt-BR.txt"), "version: 2026-09-29\n## Termos\n");
    const std::optional<ShareTermsDocument> brazilian = ShareTermsDocument::load(QStringLiteral("pt-BR"), folder);
    ASSERT_TRUE(brazilian);
    EXPECT_EQ(shape(*brazilian), QStringLiteral("T:Termos"));
}

TEST_F(ShareTermsDocumentTest, NoTermsTextShipsWithTheApp)
{
    EXPECT_TRUE(QDir(ShareTermsDocument::kResourceFolder).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(ShareTermsDocument::load(QStringLiteral("en"), ShareTermsDocument::kResourceFolder));
    EXPECT_FALSE(ShareTermsDocument::shared());
}

} // namespace
} // namespace wf
