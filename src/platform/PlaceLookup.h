#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <optional>

namespace wf::platform {

/// Names the place at a position (a city or locality, else a region or country).
///
/// The lookup Wrenfold ships names no place: the one offline table of places packaged for
/// Linux carries a licence that would bind Wrenfold itself, and no location leaves the
/// computer unasked. namesPlaces() tells the callers so that they offer no choice that could
/// only ever give one folder. Another lookup (a table added later, a test's) replaces it.
class PlaceLookup
{
public:
    virtual ~PlaceLookup() = default;

    /// The place at latitude and longitude in degrees, or none. The answer may come on any
    /// thread.
    virtual QFuture<std::optional<QString>> name(double latitude, double longitude);
    /// Whether this lookup can ever give a name.
    virtual bool namesPlaces() const { return false; }
    /// Whether looking a place up sends the position off the computer (the person is asked
    /// first).
    virtual bool sendsLocationsAway() const { return false; }
};

} // namespace wf::platform
