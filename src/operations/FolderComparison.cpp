#include "operations/FolderComparison.h"

#include "browser/DisplayedListing.h"

#include <vector>

namespace wf {

namespace {

/// The name lower-cased as QString::toLower() does it. Most names are ASCII: those are lowered
/// without the Unicode tables, and one already in lower case is shared, not copied.
QString lowered(const QString &name)
{
    const char16_t *chars = reinterpret_cast<const char16_t *>(name.constData());
    const qsizetype size = name.size();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c >= 0x80)
            return name.toLower();
        if (firstUpper < 0 && c >= u'A' && c <= u'Z')
            firstUpper = i;
    }
    if (firstUpper < 0)
        return name;
    QString lower(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(lower.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
    return lower;
}

template<typename Listing>
QHash<QString, const FileItem *> index(const Listing &items)
{
    QHash<QString, const FileItem *> byName;
    byName.reserve(items.size());
    for (const FileItem &item : items)
        byName.insert(lowered(item.name), &item);
    return byName;
}

ComparisonStatus statusOfBoth(const FileItem &left, const FileItem &right)
{
    if (left.isDirectory)
        return right.isDirectory ? ComparisonStatus::folderBoth : ComparisonStatus::different;
    if (right.isDirectory)
        return ComparisonStatus::different;
    if (!left.size || !right.size)
        return ComparisonStatus::identical;
    return *left.size == *right.size ? ComparisonStatus::identical : ComparisonStatus::different;
}

/// The names of both sides in one open-addressed table: each name is lowered and hashed once,
/// and a name's entry holds the later item of each side. No allocation per name but its key.
class NameTable
{
public:
    struct Entry {
        QString key;
        size_t hash;
        const FileItem *left;
        const FileItem *right;
    };

    explicit NameTable(qsizetype names)
    {
        size_t capacity = 16;
        while (capacity < size_t(names) * 2)
            capacity *= 2;
        m_slots.assign(capacity, -1);
        m_mask = capacity - 1;
        m_entries.reserve(size_t(names));
    }

    void add(const FileItem &item, bool left)
    {
        QString key = lowered(item.name);
        const size_t hash = qHash(key);
        size_t slot = hash & m_mask;
        for (qint32 at = m_slots[slot]; at >= 0; at = m_slots[slot]) {
            Entry &entry = m_entries[size_t(at)];
            if (entry.hash == hash && entry.key == key) {
                (left ? entry.left : entry.right) = &item;
                return;
            }
            slot = (slot + 1) & m_mask;
        }
        m_slots[slot] = qint32(m_entries.size());
        m_entries.push_back({std::move(key), hash, left ? &item : nullptr, left ? nullptr : &item});
    }

    const std::vector<Entry> &entries() const { return m_entries; }

private:
    std::vector<qint32> m_slots;
    size_t m_mask = 0;
    std::vector<Entry> m_entries;
};

template<typename Listing>
FolderComparison::Result compareListings(const Listing &left, const Listing &right)
{
    NameTable names(left.size() + right.size());
    for (const FileItem &item : left)
        names.add(item, true);
    for (const FileItem &item : right)
        names.add(item, false);
    FolderComparison::Result result;
    result.byName.reserve(qsizetype(names.entries().size()));
    for (const NameTable::Entry &entry : names.entries()) {
        const ComparisonStatus status = !entry.right ? ComparisonStatus::onlyLeft
            : !entry.left                            ? ComparisonStatus::onlyRight
                                                     : statusOfBoth(*entry.left, *entry.right);
        result.byName.insert(entry.key, status);
    }
    return result;
}

} // namespace

ComparisonStatus FolderComparison::Result::status(const FileItem &item) const
{
    return byName.value(lowered(item.name), ComparisonStatus::identical);
}

FolderComparison::Result FolderComparison::compare(const QList<FileItem> &left, const QList<FileItem> &right)
{
    return compareListings(left, right);
}

FolderComparison::Result FolderComparison::compare(const DisplayedListing &left, const DisplayedListing &right)
{
    return compareListings(left, right);
}

QHash<QString, const FileItem *> FolderComparison::indexByName(const QList<FileItem> &items)
{
    return index(items);
}

FolderComparison::Tally FolderComparison::tally(const Result &result, const DisplayedListing &left,
                                                const DisplayedListing &right)
{
    Tally tally;
    for (const ComparisonStatus status : result.byName) {
        if (status == ComparisonStatus::identical || status == ComparisonStatus::folderBoth)
            ++tally.identical;
        else if (status == ComparisonStatus::different)
            ++tally.modified;
    }
    const auto alone = [&result](const DisplayedListing &items, ComparisonStatus wanted, QList<QUrl> &urls) {
        for (const FileItem &item : items) {
            if (result.byName.value(lowered(item.name)) == wanted)
                urls.append(item.url);
        }
    };
    alone(left, ComparisonStatus::onlyLeft, tally.onlyLeft);
    alone(right, ComparisonStatus::onlyRight, tally.onlyRight);
    return tally;
}

} // namespace wf
