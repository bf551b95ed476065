#pragma once

// libssh, readied once, and owners for its handles so that no path leaks one. The handle types
// are declared here as libssh names them, without its headers: only the files of this folder
// include libssh.

#include <memory>

struct ssh_session_struct;
struct ssh_key_struct;
struct sftp_session_struct;
struct sftp_file_struct;
struct sftp_dir_struct;
struct sftp_attributes_struct;

namespace wf::libssh {

struct Functions;

/// Loads and readies libssh for this process; the first call does the work, later ones return
/// at once. Any thread. libssh's messages go to the log category "com.fenwickery.wrenfold.ssh"
/// as warnings, and only its warnings: its protocol, packet and function levels print what
/// passes on the wire and are never passed on, whatever level a session asks for. The table of
/// its functions (remote/ssh/LibSshFunctions.h); nothing when libssh cannot be loaded.
const Functions *ready();

/// Frees each handle with libssh's own call. A file or folder handle must go before its SFTP
/// session, and that before its SSH session.
struct Free {
    void operator()(ssh_session_struct *session) const noexcept;
    void operator()(ssh_key_struct *key) const noexcept;
    void operator()(sftp_session_struct *sftp) const noexcept;
    void operator()(sftp_file_struct *file) const noexcept;
    void operator()(sftp_dir_struct *dir) const noexcept;
    void operator()(sftp_attributes_struct *attributes) const noexcept;
};

using Session = std::unique_ptr<ssh_session_struct, Free>;
using Key = std::unique_ptr<ssh_key_struct, Free>;
using SftpSession = std::unique_ptr<sftp_session_struct, Free>;
using SftpFile = std::unique_ptr<sftp_file_struct, Free>;
using SftpDir = std::unique_ptr<sftp_dir_struct, Free>;
using SftpAttributes = std::unique_ptr<sftp_attributes_struct, Free>;

} // namespace wf::libssh
