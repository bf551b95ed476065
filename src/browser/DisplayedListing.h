#pragma once

#include "model/FileItem.h"

#include <QtCore/QList>

#include <iterator>

namespace wf {

/// What a pane shows of its listing, in the order shown: the listing itself (shared, never
/// copied) and the positions of the shown items in it. A folder of a hundred thousand entries
/// costs four bytes per entry here, not a second array of records. Without positions every
/// item is shown in the listing's own order.
///
/// A value: copies share both lists, and a copy stays valid whatever the pane does next.
class DisplayedListing
{
public:
    DisplayedListing() = default;
    /// Every item of `items`, in their own order.
    explicit DisplayedListing(QList<FileItem> items)
        : m_items(std::move(items))
    {
    }
    /// The items of `items` at `positions`, in that order. Each position must be in range.
    DisplayedListing(QList<FileItem> items, QList<qint32> positions)
        : m_items(std::move(items))
        , m_positions(std::move(positions))
        , m_picked(true)
    {
    }

    qsizetype size() const { return m_picked ? m_positions.size() : m_items.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    const FileItem &at(qsizetype i) const { return m_picked ? m_items.at(m_positions.at(i)) : m_items.at(i); }
    const FileItem &operator[](qsizetype i) const { return at(i); }
    const FileItem &constFirst() const { return at(0); }
    const FileItem &constLast() const { return at(size() - 1); }
    /// The position in items() of the row `i`.
    qsizetype position(qsizetype i) const { return m_picked ? m_positions.at(i) : i; }

    /// The listing the rows point into.
    const QList<FileItem> &items() const { return m_items; }
    /// Whether both share their storage, as a memo and a copy taken of it do.
    bool isSharedWith(const DisplayedListing &other) const
    {
        return m_picked == other.m_picked && m_items.isSharedWith(other.m_items)
            && (!m_picked || m_positions.isSharedWith(other.m_positions));
    }
    /// The rows as records of their own, for callers that keep or change them.
    QList<FileItem> toList() const;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = FileItem;
        using difference_type = qsizetype;
        using pointer = const FileItem *;
        using reference = const FileItem &;

        const_iterator() = default;
        const_iterator(const DisplayedListing *listing, qsizetype i)
            : m_listing(listing)
            , m_i(i)
        {
        }
        reference operator*() const { return m_listing->at(m_i); }
        pointer operator->() const { return &m_listing->at(m_i); }
        reference operator[](difference_type n) const { return m_listing->at(m_i + n); }
        const_iterator &operator++() { return ++m_i, *this; }
        const_iterator operator++(int) { return {m_listing, m_i++}; }
        const_iterator &operator--() { return --m_i, *this; }
        const_iterator operator--(int) { return {m_listing, m_i--}; }
        const_iterator &operator+=(difference_type n) { return m_i += n, *this; }
        const_iterator &operator-=(difference_type n) { return m_i -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) { return a.m_i - b.m_i; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_i == b.m_i; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_i <=> b.m_i; }

    private:
        const DisplayedListing *m_listing = nullptr;
        qsizetype m_i = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    /// Row by row, as the lists of records they stand for.
    friend bool operator==(const DisplayedListing &a, const DisplayedListing &b);
    friend bool operator==(const DisplayedListing &a, const QList<FileItem> &b);

private:
    QList<FileItem> m_items;
    QList<qint32> m_positions;
    bool m_picked = false;
};

} // namespace wf
