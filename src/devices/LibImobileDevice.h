#pragma once

// Only the files of src/devices that talk to libimobiledevice include this: the library's
// headers reach no other file, and no precompiled header.

#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>

namespace wf {

/// The libimobiledevice functions the lockdown client calls, found in the library when first
/// asked for rather than linked: with the libraries it brings (libusbmuxd, libssl, libplist) it
/// would be loaded and relocated at every launch for a phone on the cable that most launches
/// never see. The soname is that of libimobiledevice 1.3's packages (its headers carry no
/// version). Each member is the function of the same name. Any thread, as the library itself.
struct LibImobileDevice {
    /// The functions, the library loaded on the first call (once; later calls are O(1));
    /// nothing when it, libplist (LibPlist, for the values it answers) or one of the functions
    /// cannot be found.
    static const LibImobileDevice *get();

    decltype(&::idevice_new_with_options) idevice_new_with_options = nullptr;
    decltype(&::idevice_free) idevice_free = nullptr;
    decltype(&::lockdownd_client_new) lockdownd_client_new = nullptr;
    decltype(&::lockdownd_client_free) lockdownd_client_free = nullptr;
    decltype(&::lockdownd_get_value) lockdownd_get_value = nullptr;
    decltype(&::lockdownd_start_session) lockdownd_start_session = nullptr;
};

} // namespace wf
