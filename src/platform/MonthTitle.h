#pragma once

#include <QtCore/QDate>
#include <QtCore/QString>

namespace wf::platform {

/// The full name of `date`'s month in the current locale ("März"), with its year when
/// `withYear` is set ("März 2025", "March 2025", "2025年3月"): the locale decides the order
/// and punctuation, through ICU's best pattern for the skeleton "yMMMM" ("LLLL", the
/// stand-alone name, without the year). Pure; any thread.
QString monthTitle(QDate date, bool withYear);

} // namespace wf::platform
