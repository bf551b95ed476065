#include "share/ShareLinkCrypto.h"

#include "platform/CancelToken.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "share/ShareItemFile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ShareLinkCrypto", text);
}

ShareCryptoError failure(ShareCryptoError::Kind kind, QString description)
{
    return ShareCryptoError{kind, std::move(description)};
}

ShareCryptoError systemFailure(ShareCryptoError::Kind kind, int code)
{
    return failure(kind, platform::PosixError::fromErrno(code).description);
}

ShareCryptoError randomFailure()
{
    return failure(ShareCryptoError::Kind::random, tr("The system’s secure random generator gave no bytes."));
}

ShareCryptoError cipherFailure()
{
    return failure(ShareCryptoError::Kind::cipher, tr("The encryption library could not encrypt the data."));
}

// ---- test hooks -------------------------------------------------------------------------

QMutex g_hooksMutex;
ShareLinkCrypto::RandomSource g_random;
std::function<void(quint64)> g_chunkWritten;

bool randomBytes(unsigned char *bytes, std::size_t count)
{
    ShareLinkCrypto::RandomSource replaced;
    {
        QMutexLocker lock(&g_hooksMutex);
        replaced = g_random;
    }
    if (replaced)
        return replaced(bytes, count);
    return count <= std::size_t(INT_MAX) && RAND_bytes(bytes, int(count)) == 1;
}

void chunkWritten(quint64 index)
{
    std::function<void(quint64)> hook;
    {
        QMutexLocker lock(&g_hooksMutex);
        hook = g_chunkWritten;
    }
    if (hook)
        hook(index);
}

// ---- AES-256-GCM ------------------------------------------------------------------------

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

// Encrypts `length` bytes at `data` in place and writes the 16-byte tag at `tag`.
bool gcmSealInPlace(const ShareLinkKey &key, const unsigned char *nonce, std::size_t nonceLength, const unsigned char *associated,
                    std::size_t associatedLength, unsigned char *data, std::size_t length, unsigned char *tag)
{
    if (length > std::size_t(INT_MAX) || associatedLength > std::size_t(INT_MAX))
        return false;
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context)
        return false;
    int written = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceLength), nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) != 1)
        return false;
    if (associatedLength > 0 && EVP_EncryptUpdate(context.get(), nullptr, &written, associated, int(associatedLength)) != 1)
        return false;
    if (length > 0 && (EVP_EncryptUpdate(context.get(), data, &written, data, int(length)) != 1 || std::size_t(written) != length))
        return false;
    // GCM is a stream mode: finishing writes no bytes, only completes the tag.
    if (EVP_EncryptFinal_ex(context.get(), data + length, &written) != 1 || written != 0)
        return false;
    return EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(ShareLinkCrypto::kTagSize), tag) == 1;
}

// ---- the payload file -------------------------------------------------------------------

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing errors change nothing of what was written or read
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads until `length` bytes are in or the file ends; the count read, or the errno.
std::expected<std::size_t, int> readFully(int fd, unsigned char *into, std::size_t length)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, into + got, length - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno);
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

std::expected<void, int> writeFully(int fd, const unsigned char *from, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, from + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno);
        }
        done += std::size_t(n);
    }
    return {};
}

void putBigEndian64(unsigned char *at, quint64 value)
{
    qToBigEndian(value, at);
}

ShareCryptoError changedFailure()
{
    return failure(ShareCryptoError::Kind::sourceChanged, tr("The file changed while it was being encrypted."));
}

