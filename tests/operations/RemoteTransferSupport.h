#pragma once

// What the server transfer tests share: an outcome as its support code, bytes that differ from
// one position to the next, and a file's checksum.

#include "remote/RemoteError.h"
#include "remote/RemoteFailure.h"

#include "support/TestSupport.h"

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

/// The file's SHA-256 as sha256sum prints it.
inline QByteArray sha256(const QString &path)
{
    return run(QStringLiteral("sha256sum"), {path}).out.left(64);
}

} // namespace wf::test
