#pragma once

#include "platform/Paths.h"

#include <QtCore/QString>

#include <cstring>
#include <optional>

// How the reader and extraction read an entry's name, in one place so that what a pane lists
// is what extraction writes.
namespace wf::archive_names {

/// An entry's name with its bytes: the library's UTF-8 form when it has one, else the raw
/// bytes, kept as path bytes so that two names differing only in bytes that are not UTF-8
/// stay two entries.
inline std::optional<QString> nameOf(const char *utf8, const char *raw)
{
    if (utf8)
        return QString::fromUtf8(utf8);
    if (raw)
        return platform::pathFromNative(raw, qsizetype(std::strlen(raw)));
    return std::nullopt;
}

/// The resource forks and their folder that another system's zip tool adds: never listed,
/// never written.
inline bool isMacResourceEntry(const QString &path)
{
    static const QString resourceFolder = QStringLiteral("__MACOSX");
    if (path == resourceFolder || path.startsWith(resourceFolder + QLatin1Char('/')))
        return true;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return QStringView(path).mid(slash + 1).startsWith(QLatin1String("._"));
}

} // namespace wf::archive_names
