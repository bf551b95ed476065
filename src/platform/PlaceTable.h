#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf::platform {

/// The places of the world with 1,000 or more inhabitants (GeoNames' cities, CC BY 4.0), each
/// with its position to a hundredth of a degree and its country, kept compactly: the shipped
/// one is built into the app (data/places.bin, made by scripts/make-place-table.py) and
/// unpacked when first asked for. Read-only once made; any thread.
class PlaceTable
{
public:
    /// How far from a place a position still takes its name: the place's own surroundings.
    static constexpr double kLocalityKm = 30.0;
    /// How far from the nearest place a position still takes that place's country; farther
    /// (the open sea, the ice) it has no name.
    static constexpr double kCountryKm = 150.0;

    /// The table in `file` (the shipped format); nothing when it does not read whole.
    static std::optional<PlaceTable> parse(const QByteArray &file);
    /// The shipped table, unpacked on the first call (some tens of milliseconds: not on the GUI
    /// thread), which later calls share; nothing when it does not read.
    static const PlaceTable *shipped();

    /// The name of the nearest place within kLocalityKm, else its country's name within
    /// kCountryKm, else none. Latitude and longitude in degrees; a position off the globe has
    /// no name.
    std::optional<QString> name(double latitude, double longitude) const;

    qsizetype size() const { return m_latitudes.size(); }
    /// The memory the table holds, in bytes.
    qsizetype memoryBytes() const;

private:
    PlaceTable() = default;

    QList<qint16> m_latitudes;  ///< hundredths of a degree, ascending
    QList<qint16> m_longitudes; ///< hundredths of a degree
    QList<quint8> m_countries;  ///< index into m_countryCodes
    QList<quint32> m_nameStarts; ///< of each name in m_names
    QByteArray m_names;          ///< UTF-8 names, each ended by a NUL
    QList<QByteArray> m_countryCodes; ///< two-letter ISO codes
};

} // namespace wf::platform
