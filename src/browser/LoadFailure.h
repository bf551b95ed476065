#pragma once

#include "archives/ArchiveBrowser.h"
#include "platform/PosixError.h"
#include "remote/RemoteError.h"

#include <QtCore/QString>

#include <variant>

namespace wf {

/// Why a pane's load ended without a listing: the failure of its source, or its cancellation
/// by a newer load. A value; any thread.
struct LoadFailure {
    /// The load was superseded (or its source gave up because it was).
    struct Cancelled {
        friend bool operator==(const Cancelled &, const Cancelled &) = default;
    };

    std::variant<Cancelled, platform::PosixError, ArchiveBrowser::Failure, RemoteError> error;

    static LoadFailure cancellation() { return {Cancelled{}}; }

    /// A cancellation, or a file error that only says the read was cancelled (ECANCELED).
    bool isCancellation() const;
    /// The error's own text, as the person reads it.
    QString localizedDescription() const;

    friend bool operator==(const LoadFailure &, const LoadFailure &) = default;
};

} // namespace wf
