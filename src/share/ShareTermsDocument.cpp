#include "share/ShareTermsDocument.h"

#include "account/MakerServices.h"
#include "settings/Language.h"
#include "share/ShareTerms.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QFont>
#include <QtGui/QTextCharFormat>

#include <algorithm>
#include <list>
#include <map>
#include <vector>

namespace wf {

namespace {

using Text = ShareTermsDocument::Text;
using Block = ShareTermsDocument::Block;

// ---- Inline Markdown -------------------------------------------------------------------------
//
// Emphasis, strong emphasis, code spans, inline links and strikethrough, read as CommonMark and
// its strikethrough extension read them: a left-to-right scan into text and delimiter runs,
// links closed at their "]", then the delimiter stack matched from each closer back to its
// opener. Nothing of block syntax is recognised: a block's text is one line.

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && QStringView(u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~").contains(c);
}

bool isPunctuation(QChar c)
{
    return isAsciiPunctuation(c) || c.isPunct();
}

struct Node {
    enum class Kind { text, code, emphasis, strong, strike, link };
    Kind kind = Kind::text;
    QString text;
    QString href;
    std::list<Node> children;
    /// Levels of styles inside and including this one.
    int depth = 0;
};
using Nodes = std::list<Node>;

struct Delimiter {
    Nodes::iterator node;
    QChar character;
    qsizetype originalLength;
    bool canOpen;
    bool canClose;
    quint64 order;
};

struct Bracket {
    Nodes::iterator node;
    /// Delimiters of this order or later lie inside the brackets.
    quint64 firstInside;
    bool active = true;
};

class InlineParser
{
public:
    explicit InlineParser(const QString &source) : m_source(source) { }

    /// The parsed nodes; none past the nesting limit.
    std::optional<Nodes> run()
    {
        const qsizetype size = m_source.size();
        while (m_pos < size && !m_tooDeep) {
            const QChar c = m_source.at(m_pos);
            if (c == u'\\') {
                if (m_pos + 1 < size && isAsciiPunctuation(m_source.at(m_pos + 1))) {
                    appendText(QString(m_source.at(m_pos + 1)));
                    m_pos += 2;
                } else {
                    appendText(QStringLiteral("\\"));
                    ++m_pos;
                }
            } else if (c == u'`') {
                codeSpan();
            } else if (c == u'*' || c == u'_' || c == u'~') {
                delimiterRun();
            } else if (c == u'[') {
                appendText(QStringLiteral("["));
                m_brackets.push_back({std::prev(m_nodes.end()), m_nextOrder, true});
                ++m_pos;
            } else if (c == u']') {
                closeBracket();
            } else {
                qsizetype end = m_pos + 1;
                while (end < size && !QStringView(u"\\`*_~[]").contains(m_source.at(end)))
                    ++end;
                appendText(m_source.mid(m_pos, end - m_pos));
                m_pos = end;
            }
        }
        processEmphasis(0);
        if (m_tooDeep)
            return std::nullopt;
        return std::move(m_nodes);
    }

private:
    void appendText(const QString &text) { m_nodes.push_back({Node::Kind::text, text, {}, {}, 0}); }

    void codeSpan()
    {
        const qsizetype size = m_source.size();
        qsizetype opening = 0;
        while (m_pos + opening < size && m_source.at(m_pos + opening) == u'`')
            ++opening;
        qsizetype scan = m_pos + opening;
        while (scan < size) {
            if (m_source.at(scan) != u'`') {
                ++scan;
                continue;
            }
            qsizetype run = 0;
            while (scan + run < size && m_source.at(scan + run) == u'`')
                ++run;
            if (run == opening) {
                QString content = m_source.mid(m_pos + opening, scan - m_pos - opening);
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ')
                    && content.contains(QRegularExpression(QStringLiteral("[^ ]"))))
                    content = content.mid(1, content.size() - 2);
                m_nodes.push_back({Node::Kind::code, content, {}, {}, 0});
                m_pos = scan + run;
                return;
            }
            scan += run;
        }
        appendText(QString(opening, u'`'));
        m_pos += opening;
    }

