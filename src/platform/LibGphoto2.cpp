/*
 * Opens the two gphoto2 libraries at run time and fills a table of function pointers from them.
 * LibGphoto2::get() runs load() on its first call and keeps the outcome in a function-local
 * static, so a failure is remembered just as a success is. load() is all or nothing: a caller that
 * gets a non-null table can call through its members without testing each one. The table lives in
 * that static, so callers borrow the pointer and must not delete it.
 */
#include "platform/LibGphoto2.h"

#include "platform/SharedLibrary.h"

#include <optional>

namespace wf::platform {

namespace {

// The number after ".so." is the ABI version; the signatures come from the headers at build time,
// so the two have to agree.
constexpr const char *kLibGphoto2Port = "libgphoto2_port.so.12";
constexpr const char *kLibGphoto2 = "libgphoto2.so.6";

std::optional<LibGphoto2> load()
{
    // The handles are not closed here, even on failure: the pointers stored in the table point
    // into the loaded code and would dangle if it were unloaded.
    void *port = SharedLibrary::open(kLibGphoto2Port);
    // Two handles are kept because the gp_port_info_list_* names are looked up in the port library
    // and the others in the main one.
    void *camera = port ? SharedLibrary::open(kLibGphoto2) : nullptr;
    if (!camera)
        return std::nullopt;
    LibGphoto2 gp;
    // `auto &` keeps the member's exact function pointer type, which the header takes from the
    // library's own declaration, so no signature is written out by hand.
    const auto find = [](void *library, const char *name, auto &function) {
        return SharedLibrary::resolve(library, name, function);
    };
    // The chain stops at the first name that is not found and leaves the later members null. A
    // member added to the struct needs its line here too, or it stays null in a table that counts
    // as complete.
    const bool found = find(camera, "gp_abilities_list_new", gp.abilities_list_new)
                    && find(camera, "gp_abilities_list_load", gp.abilities_list_load)
                    && find(camera, "gp_abilities_list_lookup_model", gp.abilities_list_lookup_model)
                    && find(camera, "gp_abilities_list_get_abilities", gp.abilities_list_get_abilities)
                    && find(port, "gp_port_info_list_new", gp.port_info_list_new)
                    && find(port, "gp_port_info_list_load", gp.port_info_list_load)
                    && find(port, "gp_port_info_list_lookup_path", gp.port_info_list_lookup_path)
                    && find(port, "gp_port_info_list_get_info", gp.port_info_list_get_info)
                    && find(camera, "gp_result_as_string", gp.result_as_string)
                    && find(camera, "gp_context_new", gp.context_new)
                    && find(camera, "gp_context_unref", gp.context_unref)
                    && find(camera, "gp_context_set_error_func", gp.context_set_error_func)
                    && find(camera, "gp_context_set_cancel_func", gp.context_set_cancel_func)
                    && find(camera, "gp_camera_autodetect", gp.camera_autodetect)
                    && find(camera, "gp_camera_new", gp.camera_new)
                    && find(camera, "gp_camera_unref", gp.camera_unref)
                    && find(camera, "gp_camera_set_abilities", gp.camera_set_abilities)
                    && find(camera, "gp_camera_set_port_info", gp.camera_set_port_info)
                    && find(camera, "gp_camera_init", gp.camera_init)
                    && find(camera, "gp_camera_exit", gp.camera_exit)
                    && find(camera, "gp_camera_get_storageinfo", gp.camera_get_storageinfo)
                    && find(camera, "gp_camera_folder_list_files", gp.camera_folder_list_files)
                    && find(camera, "gp_camera_folder_list_folders", gp.camera_folder_list_folders)
                    && find(camera, "gp_camera_file_get_info", gp.camera_file_get_info)
                    && find(camera, "gp_camera_file_get", gp.camera_file_get)
                    && find(camera, "gp_camera_file_read", gp.camera_file_read)
                    && find(camera, "gp_camera_file_delete", gp.camera_file_delete)
                    && find(camera, "gp_file_new", gp.file_new)
                    && find(camera, "gp_file_new_from_fd", gp.file_new_from_fd)
                    && find(camera, "gp_file_unref", gp.file_unref)
                    && find(camera, "gp_file_get_data_and_size", gp.file_get_data_and_size)
                    && find(camera, "gp_list_new", gp.list_new)
                    && find(camera, "gp_list_unref", gp.list_unref)
                    && find(camera, "gp_list_reset", gp.list_reset)
                    && find(camera, "gp_list_count", gp.list_count)
                    && find(camera, "gp_list_get_name", gp.list_get_name)
                    && find(camera, "gp_list_get_value", gp.list_get_value);
    // A partly filled table is dropped here.
    return found ? std::optional(gp) : std::nullopt;
}

} // namespace

const LibGphoto2 *LibGphoto2::get()
{
    // Initialising a local static is thread-safe in C++: threads that arrive together wait for a
    // single load(). Libraries installed later are not noticed until the process restarts.
    static const std::optional<LibGphoto2> gp = load();
    return gp ? &*gp : nullptr;
}

} // namespace wf::platform
