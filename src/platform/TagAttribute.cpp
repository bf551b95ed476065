#include "TagAttribute.h"

#include "ExtendedAttributes.h"

#include <cerrno>

namespace wf::platform::TagAttribute {

QList<QByteArray> pieces(const QByteArray &value)
{
    QList<QByteArray> result = value.split(',');
    result.removeIf([](const QByteArray &piece) { return piece.isEmpty(); });
    return result;
}

QString name(const QByteArray &piece)
{
    return QString::fromUtf8(piece);
}

QStringList names(const QList<QByteArray> &pieces)
{
    QStringList result;
    result.reserve(pieces.size());
    for (const QByteArray &piece : pieces)
        result.append(name(piece));
    return result;
}

QStringList parse(const QByteArray &value)
{
    return names(pieces(value));
}

QList<QByteArray> encode(const QStringList &names, const QList<QByteArray> &stored)
{
    QList<bool> used(stored.size(), false);
    QList<QByteArray> result;
    result.reserve(names.size());
    for (const QString &wanted : names) {
        qsizetype match = -1;
        for (qsizetype i = 0; i < stored.size() && match < 0; ++i) {
            if (!used.at(i) && name(stored.at(i)) == wanted)
                match = i;
        }
        if (match < 0) {
            result.append(wanted.toUtf8());
            continue;
        }
        used[match] = true;
        result.append(stored.at(match));
    }
    return result;
}

bool probe(const QByteArray &path)
{
    const auto names = ExtendedAttributes::shared().names(path, kProbeBufferSize);
    if (!names)
        return names.error() == ERANGE;
    return names->contains(QByteArray(kName));
}

QList<QByteArray> readPieces(const QByteArray &path)
{
    const auto value = ExtendedAttributes::shared().value(path, QByteArray(kName));
    return value ? pieces(*value) : QList<QByteArray>();
}

QStringList read(const QByteArray &path)
{
    return names(readPieces(path));
}

std::expected<void, int> write(const QByteArray &path, const QStringList &names)
{
    for (const QString &tag : names) {
        if (tag.contains(u','))
            return std::unexpected(EINVAL);
    }
    return writePieces(path, encode(names, names.isEmpty() ? QList<QByteArray>() : readPieces(path)));
}

std::expected<void, int> writePieces(const QByteArray &path, const QList<QByteArray> &pieces)
{
    for (const QByteArray &piece : pieces) {
        if (piece.contains(','))
            return std::unexpected(EINVAL);
    }
    ExtendedAttributes &attributes = ExtendedAttributes::shared();
    if (pieces.isEmpty()) {
        const auto removed = attributes.remove(path, QByteArray(kName));
        if (!removed && removed.error() != ENODATA)
            return removed;
        return {};
    }
    return attributes.setValue(path, QByteArray(kName), pieces.join(','));
}

} // namespace wf::platform::TagAttribute
