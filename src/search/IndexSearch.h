#pragma once

#include "search/SearchQuery.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace wf {

// Kept out of this header on purpose: the pane includes it, and the index's table changes
// far more often than the request and result of a search.
struct FileIndex;

/// Searches of one index snapshot: the rows whose names and columns meet a query and the
/// request's filters, scored, the best `limit` of them kept in a fixed order, and all of them
/// counted.
///
/// Plain words of the query's top level select rows by one byte search over all folded names
/// and score them; every other term is compiled into a Node that selects only. Large indexes
/// are split into ranges searched side by side, each with its own caches and hit list.
class IndexSearch
{
public:
    enum class Order { bestMatch, largest };

    /// One search of the index.
    struct Request {
        std::optional<SearchQuery> query;
        std::optional<QString> scope; ///< the folder searched below (absolute); none: everywhere
        bool directChildrenOnly = false;
        bool includeHidden = false;
        QSet<QString> extensions; ///< lower case, without the dot; empty: any
        std::optional<QDateTime> modifiedFrom; ///< inclusive
        std::optional<QDateTime> modifiedBefore; ///< exclusive
        std::optional<qint64> minSize; ///< bytes, inclusive
        std::optional<qint64> maxSize; ///< bytes, exclusive
        int limit = 0;
        Order order = Order::bestMatch;
        QHash<QString, qint32> boosts; ///< path to extra score (the usage ranking's)
        QDateTime now;
        friend bool operator==(const Request &, const Request &) = default;
    };

    /// One row found.
    struct Hit {
        quint32 id = 0xffffffff; ///< the row
        qint32 score = 0;
        friend bool operator==(const Hit &, const Hit &) = default;
    };

    struct Result {
        QList<Hit> hits;            ///< at most the request's limit, best first
        int total = 0;              ///< every match, beyond the limit too
        bool scopeIsIndexed = true; ///< false: the scope is no folder the index has walked
        friend bool operator==(const Result &, const Result &) = default;
    };

    /// A compiled query term, tested against single rows.
    struct Node {
        enum class Case { contains, pattern, ext, kind, size, modified, and_, or_, not_, never };
        Case which = Case::never;
        QByteArray bytes;   ///< contains, ext (".pdf"), pattern (folded, ending in one 0 byte)
        QByteArray anchor;  ///< pattern: its longest literal run, maybe empty
        QString identifier; ///< kind
        quint64 hash = 0;   ///< kind: of the identifier
        SearchQuery::NumberTest sizeTest;
        SearchQuery::DateTest dateTest;
        QList<Node> operands; ///< and_, or_; not_ holds one

        /// Literal byte strings of which every row that meets the node holds at least one in
        /// its folded name; none when the node offers none. An `or` of no operands offers an
        /// empty list (nothing can meet it). Pure.
        std::optional<QList<QByteArray>> anchors() const;
        friend bool operator==(const Node &, const Node &) = default;
    };

    /// Runs `request` over `index`. Blocks until every range is done, on a set of at most 8
    /// threads of its own (never the shared pools, whose threads may be the caller's): never
    /// call it on the GUI thread. The scope is resolved with realpath on the calling thread. A
    /// scope that is not a folder the index walked completely gives no hits, total 0 and
    /// scopeIsIndexed false.
    static Result search(const Request &request, const FileIndex &index);
    /// The same with the scope given as a row of `index` (FileIndex::none: the whole index),
    /// for indexes a walk just built; the request's scope path is not looked at.
    static Result search(const Request &request, const FileIndex &index, quint32 scopeRow);

    /// The node of one query term. Pure.
    static Node node(const SearchQuery &term);

    /// Whether the index can answer `query` (no query at all can be answered): names,
    /// extensions, kinds, sizes and modification dates it can, anywhere in the tree; contents,
    /// authors, tags and creation dates it cannot; a plain word only when the contents are not
    /// searched or it holds a wildcard. Pure.
    static bool canAnswer(const std::optional<SearchQuery> &query, bool matchContents);

    /// Whether the whole `name` matches the shell pattern `pattern`, byte by byte: "*" any run
    /// of bytes ("/" and a leading "." too), "?" one byte, "[…]" one byte of a set (with "!"
    /// or "^" for its complement and "a-z" ranges), "\" the next byte as it is. The time is at
    /// most the product of the two lengths. Pure.
    static bool matchesPattern(QByteArrayView pattern, QByteArrayView name);

    /// How many ranges a search may split into at most (0: as the index says). Tests compare
    /// a split search with one range.
    static void setMaxRangesForTesting(int ranges);
};

} // namespace wf
