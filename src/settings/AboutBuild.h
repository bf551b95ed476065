#pragma once

#include <QtCore/QString>

namespace wf {

/// What the About page says of this build: the version, the build number, the processor
/// family it was built for and the licence it is offered under.
struct AboutBuild {
    QString version;      ///< the app's version; "0.1.0" is shown when empty
    QString build;        ///< the build number; "1" is shown when empty
    QString architecture; ///< the processor family, as QSysInfo::buildCpuArchitecture() names it
    QString licenseName;  ///< empty when the build names none

    friend bool operator==(const AboutBuild &, const AboutBuild &) = default;

    /// The running app's: its application version, the build's WRENFOLD_BUILD_NUMBER and
    /// WRENFOLD_LICENSE_NAME (CMake cache variables) and its processor family.
    static AboutBuild current();

    /// The version, or "0.1.0" when there is none. Pure.
    QString shortVersion() const;
    /// "Version 0.1.0 (build 1) · x86_64". Not localized. Pure.
    QString versionLine() const;
};

} // namespace wf
