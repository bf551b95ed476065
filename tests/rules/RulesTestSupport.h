#pragma once

// Fixtures shared by the folder-rules tests.

#include "platform/ExtendedAttributes.h"

#include <cerrno>

namespace wf::test {

/// An attribute layer of a file system that keeps no user attributes (FAT, exFAT, NFSv3).
class NoUserAttributes : public platform::ExtendedAttributes
{
public:
    std::expected<QByteArray, int> value(const QByteArray &, const QByteArray &) override { return std::unexpected(ENOTSUP); }
    std::expected<void, int> setValue(const QByteArray &, const QByteArray &, const QByteArray &, Links) override
    {
        return std::unexpected(ENOTSUP);
    }
};

/// Installs an attribute layer for the life of the object.
class ScopedAttributes
{
public:
    explicit ScopedAttributes(platform::ExtendedAttributes *layer) { platform::ExtendedAttributes::setShared(layer); }
    ~ScopedAttributes() { platform::ExtendedAttributes::setShared(nullptr); }
    ScopedAttributes(const ScopedAttributes &) = delete;
    ScopedAttributes &operator=(const ScopedAttributes &) = delete;
};

} // namespace wf::test
