#pragma once

// A throw-away home folder for a benchmark that reads the person's folders and settings.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcessEnvironment>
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

/// The environment of a program started on the fresh home `home`: $HOME and the XDG data,
/// config, cache, state and run-time folders inside it (the last 0700), no session bus, and
/// the offscreen platform unless the caller's environment names one.
inline QProcessEnvironment freshHomeEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (const auto &[name, sub] : {std::pair{"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"},
                                    {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"}, {"XDG_RUNTIME_DIR", "/run"}}) {
        QDir().mkpath(home.path() + QLatin1String(sub));
        env.insert(QLatin1String(name), home.path() + QLatin1String(sub));
    }
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return env;
}

} // namespace wf::bench
