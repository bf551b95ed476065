#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <optional>

namespace wf::platform {

/// Names the place at a position (a city or locality, else a country).
///
/// The lookup Wrenfold ships answers from its own table of places (PlaceTable), unpacked on
/// the first question on the utility pool: no position leaves the computer, so nobody is
/// asked first. Another lookup (a test's) replaces it.
class PlaceLookup
{
public:
    virtual ~PlaceLookup() = default;

    /// The place at latitude and longitude in degrees, or none. The answer may come on any
    /// thread.
    virtual QFuture<std::optional<QString>> name(double latitude, double longitude);
    /// Whether this lookup can ever give a name.
    virtual bool namesPlaces() const { return true; }
    /// Whether looking a place up sends the position off the computer (the person is asked
    /// first).
    virtual bool sendsLocationsAway() const { return false; }
};

} // namespace wf::platform
