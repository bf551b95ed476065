#include "platform/PlaceLookup.h"

#include "platform/PlaceTable.h"
#include "platform/ThreadPools.h"

namespace wf::platform {

QFuture<std::optional<QString>> PlaceLookup::name(double latitude, double longitude)
{
    // The first question unpacks the table, which takes longer than a frame.
    return ThreadPools::run(ThreadPools::utility(), [latitude, longitude]() -> std::optional<QString> {
        const PlaceTable *table = PlaceTable::shipped();
        return table ? table->name(latitude, longitude) : std::nullopt;
    });
}

} // namespace wf::platform
