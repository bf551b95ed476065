#pragma once

// Only the files of src/devices that talk to libplist and libimobiledevice include this: the
// libraries' headers reach no other file, and no precompiled header.

#include <plist/plist.h>

namespace wf {

/// The libplist functions the device files call, found in the library when first asked for
/// rather than linked: a launch that meets no phone reads no property list. The soname is that
/// of libplist 2.2's packages (its header carries no version). Each member is the libplist
/// function of the same name with "plist_" in front. Any thread, as libplist itself.
struct LibPlist {
    /// The functions, the library loaded on the first call (once; later calls are O(1));
    /// nothing when it or one of the functions cannot be found.
    static const LibPlist *get();

    decltype(&::plist_free) free = nullptr;
    decltype(&::plist_from_memory) from_memory = nullptr;
    decltype(&::plist_to_xml) to_xml = nullptr;
    decltype(&::plist_to_xml_free) to_xml_free = nullptr;
    decltype(&::plist_get_node_type) get_node_type = nullptr;
    decltype(&::plist_dict_new_iter) dict_new_iter = nullptr;
    decltype(&::plist_dict_next_item) dict_next_item = nullptr;
    decltype(&::plist_dict_set_item) dict_set_item = nullptr;
    decltype(&::plist_array_get_size) array_get_size = nullptr;
    decltype(&::plist_array_get_item) array_get_item = nullptr;
    decltype(&::plist_array_append_item) array_append_item = nullptr;
    decltype(&::plist_get_string_val) get_string_val = nullptr;
    decltype(&::plist_get_key_val) get_key_val = nullptr;
    decltype(&::plist_get_bool_val) get_bool_val = nullptr;
    decltype(&::plist_get_uint_val) get_uint_val = nullptr;
    decltype(&::plist_get_uid_val) get_uid_val = nullptr;
    decltype(&::plist_get_real_val) get_real_val = nullptr;
    decltype(&::plist_get_data_val) get_data_val = nullptr;
    decltype(&::plist_get_date_val) get_date_val = nullptr;
    decltype(&::plist_new_dict) new_dict = nullptr;
    decltype(&::plist_new_array) new_array = nullptr;
    decltype(&::plist_new_string) new_string = nullptr;
    decltype(&::plist_new_bool) new_bool = nullptr;
    decltype(&::plist_new_uint) new_uint = nullptr;
    decltype(&::plist_new_real) new_real = nullptr;
    decltype(&::plist_new_data) new_data = nullptr;
    decltype(&::plist_new_date) new_date = nullptr;
};

} // namespace wf
