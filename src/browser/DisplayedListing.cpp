/*
 * Copies the shown rows out, and compares listings by rows rather than by storage.
 */
#include "browser/DisplayedListing.h"

#include <algorithm>

namespace wf {

QList<FileItem> DisplayedListing::toList() const
{
    if (!m_picked)
        return m_items;
    QList<FileItem> rows;
    rows.reserve(m_positions.size());
    for (const qint32 position : m_positions)
        rows.append(m_items.at(position));
    return rows;
}

bool operator==(const DisplayedListing &a, const DisplayedListing &b)
{
    if (a.isSharedWith(b))
        return true;
    // The sizes are compared first because std::equal is given no end for b and would read past
    // it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const DisplayedListing &a, const QList<FileItem> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.cbegin());
}

} // namespace wf
