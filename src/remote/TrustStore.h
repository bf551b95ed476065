#pragma once

#include "remote/HostKey.h"

#include <QtCore/QString>

namespace wf {

/// What the SSH trust files say about a server's host key.
enum class HostKeyState {
    trusted, // listed for the host, and revoked nowhere
    unknown, // no key listed for the host
    changed, // another key listed for the host: the person must look before trusting
};

/// The hosts a person trusted: SSH host keys in "known_hosts" (OpenSSH's own format, so that
/// `ssh-keygen` reads it) and TLS certificate fingerprints in "trusted_certificates.json", both
/// private files in the data folder. Any thread: the files are read on every question, and one
/// process-wide lock covers each load, change and save, so two trusts given at once both stay.
/// A host is the connection's host text (IPv6 brackets removed), compared exactly; trust belongs
/// to the host whatever the scheme, user or port.
class TrustStore
{
public:
    static bool isHostKeyTrusted(const QString &host, const HostKey &key);
    static bool hasTrustedHostKey(const QString &host);
    /// False when the file could not be written; a key already listed writes nothing.
    static bool trustHostKey(const QString &host, const HostKey &key);
    static bool forgetHostKeys(const QString &host);

    /// Our own file first, then the person's own OpenSSH files (read, never written) with
    /// OpenSSH's matching rules: patterns, hashed names, "[host]:port" for another port than 22.
    /// A key marked "@revoked" in any of them is never trusted.
    static HostKeyState hostKeyState(const QString &host, int port, const HostKey &key);

    static bool isCertificateTrusted(const QString &host, const QString &fingerprint);
    static bool hasTrustedCertificate(const QString &host);
    /// False when the file could not be written; a fingerprint already listed writes nothing.
    static bool trustCertificate(const QString &host, const QString &fingerprint);
    static bool forgetCertificates(const QString &host);

    /// Puts `key` in place of every key stored for the host, in one write: a changed key the
    /// person accepted leaves no window in which the host has no key at all.
    static bool replaceHostKeys(const QString &host, const HostKey &key);
    /// The same for the certificates of a host.
    static bool replaceCertificates(const QString &host, const QString &fingerprint);

    /// Trust for one attempt only: kept in this process's memory, never written, and counted
    /// as trusted by hostKeyState(), isHostKeyTrusted() and isCertificateTrusted() until
    /// forgetForThisAttempt(). The stored keys are left as they are, so a key accepted once
    /// never replaces or removes the one trusted before, and a crash leaves nothing behind.
    static void trustForThisAttempt(const QString &host, const HostKey &key);
    static void trustForThisAttempt(const QString &host, const QString &fingerprint);
    static void forgetForThisAttempt(const QString &host);

    /// "<data folder>/known_hosts" and "<data folder>/trusted_certificates.json".
    static QString hostKeysPath();
    static QString certificatesPath();
};

} // namespace wf
