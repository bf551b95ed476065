#pragma once

#include <QtCore/QByteArrayView>

#include <array>
#include <cstdint>

namespace wf {

/// One running 64-bit xxHash (XXH64) computation, fed piece by piece: every digest equals XXH64
/// of all the bytes passed to update() one after another, whatever the sizes of the pieces.
/// Whole 32-byte stripes are read straight from the caller's bytes; only a partial stripe
/// waits in `buffer`. A plain value; copy it to fork a computation.
struct XXHash64 {
    std::uint64_t v1 = 0, v2 = 0, v3 = 0, v4 = 0; ///< the four lane accumulators
    std::uint64_t seed = 0;
    std::uint64_t total = 0;                      ///< bytes consumed so far
    std::array<unsigned char, 32> buffer{};       ///< a partial stripe carried between updates
    int buffered = 0;                             ///< valid leading bytes of `buffer`, 0 to 31

    explicit XXHash64(std::uint64_t seed = 0);
    /// Feeds the next bytes; an empty run changes nothing. O(n).
    void update(QByteArrayView bytes);
    /// XXH64 of everything fed so far; the state stays as it was.
    std::uint64_t digest() const;

    friend bool operator==(const XXHash64 &, const XXHash64 &) = default;
};

} // namespace wf
