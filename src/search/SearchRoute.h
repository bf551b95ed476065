#pragma once

#include "model/RawValue.h"

namespace wf {

/// Which source answers a search: the app's file-name index, the index and then the desktop
/// search, the desktop search alone, or a walk of a server or device location.
enum class SearchRoute { index, indexThenSpotlight, spotlight, serverWalk };

template<>
inline constexpr auto rawValueTable<SearchRoute> = std::to_array<RawValueEntry<SearchRoute>>({
    {SearchRoute::index, "index"},
    {SearchRoute::indexThenSpotlight, "indexThenSpotlight"},
    {SearchRoute::spotlight, "spotlight"},
    {SearchRoute::serverWalk, "serverWalk"},
});

} // namespace wf
