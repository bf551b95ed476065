#include "TagAttribute.h"

#include "ExtendedAttributes.h"

#include <cerrno>

namespace wf::platform::TagAttribute {

QStringList parse(const QByteArray &value)
{
    QStringList names;
    for (const QByteArray &piece : value.split(',')) {
        if (!piece.isEmpty())
            names.append(QString::fromUtf8(piece));
    }
    return names;
}

bool probe(const QByteArray &path)
{
    const auto names = ExtendedAttributes::shared().names(path, kProbeBufferSize);
    if (!names)
        return names.error() == ERANGE;
    return names->contains(QByteArray(kName));
}

QStringList read(const QByteArray &path)
{
    const auto value = ExtendedAttributes::shared().value(path, QByteArray(kName));
    return value ? parse(*value) : QStringList();
}

std::expected<void, int> write(const QByteArray &path, const QStringList &names)
{
    for (const QString &name : names) {
        if (name.contains(u','))
            return std::unexpected(EINVAL);
    }
    ExtendedAttributes &attributes = ExtendedAttributes::shared();
    if (names.isEmpty()) {
        const auto removed = attributes.remove(path, QByteArray(kName));
        if (!removed && removed.error() != ENODATA)
            return removed;
        return {};
    }
    return attributes.setValue(path, QByteArray(kName), names.join(u',').toUtf8());
}

} // namespace wf::platform::TagAttribute
