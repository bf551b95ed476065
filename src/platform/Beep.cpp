/*
 * Each beep() adds to an atomic count first and only then runs the installed handler, so the count
 * is kept when no handler has been installed.
 */
#include "Beep.h"

#include <atomic>

namespace wf::platform {

namespace {
std::atomic_int g_beeps{0};
std::function<void()> &handler()
{
    static std::function<void()> h;
    return h;
}
} // namespace

void beep()
{
    g_beeps.fetch_add(1, std::memory_order_relaxed);
    if (handler())
        handler()();
}

int beepCount() { return g_beeps.load(std::memory_order_relaxed); }
void resetBeepCount() { g_beeps.store(0, std::memory_order_relaxed); }
void setBeepHandler(std::function<void()> h) { handler() = std::move(h); }

} // namespace wf::platform
