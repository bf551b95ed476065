#include "window/PinnedTabsStore.h"

namespace wf {

PinnedTabsStore &PinnedTabsStore::shared()
{
    static PinnedTabsStore *store = new PinnedTabsStore; // lives as long as the process
    return *store;
}

void PinnedTabsStore::setEntries(const QList<Entry> &entries)
{
    if (entries == m_entries)
        return;
    m_entries = entries;
    Q_EMIT entriesChanged();
}

} // namespace wf
