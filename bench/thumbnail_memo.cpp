// Fills the thumbnail memo with 10,000 small images and times making the key and looking it up
// for 100,000 hits, then one pruning pass over 10,000 entries. In the same run it times the
// same lookups and inserts on a QCache<QString, QImage> given the same cost budget, and prints
// the ratios. Targets: key plus lookup at most 1.5 × QCache; a pruning pass under 5 ms.
//
//   bench/bench_thumbnail_memo

#include "BenchTiming.h"

#include "model/FileItem.h"
#include "views/ThumbnailMemo.h"

#include <QtCore/QCache>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <vector>

using namespace wf;

namespace {

constexpr int kEntries = 10'000;
constexpr int kHits = 100'000;
constexpr int kRuns = 5;

QList<FileItem> makeItems()
{
    QList<FileItem> items;
    items.reserve(kEntries);
    for (int at = 0; at < kEntries; ++at) {
        FileItem item;
        item.url = QUrl::fromLocalFile(QStringLiteral("/home/someone/Pictures/Holiday 2026/IMG_%1.jpg").arg(at, 5, 10, QChar(u'0')));
        item.name = item.url.fileName();
        item.size = 1'000'000 + at;
        item.modifiedDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + at * 1000LL, Qt::UTC);
        item.utType = QStringLiteral("image/jpeg");
        items.append(item);
    }
    return items;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QList<FileItem> items = makeItems();
    QImage small(32, 32, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::red);

    std::vector<double> memoTimes;
    std::vector<double> cacheTimes;
    std::vector<double> pruneTimes;
    qint64 found = 0;
    for (int run = 0; run < kRuns; ++run) {
        ThumbnailMemo::removeAll();
        for (const FileItem &item : items)
            ThumbnailMemo::store(small, ThumbnailMemo::key(item, 32));
        QElapsedTimer timer;
        timer.start();
        for (int at = 0; at < kHits; ++at)
            found += ThumbnailMemo::image(ThumbnailMemo::key(items[at % kEntries], 32)).has_value();
        memoTimes.push_back(bench::msSince(timer));

        // The peer: the same keys made the same way, in Qt's own cost-bounded cache.
        QCache<QString, QImage> cache(ThumbnailMemo::kHighWater);
        for (const FileItem &item : items)
            cache.insert(ThumbnailMemo::key(item, 32), new QImage(small), ThumbnailMemo::cost(small));
        timer.restart();
        for (int at = 0; at < kHits; ++at)
            found += cache.object(ThumbnailMemo::key(items[at % kEntries], 32)) != nullptr;
        cacheTimes.push_back(bench::msSince(timer));

        // One pruning pass over 10,000 entries: fill to just under the high mark, then one
        // store takes it over.
        ThumbnailMemo::removeAll();
        const QImage sized(int(ThumbnailMemo::kHighWater / kEntries / 4), 1, QImage::Format_Mono);
        for (int at = 0; at < kEntries; ++at)
            ThumbnailMemo::store(sized, QString::number(at));
        if (ThumbnailMemo::totalCost() > ThumbnailMemo::kHighWater)
            std::fprintf(stderr, "pruned before the measured store\n");
        timer.restart();
        ThumbnailMemo::store(sized, QStringLiteral("over"));
        pruneTimes.push_back(bench::msSince(timer));
        if (ThumbnailMemo::totalCost() > ThumbnailMemo::kLowWater)
            std::fprintf(stderr, "pruning left %lld bytes\n", ThumbnailMemo::totalCost());
    }

    const double memo = bench::median(memoTimes);
    const double cache = bench::median(cacheTimes);
    const double prune = bench::median(pruneTimes);
    std::printf("key + lookup, %d hits over %d entries: memo %.2f ms, QCache %.2f ms, ratio %.2f (target <= 1.5)\n",
                kHits, kEntries, memo, cache, memo / cache);
    std::printf("one pruning pass over %d entries: %.3f ms (target < 5 ms)\n", kEntries, prune);
    std::printf("(hits counted: %lld)\n", found);
    return 0;
}
