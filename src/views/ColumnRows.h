#pragma once

#include "model/FileItem.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QUrl>

#include <memory>
#include <optional>

namespace wf {

/// A column's shown list as its table looks rows up: the first row of each URL, and the hash
/// of what the rows' cells draw. Made once for a list (on the pool for a big one, where building
/// the URLs of every row takes longer than a frame) and shared after. It holds the list it was
/// made from and describes only that list. Never changed once made; any thread.
class ColumnRows
{
public:
    /// The rows of `items`; `hash` when the items were hashed already.
    static std::shared_ptr<const ColumnRows> of(const QList<FileItem> &items, std::optional<size_t> hash = std::nullopt);
    /// The hash of every item's URL and of the fields its cell draws.
    static size_t hashOf(const QList<FileItem> &items);
    /// Stores `rows` in `field`; the rows it held, if this was their last share, are freed on
    /// the pool when they are many. GUI thread.
    static void replace(std::shared_ptr<const ColumnRows> &field, std::shared_ptr<const ColumnRows> rows);

    /// True for the very list these rows were made from, not merely an equal one.
    bool describes(const QList<FileItem> &items) const
    {
        return items.constData() == m_items.constData() && items.size() == m_items.size();
    }
    /// The first row showing `url`.
    std::optional<int> rowOf(const QUrl &url) const;
    size_t itemsHash() const { return m_hash; }
    qsizetype size() const { return m_items.size(); }

private:
    QList<FileItem> m_items;
    QHash<QUrl, int> m_rows;
    size_t m_hash = 0;
};

} // namespace wf
