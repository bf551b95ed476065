#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QString>

namespace wf::platform {

/// A day as every full date is written: the locale's long date without the weekday, with an
/// abbreviated month ("MMM d, yyyy" for American English, "d MMM yyyy" for C). Pure.
QString dayFormat(const QLocale &locale);
/// A day and a time of day: dayFormat() and the locale's short time ("MMM d, yyyy h:mm AP" for
/// American English, "d MMM yyyy HH:mm:ss" for C). Pure.
QString dateTimeFormat(const QLocale &locale);
/// `date` in the system's time zone, written with dateTimeFormat() of the default locale: the
/// one form of a full date wherever one is shown (the list, Get Info, the preview). Any thread.
QString dateTimeText(const QDateTime &date);

} // namespace wf::platform
