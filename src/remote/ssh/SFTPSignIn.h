#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/RemoteError.h"
#include "remote/ssh/SFTPLink.h"

#include <QtCore/QString>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// Told while a key of many rounds is derived: started (the file's name, its rounds) and
/// ended, however it ends. Called on the attempt's thread.
struct SFTPSlowKeyHooks {
    std::function<void(const QString &fileName, quint32 rounds)> started;
    std::function<void()> ended;
};

/// What an SFTP server's record signs in with, ready before any traffic: the user and password,
/// the key read from its file (the password is its passphrase), or the agent's socket once the
/// agent holds a key of a type offered. `cancelled` is asked while a slow key is derived: a
/// cancel answers `cancelled` at once and leaves the derivation to end by itself.
std::expected<SFTPCredentials, RemoteError> sftpCredentials(const RemoteConnection &connection, const QString &password,
                                                            const std::function<bool()> &cancelled,
                                                            const SFTPSlowKeyHooks &hooks = {});

/// The text of "~/.ssh/config"; none when it cannot be read.
std::optional<QString> sshConfigText();

/// Keys of more rounds than this are read on a thread of their own, with a notice.
quint32 sftpSlowKeyRounds();
/// Tests lower the threshold; 0 restores it.
void setSFTPSlowKeyRoundsForTesting(quint32 rounds);

} // namespace wf
