/*
 * Reads two things off whichever alternative a load's `error` holds: whether it amounts to a
 * cancellation, and the text to show.
 */
#include "browser/LoadFailure.h"

namespace wf {

bool LoadFailure::isCancellation() const
{
    if (std::holds_alternative<Cancelled>(error))
        return true;
    const auto *file = std::get_if<platform::PosixError>(&error);
    return file && file->isCancelled();
}

QString LoadFailure::localizedDescription() const
{
    // std::visit needs a matching call for each alternative, so a new error type in the variant
    // needs its overload here.
    struct Describe {
        QString operator()(const Cancelled &) const { return platform::PosixError::cancelled().description; }
        QString operator()(const platform::PosixError &e) const { return e.description; }
        QString operator()(const ArchiveBrowser::Failure &e) const { return e.localizedDescription(); }
        QString operator()(const RemoteError &e) const { return e.description(); }
    };
    return std::visit(Describe{}, error);
}

} // namespace wf
