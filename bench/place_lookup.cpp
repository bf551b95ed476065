// What the table of places costs Import New's By Place: unpacking the shipped table (the work
// of the first lookup, on the utility pool), the memory it then holds, and a lookup. The peer
// is python3 doing the same unpacking of the same file into arrays and a list of names,
// timing itself (without its start), in turns with ours; median of 7 rounds.
// Targets: unpacking at most 2× python3's, at most 8 MiB held, a lookup under 1 ms.
//
//   bench/bench_place_lookup

#include "BenchTiming.h"

#include "platform/PlaceTable.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <cstdio>

using namespace wf;

namespace {

constexpr int kRounds = 7;
constexpr int kLookups = 10'000;

// Unpacks the table as PlaceTable does and answers its own time in ms and, given a second
// argument, what its arrays and names take in KiB (traced, which slows it: a round of its own).
const char kPeer[] = R"(
import array, sys, time, zlib, struct, tracemalloc
data = open(sys.argv[1], 'rb').read()
if len(sys.argv) > 2:
    tracemalloc.start()
start = time.perf_counter()
payload = zlib.decompress(data[16:])
count, countries = struct.unpack_from('<IH', payload, 0)
at = 6 + 2 * countries
codes = [payload[6 + 2 * i:8 + 2 * i] for i in range(countries)]
lat = array.array('h'); lat.frombytes(payload[at:at + 2 * count]); at += 2 * count
lon = array.array('h'); lon.frombytes(payload[at:at + 2 * count]); at += 2 * count
country = payload[at:at + count]; at += count
names = payload[at:].split(b'\0')[:count]
took = (time.perf_counter() - start) * 1000
print(took, tracemalloc.get_traced_memory()[0] // 1024 if len(sys.argv) > 2 else 0)
)";

std::optional<std::pair<double, qint64>> peerRound(const QString &file, bool traced = false)
{
    QProcess python;
    QStringList arguments{QStringLiteral("-c"), QString::fromLatin1(kPeer), file};
    if (traced)
        arguments << QStringLiteral("traced");
    python.start(QStringLiteral("python3"), arguments);
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> words = python.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 2)
        return std::nullopt;
    return std::pair{words[0].toDouble(), words[1].toLongLong()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QFile shipped(QStringLiteral(":/places/places.bin"));
    if (!shipped.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the shipped table is missing\n");
        return 1;
    }
    const QByteArray bytes = shipped.readAll();
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("places.bin"));
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(copy));
        return 1;
    }
    out.close();
    // The table the app keeps, first, so that the process's growth is the table's own.
    const qint64 before = bench::currentMemoryKiB();
    const platform::PlaceTable *table = platform::PlaceTable::shipped();
    const qint64 grown = bench::currentMemoryKiB() - before;
    const qint64 heldKiB = table ? table->memoryBytes() / 1024 : 0;
    const std::optional<std::pair<double, qint64>> traced = peerRound(copy, true);
    if (!traced) {
        std::fprintf(stderr, "python3 cannot unpack the table\n");
        return 1;
    }
    const qint64 peerKiB = traced->second;

    const std::optional<bench::PairedRuns> runs = bench::pairedRuns(
        kRounds,
        [&]() -> std::optional<double> {
            QElapsedTimer timer;
            timer.start();
            const std::optional<platform::PlaceTable> table = platform::PlaceTable::parse(bytes);
            return table ? std::optional(bench::msSince(timer)) : std::nullopt;
        },
        [&] {
            const std::optional<std::pair<double, qint64>> peer = peerRound(copy);
            return peer ? peer->first : 0.0;
        });
    if (!runs) {
        std::fprintf(stderr, "the table does not read\n");
        return 1;
    }
    std::printf("Unpacking the table of places (%lld bytes packed):\n", qlonglong(bytes.size()));
    const bool fast = bench::reportAgainstPeer("Wrenfold", "python3", *runs, 2.0);

    std::printf("Memory: %lld places, %lld KiB held (the process grew by %lld KiB); python3's arrays and names: %lld KiB\n",
                qlonglong(table ? table->size() : 0), qlonglong(heldKiB), qlonglong(grown), qlonglong(peerKiB));
    const bool small = table && heldKiB <= 8 * 1024;
    bench::verdict("at most 8 MiB held", small);

    QRandomGenerator random(7);
    std::vector<double> times;
    int named = 0;
    for (int i = 0; i < kLookups; ++i) {
        // Where people are: between the polar circles.
        const double latitude = -60.0 + random.generateDouble() * 130.0;
        const double longitude = -180.0 + random.generateDouble() * 360.0;
        QElapsedTimer timer;
        timer.start();
        named += table && table->name(latitude, longitude) ? 1 : 0;
        times.push_back(bench::msSince(timer));
    }
    const bench::RunTimes lookup = bench::spreadOf(times);
    std::printf("A lookup (%d positions, %d named): min %.3f / median %.3f / max %.3f ms\n", kLookups, named, lookup.minMs,
                lookup.medianMs, lookup.maxMs);
    const bool quick = lookup.medianMs < 1.0;
    bench::verdict("a lookup under 1 ms", quick);
    return fast && small && quick ? 0 : 2;
}