// Writes the sealed chunks of `source` to `destination` after the header.
std::expected<void, ShareCryptoError> sealChunks(int source, int destination, qint64 size, const unsigned char *prefix,
                                                 const ShareLinkKey &key, const platform::CancelToken &token)
{
    using Kind = ShareCryptoError::Kind;
    const quint64 count = size == 0 ? 1 : quint64((size + ShareLinkCrypto::kChunkSize - 1) / ShareLinkCrypto::kChunkSize);
    // One buffer: the plaintext is encrypted where it lies and its tag follows it.
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[std::size_t(ShareLinkCrypto::kChunkSize + ShareLinkCrypto::kTagSize)]);
    unsigned char nonce[ShareLinkCrypto::kNonceSize];
    std::copy(prefix, prefix + 4, nonce);
    unsigned char associated[9];
    for (quint64 index = 0; index < count; ++index) {
        if (token.isCancelled())
            return std::unexpected(failure(Kind::cancelled, platform::PosixError::cancelled().description));
        const bool last = index + 1 == count;
        const std::size_t expected = std::size_t(std::min<qint64>(ShareLinkCrypto::kChunkSize, size - qint64(index) * ShareLinkCrypto::kChunkSize));
        const std::expected<std::size_t, int> got = readFully(source, buffer.get(), expected);
        if (!got)
            return std::unexpected(systemFailure(Kind::reading, got.error()));
        // The format has no lengths: a short chunk before the end would cut the file for every
        // reader, and a short last one would not match the size the link announces.
        if (*got != expected)
            return std::unexpected(changedFailure());
        putBigEndian64(nonce + 4, index);
        putBigEndian64(associated, index);
        associated[8] = last ? 1 : 0;
        if (!gcmSealInPlace(key, nonce, sizeof nonce, associated, sizeof associated, buffer.get(), expected, buffer.get() + expected))
            return std::unexpected(cipherFailure());
        if (const std::expected<void, int> written = writeFully(destination, buffer.get(), expected + std::size_t(ShareLinkCrypto::kTagSize));
            !written)
            return std::unexpected(systemFailure(Kind::writing, written.error()));
        chunkWritten(index);
    }
    // Bytes past the measured size would be silently left out of the link.
    unsigned char probe = 0;
    const std::expected<std::size_t, int> more = readFully(source, &probe, 1);
    if (!more)
        return std::unexpected(systemFailure(Kind::reading, more.error()));
    if (*more != 0)
        return std::unexpected(changedFailure());
    return {};
}

} // namespace

// ---- the key ----------------------------------------------------------------------------

std::expected<ShareLinkKey, ShareCryptoError> ShareLinkKey::generate()
{
    ShareLinkKey key;
    if (!randomBytes(key.m_bytes.data(), kSize))
        return std::unexpected(randomFailure());
    return key;
}

std::optional<ShareLinkKey> ShareLinkKey::fromBytes(QByteArrayView bytes)
{
    if (std::size_t(bytes.size()) != kSize)
        return std::nullopt;
    ShareLinkKey key;
    std::copy(bytes.begin(), bytes.end(), key.m_bytes.begin());
    return key;
}

ShareLinkKey::ShareLinkKey(const ShareLinkKey &other) : m_bytes(other.m_bytes) { }

ShareLinkKey &ShareLinkKey::operator=(const ShareLinkKey &other)
{
    m_bytes = other.m_bytes;
    return *this;
}

ShareLinkKey::~ShareLinkKey()
{
    OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
}

QByteArray ShareLinkKey::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), qsizetype(kSize));
}

QString ShareLinkKey::text() const
{
    return ShareLinkCrypto::base64URL(QByteArrayView(m_bytes.data(), qsizetype(kSize)));
}

// ---- the format -------------------------------------------------------------------------

