// TransferSummary::make over 10 operations holding 500,000 items in all, the way every
// window's island makes it at the sampler's rate, against its peer in the same run: a plain
// loop adding up the same items' totalBytes and bytesTransferred. Target: within 4x of that
// loop, so the summary stays a few passes over the items and reads no disk.
//
//   bench_transfer_summary [--benchmark_min_time=...]

#include "operations/TransferSummary.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kOperations = 10;
constexpr int kItems = 500'000;

QList<wf::FileTransferOperation> makeQueue()
{
    using namespace wf;
    QList<FileTransferOperation> operations;
    for (int o = 0; o < kOperations; ++o) {
        FileTransferOperation operation;
        operation.id = QUuid::createUuid();
        operation.kind = o % 3 == 0 ? FileTransferKind::move : FileTransferKind::copy;
        operation.status = o == 4 ? FileTransferStatus::running : FileTransferStatus::queued;
        operation.destinationFolder = platform::fileUrl(QStringLiteral("/home/me/Backups"));
        const QUrl source = platform::fileUrl(QStringLiteral("/home/me/Pictures/photo.jpg"));
        for (int i = 0; i < kItems / kOperations; ++i)
            operation.items.append({QUuid(), source, source, 4096 + i % 977, (i % 3) * 1024,
                                    0, FileTransferItemStatus::queued, std::nullopt});
        for (int s = 0; s < 60; ++s)
            operation.samples.append({QDateTime::fromSecsSinceEpoch(1'700'000'000 + s), 1'000'000 + s});
        operations.append(std::move(operation));
    }
    return operations;
}

const QList<wf::FileTransferOperation> &queue()
{
    static const QList<wf::FileTransferOperation> made = makeQueue();
    return made;
}

void summaryMake(benchmark::State &state)
{
    const QList<wf::FileTransferOperation> &operations = queue();
    for (auto _ : state) {
        wf::TransferSummary summary = wf::TransferSummary::make(operations, false, nullptr);
        benchmark::DoNotOptimize(summary);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(summaryMake)->Unit(benchmark::kMillisecond);

void plainSums(benchmark::State &state)
{
    const QList<wf::FileTransferOperation> &operations = queue();
    for (auto _ : state) {
        qint64 total = 0;
        qint64 done = 0;
        for (const wf::FileTransferOperation &operation : operations) {
            for (const wf::FileTransferItem &item : operation.items) {
                total += item.totalBytes;
                done += item.bytesTransferred;
            }
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(plainSums)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