    void delimiterRun()
    {
        const QChar c = m_source.at(m_pos);
        qsizetype end = m_pos;
        while (end < m_source.size() && m_source.at(end) == c)
            ++end;
        // The ends of the text count as white space.
        const QChar before = m_pos > 0 ? m_source.at(m_pos - 1) : QChar(u' ');
        const QChar after = end < m_source.size() ? m_source.at(end) : QChar(u' ');
        const bool left = !after.isSpace() && (!isPunctuation(after) || before.isSpace() || isPunctuation(before));
        const bool right = !before.isSpace() && (!isPunctuation(before) || after.isSpace() || isPunctuation(after));
        bool canOpen = left;
        bool canClose = right;
        if (c == u'_') {
            canOpen = left && (!right || isPunctuation(before));
            canClose = right && (!left || isPunctuation(after));
        }
        const qsizetype length = end - m_pos;
        appendText(m_source.mid(m_pos, length));
        m_pos = end;
        // Three tildes or more strike nothing.
        if ((canOpen || canClose) && (c != u'~' || length <= 2))
            m_delimiters.push_back({std::prev(m_nodes.end()), c, length, canOpen, canClose, m_nextOrder++});
    }

    void closeBracket()
    {
        ++m_pos;
        if (m_brackets.empty()) {
            appendText(QStringLiteral("]"));
            return;
        }
        const Bracket bracket = m_brackets.back();
        m_brackets.pop_back();
        std::optional<QString> href;
        if (bracket.active)
            href = linkTail();
        if (!href) {
            appendText(QStringLiteral("]"));
            return;
        }
        processEmphasis(bracket.firstInside);
        Node link{Node::Kind::link, {}, *href, {}, 1};
        link.children.splice(link.children.end(), m_nodes, std::next(bracket.node), m_nodes.end());
        for (const Node &child : link.children)
            link.depth = std::max(link.depth, child.depth + 1);
        m_tooDeep = m_tooDeep || link.depth > ShareTermsDocument::kNestingLimit;
        m_nodes.erase(bracket.node);
        m_nodes.push_back(std::move(link));
        // No link inside a link: the brackets before this one are text now.
        for (Bracket &earlier : m_brackets)
            earlier.active = false;
    }

    /// After "]": "(", the destination, an optional title, ")". The unescaped destination,
    /// with m_pos past the ")"; none, with m_pos untouched, when no link follows.
    std::optional<QString> linkTail()
    {
        const QString &s = m_source;
        const qsizetype size = s.size();
        qsizetype p = m_pos;
        if (p >= size || s.at(p) != u'(')
            return std::nullopt;
        ++p;
        const auto skipSpaces = [&] {
            while (p < size && (s.at(p) == u' ' || s.at(p) == u'\t' || s.at(p) == u'\n'))
                ++p;
        };
        skipSpaces();
        QString destination;
        if (p < size && s.at(p) == u'<') {
            ++p;
            while (p < size && s.at(p) != u'>') {
                if (s.at(p) == u'<' || s.at(p) == u'\n')
                    return std::nullopt;
                if (s.at(p) == u'\\' && p + 1 < size && isAsciiPunctuation(s.at(p + 1)))
                    ++p;
                destination += s.at(p++);
            }
            if (p >= size)
                return std::nullopt;
            ++p;
        } else {
            int depth = 0;
            while (p < size) {
                const QChar c = s.at(p);
                if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
                    break;
                if (c == u'\\' && p + 1 < size && isAsciiPunctuation(s.at(p + 1))) {
                    destination += s.at(p + 1);
                    p += 2;
                    continue;
                }
                if (c == u'(' && ++depth > ShareTermsDocument::kNestingLimit)
                    return std::nullopt;
                if (c == u')' && depth-- == 0)
                    break;
                destination += c;
                ++p;
            }
            if (depth > 0)
                return std::nullopt;
        }
        const qsizetype afterDestination = p;
        skipSpaces();
        if (p < size && p > afterDestination && (s.at(p) == u'"' || s.at(p) == u'\'' || s.at(p) == u'(')) {
            const QChar close = s.at(p) == u'(' ? QChar(u')') : s.at(p);
            ++p;
            while (p < size && s.at(p) != close) {
                if (s.at(p) == u'\\' && p + 1 < size)
                    ++p;
                ++p;
            }
            if (p >= size)
                return std::nullopt;
            ++p;
            skipSpaces();
        }
        if (p >= size || s.at(p) != u')')
            return std::nullopt;
        m_pos = p + 1;
        return destination;
    }

