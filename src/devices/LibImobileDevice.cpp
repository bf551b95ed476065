/*
 * Looks up the libimobiledevice functions at run time and hands them out as one table of pointers.
 * get() runs load() once and keeps its outcome, and load() tries this library only after LibPlist
 * has loaded.
 */
#include "devices/LibImobileDevice.h"

#include "devices/LibPlist.h"
#include "platform/SharedLibrary.h"

#include <optional>

namespace wf {

namespace {

constexpr const char *kLibImobileDevice = "libimobiledevice-1.0.so.6";

std::optional<LibImobileDevice> load()
{
    namespace SharedLibrary = platform::SharedLibrary;
    // Its answers are libplist nodes, read and freed through LibPlist.
    void *library = LibPlist::get() ? SharedLibrary::open(kLibImobileDevice) : nullptr;
    if (!library)
        return std::nullopt;
    LibImobileDevice device;
    const auto find = [library](const char *name, auto &function) { return SharedLibrary::resolve(library, name, function); };
    // The chain stops at the first function not found, and the half-filled table is then dropped,
    // so callers need no check per function.
    const bool found = find("idevice_new_with_options", device.idevice_new_with_options)
                    && find("idevice_free", device.idevice_free)
                    && find("lockdownd_client_new", device.lockdownd_client_new)
                    && find("lockdownd_client_free", device.lockdownd_client_free)
                    && find("lockdownd_get_value", device.lockdownd_get_value)
                    && find("lockdownd_start_session", device.lockdownd_start_session);
    return found ? std::optional(device) : std::nullopt;
}

} // namespace

const LibImobileDevice *LibImobileDevice::get()
{
    // A failed load is kept as well: a library installed later is not noticed until the next
    // launch.
    static const std::optional<LibImobileDevice> device = load();
    return device ? &*device : nullptr;
}

} // namespace wf
