/*
 * Binds libarchive at run time: load() opens the shared library and fills a table of function
 * pointers, and get() hands out that table or null. The table is all or nothing, so a caller
 * checks one pointer instead of each function. Loading happens on the first call of get(), and its
 * outcome, good or bad, is kept for the rest of the process.
 */
#include "archives/LibArchive.h"

#include "platform/SharedLibrary.h"

#include <optional>

namespace wf {

namespace {

// libarchive has kept this soname since its version 3.1.
static_assert(ARCHIVE_VERSION_NUMBER >= 3001000 && ARCHIVE_VERSION_NUMBER < 4000000, "the soname below is that of libarchive 3");
// The name with its number is what the dynamic loader looks for at run time; the bare
// "libarchive.so" link usually comes only with development packages. The check above ties this
// number to the headers whose types and constants the program is compiled with.
constexpr const char *kLibArchive = "libarchive.so.13";

std::optional<LibArchive> load()
{
    namespace SharedLibrary = platform::SharedLibrary;
    void *library = SharedLibrary::open(kLibArchive);
    if (!library)
        return std::nullopt;
    LibArchive lib;
    // The second parameter is generic, so one lambda serves members with different signatures.
    // Nothing here compares the name with the member beside it: a wrong pairing would compile and
    // call the wrong function.
    const auto find = [library](const char *name, auto &function) { return SharedLibrary::resolve(library, name, function); };
    // The chain stops at the first name that cannot be resolved. One absent function, even one
    // needed only for writing, therefore makes the whole library count as unavailable. A member
    // added to the table needs its own entry here, or it is never filled in.
    const bool found = find("archive_read_new", lib.read_new)
                    && find("archive_read_free", lib.read_free)
                    && find("archive_read_support_filter_all", lib.read_support_filter_all)
                    && find("archive_read_support_format_all", lib.read_support_format_all)
                    && find("archive_read_support_format_raw", lib.read_support_format_raw)
                    && find("archive_read_add_passphrase", lib.read_add_passphrase)
                    && find("archive_read_open_filename", lib.read_open_filename)
                    && find("archive_read_next_header", lib.read_next_header)
                    && find("archive_read_data", lib.read_data)
                    && find("archive_read_data_skip", lib.read_data_skip)
                    && find("archive_write_new", lib.write_new)
                    && find("archive_write_free", lib.write_free)
                    && find("archive_write_set_format_zip", lib.write_set_format_zip)
                    && find("archive_write_set_format_7zip", lib.write_set_format_7zip)
                    && find("archive_write_set_format_pax_restricted", lib.write_set_format_pax_restricted)
                    && find("archive_write_add_filter_gzip", lib.write_add_filter_gzip)
                    && find("archive_write_add_filter_xz", lib.write_add_filter_xz)
                    && find("archive_write_set_options", lib.write_set_options)
                    && find("archive_write_open_fd", lib.write_open_fd)
                    && find("archive_write_header", lib.write_header)
                    && find("archive_write_data", lib.write_data)
                    && find("archive_write_close", lib.write_close)
                    && find("archive_error_string", lib.error_string)
                    && find("archive_errno", lib.error_number)
                    && find("archive_format", lib.format)
                    && find("archive_filter_count", lib.filter_count)
                    && find("archive_filter_code", lib.filter_code)
                    && find("archive_filter_bytes", lib.filter_bytes)
                    && find("archive_entry_new", lib.entry_new)
                    && find("archive_entry_free", lib.entry_free)
                    && find("archive_entry_pathname", lib.entry_pathname)
                    && find("archive_entry_pathname_utf8", lib.entry_pathname_utf8)
                    && find("archive_entry_hardlink", lib.entry_hardlink)
                    && find("archive_entry_hardlink_utf8", lib.entry_hardlink_utf8)
                    && find("archive_entry_symlink", lib.entry_symlink)
                    && find("archive_entry_symlink_utf8", lib.entry_symlink_utf8)
                    && find("archive_entry_filetype", lib.entry_filetype)
                    && find("archive_entry_perm", lib.entry_perm)
                    && find("archive_entry_size", lib.entry_size)
                    && find("archive_entry_size_is_set", lib.entry_size_is_set)
                    && find("archive_entry_mtime", lib.entry_mtime)
                    && find("archive_entry_mtime_nsec", lib.entry_mtime_nsec)
                    && find("archive_entry_mtime_is_set", lib.entry_mtime_is_set)
                    && find("archive_entry_is_encrypted", lib.entry_is_encrypted)
                    && find("archive_entry_is_data_encrypted", lib.entry_is_data_encrypted)
                    && find("archive_entry_copy_pathname", lib.entry_copy_pathname)
                    && find("archive_entry_copy_symlink", lib.entry_copy_symlink)
                    && find("archive_entry_copy_stat", lib.entry_copy_stat)
                    && find("archive_entry_set_perm", lib.entry_set_perm)
                    && find("archive_entry_set_size", lib.entry_set_size)
                    && find("archive_entry_unset_size", lib.entry_unset_size);
    // A partly filled table is dropped here and does not reach a caller. On success the pointers
    // lead into the loaded library, so it has to stay loaded while they are in use.
    return found ? std::optional(lib) : std::nullopt;
}

} // namespace

const LibArchive *LibArchive::get()
{
    // C++ runs this initializer once, even if several threads arrive together; the others wait for
    // it. A failed load is remembered as an empty optional and not tried again, so a library
    // installed later is noticed only after a restart.
    static const std::optional<LibArchive> lib = load();
    // The pointer leads into the static object: it is the same for each call, and the caller must
    // not delete it.
    return lib ? &*lib : nullptr;
}

} // namespace wf
