#include "remote/ssh/LibSsh.h"

#include "platform/Log.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <mutex>

namespace wf::libssh {

namespace {

WF_DEFINE_LOG(lcSsh, "ssh")

void logMessage(int priority, const char *, const char *text, void *)
{
    // The level is checked here as well as set below: a session's own verbosity option raises
    // libssh's process-wide level, and what it then prints (packets, key exchange) stays out.
    if (priority != SSH_LOG_WARN || !text)
        return;
    qCWarning(lcSsh).noquote() << QString::fromUtf8(text);
}

} // namespace

void ready()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (ssh_init() != SSH_OK)
            qCWarning(lcSsh) << "libssh could not be initialised";
        ssh_set_log_callback(&logMessage);
        ssh_set_log_level(SSH_LOG_WARN);
    });
}

void Free::operator()(ssh_session_struct *session) const noexcept { ssh_free(session); }
void Free::operator()(ssh_key_struct *key) const noexcept { ssh_key_free(key); }
void Free::operator()(sftp_session_struct *sftp) const noexcept { sftp_free(sftp); }
void Free::operator()(sftp_file_struct *file) const noexcept { sftp_close(file); }
void Free::operator()(sftp_dir_struct *dir) const noexcept { sftp_closedir(dir); }
void Free::operator()(sftp_attributes_struct *attributes) const noexcept { sftp_attributes_free(attributes); }

} // namespace wf::libssh
