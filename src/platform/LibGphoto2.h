#pragma once

// Only the camera layer's files include this: libgphoto2's headers reach no other file, and no
// precompiled header.

#include <gphoto2/gphoto2.h>

namespace wf::platform {

/// The libgphoto2 and libgphoto2_port functions the camera layer calls, found in those libraries
/// when first asked for rather than linked: with the libraries they bring (libexif, libltdl)
/// they would be loaded and relocated at every launch for a camera on the cable that most
/// launches never see. The sonames are those of libgphoto2 2.5's packages (its headers carry no
/// version). Each member is the function of the same name with "gp_" in front. Any thread; the
/// calls themselves are as thread-safe as libgphoto2's.
struct LibGphoto2 {
    /// The functions, the libraries loaded on the first call (once; later calls are O(1));
    /// nothing when a library or one of the functions cannot be found.
    static const LibGphoto2 *get();

    decltype(&::gp_abilities_list_new) abilities_list_new = nullptr;
    decltype(&::gp_abilities_list_load) abilities_list_load = nullptr;
    decltype(&::gp_abilities_list_lookup_model) abilities_list_lookup_model = nullptr;
    decltype(&::gp_abilities_list_get_abilities) abilities_list_get_abilities = nullptr;
    decltype(&::gp_port_info_list_new) port_info_list_new = nullptr;
    decltype(&::gp_port_info_list_load) port_info_list_load = nullptr;
    decltype(&::gp_port_info_list_lookup_path) port_info_list_lookup_path = nullptr;
    decltype(&::gp_port_info_list_get_info) port_info_list_get_info = nullptr;
    decltype(&::gp_result_as_string) result_as_string = nullptr;
    decltype(&::gp_context_new) context_new = nullptr;
    decltype(&::gp_context_unref) context_unref = nullptr;
    decltype(&::gp_context_set_error_func) context_set_error_func = nullptr;
    decltype(&::gp_context_set_cancel_func) context_set_cancel_func = nullptr;
    decltype(&::gp_camera_autodetect) camera_autodetect = nullptr;
    decltype(&::gp_camera_new) camera_new = nullptr;
    decltype(&::gp_camera_unref) camera_unref = nullptr;
    decltype(&::gp_camera_set_abilities) camera_set_abilities = nullptr;
    decltype(&::gp_camera_set_port_info) camera_set_port_info = nullptr;
    decltype(&::gp_camera_init) camera_init = nullptr;
    decltype(&::gp_camera_exit) camera_exit = nullptr;
    decltype(&::gp_camera_get_storageinfo) camera_get_storageinfo = nullptr;
    decltype(&::gp_camera_folder_list_files) camera_folder_list_files = nullptr;
    decltype(&::gp_camera_folder_list_folders) camera_folder_list_folders = nullptr;
    decltype(&::gp_camera_file_get_info) camera_file_get_info = nullptr;
    decltype(&::gp_camera_file_get) camera_file_get = nullptr;
    decltype(&::gp_camera_file_read) camera_file_read = nullptr;
    decltype(&::gp_camera_file_delete) camera_file_delete = nullptr;
    decltype(&::gp_file_new) file_new = nullptr;
    decltype(&::gp_file_new_from_fd) file_new_from_fd = nullptr;
    decltype(&::gp_file_unref) file_unref = nullptr;
    decltype(&::gp_file_get_data_and_size) file_get_data_and_size = nullptr;
    decltype(&::gp_list_new) list_new = nullptr;
    decltype(&::gp_list_unref) list_unref = nullptr;
    decltype(&::gp_list_reset) list_reset = nullptr;
    decltype(&::gp_list_count) list_count = nullptr;
    decltype(&::gp_list_get_name) list_get_name = nullptr;
    decltype(&::gp_list_get_value) list_get_value = nullptr;
};

} // namespace wf::platform
