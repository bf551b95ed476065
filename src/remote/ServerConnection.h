#pragma once

namespace wf {

struct RemoteConnection;

/// Whether a saved server is connected now: an in-app server (sftp, ftp, ftps) while the
/// session registry holds a session for its session key; a mounted one (smb, webdav, davs)
/// while the mount table lists a mount whose source names it (ownsMount()), whatever folder it
/// is mounted on. The table is read afresh each time (one small procfs read, never the share
/// itself). GUI thread.
bool isServerConnected(const RemoteConnection &connection);

} // namespace wf
