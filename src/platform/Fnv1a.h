#pragma once

#include <QtCore/QByteArray>

namespace wf::platform {

/// The 64-bit FNV-1a hash of `bytes`: a short, stable name for a longer text (not a secret, not
/// a check against tampering). Pure.
inline quint64 fnv1a64(const QByteArray &bytes)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= quint64(quint8(byte));
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace wf::platform
