#include "views/ColumnRows.h"

#include "browser/ReleaseOnPool.h"

namespace wf {

std::shared_ptr<const ColumnRows> ColumnRows::of(const QList<FileItem> &items, std::optional<size_t> hash)
{
    auto rows = std::make_shared<ColumnRows>();
    rows->m_items = items;
    rows->m_rows.reserve(items.size());
    for (qsizetype row = 0; row < items.size(); ++row)
        rows->m_rows.emplace(items[row].url, int(row)); // the first row of a URL stays
    rows->m_hash = hash ? *hash : hashOf(items);
    return rows;
}

size_t ColumnRows::hashOf(const QList<FileItem> &items)
{
    size_t hash = ::qHash(qint64(items.size()));
    for (const FileItem &item : items) {
        hash = qHashMulti(hash, item.url, item.displayName(), item.isDirectory, item.isLocked.value_or(false),
                          item.isLocked.has_value(), item.isCloudEvicted.value_or(false), item.isCloudEvicted.has_value(),
                          item.cloudSync ? int(*item.cloudSync) : -1);
    }
    return hash;
}

void ColumnRows::replace(std::shared_ptr<const ColumnRows> &field, std::shared_ptr<const ColumnRows> rows)
{
    std::shared_ptr<const ColumnRows> old = std::exchange(field, std::move(rows));
    if (!old)
        return;
    const qsizetype parts = old->size();
    releaseOnPool(std::shared_ptr<void>(std::const_pointer_cast<ColumnRows>(std::move(old))), parts);
}

std::optional<int> ColumnRows::rowOf(const QUrl &url) const
{
    const auto found = m_rows.constFind(url);
    if (found == m_rows.cend())
        return std::nullopt;
    return *found;
}

} // namespace wf
