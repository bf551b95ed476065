#include "ThumbnailMemo.h"

#include "model/FileItem.h"
#include "platform/MemoryPressureMonitor.h"

#include <QtCore/QList>

#include <algorithm>
#include <cmath>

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

void prune()
{
    Memo &state = memo();
    QList<std::pair<qint64, QString>> byUse;
    byUse.reserve(state.entries.size());
    for (auto it = state.entries.cbegin(); it != state.entries.cend(); ++it)
        byUse.append({it->used, it.key()});
    std::ranges::sort(byUse, {}, &std::pair<qint64, QString>::first);
    for (const auto &[used, key] : byUse) {
        if (state.total <= ThumbnailMemo::kLowWater)
            break;
        state.total -= state.entries.take(key).cost;
    }
}

} // namespace

QString ThumbnailMemo::key(const FileItem &item, double size)
{
    const qint64 bucket = std::max<qint64>(32, qint64(std::ceil(size / 32.0)) * 32);
    const double seconds = item.modifiedDate ? double(item.modifiedDate->toMSecsSinceEpoch()) / 1000.0 : 0.0;
    QString key = item.url.path();
    key += u'#';
    key += QString::number(bucket);
    key += u'#';
    key += QString::number(seconds, 'f', 3);
    key += u'#';
    key += QString::number(item.size.value_or(-1));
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
