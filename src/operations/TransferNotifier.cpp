#include "operations/TransferNotifier.h"

#include <atomic>

namespace wf {

namespace {
std::atomic_bool g_requestedAuthorization{false};
} // namespace

void TransferNotifier::requestAuthorizationIfNeeded()
{
    g_requestedAuthorization.store(true);
}

bool TransferNotifier::hasRequestedAuthorization()
{
    return g_requestedAuthorization.load();
}

void TransferNotifier::resetAuthorizationForTesting()
{
    g_requestedAuthorization.store(false);
}

void TransferNotifier::notify(const FileTransferOperation &)
{
}

} // namespace wf