    void eraseDelimiters(size_t from, size_t to) { m_delimiters.erase(m_delimiters.begin() + from, m_delimiters.begin() + to); }

    Node wrap(Node::Kind kind, Nodes::iterator opener, Nodes::iterator closer)
    {
        Node styled{kind, {}, {}, {}, 1};
        styled.children.splice(styled.children.end(), m_nodes, std::next(opener), closer);
        for (const Node &child : styled.children)
            styled.depth = std::max(styled.depth, child.depth + 1);
        m_tooDeep = m_tooDeep || styled.depth > ShareTermsDocument::kNestingLimit;
        return styled;
    }

    /// Matches the delimiters of order `bottom` and later, then drops them from the stack.
    void processEmphasis(quint64 bottom)
    {
        std::map<std::pair<char16_t, int>, quint64> openersBottom;
        size_t closerIndex = 0;
        while (closerIndex < m_delimiters.size() && m_delimiters[closerIndex].order < bottom)
            ++closerIndex;
        while (closerIndex < m_delimiters.size() && !m_tooDeep) {
            const Delimiter closer = m_delimiters[closerIndex];
            if (!closer.canClose) {
                ++closerIndex;
                continue;
            }
            const std::pair<char16_t, int> kind{closer.character.unicode(), int(closer.originalLength % 3)};
            const auto bound = openersBottom.find(kind);
            const quint64 lowest = std::max(bottom, bound == openersBottom.end() ? bottom : bound->second);
            std::optional<size_t> openerIndex;
            for (size_t index = closerIndex; index-- > 0;) {
                const Delimiter &candidate = m_delimiters[index];
                if (candidate.order < lowest)
                    break;
                if (!candidate.canOpen || candidate.character != closer.character)
                    continue;
                // A run that may both open and close pairs with another only when their
                // lengths together are no multiple of 3, unless both are.
                const bool oddMatch = (closer.canOpen || candidate.canClose)
                                      && (candidate.originalLength + closer.originalLength) % 3 == 0
                                      && !(candidate.originalLength % 3 == 0 && closer.originalLength % 3 == 0);
                if (!oddMatch) {
                    openerIndex = index;
                    break;
                }
            }
            if (!openerIndex) {
                openersBottom[kind] = closer.order;
                if (!closer.canOpen)
                    eraseDelimiters(closerIndex, closerIndex + 1);
                else
                    ++closerIndex;
                continue;
            }
            const Delimiter opener = m_delimiters[*openerIndex];
            if (closer.character == u'~') {
                // Strikethrough takes runs of the same length; any other pair only ends both.
                if (opener.node->text.size() == closer.node->text.size()) {
                    m_nodes.insert(closer.node, wrap(Node::Kind::strike, opener.node, closer.node));
                    m_nodes.erase(opener.node);
                    m_nodes.erase(closer.node);
                }
                eraseDelimiters(*openerIndex, closerIndex + 1);
                closerIndex = *openerIndex;
                continue;
            }
            const qsizetype used = opener.node->text.size() >= 2 && closer.node->text.size() >= 2 ? 2 : 1;
            opener.node->text.chop(used);
            closer.node->text.remove(0, used);
            m_nodes.insert(closer.node, wrap(used == 2 ? Node::Kind::strong : Node::Kind::emphasis, opener.node, closer.node));
            eraseDelimiters(*openerIndex + 1, closerIndex);
            closerIndex = *openerIndex + 1;
            if (opener.node->text.isEmpty()) {
                m_nodes.erase(opener.node);
                eraseDelimiters(*openerIndex, *openerIndex + 1);
                --closerIndex;
            }
            if (closer.node->text.isEmpty()) {
                m_nodes.erase(closer.node);
                eraseDelimiters(closerIndex, closerIndex + 1);
            }
        }
        size_t first = 0;
        while (first < m_delimiters.size() && m_delimiters[first].order < bottom)
            ++first;
        eraseDelimiters(first, m_delimiters.size());
    }

