#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace wf {

/// The app and the system requests to the maker's services come from: the support tickets,
/// the client-info report and the share terms confirmation carry it.
struct SystemInfo {
    QString appVersion; ///< the application version (the project's), empty when unset
    QString appBuild;   ///< the build number, as the About page shows it
    QString osVersion;  ///< the distribution's name and version: "Debian GNU/Linux 12"
    QString arch;       ///< uname()'s machine: "x86_64", "aarch64"

    friend bool operator==(const SystemInfo &, const SystemInfo &) = default;

    /// Built anew on each call. Any thread; reads os-release and calls uname().
    static SystemInfo current();

    /// The system's description from `<root>/etc/os-release`, else `<root>/usr/lib/os-release`;
    /// without either, "Linux " and the kernel release.
    static QString osVersionOf(const QString &root = QStringLiteral("/"));
    /// os-release's NAME ("Linux" when missing) and VERSION_ID joined by a space. Pure.
    static QString osVersionFromOsRelease(const QByteArray &contents);
};

} // namespace wf
