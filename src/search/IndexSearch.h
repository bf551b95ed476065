#pragma once

#include "search/SearchQuery.h"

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

/// Searches of one index snapshot.
class IndexSearch
{
public:
    enum class Order { bestMatch, largest };

    /// One search of the index.
    struct Request {
        std::optional<SearchQuery> query;
        std::optional<QString> scope; ///< the folder searched (canonical path); none: everywhere
        bool directChildrenOnly = false;
        bool includeHidden = false;
        QSet<QString> extensions; ///< lower case, without the dot; empty: any
        std::optional<QDateTime> modifiedFrom;
        std::optional<QDateTime> modifiedTo;
        std::optional<qint64> minSize; ///< bytes, inclusive
        std::optional<qint64> maxSize; ///< bytes, inclusive
        int limit = 0;
        Order order = Order::bestMatch;
        QHash<QString, double> boosts; ///< path to ranking boost
        QDateTime now;
        friend bool operator==(const Request &, const Request &) = default;
    };

    /// One item found.
    struct Hit {
        QString path; ///< canonical
        bool isDirectory = false;
        qint64 size = 0; ///< files only
        std::optional<QDateTime> modified;
        friend bool operator==(const Hit &, const Hit &) = default;
    };

    struct Result {
        QList<Hit> hits; ///< at most the request's limit, in its order
        int total = 0;                ///< every match, beyond the limit too
        bool scopeIsIndexed = true;   ///< false: the scope lies outside the index's folders
    };

    /// Runs `request` over `index` on the calling thread (call it off the GUI thread). A scope
    /// the index does not cover gives an empty result with scopeIsIndexed false.
    // TODO(stand-in): ranking, boosts, kinds, wildcards and the field terms come with the index
    // queries; here the top level's plain words match names without regard to case (a negated
    // one must not match), every other term is left out, best match is name order, largest is
    // size order.
    static Result search(const Request &request, const FileIndex &index);

    /// Whether the index can answer `query` (no query at all can be answered): names,
    /// extensions, kinds, sizes and modification dates it can, anywhere in the tree; contents,
    /// authors, tags and creation dates it cannot; a plain word only when the contents are not
    /// searched or it holds a wildcard. Pure.
    static bool canAnswer(const std::optional<SearchQuery> &query, bool matchContents);
};

} // namespace wf
