#include "search/SearchIndex.h"

namespace wf {

SearchIndex &SearchIndex::shared()
{
    static SearchIndex index;
    return index;
}

QCoro::Task<SearchIndex::Snapshot> SearchIndex::snapshot()
{
    ++m_requests;
    co_return m_snapshot;
}

} // namespace wf
