#pragma once

#include "model/RawValue.h"

namespace wf {

/// The activity history database.
// TODO(stand-in): the database and its queries; only the filter values of a query exist, for
// the Activity page's filters that a pane keeps.
class ActivityStore
{
public:
    struct Query {
        /// Families of activity kinds.
        enum class Kind { copied, moved, renamed, trashed, extracted, other };
        /// Who acted.
        enum class Initiator { you, rules, agents };
        /// How an action ended.
        enum class Outcome { completed, failed, partial, cancelled, undone };
    };
};

template<>
inline constexpr auto rawValueTable<ActivityStore::Query::Kind> = std::to_array<RawValueEntry<ActivityStore::Query::Kind>>({
    {ActivityStore::Query::Kind::copied, "copied"},
    {ActivityStore::Query::Kind::moved, "moved"},
    {ActivityStore::Query::Kind::renamed, "renamed"},
    {ActivityStore::Query::Kind::trashed, "trashed"},
    {ActivityStore::Query::Kind::extracted, "extracted"},
    {ActivityStore::Query::Kind::other, "other"},
});

template<>
inline constexpr auto rawValueTable<ActivityStore::Query::Initiator> = std::to_array<RawValueEntry<ActivityStore::Query::Initiator>>({
    {ActivityStore::Query::Initiator::you, "you"},
    {ActivityStore::Query::Initiator::rules, "rules"},
    {ActivityStore::Query::Initiator::agents, "agents"},
});

template<>
inline constexpr auto rawValueTable<ActivityStore::Query::Outcome> = std::to_array<RawValueEntry<ActivityStore::Query::Outcome>>({
    {ActivityStore::Query::Outcome::completed, "completed"},
    {ActivityStore::Query::Outcome::failed, "failed"},
    {ActivityStore::Query::Outcome::partial, "partial"},
    {ActivityStore::Query::Outcome::cancelled, "cancelled"},
    {ActivityStore::Query::Outcome::undone, "undone"},
});

} // namespace wf
