#include "ThumbnailMemo.h"

#include "model/FileItem.h"
#include "model/ListedIdentities.h"
#include "platform/MemoryPressureMonitor.h"

#include <QtCore/QList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace wf {

namespace {

struct Memo {
    QHash<QString, ThumbnailMemo::Entry> entries;
    qint64 tick = 0;
    qint64 total = 0;
    bool watching = false;
};

Memo &memo()
{
    static Memo state;
    return state;
}

void watchMemoryPressure()
{
    Memo &state = memo();
    if (state.watching)
        return;
    state.watching = true;
    QObject::connect(&platform::MemoryPressureMonitor::shared(), &platform::MemoryPressureMonitor::pressure,
                     &platform::MemoryPressureMonitor::shared(), [] { ThumbnailMemo::removeAll(); });
}

/// Sorts by radix, a byte at a time over the bits in use: no comparisons, so a pass over many
/// thousands of entries stays well under a millisecond whatever the build inlines.
void radixSort(std::vector<quint64> &values)
{
    quint64 largest = 0;
    for (const quint64 value : values)
        largest |= value;
    std::vector<quint64> scratch(values.size());
    for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += 8) {
        size_t counts[257] = {};
        for (const quint64 value : values)
            ++counts[((value >> shift) & 0xff) + 1];
        for (int digit = 0; digit < 256; ++digit)
            counts[digit + 1] += counts[digit];
        for (const quint64 value : values)
            scratch[counts[(value >> shift) & 0xff]++] = value;
        values.swap(scratch);
    }
}

/// Positions 0…n−1 ordered by `used` ascending. The ticks are unique, so each is packed with
/// its position into one integer and sorted as a plain number; a tick too large to share its
/// integer falls back to a comparison sort.
std::vector<quint32> leastRecentFirst(const std::vector<qint64> &used)
{
    const size_t count = used.size();
    int bits = 1;
    while ((size_t(1) << bits) < count)
        ++bits;
    const qint64 largest = count ? *std::ranges::max_element(used) : 0;
    std::vector<quint32> order(count);
    if (bits < 32 && largest >= 0 && quint64(largest) < (quint64(1) << (63 - bits))) {
        std::vector<quint64> packed(count);
        for (size_t at = 0; at < count; ++at)
            packed[at] = (quint64(used[at]) << bits) | at;
        radixSort(packed);
        const quint64 mask = (quint64(1) << bits) - 1;
        for (size_t at = 0; at < count; ++at)
            order[at] = quint32(packed[at] & mask);
        return order;
    }
    for (size_t at = 0; at < count; ++at)
        order[at] = quint32(at);
    std::sort(order.begin(), order.end(), [&used](quint32 a, quint32 b) { return used[a] < used[b]; });
    return order;
}

void prune()
{
    // The order is decided on plain numbers; then one pass removes every entry last used at or
    // before the newest tick that has to go, with no key hashed or copied.
    Memo &state = memo();
    std::vector<qint64> used;
    std::vector<qint64> costs;
    used.reserve(size_t(state.entries.size()));
    costs.reserve(size_t(state.entries.size()));
    for (const ThumbnailMemo::Entry &entry : std::as_const(state.entries)) {
        used.push_back(entry.used);
        costs.push_back(entry.cost);
    }
    std::optional<qint64> cutoff;
    qint64 total = state.total;
    for (const quint32 at : leastRecentFirst(used)) {
        if (total <= ThumbnailMemo::kLowWater)
            break;
        total -= costs[at];
        cutoff = used[at];
    }
    if (!cutoff)
        return;
    state.entries.removeIf([last = *cutoff](const auto &it) { return it.value().used <= last; });
    state.total = total;
}

} // namespace

QString ThumbnailMemo::key(const FileItem &item, double size)
{
    // Seconds with their milliseconds, written from integers: exact, and cheaper than
    // formatting a double on every cell configuration.
    const qint64 bucket = std::max<qint64>(32, qint64(std::ceil(size / 32.0)) * 32);
    const qint64 ms = item.modifiedDate ? item.modifiedDate->toMSecsSinceEpoch() : 0;
    const quint64 magnitude = ms < 0 ? quint64(-(ms + 1)) + 1 : quint64(ms);
    const quint64 fraction = magnitude % 1000;
    QString key;
    key.reserve(item.url.path().size() + 40);
    key += item.url.path();
    key += u'#';
    key += QString::number(bucket);
    key += u'#';
    if (ms < 0)
        key += u'-';
    key += QString::number(magnitude / 1000);
    key += u'.';
    key += QChar(u'0' + int(fraction / 100));
    key += QChar(u'0' + int(fraction / 10 % 10));
    key += QChar(u'0' + int(fraction % 10));
    key += u'#';
    key += QString::number(item.size.value_or(-1));
    // Two files of one size and date that swapped names keep their keys apart by which file
    // the listing found under the name.
    key += listedIdentities::keyPart(item.url);
    return key;
}

std::optional<QImage> ThumbnailMemo::image(const QString &key)
{
    Memo &state = memo();
    const auto found = state.entries.find(key);
    if (found == state.entries.end())
        return std::nullopt;
    found->used = ++state.tick;
    return found->image;
}

void ThumbnailMemo::store(const QImage &image, const QString &key)
{
    watchMemoryPressure();
    Memo &state = memo();
    Entry entry{image, cost(image), 0};
    if (const auto found = state.entries.constFind(key); found != state.entries.cend())
        state.total -= found->cost;
    entry.used = ++state.tick;
    state.total += entry.cost;
    state.entries.insert(key, std::move(entry));
    if (state.total > kHighWater)
        prune();
}

void ThumbnailMemo::removeAll()
{
    Memo &state = memo();
    state.entries.clear();
    state.total = 0;
}

qint64 ThumbnailMemo::cost(const QImage &image)
{
    return 4 * std::max<qint64>(qint64(image.width()) * image.height(), 1);
}

qint64 ThumbnailMemo::totalCost()
{
    return memo().total;
}

qsizetype ThumbnailMemo::count()
{
    return memo().entries.size();
}

bool ThumbnailMemo::contains(const QString &key)
{
    return memo().entries.contains(key);
}

} // namespace wf
