#pragma once

#include "model/FileItem.h"

#include <QtCore/QList>

#include <optional>

namespace wf {

/// One row of the list view while folders are unfolded in place. Data only: `item` points
/// into a listing that the OutlineRows holding the row keeps alive.
struct OutlineRow {
    const FileItem *item = nullptr;
    int depth = 0; ///< 0 for an entry of the listed folder, one more per unfolded level
    /// None for a row that cannot unfold (a file, or any row while unfolding is not allowed);
    /// false for a folded folder, true for an unfolded one.
    std::optional<bool> isExpanded;

    /// Rows are equal when they show equal records at the same depth, wherever those live.
    friend bool operator==(const OutlineRow &a, const OutlineRow &b)
    {
        return a.depth == b.depth && a.isExpanded == b.isExpanded && (a.item == b.item || (a.item && b.item && *a.item == *b.item));
    }
};

/// An outline's rows with the listings their items live in. A row refers to its record
/// instead of copying it: a hundred thousand rows are sixteen bytes each, and the listings
/// they point into are shared, never copied. A listing is kept as a shared copy, so that
/// nobody can change the records under the rows (a change of the owner's list detaches it).
class OutlineRows
{
public:
    qsizetype size() const { return m_rows.size(); }
    qsizetype count() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const OutlineRow &at(qsizetype i) const { return m_rows.at(i); }
    const OutlineRow &operator[](qsizetype i) const { return m_rows.at(i); }
    QList<OutlineRow>::const_iterator begin() const { return m_rows.cbegin(); }
    QList<OutlineRow>::const_iterator end() const { return m_rows.cend(); }
    /// Whether the rows' storage is this object's alone (no other copy shares it).
    bool isDetached() const { return m_rows.isDetached(); }

    void reserve(qsizetype rows) { m_rows.reserve(rows); }
    /// Keeps `listing` alive for as long as these rows; rows may then point into it.
    void keep(const QList<FileItem> &listing)
    {
        if (m_listings.isEmpty() || !m_listings.constLast().isSharedWith(listing))
            m_listings.append(listing);
    }
    /// A row whose record lies in a listing passed to keep().
    void append(const FileItem &item, int depth, std::optional<bool> isExpanded) { m_rows.append(OutlineRow{&item, depth, isExpanded}); }

    friend bool operator==(const OutlineRows &a, const OutlineRows &b) { return a.m_rows == b.m_rows; }

private:
    QList<OutlineRow> m_rows;
    QList<QList<FileItem>> m_listings;
};

} // namespace wf
