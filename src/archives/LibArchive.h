#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace wf {

/// The libarchive functions the archive reader, extraction, compression and the browser's
/// previews call, found in the library when first asked for rather than linked: libarchive
/// brings its compression and XML libraries into every launch, which most launches never open
/// an archive for. The soname is that of the header built against. Each member is the function
/// of the same name with "archive_" in front (error_number: archive_errno, since errno is a
/// macro). Any thread, as libarchive itself with one handle per thread.
struct LibArchive {
    /// The functions, the library loaded on the first call (once; later calls are O(1));
    /// nothing when it or one of the functions cannot be found.
    static const LibArchive *get();
    /// The functions, for code that holds a handle or an entry of the library's: only a loaded
    /// library gives one, so get() has answered them.
    static const LibArchive &loaded() { return *get(); }

    decltype(&::archive_read_new) read_new = nullptr;
    decltype(&::archive_read_free) read_free = nullptr;
    decltype(&::archive_read_support_filter_all) read_support_filter_all = nullptr;
    decltype(&::archive_read_support_format_all) read_support_format_all = nullptr;
    decltype(&::archive_read_support_format_raw) read_support_format_raw = nullptr;
    decltype(&::archive_read_add_passphrase) read_add_passphrase = nullptr;
    decltype(&::archive_read_open_filename) read_open_filename = nullptr;
    decltype(&::archive_read_next_header) read_next_header = nullptr;
    decltype(&::archive_read_data) read_data = nullptr;
    decltype(&::archive_read_data_skip) read_data_skip = nullptr;
    decltype(&::archive_write_new) write_new = nullptr;
    decltype(&::archive_write_free) write_free = nullptr;
    decltype(&::archive_write_set_format_zip) write_set_format_zip = nullptr;
    decltype(&::archive_write_set_format_7zip) write_set_format_7zip = nullptr;
    decltype(&::archive_write_set_format_pax_restricted) write_set_format_pax_restricted = nullptr;
    decltype(&::archive_write_add_filter_gzip) write_add_filter_gzip = nullptr;
    decltype(&::archive_write_add_filter_xz) write_add_filter_xz = nullptr;
    decltype(&::archive_write_set_options) write_set_options = nullptr;
    decltype(&::archive_write_open_fd) write_open_fd = nullptr;
    decltype(&::archive_write_header) write_header = nullptr;
    decltype(&::archive_write_data) write_data = nullptr;
    decltype(&::archive_write_close) write_close = nullptr;
    decltype(&::archive_error_string) error_string = nullptr;
    decltype(&::archive_errno) error_number = nullptr;
    decltype(&::archive_format) format = nullptr;
    decltype(&::archive_filter_count) filter_count = nullptr;
    decltype(&::archive_filter_code) filter_code = nullptr;
    decltype(&::archive_filter_bytes) filter_bytes = nullptr;
    decltype(&::archive_entry_new) entry_new = nullptr;
    decltype(&::archive_entry_free) entry_free = nullptr;
    decltype(&::archive_entry_pathname) entry_pathname = nullptr;
    decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8 = nullptr;
    decltype(&::archive_entry_hardlink) entry_hardlink = nullptr;
    decltype(&::archive_entry_hardlink_utf8) entry_hardlink_utf8 = nullptr;
    decltype(&::archive_entry_symlink) entry_symlink = nullptr;
    decltype(&::archive_entry_symlink_utf8) entry_symlink_utf8 = nullptr;
    decltype(&::archive_entry_filetype) entry_filetype = nullptr;
    decltype(&::archive_entry_perm) entry_perm = nullptr;
    decltype(&::archive_entry_size) entry_size = nullptr;
    decltype(&::archive_entry_size_is_set) entry_size_is_set = nullptr;
    decltype(&::archive_entry_mtime) entry_mtime = nullptr;
    decltype(&::archive_entry_mtime_nsec) entry_mtime_nsec = nullptr;
    decltype(&::archive_entry_mtime_is_set) entry_mtime_is_set = nullptr;
    decltype(&::archive_entry_is_encrypted) entry_is_encrypted = nullptr;
    decltype(&::archive_entry_is_data_encrypted) entry_is_data_encrypted = nullptr;
    decltype(&::archive_entry_copy_pathname) entry_copy_pathname = nullptr;
    decltype(&::archive_entry_copy_symlink) entry_copy_symlink = nullptr;
    decltype(&::archive_entry_copy_stat) entry_copy_stat = nullptr;
    decltype(&::archive_entry_set_perm) entry_set_perm = nullptr;
    decltype(&::archive_entry_set_size) entry_set_size = nullptr;
    decltype(&::archive_entry_unset_size) entry_unset_size = nullptr;
};

} // namespace wf
