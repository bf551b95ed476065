#pragma once

// What the remote listing benchmarks share: the folder they list and one round of the app's.

#include "BenchTiming.h"
#include "BenchWaits.h"

#include "remote/RemoteSession.h"

#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace wf::bench {

/// The files of the listed folder, the rounds of the app and of the peer each, and the most
/// the app's median round may take against the peer's.
constexpr int listingFileCount = 10000;
constexpr int listingRounds = 7;
constexpr double listingTarget = 1.2;

/// Connects (`signIn`: a signed-in session, null when it failed), lists `folder` and closes: the
/// time in ms; none (reported) when a step failed or the listing did not hold every file.
inline std::optional<double> connectListClose(const std::function<std::shared_ptr<RemoteSession>()> &signIn, const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<RemoteSession> session = signIn();
    if (!session)
        return std::nullopt;
    const auto listed = awaited(session->list(folder));
    awaited(session->close());
    session.reset();
    const double took = msSince(timer);
    if (!listed || listed->size() != listingFileCount) {
        std::fprintf(stderr, "the listing failed or came back short\n");
        return std::nullopt;
    }
    return took;
}

} // namespace wf::bench
