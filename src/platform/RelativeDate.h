#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace wf::platform {

/// How long ago `date` was, seen from `now`, in the largest whole unit, abbreviated: "now"
/// under a minute, "5 min. ago", "3 hr. ago", "yesterday" (24 to 48 hours), "4 days ago",
/// "2 wk. ago", "3 mo. ago" (months of 30 days), "2 yr. ago". Counts are truncated; a date
/// after `now` reads "now". Pure; GUI thread (translated texts).
QString relativeDateText(const QDateTime &date, const QDateTime &now);

} // namespace wf::platform
