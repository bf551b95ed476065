#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace wf {

/// An SSH server's public host key as OpenSSH writes it: the key type name ("ssh-ed25519") and
/// the public-key blob. A plain value, any thread.
struct HostKey {
    QString type;
    QByteArray blob;

    /// "SHA256:" and the base64 of the blob's SHA-256 without "=" padding, exactly as
    /// `ssh-keygen -l` prints it, so that a person can compare it with their own tools.
    QString fingerprint() const;

    friend bool operator==(const HostKey &, const HostKey &) = default;
};

} // namespace wf
