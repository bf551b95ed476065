/*
 * Turns a parsed search query into a tree of attribute comparisons, writes that tree out as a
 * format string with its arguments, and tests files against it. SearchQuery::predicate builds the
 * tree from the leaves up, and format and arguments walk it in the same order so that placeholders
 * and values line up. MetadataMatcher then copies the tree into nodes of its own, with the text
 * folded once and the operands sorted by cost. A test pulls facts about the file from
 * MetadataFacts as it reaches them, so the order of the operands decides how much is read. The
 * name anchors come from the same nodes and let a caller narrow the candidates by name before
 * testing them.
 */
#include "search/MetadataPredicate.h"

#include "search/FileIndex.h"
#include "search/KindConformance.h"
#include "search/SearchQuery.h"

#include <algorithm>
#include <vector>

namespace wf {

namespace {

using Attribute = MetadataPredicate::Attribute;
using Operator = MetadataPredicate::Operator;
using Argument = MetadataPredicate::Argument;

bool hasWildcard(const QString &text)
{
    // There is no escape sign: a typed star or question mark is a wildcard in each query that asks
    // this.
    return text.contains(u'*') || text.contains(u'?');
}

// LIKE has to cover the whole name: "report" does not match "report.txt", but "report*" does.
MetadataPredicate nameLike(const QString &pattern)
{
    return MetadataPredicate::compare(Attribute::fsName, Operator::like, true, Argument::ofText(pattern));
}

MetadataPredicate textHolding(Attribute attribute, const QString &text)
{
    return MetadataPredicate::compare(attribute, Operator::contains, true, Argument::ofText(text));
}

Operator operatorOf(SearchQuery::Comparison comparison)
{
    switch (comparison) {
    case SearchQuery::Comparison::atLeast: return Operator::atLeast;
    case SearchQuery::Comparison::atMost: return Operator::atMost;
    case SearchQuery::Comparison::above: return Operator::above;
    case SearchQuery::Comparison::below: return Operator::below;
    case SearchQuery::Comparison::equal: return Operator::equal;
    }
    return Operator::equal;
}

// A single bound becomes one comparison, a range becomes two joined by AND. With low 10 and high
// 20, the result is ">= 10 AND <= 20" when the high end is included, else ">= 10 AND < 20", so 20
// itself falls out. The pair is bare, which leaves out the parentheses around its two parts in the
// format.
template<typename T, typename Make>
MetadataPredicate rangeOrCompare(Attribute attribute, const std::variant<QueryCompare<T>, QueryBetween<T>> &test, Make make)
{
    if (const auto *compare = std::get_if<QueryCompare<T>>(&test))
        return MetadataPredicate::compare(attribute, operatorOf(compare->comparison), false, make(compare->bound));
    const auto &between = std::get<QueryBetween<T>>(test);
    return MetadataPredicate::and_({MetadataPredicate::compare(attribute, Operator::atLeast, false, make(between.low)),
                                    MetadataPredicate::compare(attribute, between.includesHigh ? Operator::atMost : Operator::below,
                                                               false, make(between.high))},
                                   true);
}

/// How much a test of the attribute costs: what comes with the file, one attribute read, a
/// file read or a program run.
int costOf(Attribute attribute)
{
    switch (attribute) {
    case Attribute::fsName:
    case Attribute::displayName:
    case Attribute::contentTypeTree:
    case Attribute::fsSize:
    case Attribute::modificationDate: return 0;
    case Attribute::userTags:
    case Attribute::creationDate: return 1;
    case Attribute::textContent:
    case Attribute::authors: return 2;
    }
    // A value outside the list counts as the dearest, so it is tested last.
    return 2;
}

/// The byte after the UTF-8 character that starts at `at`.
qsizetype nextCharacter(QByteArrayView text, qsizetype at)
{
    // Steps over at least one byte even in malformed text, so a caller's loop moves on. `at` must
    // lie inside the text; the result is at most its size. For "é" (C3 A9) at 0 the result is 2.
    ++at;
    while (at < text.size() && (uchar(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

/// The longest run of a LIKE pattern without wildcards.
QByteArray literalRun(QByteArrayView pattern)
{
    QByteArrayView best;
    qsizetype start = 0;
    // The loop goes one step past the last byte so that a run ending with the pattern is closed
    // too; the size is tested first, before the byte is read. "*.tar?gz" has the runs "", ".tar"
    // and "gz" and gives ".tar". Of two equally long runs the first stays, and a pattern of
    // wildcards alone gives an empty result.
    for (qsizetype i = 0; i <= pattern.size(); ++i) {
        if (i == pattern.size() || pattern[i] == '*' || pattern[i] == '?') {
            if (i - start > best.size())
                best = pattern.sliced(start, i - start);
            start = i + 1;
        }
    }
    return best.toByteArray();
}

template<typename T>
bool comparesTo(Operator op, const T &value, const T &bound)
{
    switch (op) {
    case Operator::atLeast: return value >= bound;
    case Operator::atMost: return value <= bound;
    case Operator::above: return value > bound;
    case Operator::below: return value < bound;
    case Operator::equal: return value == bound;
    // Text operators have no meaning for numbers and dates and match nothing.
    case Operator::contains:
    case Operator::like: return false;
    }
    return false;
}

} // namespace

// ---- The value ------------------------------------------------------------------------------

MetadataPredicate MetadataPredicate::compare(Attribute attribute, Operator op, bool insensitive, Argument argument)
{
    MetadataPredicate predicate;
    predicate.which = Case::comparison;
    predicate.attribute = attribute;
    predicate.op = op;
    predicate.insensitive = insensitive;
    predicate.argument = std::move(argument);
    return predicate;
}

MetadataPredicate MetadataPredicate::and_(QList<MetadataPredicate> operands, bool bare)
{
    MetadataPredicate predicate;
    predicate.which = Case::and_;
    predicate.operands = std::move(operands);
    predicate.bare = bare;
    return predicate;
}

MetadataPredicate MetadataPredicate::or_(QList<MetadataPredicate> operands, bool bare)
{
    MetadataPredicate predicate = and_(std::move(operands), bare);
    predicate.which = Case::or_;
    return predicate;
}

MetadataPredicate MetadataPredicate::not_(MetadataPredicate operand)
{
    MetadataPredicate predicate;
    predicate.which = Case::not_;
    predicate.operands = {std::move(operand)};
    return predicate;
}

MetadataPredicate MetadataPredicate::everything()
{
    return MetadataPredicate();
}

// These names end up in the text that format returns, so changing one changes the written
// predicate.
QString MetadataPredicate::attributeName(Attribute attribute)
{
    switch (attribute) {
    case Attribute::fsName: return QStringLiteral("kMDItemFSName");
    case Attribute::displayName: return QStringLiteral("kMDItemDisplayName");
    case Attribute::textContent: return QStringLiteral("kMDItemTextContent");
    case Attribute::contentTypeTree: return QStringLiteral("kMDItemContentTypeTree");
    case Attribute::fsSize: return QStringLiteral("kMDItemFSSize");
    case Attribute::modificationDate: return QStringLiteral("kMDItemContentModificationDate");
    case Attribute::creationDate: return QStringLiteral("kMDItemContentCreationDate");
    case Attribute::authors: return QStringLiteral("kMDItemAuthors");
    case Attribute::userTags: return QStringLiteral("kMDItemUserTags");
    }
    return {};
}

QString MetadataPredicate::operatorText(Operator op)
{
    switch (op) {
    case Operator::contains: return QStringLiteral("CONTAINS");
    case Operator::like: return QStringLiteral("LIKE");
    case Operator::equal: return QStringLiteral("==");
    case Operator::atLeast: return QStringLiteral(">=");
    case Operator::atMost: return QStringLiteral("<=");
    case Operator::above: return QStringLiteral(">");
    case Operator::below: return QStringLiteral("<");
    }
    return {};
}

// Each comparison writes one "%@" in place of its value, and the values come separately from
// arguments, so text typed by the user never enters the format. Operands get parentheses unless
// the node is bare: a text query gives "(kMDItemFSName CONTAINS[cd] %@) OR (kMDItemDisplayName
// CONTAINS[cd] %@)".
QString MetadataPredicate::format() const
{
    switch (which) {
    case Case::everything: return QStringLiteral("kMDItemFSName == '*'");
    case Case::comparison:
        return attributeName(attribute) + u' ' + operatorText(op) + (insensitive ? QStringLiteral("[cd]") : QString())
            + QStringLiteral(" %@");
    // A negation must have its one operand; reading the first of an empty list is not allowed.
    case Case::not_: return QStringLiteral("NOT (") + operands.constFirst().format() + u')';
    case Case::and_:
    case Case::or_: {
        QStringList parts;
        for (const MetadataPredicate &operand : operands)
            parts << (bare ? operand.format() : u'(' + operand.format() + u')');
        return parts.join(which == Case::and_ ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    }
    return {};
}

// Goes depth first and left to right, exactly as format does. A change of order in one of them
// would put values at the wrong placeholders. The everything case has neither a placeholder nor an
// argument.
QList<MetadataPredicate::Argument> MetadataPredicate::arguments() const
{
    if (which == Case::comparison)
        return {argument};
    QList<Argument> all;
    for (const MetadataPredicate &operand : operands)
        all += operand.arguments();
    return all;
}

// ---- Rendering a query ----------------------------------------------------------------------

MetadataPredicate SearchQuery::predicate(bool matchContents) const
{
    const QString &s = value;
    switch (which) {
    case Case::text:
        // Text with a wildcard is tested against the name alone, even when contents are to be
        // matched.
        if (hasWildcard(s))
            return nameLike(s);
        if (matchContents)
            return MetadataPredicate::or_({textHolding(Attribute::fsName, s), textHolding(Attribute::displayName, s),
                                           textHolding(Attribute::textContent, s)});
        return MetadataPredicate::or_({textHolding(Attribute::fsName, s), textHolding(Attribute::displayName, s)});
    case Case::name: return hasWildcard(s) ? nameLike(s) : textHolding(Attribute::fsName, s);
    // The star may take nothing and may take dots: "gz" finds both "a.tar.gz" and a file named
    // just ".gz".
    case Case::ext: return nameLike(QStringLiteral("*.") + s);
    // Kind identifiers are compared exactly later on, so this one is not marked insensitive.
    case Case::kind: return MetadataPredicate::compare(Attribute::contentTypeTree, Operator::equal, false, Argument::ofText(s));
    case Case::size: return rangeOrCompare<qint64>(Attribute::fsSize, sizeTest, &Argument::ofInteger);
    case Case::date:
        return rangeOrCompare<QDateTime>(dateField == DateField::modified ? Attribute::modificationDate : Attribute::creationDate,
                                         dateTest, &Argument::ofDate);
    case Case::contents: return textHolding(Attribute::textContent, s);
    case Case::author:
        // The stars on both sides make this a search inside each author's name, in which wildcards
        // typed by the user still work.
        return MetadataPredicate::compare(Attribute::authors, Operator::like, true, Argument::ofText(u'*' + s + u'*'));
    // A tag has to be equal as a whole, apart from what folding evens out: a part of a tag does
    // not match.
    case Case::tag: return MetadataPredicate::compare(Attribute::userTags, Operator::equal, true, Argument::ofText(s));
    case Case::and_:
    case Case::or_: {
        QList<MetadataPredicate> parts;
        // The flag goes down to each text leaf, those under a negation included.
        for (const SearchQuery &operand : operands)
            parts.append(operand.predicate(matchContents));
        return which == Case::and_ ? MetadataPredicate::and_(std::move(parts)) : MetadataPredicate::or_(std::move(parts));
    }
    case Case::not_: return MetadataPredicate::not_(operands.constFirst().predicate(matchContents));
    }
    return MetadataPredicate::everything();
}

// ---- Testing files --------------------------------------------------------------------------

struct MetadataMatcher::Node {
    // One node of the matcher's own tree. It is made once from the predicate and not changed by
    // testing, so the work on the text is not repeated for each file.
    MetadataPredicate::Case which = MetadataPredicate::Case::everything;
    Attribute attribute = Attribute::fsName;
    Operator op = Operator::equal;
    bool insensitive = false;
    QByteArray folded; ///< the text argument, folded when insensitive, else its UTF-8
    // The unfolded text, kept because the kind test compares identifiers as written.
    QString text;
    qint64 integer = 0;
    QDateTime date;
    std::vector<Node> operands;
    // The highest cost found anywhere below, since a group may have to run its dearest part.
    int cost = 0;

    static Node of(const MetadataPredicate &predicate)
    {
        Node node;
        node.which = predicate.which;
        node.attribute = predicate.attribute;
        node.op = predicate.op;
        node.insensitive = predicate.insensitive;
        node.text = predicate.argument.text;
        // Candidates have to be brought into the same form before they are compared, because
        // textMatches works on plain bytes.
        node.folded = predicate.insensitive ? FileIndex::fold(predicate.argument.text) : predicate.argument.text.toUtf8();
        node.integer = predicate.argument.integer;
        node.date = predicate.argument.date;
        node.cost = predicate.which == MetadataPredicate::Case::comparison ? costOf(predicate.attribute) : 0;
        for (const MetadataPredicate &operand : predicate.operands) {
            // The children are built, and so sorted and priced, before this node sorts them. For
            // "contents and size" the costs are 2 and 0, so the size is tested first and a file of
            // the wrong size is never read for its text.
            node.operands.push_back(of(operand));
            node.cost = std::max(node.cost, node.operands.back().cost);
        }
        // Either order gives the same answer; the cheap parts first mostly decide alone.
        std::stable_sort(node.operands.begin(), node.operands.end(), [](const Node &a, const Node &b) { return a.cost < b.cost; });
        return node;
    }

    bool textMatches(QByteArrayView candidate) const
    {
        switch (op) {
        case Operator::contains: return candidate.contains(folded);
        case Operator::like: return MetadataMatcher::like(folded, candidate);
        case Operator::equal: return candidate == QByteArrayView(folded);
        default: return false;
        }
    }

    bool anyMatches(const QStringList &values) const
    {
        // One fitting value is enough; a file without values does not match.
        return std::any_of(values.begin(), values.end(), [&](const QString &value) {
            return textMatches(insensitive ? FileIndex::fold(value) : value.toUtf8());
        });
    }

    // Facts are asked for only when the walk gets to their comparison, and both groups stop at the
    // first operand that decides. A missing fact makes the comparison false rather than unknown.
    bool matches(MetadataFacts &facts) const
    {
        using Case = MetadataPredicate::Case;
        switch (which) {
        case Case::everything: return true;
        case Case::and_:
            return std::all_of(operands.begin(), operands.end(), [&](const Node &n) { return n.matches(facts); });
        case Case::or_:
            return std::any_of(operands.begin(), operands.end(), [&](const Node &n) { return n.matches(facts); });
        // As a missing fact counts as false, its negation holds: "not larger than 10" accepts a
        // file whose size cannot be told.
        case Case::not_: return !operands.front().matches(facts);
        case Case::comparison: break;
        }
        switch (attribute) {
        case Attribute::fsName:
        // Both attributes are tested against the one folded name, so a name comparison has to be
        // insensitive, as those built from a query are.
        case Attribute::displayName: return textMatches(facts.foldedName());
        case Attribute::textContent: {
            const std::optional<QByteArray> text = facts.foldedText();
            return text && textMatches(*text);
        }
        case Attribute::contentTypeTree: {
            // The folder flag is looked at before the extension: a folder called "holiday.png" is
            // a folder and never an image.
            if (text == u"public.folder")
                return facts.isDirectory();
            if (facts.isDirectory())
                return false;
            const std::optional<QString> type = KindConformance::typeForExtension(facts.extension());
            return type && KindConformance::conforms(text, *type);
        }
        case Attribute::fsSize: {
            const std::optional<qint64> size = facts.size();
            return size && comparesTo(op, *size, integer);
        }
        case Attribute::modificationDate: {
            const std::optional<QDateTime> modified = facts.modified();
            return modified && comparesTo(op, *modified, date);
        }
        case Attribute::creationDate: {
            const std::optional<QDateTime> created = facts.created();
            return created && comparesTo(op, *created, date);
        }
        case Attribute::authors: return anyMatches(facts.authors());
        case Attribute::userTags: return anyMatches(facts.tags());
        }
        return false;
    }

    // Byte strings of which a matching name must hold at least one. No value means that the names
    // cannot be narrowed, which differs from an empty list: that says no name can match. Anchors
    // only preselect, and matches still has to decide.
    std::optional<QList<QByteArray>> anchors() const
    {
        using Case = MetadataPredicate::Case;
        switch (which) {
        case Case::comparison: {
            // The anchors are folded bytes, so only an insensitive name test can supply them.
            if ((attribute != Attribute::fsName && attribute != Attribute::displayName) || !insensitive)
                return std::nullopt;
            if (op == Operator::contains)
                return QList<QByteArray>{folded};
            if (op == Operator::like) {
                // The longest run stands in for the whole pattern: "*report*v2?" gives "report".
                // With wildcards alone there is nothing to look for.
                QByteArray run = literalRun(folded);
                if (run.isEmpty())
                    return std::nullopt;
                return QList<QByteArray>{std::move(run)};
            }
            return std::nullopt;
        }
        case Case::and_:
            // Each operand has to hold, so the anchors of any one are enough. The first that has
            // some is taken, without looking for a more selective one.
            for (const Node &operand : operands) {
                if (std::optional<QList<QByteArray>> found = operand.anchors())
                    return found;
            }
            return std::nullopt;
        case Case::or_: {
            QList<QByteArray> all;
            for (const Node &operand : operands) {
                const std::optional<QList<QByteArray>> found = operand.anchors();
                // A file may match through this operand alone, whatever its name, so the whole
                // group loses its anchors. A text query that also searches contents ends here.
                if (!found)
                    return std::nullopt;
                for (const QByteArray &bytes : *found) {
                    // A plain text query asks for the same text in both name attributes; it is
                    // kept once.
                    if (!all.contains(bytes))
                        all.append(bytes);
                }
            }
            return all;
        }
        // A negated name test says what a name lacks, which gives no bytes to look for.
        case Case::not_:
        case Case::everything: return std::nullopt;
        }
        return std::nullopt;
    }
};

MetadataMatcher::MetadataMatcher(const MetadataPredicate &predicate) : m_root(std::make_unique<Node>(Node::of(predicate))) { }
// The destructor and the moves are defined here because the owning pointer needs the complete
// Node. A matcher that was moved from has no root and must not be asked before it is assigned
// again.
MetadataMatcher::~MetadataMatcher() = default;
MetadataMatcher::MetadataMatcher(MetadataMatcher &&) noexcept = default;
MetadataMatcher &MetadataMatcher::operator=(MetadataMatcher &&) noexcept = default;

bool MetadataMatcher::matches(MetadataFacts &facts) const
{
    return m_root->matches(facts);
}

std::optional<QList<QByteArray>> MetadataMatcher::nameAnchors() const
{
    std::optional<QList<QByteArray>> anchors = m_root->anchors();
    // An empty anchor is held by every name: no narrowing at all.
    if (anchors && std::any_of(anchors->begin(), anchors->end(), [](const QByteArray &a) { return a.isEmpty(); }))
        return std::nullopt;
    return anchors;
}

// Matches the whole text against the pattern in one loop without recursion, going back only to the
// latest star. For "*ab" on "aab", the star first takes nothing and "a" fits, then "b" fails on
// the second "a"; the star takes one "a", and "ab" fits the rest. Both sides must be folded alike
// beforehand.
bool MetadataMatcher::like(QByteArrayView pattern, QByteArrayView text)
{
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // Remembering the latest star is enough: what stands before it has already matched,
            // and this star can take whatever an earlier one would have taken in addition.
            star = p++;
            resume = t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            // A question mark takes a whole UTF-8 character, so "?" matches "é" although that is
            // two bytes.
            t = nextCharacter(text, t);
            continue;
        }
        if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
            continue;
        }
        // Without a star behind it, a mismatch cannot be mended. Text left over after the end of
        // the pattern comes here as well.
        if (star < 0)
            return false;
        // The star takes one more character and the rest is tried again.
        resume = nextCharacter(text, resume);
        t = resume;
        p = star + 1;
    }
    // Stars at the end may take nothing. Anything else left over means that the text was too
    // short: "ab?" does not match "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace wf
