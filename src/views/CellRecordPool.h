#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <functional>

namespace wf {

/// The cell records of a file view's visible rows, keyed by the item's URL. Once `limit`
/// records exist, a new URL takes over the record used longest ago, unless that record is
/// being renamed (its draft must survive). The records belong to whoever made them. GUI thread.
template<typename Record>
class CellRecordPool
{
public:
    explicit CellRecordPool(qsizetype limit) : m_limit(limit) { }

    qsizetype limit() const { return m_limit; }
    /// Changes the limit. Records beyond it leave the pool, the one used longest ago first,
    /// never one being renamed; they are returned for their owner to free or reuse.
    QList<Record *> setLimit(qsizetype limit)
    {
        m_limit = limit;
        QList<Record *> released;
        for (qsizetype at = 0; at < m_recent.size() && m_records.size() > m_limit;) {
            Record *candidate = m_records.value(m_recent[at]);
            if (candidate && candidate->isRenaming()) {
                ++at;
                continue;
            }
            m_records.remove(m_recent[at]);
            m_recent.removeAt(at);
            if (candidate)
                released.append(candidate);
        }
        return released;
    }
    /// Every record, in no order.
    QList<Record *> records() const { return m_records.values(); }

    /// The record of `url`, or null.
    Record *find(const QUrl &url) const { return m_records.value(url); }
    qsizetype size() const { return m_records.size(); }

    /// The record of `url`, now the most recently used: its own, a reused one, or one `make`
    /// returns.
    Record *take(const QUrl &url, const std::function<Record *()> &make)
    {
        if (Record *found = m_records.value(url)) {
            m_recent.removeOne(url);
            m_recent.append(url);
            return found;
        }
        Record *record = nullptr;
        if (m_records.size() >= m_limit) {
            for (qsizetype at = 0; at < m_recent.size(); ++at) {
                Record *candidate = m_records.value(m_recent[at]);
                if (candidate && !candidate->isRenaming()) {
                    record = candidate;
                    m_records.remove(m_recent[at]);
                    m_recent.removeAt(at);
                    break;
                }
            }
        }
        if (!record)
            record = make();
        m_records.insert(url, record);
        m_recent.append(url);
        return record;
    }

private:
    qsizetype m_limit;
    QHash<QUrl, Record *> m_records;
    QList<QUrl> m_recent; ///< least recently used first
};

} // namespace wf
