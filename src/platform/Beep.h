#pragma once

#include <functional>

namespace wf::platform {

/// The refusal sound. Counts every call, so that tests can check that an action was refused;
/// the UI layer installs the sound itself with setBeepHandler(). Any thread.
void beep();
int beepCount();
void resetBeepCount();
/// Installs what beep() does besides counting (the application's bell). Not thread-safe
/// against concurrent beep(): call once at start.
void setBeepHandler(std::function<void()> handler);

} // namespace wf::platform
