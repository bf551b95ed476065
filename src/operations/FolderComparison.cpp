#include "operations/FolderComparison.h"

#include "browser/DisplayedListing.h"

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

/// The items of both sides under one name: the later item of each side.
struct Pair {
    const FileItem *left = nullptr;
    const FileItem *right = nullptr;
};

template<typename Listing>
FolderComparison::Result compareListings(const Listing &left, const Listing &right)
{
    // One table for both sides: each name is hashed once per item, and the result's keys are
    // the table's own (shared, not copied).
    QHash<QString, Pair> names;
    names.reserve(left.size() + right.size());
    for (const FileItem &item : left)
        names[lowered(item.name)].left = &item;
    for (const FileItem &item : right)
        names[lowered(item.name)].right = &item;
    FolderComparison::Result result;
    result.byName.reserve(names.size());
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const Pair &pair = *it;
        const ComparisonStatus status = !pair.right ? ComparisonStatus::onlyLeft
            : !pair.left                            ? ComparisonStatus::onlyRight
                                                    : statusOfBoth(*pair.left, *pair.right);
        result.byName.insert(it.key(), status);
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
