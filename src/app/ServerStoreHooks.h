#pragma once

#include "model/locations/ServerStore.h"

namespace wf {

/// What the saved-servers store reaches above the model: the workspaces, the keyring and the
/// servers' preference for it, the session registry, the trust files, the remembered server
/// folders and the sidebar's rebuild with its layout announcement.
ServerStore::Hooks serverStoreHooks();

/// Gives the shared store serverStoreHooks(), without making it; done at start, before the
/// first window (tests that need the real neighbours install them in their set-up).
void installServerStoreHooks();

} // namespace wf
