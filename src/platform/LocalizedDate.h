#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

namespace wf::platform {

/// A moment written by ICU's best pattern for a date skeleton ("dMMMy", "yMMMM") in the
/// current locale (English for the C locale), as seen in the time zone `zoneID` (an IANA id,
/// "UTC", "Europe/Paris"). None when ICU refuses the locale, the skeleton or the zone. Pure;
/// any thread.
std::optional<QString> localizedDate(qint64 msecsSinceEpoch, QStringView skeleton, const QByteArray &zoneID);
/// ICU's best pattern for a date skeleton ("j": the preferred hour, "h a" or "HH") in the
/// current locale (English for the C locale); none when ICU refuses either. Pure; any thread.
std::optional<QString> bestDatePattern(QStringView skeleton);
/// The two above for the ICU locale `localeID` ("en_US", "de_DE") instead of the current one.
std::optional<QString> localizedDate(qint64 msecsSinceEpoch, QStringView skeleton, const QByteArray &zoneID,
                                     const QByteArray &localeID);
std::optional<QString> bestDatePattern(QStringView skeleton, const QByteArray &localeID);

} // namespace wf::platform