    const QString &m_source;
    qsizetype m_pos = 0;
    Nodes m_nodes;
    std::vector<Delimiter> m_delimiters;
    std::vector<Bracket> m_brackets;
    quint64 m_nextOrder = 0;
    bool m_tooDeep = false;
};

void flatten(const Nodes &nodes, const QTextCharFormat &format, Text &out)
{
    for (const Node &node : nodes) {
        QTextCharFormat inner = format;
        switch (node.kind) {
        case Node::Kind::text:
        case Node::Kind::code:
            if (node.kind == Node::Kind::code)
                inner.setFontFixedPitch(true);
            if (node.text.isEmpty())
                break;
            if (!inner.properties().isEmpty()) {
                QList<QTextLayout::FormatRange> &ranges = out.formats;
                if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == out.text.size() && ranges.last().format == inner)
                    ranges.last().length += int(node.text.size());
                else
                    ranges.append({int(out.text.size()), int(node.text.size()), inner});
            }
            out.text += node.text;
            break;
        case Node::Kind::emphasis: inner.setFontItalic(true); break;
        case Node::Kind::strong: inner.setFontWeight(QFont::Bold); break;
        case Node::Kind::strike: inner.setFontStrikeOut(true); break;
        case Node::Kind::link:
            inner.setAnchor(true);
            inner.setAnchorHref(node.href);
            break;
        }
        if (!node.children.empty())
            flatten(node.children, inner, out);
    }
}

// ---- Blocks ----------------------------------------------------------------------------------

/// Trims spaces, tabs and the other space separators, but no line break.
QString trimSpaces(const QString &line)
{
    const auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line.at(start)))
        ++start;
    while (end > start && isBlank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

class BlockReader
{
public:
    QList<Block> blocks;

    void read(const QString &untrimmed)
    {
        const QString line = trimSpaces(untrimmed);
        if (line.isEmpty() || line == QLatin1String("---")) {
            close();
        } else if (line.startsWith(QLatin1String("## "))) {
            close();
            blocks.append(single(Block::Kind::title, line.mid(3)));
        } else if (line.startsWith(QLatin1String("### "))) {
            close();
            blocks.append(single(Block::Kind::heading, line.mid(4)));
        } else if (line.startsWith(QLatin1String("#### "))) {
            close();
            blocks.append(single(Block::Kind::heading, line.mid(5)));
        } else if (line.startsWith(u'|')) {
            tableRow(line);
        } else if (const QRegularExpressionMatch list = listLine().match(line); list.hasMatch()) {
            const QString marker = list.captured(1);
            if (m_open == Open::paragraph && marker != QLatin1String("-") && marker != QLatin1String("1.")) {
                textLine(untrimmed, line);
                return;
            }
            close();
            m_open = Open::item;
            m_marker = marker == QLatin1String("-") ? QStringLiteral("•") : marker;
            m_lines = {list.captured(2)};
        } else {
            textLine(untrimmed, line);
        }
    }

    void close()
    {
        switch (m_open) {
        case Open::none: break;
        case Open::paragraph: blocks.append(single(Block::Kind::paragraph, m_lines.join(u' '))); break;
        case Open::item: {
            Block item = single(Block::Kind::item, m_lines.join(u' '));
            item.marker = m_marker;
            blocks.append(item);
            break;
        }
        case Open::table: {
            Block table;
            table.kind = Block::Kind::table;
            for (const QStringList &cells : std::as_const(m_rows)) {
                QList<Text> row;
                for (const QString &cell : cells)
                    row.append(ShareTermsDocument::inlineText(cell));
                table.rows.append(row);
            }
            blocks.append(table);
            break;
        }
        }
        m_open = Open::none;
        m_lines.clear();
        m_rows.clear();
    }

private:
    enum class Open { none, paragraph, item, table };

    static const QRegularExpression &listLine()
    {
        static const QRegularExpression pattern(QStringLiteral("\\A(\\d+\\.|-)\\s+(.*)\\z"), QRegularExpression::DotMatchesEverythingOption);
        return pattern;
    }

    static Block single(Block::Kind kind, const QString &markdown)
    {
        Block block;
        block.kind = kind;
        block.text = ShareTermsDocument::inlineText(markdown);
        return block;
    }

    void tableRow(const QString &line)
    {
        if (m_open == Open::paragraph || m_open == Open::item)
            close();
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && line.at(start) == u'|')
            ++start;
        while (end > start && line.at(end - 1) == u'|')
            --end;
        QStringList cells;
        bool separator = true;
        for (const QString &piece : line.mid(start, end - start).split(u'|')) {
            const QString cell = trimSpaces(piece);
            separator = separator && std::all_of(cell.begin(), cell.end(), [](QChar c) { return c == u'-' || c == u':'; });
            cells.append(cell);
        }
        if (separator)
            return;
        m_open = Open::table;
        m_rows.append(cells);
    }

    void textLine(const QString &untrimmed, QString line)
    {
        if (m_open == Open::item && untrimmed.startsWith(u' ')) {
            m_lines.append(line);
            return;
        }
        if (m_open == Open::item || m_open == Open::table)
            close();
        if (line.startsWith(QLatin1String("> ")))
            line.remove(0, 2);
        m_open = Open::paragraph;
        m_lines.append(line);
    }

    Open m_open = Open::none;
    QStringList m_lines;
    QString m_marker;
    QList<QStringList> m_rows;
};

