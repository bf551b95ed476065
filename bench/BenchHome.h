#pragma once

// A throw-away home folder for a benchmark that reads the person's folders and settings.

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <optional>

namespace wf::bench {

/// Makes `dir`'s folder the home ($HOME, $XDG_CONFIG_HOME and $XDG_DATA_HOME inside it); call
/// before the application object exists. Its canonical path, or none (reported) when the
/// temporary folder could not be made.
inline std::optional<QString> useTemporaryHome(const QTemporaryDir &dir)
{
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return std::nullopt;
    }
    const QString home = QDir(dir.path()).canonicalPath();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    return home;
}

} // namespace wf::bench
