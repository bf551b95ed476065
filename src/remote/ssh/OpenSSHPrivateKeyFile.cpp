#include "remote/ssh/OpenSSHPrivateKeyFile.h"

#include "remote/ssh/KeyFileReader.h"
#include "remote/ssh/LibSshFunctions.h"
#include "remote/ssh/SecretBytes.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <optional>

namespace wf {

namespace {

using Failure = OpenSSHPrivateKeyFile::Failure;
using Header = OpenSSHPrivateKeyFile::Header;

enum class Form { openSSH, pem };

struct Label {
    QByteArrayView name;
    Form form;
};

// In the order they are looked for: an EC PEM block wins over an OpenSSH one in the same file.
constexpr std::array kLabels{
    Label{"EC PRIVATE KEY", Form::pem},  Label{"OPENSSH PRIVATE KEY", Form::openSSH},
    Label{"RSA PRIVATE KEY", Form::pem}, Label{"PRIVATE KEY", Form::pem},
    Label{"ENCRYPTED PRIVATE KEY", Form::pem},
};

// The ciphers libssh decrypts safely. Its AEAD ones (chacha20-poly1305@openssh.com and the
// aes-gcm pair) crash it while it reads a key file, so such a file never reaches it.
constexpr std::array<QByteArrayView, 8> kCiphers{
    "none", "aes128-ctr", "aes192-ctr", "aes256-ctr", "aes128-cbc", "aes192-cbc", "aes256-cbc", "3des-cbc",
};

constexpr std::array<QByteArrayView, 5> kKeyTypes{
    "ssh-ed25519", "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521", "ssh-rsa",
};

constexpr QByteArrayView kMagic("openssh-key-v1\0", 15);
constexpr QByteArrayView kOpenSSHBegin = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
constexpr QByteArrayView kOpenSSHEnd = "-----END OPENSSH PRIVATE KEY-----\n";

template <size_t N>
bool isOneOf(QByteArrayView value, const std::array<QByteArrayView, N> &names)
{
    return std::find(names.begin(), names.end(), value) != names.end();
}

/// The file's private-key block, from its BEGIN line to the end of its END marker.
struct Block {
    Form form;
    QByteArrayView text;
};

std::expected<Block, Failure> findBlock(QByteArrayView bytes)
{
    for (const Label &label : kLabels) {
        if (!bytes.contains(QByteArray("BEGIN ").append(label.name)))
            continue;
        const QByteArray begin = QByteArray("-----BEGIN ").append(label.name).append("-----");
        const QByteArray end = QByteArray("-----END ").append(label.name).append("-----");
        const qsizetype from = bytes.indexOf(begin);
        const qsizetype to = from < 0 ? -1 : bytes.indexOf(end, from + begin.size());
        if (to < 0)
            return std::unexpected(Failure::malformed());
        return Block{label.form, bytes.sliced(from, to + end.size() - from)};
    }
    return std::unexpected(Failure::otherKind());
}

/// The length of the line break at `at` (the Unicode ones in UTF-8 included), or 0.
qsizetype lineBreakAt(QByteArrayView text, qsizetype at)
{
    const char c = text[at];
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r')
        return 1;
    const QByteArrayView rest = text.sliced(at);
    if (rest.startsWith("\xc2\x85"))
        return 2;
    if (rest.startsWith("\xe2\x80\xa8") || rest.startsWith("\xe2\x80\xa9"))
        return 3;
    return 0;
}

/// The bytes an armoured block holds: its lines but the marker lines, joined and decoded as
/// strict Base64 (a space or tab left in a line makes it fail).
std::expected<SecretBytes, Failure> removeArmour(QByteArrayView block)
{
    SecretBytes joined = SecretBytes::withCapacity(block.size());
    qsizetype lineStart = 0;
    for (qsizetype at = 0; at <= block.size();) {
        const qsizetype breakLength = at < block.size() ? lineBreakAt(block, at) : 1;
        if (breakLength == 0) {
            ++at;
            continue;
        }
        const QByteArrayView line = block.sliced(lineStart, at - lineStart);
        if (!line.isEmpty() && !line.startsWith("-----"))
            joined.append(line);
        at += breakLength;
        lineStart = at;
    }
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(joined.view().data(), joined.size()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    SecretBytes bytes(std::move(decoded.decoded));
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::unexpected(Failure::malformed());
    return bytes;
}

/// The OpenSSH container's header, judged in this order: its layout, the cipher, the key
/// derivation, the passphrase (when one is given to judge), the derivation's options, the key's
/// type. Nothing is derived or decrypted.
std::expected<Header, Failure> readContainerHeader(QByteArrayView container, const SecretBytes *passphrase)
{
    KeyFileReader reader(container);
    if (reader.readRaw(kMagic.size()) != std::optional(kMagic))
        return std::unexpected(Failure::malformed());
    const std::optional<QByteArrayView> cipher = reader.readString();
    const std::optional<QByteArrayView> kdf = reader.readString();
    const std::optional<QByteArrayView> kdfOptions = reader.readString();
    const std::optional<quint32> keyCount = reader.readUInt32();
    const std::optional<QByteArrayView> publicKey = reader.readString();
    const std::optional<QByteArrayView> privateSection = reader.readString();
    if (!cipher || !kdf || !kdfOptions || !keyCount || !publicKey || !privateSection || !cipher->isValidUtf8()
        || !kdf->isValidUtf8() || *keyCount != 1)
        return std::unexpected(Failure::malformed());

    Header header{QString::fromUtf8(*cipher), QString::fromUtf8(*kdf), 0, *cipher != "none"};
    if (!isOneOf(*cipher, kCiphers))
        return std::unexpected(Failure::unsupportedCipher(header.cipher));
    if (header.isEncrypted) {
        if (*kdf != "bcrypt")
            return std::unexpected(Failure::unsupportedCipher(header.kdf));
        if (passphrase && passphrase->isEmpty())
            return std::unexpected(Failure::wrongPassphrase());
        // Any number of rounds is read (the caller judges the time it takes); none, or no salt,
        // is what bcrypt_pbkdf refuses.
        KeyFileReader options(*kdfOptions);
        const std::optional<QByteArrayView> salt = options.readString();
        const std::optional<quint32> rounds = options.readUInt32();
        if (!salt || !rounds || salt->isEmpty() || *rounds == 0)
            return std::unexpected(Failure::malformed());
        header.rounds = *rounds;
    }

    KeyFileReader publicReader(*publicKey);
    const std::optional<QByteArrayView> type = publicReader.readString();
    if (!type || !type->isValidUtf8())
        return std::unexpected(Failure::malformed());
    if (!isOneOf(*type, kKeyTypes))
        return std::unexpected(Failure::otherKind());
    return header;
}

/// The container armoured again, for libssh: it then reads exactly the bytes judged here.
SecretBytes armour(QByteArrayView container)
{
    constexpr qsizetype lineLength = 70;
    const SecretBytes base64(QByteArray::fromRawData(container.data(), container.size()).toBase64());
    SecretBytes text = SecretBytes::withCapacity(kOpenSSHBegin.size() + base64.size() + base64.size() / lineLength + 1
                                                 + kOpenSSHEnd.size());
    text.append(kOpenSSHBegin);
    for (qsizetype at = 0; at < base64.size(); at += lineLength) {
        text.append(base64.view().sliced(at, std::min(lineLength, base64.size() - at)));
        text.append("\n");
    }
    text.append(kOpenSSHEnd);
    return text;
}

/// What libssh is given in place of a passphrase prompt: a refusal. Without it, libssh lets
/// OpenSSL ask on the terminal for a PEM file's passphrase.
int refusePrompt(const char *, char *, size_t, int, int, void *) { return -1; }

struct Inspected {
    Header header;
    SecretBytes forLibSsh; ///< the text libssh reads
    QByteArrayView pemBlock; ///< the PEM block, for a PEM file
};

std::expected<Inspected, Failure> inspect(const QByteArray &bytes, const SecretBytes *passphrase)
{
    if (!QByteArrayView(bytes).isValidUtf8())
        return std::unexpected(Failure::malformed());
    const std::expected<Block, Failure> block = findBlock(bytes);
    if (!block)
        return std::unexpected(block.error());

    if (block->form == Form::pem) {
        Header header;
        header.isEncrypted = block->text.contains("ENCRYPTED");
        if (header.isEncrypted && passphrase && passphrase->isEmpty())
            return std::unexpected(Failure::wrongPassphrase());
        SecretBytes text;
        if (passphrase) {
            text = SecretBytes::withCapacity(block->text.size() + 1);
            text.append(block->text);
            text.append("\n");
        }
        return Inspected{header, std::move(text), block->text};
    }

    // Copies of a key's bytes are made only once its file is known to hold one.
    const std::expected<SecretBytes, Failure> container = removeArmour(block->text);
    if (!container)
        return std::unexpected(container.error());
    const std::expected<Header, Failure> header = readContainerHeader(container->view(), passphrase);
    if (!header)
        return std::unexpected(header.error());
    return Inspected{*header, passphrase ? armour(container->view()) : SecretBytes(), {}};
}

void appendUInt32(SecretBytes &bytes, quint32 value)
{
    char encoded[4];
    qToBigEndian(value, encoded);
    bytes.append(QByteArrayView(encoded, 4));
}

void appendString(SecretBytes &bytes, QByteArrayView string)
{
    appendUInt32(bytes, quint32(string.size()));
    bytes.append(string);
}

int givePassphrase(char *buffer, int size, int, void *passphrase)
{
    const QByteArrayView given = static_cast<const SecretBytes *>(passphrase)->view();
    if (given.isEmpty() || given.size() > size)
        return -1;
    std::copy(given.begin(), given.end(), buffer);
    return int(given.size());
}

/// An Ed25519 key of a PEM file in OpenSSH's form, read through OpenSSL. libssh 0.10 reads a
/// PKCS#8 Ed25519 key but cannot give its public half, without which no server can be signed in
/// to; in OpenSSH's form it can.
std::optional<SecretBytes> ed25519InOpenSSHForm(QByteArrayView pemBlock, const SecretBytes &passphrase)
{
    BIO *bio = BIO_new_mem_buf(pemBlock.data(), int(pemBlock.size()));
    EVP_PKEY *key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, &givePassphrase, const_cast<SecretBytes *>(&passphrase)) : nullptr;
    BIO_free(bio);
    unsigned char raw[64];
    size_t seedLength = 32, publicLength = 32;
    const bool read = key && EVP_PKEY_get_raw_private_key(key, raw, &seedLength) == 1
                   && EVP_PKEY_get_raw_public_key(key, raw + 32, &publicLength) == 1 && seedLength == 32 && publicLength == 32;
    EVP_PKEY_free(key);
    if (!read) {
        OPENSSL_cleanse(raw, sizeof raw);
        return std::nullopt;
    }
    const QByteArrayView seedAndPublic(reinterpret_cast<const char *>(raw), 64);
    const QByteArrayView publicKey = seedAndPublic.sliced(32);
    constexpr QByteArrayView type = "ssh-ed25519";

    SecretBytes publicBlob = SecretBytes::withCapacity(128);
    appendString(publicBlob, type);
    appendString(publicBlob, publicKey);
    SecretBytes privateSection = SecretBytes::withCapacity(256);
    appendUInt32(privateSection, 0x57524e46); // the two check numbers, equal
    appendUInt32(privateSection, 0x57524e46);
    appendString(privateSection, type);
    appendString(privateSection, publicKey);
    appendString(privateSection, seedAndPublic);
    appendString(privateSection, {}); // no comment
    for (char pad = 1; privateSection.size() % 8 != 0; ++pad)
        privateSection.append(QByteArrayView(&pad, 1));
    OPENSSL_cleanse(raw, sizeof raw);

    SecretBytes container = SecretBytes::withCapacity(512);
    container.append(kMagic);
    appendString(container, "none");
    appendString(container, "none");
    appendString(container, {});
    appendUInt32(container, 1);
    appendString(container, publicBlob.view());
    appendString(container, privateSection.view());
    return armour(container.view());
}

libssh::Key import(const SecretBytes &text, const SecretBytes &passphrase)
{
    ssh_key imported = nullptr;
    if (libssh::api().ssh_pki_import_privkey_base64(text.c_str(), passphrase.isEmpty() ? nullptr : passphrase.c_str(), &refusePrompt, nullptr,
                                      &imported)
        != SSH_OK) {
        libssh::api().ssh_key_free(imported);
        return nullptr;
    }
    return libssh::Key(imported);
}

QByteArray publicBlobOf(ssh_key key)
{
    char *base64 = nullptr;
    if (libssh::api().ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK || !base64)
        return {};
    const QByteArray blob = QByteArray::fromBase64(QByteArray(base64));
    libssh::api().ssh_string_free_char(base64);
    return blob;
}

} // namespace

std::expected<OpenSSHPrivateKeyFile::Header, Failure> OpenSSHPrivateKeyFile::header(const QByteArray &bytes)
{
    std::expected<Inspected, Failure> inspected = inspect(bytes, nullptr);
    if (!inspected)
        return std::unexpected(inspected.error());
    return inspected->header;
}

std::expected<OpenSSHPrivateKeyFile::Key, Failure> OpenSSHPrivateKeyFile::read(const QByteArray &bytes, const QString &passphrase)
{
    SecretBytes secret(passphrase.toUtf8());
    std::expected<Inspected, Failure> inspected = inspect(bytes, &secret);
    if (!inspected)
        return std::unexpected(inspected.error());

    // Without libssh no key is imported: as when it refuses one.
    libssh::Key key = libssh::ready() ? import(inspected->forLibSsh, secret) : nullptr;
    inspected->forLibSsh.wipe();
    if (!key)
        return std::unexpected(inspected->header.isEncrypted ? Failure::wrongPassphrase() : Failure::malformed());
    const char *type = libssh::api().ssh_key_type_to_char(libssh::api().ssh_key_type(key.get()));
    if (!type || !isOneOf(QByteArrayView(type), kKeyTypes))
        return std::unexpected(Failure::otherKind());

    QByteArray publicBlob = publicBlobOf(key.get());
    if (publicBlob.isEmpty() && libssh::api().ssh_key_type(key.get()) == SSH_KEYTYPE_ED25519 && !inspected->pemBlock.isEmpty()) {
        if (const std::optional<SecretBytes> openSSHForm = ed25519InOpenSSHForm(inspected->pemBlock, secret)) {
            key = import(*openSSHForm, SecretBytes());
            publicBlob = key ? publicBlobOf(key.get()) : QByteArray();
        }
    }
    secret.wipe();
    // A key that cannot name its public half cannot sign anyone in.
    if (publicBlob.isEmpty())
        return std::unexpected(Failure::malformed());
    return Key(std::move(key), QString::fromLatin1(type), std::move(publicBlob));
}

} // namespace wf
