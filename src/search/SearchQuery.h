#pragma once

#include "search/SearchOptions.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// What a search looks for: the words of the typed text and the kinds the options ask for, all
/// of which an item must match.
// TODO(stand-in): the query syntax (field terms, quoting, "or", parentheses, content and date
// terms) comes with the query parser; here a text is plain words, a leading "-" negating one,
// and the options' kinds stay a set.
struct SearchQuery {
    struct Term {
        QString text;
        bool negated = false;
        friend bool operator==(const Term &, const Term &) = default;
    };

    QList<Term> terms;
    QSet<SearchOptions::Kind> kinds;

    /// The words of `text`; nothing when it holds none. Pure.
    static std::optional<SearchQuery> parse(const QString &text);

    /// Whether a negated term holds plain text (no wildcard).
    bool hasNegatedText() const;

    friend bool operator==(const SearchQuery &, const SearchQuery &) = default;
};

} // namespace wf
