#pragma once

#include "model/FileItem.h"
#include "search/SearchRoute.h"

#include <QtCore/QList>

namespace wf {

/// One delivery of a search run (SearchRun::Update): the whole result list so far, never a
/// difference, and the run's state with it.
struct SearchRunUpdate {
    QList<FileItem> items;
    int total = 0;           ///< every match; may exceed the items delivered
    bool isFinished = false; ///< nothing more comes without a request for more
    bool hasMore = false;    ///< loadMore() can fetch another page
    bool isRanked = false;   ///< the items are in relevance order
    bool isPartial = false;  ///< a walk stopped at a limit: the scope is not fully covered
    SearchRoute route = SearchRoute::index;

    friend bool operator==(const SearchRunUpdate &, const SearchRunUpdate &) = default;
};

} // namespace wf