std::optional<QString> readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString termsFile(const QString &resources, const QString &language)
{
    return resources + QStringLiteral("/Terms.") + language + QStringLiteral(".txt");
}

} // namespace

ShareTermsDocument::Text ShareTermsDocument::inlineText(const QString &markdown)
{
    // The site's own pages: scheme and host of the website, no path.
    const QUrl website = MakerServices::baseURL(MakerServices::Role::website);
    const QString origin = website.isEmpty() ? QString() : website.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    QString rewritten = markdown;
    rewritten.replace(QLatin1String("](/"), QStringLiteral("](") + origin + QLatin1Char('/'));
    std::optional<Nodes> nodes = InlineParser(rewritten).run();
    if (!nodes)
        return {markdown, {}};
    Text text;
    flatten(*nodes, QTextCharFormat(), text);
    return text;
}

int ShareTermsDocument::countWords(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    int words = 0;
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QStringView segment = QStringView(text).mid(start, end - start);
        if (std::any_of(segment.begin(), segment.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            ++words;
        start = end;
    }
    return words;
}

std::optional<ShareTermsDocument> ShareTermsDocument::parse(const QString &text)
{
    static const QLatin1String prefix("version: ");
    const QStringList lines = text.split(u'\n');
    if (!lines.first().startsWith(prefix))
        return std::nullopt;
    ShareTermsDocument document;
    document.version = lines.first().mid(prefix.size());
    const QStringList body = lines.mid(1);
    BlockReader reader;
    for (const QString &line : body)
        reader.read(line);
    reader.close();
    document.blocks = std::move(reader.blocks);
    document.wordCount = countWords(body.join(u' '));
    return document;
}

std::optional<ShareTermsDocument> ShareTermsDocument::load(const QString &language, const QString &resources)
{
    for (const QString &candidate : {language, QStringLiteral("en")}) {
        const std::optional<QString> text = readUtf8(termsFile(resources, candidate));
        if (!text)
            continue;
        std::optional<ShareTermsDocument> document = parse(*text);
        if (document && document->version == QLatin1String(ShareTerms::kCurrentVersion))
            return document;
    }
    return std::nullopt;
}

const std::optional<ShareTermsDocument> &ShareTermsDocument::shared()
{
    // A function's static is made once even when several threads ask at the same time.
    static const std::optional<ShareTermsDocument> document = [] {
        QString code = LanguageManager::shared().currentCode();
        if (!QFile::exists(termsFile(kResourceFolder, code)) && code.contains(u'-'))
            code = code.section(u'-', 0, 0);
        return load(code, kResourceFolder);
    }();
    return document;
}

} // namespace wf
