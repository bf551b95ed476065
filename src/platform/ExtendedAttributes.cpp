#include "ExtendedAttributes.h"

#include <atomic>
#include <vector>

#include <sys/xattr.h>
#include <cerrno>
#include <cstring>

namespace wf::platform {

namespace {
std::atomic<ExtendedAttributes *> g_override{nullptr};
}

ExtendedAttributes::~ExtendedAttributes() = default;

ExtendedAttributes &ExtendedAttributes::shared()
{
    if (ExtendedAttributes *layer = g_override.load())
        return *layer;
    static ExtendedAttributes system;
    return system;
}

void ExtendedAttributes::setShared(ExtendedAttributes *layer)
{
    g_override.store(layer);
}

std::expected<QList<QByteArray>, int> ExtendedAttributes::names(const QByteArray &path, std::size_t bufferSize)
{
    std::vector<char> buffer(bufferSize);
    const ssize_t length = ::llistxattr(path.constData(), buffer.data(), buffer.size());
    if (length < 0)
        return std::unexpected(errno);
    QList<QByteArray> names;
    const char *at = buffer.data();
    const char *end = at + length;
    while (at < end) {
        const std::size_t size = ::strnlen(at, std::size_t(end - at));
        if (size > 0)
            names.append(QByteArray(at, qsizetype(size)));
        at += size + 1;
    }
    return names;
}

namespace {

using GetAttribute = ssize_t (*)(const char *, const char *, void *, size_t);

std::expected<QByteArray, int> readValue(GetAttribute get, const QByteArray &path, const QByteArray &name)
{
    // Most values are short: one call with a stack buffer, asking for the size only when the
    // value is longer (and again if it grew in between).
    char small[4096];
    ssize_t length = get(path.constData(), name.constData(), small, sizeof small);
    if (length >= 0)
        return QByteArray(small, length);
    while (errno == ERANGE) {
        const ssize_t size = get(path.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            break;
        QByteArray value(size, Qt::Uninitialized);
        length = get(path.constData(), name.constData(), value.data(), std::size_t(value.size()));
        if (length >= 0) {
            value.truncate(length);
            return value;
        }
    }
    return std::unexpected(errno);
}

} // namespace

std::expected<QByteArray, int> ExtendedAttributes::value(const QByteArray &path, const QByteArray &name)
{
    return readValue(::lgetxattr, path, name);
}

std::expected<QByteArray, int> ExtendedAttributes::valueFollowingLinks(const QByteArray &path, const QByteArray &name)
{
    return readValue(::getxattr, path, name);
}

std::expected<void, int> ExtendedAttributes::setValue(const QByteArray &path, const QByteArray &name,
                                                      const QByteArray &value, Links links)
{
    const auto set = links == Links::follow ? ::setxattr : ::lsetxattr;
    if (set(path.constData(), name.constData(), value.constData(), std::size_t(value.size()), 0) != 0)
        return std::unexpected(errno);
    return {};
}

std::expected<void, int> ExtendedAttributes::remove(const QByteArray &path, const QByteArray &name, Links links)
{
    const auto remove = links == Links::follow ? ::removexattr : ::lremovexattr;
    if (remove(path.constData(), name.constData()) != 0)
        return std::unexpected(errno);
    return {};
}

} // namespace wf::platform
