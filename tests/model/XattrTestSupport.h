#pragma once

// Helpers for tests that read and write extended attributes with the attr tools as oracles.

#include "platform/ExtendedAttributes.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <cerrno>
#include <optional>

#include <sys/xattr.h>

namespace wf::test {

/// Whether files under `dir` can carry "user." attributes (tmpfs and some overlays cannot).
inline bool userXattrsWork(const QString &dir)
{
    const QString probe = dir + QStringLiteral("/.xattr-probe");
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    const QByteArray path = QFile::encodeName(probe);
    const bool works = ::setxattr(path.constData(), "user.wrenfold.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return works;
}

/// The raw value of an attribute as getfattr prints it (no dereferencing unless `follow`),
/// or nothing when the item has no such attribute.
inline std::optional<QByteArray> getfattrValue(const QString &path, const QString &name, bool follow = false)
{
    QStringList arguments{QStringLiteral("--only-values"), QStringLiteral("--absolute-names"), QStringLiteral("-n"), name};
    if (!follow)
        arguments.prepend(QStringLiteral("-h"));
    const ProcessResult result = run(QStringLiteral("getfattr"), arguments << path);
    if (result.exitCode != 0)
        return std::nullopt;
    return result.out;
}

/// The raw value of an attribute, byte for byte, read from what `getfattr -e hex` prints (no
/// dereferencing), or nothing when the item has no such attribute.
inline std::optional<QByteArray> getfattrHexValue(const QString &path, const QString &name)
{
    const ProcessResult result = run(QStringLiteral("getfattr"), {QStringLiteral("-h"), QStringLiteral("-e"), QStringLiteral("hex"),
                                                                  QStringLiteral("--absolute-names"), QStringLiteral("-n"), name, path});
    if (result.exitCode != 0)
        return std::nullopt;
    const QByteArray key = name.toUtf8();
    for (const QByteArray &line : result.out.split('\n')) {
        if (line == key)
            return QByteArray(); // an empty value
        if (line.startsWith(key + "=0x"))
            return QByteArray::fromHex(line.mid(key.size() + 3));
    }
    return std::nullopt;
}

/// Sets an attribute with setfattr, the value given as raw bytes.
inline bool setfattrValue(const QString &path, const QString &name, const QByteArray &value)
{
    QStringList arguments{QStringLiteral("-n"), name};
    if (!value.isEmpty()) // no -v: an empty value
        arguments << QStringLiteral("-v") << QStringLiteral("0x") + QString::fromLatin1(value.toHex());
    return run(QStringLiteral("setfattr"), arguments << path).exitCode == 0;
}

/// Refuses every write, as a read-only file system would; reads go to the disk. Install it
/// with ExtendedAttributes::setShared() and put nullptr back when done.
class RefusingAttributes : public platform::ExtendedAttributes
{
public:
    std::expected<void, int> setValue(const QByteArray &, const QByteArray &, const QByteArray &, Links) override
    {
        return std::unexpected(EROFS);
    }
    std::expected<void, int> remove(const QByteArray &, const QByteArray &, Links) override
    {
        return std::unexpected(EROFS);
    }
};

} // namespace wf::test

/// Skips the current test when the attr tools or user attributes are missing.
#define WF_REQUIRE_USER_XATTRS(dir)                                                                       \
    do {                                                                                                  \
        if (!wf::test::hasProgram(QStringLiteral("getfattr")) || !wf::test::hasProgram(QStringLiteral("setfattr"))) \
            GTEST_SKIP() << "getfattr/setfattr are not installed (Debian package attr)";                  \
        if (!wf::test::userXattrsWork(dir))                                                               \
            GTEST_SKIP() << "no user extended attributes under " << qPrintable(dir);                      \
    } while (false)
