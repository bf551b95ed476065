#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace wf {

/// The FTPS servers known to take data connections only when they resume the control
/// connection's TLS session: their session keys, kept sorted under
/// "Wrenfold.ftp.sessionReuseServers" in the defaults store. Any thread: every read-modify-write
/// holds one lock for the whole process.
struct FTPSessionReuseList {
    static constexpr const char *defaultsKey = "Wrenfold.ftp.sessionReuseServers";

    static bool contains(const QString &key);
    /// Adds the key; writes only when it was not listed.
    static void remember(const QString &key);
    /// Removes the key; writes only when it was listed.
    static void forget(const QString &key);
    static QStringList keys();
};

} // namespace wf
