/*
 * Loads libplist at run time and fills a table with the functions the converters need. get() is
 * the way in: its first call runs load(), and every later call answers from the stored result, so
 * a caller has one pointer to check before using any member.
 */
#include "devices/LibPlist.h"

#include "platform/SharedLibrary.h"

#include <optional>

namespace wf {

namespace {

constexpr const char *kLibPlist = "libplist-2.0.so.3";

std::optional<LibPlist> load()
{
    namespace SharedLibrary = platform::SharedLibrary;
    void *library = SharedLibrary::open(kLibPlist);
    if (!library)
        return std::nullopt;
    LibPlist plist;
    // `function` takes the member's own type, which the header derives from libplist's
    // declaration, so the pointer's signature is not written out a second time here.
    const auto find = [library](const char *name, auto &function) { return SharedLibrary::resolve(library, name, function); };
    // All or nothing: one missing name ends the chain and makes get() return null. A new member in
    // the header needs its line here too, or it stays null in a table that counts as complete.
    const bool found = find("plist_free", plist.free)
                    && find("plist_from_memory", plist.from_memory)
                    && find("plist_to_xml", plist.to_xml)
                    && find("plist_to_xml_free", plist.to_xml_free)
                    && find("plist_get_node_type", plist.get_node_type)
                    && find("plist_dict_new_iter", plist.dict_new_iter)
                    && find("plist_dict_next_item", plist.dict_next_item)
                    && find("plist_dict_set_item", plist.dict_set_item)
                    && find("plist_array_get_size", plist.array_get_size)
                    && find("plist_array_get_item", plist.array_get_item)
                    && find("plist_array_append_item", plist.array_append_item)
                    && find("plist_get_string_val", plist.get_string_val)
                    && find("plist_get_key_val", plist.get_key_val)
                    && find("plist_get_bool_val", plist.get_bool_val)
                    && find("plist_get_uint_val", plist.get_uint_val)
                    && find("plist_get_uid_val", plist.get_uid_val)
                    && find("plist_get_real_val", plist.get_real_val)
                    && find("plist_get_data_val", plist.get_data_val)
                    && find("plist_get_date_val", plist.get_date_val)
                    && find("plist_new_dict", plist.new_dict)
                    && find("plist_new_array", plist.new_array)
                    && find("plist_new_string", plist.new_string)
                    && find("plist_new_bool", plist.new_bool)
                    && find("plist_new_uint", plist.new_uint)
                    && find("plist_new_real", plist.new_real)
                    && find("plist_new_data", plist.new_data)
                    && find("plist_new_date", plist.new_date);
    return found ? std::optional(plist) : std::nullopt;
}

} // namespace

const LibPlist *LibPlist::get()
{
    // Initialised once even when several threads ask together. A failure is stored like a success,
    // so the load is not tried again in this process.
    static const std::optional<LibPlist> plist = load();
    return plist ? &*plist : nullptr;
}

} // namespace wf
