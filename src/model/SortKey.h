#pragma once

#include "model/RawValue.h"
#include "platform/Collation.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <compare>
#include <functional>
#include <optional>
#include <vector>

namespace wf {

struct FileItem;

/// What a pane orders a listing by. Stored by raw value (settings, per-folder views,
/// workspaces). The last four keys apply to mail attachments and read the item's `mail`.
enum class SortKey { name, size, modified, dateAdded, lastOpened, kind, location, tags, sender, subject, account, mailbox };

template<>
inline constexpr auto rawValueTable<SortKey> = std::to_array<RawValueEntry<SortKey>>({
    {SortKey::name, "name"},
    {SortKey::size, "size"},
    {SortKey::modified, "modified"},
    {SortKey::dateAdded, "dateAdded"},
    {SortKey::lastOpened, "lastOpened"},
    {SortKey::kind, "kind"},
    {SortKey::location, "location"},
    {SortKey::tags, "tags"},
    {SortKey::sender, "sender"},
    {SortKey::subject, "subject"},
    {SortKey::account, "account"},
    {SortKey::mailbox, "mailbox"},
});

/// The localized title ("Name", "Date Added", "From", …), looked up on every call.
QString title(SortKey key);
/// The title for a listing at `location`: "Date" for `dateAdded` on the Mail Attachments
/// page (when the mail arrived), otherwise title(key).
QString title(SortKey key, const QUrl &location);

namespace SortKeys {
/// sender, subject, account, mailbox.
const QSet<SortKey> &mailCases();
/// The keys offered for ordinary folders, in case order: name, size, modified, dateAdded,
/// lastOpened, kind.
const QList<SortKey> &folderCases();
} // namespace SortKeys

/// An item's size in bytes as the caller sees it (a pane includes computed folder sizes).
using SizeOf = std::function<std::optional<qint64>(const FileItem &)>;

/// a against b by one key, for ascending order: `less` when a comes first. Reversing for
/// descending order and tie-breaks are the caller's. Empty values: no size counts as 0, no
/// date as the distant past, no type or no mail record as the empty string. Names, folders,
/// and mail texts compare by localizedStandardCompare(); `kind` compares MIME names as
/// plain strings; `tags` by TagsService::compareTagLists(). Folders are not kept apart here.
std::weak_ordering compare(SortKey key, const FileItem &a, const FileItem &b, const SizeOf &sizeOf);

/// One key's values for a list of items, each computed once (a collation key per text,
/// one call of the size function per item), for sorting the list by that key.
/// compare(i, j) gives exactly compare(key, items[i], items[j], sizeOf). Keeps a reference
/// to `items`, which must outlive it and not change. Any thread; long lists are keyed on
/// several threads of the user-initiated pool, so `sizeOf` must be callable from any thread.
class SortKeyValues
{
public:
    SortKeyValues(SortKey key, const QList<FileItem> &items, const SizeOf &sizeOf);

    std::weak_ordering compare(qsizetype i, qsizetype j) const;

private:
    SortKey m_key;
    const QList<FileItem> &m_items;
    // Keyed in parts, one per thread; part n holds the keys of items n·m_partSize onwards.
    std::vector<platform::CollationKeys> m_texts;
    qsizetype m_partSize = 1;
    std::vector<qint64> m_numbers;
};

/// The indexes 0 … count-1 sorted by `less` (a strict weak order on indexes); indexes that
/// compare the same keep their order. Lists of several thousand are sorted in parts on
/// several threads of the user-initiated pool and merged, so `less` must be callable from any
/// thread and, for two indexes, look only at what belongs to those two.
std::vector<qsizetype> stableSortedIndexes(qsizetype count, const std::function<bool(qsizetype, qsizetype)> &less);

/// Reorders the items so that element n is the item that was at order[n]. `order` must be a
/// permutation of 0 … items.size()-1. Each record is moved, never copied.
void permute(QList<FileItem> &items, std::vector<qsizetype> order);

/// The order of the items ascending by one key, as indexes into `items`: element n is the
/// index of the item that comes n-th. Items that compare the same keep their order. Any
/// thread; long lists are keyed and sorted on several threads of the user-initiated pool.
std::vector<qsizetype> sortedOrder(const QList<FileItem> &items, SortKey key, const SizeOf &sizeOf);

/// Sorts the items in place by sortedOrder().
void sortByKey(QList<FileItem> &items, SortKey key, const SizeOf &sizeOf);

} // namespace wf
