// Two threads pace 64 KiB chunks through TransferThrottle::shared() at a limit of 1 MiB/s for
// 10 s, while `pv -L 1m` reads /dev/zero for the same 10 s, in the same run. Target: the two
// threads together move within 2 % of what pv moves.
//
//   bench_transfer_throttle

#include "remote/TransferThrottle.h"
#include "platform/CancelToken.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

int main(int argc, char **argv)
{
    using namespace std::chrono_literals;
    QCoreApplication app(argc, argv);
    constexpr qint64 kLimit = 1024 * 1024;
    constexpr qint64 kChunk = 64 * 1024;
    constexpr auto kSpan = 10s;
    wf::platform::MemoryDefaultsStore store;
    store.setInt(QStringLiteral("Wrenfold.settings.transferSpeedLimit"), kLimit);
    wf::platform::DefaultsStore::setShared(&store);

    QProcess pv;
    pv.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("timeout 10 pv -q -L 1m /dev/zero | wc -c")});
    if (!pv.waitForStarted()) {
        std::fprintf(stderr, "needs sh, timeout and pv\n");
        return 1;
    }

    std::atomic<qint64> moved{0};
    const auto start = std::chrono::steady_clock::now();
    const auto pace = [&] {
        const wf::TransferThrottle::ThrottledScope scope;
        const wf::platform::CancelToken cancel;
        // A chunk counts once its slot has ended within the span.
        while (true) {
            wf::TransferThrottle::shared().paceIfNeeded(kChunk, cancel);
            if (std::chrono::steady_clock::now() - start > kSpan)
                break;
            moved += kChunk;
        }
    };
    std::thread first(pace);
    std::thread second(pace);
    first.join();
    second.join();
    pv.waitForFinished(-1);
    const qint64 pvBytes = pv.readAllStandardOutput().trimmed().toLongLong();
    if (pvBytes <= 0) {
        std::fprintf(stderr, "pv moved nothing: is it installed?\n");
        return 1;
    }
    const double ratio = double(moved.load()) / double(pvBytes);
    std::printf("throttle, 2 threads x 64 KiB at 1 MiB/s, 10 s: %lld bytes\n", static_cast<long long>(moved.load()));
    std::printf("pv -L 1m, 10 s:                              %lld bytes\n", static_cast<long long>(pvBytes));
    std::printf("ratio %.4f (target: within 2 %% of pv) %s\n", ratio, std::abs(ratio - 1.0) <= 0.02 ? "met" : "MISSED");
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