namespace ShareLinkCrypto {

std::expected<void, ShareCryptoError> encryptFile(const QString &source, const QString &destination, const ShareLinkKey &key,
                                                  const platform::CancelToken &token)
{
    using Kind = ShareCryptoError::Kind;
    const std::optional<QByteArray> sourcePath = platform::nativePath(source);
    if (!sourcePath)
        return std::unexpected(systemFailure(Kind::opening, EILSEQ));
    const std::optional<QByteArray> destinationPath = platform::nativePath(destination);
    if (!destinationPath)
        return std::unexpected(systemFailure(Kind::creating, EILSEQ));

    const FileDescriptor in(openItemToSend(*sourcePath));
    if (in.get() < 0)
        return std::unexpected(systemFailure(Kind::opening, errno));
    // Measured once: the chunk count is fixed from here on.
    const off_t size = ::lseek(in.get(), 0, SEEK_END);
    if (size < 0 || ::lseek(in.get(), 0, SEEK_SET) != 0)
        return std::unexpected(systemFailure(Kind::opening, errno));

    // Drawn before anything is created, so a failing generator leaves no file behind.
    unsigned char header[kHeaderSize] = {'W', 'F', 'E', '1', 0, 0, 0, 0};
    if (!randomBytes(header + 4, 4))
        return std::unexpected(randomFailure());

    int fd = -1;
    do
        fd = ::open(destinationPath->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::unexpected(systemFailure(Kind::creating, errno));
    const FileDescriptor out(fd);

    std::expected<void, ShareCryptoError> result;
    if (::fchmod(out.get(), 0600) != 0)
        result = std::unexpected(systemFailure(Kind::creating, errno));
    else if (const std::expected<void, int> written = writeFully(out.get(), header, sizeof header); !written)
        result = std::unexpected(systemFailure(Kind::writing, written.error()));
    else
        result = sealChunks(in.get(), out.get(), qint64(size), header + 4, key, token);
    if (!result) {
        // Only the file made above goes: nothing half-sealed stays under the name asked for.
        ::unlink(destinationPath->constData());
    }
    return result;
}

std::expected<QByteArray, ShareCryptoError> sealWithNonce(QByteArrayView plaintext, const ShareLinkKey &key, QByteArrayView nonce,
                                                          QByteArrayView associatedData)
{
    if (nonce.isEmpty())
        return std::unexpected(cipherFailure());
    QByteArray sealed(plaintext.size() + qsizetype(kTagSize), Qt::Uninitialized);
    std::copy(plaintext.begin(), plaintext.end(), sealed.begin());
    auto *data = reinterpret_cast<unsigned char *>(sealed.data());
    if (!gcmSealInPlace(key, reinterpret_cast<const unsigned char *>(nonce.data()), std::size_t(nonce.size()),
                        reinterpret_cast<const unsigned char *>(associatedData.data()), std::size_t(associatedData.size()), data,
                        std::size_t(plaintext.size()), data + plaintext.size()))
        return std::unexpected(cipherFailure());
    return sealed;
}

std::expected<QByteArray, ShareCryptoError> seal(QByteArrayView plaintext, const ShareLinkKey &key, const QString &context)
{
    unsigned char nonce[kNonceSize];
    if (!randomBytes(nonce, sizeof nonce))
        return std::unexpected(randomFailure());
    const QByteArray label = context.toUtf8();
    const QByteArrayView nonceView(nonce, qsizetype(sizeof nonce));
    std::expected<QByteArray, ShareCryptoError> sealed = sealWithNonce(plaintext, key, nonceView, label);
    if (!sealed)
        return sealed;
    return nonceView.toByteArray() + *sealed;
}

QString base64URL(QByteArrayView bytes)
{
    // Read where the bytes lie: no copy of a key is left behind on the heap.
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), bytes.size());
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QJsonObject Meta::toJson() const
{
    return JsonObjectWriter().put("name", name).put("contentType", contentType).put("note", note).put("sizeBytes", sizeBytes).object();
}

Decoded<Meta> Meta::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    Meta meta;
    in.required("name", meta.name);
    in.required("contentType", meta.contentType);
    in.optional("note", meta.note);
    in.required("sizeBytes", meta.sizeBytes);
    return in.finish(std::move(meta));
}

QByteArray Meta::jsonText() const
{
    // In the record's own key order, as the recipient's page documents it.
    return OrderedJsonWriter().put("name", name).put("contentType", contentType).put("note", note).put("sizeBytes", sizeBytes).text();
}

void setRandomForTesting(RandomSource source)
{
    QMutexLocker lock(&g_hooksMutex);
    g_random = std::move(source);
}

void setChunkWrittenForTesting(std::function<void(quint64 index)> hook)
{
    QMutexLocker lock(&g_hooksMutex);
    g_chunkWritten = std::move(hook);
}

} // namespace ShareLinkCrypto
} // namespace wf
