#pragma once

#include "model/FileItem.h"

#include <QtCore/QLocale>
#include <QtCore/QString>

namespace wf {

/// The texts of a folder comparison's row besides its name. Pure; any thread.
namespace ComparisonRowText {

/// How a modification date is written under the name: the day, the abbreviated month and the
/// year as the locale writes them (its long date without the weekday), then its long time
/// without the time zone ("d MMM yyyy HH:mm:ss" for C).
QString dateFormat(const QLocale &locale);
/// The item's modification date in dateFormat() of the default locale, in local time; empty
/// when it has none.
QString dateText(const FileItem &item);
/// The size column: "—" for folders and for items without a size, else the byte count.
QString sizeText(const FileItem &item);

} // namespace ComparisonRowText
} // namespace wf
