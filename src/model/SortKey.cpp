/*
 * Sorts file items by one key, working on indexes so that the large records move only at the very
 * end. sortByKey() asks sortedOrder() for the order, which computes every value once in
 * SortKeyValues, sorts indexes by those values and leaves the moving to permute(). The free
 * compare() answers for a single pair straight from the items; it shares classOf(), textValue()
 * and numberValue() with SortKeyValues, which keeps the two in agreement. Long lists are split
 * over the user-initiated pool, and the calling thread waits for each stage.
 */
#include "SortKey.h"

#include "model/FileItem.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/Collation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "model/TagsService.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QCoreApplication>

#include <algorithm>
#include <limits>
#include <numeric>

namespace wf {

using platform::localizedStandardCompare;
using platform::toOrdering;

namespace {

// Gives the free functions below a tr() with the translation context "SortKey". Translations are
// looked up under that string, so changing it would lose them.
struct SortKeyText {
    Q_DECLARE_TR_FUNCTIONS(SortKey)
};

// How a key's values are compared. Dates count as numbers, in milliseconds since the epoch.
enum class ValueClass { text, number, typeName, tags };

// The switch has no default, so that a compiler that checks enum switches can point out a key
// added without a class.
ValueClass classOf(SortKey key)
{
    switch (key) {
    case SortKey::name:
    case SortKey::location:
    case SortKey::sender:
    case SortKey::subject:
    case SortKey::account:
    case SortKey::mailbox:
        return ValueClass::text;
    case SortKey::size:
    case SortKey::modified:
    case SortKey::dateAdded:
    case SortKey::lastOpened:
        return ValueClass::number;
    case SortKey::kind:
        return ValueClass::typeName;
    case SortKey::tags:
        return ValueClass::tags;
    }
    Q_UNREACHABLE();
    return ValueClass::text;
}

// Only for keys that classOf() calls text: any other reaches Q_UNREACHABLE, which is undefined
// behaviour in a release build. A new text key needs a case here as well.
QString textValue(SortKey key, const FileItem &item)
{
    switch (key) {
    case SortKey::name: return item.name;
    case SortKey::location: return platform::deletingLastPathComponent(item.url.path());
    case SortKey::sender: return item.mail ? item.mail->senderName : QString();
    case SortKey::subject: return item.mail ? item.mail->subject : QString();
    case SortKey::account: return item.mail ? item.mail->accountName : QString();
    case SortKey::mailbox: return item.mail ? item.mail->mailbox : QString();
    default: break;
    }
    Q_UNREACHABLE();
    return {};
}

// An empty date is the distant past: before every real date.
qint64 dateValue(const std::optional<QDateTime> &date)
{
    return date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

qint64 numberValue(SortKey key, const FileItem &item, const SizeOf &sizeOf)
{
    switch (key) {
    // An unknown size ties with a real size of 0, and the stable sort then keeps such items in
    // their earlier order.
    case SortKey::size: return sizeOf(item).value_or(0);
    case SortKey::modified: return dateValue(item.modifiedDate);
    case SortKey::dateAdded: return dateValue(item.dateAdded);
    case SortKey::lastOpened: return dateValue(item.lastOpenedDate);
    default: break;
    }
    Q_UNREACHABLE();
    return 0;
}

std::weak_ordering compareTypeNames(const FileItem &a, const FileItem &b)
{
    // The MIME names themselves, not localized and not by a description.
    return toOrdering(QString::compare(a.utType.value_or(QString()), b.utType.value_or(QString()), Qt::CaseSensitive));
}

// Lists at least this long are keyed and sorted on several threads of the user-initiated pool
// (the calling thread takes part, so this is safe from a pool thread too); for shorter ones
// the threads cost more than they save.
constexpr qsizetype kParallelFrom = 8192;

// Half-open: end is one past the last index, so begin == end is an empty range.
struct Range {
    qsizetype begin;
    qsizetype end;
};

QList<Range> splitInto(qsizetype count, int parts)
{
    QList<Range> ranges;
    // Multiplying before dividing makes each range start where the previous one ended and the last
    // end at count. For 10 items in 4 parts the bounds are 0, 2, 5, 7, 10.
    for (int i = 0; i < parts; ++i)
        ranges.append({count * i / parts, count * (i + 1) / parts});
    return ranges;
}

int parallelParts(qsizetype count)
{
    // 8191 items give 1 part; 8192 give one per pool thread, and at least 1.
    return count < kParallelFrom ? 1 : std::max(1, platform::ThreadPools::userInitiated()->maxThreadCount());
}

/// A stable sort of `order`: each part sorted on its own thread, then merged pairwise.
template<typename Less>
void stableSort(std::vector<qsizetype> &order, Less less)
{
    const int parts = parallelParts(qsizetype(order.size()));
    if (parts < 2) {
        std::stable_sort(order.begin(), order.end(), less);
        return;
    }
    QThreadPool *pool = platform::ThreadPools::userInitiated();
    QList<Range> ranges = splitInto(qsizetype(order.size()), parts);
    // The ranges do not overlap, so the threads write to separate elements and need no lock. The
    // call returns only when all parts are sorted, which keeps the captured references valid.
    QtConcurrent::blockingMap(pool, ranges, [&](const Range &r) {
        std::stable_sort(order.begin() + r.begin, order.begin() + r.end, less);
    });
    std::vector<qsizetype> merged(order.size());
    // Each round halves the number of ranges, rounding up: 5 become 3, then 2, then 1.
    while (ranges.size() > 1) {
        // Neighbours are merged left before right, which keeps equal items in their order; an
        // odd last range is merged with nothing, which copies it.
        QList<std::pair<Range, Range>> pairs;
        QList<Range> next;
        for (qsizetype i = 0; i < ranges.size(); i += 2) {
            const Range left = ranges[i];
            const Range right = i + 1 < ranges.size() ? ranges[i + 1] : Range{left.end, left.end};
            pairs.append({left, right});
            next.append({left.begin, right.end});
        }
        QtConcurrent::blockingMap(pool, pairs, [&](const std::pair<Range, Range> &p) {
            // On a tie std::merge takes from the first range, hence left before right. The two
            // ranges are neighbours, so the output fills exactly the places they cover, starting
            // at the left one's begin.
            std::merge(order.begin() + p.first.begin, order.begin() + p.first.end, order.begin() + p.second.begin,
                       order.begin() + p.second.end, merged.begin() + p.first.begin, less);
        });
        // The swap makes the merged round the input of the next one. It replaces the whole list,
        // which is why an odd last range has to be copied too.
        order.swap(merged);
        ranges = next;
    }
}

} // namespace

QString title(SortKey key)
{
    switch (key) {
    case SortKey::name: return SortKeyText::tr("Name");
    case SortKey::size: return SortKeyText::tr("Size");
    case SortKey::modified: return SortKeyText::tr("Modified");
    case SortKey::dateAdded: return SortKeyText::tr("Date Added");
    case SortKey::lastOpened: return SortKeyText::tr("Date Last Opened");
    case SortKey::kind: return SortKeyText::tr("Kind");
    case SortKey::location: return SortKeyText::tr("Where");
    case SortKey::tags: return SortKeyText::tr("Tags");
    //: Sort menu: by who sent a mail attachment
    case SortKey::sender: return SortKeyText::tr("From");
    //: Sort menu: by the email's subject
    case SortKey::subject: return SortKeyText::tr("Subject");
    //: Sort menu: by Mail account
    case SortKey::account: return SortKeyText::tr("Account");
    //: Sort menu: by Mail mailbox
    case SortKey::mailbox: return SortKeyText::tr("Mailbox");
    }
    Q_UNREACHABLE();
    return {};
}

QString title(SortKey key, const QUrl &location)
{
    if (key == SortKey::dateAdded && location.isLocalFile()
        && platform::localPathOrEmpty(location) == QLatin1StringView(MailAttachmentsService::kPagePath)) {
        //: Sort menu on Mail Attachments: when the email arrived
        return SortKeyText::tr("Date");
    }
    return title(key);
}

const QSet<SortKey> &SortKeys::mailCases()
{
    static const QSet<SortKey> cases{SortKey::sender, SortKey::subject, SortKey::account, SortKey::mailbox};
    return cases;
}

const QList<SortKey> &SortKeys::folderCases()
{
    // Built once, by exclusion: a key newly added to the enum is offered for folders unless it is
    // ruled out here.
    static const QList<SortKey> cases = [] {
        QList<SortKey> keys;
        for (const SortKey key : allCases<SortKey>()) {
            if (key != SortKey::location && key != SortKey::tags && !mailCases().contains(key))
                keys.append(key);
        }
        return keys;
    }();
    return cases;
}

// Works out both values anew on every call, including a call of sizeOf for each side when sorting
// by size. For a whole list, SortKeyValues avoids that.
std::weak_ordering compare(SortKey key, const FileItem &a, const FileItem &b, const SizeOf &sizeOf)
{
    switch (classOf(key)) {
    case ValueClass::text: return localizedStandardCompare(textValue(key, a), textValue(key, b));
    case ValueClass::number: return numberValue(key, a, sizeOf) <=> numberValue(key, b, sizeOf);
    case ValueClass::typeName: return compareTypeNames(a, b);
    case ValueClass::tags: return TagsService::compareTagLists(a.tagNames, b.tagNames);
    }
    Q_UNREACHABLE();
    return std::weak_ordering::equivalent;
}

SortKeyValues::SortKeyValues(SortKey key, const QList<FileItem> &items, const SizeOf &sizeOf)
    : m_key(key)
    , m_items(items)
{
    switch (classOf(key)) {
    case ValueClass::text: {
        // Collation keys are the expensive part; each thread keys its share with its own
        // collator, into a list of its own.
        const int parts = std::max(1, parallelParts(items.size()));
        // Rounded up, so the parts cover all items: 10001 items in 8 parts give 1251 each and 1244
        // in the last. The minimum of 1 keeps compare() from dividing by zero for an empty list.
        m_partSize = std::max<qsizetype>(1, (items.size() + parts - 1) / parts);
        // Sized before any thread starts and not resized afterwards, because keyPart() relies on
        // the elements' addresses.
        m_texts.resize(std::size_t((items.size() + m_partSize - 1) / m_partSize));
        const auto keyPart = [&](platform::CollationKeys &keys) {
            // The element's position in m_texts tells which share of the items it holds, so the
            // threads need no counter between them.
            const qsizetype begin = qsizetype(&keys - m_texts.data()) * m_partSize;
            const qsizetype end = std::min(items.size(), begin + m_partSize);
            qsizetype characters = 0;
            // Counts the names whatever the text key is, so for the other keys the total is only
            // an estimate for reserve().
            for (qsizetype i = begin; i < end; ++i)
                characters += items[i].name.size();
            keys.reserve(end - begin, characters);
            for (qsizetype i = begin; i < end; ++i)
                keys.append(textValue(key, items[i]));
        };
        // An empty list has no part and a short one has a single part; both are handled on the
        // calling thread.
        if (m_texts.size() < 2) {
            for (platform::CollationKeys &keys : m_texts)
                keyPart(keys);
        } else {
            QtConcurrent::blockingMap(platform::ThreadPools::userInitiated(), m_texts, keyPart);
        }
        break;
    }
    case ValueClass::number:
        m_numbers.reserve(items.size());
        for (const FileItem &item : items)
            m_numbers.push_back(numberValue(key, item, sizeOf));
        break;
    case ValueClass::typeName:
    case ValueClass::tags:
        break; // compared straight from the items
    }
}

std::weak_ordering SortKeyValues::compare(qsizetype i, qsizetype j) const
{
    switch (classOf(m_key)) {
    case ValueClass::text:
        // Finds the part, then the place in it: with parts of 1251, item 3000 is entry 498 of part
        // 2. The two items may lie in different parts.
        return m_texts[std::size_t(i / m_partSize)].compare(i % m_partSize, m_texts[std::size_t(j / m_partSize)], j % m_partSize);
    case ValueClass::number: return m_numbers[i] <=> m_numbers[j];
    case ValueClass::typeName: return compareTypeNames(m_items[i], m_items[j]);
    case ValueClass::tags: return TagsService::compareTagLists(m_items[i].tagNames, m_items[j].tagNames);
    }
    Q_UNREACHABLE();
    return std::weak_ordering::equivalent;
}

std::vector<qsizetype> stableSortedIndexes(qsizetype count, const std::function<bool(qsizetype, qsizetype)> &less)
{
    // Starts as 0, 1, 2 and so on, the original order, which the stable sort keeps among equal
    // items.
    std::vector<qsizetype> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    stableSort(order, less);
    return order;
}

std::vector<qsizetype> sortedOrder(const QList<FileItem> &items, SortKey key, const SizeOf &sizeOf)
{
    const SortKeyValues values(key, items, sizeOf);
    // Strictly less, as sorting requires: equal items must give false both ways round.
    return stableSortedIndexes(items.size(), [&](qsizetype i, qsizetype j) { return values.compare(i, j) < 0; });
}

// The order is taken by value because it is overwritten as the record of what is already in place.
// It must be a true permutation: with a repeated index, as in {1, 1}, the walk would never return
// to its start.
void permute(QList<FileItem> &items, std::vector<qsizetype> order)
{
    // Records are large: move each one once along the cycles of the permutation instead of
    // building a second list. order[i] is the index of the item that belongs at i.
    for (qsizetype start = 0; start < qsizetype(order.size()); ++start) {
        if (order[start] == start)
            continue;
        // Lifting out the first record frees a place for the next. With items A, B, C and order
        // {2, 0, 1}, A is held, C moves to 0, B to 2, and A goes into 1, giving C, A, B.
        FileItem held = std::move(items[start]);
        qsizetype at = start;
        while (order[at] != start) {
            const qsizetype from = order[at];
            items[at] = std::move(items[from]);
            // Marks the place as done, so the outer loop skips it instead of moving the cycle a
            // second time.
            order[at] = at;
            at = from;
        }
        items[at] = std::move(held);
        order[at] = at;
    }
}

void sortByKey(QList<FileItem> &items, SortKey key, const SizeOf &sizeOf)
{
    // The order is complete before the first record moves. It has to be, because SortKeyValues
    // refers to the items while sorting.
    permute(items, sortedOrder(items, key, sizeOf));
}

} // namespace wf
