#pragma once

#include "share/ShareLinkService.h"

namespace wf {

/// What the link service reaches above its floor: the transfer island's host count, the
/// sidebar's rebuild, the browser sign-in, a pane's move to the Links You Sent page and the
/// settings window.
ShareLinkService::Hooks shareHooks();

/// Gives the shared link service shareHooks() and its upload rows in the transfer island over
/// FileTransferService::shared(); done at start, before the first window (tests
/// that need the real neighbours install them in their set-up).
void installShareHooks();

} // namespace wf
