#pragma once

#include <QtCore/QtGlobal>

#include <atomic>

namespace wf {

/// The bytes one operation's workers wrote and verified since the transfer sampler last
/// looked. Workers add from any thread with relaxed atomics; the sampler takes each counter
/// with exchange(0) on the GUI thread, so a copy posts nothing to the GUI thread per chunk.
///
/// Handed out as a std::shared_ptr by FileTransferService::tally(): a worker that outlives
/// its operation's listing keeps writing into a tally nobody reads.
struct TransferTally {
    std::atomic<qint64> written{0};
    std::atomic<qint64> verified{0};

    void addWritten(qint64 bytes) { written.fetch_add(bytes, std::memory_order_relaxed); }
    void addVerified(qint64 bytes) { verified.fetch_add(bytes, std::memory_order_relaxed); }
};

} // namespace wf
