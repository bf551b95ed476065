#include "offload/OffloadChecksum.h"

#include "platform/DefaultsStore.h"

#include <openssl/evp.h>

namespace wf {

QString displayName(OffloadChecksum checksum)
{
    switch (checksum) {
    case OffloadChecksum::xxHash64: return QStringLiteral("xxHash64");
    case OffloadChecksum::md5: return QStringLiteral("MD5");
    case OffloadChecksum::sha1: return QStringLiteral("SHA-1");
    }
    return {};
}

QString hashListElement(OffloadChecksum checksum)
{
    switch (checksum) {
    case OffloadChecksum::xxHash64: return QStringLiteral("xxhash64be");
    case OffloadChecksum::md5: return QStringLiteral("md5");
    case OffloadChecksum::sha1: return QStringLiteral("sha1");
    }
    return {};
}

OffloadChecksum selectedOffloadChecksum(const platform::DefaultsStore &defaults)
{
    const std::optional<QString> stored = defaults.stringValue(QLatin1String(kOffloadChecksumKey));
    if (!stored)
        return OffloadChecksum::xxHash64;
    return fromRawValue<OffloadChecksum>(*stored).value_or(OffloadChecksum::xxHash64);
}

/// An OpenSSL digest context, owned.
struct OffloadChecksumHasher::DigestContext {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

OffloadChecksumHasher::OffloadChecksumHasher(OffloadChecksum algorithm) : m_algorithm(algorithm), m_xx(0)
{
    if (algorithm == OffloadChecksum::xxHash64)
        return;
    m_digest = std::make_unique<DigestContext>();
    EVP_DigestInit_ex(m_digest->context, algorithm == OffloadChecksum::md5 ? EVP_md5() : EVP_sha1(), nullptr);
}

OffloadChecksumHasher::OffloadChecksumHasher(const OffloadChecksumHasher &other) : m_algorithm(other.m_algorithm), m_xx(other.m_xx)
{
    if (other.m_digest) {
        m_digest = std::make_unique<DigestContext>();
        EVP_MD_CTX_copy_ex(m_digest->context, other.m_digest->context);
    }
}

OffloadChecksumHasher &OffloadChecksumHasher::operator=(const OffloadChecksumHasher &other)
{
    if (this != &other)
        *this = OffloadChecksumHasher(other);
    return *this;
}

OffloadChecksumHasher::OffloadChecksumHasher(OffloadChecksumHasher &&) noexcept = default;
OffloadChecksumHasher &OffloadChecksumHasher::operator=(OffloadChecksumHasher &&) noexcept = default;
OffloadChecksumHasher::~OffloadChecksumHasher() = default;

void OffloadChecksumHasher::update(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_digest)
        EVP_DigestUpdate(m_digest->context, bytes.data(), size_t(bytes.size()));
    else
        m_xx.update(bytes);
}

QString OffloadChecksumHasher::finalize() const
{
    if (!m_digest)
        return QStringLiteral("%1").arg(m_xx.digest(), 16, 16, QLatin1Char('0'));
    // Finished on a copy, so that the hasher goes on.
    DigestContext copy;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_MD_CTX_copy_ex(copy.context, m_digest->context) != 1 || EVP_DigestFinal_ex(copy.context, digest, &length) != 1)
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

} // namespace wf
