#pragma once

// What the server transfer tests share: an outcome as its support code, and bytes that differ
// from one position to the next.

#include "remote/RemoteError.h"
#include "remote/RemoteFailure.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <expected>

namespace wf::test {

/// "ok", or the support code of the failure.
inline QString codeOf(const std::expected<void, RemoteError> &outcome)
{
    return outcome ? QStringLiteral("ok") : RemoteFailure::supportCode(outcome.error()).code;
}

inline QByteArray bytes(int count, char seed)
{
    QByteArray data(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        data[i] = char(seed + i % 23);
    return data;
}

} // namespace wf::test
