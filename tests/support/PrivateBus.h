#pragma once

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtDBus/QDBusConnection>

#include <memory>

namespace wf::test {

/// A private message bus (the test user's, with a permissive policy: anyone may own any name),
/// for as long as it lives. Its address is empty when no dbus-daemon could be started; tests
/// then skip.
class PrivateBus
{
public:
    /// `systemServices`: the bus may start the session services the system installs, as a
    /// desktop's bus does.
    explicit PrivateBus(bool systemServices = false) { start(systemServices ? "<standard_session_servicedirs/>" : ""); }
    /// A bus that starts the services whose activation files lie in `serviceFolder` (and no
    /// others).
    static std::unique_ptr<PrivateBus> withServiceFolder(const QString &serviceFolder)
    {
        std::unique_ptr<PrivateBus> bus(new PrivateBus(Deferred{}));
        bus->start("<servicedir>" + serviceFolder.toHtmlEscaped().toUtf8() + "</servicedir>");
        return bus;
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    /// Empty when no bus could be started.
    QString address() const { return m_address; }
    /// A new connection to the bus under the connection name `name`.
    QDBusConnection connect(const QString &name) const { return QDBusConnection::connectToBus(m_address, name); }

private:
    struct Deferred {};
    explicit PrivateBus(Deferred) {}

    void start(const QByteArray &services)
    {
        if (!hasProgram(QStringLiteral("dbus-daemon")))
            return;
        const QString config = m_tree.file("bus.conf", "<busconfig><type>session</type><listen>unix:path=" + QFile::encodeName(m_tree("bus"))
                                                           + "</listen><auth>EXTERNAL</auth>" + services + "<policy context=\"default\">"
                                                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                                             "<allow own=\"*\"/></policy></busconfig>");
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }

    TempTree m_tree;
    QProcess m_daemon;
    QString m_address;
};

} // namespace wf::test
