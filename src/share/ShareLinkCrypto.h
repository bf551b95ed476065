#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>

namespace wf {

namespace platform {
class CancelToken;
}

/// Why sealing a link's payload failed. `description` is the system's text where there is one
/// ("No space left on device"), else a fixed one; it never holds key material.
struct ShareCryptoError {
    enum class Kind {
        random,        ///< the secure random generator gave no bytes
        opening,       ///< the source could not be opened or measured
        creating,      ///< the destination could not be made (already there, a link, no room)
        reading,       ///< reading the source failed
        writing,       ///< writing the destination failed
        cipher,        ///< the cipher refused the data
        sourceChanged, ///< the source grew or shrank while it was read
        cancelled,     ///< the caller cancelled
    };
    Kind kind = Kind::cipher;
    QString description;

    bool isCancelled() const { return kind == Kind::cancelled; }
    friend bool operator==(const ShareCryptoError &, const ShareCryptoError &) = default;
};

/// One link's 256-bit key. The bytes are wiped when the object goes; they are never logged,
/// stored in the settings or put on a command line (the key store keeps them in the keyring).
/// No text form is streamed to a log: `text()` is for the link's fragment only.
class ShareLinkKey
{
public:
    static constexpr std::size_t kSize = 32;

    /// A fresh key from the secure random generator; a failure when it gives none, never a
    /// key of zeros.
    static std::expected<ShareLinkKey, ShareCryptoError> generate();
    /// The key of exactly 32 bytes; none for any other length.
    static std::optional<ShareLinkKey> fromBytes(QByteArrayView bytes);

    ShareLinkKey(const ShareLinkKey &other);
    ShareLinkKey &operator=(const ShareLinkKey &other);
    ~ShareLinkKey();

    const unsigned char *data() const { return m_bytes.data(); }
    /// A copy of the raw bytes, for the key store.
    QByteArray toByteArray() const;
    /// The 43 characters of the link's fragment: base64URL() of the bytes.
    QString text() const;

    friend bool operator==(const ShareLinkKey &a, const ShareLinkKey &b) { return a.m_bytes == b.m_bytes; }

private:
    ShareLinkKey() = default;
    std::array<unsigned char, kSize> m_bytes{};
};

/// The encrypted form of what a link sends, with AES-256-GCM under the link's key:
///
/// - The payload file: "WFE1", a 4-byte nonce prefix drawn once per file, then N sealed chunks
///   back to back, N = max(1, ⌈S ÷ 1 MiB⌉) for a source of S bytes. Chunk i is the ciphertext
///   of up to 1 MiB of plaintext (every chunk but the last exactly 1 MiB) and its 16-byte tag,
///   under the nonce prefix ‖ i (u64 big-endian) and the associated data i (u64 big-endian) ‖
///   1 for the last chunk, 0 for the others. The file is 8 + S + 16 × N bytes, mode 0600.
/// - A sealed blob (the metadata record, the preview image): a random 12-byte nonce, the
///   ciphertext, the tag, with the context label ("meta", "preview") as associated data.
///
/// The app never reads a payload back: the recipient's browser does. Pure but for the files
/// encryptFile() touches; any thread.
namespace ShareLinkCrypto {

inline constexpr char kMagic[] = "WFE1";
inline constexpr qint64 kChunkSize = 1 << 20;
inline constexpr qint64 kTagSize = 16;
inline constexpr qint64 kHeaderSize = 8;
inline constexpr qint64 kNonceSize = 12;

/// The context labels of the two blobs a link carries.
inline constexpr char kMetaContext[] = "meta";
inline constexpr char kPreviewContext[] = "preview";

/// Seals the file at `source` into a new file at `destination` (made with mode 0600, never over
/// anything already there, never through a symbolic link). Streams: one chunk at a time.
/// Checks `token` before each chunk. On any failure, cancellation included, the destination
/// it made is removed again. Blocks on the disk: run it on ThreadPools::userInitiated().
std::expected<void, ShareCryptoError> encryptFile(const QString &source, const QString &destination, const ShareLinkKey &key,
                                                  const platform::CancelToken &token);

/// A fresh random nonce, then the ciphertext of `plaintext`, then the tag; the associated data
/// is the UTF-8 of `context`.
std::expected<QByteArray, ShareCryptoError> seal(QByteArrayView plaintext, const ShareLinkKey &key, const QString &context);

/// AES-256-GCM itself: the ciphertext of `plaintext` followed by its 16-byte tag, under a
/// 12-byte `nonce` and `associatedData`.
std::expected<QByteArray, ShareCryptoError> sealWithNonce(QByteArrayView plaintext, const ShareLinkKey &key, QByteArrayView nonce,
                                                          QByteArrayView associatedData);

/// Base64 in the URL-safe alphabet, without padding: 32 bytes give 43 characters.
QString base64URL(QByteArrayView bytes);

/// The metadata record that travels sealed with the "meta" context.
struct Meta {
    QString name;
    QString contentType;
    std::optional<QString> note;
    qint64 sizeBytes = 0;

    QJsonObject toJson() const;
    static Decoded<Meta> fromJson(const QJsonValue &json, const JsonContext &context = {});
    /// The compact JSON that is sealed.
    QByteArray jsonText() const;

    friend bool operator==(const Meta &, const Meta &) = default;
};

/// Replaces the secure random generator (nullptr: OpenSSL's again). The function fills the
/// bytes and answers whether it could.
using RandomSource = std::function<bool(unsigned char *bytes, std::size_t count)>;
void setRandomForTesting(RandomSource source);
/// Called after chunk `index` has been written, on encryptFile()'s thread (nullptr: nothing).
void setChunkWrittenForTesting(std::function<void(quint64 index)> hook);

} // namespace ShareLinkCrypto
} // namespace wf
