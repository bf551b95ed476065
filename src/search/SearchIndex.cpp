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
    co_return m_snapshot;
}

void SearchIndex::start()
{
    platform::StandInCalls::record(QStringLiteral("SearchIndex::start()"));
}

} // namespace wf
