#pragma once

#include "activity/ActivityStore.h"

#include <QtCore/QSet>

namespace wf {

/// The filters of the Activity page, kept per pane: which kinds of action, by whom and with
/// which outcome to show. Three empty sets filter nothing. Data only.
// TODO(stand-in): the filter tokens and toggle() come with the Activity page.
struct ActivityFilters {
    QSet<ActivityStore::Query::Kind> kinds;
    QSet<ActivityStore::Query::Initiator> initiators;
    QSet<ActivityStore::Query::Outcome> outcomes;

    friend bool operator==(const ActivityFilters &, const ActivityFilters &) = default;
};

} // namespace wf
