/*
 * Loads libssh at run time and keeps its functions in one table for the whole process. load()
 * opens the library, looks up the entry points, initialises it and installs the log callback;
 * ready() runs that once and remembers the outcome, success or failure. api() gives the same table
 * as a reference, and the deleters in Free release handles through it. So ready() must have
 * returned a table before anything calls api() or destroys a non-empty handle.
 */
#include "remote/ssh/LibSshFunctions.h"

#include "platform/Log.h"
#include "platform/SharedLibrary.h"

#include <optional>

namespace wf::libssh {

namespace {

WF_DEFINE_LOG(lcSsh, "ssh")

/// libssh's soname, that of the headers built against.
constexpr const char *kLibSsh = "libssh.so.4";

// libssh calls this through a function pointer, so the signature has to match its callback type;
// the unnamed parameters, the logging function's name and the user data, are not used.
void logMessage(int priority, const char *, const char *text, void *)
{
    // The level is checked here as well as set below: a session's own verbosity option raises
    // libssh's process-wide level, and what it then prints (packets, key exchange) stays out.
    if (priority != SSH_LOG_WARN || !text)
        return;
    // noquote() keeps QDebug from putting the message in quotation marks and escaping its
    // characters.
    qCWarning(lcSsh).noquote() << QString::fromUtf8(text);
}

// All or nothing: a table is returned only when the library opened and every name below resolved,
// so its users need not test those pointers one by one.
std::optional<Functions> load()
{
    namespace SharedLibrary = platform::SharedLibrary;
    void *library = SharedLibrary::open(kLibSsh);
    if (!library)
        return std::nullopt;
    Functions functions;
    // The && chain stops at the first name that does not resolve: if sftp_chmod fails, sftp_close
    // and the rest are not tried. A function added to the table needs a line here too, with the
    // string and the member naming the same function, since the lookup goes by the string.
    const bool found = SharedLibrary::resolve(library, "sftp_attributes_free", functions.sftp_attributes_free)
                    && SharedLibrary::resolve(library, "sftp_canonicalize_path", functions.sftp_canonicalize_path)
                    && SharedLibrary::resolve(library, "sftp_chmod", functions.sftp_chmod)
                    && SharedLibrary::resolve(library, "sftp_close", functions.sftp_close)
                    && SharedLibrary::resolve(library, "sftp_closedir", functions.sftp_closedir)
                    && SharedLibrary::resolve(library, "sftp_dir_eof", functions.sftp_dir_eof)
                    && SharedLibrary::resolve(library, "sftp_extension_supported", functions.sftp_extension_supported)
                    && SharedLibrary::resolve(library, "sftp_free", functions.sftp_free)
                    && SharedLibrary::resolve(library, "sftp_get_error", functions.sftp_get_error)
                    && SharedLibrary::resolve(library, "sftp_init", functions.sftp_init)
                    && SharedLibrary::resolve(library, "sftp_lstat", functions.sftp_lstat)
                    && SharedLibrary::resolve(library, "sftp_mkdir", functions.sftp_mkdir)
                    && SharedLibrary::resolve(library, "sftp_new", functions.sftp_new)
                    && SharedLibrary::resolve(library, "sftp_opendir", functions.sftp_opendir)
                    && SharedLibrary::resolve(library, "sftp_readdir", functions.sftp_readdir)
                    && SharedLibrary::resolve(library, "sftp_rmdir", functions.sftp_rmdir)
                    && SharedLibrary::resolve(library, "sftp_stat", functions.sftp_stat)
                    && SharedLibrary::resolve(library, "ssh_channel_close", functions.ssh_channel_close)
                    && SharedLibrary::resolve(library, "ssh_channel_free", functions.ssh_channel_free)
                    && SharedLibrary::resolve(library, "ssh_channel_is_eof", functions.ssh_channel_is_eof)
                    && SharedLibrary::resolve(library, "ssh_channel_new", functions.ssh_channel_new)
                    && SharedLibrary::resolve(library, "ssh_channel_open_session", functions.ssh_channel_open_session)
                    && SharedLibrary::resolve(library, "ssh_channel_read", functions.ssh_channel_read)
                    && SharedLibrary::resolve(library, "ssh_channel_read_nonblocking", functions.ssh_channel_read_nonblocking)
                    && SharedLibrary::resolve(library, "ssh_channel_request_subsystem", functions.ssh_channel_request_subsystem)
                    && SharedLibrary::resolve(library, "ssh_channel_write", functions.ssh_channel_write)
                    && SharedLibrary::resolve(library, "ssh_connect", functions.ssh_connect)
                    && SharedLibrary::resolve(library, "ssh_disconnect", functions.ssh_disconnect)
                    && SharedLibrary::resolve(library, "ssh_free", functions.ssh_free)
                    && SharedLibrary::resolve(library, "ssh_get_error", functions.ssh_get_error)
                    && SharedLibrary::resolve(library, "ssh_get_error_code", functions.ssh_get_error_code)
                    && SharedLibrary::resolve(library, "ssh_get_fd", functions.ssh_get_fd)
                    && SharedLibrary::resolve(library, "ssh_get_server_publickey", functions.ssh_get_server_publickey)
                    && SharedLibrary::resolve(library, "ssh_init", functions.ssh_init)
                    && SharedLibrary::resolve(library, "ssh_is_connected", functions.ssh_is_connected)
                    && SharedLibrary::resolve(library, "ssh_key_free", functions.ssh_key_free)
                    && SharedLibrary::resolve(library, "ssh_key_type", functions.ssh_key_type)
                    && SharedLibrary::resolve(library, "ssh_key_type_to_char", functions.ssh_key_type_to_char)
                    && SharedLibrary::resolve(library, "ssh_new", functions.ssh_new)
                    && SharedLibrary::resolve(library, "ssh_options_set", functions.ssh_options_set)
                    && SharedLibrary::resolve(library, "ssh_pki_export_pubkey_base64", functions.ssh_pki_export_pubkey_base64)
                    && SharedLibrary::resolve(library, "ssh_pki_import_privkey_base64", functions.ssh_pki_import_privkey_base64)
                    && SharedLibrary::resolve(library, "ssh_set_blocking", functions.ssh_set_blocking)
                    && SharedLibrary::resolve(library, "ssh_set_log_callback", functions.ssh_set_log_callback)
                    && SharedLibrary::resolve(library, "ssh_set_log_level", functions.ssh_set_log_level)
                    && SharedLibrary::resolve(library, "ssh_string_free_char", functions.ssh_string_free_char)
                    && SharedLibrary::resolve(library, "ssh_userauth_agent", functions.ssh_userauth_agent)
                    && SharedLibrary::resolve(library, "ssh_userauth_kbdint", functions.ssh_userauth_kbdint)
                    && SharedLibrary::resolve(library, "ssh_userauth_kbdint_getnprompts", functions.ssh_userauth_kbdint_getnprompts)
                    && SharedLibrary::resolve(library, "ssh_userauth_kbdint_getprompt", functions.ssh_userauth_kbdint_getprompt)
                    && SharedLibrary::resolve(library, "ssh_userauth_kbdint_setanswer", functions.ssh_userauth_kbdint_setanswer)
                    && SharedLibrary::resolve(library, "ssh_userauth_list", functions.ssh_userauth_list)
                    && SharedLibrary::resolve(library, "ssh_userauth_none", functions.ssh_userauth_none)
                    && SharedLibrary::resolve(library, "ssh_userauth_password", functions.ssh_userauth_password)
                    && SharedLibrary::resolve(library, "ssh_userauth_publickey", functions.ssh_userauth_publickey);
    // A libssh that lacks even one of these functions is treated like an absent one. The partly
    // filled table is dropped before anything has been called through it.
    if (!found)
        return std::nullopt;
    // A failed initialisation is logged and the table is still returned, so a non-null ready()
    // means loaded and resolved, not initialised.
    if (functions.ssh_init() != SSH_OK)
        qCWarning(lcSsh) << "libssh could not be initialised";
    functions.ssh_set_log_callback(&logMessage);
    // This matches the one priority logMessage() lets through; raising the level here alone would
    // show nothing more.
    functions.ssh_set_log_level(SSH_LOG_WARN);
    return functions;
}

} // namespace

const Functions *ready()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait for load() to finish. An empty result is kept as well, so a failed load is not
    // tried again in this process.
    static const std::optional<Functions> functions = load();
    // The pointer leads into the static itself, so callers may keep it but do not own it.
    return functions ? &*functions : nullptr;
}

// Precondition: ready() answers non-null. The result is dereferenced without a test, which suits
// code that already holds a libssh handle.
const Functions &api()
{
    return *ready();
}

// unique_ptr calls its deleter only for a non-null pointer, so an empty owner never gets as far as
// api() and can be destroyed even where libssh did not load.
void Free::operator()(ssh_session_struct *session) const noexcept { api().ssh_free(session); }
void Free::operator()(ssh_key_struct *key) const noexcept { api().ssh_key_free(key); }
void Free::operator()(sftp_session_struct *sftp) const noexcept { api().sftp_free(sftp); }
// Closing a remote file sends a request over its SFTP session, which is why that session must
// still exist. The result is dropped here; code that has to know whether the close succeeded must
// release() the handle and call sftp_close() itself.
void Free::operator()(sftp_file_struct *file) const noexcept { api().sftp_close(file); }
void Free::operator()(sftp_dir_struct *dir) const noexcept { api().sftp_closedir(dir); }
void Free::operator()(sftp_attributes_struct *attributes) const noexcept { api().sftp_attributes_free(attributes); }

} // namespace wf::libssh
