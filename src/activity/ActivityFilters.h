#pragma once

#include "activity/ActivityQuery.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <variant>

namespace wf {

/// The filters of the Activity page, kept per pane: which kinds of action, by whom and with
/// which outcome to show. Three empty sets filter nothing. The page's header, the pane's search
/// field and its drop-down all work on the one value.
struct ActivityFilters {
    using Kind = ActivityQuery::Kind;
    using Initiator = ActivityQuery::Initiator;
    using Outcome = ActivityQuery::Outcome;

    /// One active filter: a kind, an initiator or an outcome.
    struct Token {
        std::variant<Kind, Initiator, Outcome> value;

        /// The word naming the token's group in a search chip: "Kind", "By" or "Status".
        QString groupTitle() const;
        /// The title of the filter itself ("Copied", "You", "Failed").
        QString title() const;

        friend bool operator==(const Token &, const Token &) = default;
    };

    QSet<Kind> kinds;
    QSet<Initiator> initiators;
    QSet<Outcome> outcomes;

    /// The active filters: kinds, then initiators, then outcomes, each group in the order its
    /// cases are declared, not the order they were switched on.
    QList<Token> tokens() const;
    /// Removes the token's filter when it is on, else switches it on; only its own set changes.
    void toggle(const Token &token);
    bool contains(const Token &token) const;
    /// How many filters are on, over the three sets.
    int count() const { return int(kinds.size() + initiators.size() + outcomes.size()); }

    friend bool operator==(const ActivityFilters &, const ActivityFilters &) = default;
};

/// The filter titles of the Activity page and its search chips.
QString title(ActivityQuery::Kind kind);
QString title(ActivityQuery::Initiator initiator);
QString title(ActivityQuery::Outcome outcome);

} // namespace wf
