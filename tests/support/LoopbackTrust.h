#pragma once

// Trusting a loopback server's host key the way a person would after checking it.

#include "remote/TrustStore.h"

#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>

namespace wf::test {

/// Forgets what 127.0.0.1 was trusted with and trusts the key in `publicKeyPath` (an OpenSSH
/// ".pub" line). Answers whether the key was read and kept.
inline bool trustLoopbackHostKey(const QString &publicKeyPath)
{
    QFile file(publicKeyPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    if (fields.size() < 2)
        return false;
    TrustStore::forgetHostKeys(QStringLiteral("127.0.0.1"));
    return TrustStore::trustHostKey(QStringLiteral("127.0.0.1"), HostKey{QString::fromLatin1(fields[0]), QByteArray::fromBase64(fields[1])});
}

} // namespace wf::test
