#include "offload/XXHash64.h"

#include <QtCore/QtEndian>

#include <bit>
#include <cstring>

namespace wf {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

inline std::uint64_t read64(const unsigned char *p)
{
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return qFromLittleEndian(value);
}

inline std::uint32_t read32(const unsigned char *p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return qFromLittleEndian(value);
}

inline std::uint64_t accumulate(std::uint64_t accumulator, std::uint64_t input)
{
    accumulator += input * kPrime2;
    accumulator = std::rotl(accumulator, 31);
    return accumulator * kPrime1;
}

inline std::uint64_t mergeRound(std::uint64_t hash, std::uint64_t lane)
{
    hash ^= accumulate(0, lane);
    return hash * kPrime1 + kPrime4;
}

} // namespace

XXHash64::XXHash64(std::uint64_t seed)
    : v1(seed + kPrime1 + kPrime2), v2(seed + kPrime2), v3(seed), v4(seed - kPrime1), seed(seed)
{
}

void XXHash64::update(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    total += std::uint64_t(bytes.size());

    auto stripe = [this](const unsigned char *at) {
        v1 = accumulate(v1, read64(at));
        v2 = accumulate(v2, read64(at + 8));
        v3 = accumulate(v3, read64(at + 16));
        v4 = accumulate(v4, read64(at + 24));
    };

    if (buffered > 0) {
        const auto take = std::min<std::ptrdiff_t>(end - p, 32 - buffered);
        std::memcpy(buffer.data() + buffered, p, size_t(take));
        buffered += int(take);
        p += take;
        if (buffered < 32)
            return;
        stripe(buffer.data());
        buffered = 0;
    }
    // The lanes live in locals over the caller's whole stripes, so the compiler keeps them in
    // registers through the loop.
    if (end - p >= 32) {
        std::uint64_t a = v1, b = v2, c = v3, d = v4;
        const unsigned char *const last = end - 32;
        do {
            a = accumulate(a, read64(p));
            b = accumulate(b, read64(p + 8));
            c = accumulate(c, read64(p + 16));
            d = accumulate(d, read64(p + 24));
            p += 32;
        } while (p <= last);
        v1 = a;
        v2 = b;
        v3 = c;
        v4 = d;
    }
    if (p < end) {
        std::memcpy(buffer.data(), p, size_t(end - p));
        buffered = int(end - p);
    }
}

std::uint64_t XXHash64::digest() const
{
    std::uint64_t hash;
    if (total >= 32) {
        hash = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        hash = mergeRound(hash, v1);
        hash = mergeRound(hash, v2);
        hash = mergeRound(hash, v3);
        hash = mergeRound(hash, v4);
    } else {
        hash = seed + kPrime5;
    }
    hash += total;

    const unsigned char *p = buffer.data();
    const unsigned char *const end = p + buffered;
    for (; end - p >= 8; p += 8) {
        hash ^= accumulate(0, read64(p));
        hash = std::rotl(hash, 27) * kPrime1 + kPrime4;
    }
    if (end - p >= 4) {
        hash ^= std::uint64_t(read32(p)) * kPrime1;
        hash = std::rotl(hash, 23) * kPrime2 + kPrime3;
        p += 4;
    }
    for (; p < end; ++p) {
        hash ^= std::uint64_t(*p) * kPrime5;
        hash = std::rotl(hash, 11) * kPrime1;
    }

    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}

} // namespace wf
