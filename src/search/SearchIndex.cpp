#include "search/SearchIndex.h"
#include "platform/StandInCalls.h"

namespace wf {

SearchIndex &SearchIndex::shared()
{
    static SearchIndex index;
    return index;
}

QCoro::Task<SearchIndex::Snapshot> SearchIndex::snapshot()
{
    ++m_requests;
    // co_return of a member would move it out: the promise takes an lvalue by forwarding
    // reference and moves from it, leaving the index empty for every later search.
    Snapshot current = m_snapshot;
    co_return current;
}

void SearchIndex::start()
{
    platform::StandInCalls::record(QStringLiteral("SearchIndex::start()"));
}

} // namespace wf
