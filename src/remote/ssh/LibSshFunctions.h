#pragma once

// The table of libssh's functions the files of this folder call, for them alone: it needs
// libssh's headers.

#include "remote/ssh/LibSsh.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

namespace wf::libssh {

/// The libssh functions the SSH and SFTP code calls, found in libssh when ready() is first
/// called rather than linked: linked, libssh (and what it brings) was loaded and bound before
/// main() at every launch, though most launches never reach a server. Named as libssh names
/// them. Any thread.
struct Functions {
    decltype(&::sftp_attributes_free) sftp_attributes_free = nullptr;
    decltype(&::sftp_canonicalize_path) sftp_canonicalize_path = nullptr;
    decltype(&::sftp_chmod) sftp_chmod = nullptr;
    decltype(&::sftp_close) sftp_close = nullptr;
    decltype(&::sftp_closedir) sftp_closedir = nullptr;
    decltype(&::sftp_dir_eof) sftp_dir_eof = nullptr;
    decltype(&::sftp_extension_supported) sftp_extension_supported = nullptr;
    decltype(&::sftp_free) sftp_free = nullptr;
    decltype(&::sftp_get_error) sftp_get_error = nullptr;
    decltype(&::sftp_init) sftp_init = nullptr;
    decltype(&::sftp_lstat) sftp_lstat = nullptr;
    decltype(&::sftp_mkdir) sftp_mkdir = nullptr;
    decltype(&::sftp_new) sftp_new = nullptr;
    decltype(&::sftp_opendir) sftp_opendir = nullptr;
    decltype(&::sftp_readdir) sftp_readdir = nullptr;
    decltype(&::sftp_rmdir) sftp_rmdir = nullptr;
    decltype(&::sftp_stat) sftp_stat = nullptr;
    decltype(&::ssh_channel_close) ssh_channel_close = nullptr;
    decltype(&::ssh_channel_free) ssh_channel_free = nullptr;
    decltype(&::ssh_channel_is_eof) ssh_channel_is_eof = nullptr;
    decltype(&::ssh_channel_new) ssh_channel_new = nullptr;
    decltype(&::ssh_channel_open_session) ssh_channel_open_session = nullptr;
    decltype(&::ssh_channel_read) ssh_channel_read = nullptr;
    decltype(&::ssh_channel_read_nonblocking) ssh_channel_read_nonblocking = nullptr;
    decltype(&::ssh_channel_request_subsystem) ssh_channel_request_subsystem = nullptr;
    decltype(&::ssh_channel_write) ssh_channel_write = nullptr;
    decltype(&::ssh_connect) ssh_connect = nullptr;
    decltype(&::ssh_disconnect) ssh_disconnect = nullptr;
    decltype(&::ssh_free) ssh_free = nullptr;
    decltype(&::ssh_get_error) ssh_get_error = nullptr;
    decltype(&::ssh_get_error_code) ssh_get_error_code = nullptr;
    decltype(&::ssh_get_fd) ssh_get_fd = nullptr;
    decltype(&::ssh_get_server_publickey) ssh_get_server_publickey = nullptr;
    decltype(&::ssh_init) ssh_init = nullptr;
    decltype(&::ssh_is_connected) ssh_is_connected = nullptr;
    decltype(&::ssh_key_free) ssh_key_free = nullptr;
    decltype(&::ssh_key_type) ssh_key_type = nullptr;
    decltype(&::ssh_key_type_to_char) ssh_key_type_to_char = nullptr;
    decltype(&::ssh_new) ssh_new = nullptr;
    decltype(&::ssh_options_set) ssh_options_set = nullptr;
    decltype(&::ssh_pki_export_pubkey_base64) ssh_pki_export_pubkey_base64 = nullptr;
    decltype(&::ssh_pki_import_privkey_base64) ssh_pki_import_privkey_base64 = nullptr;
    decltype(&::ssh_set_blocking) ssh_set_blocking = nullptr;
    decltype(&::ssh_set_log_callback) ssh_set_log_callback = nullptr;
    decltype(&::ssh_set_log_level) ssh_set_log_level = nullptr;
    decltype(&::ssh_string_free_char) ssh_string_free_char = nullptr;
    decltype(&::ssh_userauth_agent) ssh_userauth_agent = nullptr;
    decltype(&::ssh_userauth_kbdint) ssh_userauth_kbdint = nullptr;
    decltype(&::ssh_userauth_kbdint_getnprompts) ssh_userauth_kbdint_getnprompts = nullptr;
    decltype(&::ssh_userauth_kbdint_getprompt) ssh_userauth_kbdint_getprompt = nullptr;
    decltype(&::ssh_userauth_kbdint_setanswer) ssh_userauth_kbdint_setanswer = nullptr;
    decltype(&::ssh_userauth_list) ssh_userauth_list = nullptr;
    decltype(&::ssh_userauth_none) ssh_userauth_none = nullptr;
    decltype(&::ssh_userauth_password) ssh_userauth_password = nullptr;
    decltype(&::ssh_userauth_publickey) ssh_userauth_publickey = nullptr;
};

/// The table ready() loaded: only once it has answered one, as it has when a session, key or
/// handle of libssh exists.
const Functions &api();

} // namespace wf::libssh
