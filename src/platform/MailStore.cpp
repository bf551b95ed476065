/*
 * Hands out the process's mail store: the installed override if there is one, else a NoMailStore
 * made on first need.
 */
#include "MailStore.h"

#include <atomic>

namespace wf::platform {

namespace {
std::atomic<const MailStore *> g_override{nullptr};
}

const MailStore &MailStore::shared()
{
    if (const MailStore *store = g_override.load(std::memory_order_acquire))
        return *store;
    static const NoMailStore platformStore;
    return platformStore;
}

void MailStore::setShared(const MailStore *store)
{
    // Pairs with the acquire load in shared(): a thread that sees the pointer also sees the
    // finished store behind it.
    g_override.store(store, std::memory_order_release);
}

} // namespace wf::platform
