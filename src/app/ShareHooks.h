#pragma once

#include "share/ShareLinkService.h"

namespace wf {

/// What the link service reaches above its floor: the transfer island's host count, the
/// sidebar's rebuild and the browser sign-in.
ShareLinkService::Hooks shareHooks();

/// Gives the shared link service shareHooks(); done at start, before the first window (tests
/// that need the real neighbours install them in their set-up).
void installShareHooks();

} // namespace wf
