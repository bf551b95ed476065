#include "platform/PlaceTable.h"

#include "platform/Log.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace wf::platform {

WF_DEFINE_LOG(lcPlaceTable, "places")

namespace {

constexpr char kMagic[] = "WFPLACES";
constexpr quint32 kVersion = 1;
constexpr double kEarthRadiusKm = 6371.0088;
/// The fewest kilometres a degree of latitude spans (at the equator), so that a window of
/// degrees never leaves out a place within the distance.
constexpr double kKmPerDegree = 110.5;

/// Little-endian numbers read from the unpacked table; a read past its end fails, and every
/// later read fails with it.
struct Reader {
    const QByteArray &bytes;
    qsizetype at = 0;
    bool ok = true;

    const char *take(qsizetype length)
    {
        if (!ok || length < 0 || bytes.size() - at < length) {
            ok = false;
            return nullptr;
        }
        const char *from = bytes.constData() + at;
        at += length;
        return from;
    }
    template<typename Number>
    QList<Number> numbers(qsizetype count)
    {
        QList<Number> list;
        const char *from = take(count * qsizetype(sizeof(Number)));
        if (!from)
            return list;
        list.resize(count);
        std::memcpy(list.data(), from, size_t(count) * sizeof(Number));
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN && sizeof(Number) > 1) {
            for (Number &n : list)
                n = qFromLittleEndian(n);
        }
        return list;
    }
};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

double distanceKm(double latitude1, double longitude1, double latitude2, double longitude2)
{
    const double dLatitude = radians(latitude2 - latitude1);
    const double dLongitude = radians(longitude2 - longitude1);
    const double a = std::sin(dLatitude / 2) * std::sin(dLatitude / 2)
        + std::cos(radians(latitude1)) * std::cos(radians(latitude2)) * std::sin(dLongitude / 2) * std::sin(dLongitude / 2);
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace

std::optional<PlaceTable> PlaceTable::parse(const QByteArray &file)
{
    const qsizetype header = qsizetype(sizeof(kMagic) - 1) + 4;
    if (file.size() < header + 4 || !file.startsWith(kMagic))
        return std::nullopt;
    if (qFromLittleEndian<quint32>(file.constData() + header - 4) != kVersion)
        return std::nullopt;
    // The unpacked size comes first, as qUncompress reads it; a table is a few megabytes.
    if (qFromBigEndian<quint32>(file.constData() + header) > 64u * 1024 * 1024)
        return std::nullopt;
    const QByteArray payload = qUncompress(reinterpret_cast<const uchar *>(file.constData() + header), file.size() - header);
    Reader reader{payload};
    const char *counts = reader.take(6);
    if (!counts)
        return std::nullopt;
    const qsizetype count = qFromLittleEndian<quint32>(counts);
    const qsizetype countries = qFromLittleEndian<quint16>(counts + 4);
    PlaceTable table;
    for (qsizetype i = 0; i < countries && reader.ok; ++i) {
        if (const char *code = reader.take(2))
            table.m_countryCodes.append(QByteArray(code, 2));
    }
    table.m_latitudes = reader.numbers<qint16>(count);
    table.m_longitudes = reader.numbers<qint16>(count);
    table.m_countries = reader.numbers<quint8>(count);
    if (!reader.ok)
        return std::nullopt;
    table.m_names = payload.mid(reader.at);
    table.m_nameStarts.reserve(count);
    qsizetype at = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype end = table.m_names.indexOf('\0', at);
        if (end < 0)
            return std::nullopt;
        table.m_nameStarts.append(quint32(at));
        at = end + 1;
    }
    const bool sorted = std::is_sorted(table.m_latitudes.cbegin(), table.m_latitudes.cend());
    const bool inRange = std::all_of(table.m_countries.cbegin(), table.m_countries.cend(), [&](quint8 c) { return c < countries; })
        && std::all_of(table.m_latitudes.cbegin(), table.m_latitudes.cend(), [](qint16 l) { return l >= -9000 && l <= 9000; })
        && std::all_of(table.m_longitudes.cbegin(), table.m_longitudes.cend(), [](qint16 l) { return l >= -18000 && l <= 18000; });
    if (at != table.m_names.size() || !sorted || !inRange)
        return std::nullopt;
    table.m_names.squeeze();
    return table;
}

const PlaceTable *PlaceTable::shipped()
{
    static const std::optional<PlaceTable> table = [] {
        QFile file(QStringLiteral(":/places/places.bin"));
        std::optional<PlaceTable> read = file.open(QIODevice::ReadOnly) ? parse(file.readAll()) : std::nullopt;
        if (!read)
            qCWarning(lcPlaceTable) << "the table of places does not read; no place is named";
        return read;
    }();
    return table ? &*table : nullptr;
}

std::optional<QString> PlaceTable::name(double latitude, double longitude) const
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return std::nullopt;
    // Only places in the band of latitudes that the farthest distance spans can be near.
    const double window = kCountryKm / kKmPerDegree;
    const auto from = std::lower_bound(m_latitudes.cbegin(), m_latitudes.cend(), qint16(std::floor((latitude - window) * 100)));
    const auto to = std::upper_bound(from, m_latitudes.cend(), qint16(std::ceil((latitude + window) * 100)));
    qsizetype nearest = -1;
    double nearestKm = kCountryKm;
    for (auto it = from; it != to; ++it) {
        const qsizetype i = it - m_latitudes.cbegin();
        const double km = distanceKm(latitude, longitude, m_latitudes[i] / 100.0, m_longitudes[i] / 100.0);
        if (km <= nearestKm && (nearest < 0 || km < nearestKm)) {
            nearest = i;
            nearestKm = km;
        }
    }
    if (nearest < 0)
        return std::nullopt;
    if (nearestKm <= kLocalityKm)
        return QString::fromUtf8(m_names.constData() + m_nameStarts[nearest]);
    const QByteArray &code = m_countryCodes[m_countries[nearest]];
    const QLocale::Territory territory = QLocale::codeToTerritory(QString::fromLatin1(code));
    if (territory == QLocale::AnyTerritory)
        return std::nullopt;
    return QLocale::territoryToString(territory);
}

qsizetype PlaceTable::memoryBytes() const
{
    return m_latitudes.capacity() * qsizetype(sizeof(qint16)) + m_longitudes.capacity() * qsizetype(sizeof(qint16))
        + m_countries.capacity() + m_nameStarts.capacity() * qsizetype(sizeof(quint32)) + m_names.capacity()
        + m_countryCodes.size() * 2;
}

} // namespace wf::platform
