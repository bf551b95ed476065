#pragma once

#include "model/RawValue.h"
#include "offload/XXHash64.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <memory>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The checksum that proves each copy of a card offload, as the person chose it. Stored by raw
/// value; listed in this order (the settings' picker too).
enum class OffloadChecksum { xxHash64, md5, sha1 };

template<>
inline constexpr auto rawValueTable<OffloadChecksum> = std::to_array<RawValueEntry<OffloadChecksum>>({
    {OffloadChecksum::xxHash64, "xxhash64"},
    {OffloadChecksum::md5, "md5"},
    {OffloadChecksum::sha1, "sha1"},
});

/// The settings key holding the chosen kind's raw value.
inline constexpr char kOffloadChecksumKey[] = "Wrenfold.settings.cardOffload.checksum";

/// "xxHash64", "MD5" or "SHA-1".
QString displayName(OffloadChecksum checksum);
/// The element a media hash list names a hash of this kind with: "xxhash64be", "md5", "sha1".
QString hashListElement(OffloadChecksum checksum);
/// The kind an offload uses: the one whose raw value the setting holds exactly; xxHash64 when
/// the setting is absent, no string, or no raw value. Any thread.
OffloadChecksum selectedOffloadChecksum(const platform::DefaultsStore &defaults);

/// Computes one offload checksum piece by piece. Only the chosen kind's state is fed. A value
/// owned by one task at a time; copies compute on independently.
class OffloadChecksumHasher
{
public:
    explicit OffloadChecksumHasher(OffloadChecksum algorithm);
    OffloadChecksumHasher(const OffloadChecksumHasher &other);
    OffloadChecksumHasher &operator=(const OffloadChecksumHasher &other);
    OffloadChecksumHasher(OffloadChecksumHasher &&) noexcept;
    OffloadChecksumHasher &operator=(OffloadChecksumHasher &&) noexcept;
    ~OffloadChecksumHasher();

    OffloadChecksum algorithm() const { return m_algorithm; }
    /// Feeds the next bytes; an empty run changes nothing.
    void update(QByteArrayView bytes);
    /// The digest text of everything fed so far; the hasher goes on as before. xxHash64: the
    /// 64-bit value as 16 lower-case hex digits, most significant first, zero-padded; MD5 and
    /// SHA-1: the digest bytes as lower-case hex.
    QString finalize() const;

private:
    struct DigestContext;

    OffloadChecksum m_algorithm;
    XXHash64 m_xx;
    std::unique_ptr<DigestContext> m_digest; ///< MD5 or SHA-1 (OpenSSL); none for xxHash64
};

} // namespace wf
