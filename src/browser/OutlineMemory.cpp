/*
 * Remembers outlines in a hash, with a list of the same keys in order of saving to decide which to
 * drop; both have to change together.
 */
#include "browser/OutlineMemory.h"

namespace wf {

OutlineMemory &OutlineMemory::shared()
{
    static OutlineMemory memory;
    return memory;
}

OutlineMemory::Outline OutlineMemory::outline(const QString &key) const
{
    return m_outlines.value(key);
}

void OutlineMemory::remember(const QSet<QUrl> &unfolded, const QHash<QUrl, QSet<QUrl>> &foldedAway, const QString &key)
{
    // Taking the key out first moves a resaved folder to the end and prevents a duplicate, whose
    // older copy would later evict the fresh outline.
    m_order.removeAll(key);
    if (unfolded.isEmpty() && foldedAway.isEmpty()) {
        m_outlines.remove(key);
        return;
    }
    m_outlines.insert(key, Outline{unfolded, foldedAway});
    m_order.append(key);
    while (m_order.size() > kLimit)
        m_outlines.remove(m_order.takeFirst());
}

void OutlineMemory::clear()
{
    m_outlines.clear();
    m_order.clear();
}

} // namespace wf
