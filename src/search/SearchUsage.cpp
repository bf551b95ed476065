#include "search/SearchUsage.h"

namespace wf {

namespace {

QList<SearchUsage::Use> &uses()
{
    static QList<SearchUsage::Use> list;
    return list;
}

} // namespace

void SearchUsage::recordUse(const QUrl &url, const QDateTime &date, platform::DefaultsStore &)
{
    uses().append({url, date});
}

QList<SearchUsage::Use> SearchUsage::recordedUses()
{
    return uses();
}

void SearchUsage::clearRecordedUses()
{
    uses().clear();
}

} // namespace wf
