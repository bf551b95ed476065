#pragma once

#include "model/RawValue.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <variant>

namespace wf {

struct MetadataPredicate;

/// How a value is compared with the bound of a size or date test.
enum class QueryComparison { atLeast, atMost, above, below, equal };

/// value <comparison> bound.
template<typename T>
struct QueryCompare {
    QueryComparison comparison = QueryComparison::atLeast;
    T bound{};
    friend bool operator==(const QueryCompare &, const QueryCompare &) = default;
};

/// low <= value, and value <= high (includesHigh) or value < high.
template<typename T>
struct QueryBetween {
    T low{};
    T high{};
    bool includesHigh = false;
    friend bool operator==(const QueryBetween &, const QueryBetween &) = default;
};

/// A parsed search query: a tree of terms compared by structure (cases and payloads equal,
/// operand lists element by element in order). String payloads keep the text as typed; the
/// consumers decide how to match it. Pure value; any thread.
///
/// The language: terms side by side form an `and` (the word "AND" between them changes
/// nothing), "OR" in capitals binds loosest, "NOT" or a leading "-" negates the one term behind
/// it, double quotes keep spaces inside a term, and "key:value" reads a field (name, ext, kind,
/// size, date, created, contents, author, tag). A field value that does not read leaves the
/// whole term as plain text. There are no parentheses.
struct SearchQuery {
    /// The cases in their fixed order. `and_`, `or_` and `not_` carry the underscore only
    /// because the plain words are C++ operators.
    enum class Case { text, name, ext, kind, size, date, contents, author, tag, and_, or_, not_ };
    using Comparison = QueryComparison;
    enum class DateField { modified, created };
    template<typename T>
    using Compare = QueryCompare<T>;
    template<typename T>
    using Between = QueryBetween<T>;
    using NumberTest = std::variant<Compare<qint64>, Between<qint64>>;
    using DateTest = std::variant<Compare<QDateTime>, Between<QDateTime>>;

    Case which = Case::text;
    QString value;                 ///< text, name, ext, kind (an identifier), contents, author, tag
    NumberTest sizeTest;           ///< size
    DateField dateField = DateField::modified; ///< date
    DateTest dateTest;             ///< date
    QList<SearchQuery> operands;   ///< and_, or_ (two or more); not_ (exactly one)

    static SearchQuery text(const QString &text) { return leaf(Case::text, text); }
    static SearchQuery name(const QString &text) { return leaf(Case::name, text); }
    static SearchQuery ext(const QString &text) { return leaf(Case::ext, text); }
    static SearchQuery kind(const QString &identifier) { return leaf(Case::kind, identifier); }
    static SearchQuery contents(const QString &text) { return leaf(Case::contents, text); }
    static SearchQuery author(const QString &text) { return leaf(Case::author, text); }
    static SearchQuery tag(const QString &text) { return leaf(Case::tag, text); }
    static SearchQuery size(const NumberTest &test);
    static SearchQuery date(DateField field, const DateTest &test);
    static SearchQuery and_(QList<SearchQuery> operands) { return branch(Case::and_, std::move(operands)); }
    static SearchQuery or_(QList<SearchQuery> operands) { return branch(Case::or_, std::move(operands)); }
    static SearchQuery not_(const SearchQuery &operand) { return branch(Case::not_, {operand}); }

    /// At most this many user-perceived characters of the trimmed text are read, and at most
    /// this many terms (leaves of the tree, in reading order) are kept: a pasted page of text
    /// would otherwise become thousands of terms that the index search, the desktop search
    /// and the drawer each test on every candidate.
    static constexpr int maxCharacters = 1000;
    static constexpr int maxTerms = 64;

    /// The query of a search field's text; nothing when the text yields no term (empty, only
    /// spaces, operator words or empty quotes). Date words ("today", "lastweek" …) are read
    /// against the current time in the system time zone. Reads at most `maxCharacters`
    /// characters and keeps at most `maxTerms` terms; the rest is dropped. Pure but for the
    /// clock.
    static std::optional<SearchQuery> parse(const QString &text);
    /// parse() with `now` as the current time.
    static std::optional<SearchQuery> parse(const QString &text, const QDateTime &now);

    /// The fold that names and words are compared in: ASCII letters lower-cased byte by byte;
    /// any other text decomposed, without its non-spacing marks, case-folded and composed
    /// again (NFC), as UTF-8. Widths are not folded. Pure.
    static QByteArray fold(const QString &text);

    /// The query itself, or the operands of a top-level `and`.
    QList<SearchQuery> topLevelTerms() const;
    /// The plain-text terms of the top level (not inside `or` or `not`) without "*" or "?",
    /// folded; empty folds left out, in reading order.
    QList<QByteArray> foldedTextTerms() const;
    /// Whether a plain-text term occurs anywhere in the query.
    bool containsText() const;
    /// Whether a negated part of the query holds plain text.
    bool hasNegatedText() const;

    /// The condition a search that reads files tests: each term as a comparison of file
    /// attributes, `matchContents` making a plain word without wildcards match the file's text
    /// as well as its name. Pure (search/MetadataPredicate.cpp).
    MetadataPredicate predicate(bool matchContents) const;

    friend bool operator==(const SearchQuery &, const SearchQuery &) = default;

private:
    static SearchQuery leaf(Case which, const QString &value);
    static SearchQuery branch(Case which, QList<SearchQuery> operands);
};

template<>
inline constexpr auto rawValueTable<SearchQuery::Comparison> = std::to_array<RawValueEntry<SearchQuery::Comparison>>({
    {SearchQuery::Comparison::atLeast, ">="},
    {SearchQuery::Comparison::atMost, "<="},
    {SearchQuery::Comparison::above, ">"},
    {SearchQuery::Comparison::below, "<"},
    {SearchQuery::Comparison::equal, "=="},
});

} // namespace wf
