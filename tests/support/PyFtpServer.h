#pragma once

// pyftpdlib on 127.0.0.1 and a port of its choosing, serving a temporary folder: user "ann" with
// password "s3cret-pw" and every right, and anonymous sign-in (read only). Its FEAT lists MLSD,
// MLST (with the "unix.mode" fact on) and MFMT. Its own log, commands and sign-ins included, is
// kept for the test to read. Stopped when the fixture goes.

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

namespace wf::test {

class PyFtpServer
{
public:
    static constexpr const char *user = "ann";
    static constexpr const char *password = "s3cret-pw";

    QString skipReason;
    QString rootDir;

    PyFtpServer()
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (!QFileInfo::exists(python)
            || run(python, {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")}).exitCode != 0) {
            skipReason = QStringLiteral("pyftpdlib is not installed (apt-get install python3-pyftpdlib)");
            return;
        }
        rootDir = m_tree.dir(QStringLiteral("root"));
        m_tree.file(QStringLiteral("server.py"), QByteArrayLiteral(R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

root, log = sys.argv[1], sys.argv[2]
logging.basicConfig(filename=log, level=logging.DEBUG, format="%(message)s")
authorizer = DummyAuthorizer()
authorizer.add_user("ann", "s3cret-pw", root, perm="elradfmwMT")
authorizer.add_anonymous(root)

class Handler(FTPHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        if "unix.mode" in self._available_facts:
            self._current_facts.append("unix.mode")

    # pyftpdlib lists MLST only; MLSD goes with it, and clients look for the word.
    def ftp_FEAT(self, line):
        features = ["EPRT", "EPSV", "MDTM", "MFMT", "MLSD", "REST STREAM", "SIZE", "TVFS", "UTF8",
                    "MLST " + "".join(f + ("*;" if f in self._current_facts else ";") for f in self._available_facts)]
        self.push("211-Features supported:\r\n" + "".join(" %s\r\n" % f for f in sorted(features)) + "211 End FEAT.\r\n")

Handler.authorizer = authorizer
Handler.passive_ports = None
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)"));
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(python, {m_tree(QStringLiteral("server.py")), rootDir, m_tree(QStringLiteral("server.log"))});
        QByteArray printed;
        const bool started = m_server.waitForStarted() && waitUntil([&] {
            printed += m_server.readAllStandardOutput();
            return printed.contains('\n') || m_server.state() == QProcess::NotRunning;
        }, 20000);
        m_port = quint16(printed.trimmed().toUInt());
        if (!started || m_port == 0)
            skipReason = QStringLiteral("pyftpdlib did not start: ") + QString::fromUtf8(m_server.readAllStandardError());
    }

    ~PyFtpServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    /// The server's own log: every command (a password as "******") and "USER 'ann' logged in.".
    QString log() const
    {
        QFile file(m_tree(QStringLiteral("server.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    TempTree m_tree;
    QProcess m_server;
    quint16 m_port = 0;
};

} // namespace wf::test
