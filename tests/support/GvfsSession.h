#pragma once

#include "model/MountTable.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

namespace wf::test {

/// gvfsd on the session bus of this process, which a test runs as a child with
/// DBUS_SESSION_BUS_ADDRESS set to a PrivateBus of its parent: so it has the sandbox's HOME and
/// XDG_RUNTIME_DIR, and its FUSE root lies inside the sandbox (checked before anything goes on).
/// Stopping gvfsd unmounts that root; `fusermount -u` is the fallback.
class GvfsSession
{
public:
    QString skipReason;

    /// Why GVfs cannot be tried here, or "".
    static QString missing()
    {
        for (const char *program : {"/usr/libexec/gvfsd", "/usr/libexec/gvfsd-smb", "/usr/libexec/gvfsd-fuse"}) {
            if (!QFileInfo::exists(QLatin1String(program)))
                return QStringLiteral("needs gvfs-backends and gvfs-fuse (%1)").arg(QLatin1String(program));
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            return QStringLiteral("needs /dev/fuse");
        if (!hasProgram(QStringLiteral("gio")))
            return QStringLiteral("needs gio");
        return QString();
    }

    GvfsSession()
    {
        skipReason = missing();
        if (!skipReason.isEmpty())
            return;
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            skipReason = QStringLiteral("no private session bus");
            return;
        }
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString sandbox = qEnvironmentVariable("WF_TEST_SANDBOX");
        if (runtime.isEmpty() || sandbox.isEmpty() || !platform::isSameOrInside(runtime, sandbox)) {
            skipReason = QStringLiteral("XDG_RUNTIME_DIR is not inside the test's sandbox");
            return;
        }
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_gvfsd.setProcessEnvironment(environment());
        m_gvfsd.setProcessChannelMode(QProcess::MergedChannels);
        m_gvfsd.start(QStringLiteral("/usr/libexec/gvfsd"), {});
        if (!m_gvfsd.waitForStarted() || !waitUntil([&] { return !fuseRoot().isEmpty(); }, 30000)) {
            skipReason = QStringLiteral("gvfsd mounted no FUSE root: ") + QString::fromUtf8(m_gvfsd.readAll());
            return;
        }
        m_root = fuseRoot();
        if (!platform::isSameOrInside(m_root, platform::canonicalPath(sandbox))
            && !platform::isSameOrInside(m_root, sandbox)) {
            skipReason = QStringLiteral("gvfsd mounted its FUSE root outside the sandbox: ") + m_root;
            stop();
        }
    }

    ~GvfsSession() { stop(); }
    GvfsSession(const GvfsSession &) = delete;
    GvfsSession &operator=(const GvfsSession &) = delete;

    /// The gvfsd-fuse mount point of this session, from the mount table.
    QString root() const { return m_root; }

    /// Runs gio with GIO's own VFS (the test runner picks the local one for everything else).
    ProcessResult gio(const QStringList &arguments, int timeoutMs = 60000) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral("gio"), arguments);
        ProcessResult result;
        if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            result.exitCode = -1;
        } else {
            result.finished = true;
            result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        }
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    /// Ends gvfsd, which unmounts its FUSE root; unmounts it by hand when that did not happen.
    void stop()
    {
        if (m_gvfsd.state() != QProcess::NotRunning) {
            m_gvfsd.terminate();
            if (!m_gvfsd.waitForFinished(15000)) {
                m_gvfsd.kill();
                m_gvfsd.waitForFinished(5000);
            }
        }
        if (!m_root.isEmpty() && !waitUntil([&] { return fuseRoot() != m_root; }, 10000))
            run(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), m_root});
    }

private:
    static QProcessEnvironment environment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("GIO_USE_VFS"));
        return environment;
    }

    // The gvfsd-fuse root below this process's XDG_RUNTIME_DIR, or "".
    static QString fuseRoot()
    {
        QFile file(QStringLiteral("/proc/self/mountinfo"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        for (const MountEntry &entry : MountTable::parseMountInfo(file.readAll())) {
            if (MountTable::isGvfsRoot(entry)
                && (platform::isSameOrInside(entry.mountPoint, runtime)
                    || platform::isSameOrInside(entry.mountPoint, platform::canonicalPath(runtime))))
                return MountTable::normalizedPath(entry.mountPoint);
        }
        return QString();
    }

    QProcess m_gvfsd;
    QString m_root;
};

} // namespace wf::test
