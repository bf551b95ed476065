#pragma once

#include "remote/ssh/LibSsh.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <expected>

namespace wf {

/// The private-key file a person chose for SFTP sign-in, turned into a key libssh signs with.
/// Reads OpenSSH key files (plain, or encrypted with a cipher libssh decrypts safely) and PEM
/// files (SEC 1 EC, PKCS#1 RSA and PKCS#8, encrypted or not) holding an Ed25519, ECDSA (P-256,
/// P-384, P-521) or RSA key. Pure: touches no file and logs nothing of a key or passphrase.
/// Any thread.
class OpenSSHPrivateKeyFile
{
public:
    OpenSSHPrivateKeyFile() = delete;

    /// Why a file gives no key; no text of its own (the sign-in says the key is unreadable).
    struct Failure {
        enum class Kind {
            unsupportedCipher, ///< name: the cipher's or key derivation's name as stored
            otherKind,         ///< not a private key of a kind read here
            wrongPassphrase,   ///< empty for an encrypted file, or not the one it was encrypted with
            malformed,         ///< anything that cannot be parsed
        };
        Kind kind = Kind::malformed;
        QString name;

        static Failure unsupportedCipher(QString name) { return {Kind::unsupportedCipher, std::move(name)}; }
        static Failure otherKind() { return {Kind::otherKind, {}}; }
        static Failure wrongPassphrase() { return {Kind::wrongPassphrase, {}}; }
        static Failure malformed() { return {Kind::malformed, {}}; }
        friend bool operator==(const Failure &, const Failure &) = default;
    };

    /// What a file says of its protection, known without deriving anything.
    struct Header {
        QString cipher; ///< the OpenSSH cipher name; empty for PEM
        QString kdf;    ///< the OpenSSH key derivation's name; empty for PEM
        quint32 rounds = 0; ///< bcrypt rounds of an encrypted OpenSSH file, else 0
        bool isEncrypted = false;
        friend bool operator==(const Header &, const Header &) = default;
    };

    /// A private key read from a file. Owns its libssh key, which goes with it.
    class Key
    {
    public:
        /// "ssh-ed25519", "ecdsa-sha2-nistp256" (384, 521) or "ssh-rsa".
        const QString &typeName() const { return m_typeName; }
        /// The public-key blob, as an agent or a server names the key.
        const QByteArray &publicBlob() const { return m_publicBlob; }
        /// The libssh key, for the sign-in; it belongs to this object.
        ssh_key_struct *get() const { return m_key.get(); }

    private:
        friend class OpenSSHPrivateKeyFile;
        Key(libssh::Key key, QString typeName, QByteArray publicBlob)
            : m_key(std::move(key)), m_typeName(std::move(typeName)), m_publicBlob(std::move(publicBlob))
        {
        }
        libssh::Key m_key;
        QString m_typeName;
        QByteArray m_publicBlob;
    };

    /// The key in a file's bytes, decrypted with `passphrase` (empty when the person gave
    /// none). Blocks while the key is derived from the passphrase, which takes time in
    /// proportion to the file's rounds (header() tells them) and cannot be interrupted: a file
    /// of many rounds belongs on a thread of its own. Every copy made here of the file's text
    /// and of the passphrase is wiped before it returns.
    static std::expected<Key, Failure> read(const QByteArray &bytes, const QString &passphrase);

    /// What read() checks before it derives or decrypts anything, alone; answers at once.
    static std::expected<Header, Failure> header(const QByteArray &bytes);
};

} // namespace wf
